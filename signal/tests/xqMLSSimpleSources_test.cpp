#include "signal/xqMLSSimpleSources.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/classes.h"
#include "platform/stream/filer.h"
#include "signal/tests/testsource.h"

namespace {

const TXqMeasureSourceCapabilities Continuous{mscContinuous};

// Channel c holds c·10, c·10 + 1.
std::vector<std::vector<float>> NumberedChannels(int count) {
    std::vector<std::vector<float>> channels;
    for (int c = 0; c < count; ++c) {
        channels.push_back({static_cast<float>(c * 10), static_cast<float>(c * 10 + 1)});
    }
    return channels;
}

}  // namespace

TEST(XqSelectorSingle, ChannelRangeAndRouting) {
    TXqSelectorSingle selector(nullptr);
    selector.SetChannel0(65);
    selector.SetChannel0(-1);
    EXPECT_EQ(selector.Channel0(), 0);
    selector.SetChannel0(3);
    TTestSource source;
    source.Configure(5, 2, Continuous);
    selector.SetXqMeasureSource(&source);
    EXPECT_TRUE(selector.Capabilities().Contains(mscSingleChannel));
    TXqMeasureSourceSettings s;
    selector.GetSettings(s);
    EXPECT_EQ(s.ChannelCount, 1);
    TRecorder out(new TXqMeasureLinkSingleChannel(nullptr));
    out.Link->SeTXqMeasureSource(&selector);
    auto channels = NumberedChannels(5);
    auto block = MakeBlock(channels);
    source.Push(block);
    EXPECT_EQ(out.Channel(0, 0), (std::vector<float>{30, 31}));
    EXPECT_TRUE(out.Channel(0, 3).empty());
    source.State(mssPause);
    EXPECT_EQ(out.States, (std::vector<TXqMeasureSourceState>{mssPause}));
}

TEST(XqSelectorSingle, RefusesNonContinuousInput) {
    TTestSource source;
    source.Configure(2, 2, {});
    TXqSelectorSingle selector(nullptr);
    try {
        selector.SetXqMeasureSource(&source);
        ADD_FAILURE();
    } catch (const EXqMSIncompatibleSource& e) {
        EXPECT_EQ(e.Message(), "SelectorSingle: Component needs continuous operation.");
    }
    EXPECT_EQ(selector.GetXqMeasureSource(), nullptr);
}

TEST(XqSelectorSingle, HarmonizeRequest) {
    TXqSelectorSingle selector(nullptr);
    selector.SetRequestHarmonizedData(true);  // kept without input, applied later
    EXPECT_TRUE(selector.RequestHarmonizedData());
    TTestSource source;
    source.Configure(2, 8, {mscContinuous, mscCanHarmonize});
    selector.SetXqMeasureSource(&source);
    EXPECT_TRUE(source.GetHarmonizeData(selector.InputLink()));
    EXPECT_TRUE(selector.Capabilities().Contains(mscCanHarmonize));

    TXqSelectorDual dual(nullptr);
    dual.SetRequestHarmonizedData(true);  // ignored without input
    EXPECT_FALSE(dual.RequestHarmonizedData());
    TTestSource plain;
    plain.Configure(2, 8, Continuous);
    dual.SetXqMeasureSource(&plain);
    dual.SetRequestHarmonizedData(true);  // the source cannot harmonize
    EXPECT_FALSE(dual.RequestHarmonizedData());
}

