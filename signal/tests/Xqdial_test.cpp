#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/sysutils.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/recordingdevice.h"
#include "platform/stream/filer.h"
#include "platform/ui/input.h"
#include "signal/Xqdial.h"
#include "signal/xqGaugeUtils.h"
#include "signal/xqSlider.h"
#include "signal/tests/gaugeform.h"

namespace {

std::unique_ptr<TXqDial> MakeDial() { return std::unique_ptr<TXqDial>(New<TXqDial>(nullptr)); }

// The dial as the dial panel sets it up.
void PanelSetup(TXqDial& d) {
    d.Font()->SetName("Arial");
    d.Font()->SetSize(8);
    d.Font()->SetColor(clWindowText);
    d.SetValueMin(-10);
    d.SetValueMax(10);
    d.SetValueGap(1);
    d.SetValueStepWidth(1);
    d.SetValueDecimals(1);
    d.SetValue(0);
    d.SetTicks(true);
    d.SetLabels(true);
}

std::vector<std::string> Labels(TXqDial& d) {
    TRecordingDevice device;
    TCanvas canvas(&device);
    d.StandardPaint(&canvas, TRect{});
    std::vector<std::string> texts;
    for (const TDrawRecord& r : device.Records()) {
        if (r.Kind == "TextOut") texts.push_back(r.Text);
    }
    return texts;
}

}  // namespace

TEST(XqDial, ValuesSitAtTheirAnglesUnderTheMouse) {
    TGaugeForm f(120, 120);
    TXqDial* d = f.Add<TXqDial>(10, 10, 100, 100);
    f.Paint();
    ASSERT_EQ(d->KnobRadius(), 45);
    // Pressed 30 pixels from the centre in each direction (angles clockwise from straight up).
    struct Case {
        int Dx, Dy;
        double Value;
    };
    for (const Case c : {Case{0, -30, 50}, Case{30, 0, 80}, Case{0, 30, 100}, Case{-30, 0, 20}, Case{-21, 21, 5}}) {
        d->SetValue(c.Value == 50 ? 0 : 50);
        SimulateClick(d, mbLeft, {}, 50 + c.Dx, 50 + c.Dy);
        EXPECT_NEAR(d->Value(), c.Value, 1e-9) << c.Dx << "," << c.Dy;
    }
    // The indicator of the value 50 stands straight above the centre.
    d->SetValue(50);
    const TRect r = d->IndicatorRect();
    EXPECT_EQ((r.Left + r.Right) / 2, 50);
    EXPECT_LT(r.Bottom, 50);
    // A press outside the knob does nothing; the right button neither.
    SimulateClick(d, mbLeft, {}, 2, 2);
    SimulateClick(d, mbRight, {}, 80, 50);
    EXPECT_EQ(d->Value(), 50);
}

TEST(XqDial, DragsTurnToTheSnappedValueUnderTheMouse) {
    TGaugeForm f(220, 220);
    TXqDial* d = f.Add<TXqDial>(10, 10, 200, 200);
    PanelSetup(*d);
    f.Paint();
    std::vector<double> changes;
    d->OnValueChange = [&](TObject* sender) {
        EXPECT_EQ(sender, d);
        changes.push_back(d->Value());
    };
    // From the indicator at 0 (straight up) to the right (90°: 6 on −10..10 over −150°..150°) and on,
    // outside the knob, to straight below (beyond the end of the scale).
    const TRect r = d->IndicatorRect();
    SimulateMouseDown(d, mbLeft, {}, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    EXPECT_TRUE(changes.empty());
    SimulateMouseMove(d, {ssLeft}, 170, 100);
    EXPECT_EQ(d->Value(), 6);
    SimulateMouseMove(d, {ssLeft}, 100, 215);
    EXPECT_EQ(d->Value(), 10);
    SimulateMouseUp(d, mbLeft, {}, 100, 215);
    SimulateMouseMove(d, {}, 30, 100);
    EXPECT_EQ(changes, (std::vector<double>{6, 10}));
    EXPECT_EQ(f.ChangedByFullRepaint(), 0);
}

TEST(XqDial, LayoutOfASmallDial) {
    auto d = MakeDial();
    d->SetTicks(true);
    d->CalcLabel();
    EXPECT_EQ(d->KnobRadius(), 45);
    EXPECT_EQ(d->ValueGap(), 10);
    EXPECT_EQ(d->TickCount(), 11);
    d->SetValueGap(1);
    EXPECT_NEAR(d->ValueGap(), 4 * 100 / (45 * 2 * M_PI * 300 / 360), 1e-12);
    EXPECT_NEAR(d->ValueGap(), 1.698, 1e-3);
}

TEST(XqDial, SettersStoreClampOrIgnore) {
    auto d = MakeDial();
    int changes = 0;
    d->OnValueChange = [&](TObject*) { ++changes; };
    d->SetValue(20);
    d->SetValueMin(50);
    EXPECT_EQ(d->Value(), 50);
    d->SetValueMax(40);
    EXPECT_EQ(d->Value(), 40);
    EXPECT_EQ(changes, 1);
    d->SetValueMin(0);
    d->SetValueMax(100);

    d->SetScaleAngle1(-400);
    d->SetScaleAngle2(400);
    d->SetScaleAngle1(150);
    EXPECT_EQ(d->ScaleAngle1(), -150);
    EXPECT_EQ(d->ScaleAngle2(), 150);
    d->SetValueGap(0);
    d->SetValueGap(-1);
    EXPECT_EQ(d->ValueGap(), 10);
    d->SetBevelColor(clBtnFace);
    EXPECT_EQ(d->BevelColor(), 0xFFFFFF);
    d->SetBevelColor(0xC0C0C0);
    EXPECT_EQ(d->BevelColor(), 0xC0C0C0);

    d->SetValueStepWidth(1);
    d->SetValue(2.5);
    EXPECT_EQ(d->Value(), 2);
    d->SetValue(3.5);
    EXPECT_EQ(d->Value(), 4);
    d->SetValue(std::nan(""));
    EXPECT_EQ(d->Value(), 4);
    d->SetValueStepWidth(5);
    EXPECT_EQ(d->Value(), 5);
}

TEST(XqDial, LabelFormats) {
    TFormatSettingsGuard point('.');
    auto d = MakeDial();
    PanelSetup(*d);
    d->SetBounds(0, 0, 300, 300);
    d->CalcLabel();
    const auto has = [](const std::vector<std::string>& texts, const std::string& part) {
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& t) { return t.find(part) != std::string::npos; });
    };
    std::vector<std::string> texts = Labels(*d);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "-10.0");
    EXPECT_FALSE(has(texts, "E"));
    d->SetValueMax(10000);
    d->SetValueGap(2500);
    texts = Labels(*d);
    EXPECT_TRUE(has(texts, "E03")) << texts.size();
}

