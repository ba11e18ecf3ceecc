// The chart control driven as a panel drives it: mouse and keys (simulated through the platform's
// dispatch) call its zoom, pan and cursor operations; autoscale and strip-chart scrolling.
#include <cmath>
#include <memory>
#include <span>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "chart/UHVKCursorObject.h"
#include "chart/tests/ChartControlFixture.h"
#include "platform/core/debugout.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/recordingdevice.h"
#include "platform/ui/input.h"

namespace {
// The mouse and keys of the chart as a panel wires them: the left button draws a rubber band and
// zooms, the right button pans, a move without buttons moves the active cursor, the arrow keys too.
void WireInput(THVKGrafyxUI* c) {
    auto from = std::make_shared<TPoint>();
    c->OnMouseDown = [c, from](TObject*, TMouseButton b, TShiftState, int x, int y) {
        if (b == mbLeft) c->SetZoomRect1(Point(x, y));
        *from = Point(x, y);
    };
    c->OnMouseMove = [c](TObject*, TShiftState s, int x, int y) {
        if (s.Contains(ssLeft)) {
            c->SetZoomRect2(Point(x, y));
        } else if (!s.Contains(ssRight)) {
            c->CursorMouseMove(x);
        }
    };
    c->OnMouseUp = [c, from](TObject*, TMouseButton b, TShiftState, int x, int y) {
        if (b == mbLeft) c->DoZoom();
        if (b == mbRight) c->DoPan(*from, Point(x, y));
    };
    c->OnKeyDown = [c](TObject*, uint16_t& key, TShiftState s) { c->CursorKeyPressed(key, s); };
}

// One band over 0 .. 10 in y and x 0 .. 199, placed at (60, 20) .. (360, 220).
struct TZoomFixture : TChartFixture {
    TZoomFixture() {
        Channel(Ramp(200, 0, 10), "V", 0, 10);
        Chart->SettingCreateDefaultOneBandJoinedAxis();
        Chart->ReformatBands(Rect(60, 20, 360, 220), 0);
        WireInput(Chart);
        Show();
    }
    THVKYAxis* Y() const { return Chart->YAxisGet(0); }
    THVKXAxis* X() const { return Chart->XAxis(); }
};

void Drag(THVKGrafyxUI* c, TMouseButton b, TPoint from, TPoint to) {
    const TShiftState held{b == mbLeft ? ssLeft : ssRight};
    SimulateMouseDown(c, b, {}, from.X, from.Y);
    SimulateMouseMove(c, held, (from.X + to.X) / 2, (from.Y + to.Y) / 2);
    SimulateMouseMove(c, held, to.X, to.Y);
    SimulateMouseUp(c, b, {}, to.X, to.Y);
}
}  // namespace

TEST(GrafyxInteraction, RubberBandOverTheUpperHalfZoomsThere) {
    TZoomFixture f;
    SimulateMouseDown(f.Chart, mbLeft, {}, 135, 20);
    SimulateMouseMove(f.Chart, TShiftState{ssLeft}, 285, 120);
    EXPECT_TRUE(f.Chart->FZoomActive);
    Application->ProcessMessages();
    EXPECT_EQ(f.Chart->Canvas()->Pixels(200, 119), clBlack);  // the rubber band's frame
    SimulateMouseUp(f.Chart, mbLeft, {}, 285, 120);
    EXPECT_FALSE(f.Chart->FZoomActive);
    EXPECT_DOUBLE_EQ(f.Y()->Min, 5);
    EXPECT_DOUBLE_EQ(f.Y()->Max, 10);
    EXPECT_DOUBLE_EQ(f.X()->Min, 50);
    EXPECT_DOUBLE_EQ(f.X()->Max, 150);
    EXPECT_DOUBLE_EQ(f.Chart->SurfaceGet(0)->XCurrentMin, 50);
    // unzoom brings back the ranges before the first zoom
    f.Chart->UnZoom();
    EXPECT_EQ(f.Y()->Max, 10);
    EXPECT_EQ(f.Y()->Min, 0);
    EXPECT_EQ(f.X()->Max, 200);
}

TEST(GrafyxInteraction, RubberBandsThatZoomNothing) {
    TZoomFixture f;
    Drag(f.Chart, mbLeft, Point(10, 10), Point(200, 100));  // started outside every band
    EXPECT_FALSE(f.Chart->FZoomActive);
    Drag(f.Chart, mbLeft, Point(100, 50), Point(100, 150));  // one pixel wide
    EXPECT_FALSE(f.Chart->FZoomActive);
    EXPECT_EQ(f.Y()->Max, 10);
    EXPECT_EQ(f.X()->Max, 200);
    // a band that went away while the rubber band was armed
    f.Chart->SetZoomRect1(Point(100, 50));
    ASSERT_TRUE(f.Chart->FZoomActive);
    f.Chart->ClearAll();
    f.Chart->SetZoomRect2(Point(200, 100));
    f.Chart->DoZoom();
    EXPECT_FALSE(f.Chart->FZoomActive);
    EXPECT_EQ(f.X()->Max, 200);
}

