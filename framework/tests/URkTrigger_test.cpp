#include "framework/URkTrigger.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// A block of owned channels built from sample lists; freed by the fixture.
struct Block {
    TRkShortdefs headers;
    TRkDataDoubleArray data;
    TRkDataDoubleArray time;
    Block(std::vector<std::vector<double>> channels, int timeChannels = 0) {
        for (size_t i = 0; i < channels.size(); ++i) {
            TRkDataDouble d = AllocDataDouble(static_cast<int32_t>(channels[i].size()));
            for (size_t k = 0; k < channels[i].size(); ++k) d.Data[k] = channels[i][k];
            data.push_back(d);
            TRkShortdef h;
            h.Channel = static_cast<int32_t>(i);
            h.XEnd = static_cast<double>(channels[i].size());
            headers.push_back(h);
        }
        for (int t = 0; t < timeChannels; ++t) {
            const int32_t n = channels.empty() ? 0 : static_cast<int32_t>(channels[0].size());
            TRkDataDouble d = AllocDataDouble(n);
            for (int32_t k = 0; k < n; ++k) d.Data[k] = 1000.0 * (t + 1) + k;
            time.push_back(d);
        }
    }
    ~Block() {
        FreeDataDoubleArray(data);
        FreeDataDoubleArray(time);
    }
};

std::vector<double> Range(int from, int to) {
    std::vector<double> v;
    for (int i = from; i <= to; ++i) v.push_back(i);
    return v;
}

struct Captures {
    std::vector<std::vector<double>> first;  // the first data channel of every capture
    std::vector<std::vector<std::vector<double>>> all;
    std::vector<std::vector<double>> firstTime;  // the first time channel of every capture
    void Attach(TRkTrigger& t) {
        t.OnTrigger = [this](const TRkShortdefs&, const TRkDataDoubleArray& data, const TRkDataDoubleArray& time) {
            std::vector<std::vector<double>> capture;
            for (const TRkDataDouble& d : data) capture.emplace_back(d.Data, d.Data + d.Count);
            first.push_back(capture.empty() ? std::vector<double>{} : capture[0]);
            all.push_back(capture);
            firstTime.emplace_back();
            if (!time.empty()) firstTime.back().assign(time[0].Data, time[0].Data + time[0].Count);
        };
    }
};

// Buffers of 6 with a window of 4 before a rising crossing of 50.
void WindowOfFour(TRkTrigger& t) {
    t.SetTriggerType(trtPos);
    t.SetTriggerLimit(50.0f);
    t.SetBufferSize(6);
    t.SetPreTrigger(4);
}

}  // namespace

TEST(Trigger, SettersKeepPreTriggerBelowBufferSize) {
    TRkTrigger t;
    EXPECT_EQ(t.TriggerType(), trtRangeSlope);
    t.SetBufferSize(2);
    EXPECT_EQ(t.BufferSize(), 1024);
    t.SetPreTrigger(150);
    t.SetBufferSize(100);
    EXPECT_EQ(t.PreTrigger(), 99);
    t.SetPreTrigger(2000);
    EXPECT_EQ(t.BufferSize(), 2001);
    EXPECT_EQ(t.PreTrigger(), 2000);
}

TEST(Trigger, NegativeOrLargestPreTriggerIsRefused) {
    TRkTrigger t;
    t.SetBufferSize(4);
    t.SetPreTrigger(2);
    Captures c;
    c.Attach(t);
    for (int refused : {-1, TRkTrigger::MaxBufferSize, std::numeric_limits<int>::max()}) {
        t.SetPreTrigger(refused);
        EXPECT_EQ(t.PreTrigger(), 2);
        EXPECT_EQ(t.BufferSize(), 4);
    }
    for (int refused : {TRkTrigger::MaxBufferSize + 1, std::numeric_limits<int>::max()}) {
        t.SetBufferSize(refused);
        EXPECT_EQ(t.BufferSize(), 4);
    }
    Block b({Range(1, 6)});
    t.ProcessData(b.headers, b.data, b.time);
    ASSERT_EQ(c.first.size(), 1u);
    EXPECT_EQ(c.first[0], (std::vector<double>{1, 2, 3, 4}));
}

TEST(Trigger, FreeRunFillsBuffersFromBlockStartsAndDropsTheRest) {
    TRkTrigger t;
    t.SetBufferSize(4);
    Captures c;
    c.Attach(t);
    Block b1({Range(1, 6)}), b2({Range(7, 8)}), b3({Range(9, 10)});
    t.ProcessData(b1.headers, b1.data, b1.time);
    t.ProcessData(b2.headers, b2.data, b2.time);
    t.ProcessData(b3.headers, b3.data, b3.time);
    ASSERT_EQ(c.first.size(), 2u);
    EXPECT_EQ(c.first[0], (std::vector<double>{1, 2, 3, 4}));  // 5 and 6 dropped
    EXPECT_EQ(c.first[1], (std::vector<double>{7, 8, 9, 10}));
}

