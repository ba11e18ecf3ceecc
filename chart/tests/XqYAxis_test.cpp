/*
 * Checks the drawing and the arithmetic of a vertical chart axis without a real display. Each test
 * builds a YAxisFixture, which sizes, scales and ranges a THVKYAxis, lets the test change further
 * settings, and draws onto a recording canvas. The expectations then read back the recorded lines
 * and texts, so rows and columns are exact pixel numbers that follow from the fixed text size and
 * the axis rectangle. Where notifications matter, the fixture's counter is compared as well.
 */
#include "chart/XqYAxis.h"

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "chart/tests/ChartDrawingHelpers.h"
#include "chart/tests/ChartTestValues.h"
#include "platform/core/sysutils.h"
#include "platform/stream/typinfo.h"
#include "platform/ui/controls.h"

namespace {

// Text is 14 pixels high and 7 wide per character on the recording device.
struct YAxisFixture {
    TRecordingCanvas rc;
    THVKYAxis axis;
    int changes = 0;
    // The default rectangle is 201 rows high, so Min and Max lie exactly 200 rows apart and most
    // ranges give whole pixels a unit. OnChanged is attached last, so the setters called here are
    // not counted and each test starts with changes at 0.
    YAxisFixture(double min, double max, THVKAxisScale scale = axsLin, const TRect& r = Rect(0, 0, 60, 201)) {
        axis.Resize(r);
        axis.SetAxisScale(scale);
        axis.SetMin(min);
        axis.SetMax(max);
        // Only a notification that passes this very axis as its sender counts.
        axis.OnChanged = [this](TObject* s) { changes += s == &axis; };
    }
    void Draw() { axis.Redraw(&rc.Canvas); }
    // Ticks are recognised by their columns, 54 to 56, which fit a left axis in a rectangle from 0
    // to 60. With another rectangle or alignment the list would not hold its ticks. The rows stay
    // in drawing order, which the tests rely on.
    std::vector<int> TickRows() {
        std::vector<int> rows;
        for (const TRecordedLine& l : rc.Lines())
            if (l.Horizontal() && l.From.X == 54 && l.To.X == 56) rows.push_back(l.From.Y);
        return rows;
    }
};

// The labels as they are written, each with its top.
std::vector<std::pair<std::string, int>> Labels(const TRecordingCanvas& rc) {
    std::vector<std::pair<std::string, int>> out;
    for (const TRecordedText& t : rc.Texts()) out.emplace_back(t.Text, t.Y);
    return out;
}
}  // namespace

TEST(YAxis, ReversedRangeLabelsFromMinAtTheBottom) {
    YAxisFixture f(10, 2);  // 25 pixels a unit, Min on row 200, Max on row 0
    f.axis.SetGap(2);
    f.Draw();
    // Each top is the tick's row less half the text height: 10.0 sits on row 200, so its top is
    // 200 - 7 = 193. A step of 2 is 50 rows. The label of row 0 starts at -7, above the rectangle,
    // and is still written.
    EXPECT_EQ(Labels(f.rc), (std::vector<std::pair<std::string, int>>{
                                {"10.0", 193}, {"8.0", 143}, {"6.0", 93}, {"4.0", 43}, {"2.0", -7}}));
    EXPECT_EQ(f.TickRows(), (std::vector<int>{200, 150, 100, 50, 0}));
    // The text "10.0" is 4 characters of 7 pixels, 28 in all, and ends 10 columns before the right
    // edge, so it starts at 22.
    EXPECT_EQ(f.rc.Texts()[0].X, 60 - 28 - 10);  // right-aligned before the axis line
}

TEST(YAxis, AroundZeroTwoPassesFromZero) {
    YAxisFixture f(-3, 7);
    f.axis.SetGap(1);
    f.Draw();
    // One pass walks up from zero to 7 and a second walks down from zero to -3, so zero is written
    // twice. At 20 pixels a unit zero lies on row 200 - 3 * 20 = 140.
    EXPECT_EQ(f.rc.TextStrings(), (std::vector<std::string>{"0.0", "1.0", "2.0", "3.0", "4.0", "5.0", "6.0", "7.0",
                                                            "0.0", "-1.0", "-2.0", "-3.0"}));
    EXPECT_EQ(f.TickRows().front(), 140);
    EXPECT_EQ(f.TickRows().back(), 200);
}

