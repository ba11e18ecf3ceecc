/*
 * Checks the bar graph control through its setters, its text stream and the pixels it paints. The
 * setter cases pin down which inputs are clamped and which are refused. The painting cases put a
 * bar on a test form, paint once, change the value and compare the screen with a full repaint, so
 * that stale pixels left by a partial update show up as a count above zero.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "platform/gfx/graphics.h"
#include "platform/stream/filer.h"
#include "signal/XqMLSingleSinks.h"
#include "signal/tests/gaugeform.h"
#include "signal/xqGaugeUtils.h"
#include "signal/xqbargraphint.h"

namespace {

std::unique_ptr<TXqBarGraph> MakeBar() { return std::unique_ptr<TXqBarGraph>(New<TXqBarGraph>(nullptr)); }

// Writes each range as a colour and a limit, the limits in steps of 5, so 20 entries run from 5 to
// 100. Zero entries give an empty inner list, the other edge the reader has to handle.
std::string BarStream(int entries) {
    std::string text = "object TXqBarGraph\r\n  Range = (\r\n    (";
    for (int i = 0; i < entries; ++i) text += "\r\n      255\r\n      " + std::to_string(5 * (i + 1)) + ".0";
    return text + ")\r\n    0.0\r\n    0.0\r\n    100.0\r\n    5.0)\r\nend\r\n";
}

}  // namespace

TEST(XqBarGraphInt, CreatedWithItsDefaults) {
    auto b = MakeBar();
    EXPECT_EQ(b->Width(), 45);
    EXPECT_EQ(b->Height(), 145);
    EXPECT_EQ(b->BevelOuter(), bvNone);
    EXPECT_EQ(b->Kind(), sbVertical);
    EXPECT_EQ(b->GetRangeLimit(), 100);
    EXPECT_EQ(b->GetRangeColor(), clBlack);
    EXPECT_EQ(b->LabelingFont()->Name(), "Arial");
}

TEST(XqBarGraphInt, ValueIsClampedIntoTheRange) {
    auto b = MakeBar();
    b->SetValue(150);
    EXPECT_EQ(b->Value(), 100);
    b->SetValue(-5);
    EXPECT_EQ(b->Value(), 0);
    // The value is already 0 before this call, so NaN must neither be stored nor move it.
    b->SetValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(b->Value(), 0);
    // A minimum equal to the maximum of 100 is refused, and so is a maximum of -5 below the
    // minimum of 0; both ends keep their values.
    b->SetValueMin(100);
    EXPECT_EQ(b->ValueMin(), 0);
    b->SetValueMax(-5);
    EXPECT_EQ(b->ValueMax(), 100);
    // Unlike the single setters, the pair setter accepts an inverted scale. With the ends 10 and
    // 5, the value 7 comes out as the minimum, 10.
    b->SetValueParams(10, 5);
    EXPECT_EQ(b->ValueMin(), 10);
    EXPECT_EQ(b->ValueMax(), 5);
    b->SetValue(7);
    EXPECT_EQ(b->Value(), 10);
}

TEST(XqBarGraphInt, RangesFollowTheScale) {
    auto b = MakeBar();
    b->SetRangeNumber(2);
    b->SetRangeCurrent(1);
    b->SetRangeLimit(50);
    b->SetRangeColor(clGreen);
    // Range 2 was given no limit of its own: as the last range it ends at the scale's maximum,
    // first 100 and then 40. Range 1 is cut from 50 to 40 along with it.
    b->SetRangeCurrent(2);
    EXPECT_EQ(b->GetRangeLimit(), 100);
    b->SetValueMax(40);
    EXPECT_EQ(b->GetRangeLimit(), 40);
    b->SetRangeCurrent(1);
    EXPECT_EQ(b->GetRangeLimit(), 40);
    b->SetRangeCurrent(3);
    EXPECT_EQ(b->GetRangeColor(), 0);
    // Seventeen is refused outright, not cut to sixteen, so the count stays 2.
    b->SetRangeNumber(17);
    EXPECT_EQ(b->RangeNumber(), 2);
}

TEST(XqBarGraphInt, RangeStreamKeepsAtMostSixteenRanges) {
    struct Case {
        int Entries, RangeNumber;
        double FirstLimit;
    };
    for (const Case c : {Case{0, 1, 100}, Case{20, 16, 5}}) {
        std::unique_ptr<TComponent> read(ReadComponentFromText(BarStream(c.Entries), nullptr));
        auto* b = dynamic_cast<TXqBarGraph*>(read.get());
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->RangeNumber(), c.RangeNumber);
        EXPECT_EQ(b->GetRangeLimit(), c.FirstLimit);
    }
    auto b = MakeBar();
    b->SetRangeNumber(2);
    b->SetValue(30);
    b->SetLabelingGap(2.5);
    std::unique_ptr<TComponent> read(ReadComponentFromText(ComponentToText(b.get()), nullptr));
    auto* copy = dynamic_cast<TXqBarGraph*>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->RangeNumber(), 2);
    EXPECT_EQ(copy->Value(), 30);
    EXPECT_EQ(copy->LabelingGap(), 2.5);
}

namespace {

// Green up to 50, red up to 100.
void TwoRanges(TXqBarGraphInt& b) {
    b.SetRangeNumber(2);
    b.SetRangeCurrent(1);
    b.SetRangeLimit(50);
    b.SetRangeColor(clGreen);
    // The limit of range 2 is left alone because the last range follows the scale's maximum. Range
    // 2 is still selected on return.
    b.SetRangeCurrent(2);
    b.SetRangeColor(clRed);
}

}  // namespace

TEST(XqBarGraphInt, RangesFillTheBarUpToTheValue) {
    TGaugeForm f(60, 160);
    auto* b = f.Add<TXqBarGraphInt>(5, 5, 45, 145);
    TwoRanges(*b);
    f.Paint();
    // The inner bar: 127 rows up from row 135 (value 0); its centre column.
    const auto colourAt = [&](double value) { return f.At(b, 22, 135 - XqRoundPx(value * 1.27)); };
    struct Case {
        double Value;
        TColor At10, At40, At60, At90;
    };
    const TColor face = ColorToRGB(clBtnFace);
    // A value of 80 passes the border at 50: green at 10 and 40, red at 60, bare face at 90. 150
    // and -5 are clamped to 100 and 0, a full and an empty bar.
    for (const Case c : {Case{30, clGreen, face, face, face}, Case{80, clGreen, clGreen, clRed, face},
                         Case{150, clGreen, clGreen, clRed, clRed}, Case{-5, face, face, face, face}}) {
        b->SetValue(c.Value);
        EXPECT_EQ(colourAt(10), c.At10) << c.Value;
        EXPECT_EQ(colourAt(40), c.At40) << c.Value;
        EXPECT_EQ(colourAt(60), c.At60) << c.Value;
        EXPECT_EQ(colourAt(90), c.At90) << c.Value;
        EXPECT_EQ(f.ChangedByFullRepaint(), 0) << c.Value;
    }
}

TEST(XqBarGraphInt, AnInvertedRangeShowsTheEmptyFramedBar) {
    TGaugeForm f(60, 160);
    auto* b = f.Add<TXqBarGraphInt>(5, 5, 45, 145);
    b->SetLabelingStyle(xqbargraphint::lbsBoth);
    b->SetBarColor(clYellow);
    b->SetValue(60);
    f.Paint();
    b->SetValueParams(10, 5);
    f.Paint();
    b->SetValue(7);
    // Background, the bar's frame and its face; nothing of ranges or scale. The outermost pixels are
    // the form's: the bar graph paints inside them.
    const int outside = 2 * 45 + 2 * 143;
    // The bar is 10 pixels wide and 129 high: two rows of 10 and two columns of 127 frame a face
    // of 8 by 127.
    const int frame = 2 * 10 + 2 * 127;
    EXPECT_EQ(f.Other(b, clBtnFace), outside + frame + 8 * 127);
    EXPECT_EQ(f.At(b, 22, 72), clYellow);
}

TEST(XqBarGraphInt, BarsAtThreeValuesToPng) {
    struct Setup {
        TScrollBarKind Kind;
        xqbargraphint::TXqLabelingStyle Style;
        xqbargraphint::TXqLabelingOrientation Orientation;
        int BevelWidth, BarWidth;
    };
    const Setup setups[] = {
        {sbVertical, xqbargraphint::lbsBoth, xqbargraphint::lboLeft, 1, 10},
        {sbVertical, xqbargraphint::lbsSymmetric, xqbargraphint::lboLeft, 4, 16},
        {sbHorizontal, xqbargraphint::lbsBoth, xqbargraphint::lboBelow, 1, 12},
        {sbHorizontal, xqbargraphint::lbsLabels, xqbargraphint::lboAbove, 3, 14},
    };
    int n = 0;
    for (const Setup& s : setups) {
        const bool vertical = s.Kind == sbVertical;
        TGaugeForm f(vertical ? 90 : 260, vertical ? 220 : 70);
        auto* b = f.Add<TXqBarGraphInt>(0, 0, vertical ? 90 : 260, vertical ? 220 : 70);
        b->SetKind(s.Kind);
        TwoRanges(*b);
        b->SetLabelingGap(10);
        b->SetLabelingStyle(s.Style);
        b->SetLabelingOrientation(s.Orientation);
        b->SetBevelWidth(s.BevelWidth);
        b->SetSliderWidth(s.BarWidth);
        b->SetLabelTextPosfix(vertical ? "" : "%");
        // Room for the end labels, which stand centred on the bar's ends.
        b->SetOffsetLower(vertical ? 8 : 20);
        b->SetOffsetUpper(vertical ? 8 : 24);
        f.Paint();
        ++n;
        int k = 0;
        for (double v : {27.5, 61.0, 93.0}) {
            b->SetValue(v);
            // An empty invalid rectangle means the new value was painted at once and nothing waits
            // for a later paint.
            EXPECT_TRUE(f.Form.InvalidRect().IsEmpty());
            EXPECT_EQ(f.ChangedByFullRepaint(), 0) << "setup " << n << " at " << v;
            ASSERT_TRUE(f.Save("bargraph_" + std::to_string(n) + "_" + std::to_string(++k)));
        }
    }
}
