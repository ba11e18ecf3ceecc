/*
 * Exercises who frees sample blocks passed through SendData, how the channel and property lists
 * treat odd input, and how the timer thread wakes and stops. The Module subclass fills in two
 * overrides so that the base class can be created, and each test builds its own instance.
 */
#include "framework/UQvRkModule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
struct Module : TQvRkModule {
    void CreateItemDefinitions(uint32_t& NextHandle) override { ++NextHandle; }
    void InstallWnd() override { WndInstalled = true; }
};

// Polls at 1 ms steps for at most 2000 rounds and returns either way, so the caller has to assert
// the condition afterwards.
void WaitUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
}  // namespace

TEST(RkModule, SendDataWithoutReceiverFreesTheBlock) {
    Module m;
    for (int i = 0; i < 1000; ++i) {
        TRkShortdefs headers(2);
        TRkDataDoubleArray data{AllocDataDouble(64), AllocDataDouble(64)};
        TRkDataDoubleArray time{AllocDataDouble(64)};
        // With no OnData set, SendData releases the blocks itself and clears the caller's elements
        // in place: Data becomes null and Count 0, so nothing is left to free.
        m.SendData(headers, data, time, 0.0);
        EXPECT_EQ(data[0].Data, nullptr);
        EXPECT_EQ(time[0].Count, 0);
    }
    int received = 0;
    m.OnData = [&](TObject* sender, const TRkShortdefs&, TRkDataDoubleArray& data, TRkDataDoubleArray& time, double) {
        EXPECT_EQ(sender, &m);
        ++received;
        // Once a receiver is set, freeing both arrays falls to it, including an empty one such as
        // time below.
        FreeDataDoubleArray(data);
        FreeDataDoubleArray(time);
    };
    TRkDataDoubleArray data{AllocDataDouble(4)}, time;
    m.SendData({}, data, time, 0.0);
    EXPECT_EQ(received, 1);
}

TEST(RkModule, ChannelList) {
    Module m;
    auto* info = new TXqMSExChannelInformation;
    info->OrigName = "AIN0";
    m.AddChannel(info);
    TXqMSExChannelInformation update;
    update.Name = "Pressure";
    update.OrigName = "other";
    update.Gain = 4;
    update.Scale = 2.0;
    m.UpdateChannelInformation(0, update);
    m.UpdateChannelInformation(1, update);  // index equal to the count: nothing
    EXPECT_EQ(m.GetChannelList(0)->Name, "Pressure");
    EXPECT_EQ(m.GetChannelList(0)->OrigName, "AIN0");
    EXPECT_EQ(m.GetChannelList(0)->Gain, 4);
    EXPECT_EQ(m.GetChannelListCount(), 1);
    EXPECT_THROW(m.GetChannelList(1), EListError);
    m.AddProperty("Rate", "Rate", xqvtDouble, Null(), nullptr);
    m.AddProperty("Rate", "Rate", xqvtDouble, Null(), nullptr);  // names are not checked
    EXPECT_EQ(m.GetProperties().size(), 2u);
}

TEST(TimerThread, EventWakesOnceAndTerminateCallsOnceMore) {
    std::atomic<int> calls{0};
    auto* t = New<THVKTimerThread>();
    t->SetOnAsyncTimer([&] { ++calls; });
    t->Event().SetEvent();
    t->Event().SetEvent();  // auto-reset: both before the worker ran count at least once, at most twice
    WaitUntil([&] { return calls.load() >= 1; });
    // Gives a possible second wake time to finish, so that the count taken next stays still until
    // Terminate.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int before = calls.load();
    EXPECT_GE(before, 1);
    EXPECT_LE(before, 2);
    t->Terminate();
    // The count may only be compared after the worker has ended; a count of 2 before must then
    // read 3.
    t->WaitFor();
    EXPECT_EQ(calls.load(), before + 1);
    delete t;

    // Freed while it waits: ends cleanly.
    auto* idle = New<THVKTimerThread>();
    delete idle;
}
