#include "chart/UHVKGrafyxUtils.h"

#include <cmath>
#include <limits>
#include <set>

#include <gtest/gtest.h>

#include "chart/tests/ChartDrawingHelpers.h"
#include "chart/tests/ChartTestValues.h"
#include "platform/core/debugout.h"
#include "platform/core/sysutils.h"

namespace {
}

TEST(SaverLog10, NeverBelowMinus30) {
    EXPECT_EQ(SaverLog10(0.0), -30.0);
    EXPECT_EQ(SaverLog10(-5.0), -30.0);
    EXPECT_EQ(SaverLog10(1e-40), -30.0);
    EXPECT_DOUBLE_EQ(SaverLog10(1000.0), 3.0);
}

TEST(GrafyxUtils, DebugOutputPassesTextUnchanged) {
    std::string seen;
    SetDebugOutputListener([&](const std::string& t) { seen += t; });
    GrafyxDebugOutputString("Startindex = 0 Endindex = 5 Count = 6\r\n");
    SetDebugOutputListener(nullptr);
    EXPECT_EQ(seen, "Startindex = 0 Endindex = 5 Count = 6\r\n");
}

TEST(GrafyxUtils, StepAboveTheLeadingDigit) {
    const struct {
        double raw, step;
    } cases[] = {{1.0, 2.0}, {2.0, 5.0}, {0.333, 0.5}, {4.99, 5.0}, {5.0, 10.0}, {70.0, 100.0}, {0.0, 2e-30}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(HVKStepAbove(c.raw), c.step) << c.raw;
}

TEST(GrafyxUtils, DbStepsOfTheLabelTable) {
    const struct {
        double span, step;
        int e, shift;
    } cases[] = {{10, 1, 1, 1}, {20, 2.5, 1, 2}, {30, 5, 1, 1}, {40, 5, 1, 1}, {50, 5, 1, 1}, {60, 10, 1, 0},
                 {0.2, 0.025, -1, 2}};
    for (const auto& c : cases) {
        int e = 0, n = 0, shift = 0;
        double step = 0;
        ASSERT_TRUE(HVKdBStep(c.span, e, n, shift, step)) << c.span;
        EXPECT_DOUBLE_EQ(step, c.step) << c.span;
        EXPECT_EQ(e, c.e) << c.span;
        EXPECT_EQ(shift, c.shift) << c.span;
    }
    int e, n, shift;
    double step;
    for (double bad : {0.0, -1.0, NaN, Inf}) EXPECT_FALSE(HVKdBStep(bad, e, n, shift, step)) << bad;
}

TEST(GrafyxUtils, LogPixelFloorsAndLimits) {
    EXPECT_EQ(HVKLogPixel(0.0, 1.0, 0.0, -1), HVKLogPixel(1e-30, 1.0, 0.0, -1));
    EXPECT_EQ(HVKLogPixel(-3.0, 1.0, 0.0, -1), HVKLogPixel(1e-30, 1.0, 0.0, -1));
    EXPECT_EQ(HVKLogPixel(1e300, 1e6, 0.0, -1), 30000);
    EXPECT_EQ(HVKLogPixel(1e-30, 1e6, 0.0, -1), -30000);
    EXPECT_EQ(HVKLogPixel(NaN, 1.0, 0.0, -7), -7);
    EXPECT_EQ(HVKLogPixel(2.0, Inf, 0.0, -7), -7);
    EXPECT_EQ(HVKLogPixel(10.0, 1e30, 0.0, -7), -7);
}

// ---------------------------------------------------------------------------------------------
// Legend

namespace {
// "X: time [s]", then two curves; text 14 pixels high, "0" 7 wide on the recording device.
void FillLegend(THVKLegend& legend) {
    legend.LegendCreate("time [s]", 0, clBlack, psClear);
    legend.LegendCreate("a [V]", 0, clRed, psSolid);
    legend.LegendCreate("b [A]", 0, clBlue, psDash);
}
}  // namespace

TEST(Legend, NeededHeightOfEmptyAndNarrowLegends) {
    TRecordingCanvas rc;
    THVKLegend legend;
    legend.SetLegendStyle(hvklsVertical);
    EXPECT_EQ(legend.GetNeededHeight(&rc.Canvas), 6);  // Round(2 x 0.2 x 14)
    legend.SetLegendStyle(hvklsHorizontal);
    EXPECT_EQ(legend.GetNeededHeight(&rc.Canvas), 20);
    FillLegend(legend);
    legend.Resize(Rect(0, 0, 1000, 100));
    EXPECT_EQ(legend.GetNeededHeight(&rc.Canvas), 20);
    // "1: time [s]" is 11 x 7 wide plus an indent of 28: wider than the rectangle
    legend.Resize(Rect(0, 0, 60, 100));
    EXPECT_EQ(legend.GetNeededHeight(&rc.Canvas), 6 + 3 * 14 + 14);
    legend.SetLegendStyle(hvklsVertical);
    EXPECT_EQ(legend.GetNeededHeight(&rc.Canvas), 6 + 3 * 14);
    EXPECT_EQ(legend.GetNeededWidth(&rc.Canvas), 11 * 7 + 35);
}

TEST(Legend, EntriesAreNumberedFromTheBase) {
    for (int base : {1, 5}) {
        TRecordingCanvas rc;
        THVKLegend legend;
        FillLegend(legend);
        legend.LegendBase = base;
        legend.Resize(Rect(10, 20, 1000, 100));
        legend.Redraw(&rc.Canvas);
        const auto texts = rc.Texts();
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_EQ(texts[0].Text, "X: time [s]");
        EXPECT_EQ(texts[1].Text, IntToStr(base) + ": a [V]");
        EXPECT_EQ(texts[2].Text, IntToStr(base + 1) + ": b [A]");
        // one row: indent 28, item widths measured as "i: name"
        EXPECT_EQ(texts[0].X, 10 + 28);
        EXPECT_EQ(texts[0].Y, 20 + 3);  // Round(14 x 0.2)
        EXPECT_EQ(texts[1].X, 10 + (11 * 7 + 28) + 28);
        const auto lines = rc.Lines();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[1].From, Point(10 + 77 + 28 + 7, 23 + 7));
        EXPECT_EQ(lines[1].To, Point(10 + 77 + 28 + 7 + 14, 23 + 7));
        EXPECT_EQ(rc.Device.Records().back().Pen.Style, psDash);
        EXPECT_EQ(rc.Canvas.Pen()->Style(), psSolid);
    }
}