TEST(YAxis, NarrowSpanFarFromZeroKeepsTheDecimalPicture) {
    // The format follows the size of the values and not the span: the same span of 0.0003 gives
    // "0.0" near 5 but the exponent picture near 0.0001. One tiny end is enough, as raising Max to
    // 200000 keeps the exponent.
    YAxisFixture f(5.0001, 5.0004);
    EXPECT_EQ(f.axis.GetFormatString(), "0.0");
    f.axis.SetMin(0.0001);
    f.axis.SetMax(0.0004);
    EXPECT_EQ(f.axis.GetFormatString(), "#.##E-00");
    f.axis.SetMax(200000);
    EXPECT_EQ(f.axis.GetFormatString(), "#.##E-00");
    f.axis.UseEngineeringUnits = true;
    f.axis.SetDecimals(0);
    EXPECT_EQ(f.axis.GetFormatString(), "0");
}

TEST(YAxis, GapsThatCannotSpaceTicksAreWidenedAboveOneTextHeight) {
    for (double gap : {0.001, 0.0, -1.0, NaN, Inf}) {
        YAxisFixture f(0, 10);  // 20 pixels a unit: 14 pixels are 0.7
        f.axis.Gap = gap;
        f.Draw();
        EXPECT_DOUBLE_EQ(f.axis.Gap, 1.0) << gap;
        // Neither assigning Gap nor the widening during the drawing notifies, so a redraw cannot
        // set off another through OnChanged.
        EXPECT_EQ(f.changes, 0);
        EXPECT_EQ(f.rc.Texts().size(), 12u) << gap;  // 0 .. 10, and 0 again from the downward pass
    }
}

TEST(YAxis, UndrawableRangesDrawNothing) {
    // A linear range needs two different numbers. A logarithmic one also needs both ends positive
    // and finite, and decibels need positive ends and a reference other than 0, since they take
    // the logarithm of a ratio.
    const struct {
        THVKAxisScale scale;
        double min, max, ref;
    } cases[] = {{axsLin, 5, 5, 1},   {axsLin, NaN, 5, 1},  {axsLog, 0, 10, 1}, {axsLog, 1, -10, 1},
                 {axsLog, 5, 5, 1},   {axsLog, 1, Inf, 1},  {axsdB, 0, 10, 1},  {axsdB, 1, 0, 1},
                 {axsdB, 1, 10, 0}};
    for (const auto& c : cases) {
        YAxisFixture f(c.min, c.max, c.scale);
        f.axis.SetdBReference(c.ref);
        f.Draw();
        EXPECT_TRUE(f.rc.Device.Records().empty()) << c.scale << " " << c.min << " " << c.max << " " << c.ref;
    }
    // The range starts out empty and gets its span from SetMax below, so the only oddity left is
    // the height: in a single row the distance between top and bottom is 0 pixels.
    YAxisFixture flat(5, 5, axsLin, Rect(0, 0, 60, 1));
    flat.axis.SetMax(6);
    flat.Draw();  // one row: the scale is taken as -1
    EXPECT_FALSE(flat.rc.Device.Records().empty());
}

TEST(YAxis, DbLabelsEvery2Point5OnTwentyDb) {
    YAxisFixture f(1, 10, axsdB);
    f.Draw();
    // The ratio 10 to 1 is 20 dB over 200 rows, or 10 rows a dB. A step of 2.5 dB is thus 25 rows,
    // enough for the 14 of a text. The walk runs from the top down.
    EXPECT_EQ(f.rc.TextStrings(), (std::vector<std::string>{"20.0", "17.5", "15.0", "12.5", "10.0", "7.5", "5.0",
                                                            "2.5", "0.0"}));
    EXPECT_EQ(f.TickRows().front(), f.axis.Y2Log(10));
    EXPECT_EQ(f.TickRows().back(), f.axis.Y2Log(1));
}

