#include "signal/xqMeasIntf.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/stream/filer.h"
#include "signal/tests/testsource.h"
#include "signal/xqFilter.h"

namespace {

const TXqMeasureSourceCapabilities SingleChannel{mscContinuous, mscSingleChannel};

}  // namespace

TEST(XqMeasureLink, AttachAddsTheLinkAndAsksForSettings) {
    TTestSource source;
    source.Configure(1, 100, SingleChannel);
    TRecorder consumer(new TXqMeasureLink(nullptr));
    consumer.Link->SeTXqMeasureSource(&source);
    EXPECT_EQ(consumer.Link->Source(), &source);
    EXPECT_EQ(source.LinkCount(), 1);
    EXPECT_EQ(consumer.SettingsCalls, 1);
    consumer.Link->SeTXqMeasureSource(&source);  // the same source again: nothing
    EXPECT_EQ(consumer.SettingsCalls, 1);
    EXPECT_EQ(source.LinkCount(), 1);
}

TEST(XqMeasureLink, DataAndStateReachTheOwnerHooksInAttachOrder) {
    TTestSource source;
    source.Configure(1, 3, SingleChannel);
    std::vector<int> order;
    TRecorder a(new TXqMeasureLink(nullptr)), b(new TXqMeasureLink(nullptr));
    a.Link->OnStateChanged = [&order](TObject*, TXqMeasureSourceState) { order.push_back(1); };
    b.Link->OnStateChanged = [&order](TObject*, TXqMeasureSourceState) { order.push_back(2); };
    a.Link->SeTXqMeasureSource(&source);
    b.Link->SeTXqMeasureSource(&source);
    std::vector<std::vector<float>> samples{{1, 2, 3}};
    auto block = MakeBlock(samples);
    source.Push(block);
    source.State(mssStop);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    ASSERT_EQ(a.Blocks.size(), 1u);
    EXPECT_EQ(a.Channel(0, 0), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(b.Blocks.size(), 1u);
}

TEST(XqMeasureLink, SourceWithoutValidSettingsIsNotChecked) {
    for (int variant = 0; variant < 2; ++variant) {
        TTestSource source;
        source.Configure(variant == 0 ? 0 : 3, 100, {});  // no channels, or no span
        if (variant == 1) {
            source.S.XSpan = 0;
        }
        TRecorder consumer(new TXqMeasureLinkSingleChannel(nullptr));
        EXPECT_NO_THROW(consumer.Link->SeTXqMeasureSource(&source));
        EXPECT_EQ(consumer.Link->Source(), &source);
        EXPECT_EQ(consumer.SettingsCalls, 0);
    }
}

TEST(XqMeasureLink, KindsCheckTheSource) {
    struct Case {
        const char* kind;
        TXqMeasureSourceCapabilities caps;
        int channels;
        bool fits;
        const char* message;
    };
    const char* single = "Component can process only values from channel 0!";
    const char* value = "Component can process only individual values from channel 0!";
    const char* dual = "Component can process only values from the channels 0 and 1!";
    const Case cases[] = {
        {"channel", SingleChannel, 1, true, single},
        {"channel", SingleChannel, 2, false, single},
        {"channel", {mscSingleChannel}, 1, false, single},
        {"value", {mscContinuous, mscSingleChannel, mscSingleValue}, 1, true, value},
        {"value", SingleChannel, 1, false, value},
        {"dual", {mscContinuous, mscDualChannel}, 2, true, dual},
        {"dual", {mscContinuous, mscDualChannel}, 1, false, dual},
        {"dual", SingleChannel, 2, false, dual},
    };
    for (const Case& c : cases) {
        TTestSource source;
        source.Configure(c.channels, 10, c.caps);
        TXqMeasureLink* link = nullptr;
        if (c.kind[0] == 'c') {
            link = new TXqMeasureLinkSingleChannel(nullptr);
        } else if (c.kind[0] == 'v') {
            link = new TXqMeasureLinkSingleValue(nullptr);
        } else {
            link = new TXqMeasureLinkDualChannel(nullptr);
        }
        TRecorder consumer(link);
        if (c.fits) {
            link->SeTXqMeasureSource(&source);
            EXPECT_EQ(consumer.SettingsCalls, 1) << c.kind;
            EXPECT_EQ(link->Source(), &source);
        } else {
            try {
                link->SeTXqMeasureSource(&source);
                ADD_FAILURE() << "no exception for " << c.kind;
            } catch (const EXqMSIncompatibleSource& e) {
                EXPECT_EQ(e.Message(), c.message);
            }
            EXPECT_EQ(link->Source(), nullptr) << c.kind;
            EXPECT_EQ(source.LinkCount(), 0) << c.kind;
            EXPECT_EQ(consumer.SettingsCalls, 0) << c.kind;
        }
    }
}

TEST(XqMeasureLink, RemovingAndDestroying) {
    TXqMeasureLink never(nullptr);
    TTestSource other;
    other.RemoveMeasureLink(&never);
    EXPECT_EQ(never.Source(), nullptr);

    auto source = std::make_unique<TTestSource>();
    source->Configure(1, 10, SingleChannel);
    TRecorder consumer(new TXqMeasureLink(nullptr));
    consumer.Link->SeTXqMeasureSource(source.get());
    const int calls = consumer.SettingsCalls;
    source.reset();  // the source goes first: the link is detached, the owner not called
    EXPECT_EQ(consumer.Link->Source(), nullptr);
    EXPECT_EQ(consumer.SettingsCalls, calls);

    TTestSource s2;
    {
        TXqMeasureLink shortLived(nullptr);
        shortLived.SeTXqMeasureSource(&s2);
        EXPECT_EQ(s2.LinkCount(), 1);
    }
    EXPECT_EQ(s2.LinkCount(), 0);
}

TEST(XqMeasureLink, Harmonize) {
    TTestSource source;
    TXqMeasureLink a(nullptr), b(nullptr), detached(nullptr);
    a.SeTXqMeasureSource(&source);
    b.SeTXqMeasureSource(&source);
    EXPECT_FALSE(detached.SetHarmonize(true));
    EXPECT_TRUE(a.SetHarmonize(true));
    EXPECT_TRUE(source.GetHarmonizeData(&a));
    EXPECT_FALSE(source.GetHarmonizeData(&b));
    EXPECT_FALSE(source.GetHarmonizeData(&detached));
}

TEST(XqMLSBase, StageCannotFeedItself) {
    TXqIIRFilter a(nullptr), b(nullptr);
    a.SetXqMeasureSource(&a);
    EXPECT_EQ(a.GetXqMeasureSource(), nullptr);
    // the input link attached straight to its own stage stays detached
    a.InputLink()->SeTXqMeasureSource(&a);
    EXPECT_EQ(a.GetXqMeasureSource(), nullptr);
    EXPECT_EQ(a.LinkCount(), 0);
    // a chain A -> B -> A is refused when B is set as A's source
    b.SetXqMeasureSource(&a);
    EXPECT_EQ(b.GetXqMeasureSource(), &a);
    TTestSource source;
    a.SetXqMeasureSource(&source);
    a.SetXqMeasureSource(&b);
    EXPECT_EQ(a.GetXqMeasureSource(), nullptr);
    EXPECT_EQ(source.LinkCount(), 0);
    // A still attaches to other sources afterwards
    a.SetXqMeasureSource(&source);
    EXPECT_EQ(a.GetXqMeasureSource(), &source);
}

TEST(XqMLSBase, StageWithoutInputReportsClearedSettings) {
    TXqIIRFilter stage(nullptr);
    TXqMeasureSourceSettings s;
    s.XSpan = 5;
    s.ChannelCount = 3;
    s.HarmonizedBlockSize = 9;
    stage.GetSettings(s);
    EXPECT_EQ(s.XSpan, 0);
    EXPECT_EQ(s.ChannelCount, 0);
    EXPECT_EQ(s.HarmonizedBlockSize, 0);
    EXPECT_EQ(stage.Version(), "7.0");
}

TEST(XqMLSBase, ChainIsStreamedWithItsReference) {
    TComponent root(nullptr);
    auto* low = new TXqIIRFilter(&root);
    low->SetName("Low");
    auto* fir = new TXqFIRFilter(&root);
    fir->SetName("Fir");
    low->SetCutoffFrequency(0.25f);
    fir->SetXqMeasureSource(low);
    const std::string text = ComponentToText(&root);
    EXPECT_NE(text.find("MeasureSource = Low"), std::string::npos) << text;

    TComponent copy(nullptr);
    ReadComponentTextInto(text, &copy);
    auto* low2 = dynamic_cast<TXqIIRFilter*>(copy.FindComponent("Low"));
    auto* fir2 = dynamic_cast<TXqFIRFilter*>(copy.FindComponent("Fir"));
    ASSERT_NE(low2, nullptr);
    ASSERT_NE(fir2, nullptr);
    EXPECT_EQ(fir2->GetXqMeasureSource(), low2);
    EXPECT_EQ(low2->LinkCount(), 1);
    EXPECT_EQ(low2->CutoffFrequency(), 0.25f);
}