TEST(GrafyxInteraction, PanningFollowsTheDrag) {
    TZoomFixture f;
    Drag(f.Chart, mbRight, Point(210, 120), Point(180, 100));  // 30 columns left, 20 rows up
    EXPECT_DOUBLE_EQ(f.X()->Min, 20);
    EXPECT_DOUBLE_EQ(f.X()->Max, 220);
    EXPECT_DOUBLE_EQ(f.Y()->Min, -1);
    EXPECT_DOUBLE_EQ(f.Y()->Max, 9);
    f.Chart->DoPan(Point(5, 5), Point(9, 9));  // outside the bands, no rubber band: nothing
    EXPECT_DOUBLE_EQ(f.X()->Min, 20);
}

TEST(GrafyxInteraction, APanStepWithoutMovementArmsNoRubberBand) {
    TZoomFixture f;
    // Panning as the mouse moves: each move pans from the last point, the button's release zooms.
    f.Chart->DoPan(Point(210, 120), Point(180, 120));
    const double xMin = f.X()->Min, xMax = f.X()->Max, yMin = f.Y()->Min, yMax = f.Y()->Max;
    for (TPoint still : {Point(180, 120), Point(5, 5)}) {
        f.Chart->DoPan(still, still);
        EXPECT_FALSE(f.Chart->FZoomActive);
    }
    f.Chart->DoZoom();
    EXPECT_EQ(f.X()->Min, xMin);
    EXPECT_EQ(f.X()->Max, xMax);
    EXPECT_EQ(f.Y()->Min, yMin);
    EXPECT_EQ(f.Y()->Max, yMax);
    // A rubber band being drawn stays as it is.
    f.Chart->SetZoomRect1(Point(100, 50));
    f.Chart->SetZoomRect2(Point(200, 150));
    f.Chart->DoPan(Point(150, 100), Point(150, 100));
    EXPECT_TRUE(f.Chart->FZoomActive);
    EXPECT_EQ(f.Chart->FZoomRect, Rect(100, 50, 200, 150));
}

TEST(GrafyxInteraction, CursorsFollowMouseAndKeys) {
    TZoomFixture f;
    THVKGrafyxUI* c = f.Chart;
    EXPECT_FALSE(c->ConnectCursorToSurface(3, 0));
    ASSERT_TRUE(c->ConnectCursorToSurface(1, 0));
    THVKCursorObject* cursor = c->GetCursorObjects(1);
    EXPECT_TRUE(cursor->Visible);
    EXPECT_FALSE(cursor->LogX);
    Application->ProcessMessages();
    const THVKSurface* s = c->SurfaceGet(0);
    SimulateMouseMove(c, {}, s->XValToXKoo(80), 150);
    EXPECT_EQ(cursor->CurrentIndex, 80);
    // the move repaints at once, only where the cursor was and is
    EXPECT_TRUE(f.Form.InvalidRect().IsEmpty());
    const int column = s->XValToXKoo(80);
    EXPECT_EQ(c->Canvas()->Pixels(column, 200), s->LineColor);
    EXPECT_NE(c->Canvas()->Pixels(s->XValToXKoo(40), 200), s->LineColor);
    SimulateKeyDown(c, THVKCursorObject::VK_RIGHT, {});
    EXPECT_EQ(cursor->CurrentIndex, 81);
    SimulateKeyDown(c, THVKCursorObject::VK_LEFT, TShiftState{ssCtrl});
    EXPECT_EQ(cursor->CurrentIndex, 81);  // a hundred back would leave the data
    EXPECT_NE(c->Canvas()->Pixels(column, 200), s->LineColor);
    // the second cursor becomes the active one; it has no curve, so moves do nothing
    c->SetActiveCursorIndex(2);
    EXPECT_TRUE(c->GetCursorObjects(2)->Active);
    EXPECT_FALSE(cursor->Active);
    c->SetActiveCursorIndex(7);
    EXPECT_EQ(c->ActiveCursorIndex, 2);
    SimulateMouseMove(c, {}, s->XValToXKoo(20), 150);
    EXPECT_EQ(cursor->CurrentIndex, 81);
    ASSERT_TRUE(c->ConnectCursorToSurface(1, -1));
    EXPECT_FALSE(cursor->Visible);
    // a logarithmic curve makes a logarithmic cursor
    c->BandSetGridScale(0, hvkgsLogdB);
    c->ConnectCursorToSurface(2, 0);
    EXPECT_TRUE(c->GetCursorObjects(2)->LogX);
    EXPECT_EQ(c->GetCursorObjects(2)->YScaleKind, axsdB);
}

