/*
 * Drives a band over a test chart host and checks what it passes on. A curve's change reaches the
 * band's listener, an axis change reaches the curves bound to that axis and the grid, and a new
 * rectangle or an x shift reaches the grid, the overlay and the curves. Surfaces come from the
 * chart and are given to the band with AddSurface before it serves them. Marker bars are checked
 * as recorded draw calls, scrolling as pixels of a raster canvas.
 */
#include "chart/UHVKBand.h"

#include <memory>

#include <gtest/gtest.h>

#include "chart/UHVKDrawSurface.h"
#include "chart/UHVKGrafyxEventOverlay.h"
#include "chart/UHVKGrafyxUtils.h"
#include "chart/XqYAxis.h"
#include "chart/tests/ChartDrawingHelpers.h"
#include "chart/tests/TestChartHost.h"
#include "platform/gfx/rasterdevice.h"

namespace {
struct BandFixture {
    TTestChartHost chart;
    // Declared after the chart, so it is destroyed before the host whose address it holds.
    std::unique_ptr<THVKBand> band;
    int changes = 0;
    explicit BandFixture(const TRect& r = Rect(0, 0, 199, 100)) {
        band.reset(New<THVKBand>(r, &chart));
        // Counts just the calls whose sender is the band itself, not the curve that caused them.
        band->OnChanged = [this](TObject* s) { changes += s == band.get(); };
    }
    THVKSurface* Surface(int axis) {
        THVKSurface* s = chart.AddSurface();
        s->SetYAxisNumber(axis);
        return s;
    }
};
}  // namespace

TEST(Band, SurfacesAndTheAxesTheyUse) {
    BandFixture f;
    for (int n = 0; n < 3; ++n) f.chart.AddYAxis();
    for (int axis : {2, 0, 2, -1}) f.band->AddSurface(f.Surface(axis));
    f.band->AddSurface(f.chart.SurfaceGet(0));  // already there
    EXPECT_EQ(f.band->SurfaceCount(), 4);
    // The stale 7 shows that YAxisGetUsed replaces the content. Axes come in the order of first
    // use, 2 before 0; the second 2 and the -1 of a curve without an axis add nothing.
    std::vector<int> used{7};
    f.band->YAxisGetUsed(used);
    EXPECT_EQ(used, (std::vector<int>{2, 0}));
    EXPECT_EQ(f.band->SurfaceGet(4), nullptr);
    EXPECT_EQ(f.chart.SurfaceGet(1)->DrawRect, Rect(0, 0, 199, 100));
    f.chart.SurfaceGet(1)->SetChanged(true);
    EXPECT_EQ(f.changes, 1);
    f.band->RemoveSurface(f.chart.SurfaceGet(1));
    EXPECT_FALSE(f.band->ContainsSurface(f.chart.SurfaceGet(1)));
}

TEST(Band, AnAxisChangeReachesItsCurvesAndTheGrid) {
    BandFixture f;
    f.chart.AddYAxis();
    f.chart.AddYAxis();
    THVKSurface* first = f.Surface(1);
    THVKSurface* other = f.Surface(0);
    f.band->AddSurface(first);
    f.band->AddSurface(other);
    THVKYAxis* axis = f.chart.YAxisGet(1);
    axis->SetYUnit("V");
    axis->SetdBReference(0.5);
    axis->SetAxisScale(axsdB);
    axis->SetGap(2);
    axis->SetMax(40);
    EXPECT_EQ(first->YMax, 40);
    EXPECT_EQ(first->YUnit, "V");
    EXPECT_EQ(first->GridScale, hvkgsLindB);
    EXPECT_EQ(f.band->Grid->GridScale, hvkgsLindB);
    EXPECT_EQ(f.band->Grid->YMax, 40);
    EXPECT_EQ(f.band->Grid->YGap, 2);
    EXPECT_EQ(f.band->Grid->dBReference, 0.5);
    EXPECT_EQ(other->YMax, 10);
    // The curve's scale has an x half and a y half. An axis change replaces the y half and keeps
    // the other, so LogLin becomes LogLog under a logarithmic axis.
    first->SetGridScale(hvkgsLogLin);
    // With this flag set, the axis's new unit "A" is not handed on, while its scale still is.
    f.chart.JoinIgnoreUnit = true;
    axis->SetYUnit("A");
    axis->SetAxisScale(axsLog);
    EXPECT_EQ(first->GridScale, hvkgsLogLog);
    EXPECT_EQ(first->YUnit, "V");
    f.chart.YAxisGet(0)->SetMax(99);
    EXPECT_EQ(other->YMax, 99);
    // an axis that no curve of the band uses, and one the chart does not hold, leave it alone
    f.chart.AddYAxis();
    // Axis 2 is wired to the band by hand, so its event does arrive; the band must then find that
    // none of its curves uses it.
    f.chart.YAxisGet(2)->OnChanged = f.band->HasChangedYAxisEvent();
    f.chart.YAxisGet(2)->SetMax(7);
    THVKYAxis stranger;
    f.band->HasChangedYAxis(&stranger);
    EXPECT_EQ(first->YMax, 40);
    EXPECT_EQ(other->YMax, 99);
}

TEST(Band, ResizingPlacesGridOverlayCurvesAndAxes) {
    BandFixture f;
    f.chart.AddYAxis();
    f.chart.YAxisGet(0)->Resize(Rect(5, 0, 50, 10));
    f.band->AddSurface(f.Surface(0));
    // The band keeps the full rectangle, but its parts end one pixel higher, at 229. The axis
    // takes over only the vertical extent and keeps its own columns 5 to 50.
    f.band->BoundingRectSet(Rect(60, 30, 400, 230));
    EXPECT_EQ(f.band->BoundingRect, Rect(60, 30, 400, 230));
    EXPECT_EQ(f.chart.SurfaceGet(0)->DrawRect, Rect(60, 30, 400, 229));
    EXPECT_EQ(f.band->Grid->GetBoundingRect(), Rect(60, 30, 400, 229));
    EXPECT_EQ(f.band->OverlayBand->GetBoundingRect(), Rect(60, 30, 400, 229));
    EXPECT_EQ(f.chart.YAxisGet(0)->GetDrawRect(), Rect(5, 30, 50, 229));
}

