/*
 * Checks the meter control: how the needle follows the value, when range reports are sent, what
 * the setters do with bad input, and whether ranges survive the text stream. Further cases paint
 * the meter on a test form and compare partial with full repaints, or paint into a recorder to
 * read the labels. Reports are collected by a handler installed once the meter is set up as
 * needed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/sysutils.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/recordingdevice.h"
#include "platform/stream/filer.h"
#include "signal/XqMLSingleSinks.h"
#include "signal/tests/gaugeform.h"
#include "signal/xqmeterInt.h"

namespace {

std::unique_ptr<TXqMeter> MakeMeter() { return std::unique_ptr<TXqMeter>(New<TXqMeter>(nullptr)); }

// A meter stream whose "Range" holds `entries` ranges and the given scale ends.
std::string MeterStream(int entries, double min, double max) {
    std::string text = "object TXqMeter\r\n  Range = (\r\n    (";
    for (int i = 0; i < entries; ++i) text += "\r\n      255\r\n      True\r\n      " + std::to_string(i + 1) + ".0";
    text += ")";
    // The scale's ends are the sixth and seventh of the eight numbers after the range list. They
    // are told apart by position alone, so the order must stay.
    for (double v : {-120.0, 120.0, 0.0, 0.0, 0.0, min, max, 1.0}) text += "\r\n    " + std::to_string(v);
    return text + ")\r\nend\r\n";
}

}  // namespace

TEST(XqMeterInt, NeedleOvershootsByFivePercentAndReportsLeavingTheScale) {
    auto m = MakeMeter();
    std::vector<int> reports;
    m->OnRangeCheck = [&](TObject*, int code) { reports.push_back(code); };
    // The scale runs from -10 to 10 and 5 percent of its span of 20 is 1, so the needle reaches 11
    // without a report. At 15 the value is kept as given, the needle stops at 11 and code -2 is
    // sent. NaN changes nothing and adds no report.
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
    // Installed after the ranges are set, so the list holds reports of the value changes alone. -5
    // enters range 1 and 5 enters range 2; 5.5 stays there and is not reported again.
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
    // The new maximum lies below the minimum of -10, so the minimum gives way and moves to one
    // below it, -21.
    m->SetValueMax(-20);
    EXPECT_EQ(m->ValueMax(), -20);
    EXPECT_EQ(m->ValueMin(), -21);
    // The scales and the shift are clamped to the nearest bound, here 210, 0 and 60. The angle of
    // 200 instead leaves -120 in place.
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
    // Both ends of the scale are 5, so the overshoot is 5 percent of nothing: 3 lies below the
    // scale, sends -1 and leaves the needle at 5.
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

namespace {

// A meter of three ranges, the upper two checked, with both legends.
void ThreeRanges(TXqMeterInt& m) {
    m.Font()->SetName("Arial");
    m.Font()->SetSize(8);
    m.SetRangeNumber(3);
    const struct {
        double Limit;
        TColor Color;
    } ranges[] = {{4, clGreen}, {7, clYellow}, {10, clRed}};
    for (int i = 0; i < 3; ++i) {
        // The limit, colour and check setters work on the selected range, so the selection has to
        // come first; ranges count from 1.
        m.SetRangeCurrent(i + 1);
        m.SetRangeLimit(ranges[i].Limit);
        m.SetRangeColor(ranges[i].Color);
        m.SetRangeCheck(i > 0);
    }
    m.SetLegend1("Volt");
    m.SetLegend2("DC");
}

std::vector<std::string> MeterLabels(TXqMeterInt& m) {
    // Paints into a recorder instead of onto a form and keeps the texts in drawing order. The list
    // is not limited to scale labels, so callers search it for one text.
    TRecordingDevice device;
    TCanvas canvas(&device);
    m.StandardPaint(&canvas, m.ClientRect());
    std::vector<std::string> texts;
    for (const TDrawRecord& r : device.Records()) {
        if (r.Kind == "TextOut") texts.push_back(r.Text);
    }
    return texts;
}

}  // namespace

TEST(XqMeterInt, NeedleMovesRepaintWhatItCovered) {
    struct Setup {
        TXqIndicatorStyle Indicator;
        xqmeterInt::TXqLabelingStyle Labels;
        TXqTickStyle Ticks;
        TXqLegendPosition Legend;
        bool ReduceFlicker;
        int IndicatorScale, ShiftY, Width, Height;
    };
    const Setup setups[] = {
        {indWedge, xqmeterInt::labOutside, ticFull, LegBottom, false, 100, 0, 200, 200},
        {indNeedle, xqmeterInt::labInside, ticHalf, LegTop, true, 100, 25, 240, 160},
        {indNeedle, xqmeterInt::labOutside, ticLarge, legLeft, false, 150, 0, 180, 180},
        {indWedge, xqmeterInt::labNone, ticHalf, LegRight, true, 80, 0, 160, 160},
    };
    int n = 0;
    for (const Setup& s : setups) {
        TGaugeForm f(s.Width, s.Height);
        auto* m = f.Add<TXqMeterInt>(0, 0, s.Width, s.Height);
        ThreeRanges(*m);
        m->SetIndicatorStyle(s.Indicator);
        m->SetLabelingStyle(s.Labels);
        m->SetTickStyle(s.Ticks);
        m->SetLegendPosition(s.Legend);
        m->SetReduceFlicker(s.ReduceFlicker);
        m->SetIndicatorScale(s.IndicatorScale);
        m->SetMeterShiftY(s.ShiftY);
        f.Paint();
        ++n;
        int k = 0;
        // -8.25 and 2.5 lie in the green range; 10.75 is past the scale's end but within the
        // overshoot, which reaches 11.
        for (double v : {-8.25, 2.5, 10.75}) {
            m->SetValue(v);
            EXPECT_TRUE(f.Form.InvalidRect().IsEmpty());
            EXPECT_EQ(f.ChangedByFullRepaint(), 0) << "setup " << n << " at " << v;
            ASSERT_TRUE(f.Save("meter_" + std::to_string(n) + "_" + std::to_string(++k)));
        }
    }
}

TEST(XqMeterInt, AScaleWithoutRoomPaintsBackgroundAndFrameButStillReports) {
    TGaugeForm f(140, 140);
    auto* m = f.Add<TXqMeterInt>(0, 0, 133, 133);
    const int frame = 2 * 133 + 2 * 131;
    f.Paint();
    ASSERT_GT(f.Other(m, clBtnFace), frame + 500);
    std::vector<int> reports;
    m->OnRangeCheck = [&](TObject*, int code) { reports.push_back(code); };
    // A label spacing under one pixel along the arc.
    m->SetMeterAngle1(-1);
    m->SetMeterAngle2(0);
    // The scale now spans 20 units over one degree, so labels 20 units apart stand one degree
    // apart. That is the radius divided by about 57, less than a pixel on a dial of this size.
    m->SetValueGap(20);
    f.Paint();
    EXPECT_TRUE(m->ScaleUnusable());
    EXPECT_EQ(f.Other(m, clBtnFace), frame);
    // The needle value and the report are still worked out although there is no scale to draw the
    // needle on.
    m->SetValue(-12);
    EXPECT_EQ(m->NeedleValue(), -11);
    EXPECT_EQ(f.Other(m, clBtnFace), frame);
    EXPECT_EQ(reports, (std::vector<int>{-1}));
    m->SetMeterAngle1(-120);
    m->SetMeterAngle2(120);
    f.Paint();
    EXPECT_FALSE(m->ScaleUnusable());
    EXPECT_GT(f.Other(m, clBtnFace), frame + 500);

    // No range at all, from a stream.
    std::unique_ptr<TComponent> read(ReadComponentFromText(MeterStream(1, 5, 5), nullptr));
    auto* flat = dynamic_cast<TXqMeter*>(read.get());
    ASSERT_NE(flat, nullptr);
    flat->SetParent(&f.Form);
    flat->SetBounds(0, 0, 133, 133);
    f.Paint();
    EXPECT_TRUE(flat->ScaleUnusable());
    EXPECT_EQ(f.Other(flat, clBtnFace), frame);
    // Takes the meter off the form before read deletes it; read is declared after f and is
    // therefore destroyed first.
    flat->SetParent(nullptr);
}

TEST(XqMeterInt, LayoutKeepsTicksApartAndSwitchesLabelsToScientific) {
    TFormatSettingsGuard point('.');
    auto m = MakeMeter();
    // A gap of 0.01 would crowd the ticks, so the layout raises it to four pixels' worth of the
    // 20-unit span. An arc of 200 pixels would give 4 * 20 / 200 = 0.4 and at most 51 ticks.
    m->SetValueGap(0.01);
    m->CalcLabel();
    const double arc = m->InnerRadius() * 2 * M_PI * 240 / 360;
    EXPECT_NEAR(m->ValueGap(), 4 * 20 / arc, 1e-9);
    EXPECT_LE(m->TickCount(), arc / 4 + 1);
    m->SetBounds(0, 0, 300, 300);
    m->SetValueGap(2);
    std::vector<std::string> texts = MeterLabels(*m);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "-10"), texts.end());
    m->SetValueMax(10000);
    m->SetValueGap(2000);
    texts = MeterLabels(*m);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "4E03"), texts.end()) << texts.size();
}