TEST(YAxis, DbWalkWithAStepBelowTheValuesRoundingReturns) {
    // Against the reference 0.001 both ends lie near 60 dB, where neighbouring doubles are about
    // 7e-15 apart, while the whole span is only about 1e-14 dB. A fraction of that span can vanish
    // when added to the running value, so a loop that waits for the value to reach the end might
    // never finish. The bound on the number of texts also catches a flood of equal labels.
    YAxisFixture f(1, 1 + 1e-15, axsdB);
    f.axis.SetdBReference(0.001);
    f.Draw();
    EXPECT_LE(f.rc.Texts().size(), 20u);
}

TEST(YAxis, LogarithmicLabelsCarryTheirDecade) {
    const struct {
        THVKYAxisAlignment alignment;
        bool eng;
        const char* top;
    } cases[] = {{yalRight, false, "1 (*10^3)"}, {yalLeft, false, "(10^3*) 1"}, {yalRight, true, "1 *1k"},
                 {yalLeft, true, "1k* 1"}};
    for (const auto& c : cases) {
        YAxisFixture f(1, 1000, axsLog);
        f.axis.SetAxisAlignment(c.alignment);
        f.axis.UseEngineeringUnits = c.eng;
        f.Draw();
        const auto texts = f.rc.Texts();
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts[0].Text, c.top);
        EXPECT_EQ(texts[0].Y, f.axis.Y2Log(1000) - 7);
        // A right axis starts its labels 10 columns from its left side. A left axis ends them 10
        // columns before its right side, so there the start depends on the width of the text.
        EXPECT_EQ(texts[0].X, c.alignment == yalRight ? 10 : 60 - f.rc.Canvas.TextWidth(c.top) - 10);
    }
    // No power of ten lies between 2 and 5, so the labels are plain values without a decade,
    // written from the top down.
    YAxisFixture narrow(2, 5, axsLog);
    narrow.Draw();
    EXPECT_EQ(narrow.rc.TextStrings(), (std::vector<std::string>{"5.0", "4.0", "3.0", "2.0"}));
    YAxisFixture reversed(100, 1, axsLog);  // draws its line, no labels
    reversed.Draw();
    EXPECT_TRUE(reversed.rc.Texts().empty());
    EXPECT_FALSE(reversed.rc.Lines().empty());
}

TEST(YAxis, AxisLineStylesEndWhereTheScaleSays) {
    for (THVKAxisScale scale : {axsLin, axsLog}) {
        YAxisFixture f(1, 10, scale, Rect(0, 10, 60, 110));
        f.axis.SetAxisStyle(assLineClosed);
        f.axis.ShowValues = false;
        f.Draw();
        EXPECT_TRUE(f.rc.Texts().empty());
        // The rectangle covers rows 10 to 109, and its Bottom is 110. The linear axis draws both
        // line and cap to 110, whereas the logarithmic one ends its line at 109 and puts the cap
        // one row higher, at 108.
        const int bottom = scale == axsLin ? 110 : 109;
        const int cap = scale == axsLin ? 110 : 108;
        const auto lines = f.rc.Lines();
        // Both ends must match in the order drawn; the same line recorded from the other end would
        // not be found.
        auto has = [&](TPoint a, TPoint b) {
            for (const TRecordedLine& l : lines)
                if (l.From == a && l.To == b) return true;
            return false;
        };
        EXPECT_TRUE(has(Point(56, 10), Point(56, bottom))) << scale;
        EXPECT_TRUE(has(Point(56, 10), Point(52, 10))) << scale;
        EXPECT_TRUE(has(Point(56, cap), Point(52, cap))) << scale;
    }
}