TEST(Legend, EveryChangeNotifies) {
    THVKLegend legend;
    int changes = 0;
    legend.OnChanged = [&](TObject* s) { changes += s == &legend; };
    legend.Resize(Rect(0, 0, 10, 10));
    legend.SetLegendStyle(legend.LegendStyle);
    legend.SetLineLength(2.0f);
    legend.SetExtraSpace(0.2f);
    legend.SetFont(legend.Font.get());
    EXPECT_EQ(changes, 5);
    EXPECT_TRUE(legend.Changed);
    legend.SetChanged(false);
    EXPECT_FALSE(legend.Changed);
    FillLegend(legend);
    EXPECT_EQ(legend.LegendGet(-1), nullptr);
    EXPECT_EQ(legend.LegendGet(legend.LegendCount()), nullptr);
    EXPECT_EQ(legend.LegendGet(2)->Name, "b [A]");
    legend.Clear();
    EXPECT_EQ(legend.LegendCount(), 0);
}

// ---------------------------------------------------------------------------------------------
// Grid

namespace {
struct GridFixture {
    TRecordingCanvas rc;
    THVKGrid grid;
    GridFixture(THVKGridScale scale, double xMin, double xMax, double yMin, double yMax) {
        grid.SetGridScale(scale);
        grid.SetXMin(xMin);
        grid.SetXMax(xMax);
        grid.SetYMin(yMin);
        grid.SetYMax(yMax);
        grid.Resize(Rect(0, 0, 400, 300));
    }
    std::set<int> Rows() {
        std::set<int> rows;
        for (const TRecordedLine& l : rc.Lines())
            if (l.Horizontal() && !l.Vertical()) rows.insert(l.From.Y);
        return rows;
    }
};
}  // namespace

TEST(Grid, VisibilityChoosesTheDirections) {
    GridFixture f(hvkgsLinLin, 0, 10, 0, 10);
    f.grid.SetGridVisibility(hvkgvNone);
    f.grid.Redraw(&f.rc.Canvas);
    EXPECT_TRUE(f.rc.Lines().empty());
    f.grid.SetGridVisibility(hvkgvHorizontal);
    f.grid.Redraw(&f.rc.Canvas);
    EXPECT_EQ(f.rc.Count(false), 11);
    EXPECT_EQ(f.rc.Count(true), 0);
    f.rc.Device.Clear();
    f.grid.SetGridVisibility(hvkgvBoth);
    f.grid.Redraw(&f.rc.Canvas);
    EXPECT_EQ(f.rc.Count(true), 11);  // 0 .. 10 including both ends
    EXPECT_EQ(f.rc.Records("PolyPolyline").size(), 1u);
    const auto lines = f.rc.Lines();
    EXPECT_EQ(lines.front().From, Point(0, 0));
    EXPECT_EQ(lines.front().To, Point(0, 300));
    EXPECT_EQ(lines[10].From.X, 401);  // 10 x 401 / 10: the mapping spans W + 1 columns
}

TEST(Grid, LogarithmicRowsOverDecadesLeaveOutTheEnd) {
    GridFixture f(hvkgsLinLog, 0, 10, 1, 100);
    f.grid.SetGridVisibility(hvkgvHorizontal);
    f.grid.Redraw(&f.rc.Canvas);
    std::set<int> expected;
    for (double v : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 30, 40, 50, 60, 70, 80, 90}) expected.insert(f.grid.Y2Log(v));
    EXPECT_EQ(f.Rows(), expected);
    EXPECT_EQ(f.rc.Count(false), 18);
    EXPECT_FALSE(f.Rows().count(f.grid.Y2Log(100)));
}