TEST(Band, MatchingSurfacesByRangeAndUnit) {
    BandFixture f;
    for (const char* unit : {"V", "A", "V"}) {
        THVKSurface* s = f.Surface(-1);
        s->SetYUnit(unit);
        f.band->AddSurface(s);
    }
    int index = 7;
    // The search begins after the given index, so from 0 it passes the "A" curve and finds 2; a
    // start of -1 includes the first curve. No match gives -1 and overwrites the old index.
    f.band->GetNextMatchingSurface(0, 10, "V", 0, index);
    EXPECT_EQ(index, 2);
    f.band->GetNextMatchingSurface(0, 10, "V", 2, index);
    EXPECT_EQ(index, -1);
    f.chart.JoinIgnoreUnit = true;
    f.band->GetNextMatchingSurface(0, 10, "V", 0, index);
    EXPECT_EQ(index, 1);
    f.band->GetNextMatchingSurface(0, 11, "V", -1, index);
    EXPECT_EQ(index, -1);
}

TEST(Band, TimeMarkerBars) {
    BandFixture f(Rect(0, 0, 99, 50));
    f.band->BoundingRectSet(Rect(0, 0, 99, 50));
    f.band->OverlayBand->SetXMin(10);
    f.band->OverlayBand->SetXMax(20);  // column = 10 t - 100
    // Columns are clamped to the plot. Time 15 gives 10 * 15 - 100 = 50, and a marker without
    // duration is one pixel wide, 50 to 51. Times 1 and 3 give -90 and -70, both clamped to 0.
    const struct {
        double start, stop;
        TRect bar;
    } cases[] = {{15, 15, Rect(50, 0, 51, 50)}, {1, 3, Rect(0, 0, 0, 50)}, {-1e12, 1e12, Rect(0, 0, 99, 50)},
                 {12, 14, Rect(20, 0, 40, 50)}};
    for (const auto& c : cases) {
        TRecordingCanvas rc;
        TBrush brush;
        brush.SetColor(clYellow);
        f.band->SetTimeMarker(true, c.start, c.stop, &brush, nullptr);
        f.band->DrawTimeMarker(&rc.Canvas);
        ASSERT_EQ(rc.Records("Rectangle").size(), 1u);
        EXPECT_EQ(rc.Records("Rectangle")[0].Rect, c.bar) << c.start;
        EXPECT_EQ(rc.Records("Rectangle")[0].Brush.Color, clYellow);
    }
    EXPECT_EQ(f.chart.Invalidations, 4);
    TRecordingCanvas rc;
    f.band->SetTimeMarker(false, 12, 14, nullptr, nullptr);
    f.band->DrawTimeMarker(&rc.Canvas);
    EXPECT_TRUE(rc.Device.Records().empty());
}

TEST(Band, ShiftingScrollsByWholePixels) {
    TRasterDevice device(300, 120);
    TCanvas canvas(&device);
    BandFixture f;
    f.chart.Canvas = &canvas;
    THVKSurface* s = f.Surface(-1);
    s->SetXCurrentMin(0);
    s->SetXCurrentMax(10);
    f.band->AddSurface(s);  // 20 pixels a unit
    const double offset = s->XOffset;
    canvas.SetPixels(150, 50, clRed);
    // The argument is the new right end of the x range. From 10 to 15 is 5 units of 20 pixels, so
    // the picture moves left by 100 and the red pixel goes from column 150 to 50.
    f.band->SurfaceShift(15);  // half a span forward
    EXPECT_EQ(canvas.Pixels(50, 50), clRed);
    EXPECT_EQ(s->XCurrentMin, 5);
    EXPECT_EQ(s->XCurrentMax, 15);
    EXPECT_EQ(s->XOffset, offset - 100);
    EXPECT_EQ(f.band->Grid->XMax, 15);
    EXPECT_EQ(f.band->OverlayBand->XMin, 5);
    ASSERT_TRUE(canvas.HasClipRegion());  // the new strip, widened by a sample
    EXPECT_EQ(canvas.ClipRegion()->Bounds(), Rect(98 - 20, 1, 198, 99));

    // Drops the clip region of the first shift, so that the check below sees only what the second
    // one sets.
    canvas.SelectClipRgn(nullptr);
    f.band->SurfaceShift(40);  // more than a span: nothing scrolls, only the ranges move
    EXPECT_EQ(canvas.Pixels(50, 50), clRed);
    EXPECT_FALSE(canvas.HasClipRegion());
    EXPECT_EQ(s->XCurrentMin, 30);
    EXPECT_EQ(s->XOffset, offset - 100);
    BandFixture empty;
    empty.band->SurfaceShift(5);  // no curve: nothing
}

TEST(Band, EventsBoundToAFreedBandDoNothing) {
    BandFixture f;
    f.chart.AddYAxis();
    THVKSurface* s = f.Surface(0);
    f.band->AddSurface(s);
    // The axis and the surface live on in the chart with their handlers still bound to the freed
    // band, so both events below fire without a receiver.
    f.band.reset();
    s->SetChanged(true);
    f.chart.YAxisGet(0)->SetMax(3);
    EXPECT_EQ(s->YMax, 10);
    EXPECT_EQ(f.changes, 0);
}
