#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/stream/filer.h"
#include "signal/XqMLSingleSinks.h"
#include "signal/xqmeterInt.h"

namespace {

std::unique_ptr<TXqMeter> MakeMeter() { return std::unique_ptr<TXqMeter>(New<TXqMeter>(nullptr)); }

// A meter stream whose "Range" holds `entries` ranges and the given scale ends.
std::string MeterStream(int entries, double min, double max) {
    std::string text = "object TXqMeter\r\n  Range = (\r\n    (";
    for (int i = 0; i < entries; ++i) text += "\r\n      255\r\n      True\r\n      " + std::to_string(i + 1) + ".0";
    text += ")";
    for (double v : {-120.0, 120.0, 0.0, 0.0, 0.0, min, max, 1.0}) text += "\r\n    " + std::to_string(v);
    return text + ")\r\nend\r\n";
}

}  // namespace

TEST(XqMeterInt, NeedleOvershootsByFivePercentAndReportsLeavingTheScale) {
    auto m = MakeMeter();
    std::vector<int> reports;
    m->OnRangeCheck = [&](TObject*, int code) { reports.push_back(code); };
    m->SetValue(11);
    EXPECT_EQ(m->NeedleValue(), 11);
    m->SetValue(15);
    EXPECT_EQ(m->Value(), 15);
    EXPECT_EQ(m->NeedleValue(), 11);
    m->SetValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(m->Value(), 15);
    EXPECT_EQ(reports, (std::vector<int>{-2}));
}

TEST(XqMeterInt, CheckedRangesAreReportedWhenEntered) {
    auto m = MakeMeter();
    m->SetRangeNumber(2);
    m->SetRangeCurrent(1);
    m->SetRangeLimit(0);
    m->SetRangeCheck(true);
    m->SetRangeCurrent(2);
    m->SetRangeCheck(true);
    EXPECT_EQ(m->GetRangeLimit(), 10);
    std::vector<int> reports;
    m->OnRangeCheck = [&](TObject*, int code) { reports.push_back(code); };
    for (double v : {-5.0, 5.0, 5.5}) m->SetValue(v);
    EXPECT_EQ(reports, (std::vector<int>{1, 2}));
    m->SetRangeCurrent(3);
    EXPECT_EQ(m->GetRangeLimit(), 0);
    m->SetRangeColor(clRed);
    EXPECT_EQ(m->GetRangeColor(), 0);
}

TEST(XqMeterInt, SettersClampOrIgnore) {
    auto m = MakeMeter();
    m->SetValueMax(-20);
    EXPECT_EQ(m->ValueMax(), -20);
    EXPECT_EQ(m->ValueMin(), -21);
    m->SetMeterScale(300);
    EXPECT_EQ(m->MeterScale(), 210);
    m->SetIndicatorScale(-5);
    EXPECT_EQ(m->IndicatorScale(), 0);
    m->SetMeterShiftX(100);
    EXPECT_EQ(m->MeterShiftX(), 60);
    m->SetMeterAngle1(200);
    EXPECT_EQ(m->MeterAngle1(), -120);
    m->SetBevelOuterWidth(-1);
    EXPECT_EQ(m->BevelOuterWidth(), 1);
    m->SetValueGap(0);
    EXPECT_EQ(m->ValueGap(), 1);
}

TEST(XqMeterInt, RangeStreamKeepsAtMostSixteenRanges) {
    struct Case {
        int Entries, RangeNumber;
    };
    for (const Case c : {Case{0, 1}, Case{3, 3}, Case{20, 16}}) {
        std::unique_ptr<TComponent> read(ReadComponentFromText(MeterStream(c.Entries, -10, 10), nullptr));
        auto* m = dynamic_cast<TXqMeter*>(read.get());
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->RangeNumber(), c.RangeNumber) << c.Entries;
        EXPECT_EQ(m->GetRangeLimit(), c.Entries == 0 ? 10 : 1);
    }
}

TEST(XqMeterInt, AnEmptyScaleFromAStreamStillReports) {
    std::unique_ptr<TComponent> read(ReadComponentFromText(MeterStream(1, 5, 5), nullptr));
    auto* m = dynamic_cast<TXqMeter*>(read.get());
    ASSERT_NE(m, nullptr);
    std::vector<int> reports;
    m->OnRangeCheck = [&](TObject*, int code) { reports.push_back(code); };
    m->SetValue(3);
    EXPECT_EQ(reports, (std::vector<int>{-1}));
    EXPECT_EQ(m->NeedleValue(), 5);
}

TEST(XqMeterInt, RangeStreamRoundTrip) {
    auto m = MakeMeter();
    m->SetRangeNumber(2);
    m->SetRangeCurrent(1);
    m->SetRangeLimit(2.5);
    m->SetRangeColor(clRed);
    m->SetRangeCheck(true);
    m->SetValue(4);
    std::unique_ptr<TComponent> read(ReadComponentFromText(ComponentToText(m.get()), nullptr));
    auto* copy = dynamic_cast<TXqMeter*>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->RangeNumber(), 2);
    EXPECT_EQ(copy->GetRangeLimit(), 2.5);
    EXPECT_EQ(copy->GetRangeColor(), clRed);
    EXPECT_TRUE(copy->GetRangeCheck());
    EXPECT_EQ(copy->NeedleValue(), 4);
}
