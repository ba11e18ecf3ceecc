#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/gfx/rasterdevice.h"
#include "platform/stream/component.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "signal/XqMLSingleSinks.h"
#include "signal/tests/testsource.h"
#include "signal/xqFilter.h"
#include "signal/xqMLSSimpleSources.h"
#include "signal/xqRegister.h"

namespace {

const TXqMeasureSourceCapabilities SingleValue{mscContinuous, mscSingleValue, mscSingleChannel};

// A single-value source of one channel reporting the value range lo..hi.
std::unique_ptr<TTestSource> ValueSource(float lo, float hi) {
    auto source = std::make_unique<TTestSource>();
    source->Configure(1, 1, SingleValue);
    source->S.ValueRangeMin = lo;
    source->S.ValueRangeMax = hi;
    return source;
}

void Push(TTestSource& source, std::vector<float> samples) {
    std::vector<std::vector<float>> channels{std::move(samples)};
    TXqDescArraySingle block = MakeBlock(channels);
    source.Push(block);
}

template <class T>
std::unique_ptr<T> Make() {
    return std::unique_ptr<T>(New<T>(nullptr));
}

}  // namespace

TEST(XqMLSingleSinks, EachSinkShowsTheFirstSampleAndIgnoresAnEmptyChannel) {
    auto source = ValueSource(-100, 100);
    auto led = Make<TXqLed>();
    auto panel = Make<TXqPanelMeter>();
    auto meter = Make<TXqMeter>();
    auto bar = Make<TXqBarGraph>();
    led->SetLimit(2.5f);
    led->SetMeasureSource(source.get());
    panel->SetMeasureSource(source.get());
    meter->SetMeasureSource(source.get());
    bar->SetMeasureSource(source.get());
    EXPECT_EQ(led->GetMeasureSource(), source.get());

    Push(*source, {3, 99});
    EXPECT_TRUE(led->Value());
    EXPECT_EQ(led->LastValue(), 3);
    EXPECT_EQ(panel->Value(), 3);
    EXPECT_EQ(meter->Value(), 3);
    EXPECT_EQ(bar->Value(), 3);

    Push(*source, {});
    EXPECT_TRUE(led->Value());
    EXPECT_EQ(panel->Value(), 3);
    EXPECT_EQ(meter->Value(), 3);
    EXPECT_EQ(bar->Value(), 3);

    Push(*source, {2});
    EXPECT_FALSE(led->Value());
    EXPECT_EQ(led->LastValue(), 2);
    led->SetLimit(1.5f);
    EXPECT_TRUE(led->Value());
}

TEST(XqMLSingleSinks, OnlyASingleValueSourceIsAccepted) {
    TXqIIRFilter filter(nullptr);
    auto feed = std::make_unique<TTestSource>();
    feed->Configure(1, 16, TXqMeasureSourceCapabilities{mscContinuous, mscSingleChannel});
    filter.SetXqMeasureSource(feed.get());
    auto panel = Make<TXqPanelMeter>();
    try {
        panel->SetMeasureSource(&filter);
        FAIL() << "a filter feeds blocks, not single values";
    } catch (const EXqMSIncompatibleSource& e) {
        EXPECT_EQ(e.Message(), "Component can process only individual values from channel 0!");
    }
    EXPECT_EQ(panel->GetMeasureSource(), nullptr);

    TXqAnalyzer analyzer(nullptr);
    analyzer.SetXqMeasureSource(feed.get());
    panel->SetMeasureSource(&analyzer);
    EXPECT_EQ(panel->GetMeasureSource(), &analyzer);

    TTestSource unset;
    panel->SetMeasureSource(&unset);
    EXPECT_EQ(panel->GetMeasureSource(), &unset);
}

TEST(XqMLSingleSinks, MeterTakesTheSourceRangeAndKeepsItsNumberOfGaps) {
    auto meter = Make<TXqMeter>();
    meter->SetValueMax(100);
    meter->SetValueMin(0);
    meter->SetValueGap(10);
    auto source = ValueSource(-5, 5);
    meter->SetMeasureSource(source.get());
    EXPECT_EQ(meter->ValueMin(), -5);
    EXPECT_EQ(meter->ValueMax(), 5);
    EXPECT_EQ(meter->ValueGap(), 1);

    auto fixed = Make<TXqMeter>();
    fixed->SetAutoConfig(false);
    fixed->SetMeasureSource(source.get());
    EXPECT_EQ(fixed->ValueMin(), -10);
    EXPECT_EQ(fixed->ValueMax(), 10);
}