TEST(YAxis, RotatedUnitFontIsCachedAndRebuiltAfterPrinting) {
    YAxisFixture f(0, 10, axsLin, Rect(100, 0, 160, 201));
    f.axis.SetShowUnit(true);
    f.axis.SetYUnit("V/m");
    // The font exists before the first drawing, since the setters above have already built it.
    ASSERT_NE(f.axis.RotatedUnitFont(), nullptr);
    TFont courier;
    courier.SetName("Courier New");
    courier.SetHeight(-15);
    f.axis.SetFontUnit(&courier);
    // A new unit font only drops the cached turned one. The next Draw builds its replacement, and
    // none of the three setters used so far notifies.
    EXPECT_EQ(f.axis.RotatedUnitFont(), nullptr);
    EXPECT_FALSE(f.axis.RotatedFontValid());
    EXPECT_EQ(f.changes, 0);
    f.Draw();
    const TFontData* built = f.axis.RotatedUnitFont();
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->Name, "Courier New");
    f.Draw();
    // The same pointer after a second drawing shows that the font was reused and not built again.
    EXPECT_EQ(f.axis.RotatedUnitFont(), built);
    const TRecordedText unit = f.rc.Texts().back();
    EXPECT_EQ(unit.Text, "V/m");
    EXPECT_EQ(unit.Font.Orientation, 900);
    EXPECT_EQ(unit.Font.Name, "Courier New");
    EXPECT_EQ(unit.Font.Color, clBlack);  // the canvas's text colour
    EXPECT_EQ(unit.X, 100 + 7);
    EXPECT_EQ(unit.Y, 100 + 7);
    // The turned font is selected for the unit alone; were it left on the canvas, later texts
    // would come out turned too.
    EXPECT_EQ(f.rc.Canvas.Font()->Orientation(), 0);

    // While printing, the unit is still written turned, but no font is kept afterwards, so the
    // next drawing on the screen has to build its own. The flag lives outside the axis and must be
    // reset here, or it would affect every later drawing.
    IsPrinting = true;
    f.Draw();
    IsPrinting = false;
    EXPECT_EQ(f.rc.Texts().back().Font.Orientation, 900);
    EXPECT_EQ(f.axis.RotatedUnitFont(), nullptr);
    EXPECT_FALSE(f.axis.RotatedFontValid());
    f.Draw();
    EXPECT_NE(f.axis.RotatedUnitFont(), nullptr);

    f.axis.SetAxisAlignment(yalRight);  // on the outer side, clear of the labels
    f.Draw();
    EXPECT_EQ(f.rc.Texts().back().X, 160 - 14 - 7);
}

// The rotated unit takes the column that the needed width adds on the axis's outer side: left of
// the labels of a left axis and, mirrored, right of those of a right axis, whose labels start at
// its left side.
TEST(YAxis, RotatedUnitStandsClearOfTheLabelsOnEitherSide) {
    for (THVKYAxisAlignment alignment : {yalLeft, yalRight}) {
        YAxisFixture f(-1000, 1000);
        f.axis.SetAxisAlignment(alignment);
        f.axis.SetShowUnit(true);
        f.axis.SetYUnit("m/s");
        // The axis is then resized to exactly the width it asked for, so any overlap of unit and
        // labels means that the width is too small or badly divided. The left side at 300 reveals
        // columns computed without the rectangle's origin.
        const int width = f.axis.GetNeededWidth(&f.rc.Canvas);
        const TRect r = Rect(300, 0, 300 + width, 201);
        f.axis.Resize(r);
        f.Draw();
        std::vector<TRecordedText> texts = f.rc.Texts();
        // The unit is written after the labels, so the last text is the unit and the rest are
        // labels.
        const TRecordedText unit = texts.back();
        texts.pop_back();
        ASSERT_EQ(unit.Font.Orientation, 900);
        const int hu = 14;  // the unit's cell: hu columns right of its reference point
        for (const TRecordedText& label : texts) {
            const int right = label.X + 7 * static_cast<int>(label.Text.size());
            EXPECT_TRUE(right <= unit.X || label.X >= unit.X + hu) << label.Text << " at " << label.X;
        }
        const int outer = alignment == yalLeft ? unit.X - r.Left : r.Right - (unit.X + hu);
        EXPECT_EQ(outer, hu / 2) << (alignment == yalLeft ? "left" : "right");
    }
}