// The dial's and the slider's label decimals, kept as set, show at most the digits a double holds.
TEST(XqDial, LabelDecimalsShowAtMostTheDigitsADoubleHolds) {
    TFormatSettingsGuard point('.');
    const std::string most = "-10." + std::string(CXqMaxLabelDecimals, '0');
    struct Case {
        int Decimals;
        std::string Label;  // the label of the scales' start, -10
    };
    const Case cases[] = {{-5, "-10"},
                          {0, "-10"},
                          {1, "-10.0"},
                          {CXqMaxLabelDecimals - 1, most.substr(0, most.size() - 1)},
                          {CXqMaxLabelDecimals, most},
                          {CXqMaxLabelDecimals + 1, most},
                          {1000000, most},
                          {std::numeric_limits<int>::max(), most}};
    const auto has = [](const std::vector<std::string>& texts, const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    for (const Case& c : cases) {
        auto d = MakeDial();
        PanelSetup(*d);
        d->SetBounds(0, 0, 1000, 1000);  // room for the longest labels at the scale's own gap
        d->SetValueDecimals(c.Decimals);
        EXPECT_EQ(d->ValueDecimals(), c.Decimals);
        EXPECT_TRUE(has(Labels(*d), c.Label)) << "dial, " << c.Decimals;

        std::unique_ptr<TXqSlider> s(New<TXqSlider>(nullptr));
        s->SetBounds(0, 0, 60, 400);
        s->SetValueMin(-10);
        s->SetValueMax(10);
        s->SetLabelingGap(1);
        s->SetLabelingStyle(lbsSymmetric);
        s->SetLabelingDecimals(c.Decimals);
        EXPECT_EQ(s->LabelingDecimals(), c.Decimals);
        TRecordingDevice device;
        TCanvas canvas(&device);
        s->PaintLabeling(&canvas);
        std::vector<std::string> labels;
        for (const TDrawRecord& r : device.Records()) {
            if (r.Kind == "TextOut") labels.push_back(r.Text);
        }
        EXPECT_TRUE(has(labels, c.Label)) << "slider, " << c.Decimals;
    }
}

// A scale too short for its gap, and scales without a range or an arc, paint the background only
// and take no value until they can be drawn again.
TEST(XqDial, UnusableScalesPaintTheBackgroundOnly) {
    TGaugeForm f(120, 120);
    TXqDial* d = f.Add<TXqDial>(10, 10, 100, 100);
    d->SetColor(clSilver);
    f.Paint();
    ASSERT_GT(f.Other(d, clSilver), 1000);

    d->SetValueMin(100);
    f.Paint();
    EXPECT_TRUE(d->ScaleUnusable());
    EXPECT_EQ(f.Other(d, clSilver), 0);
    d->SetValueMax(200);
    f.Paint();
    EXPECT_FALSE(d->ScaleUnusable());
    EXPECT_EQ(d->Value(), 100);
    EXPECT_GT(f.Other(d, clSilver), 1000);

    d->SetValueMin(0);
    d->SetValueMax(100);
    d->SetLabels(true);
    d->SetValueGap(0.1);
    f.Paint();
    EXPECT_TRUE(d->ScaleUnusable());
    EXPECT_EQ(f.Other(d, clSilver), 0);
    d->SetValue(30);
    EXPECT_EQ(d->Value(), 100);
    d->SetValueGap(10);
    d->SetValue(30);
    EXPECT_EQ(d->Value(), 30);

    // An arc under one pixel with a gap that makes the label spacing negative.
    d->SetScaleAngle1(0);
    d->SetScaleAngle2(0.5);
    d->SetValueGap(1000);
    f.Paint();
    EXPECT_TRUE(d->ScaleUnusable());
    EXPECT_EQ(f.Other(d, clSilver), 0);
}

TEST(XqDial, RangeStreamRestoresTheScaleAsWritten) {
    auto d = MakeDial();
    d->SetValueStepWidth(0.5);
    d->SetValue(42.5);
    d->SetScaleAngle1(-120);
    d->SetValueGap(2.5);
    std::unique_ptr<TComponent> read(ReadComponentFromText(ComponentToText(d.get()), nullptr));
    auto* copy = dynamic_cast<TXqDial*>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Value(), 42.5);
    EXPECT_EQ(copy->ValueStepWidth(), 0.5);
    EXPECT_EQ(copy->ValueGap(), 2.5);
    EXPECT_EQ(copy->ScaleAngle1(), -120);

    // A range, gap and angles no setter takes are stored as read and leave the dial blank.
    const std::string text =
        "object TXqDial\r\n  Range = (\r\n    5.0\r\n    5.0\r\n    5.0\r\n    0.0\r\n    -1.0\r\n"
        "    10.0\r\n    -10.0)\r\nend\r\n";
    std::unique_ptr<TComponent> odd(ReadComponentFromText(text, nullptr));
    auto* blank = dynamic_cast<TXqDial*>(odd.get());
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->ValueGap(), -1);
    blank->CalcLabel();
    EXPECT_TRUE(blank->ScaleUnusable());
}

