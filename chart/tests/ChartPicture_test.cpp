// A chart band put together from its parts and painted in the order of the chart control: the
// band with its event overlay, grid and two curves, a y-axis on either side with rotated units, a
// logarithmic x-axis, a legend below and two cursors, written as a PNG for a person to look at.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "chart/UHVKCursorObject.h"
#include "chart/UHVKGrafyxUtils.h"
#include "chart/XqXAxis.h"
#include "chart/XqYAxis.h"
#include "chart/tests/TestChartHost.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/pngimage.h"

namespace {
constexpr int CWidth = 820;
constexpr int CHeight = 520;
constexpr int CSamples = 2000;

void SetFontHeight(TFont* font, int height) {
    font->SetHeight(height);
    font->SetColor(clBlack);
}

// The frequency of sample i: 1 .. 1000 Hz.
double Frequency(int i) { return 1.0 + i * 999.0 / (CSamples - 1); }

// A curve on a y-axis, over the x range 1 .. 1000.
THVKSurface* AddCurve(TTestChartHost& chart, const std::vector<double>& samples, int axis, THVKGridScale scale,
                      TColor color, const std::string& unit) {
    THVKSurface* s = chart.AddSurface();
    chart.Bind(s, chart.AddChannel(samples, 1.0, 999.0 / (CSamples - 1)));
    s->SetYAxisNumber(axis);
    s->SetGridScale(scale);
    s->SetXCurrentMin(1);
    s->SetXCurrentMax(1000);
    s->SetLineColor(color);
    s->SetLineWidth(2);
    s->SetTransparentMode(false);
    s->SetYUnit(unit);
    return s;
}

void FillRect(TCanvas* c, const TRect& r, TColor color) {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(color);
    c->FillRect(r);
}
}  // namespace