TEST(XqSelectorDual, TwoChannels) {
    TTestSource source;
    source.Configure(4, 2, Continuous);
    TXqSelectorDual selector(nullptr);
    selector.SetChannel0(2);
    selector.SetChannel1(1);
    selector.SetChannel1(99);
    selector.SetXqMeasureSource(&source);
    EXPECT_TRUE(selector.Capabilities().Contains(mscDualChannel));
    TXqMeasureSourceSettings s;
    selector.GetSettings(s);
    EXPECT_EQ(s.ChannelCount, 2);
    TRecorder out(new TXqMeasureLinkDualChannel(nullptr));
    out.Link->SeTXqMeasureSource(&selector);
    auto channels = NumberedChannels(4);
    auto block = MakeBlock(channels);
    source.Push(block);
    EXPECT_EQ(out.Channel(0, 0), (std::vector<float>{20, 21}));
    EXPECT_EQ(out.Channel(0, 1), (std::vector<float>{10, 11}));
    EXPECT_TRUE(out.Channel(0, 2).empty());

    TTestSource single;
    single.Configure(1, 2, {mscContinuous, mscSingleChannel});
    TXqSelectorDual refused(nullptr);
    try {
        refused.SetXqMeasureSource(&single);
        ADD_FAILURE();
    } catch (const EXqMSIncompatibleSource& e) {
        EXPECT_EQ(e.Message(), "SelectorDual: Component needs continuous operation and at least two input channels.");
    }
}

TEST(XqSelectorMatrix, Entries) {
    struct Case {
        const char* text;
        int input, output;
    };
    const Case cases[] = {{"3 -> 70", 3, 64}, {"  5   ->   1", 5, 1}, {"0 -> 0", 0, 0}, {"-4 -> 2", 0, 2}, {"64 => 12", 64, 12}};
    for (const Case& c : cases) {
        const auto [i, o] = TXqSelectorMatrix::ConvertSelectorEntry(c.text);
        EXPECT_EQ(i, c.input) << c.text;
        EXPECT_EQ(o, c.output) << c.text;
    }
    for (const char* bad : {"2->0", "x", "1 -> y", ""}) {
        EXPECT_THROW(TXqSelectorMatrix::ConvertSelectorEntry(bad), EConvertError) << bad;
    }
    EXPECT_EQ(TXqSelectorMatrix::CreateSelectorEntry(7, 12), "7 -> 12");
}

TEST(XqSelectorMatrix, DefaultPassesEverythingAndSingleEntryRoutes) {
    TTestSource source;
    source.Configure(4, 2, Continuous);
    TXqSelectorMatrix matrix(nullptr);
    EXPECT_EQ(matrix.Selector()->Count(), 65);
    EXPECT_EQ(matrix.Selector()->Strings(64), "64 -> 64");
    matrix.SetXqMeasureSource(&source);
    TRecorder out(new TXqMeasureLink(nullptr));
    out.Link->SeTXqMeasureSource(&matrix);
    auto channels = NumberedChannels(4);
    auto block = MakeBlock(channels);
    source.Push(block);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(out.Channel(0, c), channels[static_cast<size_t>(c)]) << c;
    }
    TStringList list;
    list.Add("2 -> 0");
    matrix.SetSelector(&list);
    TXqMeasureSourceSettings s;
    matrix.GetSettings(s);
    EXPECT_EQ(s.ChannelCount, 1);
    source.Push(block);
    EXPECT_EQ(out.Channel(1, 0), (std::vector<float>{20, 21}));
    for (int c = 1; c <= XqChannelTop; ++c) {
        EXPECT_TRUE(out.Channel(1, c).empty()) << c;
    }
    list.Clear();
    list.Add("1 -> 3");
    list.Add("2 -> 3");  // a higher input overwrites a lower one routed to the same output
    matrix.SetSelector(&list);
    source.Push(block);
    EXPECT_EQ(out.Channel(2, 3), (std::vector<float>{20, 21}));
}

TEST(XqSelectorMatrix, BadEntryChangesNothing) {
    TXqSelectorMatrix matrix(nullptr);
    TStringList list;
    list.Add("2 -> 0");
    list.Add("x");
    EXPECT_THROW(matrix.SetSelector(&list), EConvertError);
    EXPECT_EQ(matrix.Selector()->Count(), 65);
    for (int i = 0; i <= XqChannelTop; ++i) {
        ASSERT_EQ(matrix.Routes()[static_cast<size_t>(i)], i);
    }
}

