#include "toolkit/UMMTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/application.h"

namespace {

// A timer service whose clock and events the test drives; it records resolution requests.
class TFakeService : public TMMTimerService {
public:
    struct TEvent {
        uint32_t Delay;
        TMMTimerCallback Callback;
        uintptr_t User;
        bool Periodic;
    };
    uint32_t CapsResult = TIMERR_NOERROR;
    uint32_t Now = 1000;
    std::vector<std::string> Periods;  // "begin 1", "end 1", ...
    std::map<uint32_t, TEvent> Events;
    uint32_t LastId = 0;
    int Created = 0;

    uint32_t GetDevCaps(uint32_t& MinPeriod, uint32_t& MaxPeriod) override {
        MinPeriod = 1;
        MaxPeriod = 100;
        return CapsResult;
    }
    uint32_t BeginPeriod(uint32_t Period) override {
        Periods.push_back("begin " + std::to_string(Period));
        return Period >= 1 ? TIMERR_NOERROR : TIMERR_NOCANDO;
    }
    uint32_t EndPeriod(uint32_t Period) override {
        Periods.push_back("end " + std::to_string(Period));
        return TIMERR_NOERROR;
    }
    uint32_t SetEvent(uint32_t Delay, uint32_t, TMMTimerCallback Callback, uintptr_t User, bool Periodic) override {
        ++Created;
        Events[++LastId] = TEvent{Delay, Callback, User, Periodic};
        return LastId;
    }
    uint32_t KillEvent(uint32_t Id) override { return Events.erase(Id) ? TIMERR_NOERROR : TIMERR_NOCANDO; }
    uint32_t GetTime() override { return Now; }

    // The system timer fires the one event there is (a one-shot event is gone afterwards).
    void Fire() {
        ASSERT_EQ(Events.size(), 1u);
        auto it = Events.begin();
        const uint32_t id = it->first;
        const TEvent e = it->second;
        if (!e.Periodic) Events.erase(it);
        e.Callback(id, e.User);
    }
    uint32_t Delay() const { return Events.empty() ? 0 : Events.begin()->second.Delay; }
};

class MMTimer : public ::testing::Test {
protected:
    void SetUp() override {
        Application->ProcessMessages();
        SetMMTimerService(&Fake);
    }
    void TearDown() override {
        Application->ProcessMessages();
        SetMMTimerService(nullptr);
    }
    // One tick posted now and handled `lag` ms later.
    void TickHandledAfter(uint32_t lag) {
        Fake.Fire();
        Fake.Now += lag;
        Application->ProcessMessages();
    }
    TFakeService Fake;
};

struct TTestTimer : TMMTimer {
    using TMMTimer::TMMTimer;
    using TMMTimer::FLateCount;
};

}  // namespace

TEST_F(MMTimer, ConstructionAndIntervalLimits) {
    TMMTimer t(nullptr);
    EXPECT_EQ(t.Interval(), 1000u);
    EXPECT_FALSE(t.Enabled());
    EXPECT_EQ(t.Kind(), tkPeriodic);
    EXPECT_EQ(t.Period(), 1u);
    EXPECT_EQ(t.MinPeriod(), 1u);
    EXPECT_EQ(t.MaxPeriod(), 100u);
    EXPECT_EQ(t.Elapsed(false), 0u);
    for (uint32_t v : {0u, 1u, 4u}) {
        t.SetInterval(v);
        EXPECT_EQ(t.Interval(), 5u) << v;
    }
    t.SetInterval(0x80000000u);  // negative as a signed number
    EXPECT_EQ(t.Interval(), 5u);
}

TEST_F(MMTimer, CapabilitiesWithABadStructureLeavePeriodAndResolutionAtZero) {
    Fake.CapsResult = TIMERR_STRUCT;
    TMMTimer t(nullptr);
    EXPECT_EQ(t.Period(), 0u);
    t.SetEnabled(true);  // begin-period 0 fails: no event, no ticks, still enabled
    EXPECT_TRUE(t.Enabled());
    EXPECT_FALSE(t.Running());
    EXPECT_EQ(Fake.Created, 0);
}

