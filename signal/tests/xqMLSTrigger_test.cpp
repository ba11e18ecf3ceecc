#include "signal/xqMLSTrigger.h"

#include <gtest/gtest.h>

#include <limits>

#include "signal/tests/testsource.h"

namespace {

struct TriggerRig {
    TriggerRig() : out(new TXqMeasureLink(nullptr)) {
        source.Configure(3, 6, {mscContinuous});
        trigger.SetXqMeasureSource(&source);
        out.Link->SeTXqMeasureSource(&trigger);
    }
    void Push(std::vector<std::vector<float>> channels) {
        auto block = MakeBlock(channels);
        source.Push(block);
    }
    TTestSource source;
    TXqMLSTrigger trigger{nullptr};
    TRecorder out;
};

}  // namespace

TEST(XqMLSTrigger, Defaults) {
    TXqMLSTrigger t(nullptr);
    EXPECT_EQ(t.TriggerType(), trtRangeSlope);
    EXPECT_EQ(t.TriggerLimit(), 0.0f);
    EXPECT_EQ(t.TriggerLimitHigh(), 0.01f);
    EXPECT_EQ(t.TriggerSlope(), 0.01f);
    EXPECT_EQ(t.BufferSize(), 1024);
    EXPECT_EQ(t.PreTrigger(), 0);
    EXPECT_EQ(t.Version(), "7.0");
}

