// The chart control's painting: the off-screen bitmap and the overlays drawn over it, partial
// repaints, and the printout; a chart from an RVX file as a PNG and as a one-page PDF.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "chart/UHVKCursorObject.h"
#include "chart/UHVKGrafyxEventOverlay.h"
#include "chart/UHVKGrafyxUtils.h"
#include "chart/tests/ChartControlFixture.h"
#include "chart/tests/ChartDrawingHelpers.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/printer.h"
#include "platform/core/sysutils.h"

namespace {
// Samples i / Count of the way through, so the end point itself is left out and the Count values
// hold exactly Periods periods. Phase is in radians. With Count 2000, Periods 3 and Amplitude 8,
// sample 250 is 8 * sin(0.75 pi), about 5.66.
std::vector<double> Sine(int Count, double Periods, double Amplitude, double Phase = 0.0) {
    std::vector<double> v(static_cast<size_t>(Count));
    for (int i = 0; i < Count; ++i) v[static_cast<size_t>(i)] = Amplitude * std::sin(2 * M_PI * Periods * i / Count + Phase);
    return v;
}

// The middle of a band: column and row.
TPoint Middle(const THVKBand* Band) {
    const TRect& r = Band->BoundingRect;
    return Point((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

// Where the band's first curve, a constant 0, crosses the band's middle column.
TPoint OnCurve(const THVKBand* Band) { return Point(Middle(Band).X, Band->SurfaceGet(0)->YValToYKoo(0.0)); }

// Reads what stands in the window, overlays included. The bitmap behind it is read through
// GetFlickerCanvas(), and comparing the two tells an overlay from the picture beneath.
TColor WindowPixel(TChartFixture& f, TPoint p) { return f.Chart->Canvas()->Pixels(p.X, p.Y); }

// Color at p or at one of its eight neighbours (a column or row may round either way).
bool Near(TChartFixture& f, TPoint p, TColor Color) {
    // The colour has to match exactly; the tolerance is in position alone, one pixel each way.
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (WindowPixel(f, Point(p.X + dx, p.Y + dy)) == Color) return true;
        }
    }
    return false;
}

// The column of a time in a band's event overlay.
int OverlayColumn(const THVKBand* Band, double T) {
    // The same linear mapping from time to column that the overlay band holds in Scale and Offset,
    // with the result limited to 100000 either way.
    return TruncClamp(T * Band->OverlayBand->Scale + Band->OverlayBand->Offset, -100000, 100000, 0);
}

// A constant curve through the middle of its band, in Color.
TCountingChannel* Flat(TChartFixture& f, TColor Color) {
    // 200 samples of 0, so the curve is a horizontal line and OnCurve can find it by asking for
    // the row of the value 0.
    TCountingChannel* c = f.Channel(std::vector<double>(200, 0.0));
    c->LineColor = Color;
    return c;
}
}  // namespace

TEST(GrafyxPaint, NothingAtAllWhilePaintingIsDisabled) {
    TChartFixture f;
    Flat(f, clRed);
    f.Chart->SettingCreateDefaultOneBandJoinedAxis();
    f.Show();
    int overlays = 0;
    f.Chart->OnPaintOverlay = [&](TObject*) { ++overlays; };
    // Taken while the chart is laid out and painted, so the same pixel is compared before and
    // after painting is switched off.
    const TPoint m = OnCurve(f.Chart->BandGet(0));
    f.Chart->EnablePaint = false;
    // Both ways of asking for a picture are tried, the redraw of a rectangle and the repaint of
    // the control; neither may get past EnablePaint.
    f.Chart->Redraw(Rect(0, 0, f.Chart->Width(), f.Chart->Height()));
    f.Chart->Repaint();
    EXPECT_EQ(WindowPixel(f, m), ColorToRGB(f.Form.Color()));  // only the form's background
    EXPECT_EQ(overlays, 0);
    f.Chart->EnablePaint = true;
    f.Chart->Repaint();
    EXPECT_EQ(WindowPixel(f, m), clRed);
    // Exactly one call: the two requests refused above are neither counted nor made up for later.
    EXPECT_EQ(overlays, 1);
}

TEST(GrafyxPaint, AnUnchangedPaintCopiesTheBitmapAndDrawsOnlyTheOverlays) {
    TChartFixture f;
    TCountingChannel* data = Flat(f, clRed);
    f.Chart->SettingCreateDefaultOneBandJoinedAxis();
    f.Show();
    const TPoint m = OnCurve(f.Chart->BandGet(0));
    EXPECT_GT(data->Pulls, 0);
    EXPECT_EQ(f.Chart->GetFlickerCanvas()->Pixels(m.X, m.Y), clRed);
    // Showing the chart has already pulled the data, so the count starts afresh; whatever it holds
    // later comes from the paints below.
    data->Pulls = 0;
    TBrush yellow;
    yellow.SetColor(clYellow);
    TPen pen;
    pen.SetColor(clYellow);
    // The marker covers 2 to 4 and is probed at 3, its middle, five rows below the curve so that
    // the red line cannot hide it.
    f.Chart->BandGet(0)->SetTimeMarker(true, 2, 4, &yellow, &pen);
    Application->ProcessMessages();
    const int x3 = f.Chart->SurfaceGet(0)->XValToXKoo(3);
    EXPECT_EQ(WindowPixel(f, Point(x3, m.Y + 5)), clYellow);
    // Yellow in the window but not in the bitmap: the marker was drawn over the copy, which is why
    // it can change without the curves being drawn again.
    EXPECT_NE(f.Chart->GetFlickerCanvas()->Pixels(x3, m.Y + 5), clYellow);
    f.Chart->Repaint();
    // Covers two paints, the one that brought the marker and this Repaint.
    EXPECT_EQ(data->Pulls, 0);
    EXPECT_EQ(WindowPixel(f, m), clRed);
    // a change of the data pulls again
    const std::vector<double> up(200, 5.0);
    // The number of samples stays at 200 and just the values change, from 0 to 5, so the red line
    // has to leave the row of m.
    data->SetDataArrayDouble(up.data(), 200);
    f.Chart->Repaint();
    EXPECT_GT(data->Pulls, 0);
    EXPECT_NE(WindowPixel(f, m), clRed);
}

TEST(GrafyxPaint, RedrawOfARectangleRepaintsOnlyThatPartOfTheBitmap) {
    TChartFixture f;
    Flat(f, clRed);
    f.Chart->SettingCreateDefaultOneBandJoinedAxis();
    f.Show();
    TCanvas* bitmap = f.Chart->GetFlickerCanvas();
    const TRect band = f.Chart->BandGet(0)->BoundingRect;
    // Two probes near the band's upper corners. Blue pixels planted straight into the bitmap
    // vanish where it is painted again and survive elsewhere; the first lies within the 50 by 50
    // rectangle redrawn below, the second to the right of it.
    const TPoint inside{band.Left + 10, band.Top + 10}, outside{band.Right - 10, band.Top + 10};
    bitmap->SetPixels(inside.X, inside.Y, clBlue);
    bitmap->SetPixels(outside.X, outside.Y, clBlue);
    f.Chart->Redraw(Rect(band.Left, band.Top, band.Left + 50, band.Top + 50));
    EXPECT_NE(bitmap->Pixels(inside.X, inside.Y), clBlue);
    EXPECT_EQ(bitmap->Pixels(outside.X, outside.Y), clBlue);
    EXPECT_FALSE(bitmap->HasClipRegion());  // the narrowing lasts one paint
    // the whole client area clears and repaints everything, the gaps around the bands too
    bitmap->SetPixels(outside.X, outside.Y, clBlue);
    // This pixel lies in the gap outside the bands, where drawing a band would not reach it; it
    // takes the clearing of the whole area to bring back the control's colour.
    bitmap->SetPixels(2, 2, clBlue);
    f.Chart->Redraw(Rect(0, 0, f.Chart->Width(), f.Chart->Height()));
    EXPECT_NE(bitmap->Pixels(outside.X, outside.Y), clBlue);
    EXPECT_EQ(bitmap->Pixels(2, 2), ColorToRGB(f.Chart->Color()));
    // The request for a complete redraw is used up by the paint that serves it; left set, it would
    // make the next paint a complete one too.
    EXPECT_FALSE(f.Chart->FRedrawAll);
}

// Two reasons to paint meet in one Repaint: a complete redraw and a change in the first band
// alone. If the changed band were the only one drawn after the bitmap is cleared, the second
// band's blue curve would be missing.
TEST(GrafyxPaint, ACompleteRedrawRepaintsBandsWhoseCurvesDidNotChange) {
    TChartFixture f;
    TCountingChannel* first = Flat(f, clRed);
    Flat(f, clBlue);
    f.Chart->SettingCreateDefaultMultipleBands();
    f.Show();
    ASSERT_EQ(WindowPixel(f, OnCurve(f.Chart->BandGet(1))), clBlue);
    f.Chart->SetGapTop(3.0f);  // asks for a complete redraw
    const std::vector<double> up(200, 5.0);
    first->SetDataArrayDouble(up.data(), 200);  // only the first band's curve changes
    f.Chart->Repaint();
    // OnCurve is worked out anew here, because the wider top gap can move the bands.
    EXPECT_EQ(WindowPixel(f, OnCurve(f.Chart->BandGet(1))), clBlue);
}

TEST(GrafyxPaint, ASetterThatChangesThePictureShowsAtTheNextPaint) {
    // Each case pairs a setter with a point that its colour must fill. The point is found before
    // the setter runs, which works because a change of colour leaves the layout alone.
    struct Case {
        const char* what;
        std::function<void(THVKGrafyxUI&)> set;
        std::function<TPoint(THVKGrafyxUI&)> where;
    } cases[] = {
        {"band colour", [](THVKGrafyxUI& c) { c.SetBandColor(clRed); },
         [](THVKGrafyxUI& c) { const TRect b = c.BandGet(0)->BoundingRect; return Point(b.Left + 5, b.Bottom - 5); }},
        {"band shadow", [](THVKGrafyxUI& c) { c.SetBandColorShadow(clRed); },
         [](THVKGrafyxUI& c) { const TRect b = c.BandGet(0)->BoundingRect; return Point(b.Left + 5, b.Top - 1); }},
        {"legend colour", [](THVKGrafyxUI& c) { c.SetLegendColor(clRed); },
         [](THVKGrafyxUI& c) { const TRect l = c.LegendGet()->GetBoundingRect(); return Point(l.Right - 3, l.Bottom - 3); }},
        {"control colour", [](THVKGrafyxUI& c) { c.SetColor(clRed); }, [](THVKGrafyxUI&) { return Point(2, 2); }},
    };
    // A new chart for each case, so red left by one setter cannot satisfy the next. The curve is
    // blue for the same reason.
    for (const Case& c : cases) {
        TChartFixture f;
        Flat(f, clBlue);
        f.Chart->SettingCreateDefaultOneBandJoinedAxis();
        f.Show();
        const TPoint p = c.where(*f.Chart);
        ASSERT_NE(WindowPixel(f, p), clRed) << c.what;
        c.set(*f.Chart);
        // No Repaint is called: the setter itself has to ask for the paint, and this lets the
        // waiting request be carried out.
        Application->ProcessMessages();
        EXPECT_EQ(WindowPixel(f, p), clRed) << c.what;
    }
}

TEST(GrafyxPaint, OverlaysOfEveryBandShowWithoutTheBitmap) {
    TChartFixture f(400, 320);
    Flat(f, clGreen);
    Flat(f, clGreen);
    f.Chart->SettingCreateDefaultMultipleBands();
    // Without the bitmap the picture and its overlays go straight to the window, so the overlays
    // have to be drawn by another route than the copy.
    f.Chart->SetReduceFlicker(false);
    ASSERT_NE(f.Chart->LegendAlignment, hvklalHide);
    // a selected event in the second band
    THVKGrafyxEventClasses classes;
    auto* mark = New<THVKGrafyxEventClass>(hedtPoint, 1, "m", "Mark", clGray, 50.0f, false);
    // Fuchsia is FF 00 FF and gray 80 80 80. Drawn over each other in the inverting mode they give
    // 7F 80 7F, a colour that neither has alone, so the check below needs both the mark and its
    // selection.
    mark->PenSelection->SetColor(clFuchsia);
    classes.EventClassRegister(mark);
    THVKBand* second = f.Chart->BandGet(1);
    second->OverlayBand->EventClassRegisterForDisplay(mark);
    f.Chart->GetEvents()->EventAdd(mark, 2, 2, {}, 0);
    f.Chart->GetEvents()->GetEvent(0)->SetSelected(true);
    TBrush yellow;
    yellow.SetColor(clYellow);
    TPen pen;
    pen.SetColor(clYellow);
    // The overlays are probed at 2, 7 and 100 on the time axis, far enough apart that none covers
    // another's probe.
    second->SetTimeMarker(true, 6, 8, &yellow, &pen);
    f.Chart->ConnectCursorToSurface(1, 1);
    // The samples stand one unit apart, so index 100 is looked for at the time 100. The curve is
    // green as well; probing ten rows above it makes sure that the green found belongs to the
    // cursor's vertical line.
    f.Chart->GetCursorObjects(1)->SetNewDOIndex(100);
    f.Chart->SurfaceGet(1)->SetLineColor(clGreen);
    f.Show();
    THVKSurface* s = f.Chart->SurfaceGet(1);
    const int row = Middle(second).Y;
    // the selection is drawn over the mark in the inverting mode
    EXPECT_EQ(WindowPixel(f, Point(OverlayColumn(second, 2), second->BoundingRect.Top + 5)),
              ColorToRGB(clFuchsia) ^ ColorToRGB(clGray));
    EXPECT_EQ(WindowPixel(f, Point(s->XValToXKoo(7), row + 10)), clYellow);
    EXPECT_EQ(WindowPixel(f, Point(s->XValToXKoo(100), row - 10)), clGreen);  // the cursor's line
}

// Runs of neighbouring numbers are drawn as a range. Of the five curves on the one axis, number 4
// has its own label and drops out, which leaves 1, 2, 3 and 5, written "1-3,5". Number 5 stays
// although it is not in the legend.
TEST(GrafyxPaint, CurveNumbersStandAboveTheirAxis) {
    TChartFixture f;
    for (int i = 0; i < 5; ++i) f.Channel({1, 2});
    f.Chart->SettingCreateDefaultOneBandOneAxis();
    ASSERT_EQ(f.Chart->YAxisCount(), 1);
    f.Chart->SurfaceGet(3)->OwnLabel = true;
    f.Chart->SurfaceGet(3)->LineNumber = 4;
    f.Chart->SurfaceGet(4)->InLegend = false;
    f.Chart->HelperRebuildLegend();
    TRecordingCanvas rc;
    f.Chart->Print(&rc.Canvas, Rect(0, 0, 600, 400), false);
    const THVKYAxis* axis = f.Chart->YAxisGet(0);
    // The loop skips texts that do not match, so without this flag a printout lacking the numbers
    // would pass.
    bool found = false;
    for (const TRecordedText& t : rc.Texts()) {
        if (t.Text != "1-3,5") continue;
        found = true;
        EXPECT_LT(t.Y, axis->GetDrawRect().Top);
    }
    EXPECT_TRUE(found);
    f.Chart->SetDrawYAxisAssignment(false);
    TRecordingCanvas none;
    f.Chart->Print(&none.Canvas, Rect(0, 0, 600, 400), false);
    for (const std::string& t : none.TextStrings()) EXPECT_NE(t, "1-3,5");
}

TEST(GrafyxPaint, CurveNumbersOfLowerBandsKeepClearOfTheLabelsAbove) {
    // The gaps are in text heights: none at all, one that is just the height at which a number
    // stands, and one with room to spare.
    for (float bandGap : {0.0f, 1.5f, 4.0f}) {
        // High enough for the three bands with their labels beside the widest gap.
        TChartFixture f(400, 400);
        f.Bands(3, Ramp(50, -10, 10));  // labels down to each axis's Min at the band's bottom
        f.Chart->SetBandGap(bandGap);
        TRecordingCanvas rc;
        // The axes are formatted on the canvas that is then painted, so label sizes and drawing
        // rest on the same text measurements.
        f.Chart->HelperFormatYAxis(&rc.Canvas);
        f.Chart->DoPaint(&rc.Canvas);
        // A band's number stands one and a half text heights (14 pixels) above its axis.
        std::vector<TRect> numbers, labels;
        for (const TDrawRecord& t : rc.Records("TextOut")) {
            bool number = false;
            // Starts at the second band, since the first has no labels above it. Text alone is not
            // enough to recognise a number, as an axis label may read "2" too, so the row must
            // match: 1.5 * 14 = 21 pixels above the axis.
            for (int b = 1; b < f.Chart->BandCount(); ++b)
                number = number || (t.Text == std::to_string(b + 1) && t.Rect.Top == f.Chart->YAxisGet(b)->GetDrawRect().Top - 21);
            (number ? numbers : labels).push_back(t.Rect);
        }
        // Three bands give two numbers. Stopping here matters, because with none found the loops
        // below would check nothing.
        ASSERT_EQ(numbers.size(), 2u) << bandGap;
        for (const TRect& n : numbers) {
            for (const TRect& l : labels) {
                // Two rectangles are apart when one ends before the other begins in either
                // direction. Sharing an edge counts as apart, as Right and Bottom lie just outside
                // the rectangle.
                const bool apart = n.Right <= l.Left || l.Right <= n.Left || n.Bottom <= l.Top || l.Bottom <= n.Top;
                EXPECT_TRUE(apart) << bandGap << ": number at " << n.Left << "," << n.Top << " label at " << l.Left << ","
                                   << l.Top;
            }
        }
        // The gap asked for stays where it is wider than the numbers need.
        const int gap = f.Chart->BandGet(1)->BoundingRect.Top - f.Chart->BandGet(0)->BoundingRect.Bottom;
        // Checked exactly for the widest gap alone, 56 pixels; a narrower one may be enlarged to
        // make room for the numbers.
        if (bandGap == 4.0f) { EXPECT_EQ(gap, 4 * 14); }
    }
}

TEST(GrafyxPaint, APrintoutIsWhiteWithBlackFramesAndTheControlComesBack) {
    TChartFixture f;
    Flat(f, clRed);
    f.Chart->SettingCreateDefaultMultipleBands();
    f.Show();
    TRect printed;
    // Notes the layout during the print. Afterwards the band has its screen rectangle back, so the
    // print size could no longer be read from it.
    f.Chart->OnPaint = [&](TObject*) { printed = f.Chart->BandGet(0)->BoundingRect; };
    const TRect bounds = f.Chart->BoundsRect();
    const TRect band = f.Chart->BandGet(0)->BoundingRect;
    // The second round also shows that a chart can be printed again after a first printout.
    for (bool blackAndWhite : {false, true}) {
        TRecordingCanvas rc;
        f.Chart->Print(&rc.Canvas, Rect(100, 50, 1300, 950), blackAndWhite);
        for (const TDrawRecord& r : rc.Records("FillRect")) EXPECT_EQ(r.Brush.Color, clWhite);
        for (const TDrawRecord& r : rc.Device.Records()) {
            if (blackAndWhite) {
                EXPECT_NE(r.Pen.Color, clRed) << r.Kind;  // the curve is black too
            }
        }
        // the band's frame: three black lines at print size
        EXPECT_NE(printed, band);
        int frameLines = 0;
        for (const TDrawRecord& r : rc.Records("Polyline")) {
            // The number of points is tested first, so that Points[1] exists. It is the corner
            // where the two strokes of the frame meet.
            if (r.Points.size() == 3 && r.Points[1] == Point(printed.Left + 2, printed.Top + 1) && r.Pen.Color == clBlack)
                ++frameLines;
        }
        EXPECT_EQ(frameLines, 1);
        EXPECT_FALSE(IsPrinting);
        EXPECT_FALSE(ForceBlackAndWhite);
        EXPECT_TRUE(f.Chart->Visible() && f.Chart->EnablePaint);
        EXPECT_EQ(f.Chart->BoundsRect(), bounds);
        EXPECT_EQ(f.Chart->BandGet(0)->BoundingRect, band);
    }
}

TEST(GrafyxPaint, AFailingPrintoutRestoresTheControl) {
    TChartFixture f;
    Flat(f, clRed);
    f.Chart->SettingCreateDefaultOneBandJoinedAxis();
    f.Show();
    const TRect bounds = f.Chart->BoundsRect();
    TRecordingCanvas rc;
    // Measuring a text now throws, which breaks off Print after it has begun to change the
    // control.
    rc.Device.SetFailTextExtent(true);
    EXPECT_THROW(f.Chart->Print(&rc.Canvas, Rect(0, 0, 900, 700), true), EInvalidOperation);
    EXPECT_FALSE(IsPrinting);
    // IsPrinting and ForceBlackAndWhite are global: left set by the failure, they would affect
    // other charts and later tests as well.
    EXPECT_FALSE(ForceBlackAndWhite);
    EXPECT_TRUE(f.Chart->Visible() && f.Chart->EnablePaint);
    EXPECT_EQ(f.Chart->BoundsRect(), bounds);
    int overlays = 0;
    f.Chart->OnPaintOverlay = [&](TObject*) { ++overlays; };
    f.Chart->Repaint();
    // A working paint is the real proof of recovery: the overlays are drawn once and the curve is
    // red again, not black.
    EXPECT_EQ(overlays, 1);
    EXPECT_EQ(WindowPixel(f, OnCurve(f.Chart->BandGet(0))), clRed);
}

// Four channels of a data file in two bands, on the screen and on paper.
TEST(GrafyxPaint, AnRVXFileInTwoBandsAsPngAndPdf) {
    // 2000 samples 0.005 apart last 10 seconds, the range given to the time axis below. The
    // formulas keep within the channel ranges: the voltage within 8 of 10, the temperature between
    // 20 and 80 of 100.
    constexpr int n = 2000;
    std::vector<double> voltage = Sine(n, 3, 8), current(n), temperature(n), pressure(n);
    for (int i = 0; i < n; ++i) {
        const double t = i * 0.005;
        current[static_cast<size_t>(i)] = 1.5 * std::exp(-t / 4) * std::cos(2 * M_PI * 0.9 * t);
        temperature[static_cast<size_t>(i)] = 20 + 60 * (1 - std::exp(-t / 3));
        pressure[static_cast<size_t>(i)] = 1 + 0.5 * std::sin(2 * M_PI * 0.25 * t) + 0.1 * std::sin(2 * M_PI * 3 * t);
    }
    // The unit is the UTF-8 degree sign followed by C. The literal is split because C is a
    // hexadecimal digit and would otherwise be read as part of the escape before it.
    TRVXFile file({"Voltage", "Current", "Temperature", "Pressure"}, {"V", "A", "\xC2\xB0" "C", "bar"},
                  {{-10, 10}, {-2, 2}, {0, 100}, {0, 2}}, {voltage, current, temperature, pressure}, 0.005);

    TChartFixture f(820, 560);
    THVKGrafyxUI* c = f.Chart;
    ASSERT_TRUE(c->DataObjectsReadFromRVXFile(file.Name));
    ASSERT_EQ(c->DataObjectCount(), 4);
    const TColor colors[] = {clBlue, clRed, RGB(0, 140, 0), clPurple};
    for (int i = 0; i < 4; ++i) c->DataObjectGet(i)->LineColor = colors[i];
    c->SetBandColor(clWhite);
    c->SetYAxisShowUnits(true);
    c->XAxis()->SetDescription("time");
    c->XAxis()->SetXUnit("s");
    for (int b = 0; b < 2; ++b) c->BandCreate();
    for (int i = 0; i < 4; ++i) {
        const int s = c->SurfaceCreate();
        // Whole-number division puts curves 0 and 1 in the first band and 2 and 3 in the second.
        c->SurfaceMoveToBand(s, i / 2);
        c->SurfaceGet(s)->SetTransparentMode(false);
        c->SurfaceAssignDataObjectYt(s, i);
        THVKYAxis* axis = c->YAxisGet(c->YAxisCreate());
        const THVKDataObject* o = c->DataObjectGet(i);
        axis->SetMin(o->YMin);
        axis->SetMax(o->YMax);
        // The axis created just above is the last one, hence the count less one. Each curve gets
        // its own axis, scaled to the range of its channel.
        c->SurfaceAssignYAxis(s, c->YAxisCount() - 1);
    }
    c->XAxis()->SetMin(0);
    c->XAxis()->SetMax(10);
    // Comes after the limits, units and assignments are set, as the labels to be measured depend
    // on them.
    c->HelperFormatYAxis(c->GetDrawingCanvas());
    f.Show();

    // what the picture must show: each curve in its band, the legend with all four
    EXPECT_EQ(c->LegendGet()->LegendCount(), 5);
    // Five entries for four curves: one entry is not a curve and stands before the third channel,
    // which is therefore found at 3 and not at 2.
    EXPECT_EQ(c->LegendGet()->LegendGet(3)->Name, "Temperature [\xC2\xB0" "C]");
    const THVKSurface* v = c->SurfaceGet(0);
    // Sample 250 lies at 1.25 seconds, where the voltage is about 5.66, well away from the zero
    // line and from the edges of the band.
    const int column = v->XValToXKoo(0.005 * 250);
    EXPECT_TRUE(Near(f, Point(column, v->YValToYKoo(voltage[250])), clBlue));
    EXPECT_LT(c->BandGet(0)->BoundingRect.Bottom, c->BandGet(1)->BoundingRect.Top);
    std::filesystem::create_directories(QV_TEST_PICTURES);
    const std::string png = std::string(QV_TEST_PICTURES) + "/chart_rvx_two_bands.png";
    ASSERT_TRUE(TakeScreenshot(c, png));

    const std::string pdf = std::string(QV_TEST_PICTURES) + "/chart_rvx_two_bands.pdf";
    // A file left by an earlier run would otherwise pass the checks below even if nothing were
    // printed.
    std::filesystem::remove(pdf);
    TPrinter* printer = Printer();
    printer->SetOutputFile(pdf);
    printer->SetOrientation(poLandscape);
    printer->BeginDoc();
    const int margin = printer->Resolution() / 2;
    c->Print(printer->Canvas(), Rect(margin, margin, printer->PageWidth() - margin, printer->PageHeight() - margin), true);
    // Ends the document before the file is read back. File name and orientation are then reset,
    // because Printer() hands out a shared object that keeps its settings.
    printer->EndDoc();
    printer->SetOutputFile("");
    printer->SetOrientation(poPortrait);
    std::ifstream in(pdf, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
    int pages = 0;
    // "/Type /Page" is also the beginning of "/Type /Pages", the node that groups the pages.
    // Comparing 12 characters leaves that one out, so a file with one of each counts as one page.
    for (size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1)) {
        pages += bytes.compare(at, 12, "/Type /Pages") != 0;
    }
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(Near(f, Point(column, v->YValToYKoo(voltage[250])), clBlue));  // the screen is as before
}

TEST(GrafyxPaint, AtDesignTimeAnEmptyChartShowsADemoCurve) {
    TChartFixture f;
    // Set before the chart is shown, so that the demo curve is there for the first paint.
    f.Chart->SetDesigning(true);
    f.Show();
    ASSERT_EQ(f.Chart->DataObjectCount(), 1);
    const THVKDataObject* demo = f.Chart->DataObjectGet(0);
    EXPECT_EQ(demo->Unit, "Volt");
    EXPECT_EQ(demo->SampleCount, 100u);
    EXPECT_TRUE(demo->OwnedByChart);
    EXPECT_EQ(f.Chart->BandCount(), 1);
    ASSERT_EQ(f.Chart->SurfaceCount(), 1);
    EXPECT_EQ(f.Chart->YAxisGet(0)->Min, -1);
    const THVKSurface* s = f.Chart->SurfaceGet(0);
    // The demo's samples are 0.1 apart and follow sin(0.2 * i). Sample 8 is at 0.8 with the value
    // sin(1.6), almost 1, close to the top of the wave.
    EXPECT_TRUE(Near(f, Point(s->XValToXKoo(0.1 * 8), s->YValToYKoo(std::sin(0.2 * 8))), s->LineColor));
}