TEST_F(MMTimer, TicksCallOnTimerOnTheUIThreadWithAtMostOnePending) {
    TMMTimer t(nullptr);
    int ticks = 0;
    t.OnTimer = [&](TObject* sender) {
        EXPECT_EQ(sender, &t);
        EXPECT_TRUE(Application->IsUIThread());
        ++ticks;
    };
    t.SetInterval(10);
    t.SetEnabled(true);
    EXPECT_EQ(Fake.Delay(), 10u);
    Fake.Fire();
    Fake.Fire();  // dropped: one is still waiting
    EXPECT_EQ(t.PendingCount(), 1);
    Application->ProcessMessages();
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(t.PendingCount(), 0);
    Fake.Now += 7;
    EXPECT_EQ(t.Elapsed(true), 7u);
    EXPECT_EQ(t.Elapsed(false), 0u);
}

TEST_F(MMTimer, LastingLatenessStretchesTheIntervalAtThe501stTick) {
    TMMTimer t(nullptr);
    t.SetInterval(10);
    t.SetEnabled(true);
    for (int i = 1; i <= 500; ++i) {
        TickHandledAfter(30);
        ASSERT_EQ(t.LateCount(), i);
        ASSERT_EQ(t.Interval(), 10u);
    }
    const int created = Fake.Created;
    TickHandledAfter(30);
    EXPECT_EQ(t.LateCount(), 501);
    EXPECT_EQ(t.Interval(), 30u);
    EXPECT_EQ(Fake.Created, created + 1);  // restarted with the new interval
    EXPECT_EQ(Fake.Delay(), 30u);
    TickHandledAfter(0);
    EXPECT_EQ(t.LateCount(), 0);
    EXPECT_EQ(t.Interval(), 30u);
}

TEST_F(MMTimer, LongIntervalsChangeOnlyAfterSixLateTicks) {
    TMMTimer t(nullptr);
    t.SetEnabled(true);
    for (int i = 1; i <= 5; ++i) {
        TickHandledAfter(1500);
        EXPECT_EQ(t.LateCount(), i);
        EXPECT_EQ(t.Interval(), 1000u);
    }
    TickHandledAfter(1500);
    EXPECT_EQ(t.Interval(), 1500u);
}

TEST_F(MMTimer, DisablingWhileATickWaitsSkipsOnTimerButKeepsTheLagRule) {
    TMMTimer t(nullptr);
    int ticks = 0;
    t.OnTimer = [&](TObject*) { ++ticks; };
    t.SetInterval(10);
    t.SetEnabled(true);
    Fake.Fire();
    t.SetEnabled(false);
    Fake.Now += 30;
    Application->ProcessMessages();
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(t.LateCount(), 1);
    EXPECT_TRUE(Fake.Events.empty());
}

TEST_F(MMTimer, EnablingClearsThePendingCountAndTheWaitingTickStillCallsOnTimerOnce) {
    TMMTimer t(nullptr);
    int ticks = 0;
    t.OnTimer = [&](TObject*) { ++ticks; };
    t.SetEnabled(true);
    Fake.Fire();
    EXPECT_EQ(t.PendingCount(), 1);
    t.SetEnabled(true);
    EXPECT_EQ(t.PendingCount(), 0);
    Application->ProcessMessages();
    EXPECT_EQ(ticks, 1);
}

TEST_F(MMTimer, AFailingHandlerDoesNotStopTheTimer) {
    TMMTimer t(nullptr);
    int ticks = 0;
    t.OnTimer = [&](TObject*) {
        ++ticks;
        throw std::runtime_error("handler failed");
    };
    t.SetEnabled(true);
    TickHandledAfter(0);
    TickHandledAfter(0);
    EXPECT_EQ(ticks, 2);
    EXPECT_TRUE(t.Running());
}

TEST_F(MMTimer, AOneShotTimerFiresOnceAndCanStartAgain) {
    TMMTimer t(nullptr);
    int ticks = 0;
    t.OnTimer = [&](TObject*) { ++ticks; };
    t.SetKind(tkOneShot);
    t.SetEnabled(true);
    TickHandledAfter(0);
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(Fake.Events.empty());
    t.SetEnabled(false);
    t.SetEnabled(true);
    TickHandledAfter(0);
    EXPECT_EQ(ticks, 2);
    t.SetEnabled(false);
    EXPECT_EQ(Fake.Periods, (std::vector<std::string>{"begin 1", "end 1", "begin 1", "end 1"}));
}