// A watched channel without samples (a collector's missing source): a type that watches none runs free
// over the other channels, which are captured, the empty one with nothing of its own; a crossing on it
// is never found.
TEST(Trigger, AWatchedChannelWithoutSamplesRunsFreeUnlessItIsWatchedForACrossing) {
    for (const TRkTriggerType type : {trtOff, trtPos}) {
        TRkTrigger t;
        t.SetTriggerType(type);
        t.SetBufferSize(4);
        Captures c;
        c.Attach(t);
        Block b({{}, Range(1, 6)});
        t.ProcessData(b.headers, b.data, b.time);
        if (type == trtPos) {
            EXPECT_TRUE(c.all.empty());
            continue;
        }
        ASSERT_EQ(c.all.size(), 1u);
        EXPECT_EQ(c.all[0][1], (std::vector<double>{1, 2, 3, 4}));
    }
}

TEST(Trigger, PositiveCrossingWaitsToArmAcrossBlocks) {
    TRkTrigger t;
    t.SetTriggerType(trtPos);
    t.SetBufferSize(3);
    Captures c;
    c.Attach(t);
    Block b1({{5, 4, 3}}), b2({{-1, -2}}), b3({{7, 8, 9, 10}});
    for (Block* b : {&b1, &b2, &b3}) t.ProcessData(b->headers, b->data, b->time);
    ASSERT_EQ(c.first.size(), 1u);
    EXPECT_EQ(c.first[0], (std::vector<double>{7, 8, 9}));
}

TEST(Trigger, PreTriggerWindowEndsWithTheTriggerSample) {
    TRkTrigger t;
    t.SetTriggerType(trtPos);
    t.SetTriggerLimit(0.5f);
    t.SetBufferSize(15);
    t.SetPreTrigger(10);
    Captures c;
    c.Attach(t);
    Block fill({Range(-10, -1)});  // fills the window exactly
    Block trig({{0, 0, 0, 100, 101, 102, 103, 104}});
    Block rest({Range(200, 210)});
    t.ProcessData(fill.headers, fill.data, fill.time);
    EXPECT_EQ(t.GetTriggerState(), xqtsWaitForTrigger);
    t.ProcessData(trig.headers, trig.data, trig.time);
    ASSERT_EQ(c.first.size(), 1u);
    EXPECT_EQ(c.first[0], (std::vector<double>{-7, -6, -5, -4, -3, -2, -1, 0, 0, 0, 100, 101, 102, 103, 104}));
    EXPECT_EQ(t.GetTriggerState(), xqtsFillPreTrigger);
    t.ProcessData(rest.headers, rest.data, rest.time);
    EXPECT_EQ(t.GetTriggerState(), xqtsWaitForTrigger);
}

TEST(Trigger, ShortBlocksKeepTheWindowContiguous) {
    // P = 4, a level never crossed by 1..8 and 9..10, then a block that triggers at its first sample.
    TRkTrigger t;
    WindowOfFour(t);
    Captures c;
    c.Attach(t);
    Block b1({Range(1, 8)}), b2({Range(9, 10)}), empty({std::vector<double>{}}), b3({{99, 98}});
    for (Block* b : {&b1, &b2, &empty, &b3}) t.ProcessData(b->headers, b->data, b->time);
    ASSERT_EQ(c.first.size(), 1u);
    EXPECT_EQ(c.first[0], (std::vector<double>{7, 8, 9, 10, 99, 98}));
}

TEST(Trigger, ShorterChannelsKeepTheirWindowAlignedWithTheWatchedOne) {
    // The watched channel carries 1..10; channel 1 stops after its 8th sample and the time channel
    // after its 9th. The window holds the positions of samples 7..10 in every store.
    TRkTrigger t;
    WindowOfFour(t);
    Captures c;
    c.Attach(t);
    Block b1({Range(1, 10), Range(101, 108)}, 1);
    FreeDataDouble(b1.time[0]);
    b1.time[0] = AllocDataDouble(9);
    for (int k = 0; k < 9; ++k) b1.time[0].Data[k] = 1000.0 + k;
    Block b2({{99, 98}, {199, 198}}, 1);
    t.ProcessData(b1.headers, b1.data, b1.time);
    t.ProcessData(b2.headers, b2.data, b2.time);
    ASSERT_EQ(c.all.size(), 1u);
    EXPECT_EQ(c.all[0][0], (std::vector<double>{7, 8, 9, 10, 99, 98}));
    // Positions the channel has no sample for keep what they held (here the window's first fill).
    EXPECT_EQ(c.all[0][1], (std::vector<double>{107, 108, 103, 104, 199, 198}));
    EXPECT_EQ(c.firstTime[0], (std::vector<double>{1006, 1007, 1008, 1003, 1000, 1001}));
}