TEST(ChartPicture, BandWithTwoAxesLogXGridLegendEventsAndCursors) {
    TBitmap bitmap;
    bitmap.SetSize(CWidth, CHeight);
    TCanvas* canvas = bitmap.Canvas();
    TTestChartHost chart;
    chart.Canvas = canvas;

    // y-axes: volts on the left (linear), milliamperes on the right (logarithmic)
    THVKYAxis* volts = chart.YAxisGet(chart.AddYAxis());
    THVKYAxis* amps = chart.YAxisGet(chart.AddYAxis());
    for (THVKYAxis* a : {volts, amps}) {
        SetFontHeight(a->Font(), -12);
        a->SetFontUnit(a->Font());
        a->SetShowUnit(true);
    }
    volts->SetYUnit("V");
    volts->SetMin(0);
    volts->SetMax(6);
    volts->SetGap(1);
    amps->SetYUnit("mA");
    amps->SetAxisAlignment(yalRight);
    amps->SetAxisScale(axsLog);
    amps->SetMin(0.1);
    amps->SetMax(100);

    std::vector<double> response(CSamples), current(CSamples);
    for (int i = 0; i < CSamples; ++i) {
        const double f = Frequency(i);
        response[static_cast<size_t>(i)] = 5.0 / std::sqrt(1.0 + (f / 100.0) * (f / 100.0));
        current[static_cast<size_t>(i)] = 0.2 * std::pow(f, 0.8);
    }
    THVKSurface* first = AddCurve(chart, response, 0, hvkgsLogLin, clBlue, "V");
    THVKSurface* second = AddCurve(chart, current, 1, hvkgsLogLog, RGB(0, 140, 0), "mA");

    THVKXAxis xAxis;
    SetFontHeight(xAxis.Font(), -12);
    xAxis.SetAxisScale(axsLog);
    xAxis.SetMin(1);
    xAxis.SetMax(1000);
    xAxis.SetDescription("frequency");
    xAxis.SetXUnit("Hz");

    THVKLegend legend;
    SetFontHeight(legend.Font.get(), -12);
    legend.LegendCreate(xAxis.Description + " [" + xAxis.XUnit + "]", 0, clBlack, psClear);
    legend.LegendCreate("response [V]", 0, first->LineColor, first->LineStyle);
    legend.LegendCreate("current [mA]", 0, second->LineColor, second->LineStyle);

    // the layout pass: outer gaps, axis columns, legend and x-axis heights
    canvas->Font()->SetHeight(-12);
    const int th = canvas->TextHeight("0789,."), tw = canvas->TextWidth("0");
    const int gl = 3 * tw, gr = 3 * tw, gt = 3 * th, gb = th;
    const int wl = volts->GetNeededWidth(canvas), wr = amps->GetNeededWidth(canvas);
    legend.Resize(Rect(gl, gt, CWidth - gr, CHeight - gb));
    const int lh = legend.GetNeededHeight(canvas);
    const int xh = xAxis.GetNeededHeight(canvas);
    const TRect bandArea{gl + wl, gt, CWidth - gr - wr, CHeight - gb - xh - lh - th / 2};
    legend.Resize(Rect(gl, CHeight - gb - lh, CWidth - gr, CHeight - gb));
    xAxis.Resize(Rect(bandArea.Left, bandArea.Bottom, bandArea.Right, bandArea.Bottom + xh + 1));
    volts->Resize(Rect(gl, 0, gl + wl, 0));
    amps->Resize(Rect(bandArea.Right, 0, bandArea.Right + wr, 0));

    THVKBand band(bandArea, &chart);
    band.AddSurface(first);
    band.AddSurface(second);
    band.BoundingRectSet(bandArea);
    for (THVKYAxis* a : {volts, amps}) a->SetMin(a->Min);  // the band takes the ranges and the grid
    band.Grid->SetXMin(xAxis.Min);
    band.Grid->SetXMax(xAxis.Max);
    band.Grid->SetGridColor(RGB(200, 200, 200));
    band.OverlayBand->SetXMin(xAxis.Min);
    band.OverlayBand->SetXMax(xAxis.Max);
    ASSERT_EQ(band.Grid->GridScale, hvkgsLogLin);

    // three events over the band: an instant, a period and a period in the lower part
    auto* trigger = New<THVKGrafyxEventClass>(hedtPoint, 1, "trigger", "Trigger", RGB(200, 0, 0), 50.0f, true);
    auto* sweep = New<THVKGrafyxEventClass>(hedtRange, 2, "sweep", "Sweep", RGB(255, 240, 200), 50.0f, true);
    auto* limit = New<THVKGrafyxEventClass>(hedtRangeDown, 3, "limit", "Limit", RGB(255, 210, 210), 25.0f, true);
    sweep->Pen->SetColor(RGB(230, 190, 120));
    limit->Pen->SetColor(RGB(220, 150, 150));
    THVKGrafyxEventClasses classes;
    for (THVKGrafyxEventClass* c : {trigger, sweep, limit}) {
        classes.EventClassRegister(c);
        band.OverlayBand->EventClassRegisterForDisplay(c);
    }
    SetFontHeight(band.OverlayBand->EventNameFont.get(), -11);
    chart.Events.EventAdd(trigger, 120, 120, {}, 0);
    chart.Events.EventAdd(sweep, 300, 450, {}, 0);
    chart.Events.EventAdd(limit, 730, 850, {}, 0);

    THVKCursorObject cursor1(&chart), cursor2(&chart);
    SetFontHeight(cursor1.LabelFont.get(), -11);
    SetFontHeight(cursor2.LabelFont.get(), -11);
    cursor1.SetSurfaceHandle(0);
    cursor2.SetSurfaceHandle(1);
    cursor2.SetIdentifier("2");
    cursor1.SetVisible(true);
    cursor2.SetVisible(true);
    cursor1.Active = true;
    ASSERT_TRUE(cursor1.SetNewDOIndex(static_cast<int>(std::lround(99.0 * (CSamples - 1) / 999.0))));
    ASSERT_TRUE(cursor2.SetNewDOIndex(static_cast<int>(std::lround(599.0 * (CSamples - 1) / 999.0))));

    // painting, in the chart's order
    FillRect(canvas, Rect(0, 0, CWidth, CHeight), clBtnFace);
    FillRect(canvas, band.BoundingRect, clWhite);
    const int saved = canvas->SaveDC();
    band.OverlayBand->Redraw(canvas);
    band.Grid->Redraw(canvas);
    for (THVKSurface* s : band.Surfaces) s->Redraw(canvas);
    canvas->RestoreDC(saved);
    for (THVKYAxis* a : {volts, amps}) {
        canvas->Font()->Assign(a->Font());
        const int half = canvas->TextHeight("0789,") / 2;
        TRect r = a->GetDrawRect();
        FillRect(canvas, Rect(r.Left, r.Top - half, r.Right, r.Bottom + half), clBtnFace);
        a->Redraw(canvas);
    }
    xAxis.Redraw(canvas);
    TRect frame{band.BoundingRect.Left, band.BoundingRect.Top - 1, band.BoundingRect.Right, band.BoundingRect.Bottom + 1};
    Frame3D(canvas, frame, clBtnShadow, clBtnHighlight, 1);
    FillRect(canvas, legend.GetBoundingRect(), clBtnFace);
    legend.Redraw(canvas);
    TRect legendFrame = legend.GetBoundingRect();
    Frame3D(canvas, legendFrame, clBtnShadow, clBtnHighlight, 1);
    for (THVKCursorObject* c : {&cursor1, &cursor2}) {
        c->Update();
        c->Draw(canvas);
    }

    std::filesystem::create_directories(QV_TEST_PICTURES);
    const std::string file = std::string(QV_TEST_PICTURES) + "/chart_band.png";
    SavePngFile(bitmap, file);
    EXPECT_TRUE(std::filesystem::exists(file));
    // the curves and the cursor labels are on the picture
    EXPECT_EQ(canvas->Pixels(cursor1.PixelPosition.X, band.BoundingRect.Top + 3), first->LineColor);
    EXPECT_TRUE(cursor2.IsHit(Point(cursor2.PixelPosition.X, band.BoundingRect.Top - 8)));
}