// A unit no wider than the room of its turned text is written upright in the middle of that room: on
// its side a lone "V" reads as ">".
TEST(YAxis, AUnitThatFitsTheRoomOfItsTurnedTextStandsUpright) {
    for (THVKYAxisAlignment alignment : {yalLeft, yalRight}) {
        YAxisFixture f(0, 10, axsLin, Rect(100, 0, 160, 201));
        f.axis.SetAxisAlignment(alignment);
        f.axis.SetShowUnit(true);
        f.axis.SetYUnit("V");
        f.Draw();
        const TRecordedText unit = f.rc.Texts().back();
        EXPECT_EQ(unit.Text, "V");
        EXPECT_EQ(unit.Font.Orientation, 0);
        EXPECT_EQ(unit.Font.Color, clBlack);
        // The room is 14 columns from the turned text's reference point; the letter 7 wide in its middle.
        EXPECT_EQ(unit.X, (alignment == yalLeft ? 100 + 7 : 160 - 14 - 7) + 3);
        // Upright, the text is centred on the middle row 100, so its top is half a text height
        // above it.
        EXPECT_EQ(unit.Y, 100 - 7);
        EXPECT_EQ(f.rc.Canvas.Font()->Orientation(), 0);
    }
}

// A band one pixel lower keeps the labels of the step it can show: the distance of labels is measured,
// not summed from the whole pixels of one gap (4 of 4.875 made 2.5 the step, beyond the range of 2).
TEST(YAxis, ABandAPixelLowerKeepsItsLabels) {
    for (const int height : {40, 41}) {
        YAxisFixture f(-2, 2, axsLin, Rect(0, 0, 60, height));
        // At height 41 a unit takes 40 / 4 = 10 pixels, at height 40 it takes 39 / 4 = 9.75. A
        // step of 2 is then 20 or 19.5 pixels, both above the text height of 14, so both heights
        // must give the same labels.
        f.axis.SetGap(0.5);
        f.Draw();
        EXPECT_EQ(f.rc.TextStrings(), (std::vector<std::string>{"0.0", "2.0", "0.0", "-2.0"})) << height;
    }
}

// The labelled height is the least at which the drawing writes two labels of different values: a pixel
// lower it writes its zero alone.
TEST(YAxis, TheLabelledHeightIsTheLeastThatWritesTwoLabels) {
    for (const auto& [min, max, gap] : {std::tuple{-10.0, 10.0, 4.0}, std::tuple{-2.0, 2.0, 0.5}, std::tuple{2.0, 9.0, 1.0}}) {
        YAxisFixture probe(min, max);
        probe.axis.SetGap(gap);
        const int least = probe.axis.LabelledHeight(14);
        // The loop below also draws at one pixel less, which must still be a height of at least
        // one row.
        ASSERT_GT(least, 1) << min;
        for (const int height : {least - 1, least}) {
            YAxisFixture f(min, max, axsLin, Rect(0, 0, 60, height));
            f.axis.SetGap(gap);
            f.Draw();
            const std::vector<std::string> texts = f.rc.TextStrings();
            // A set is used because zero can be written by both passes; two equal texts must not
            // count as two labels.
            const std::set<std::string> distinct(texts.begin(), texts.end());
            EXPECT_EQ(distinct.size() >= 2, height == least) << min << " at " << height;
        }
    }
    YAxisFixture log(1, 100, axsLog);
    // For a logarithmic axis the answer is 0 and not a height.
    EXPECT_EQ(log.axis.LabelledHeight(14), 0);
}

TEST(YAxis, UnitInTheDataAreaOnItsOwnBackground) {
    YAxisFixture f(0, 10);
    f.axis.SetShowUnit(true);
    f.axis.ShowUnitInDataArea = true;
    f.axis.SetYUnit("mV");
    // A clear brush beforehand shows that the drawing fills the unit's background by its own means
    // and then puts the caller's style back.
    f.rc.Canvas.Brush()->SetStyle(bsClear);
    f.Draw();
    const auto records = f.rc.Records("TextOut");
    const TDrawRecord& unit = records.back();
    EXPECT_EQ(unit.Text, "mV");
    // The unit starts 7 columns right of the axis's right edge, outside its own rectangle.
    EXPECT_EQ(unit.Points[0], Point(60 + 7, 0));
    EXPECT_TRUE(unit.Opaque);
    EXPECT_EQ(unit.Brush.Color, clBtnShadow);
    EXPECT_EQ(f.rc.Canvas.Brush()->Style(), bsClear);
}

