/*
 * Paints the scale of a bar graph onto a device that records each drawing call and checks the
 * recorded texts and line points against positions worked out by hand. MakeBar builds a graph with
 * a known axis length, and Record turns one painting into labels and lines. Painting is also what
 * fits the gap to the pixels, so a raised LabelingGap can be read only after it. Other tests feed
 * ranges, gaps and sizes that leave no usable scale or strain the arithmetic, where painting has
 * to end and stay bounded.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/sysutils.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/pngimage.h"
#include "platform/gfx/recordingdevice.h"
#include "platform/stream/filer.h"
#include "signal/XqLinearScale.h"
#include "signal/XqMLSingleSinks.h"
#include "signal/xqGaugeUtils.h"

namespace {

namespace bg = xqbargraphint;

// A bar graph whose vertical axis is `length` pixels long (the offsets are 8 each).
std::unique_ptr<TXqBarGraph> MakeBar(int length, double min, double max, double gap, bg::TXqLabelingStyle style) {
    // Length 100 gives a height of 116 and an axis from y = 108, the minimum, up to y = 8, the
    // maximum; the expected positions below build on this.
    std::unique_ptr<TXqBarGraph> b(New<TXqBarGraph>(nullptr));
    b->SetBounds(0, 0, 60, length + 16);
    b->SetValueParams(min, max);
    b->SetLabelingGap(gap);
    b->SetLabelingStyle(style);
    b->LabelingFont()->SetHeight(-10);  // labels 12 pixels high on the recording device
    return b;
}

struct TScaleRecord {
    std::vector<std::string> Labels;
    std::vector<TDrawRecord> Lines;
};

// Drawing calls other than texts and polylines are dropped, so a test that must notice them has to
// look at the device itself. The graph is not const because painting may raise its gap.
TScaleRecord Record(TXqBarGraphInt& b) {
    TRecordingDevice device;
    TCanvas canvas(&device);
    b.PaintLabeling(&canvas);
    TScaleRecord r;
    for (const TDrawRecord& d : device.Records()) {
        if (d.Kind == "TextOut") r.Labels.push_back(d.Text);
        if (d.Kind == "Polyline") r.Lines.push_back(d);
    }
    return r;
}

bool Has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// What the labeling of b draws, as the recording device has it, beside its bar (Bar, in b's
// coordinates): labels against the control's edge on the side its orientation names (on both with
// lbsSymmetric), tick lines that end at the bar's edges; labels unless only lines are drawn, no lines
// where only labels are.
void ExpectDrawnBesideTheBar(TXqBarGraph& b, const TRect& Bar) {
    TRecordingDevice device;
    TCanvas canvas(&device);
    b.PaintLabeling(&canvas);
    const bool vertical = b.Kind() == sbVertical;
    int labels = 0, lines = 0, low = 0, high = 0;
    for (const TDrawRecord& d : device.Records()) {
        if (d.Kind == "TextOut") {
            ++labels;
            // Low stands for the left or top edge and high for the right or bottom one, so one
            // pair of counters serves both kinds; a label that touches neither edge fails.
            const bool lowSide = vertical ? d.Rect.Left == 0 : d.Rect.Top == 0;
            const bool highSide = vertical ? d.Rect.Right == b.Width() : d.Rect.Bottom == b.Height();
            EXPECT_TRUE(lowSide || highSide) << d.Text << " at " << d.Rect.Left << "," << d.Rect.Top;
            low += lowSide ? 1 : 0;
            high += highSide ? 1 : 0;
        } else if (d.Kind == "Polyline") {
            ++lines;
            const TPoint end = d.Points.back();
            EXPECT_TRUE(vertical ? end.X == Bar.Left || end.X == Bar.Right : end.Y == Bar.Top || end.Y == Bar.Bottom)
                << "a tick line ends at " << end.X << "," << end.Y;
        } else {
            ADD_FAILURE() << "the labeling drew a " << d.Kind;
        }
    }
    EXPECT_EQ(labels > 0, b.LabelingStyle() != bg::lbsLines);
    if (b.LabelingStyle() == bg::lbsLabels) {
        EXPECT_EQ(lines, 0);
    }
    const bool lowOrientation = b.LabelingOrientation() == bg::lboLeft || b.LabelingOrientation() == bg::lboAbove;
    if (b.LabelingStyle() == bg::lbsSymmetric) {
        EXPECT_GT(low, 0);
        EXPECT_GT(high, 0);
    } else {
        // Counts the far side only: with lboLeft or lboAbove no label may touch the high edge,
        // otherwise none may touch the low one.
        EXPECT_EQ(lowOrientation ? high : low, 0) << "labels on the side away from the orientation";
    }
}

}  // namespace

TEST(XqLinearScale, GapRisesUntilTicksLieTwoPixelsApart) {
    auto b = MakeBar(100, 0, 1000, 1, bg::lbsLines);
    // The first painting fits the gap: 1 of 1000 over 100 pixels is 0.1 pixel, and 2 pixels take 2
    // * 1000 / 100 = 20. That makes 50 gaps, so 51 ticks with a line on each side of the bar.
    Record(*b);
    EXPECT_DOUBLE_EQ(b->LabelingGap(), 20);
    const TScaleRecord r = Record(*b);
    EXPECT_EQ(r.Lines.size(), 2u * 51);
}

TEST(XqLinearScale, LabelFormats) {
    // Fixes the decimal separator, since the expected texts are written with a point.
    TFormatSettingsGuard point('.');
    struct Case {
        double Min, Max, Gap;
        int Decimals;
        TSiPrefixesId Prefix;
        const char* Posfix;
        const char* Expected;
    };
    // The range picks the notation: 0 to 100000 turns scientific while 0 to 99999 stays fixed, and
    // 0 to 0.0005 turns scientific while -1 to 0.0005 does not. With a prefix the number is scaled
    // instead, so 2000 reads 2.0k and 100000 reads 100.0k without an exponent.
    const Case cases[] = {
        {0, 100000, 10000, 1, sipNone, "", "1.00E05"},
        {0, 99999, 10000, 1, sipNone, "", "90000.0"},
        {0, 0.0005, 0.0001, 1, sipNone, "", "2.00E-04"},
        {-1, 0.0005, 0.5, 1, sipNone, "", "-1.0"},
        {0, 5000, 1000, 1, sipKilo, "V", "2.0kV"},
        {0, 100000, 10000, 1, sipKilo, "", "100.0k"},
        {0, 10, 1, 0, sipNone, " s", "10 s"},
    };
    for (const Case& c : cases) {
        auto b = MakeBar(400, c.Min, c.Max, c.Gap, bg::lbsLabels);
        b->SetLabelingDecimals(c.Decimals);
        b->SetLabelScientificUnitPosfix(c.Prefix);
        b->SetLabelTextPosfix(c.Posfix);
        const TScaleRecord r = Record(*b);
        EXPECT_TRUE(Has(r.Labels, c.Expected)) << c.Expected << " among " << r.Labels.size() << " labels";
        EXPECT_TRUE(r.Lines.empty());
    }
}

TEST(XqLinearScale, AnyNumberOfDecimalsGivesAShortLabel) {
    TFormatSettingsGuard point('.');
    auto b = MakeBar(400, 0, 10, 1, bg::lbsLabels);
    // The largest int has to be cut to CXqMaxLabelDecimals, or the label would ask for some two
    // billion digits.
    b->SetLabelingDecimals(std::numeric_limits<int>::max());
    const TScaleRecord r = Record(*b);
    EXPECT_TRUE(Has(r.Labels, "10." + std::string(CXqMaxLabelDecimals, '0')));
}

TEST(XqLinearScale, LabelsStandOnEveryKthTickWhoseLinesAreLonger) {
    // Labels 12 pixels high and 10 pixels per gap: every third tick carries a label.
    auto b = MakeBar(100, 0, 100, 10, bg::lbsBoth);
    b->SetWidth(100);
    const TScaleRecord r = Record(*b);
    EXPECT_EQ(r.Labels, (std::vector<std::string>{"0.0", "30.0", "60.0", "90.0"}));
    EXPECT_EQ(b->LabelHeight(), 12);
    ASSERT_EQ(r.Lines.size(), 2u * 11);  // each tick: the label side and the opposite side
    const int d = 4 * 6 + 8;             // the widest label ("90.0", 6 pixels a character) + 8
    for (size_t i = 0; i < 11; ++i) {
        const TDrawRecord& labelSide = r.Lines[2 * i];
        EXPECT_EQ(labelSide.Points[0].Y, 108 - 10 * static_cast<int>(i));
        // With d = 4 * 6 + 8 = 32, the lines of ticks 0, 3, 6 and 9, which carry labels, start 4
        // pixels earlier, at 28.
        EXPECT_EQ(labelSide.Points[0].X, i % 3 == 0 ? d - 4 : d) << i;
        // The bar is 10 pixels wide in the middle of 100, so lines end at 45 on the label side and
        // at 55 on the opposite one.
        EXPECT_EQ(labelSide.Points[1].X, (100 - 10) / 2);
        EXPECT_EQ(r.Lines[2 * i + 1].Points[0].X, 100);
        EXPECT_EQ(r.Lines[2 * i + 1].Points[1].X, (100 + 10) / 2);
    }
    // With a label on each side the labels end at the control's right edge too.
    b->SetLabelingStyle(bg::lbsSymmetric);
    EXPECT_EQ(Record(*b).Labels.size(), 8u);
}

TEST(XqLinearScale, ANegativeScaleKeepsItsTopTick) {
    auto b = MakeBar(100, -10, -1, 1, bg::lbsLines);
    const TScaleRecord r = Record(*b);
    // The two lines of a tick share one y, so the set counts ticks: -10 to -1 in steps of 1 makes
    // 10. Its smallest y is the topmost tick, which has to lie where the upper offset of 8 ends.
    std::set<int> ys;
    for (const TDrawRecord& line : r.Lines) ys.insert(line.Points[0].Y);
    EXPECT_EQ(ys.size(), 10u);
    EXPECT_EQ(*ys.begin(), 8);
}

TEST(XqLinearScale, LabelsWithAUnitKeepApart) {
    auto b = MakeBar(0, 0, 1, 0.05, bg::lbsLabels);
    b->SetKind(sbHorizontal);
    b->SetBounds(0, 0, 216, 60);
    b->SetLabelScientificUnitPosfix(sipMilli);
    b->SetLabelTextPosfix("A");
    TRecordingDevice device;
    TCanvas canvas(&device);
    b->PaintLabeling(&canvas);
    int right = -1000;
    for (const TDrawRecord& d : device.Records()) {
        ASSERT_EQ(d.Kind, "TextOut");
        EXPECT_GT(d.Points[0].X, right) << d.Text;
        // Takes 6 pixels a character over the whole text, prefix and unit included; spacing worked
        // out from the bare number would let the labels run into each other.
        right = d.Points[0].X + 6 * static_cast<int>(d.Text.size());
    }
    // With fewer than two labels the loop above would have compared no neighbours.
    EXPECT_GE(device.Records().size(), 2u);
}

TEST(XqLinearScale, DegenerateScalesDrawNothingAndEveryLoopEnds) {
    auto inverted = MakeBar(100, 0, 100, 5, bg::lbsBoth);
    inverted->SetValueParams(10, 5);
    EXPECT_TRUE(Record(*inverted).Lines.empty());
    EXPECT_EQ(inverted->LabelingGap(), 5);

    const std::string noGap =
        "object TXqBarGraph\r\n  Height = 116\r\n  LabelingStyle = lbsBoth\r\n"
        "  Range = (\r\n    (\r\n      0\r\n      100.0)\r\n    0.0\r\n    0.0\r\n    100.0\r\n    0.0)\r\nend\r\n";
    std::unique_ptr<TComponent> read(ReadComponentFromText(noGap, nullptr));
    auto* gapless = dynamic_cast<TXqBarGraph*>(read.get());
    ASSERT_NE(gapless, nullptr);
    // The zero has to survive loading, or the painting below would not meet a gap that cannot
    // advance.
    EXPECT_EQ(gapless->LabelingGap(), 0);
    const TScaleRecord none = Record(*gapless);
    EXPECT_TRUE(none.Lines.empty() && none.Labels.empty());
    EXPECT_EQ(gapless->LabelingGap(), 0);

    // The two offsets take up the whole height of 16, which leaves the axis no pixels.
    auto flat = MakeBar(0, 0, 100, 5, bg::lbsBoth);
    EXPECT_TRUE(Record(*flat).Lines.empty());

    // Doubles near 1e17 lie 16 apart, so adding 5.12 gives the same number back and a loop
    // stepping by addition would not end. 256 / 5.12 is 50 gaps or 51 ticks; the bounds below
    // allow twice that.
    auto huge = MakeBar(100, 1e17, 1e17 + 256, 5.12, bg::lbsBoth);
    const TScaleRecord bounded = Record(*huge);
    EXPECT_LE(bounded.Labels.size(), 102u);
    EXPECT_LE(bounded.Lines.size(), 2u * 102);
}

TEST(XqLinearScale, StylesAndSidesToPng) {
    struct Setup {
        TScrollBarKind Kind;
        bg::TXqLabelingStyle Style;
        bg::TXqLabelingOrientation Orientation;
        double Min, Max, Gap;
        TSiPrefixesId Prefix;
        const char* Posfix;
    };
    const Setup setups[] = {
        {sbVertical, bg::lbsBoth, bg::lboLeft, 0, 100, 5, sipNone, ""},
        {sbVertical, bg::lbsBoth, bg::lboRight, -50, 50, 10, sipNone, ""},
        {sbVertical, bg::lbsSymmetric, bg::lboLeft, 0, 5000, 500, sipKilo, "V"},
        {sbVertical, bg::lbsLines, bg::lboLeft, -10, -1, 1, sipNone, ""},
        {sbVertical, bg::lbsLabels, bg::lboRight, 0, 0.0005, 0.00005, sipNone, ""},
        {sbHorizontal, bg::lbsBoth, bg::lboBelow, 0, 100, 5, sipNone, ""},
        {sbHorizontal, bg::lbsBoth, bg::lboAbove, 0, 1, 0.05, sipMilli, "A"},
    };
    TBitmap sheet;
    sheet.SetSize(5 * 90 + 2 * 230, 220);
    sheet.Canvas()->Brush()->SetColor(clWhite);
    sheet.Canvas()->FillRect(TRect{0, 0, sheet.Width(), sheet.Height()});
    int x = 5;
    for (const Setup& s : setups) {
        std::unique_ptr<TXqBarGraph> b(New<TXqBarGraph>(nullptr));
        const bool vertical = s.Kind == sbVertical;
        b->SetKind(s.Kind);
        b->SetBounds(0, 0, vertical ? 80 : 220, vertical ? 210 : 60);
        b->SetValueParams(s.Min, s.Max);
        b->SetLabelingGap(s.Gap);
        b->SetLabelingStyle(s.Style);
        b->SetLabelingOrientation(s.Orientation);
        b->SetLabelScientificUnitPosfix(s.Prefix);
        b->SetLabelTextPosfix(s.Posfix);
        TCanvas* c = sheet.Canvas();
        c->SetOrigin(TPoint{x, 5});
        c->Brush()->SetColor(clBtnFace);
        c->FillRect(TRect{0, 0, b->Width(), b->Height()});
        // Where the bar goes, so the tick lines can be seen to reach its edges.
        c->Brush()->SetColor(clGray);
        const TRect bar = vertical ? TRect{(80 - 10) / 2, 8, (80 + 10) / 2, 210 - 8}
                                   : TRect{8, (60 - 10) / 2, 220 - 8, (60 + 10) / 2};
        c->FrameRect(bar);
        b->PaintLabeling(c);
        SCOPED_TRACE(x);
        // Paints the labeling a second time, onto a recording device in the graph's own
        // coordinates, because the pixels of the sheet cannot tell a label from a line.
        ExpectDrawnBesideTheBar(*b, bar);
        x += b->Width() + 10;
    }
    sheet.Canvas()->SetOrigin(TPoint{});
    std::filesystem::create_directories(QV_TEST_PICTURES);
    SavePngFile(sheet, std::string(QV_TEST_PICTURES) + "/linear_scales.png");
}

TEST(XqLinearScale, SizesNearTheIntegerLimitsAreLimited) {
    for (int size : {std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
        auto b = MakeBar(400, 0, 10, 1, bg::lbsBoth);
        b->SetBevelWidth(size);
        b->SetSliderWidth(size);
        b->SetOffsetLower(size);
        b->SetOffsetUpper(size);
        // Both extremes have to end at the same distance from zero. The smallest int has no
        // positive counterpart, so std::abs relies on the offset having been limited before.
        EXPECT_EQ(std::abs(b->OffsetUpper()), XqPixelLimit);
        // The paintings from here on carry no expectation: they only have to get through their
        // arithmetic with the limited sizes, on a bitmap as large as the control, 60 by 400 + 16.
        Record(*b);
        TBitmap bitmap;
        bitmap.SetSize(60, 416);
        b->PaintSlider(bitmap.Canvas());
        b->PaintNewValue(bitmap.Canvas(), 5);
    }
}