TEST(XqMLSingleSinks, BarGraphTakesARangeAboveOrInsideItsOwn) {
    struct Case {
        float Lo, Hi;
    };
    for (const Case c : {Case{200, 300}, Case{-5, 5}}) {
        auto bar = Make<TXqBarGraph>();
        auto source = ValueSource(c.Lo, c.Hi);
        bar->SetMeasureSource(source.get());
        EXPECT_EQ(bar->ValueMin(), c.Lo);
        EXPECT_EQ(bar->ValueMax(), c.Hi);
    }
    auto fixed = Make<TXqBarGraph>();
    fixed->SetAutoConfig(false);
    auto source = ValueSource(200, 300);
    fixed->SetMeasureSource(source.get());
    EXPECT_EQ(fixed->ValueMin(), 0);
    EXPECT_EQ(fixed->ValueMax(), 100);
}

TEST(XqMLSingleSinks, ASourceFreedFirstLeavesTheSinkDetached) {
    auto led = Make<TXqLed>();
    auto source = ValueSource(0, 1);
    led->SetMeasureSource(source.get());
    source.reset();
    EXPECT_EQ(led->GetMeasureSource(), nullptr);
}

TEST(XqMLSingleSinks, StreamedWithTheirSource) {
    TComponent root(nullptr);
    root.SetName("Root");
    auto* source = new TTestSource(&root);
    source->SetName("Source");
    auto* bar = New<TXqBarGraph>(&root);
    bar->SetName("Bar");
    bar->SetAutoConfig(false);
    bar->SetMeasureSource(source);
    EXPECT_EQ(GetPropText(bar, "MeasureSource"), "Source");
    EXPECT_EQ(GetPropText(bar, "AutoConfig"), "False");
}

TEST(XqRegister, PalettePageInItsOrder) {
    xqRegister::Register();
    const std::vector<TClass> page = PaletteClasses("Signalkit");
    std::vector<std::string> names;
    for (TClass cls : page) names.push_back(cls->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"TXqBarGraph", "TXqLed", "TXqMeter", "TXqPanelMeter", "TXqDial",
                                               "TXqSlider", "TXQFFT", "TXqFFTSingleSingle", "TXqFFTDualSingle", "TXqFFTSingleDual",
                                               "TXqFIRFilter", "TXqIIRFilter", "TXqRCHighpass", "TXqRCLowpass",
                                               "TXqStateVariableFilter"}));
    EXPECT_EQ(GetClass("TXqLedInt"), nullptr);
}

// The link-fed gauges on a form: each value that arrives repaints the lamp or the digits at once.
TEST(XqMLSingleSinks, ValuesFromASourceToPng) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 260, 120);
    form.SetColor(clBtnFace);
    auto* panel = New<TXqPanelMeter>(&form);
    panel->SetParent(&form);
    panel->SetBounds(10, 10, 160, 60);
    auto* led = New<TXqLed>(&form);
    led->SetParent(&form);
    led->SetBounds(190, 22, 36, 36);
    led->SetLimit(1.0f);
    auto source = ValueSource(-2, 2);
    panel->SetMeasureSource(source.get());
    led->SetMeasureSource(source.get());
    form.Show();
    Application->ProcessMessages();

    std::filesystem::create_directories(QV_TEST_PICTURES);
    const std::string dir = QV_TEST_PICTURES;
    int n = 0;
    for (float v : {0.25f, 1.5f, -1.875f}) {
        Push(*source, {v});
        EXPECT_TRUE(form.InvalidRect().IsEmpty());
        ASSERT_TRUE(TakeScreenshot(&form, dir + "/sinks_" + std::to_string(++n) + ".png"));
    }
    // Below and right of the lamp's centre, away from its highlight.
    const TPoint lamp{form.ClientOffset().X + led->Left() + 24, form.ClientOffset().Y + led->Top() + 26};
    EXPECT_EQ(ColorToRGB(form.WindowImage()->GetPixel(lamp.X, lamp.Y)), clSilver);
    Push(*source, {1.5f});
    EXPECT_EQ(ColorToRGB(form.WindowImage()->GetPixel(lamp.X, lamp.Y)), clRed);
}