TEST(GrafyxInteraction, CursorsPaintedIntoTheBitmap) {
    TZoomFixture f;
    THVKGrafyxUI* c = f.Chart;
    c->ReduceFlickerForCursor = true;
    c->ConnectCursorToSurface(1, 0);
    Application->ProcessMessages();
    SimulateMouseMove(c, {}, c->SurfaceGet(0)->XValToXKoo(120), 150);
    EXPECT_TRUE(c->FContentChanged);
    Application->ProcessMessages();
    const int column = c->SurfaceGet(0)->XValToXKoo(120);
    EXPECT_EQ(c->GetFlickerCanvas()->Pixels(column, 200), c->SurfaceGet(0)->LineColor);
}

TEST(GrafyxInteraction, MouseEnterAndLeave) {
    TChartFixture f;
    f.Chart->SetBounds(0, 0, 200, 150);
    int entered = 0, left = 0;
    f.Chart->OnMouseEnter = [&](TObject* s) { entered += s == f.Chart; };
    f.Chart->OnMouseLeave = [&](TObject* s) { left += s == f.Chart; };
    f.Show();
    SimulateMouseMove(f.Chart, {}, 50, 50);
    SimulateMouseMove(f.Chart, {}, 60, 50);
    SimulateMouseMove(f.Chart, {}, 300, 250);
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(left, 1);
}

namespace {
// Bands with an axis each over 0 .. 100, one curve each.
struct TAutoscaleFixture : TChartFixture {
    std::string Debug;
    TAutoscaleFixture() {
        SetDebugOutputListener([this](const std::string& t) { Debug += t; });
    }
    ~TAutoscaleFixture() { SetDebugOutputListener(nullptr); }
    void Build() {
        Chart->SettingCreateDefaultMultipleBands();
        for (int a = 0; a < Chart->YAxisCount(); ++a) {
            Chart->YAxisGet(a)->SetMin(0);
            Chart->YAxisGet(a)->SetMax(100);
        }
    }
    THVKYAxis* Axis(int Band) const { return Chart->YAxisGet(Chart->BandGet(Band)->SurfaceGet(0)->YAxisNumber); }
};
}  // namespace

TEST(GrafyxInteraction, AutoscaleFitsTheDataToRoundSpans) {
    TAutoscaleFixture f;
    f.Channel({0.3, 1, 4.2, 2});
    f.Channel({0.3, 1, 4.2, 2});
    f.Channel({0, 100, 1000});
    f.Build();
    f.Chart->PerformAutoscale();
    EXPECT_DOUBLE_EQ(f.Axis(0)->Min, -0.25);
    EXPECT_DOUBLE_EQ(f.Axis(0)->Max, 4.75);
    // data that fill the axis well leave it
    f.Chart->PerformAutoscale();
    EXPECT_DOUBLE_EQ(f.Axis(0)->Max, 4.75);
    // the lower end stays where it is
    f.Axis(1)->SetMin(0);
    f.Chart->YMinFixed = true;
    f.Axis(1)->SetMax(100);
    f.Chart->PerformAutoscale();
    EXPECT_DOUBLE_EQ(f.Axis(1)->Min, 0);
    EXPECT_DOUBLE_EQ(f.Axis(1)->Max, 5);
    // a logarithmic axis never starts at or below 0
    f.Chart->YMinFixed = false;
    f.Axis(2)->SetAxisScale(axsLog);
    f.Chart->PerformAutoscale();
    EXPECT_DOUBLE_EQ(f.Axis(2)->Max, 2000);
    EXPECT_DOUBLE_EQ(f.Axis(2)->Min, 0.02);
    EXPECT_TRUE(f.Debug.empty());
}

TEST(GrafyxInteraction, AutoscaleSkipsCurvesWithoutARange) {
    TAutoscaleFixture f;
    f.Channel({});  // no samples
    auto* words = New<THVKDataObjectMemoryArrayNew>(0, 1, 0, 1, 0, 0, 100, "V", "w", false, -1);
    const std::vector<uint16_t> w{1, 2, 3};
    words->SetData(std::span<const uint16_t>(w));
    f.Chart->DataObjectAdd(words);
    f.Channel({0, 0, 0});  // constant, on a logarithmic axis
    f.Channel({});  // an empty curve on a logarithmic axis
    f.Channel({0.3, 1, 4.2, 2});
    f.Build();
    for (int b : {2, 3}) {
        f.Axis(b)->SetAxisScale(axsLog);
        f.Axis(b)->SetMin(1);
    }
    f.Chart->PerformAutoscale();
    EXPECT_EQ(f.Axis(0)->Max, 100);
    EXPECT_EQ(f.Axis(1)->Max, 100);
    EXPECT_EQ(f.Axis(2)->Min, 1);  // constant data: the axis is left as it is
    EXPECT_EQ(f.Axis(2)->Max, 100);
    EXPECT_EQ(f.Axis(3)->Min, 1);
    EXPECT_EQ(f.Axis(3)->Max, 100);
    EXPECT_DOUBLE_EQ(f.Axis(4)->Min, -0.25);
    EXPECT_DOUBLE_EQ(f.Axis(4)->Max, 4.75);
}