TEST(Grid, ADirectionThatCannotBeDrawnLeavesTheOther) {
    GridFixture logX(hvkgsLogLin, 0, 10, 0, 10);  // x reaches 0
    logX.grid.Redraw(&logX.rc.Canvas);
    EXPECT_EQ(logX.rc.Count(true), 0);
    EXPECT_EQ(logX.rc.Count(false), 11);
    GridFixture noRef(hvkgsLindB, 0, 10, 1, 10);
    noRef.grid.dBReference = 0;
    noRef.grid.Redraw(&noRef.rc.Canvas);
    EXPECT_EQ(noRef.rc.Count(true), 11);
    EXPECT_EQ(noRef.rc.Count(false), 0);
}

TEST(Grid, DbLinesEveryStepOrHalfStep) {
    for (auto [scale, lines] : {std::pair{hvkgsLindB, 9}, std::pair{hvkgsLogdB, 17}}) {
        GridFixture f(scale, 1, 10, 1, 10);
        f.grid.SetGridVisibility(hvkgvHorizontal);
        f.grid.Redraw(&f.rc.Canvas);
        EXPECT_EQ(f.rc.Count(false), lines) << scale;  // 0 .. 20 dB by 2.5 or 1.25
        EXPECT_TRUE(f.Rows().count(f.grid.Y2Log(std::pow(10.0, 2.5 / 20))));
    }
}

TEST(Grid, BufferedLinesStopAt250) {
    GridFixture f(hvkgsLinLin, 0, 10, 0, 10);
    f.grid.SetXGap(0.001);
    f.grid.Redraw(&f.rc.Canvas);
    EXPECT_EQ(f.rc.Count(true), 250);
    EXPECT_EQ(f.rc.Count(false), 0);
}

TEST(Grid, LinearGapsThatCannotSpaceLinesDrawNone) {
    for (double gap : {0.0, -1.0, NaN, Inf}) {
        GridFixture f(hvkgsLogLin, 1, 100, 0, 10);
        f.grid.SetYGap(gap);
        f.grid.Redraw(&f.rc.Canvas);
        EXPECT_EQ(f.rc.Count(false), 0) << gap;
        EXPECT_EQ(f.rc.Count(true), 18) << gap;
    }
    GridFixture reversed(hvkgsLinLin, 10, 0, 0, 10);
    reversed.grid.SetXGap(-1);
    reversed.grid.SetGridVisibility(hvkgvVertical);
    reversed.grid.Redraw(&reversed.rc.Canvas);
    EXPECT_EQ(reversed.rc.Count(true), 11);
    reversed.grid.SetXGap(1);  // a reversed range needs a negative gap
    reversed.rc.Device.Clear();
    reversed.grid.Redraw(&reversed.rc.Canvas);
    EXPECT_EQ(reversed.rc.Count(true), 0);
}

TEST(Grid, LinesDrawnOneByOneStopAtTheirLimit) {
    GridFixture f(hvkgsLogLin, 1, 100, 0, 10);
    f.grid.SetYGap(1e-12);
    f.grid.SetGridVisibility(hvkgvHorizontal);
    f.grid.Redraw(&f.rc.Canvas);
    EXPECT_EQ(f.rc.Count(false), 100000);
}

TEST(Grid, OneValueRangesAndLogWithinADecade) {
    GridFixture same(hvkgsLinLin, 5, 5, 3, 3);  // mappings keep their values; nothing hangs
    same.grid.Redraw(&same.rc.Canvas);
    EXPECT_LE(same.rc.Lines().size(), 2u);
    GridFixture narrow(hvkgsLogLog, 2, 3, 2, 3);
    narrow.grid.Redraw(&narrow.rc.Canvas);
    // 2 .. 3 in tenths: 3.0 down to 2.0, 11 values
    EXPECT_EQ(narrow.rc.Count(true), 11);
    EXPECT_EQ(narrow.rc.Count(false), 11);
    GridFixture linLogNarrow(hvkgsLinLog, 0, 10, 2, 3);  // the digit walk only: 2
    linLogNarrow.grid.SetGridVisibility(hvkgvHorizontal);
    linLogNarrow.grid.Redraw(&linLogNarrow.rc.Canvas);
    EXPECT_EQ(linLogNarrow.rc.Count(false), 1);
}

// An axis label carries its decade's prefix, but zero reads as a plain zero of the picture's decimals,
// never with a prefix or a minus sign.
TEST(GrafyxUtils, AnAxisLabelOfZeroHasNoPrefixAndNoSign) {
    const struct {
        const char* Picture;
        const char* Prefix;
        double Value;
        const char* Label;
    } cases[] = {{"0", "m", 0.0, "0"},       {"0", "m", 50.0, "50m"},    {"0.0", "k", -0.0, "0.0"},
                 {"0.0", "", -1e-17, "0.0"}, {"0.0", "", -0.5, "-0.5"}, {"0", "\u00b5", 3.0, "3\u00b5"}};
    for (const auto& c : cases) EXPECT_EQ(HVKAxisLabel(c.Picture, c.Prefix, c.Value), c.Label) << c.Value;
}