TEST(Trigger, SingleShotReportsDoneUntilRestarted) {
    TRkTrigger t;
    t.SetBufferSize(3);
    t.SetSingleShot(true);
    Captures c;
    c.Attach(t);
    Block b({Range(1, 3)});
    t.ProcessData(b.headers, b.data, b.time);
    t.ProcessData(b.headers, b.data, b.time);
    EXPECT_EQ(c.first.size(), 1u);
    EXPECT_EQ(t.GetTriggerState(), xqtsTriggerDone);
    EXPECT_EQ(t.GetTriggerState(), xqtsTriggerDone);
    t.StartSingleShot();
    t.ProcessData(b.headers, b.data, b.time);
    EXPECT_EQ(c.first.size(), 2u);

    TRkTrigger normal;
    normal.SetBufferSize(3);
    normal.ProcessData(b.headers, b.data, b.time);
    EXPECT_EQ(normal.GetTriggerState(), xqtsTriggerDone);
    EXPECT_EQ(normal.GetTriggerState(), xqtsWaitForTrigger);
}

TEST(Trigger, UnevenChannelsAndStoresFollowTheBlock) {
    TRkTrigger t;
    t.SetBufferSize(50);
    Captures c;
    c.Attach(t);
    // Channel 0 holds 100 samples, channel 1 only 40: the long one's capture is complete.
    Block b({Range(1, 100), Range(1, 40), Range(1, 100), Range(1, 100)}, 2);
    t.ProcessData(b.headers, b.data, b.time);
    ASSERT_EQ(c.all.size(), 1u);
    EXPECT_EQ(c.all[0][0], Range(1, 50));
    EXPECT_EQ(std::vector<double>(c.all[0][1].begin(), c.all[0][1].begin() + 40), Range(1, 40));
    EXPECT_EQ(t.TimeStore().size(), 2u);
    Block fewer({Range(1, 100), Range(1, 100), Range(1, 100), Range(1, 100)}, 1);
    t.ProcessData(fewer.headers, fewer.data, fewer.time);
    EXPECT_EQ(t.DataStore().size(), 4u);
    EXPECT_EQ(t.TimeStore().size(), 1u);

    // A watched channel missing from the block is ignored.
    t.SetTriggerChannel(9);
    t.ProcessData(fewer.headers, fewer.data, fewer.time);
    EXPECT_EQ(c.all.size(), 2u);
}

TEST(Trigger, ChartRecorderPassesPiecesUntilStopAndPostTrigger) {
    TRkTrigger t;
    t.SetTriggerMode(tmChartRecorder);
    t.SetStopTriggerType(trtPos);
    t.SetStopTriggerLimit(5.0f);
    t.SetStopTriggerChannel(1);
    t.SetPostTrigger(2);
    Captures c;
    c.Attach(t);
    int starts = 0, stops = 0;
    t.OnStartTrigger = [&](TObject*) { ++starts; };
    t.OnStopTrigger = [&](TObject*) { ++stops; };
    // Stop channel: low, then crosses 5 at the third sample of the second block.
    Block b1({Range(1, 3), {0, 0, 0}}), b2({Range(4, 9), {1, 2, 9, 9, 9, 9}});
    t.ProcessData(b1.headers, b1.data, b1.time);
    t.ProcessData(b2.headers, b2.data, b2.time);
    // The free-running start condition starts the next recording at once with the block's last sample.
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(stops, 1);
    ASSERT_EQ(c.first.size(), 3u);
    EXPECT_EQ(c.first[0], Range(1, 3));
    EXPECT_EQ(c.first[1], Range(4, 8));  // up to the stop sample 6 plus two post-trigger samples
    EXPECT_EQ(c.first[2], (std::vector<double>{9}));

    // A stop channel outside the block finds no stop: the whole block is passed on and the
    // recording goes on.
    TRkTrigger u;
    u.SetTriggerMode(tmChartRecorder);
    u.SetStopTriggerChannel(9);
    Captures uc;
    uc.Attach(u);
    int uStops = 0;
    u.OnStopTrigger = [&](TObject*) { ++uStops; };
    Block one({Range(1, 5)});
    u.ProcessData(one.headers, one.data, one.time);
    u.ProcessData(one.headers, one.data, one.time);
    ASSERT_EQ(uc.first.size(), 2u);
    EXPECT_EQ(uc.first[0], Range(1, 5));
    EXPECT_EQ(uc.first[1], Range(1, 5));
    EXPECT_EQ(uStops, 0);
    EXPECT_EQ(u.GetTriggerState(), xqtsFillTrigger);
}