TEST_F(MMTimer, StopEndsThePeriodItBeganAndANewPeriodBeginsAtTheNextStart) {
    TMMTimer t(nullptr);
    t.SetPeriod(5);  // not running: ignored
    EXPECT_EQ(t.Period(), 1u);
    t.SetEnabled(true);
    t.SetPeriod(500);  // beyond MaxPeriod: ignored
    t.SetPeriod(5);
    t.SetEnabled(false);
    t.SetEnabled(true);
    t.SetEnabled(false);
    EXPECT_EQ(Fake.Periods, (std::vector<std::string>{"begin 1", "end 1", "begin 5", "end 5"}));
}

TEST_F(MMTimer, TheLateCountStopsAtItsMaximumAndStillStretches) {
    TTestTimer t(nullptr);
    t.SetInterval(5000);
    t.SetEnabled(true);
    t.FLateCount = std::numeric_limits<int32_t>::max() - 1;
    TickHandledAfter(6000);
    EXPECT_EQ(t.LateCount(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(t.Interval(), 6000u);
    TickHandledAfter(7000);
    EXPECT_EQ(t.LateCount(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(t.Interval(), 7000u);
}

TEST_F(MMTimer, ATimerFreedWhileATickWaitsIsNeverTouched) {
    auto* t = new TMMTimer(nullptr);
    int ticks = 0;
    t->OnTimer = [&](TObject*) { ++ticks; };
    t->SetEnabled(true);
    const auto event = Fake.Events.begin()->second;
    const uint32_t id = Fake.Events.begin()->first;
    Fake.Fire();
    delete t;
    event.Callback(id, event.User);  // a late call of the system timer for the freed timer
    Application->ProcessMessages();
    EXPECT_EQ(ticks, 0);
}

TEST_F(MMTimer, ATickQueuedForAFreedTimerNeverReachesANewTimerAtTheSameAddress) {
    alignas(TMMTimer) unsigned char storage[sizeof(TMMTimer)];
    auto* old = new (storage) TMMTimer(nullptr);
    old->SetEnabled(true);
    Fake.Fire();  // its tick waits in the queue
    old->~TMMTimer();
    auto* renewed = new (storage) TMMTimer(nullptr);
    int ticks = 0;
    renewed->OnTimer = [&](TObject*) { ++ticks; };
    renewed->SetEnabled(true);
    Application->ProcessMessages();
    EXPECT_EQ(ticks, 0);
    Fake.Fire();
    Application->ProcessMessages();
    EXPECT_EQ(ticks, 1);
    renewed->~TMMTimer();
}

TEST_F(MMTimer, AHandlerThatFreesItsTimerEndsTheTickCleanly) {
    auto* t = new TMMTimer(nullptr);
    t->SetInterval(10);
    t->OnTimer = [](TObject* sender) { delete static_cast<TMMTimer*>(sender); };
    t->SetEnabled(true);
    TickHandledAfter(100);
    EXPECT_TRUE(Fake.Events.empty());
}

TEST(MMTimerWindow, OneHiddenWindowReceivesTheTicks) {
    HWND wnd = MMTimerWindowHandle();
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(FindWindow("", "MMTimerMsgWindow"), wnd);
    EXPECT_EQ(GetClassName(wnd), "TMMTimerMsgWindow");
    EXPECT_EQ(WM_MMTIMER, 1224u);
    // A tick for something that is not a live timer is ignored.
    EXPECT_TRUE(PostMessage(wnd, WM_MMTIMER, 12345, 0));
    Application->ProcessMessages();
}

TEST(MMTimerThread, RealTicksArriveAndStopWithEnabled) {
    TMMTimer t(nullptr);
    int ticks = 0;
    t.OnTimer = [&](TObject*) { ++ticks; };
    t.SetInterval(5);
    t.SetEnabled(true);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (ticks < 3 && std::chrono::steady_clock::now() < until) {
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GE(ticks, 3);
    t.SetEnabled(false);
    const int atStop = ticks;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    Application->ProcessMessages();
    EXPECT_EQ(ticks, atStop);
}