// Drawn for real, the y-axis title reads as its unit: an upright "V" is wide at its top and meets at its
// foot (turned on its side it drew ">", as wide at its top as at its foot); a longer unit reads upwards,
// taller than it is wide.
TEST(ChartPicture, TheYAxisTitleReadsAsItsUnit) {
    const auto inkOf = [](const std::string& Unit, std::vector<std::pair<int, int>>& Rows, TRect& Box) {
        TBitmap bitmap;
        bitmap.SetSize(80, 200);
        TCanvas* canvas = bitmap.Canvas();
        FillRect(canvas, Rect(0, 0, 80, 200), clWhite);
        THVKYAxis axis;
        axis.Resize(Rect(0, 0, 80, 200));
        axis.SetMin(0);
        axis.SetMax(10);
        axis.ShowValues = false;
        TFont font;
        SetFontHeight(&font, -16);
        axis.SetFont(&font);
        axis.SetFontUnit(&font);
        axis.SetShowUnit(true);
        axis.SetYUnit(Unit);
        canvas->Font()->SetColor(clBlack);
        axis.Redraw(canvas);
        Box = TRect{80, 200, -1, -1};
        Rows.clear();
        // The title's room: left of the axis's bar.
        for (int y = 0; y < 200; ++y) {
            int first = -1, last = -1;
            for (int x = 0; x < 40; ++x) {
                const TColor c = canvas->Pixels(x, y);
                if ((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF) < 3 * 128) {
                    if (first < 0) first = x;
                    last = x;
                }
            }
            if (first < 0) continue;
            Rows.emplace_back(first, last);
            Box = TRect{std::min(Box.Left, first), std::min(Box.Top, y), std::max(Box.Right, last + 1), std::max(Box.Bottom, y + 1)};
        }
    };
    std::vector<std::pair<int, int>> rows;
    TRect box;
    inkOf("V", rows, box);
    ASSERT_GE(rows.size(), 6u) << "no title drawn";
    const auto span = [](const std::pair<int, int>& Row) { return Row.second - Row.first + 1; };
    EXPECT_GT(span(rows.front()), 2 * span(rows.back())) << "the V does not stand upright";
    inkOf("mV/Pa", rows, box);
    ASSERT_FALSE(rows.empty());
    EXPECT_GT(box.Height(), 2 * box.Width()) << "the long unit does not read upwards";
}
