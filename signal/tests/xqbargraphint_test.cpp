#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "platform/gfx/graphics.h"
#include "platform/stream/filer.h"
#include "signal/XqMLSingleSinks.h"
#include "signal/xqbargraphint.h"

namespace {

std::unique_ptr<TXqBarGraph> MakeBar() { return std::unique_ptr<TXqBarGraph>(New<TXqBarGraph>(nullptr)); }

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
    b->SetValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(b->Value(), 0);
    b->SetValueMin(100);
    EXPECT_EQ(b->ValueMin(), 0);
    b->SetValueMax(-5);
    EXPECT_EQ(b->ValueMax(), 100);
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
    b->SetRangeCurrent(2);
    EXPECT_EQ(b->GetRangeLimit(), 100);
    b->SetValueMax(40);
    EXPECT_EQ(b->GetRangeLimit(), 40);
    b->SetRangeCurrent(1);
    EXPECT_EQ(b->GetRangeLimit(), 40);
    b->SetRangeCurrent(3);
    EXPECT_EQ(b->GetRangeColor(), 0);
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