TEST(XqSelectorMatrix, AnEmptySelectorSurvivesSavingAndLoading) {
    for (const char* text : {"object S: TXqSelectorMatrix\n  Selector.Strings = ()\nend\n",
                             "object XqSelectorMatrix1: TXqSelectorMatrix\n  Selector.Strings = (\n)\nend\n"}) {
        TXqSelectorMatrix matrix(nullptr);
        ReadComponentTextInto(text, &matrix);
        ASSERT_EQ(matrix.Selector()->Count(), 0) << text;
        const std::string saved = ComponentToText(&matrix);
        EXPECT_NE(saved.find("  Selector.Strings = ()\r\n"), std::string::npos) << saved;
        TXqSelectorMatrix copy(nullptr);
        ReadComponentTextInto(saved, &copy);
        EXPECT_EQ(copy.Selector()->Count(), 0);
    }
}

TEST(XqAnalyzer, Compressions) {
    struct Case {
        TXqMLSCompression method;
        double expected;
    };
    const Case cases[] = {{mcoFirst, 1},   {mcoLast, 4}, {mcoAverage, 2.5},           {mcoMin, 1},
                          {mcoMax, 4},     {mcoRMS, std::sqrt(7.5)}, {mcoDev, std::sqrt(5.0 / 3)}};
    TTestSource source;
    source.Configure(1, 4, {mscContinuous, mscSingleChannel});
    TXqAnalyzer analyzer(nullptr);
    analyzer.SetXqMeasureSource(&source);
    EXPECT_TRUE(analyzer.Capabilities().Contains(mscSingleValue));
    TRecorder out(new TXqMeasureLinkSingleValue(nullptr));
    out.Link->SeTXqMeasureSource(&analyzer);
    EXPECT_EQ(out.SettingsCalls, 1);
    std::vector<std::vector<float>> samples{{1, 2, 3, 4}};
    auto block = MakeBlock(samples);
    for (size_t k = 0; k < std::size(cases); ++k) {
        analyzer.SetCompression(cases[k].method);
        source.Push(block);
        ASSERT_EQ(out.Channel(k, 0).size(), 1u);
        EXPECT_FLOAT_EQ(out.Channel(k, 0)[0], static_cast<float>(cases[k].expected)) << cases[k].method;
    }
    EXPECT_EQ(samples[0], (std::vector<float>{1, 2, 3, 4}));
}

TEST(XqAnalyzer, UserValueEmptyBlocksAndDeviationEdges) {
    TTestSource source;
    source.Configure(1, 4, {mscContinuous, mscSingleChannel});
    TXqAnalyzer analyzer(nullptr);
    analyzer.SetXqMeasureSource(&source);
    TRecorder out(new TXqMeasureLink(nullptr));
    out.Link->SeTXqMeasureSource(&analyzer);
    analyzer.SetCompression(mcoMax);
    analyzer.OnUserData = [](float& value, const XqDescArraySingle& data) { value = data[0].Data[1] * 100; };
    std::vector<std::vector<float>> samples{{1, 2, 3, 4}};
    auto block = MakeBlock(samples);
    source.Push(block);
    EXPECT_EQ(out.Channel(0, 0), (std::vector<float>{200}));
    TXqDescArraySingle empty;
    empty.ChannelData[0].Count = 3;  // a count without samples
    source.Push(empty);
    EXPECT_TRUE(out.Channel(1, 0).empty());

    XqDescArraySingle table{};
    std::vector<float> constant(1000, 0.1f);
    table[0] = {constant.data(), 1000};
    const float dev = TXqAnalyzer::CompressDev(table);
    EXPECT_GE(dev, 0.0f);
    EXPECT_LE(dev, 1e-6f);
    float one = 5;
    table[0] = {&one, 1};
    EXPECT_EQ(TXqAnalyzer::CompressDev(table), 0.0f);
}