TEST(GrafyxInteraction, AutoscaleOverTheVisibleRange) {
    TAutoscaleFixture f;
    std::vector<double> data = Ramp(1000, 0, 999);
    data[10] = 500;
    f.Channel(data);
    f.Channel({1, 2, 3}, "V", -10, 10, 0.0);  // no x step: the whole range
    f.Build();
    f.Chart->AutoscaleOnlyForVisibleRanges = true;
    f.Chart->XAxis()->SetMin(0);
    f.Chart->XAxis()->SetMax(20);
    f.Chart->PerformAutoscale();
    EXPECT_EQ(f.Debug, "Startindex = 0 Endindex = 20 Count = 1000\r\nStartindex = 0 Endindex = 3 Count = 3\r\n");
    EXPECT_DOUBLE_EQ(f.Axis(0)->Min, 0);  // the samples 0 .. 20 reach 500
    EXPECT_DOUBLE_EQ(f.Axis(0)->Max, 500);
    EXPECT_DOUBLE_EQ(f.Axis(1)->Min, 1);
    EXPECT_DOUBLE_EQ(f.Axis(1)->Max, 3);
    f.Debug.clear();
    f.Chart->XAxis()->SetMin(-1e300);
    f.Chart->XAxis()->SetMax(1e300);
    f.Chart->PerformAutoscale();
    EXPECT_EQ(f.Debug.substr(0, 41), "Startindex = 0 Endindex = 1000 Count = 10");
}

TEST(GrafyxInteraction, StripChartScrollsByWholePixels) {
    TZoomFixture f;
    THVKGrafyxUI* c = f.Chart;
    f.X()->SetMin(0);
    f.X()->SetMax(100);  // 3 pixels a unit over the band's 300 columns
    Application->ProcessMessages();
    TCanvas* bitmap = c->GetFlickerCanvas();
    const THVKSurface* s = c->SurfaceGet(0);
    const int column = s->XValToXKoo(60);
    const TRect band = c->BandGet(0)->BoundingRect;
    int row = band.Top;
    while (row < band.Bottom && bitmap->Pixels(column, row) != s->LineColor) ++row;
    ASSERT_LT(row, band.Bottom);  // the curve in that column
    c->StripShiftXMax(100);  // no shift
    EXPECT_EQ(f.X()->Max, 100);
    c->StripShiftXMax(130.5);  // 91.5 pixels: 91 of them
    EXPECT_DOUBLE_EQ(f.X()->Max, 100 + 91.0 / 3);
    EXPECT_DOUBLE_EQ(f.X()->Min, 91.0 / 3);
    EXPECT_NEAR(s->XCurrentMax, 100 + 91.0 / 3, 0.15);  // the band snaps to its own pixel grid
    EXPECT_EQ(bitmap->Pixels(column - 91, row), s->LineColor);  // moved with its pixels
    EXPECT_FALSE(bitmap->HasClipRegion());
    EXPECT_EQ(f.X()->OnChanged != nullptr, true);
    // a jump of more than the span sets the range the ordinary way
    c->StripShiftXMax(1000);
    EXPECT_EQ(f.X()->Max, 1000);
    EXPECT_DOUBLE_EQ(s->XCurrentMin, 900);
}

TEST(GrafyxInteraction, StripChartWithoutASpanOrWidth) {
    TZoomFixture f;
    f.X()->SetMin(5);
    f.X()->SetMax(5);
    f.Chart->ReformatBands(Rect(60, 20, 60, 220), 0);
    f.Chart->StripShiftXMax(6);
    EXPECT_EQ(f.X()->Min, 6);
    EXPECT_EQ(f.X()->Max, 6);
    EXPECT_EQ(f.Chart->SurfaceGet(0)->XCurrentMax, 6);
}

TEST(GrafyxInteraction, StripChartRebindsTheXAxisAfterAnError) {
    TRecordingDevice failing(400, 300);
    failing.SetFailTextExtent(true);
    TZoomFixture f;
    f.X()->SetMin(0);
    f.X()->SetMax(100);
    f.Chart->GetFlickerCanvas()->SetDevice(&failing);
    EXPECT_THROW(f.Chart->StripShiftXMax(110), EInvalidOperation);
    f.X()->SetMax(150);
    EXPECT_EQ(f.Chart->SurfaceGet(0)->XCurrentMax, 150);
    f.Chart->SetReduceFlicker(false);  // the bitmap's canvas is not drawn on again
}