TEST(XqMLSTrigger, RisingLevelCapturesAndLeavesTheRest) {
    TriggerRig rig;
    rig.trigger.SetBufferSize(4);
    rig.trigger.SetTriggerType(trtPos);
    rig.trigger.SetTriggerLimit(0.5f);
    std::vector<TXqDescArraySingle> seen;
    rig.trigger.OnTrigger = [&seen](TXqDescArraySingle& d) { seen.push_back(d); };
    rig.Push({{0, 1, 2, 3, 4, 5}});
    ASSERT_EQ(rig.out.Blocks.size(), 1u);
    EXPECT_EQ(rig.out.Channel(0, 0), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(seen.size(), 1u);  // OnTrigger before the links
    EXPECT_EQ(rig.trigger.GetTriggerState(), xqtsTriggerDone);
    EXPECT_EQ(rig.trigger.GetTriggerState(), xqtsWaitForTrigger);
}

TEST(XqMLSTrigger, CrossingOnTheLastSampleStartsACapture) {
    TriggerRig rig;
    rig.trigger.SetBufferSize(3);
    rig.trigger.SetTriggerType(trtPos);
    rig.trigger.SetTriggerLimit(0.5f);
    rig.Push({{0, 0, 0, 1}});
    EXPECT_EQ(rig.trigger.GetTriggerState(), xqtsFillTrigger);
    rig.Push({{7, 8, 9}});
    ASSERT_EQ(rig.out.Blocks.size(), 1u);
    EXPECT_EQ(rig.out.Channel(0, 0), (std::vector<float>{1, 7, 8}));
}

TEST(XqMLSTrigger, PreTriggerKeepsTheNewestSamples) {
    TriggerRig rig;
    rig.trigger.SetBufferSize(5);
    rig.trigger.SetPreTrigger(3);
    rig.trigger.SetTriggerType(trtPos);
    rig.trigger.SetTriggerLimit(10.0f);
    rig.Push({{1, 2}});
    EXPECT_EQ(rig.trigger.GetTriggerState(), xqtsFillPreTrigger);
    rig.Push({{3, 4}});
    EXPECT_EQ(std::vector<float>(rig.trigger.CaptureBuffer(0).begin(), rig.trigger.CaptureBuffer(0).begin() + 3),
              (std::vector<float>{2, 3, 4}));
    EXPECT_EQ(rig.trigger.GetTriggerState(), xqtsWaitForTrigger);
    rig.Push({{5, 20, 21, 22}});  // trigger at 20, one sample of this block before it
    ASSERT_EQ(rig.out.Blocks.size(), 1u);
    EXPECT_EQ(rig.out.Channel(0, 0), (std::vector<float>{3, 4, 5, 20, 21}));
    rig.Push({{30, 31, 32, 33, 34, 35, 36}});  // not found: the last three samples stay
    EXPECT_EQ(std::vector<float>(rig.trigger.CaptureBuffer(0).begin(), rig.trigger.CaptureBuffer(0).begin() + 3),
              (std::vector<float>{34, 35, 36}));
    rig.Push({{1, 2, 3, 4, 50, 60, 70}});  // trigger far from the scan start
    ASSERT_EQ(rig.out.Blocks.size(), 2u);
    EXPECT_EQ(rig.out.Channel(1, 0), (std::vector<float>{2, 3, 4, 50, 60}));
}

TEST(XqMLSTrigger, BufferSizeAndPreTriggerRules) {
    TXqMLSTrigger t(nullptr);
    t.SetBufferSize(2);
    EXPECT_EQ(t.BufferSize(), 1024);
    t.SetPreTrigger(20);
    t.SetBufferSize(10);
    EXPECT_EQ(t.PreTrigger(), 9);
    t.SetPreTrigger(10);
    EXPECT_EQ(t.BufferSize(), 11);
    for (int refused : {-1, TXqMLSTrigger::MaxBufferSize, std::numeric_limits<int>::max()}) {
        t.SetPreTrigger(refused);
        EXPECT_EQ(t.PreTrigger(), 10);
    }
    for (int refused : {TXqMLSTrigger::MaxBufferSize + 1, std::numeric_limits<int>::max()}) {
        t.SetBufferSize(refused);
        EXPECT_EQ(t.BufferSize(), 11);
    }
    t.SetTriggerChannel(65);
    EXPECT_EQ(t.TriggerChannel(), 0);
}

TEST(XqMLSTrigger, NegativePreTriggerIgnoredAndLevelCaptureStillWorks) {
    TriggerRig rig;
    rig.trigger.SetPreTrigger(-1);
    EXPECT_EQ(rig.trigger.PreTrigger(), 0);
    rig.trigger.SetBufferSize(4);
    rig.trigger.SetTriggerType(trtPos);
    rig.trigger.SetTriggerLimit(0.5f);
    rig.Push({{0, 1, 2, 3, 4, 5}});
    ASSERT_EQ(rig.out.Blocks.size(), 1u);
    EXPECT_EQ(rig.out.Channel(0, 0), (std::vector<float>{1, 2, 3, 4}));
}

TEST(XqMLSTrigger, OffCapturesFromTheFirstSample) {
    TriggerRig rig;
    rig.trigger.SetBufferSize(3);
    rig.trigger.SetTriggerType(trtOff);
    rig.Push({{9, 8, 7, 6}});
    ASSERT_EQ(rig.out.Blocks.size(), 1u);
    EXPECT_EQ(rig.out.Channel(0, 0), (std::vector<float>{9, 8, 7}));
}

TEST(XqMLSTrigger, SlopeTypes) {
    struct Case {
        TXqTriggerType type;
        float limit, high, slope;
        std::vector<float> samples;
        float expectedFirst;
    };
    const Case cases[] = {
        // rising through the range 0 .. 0.01 with a step of at least 0.01 from the previous sample
        {trtRangeSlope, 0.0f, 0.01f, 0.01f, {-1, -0.5f, 0.005f, 0.2f}, 0.005f},
        {trtRangeSlope, 0.0f, 1.0f, -0.1f, {0.95f, 0.97f, 0.5f, 0.4f}, 0.5f},  // a negative slope: falling
        {trtPosSlope, 0.5f, 0, 0.3f, {0.9f, 0.1f, 0.45f, 0.6f, 1.2f}, 1.2f},  // 0.9 skipped; 0.6 rises too little
        {trtNegSlope, 0.0f, 0, -0.5f, {0.2f, -0.1f, -0.2f, -1, -3}, -1},
        {trtNeg, 0.0f, 0, 0, {-1, -2, 3, -4, -5}, -4},
    };
    for (const Case& c : cases) {
        TriggerRig rig;
        rig.trigger.SetBufferSize(3);
        rig.trigger.SetTriggerType(c.type);
        rig.trigger.SetTriggerLimit(c.limit);
        rig.trigger.SetTriggerLimitHigh(c.high);
        rig.trigger.SetTriggerSlope(c.slope);
        rig.trigger.Reset();
        rig.Push({c.samples, {}, {}});
        rig.Push({{100, 101, 102}});
        ASSERT_FALSE(rig.out.Blocks.empty()) << c.type;
        EXPECT_EQ(rig.out.Channel(0, 0).front(), c.expectedFirst) << c.type;
    }
}

TEST(XqMLSTrigger, SingleShotAndRearming) {
    TriggerRig rig;
    rig.trigger.SetBufferSize(3);
    rig.trigger.SetTriggerType(trtOff);
    rig.trigger.SetSingleShot(true);
    rig.Push({{1, 2, 3}});
    rig.Push({{4, 5, 6}});
    EXPECT_EQ(rig.out.Blocks.size(), 1u);
    EXPECT_EQ(rig.trigger.GetTriggerState(), xqtsTriggerDone);
    EXPECT_EQ(rig.trigger.GetTriggerState(), xqtsTriggerDone);
    rig.trigger.StartSingleShot();
    rig.Push({{7, 8, 9}});
    EXPECT_EQ(rig.out.Blocks.size(), 2u);
    rig.source.State(mssStop);  // a stop re-arms too, and is not passed on
    rig.Push({{1, 1, 1}});
    EXPECT_EQ(rig.out.Blocks.size(), 3u);
    EXPECT_TRUE(rig.out.States.empty());
}

TEST(XqMLSTrigger, ChannelsOfDifferentLengths) {
    TriggerRig rig;
    rig.trigger.SetBufferSize(6);
    rig.trigger.SetTriggerType(trtOff);
    std::vector<float> longer(20, 7.0f);
    rig.Push({{1, 2, 3, 4, 5, 6}, {10, 20, 30}, longer});
    ASSERT_EQ(rig.out.Blocks.size(), 1u);
    EXPECT_EQ(rig.out.Channel(0, 1), (std::vector<float>{10, 20, 30, 0, 0, 0}));
    EXPECT_EQ(rig.out.Channel(0, 2), std::vector<float>(6, 7.0f));
}

TEST(XqMLSTrigger, ChannelThatStopsCarryingIsDropped) {
    TriggerRig rig;
    rig.trigger.SetBufferSize(3);
    rig.trigger.SetTriggerType(trtOff);
    rig.Push({{1, 2, 3}, {4, 5, 6}});
    EXPECT_EQ(rig.out.Channel(0, 1), (std::vector<float>{4, 5, 6}));
    rig.Push({{7, 8, 9}});
    ASSERT_EQ(rig.out.Blocks.size(), 2u);
    EXPECT_EQ(rig.out.Channel(1, 0), (std::vector<float>{7, 8, 9}));
    EXPECT_TRUE(rig.out.Channel(1, 1).empty());
}

TEST(XqMLSTrigger, SettingsAndRefusal) {
    TriggerRig rig;
    rig.source.S.XSpan = 2.0L;
    rig.source.S.BlockSize = 100;
    rig.trigger.SetBufferSize(50);
    TXqMeasureSourceSettings s;
    rig.trigger.GetSettings(s);
    EXPECT_DOUBLE_EQ(static_cast<double>(s.XSpan), 1.0);
    TTestSource stopped;
    stopped.Configure(1, 10, {mscSingleChannel});
    TXqMLSTrigger t(nullptr);
    try {
        t.SetXqMeasureSource(&stopped);
        ADD_FAILURE();
    } catch (const EXqMSIncompatibleSource& e) {
        EXPECT_EQ(e.Message(), "Trigger: Component needs continuous operation.");
    }
    EXPECT_EQ(t.GetXqMeasureSource(), nullptr);
}

TEST(XqMLSTrigger, BlocksWithoutTriggerChannelAreIgnored) {
    TriggerRig rig;
    rig.trigger.SetBufferSize(3);
    rig.trigger.SetTriggerType(trtOff);
    rig.trigger.SetTriggerChannel(2);
    rig.Push({{1, 2, 3}});
    EXPECT_TRUE(rig.out.Blocks.empty());
}