// The knob bitmap follows a layout that changes the knob's radius.
TEST(XqDial, KnobFollowsTheLabelMargins) {
    TGaugeForm f(220, 220);
    TXqDial* d = f.Add<TXqDial>(10, 10, 200, 200);
    PanelSetup(*d);
    d->SetColor(clWhite);
    d->SetRingColor(clBlue);
    d->SetValueStepWidth(0);
    f.Paint();
    const int before = d->KnobRadius();
    d->SetValueMax(1000);
    f.Paint();
    ASSERT_LT(d->KnobRadius(), before - 2);
    // Just outside the new knob edge, straight below the centre where the scale leaves a gap.
    EXPECT_EQ(f.At(d, 100, 100 + d->KnobRadius() + 1), clWhite);
    EXPECT_EQ(f.At(d, 100, 100 + d->KnobRadius() - 6), clBlue);
}

TEST(XqDial, IndicatorsAtThreeValuesToPng) {
    const TXqDialIndicator styles[] = {diaCircle, diaTriangle, diaLine};
    for (TXqDialIndicator style : styles) {
        TGaugeForm f(200, 200);
        TXqDial* d = f.Add<TXqDial>(0, 0, 200, 200);
        PanelSetup(*d);
        d->SetIndicatorStyle(style);
        d->SetRingColor(style == diaLine ? clSilver : clBtnFace);
        d->SetCaption(style == diaTriangle ? "Volt" : "");
        f.Paint();
        int n = 0;
        for (double v : {-7.0, 2.0, 10.0}) {
            d->SetValue(v);
            EXPECT_TRUE(f.Form.InvalidRect().IsEmpty());
            EXPECT_EQ(f.ChangedByFullRepaint(), 0) << style << " at " << v;
            ASSERT_TRUE(f.Save("dial_" + std::to_string(style) + "_" + std::to_string(++n)));
        }
    }
}

// Widths and lengths read from a file at the ends of the integer range are limited, so the knob, the
// ticks and each indicator are drawn without an overflow.
TEST(XqDial, WidthsAndLengthsFromAFileAreLimited) {
    const char* names[] = {"BevelOuterWidth", "BevelInnerWidth", "RingWidth",     "TickInner",
                           "TickOuter",       "IndicatorInner",  "IndicatorOuter"};
    for (const char* value : {"2147483647", "-2147483648", "2000000000"}) {
        TGaugeForm f(200, 200);
        TXqDial* d = f.Add<TXqDial>(0, 0, 200, 200);
        d->SetTicks(true);
        std::string text = "object Dial1: TXqDial\r\n";
        for (const char* name : names) text += std::string("  ") + name + " = " + value + "\r\n";
        ReadComponentTextInto(text + "end\r\n", d);
        for (const int length : {d->BevelOuterWidth(), d->BevelInnerWidth(), d->RingWidth(), d->TickInner(),
                                 d->TickOuter(), d->IndicatorInner(), d->IndicatorOuter()}) {
            EXPECT_EQ(std::abs(length), XqPixelLimit) << value;
        }
        for (TXqDialIndicator style : {diaCircle, diaTriangle, diaLine}) {
            d->SetIndicatorStyle(style);
            f.Paint();
            d->SetValue(d->Value() + 10);
        }
    }
}