TEST(YAxis, NeededWidth) {
    YAxisFixture f(0, 10);
    EXPECT_EQ(f.axis.GetNeededWidth(&f.rc.Canvas), 35 + 20);  // "10.00"
    f.axis.SetShowUnit(true);
    // A turned unit adds one text height, 14, whatever the length of its text.
    EXPECT_EQ(f.axis.GetNeededWidth(&f.rc.Canvas), 35 + 20 + 14);
    YAxisFixture log(1, 1000, axsLog);
    EXPECT_EQ(log.axis.GetNeededWidth(&log.rc.Canvas), 9 * 7 + 20);  // "83()10^* "
    log.axis.SetMin(0);
    // With Min at 0 the logarithmic range cannot be drawn, so no label is measured and only the 20
    // columns of margin remain.
    EXPECT_EQ(log.axis.GetNeededWidth(&log.rc.Canvas), 20);
}

TEST(YAxis, SettersAndZoomNotify) {
    YAxisFixture f(0, 10);
    f.axis.SetMin(0);
    f.axis.SetdBScale(20);
    f.axis.SetShowUnit(true);
    f.axis.SetYUnit("V");
    // The two come from SetMin and SetdBScale; SetMin notifies although Min was 0 already. Showing
    // or naming the unit does not notify.
    EXPECT_EQ(f.changes, 2);
    f.axis.ZoomTo(2, 4);
    // An empty zoom range is ignored: it neither notifies nor disturbs the range that UnZoom
    // brings back.
    f.axis.ZoomTo(5, 5);
    EXPECT_EQ(f.changes, 3);
    f.axis.UnZoom();
    EXPECT_EQ(f.axis.Min, 0);
    EXPECT_EQ(f.axis.Max, 10);
    EXPECT_EQ(f.changes, 4);
    f.axis.SetAxisScale(axsLog);
    f.axis.SetMin(1);
    f.Draw();
    EXPECT_EQ(f.axis.Y2Log(0), f.axis.Y2Log(1e-30));
    // A row stands for a factor of 10^(1/200), about 1.2 percent, so the way to a pixel and back
    // may miss 3 by some 0.03.
    EXPECT_NEAR(f.axis.YKoo2YVal(f.axis.Y2Log(3)), 3, 0.1);
    // the published properties, as the host reads and writes them
    const int before = f.changes;
    SetPropText(&f.axis, "AxisStyle", "assLineOpen");
    SetPropText(&f.axis, "ShowUnitInDataArea", "True");
    EXPECT_EQ(f.axis.AxisStyle, assLineOpen);
    EXPECT_TRUE(f.axis.ShowUnitInDataArea);
    // Only one of the two property writes notifies.
    EXPECT_EQ(f.changes, before + 1);
    EXPECT_EQ(GetPropText(&f.axis, "FontUnit.Name"), "Arial");
    EXPECT_EQ(GetPropText(&f.axis, "dBScale"), "20.0");
}

TEST(YAxis, OffsetsNearTheIntegerLimitsDrawWithoutOverflow) {
    for (THVKAxisScale scale : {axsLin, axsLog, axsdB}) {
        for (int offset : {std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
            YAxisFixture f(1, 5, scale);
            f.axis.SetOffsetLower(offset);
            f.axis.SetOffsetUpper(offset);
            f.Draw();
            // The offset must have been limited by now: added to coordinates as given it would
            // overflow, and the lowest int has no positive counterpart for std::abs to return.
            EXPECT_LE(std::abs(f.axis.OffsetUpper), MaxControlCoord);
        }
    }
}
