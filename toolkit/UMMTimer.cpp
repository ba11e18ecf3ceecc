#include "toolkit/UMMTimer.h"

#include <chrono>
#include <condition_variable>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/ui/application.h"
#include "platform/ui/controls.h"

namespace {

// The default service: one thread runs every event on the steady clock.
class TThreadTimerService : public TMMTimerService {
public:
    ~TThreadTimerService() override {
        {
            std::lock_guard<std::mutex> g(FLock);
            FStop = true;
            FWake.notify_all();
        }
        if (FThread.joinable()) FThread.join();
    }

    uint32_t GetDevCaps(uint32_t& MinPeriod, uint32_t& MaxPeriod) override {
        MinPeriod = 1;
        MaxPeriod = 1000000;
        return TIMERR_NOERROR;
    }
    uint32_t BeginPeriod(uint32_t Period) override {
        return Period >= 1 && Period <= 1000000 ? TIMERR_NOERROR : TIMERR_NOCANDO;
    }
    uint32_t EndPeriod(uint32_t Period) override { return BeginPeriod(Period); }

    uint32_t SetEvent(uint32_t Delay, uint32_t, TMMTimerCallback Callback, uintptr_t User, bool Periodic) override {
        if (!Callback || Delay == 0) return 0;
        std::lock_guard<std::mutex> g(FLock);
        if (!FThread.joinable()) FThread = std::thread([this] { Loop(); });
        const uint32_t id = ++FLastId;
        FEvents[id] = TEvent{Clock::now() + std::chrono::milliseconds(Delay), Delay, Periodic, Callback, User};
        FWake.notify_all();
        return id;
    }

    uint32_t KillEvent(uint32_t Id) override {
        std::lock_guard<std::mutex> g(FLock);
        return FEvents.erase(Id) ? TIMERR_NOERROR : TIMERR_NOCANDO;
    }

    uint32_t GetTime() override {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - FEpoch).count();
        return static_cast<uint32_t>(static_cast<uint64_t>(ms));
    }

private:
    using Clock = std::chrono::steady_clock;
    struct TEvent {
        Clock::time_point Due;
        uint32_t Delay;
        bool Periodic;
        TMMTimerCallback Callback;
        uintptr_t User;
    };

    void Loop() {
        std::unique_lock<std::mutex> g(FLock);
        while (!FStop) {
            if (FEvents.empty()) {
                FWake.wait(g);
                continue;
            }
            auto next = FEvents.begin();
            for (auto it = FEvents.begin(); it != FEvents.end(); ++it) {
                if (it->second.Due < next->second.Due) next = it;
            }
            const auto now = Clock::now();
            if (next->second.Due > now) {
                const Clock::time_point due = next->second.Due;  // the event may go while we wait
                FWake.wait_until(g, due);
                continue;
            }
            const uint32_t id = next->first;
            const TEvent fired = next->second;
            if (fired.Periodic) {
                // A late thread does not catch up with a burst of ticks.
                next->second.Due = std::max(fired.Due + std::chrono::milliseconds(fired.Delay), now);
            } else {
                FEvents.erase(next);
            }
            g.unlock();
            fired.Callback(id, fired.User);
            g.lock();
        }
    }

    const Clock::time_point FEpoch = Clock::now();
    std::mutex FLock;
    std::condition_variable FWake;
    std::map<uint32_t, TEvent> FEvents;
    uint32_t FLastId = 0;
    bool FStop = false;
    std::thread FThread;  // last: it stops before the members it uses go
};

TMMTimerService*& InjectedService() {
    static TMMTimerService* service = nullptr;
    return service;
}

// The hidden window shared by all timers.
class TMMTimerMsgWindow : public TWinControl {
    QV_CLASS(TMMTimerMsgWindow, TWinControl)
public:
    explicit TMMTimerMsgWindow(TComponent* AOwner) : TWinControl(AOwner) {
        SetName("MMTimerMsgWindow");
        SetText("MMTimerMsgWindow");
        SetVisible(false);
        HandleNeeded();
    }
    void WndProc(TMessage& Message) override;
};

}  // namespace

// The timers that are alive, by their tick id; the timer thread and the hidden window act only on
// these. Ids are never reused, so a tick still queued for a freed timer never reaches a new timer
// that took over its address.
struct TMMTimerRegistry {
    static std::mutex& Lock() {
        static std::mutex lock;
        return lock;
    }
    static std::map<uintptr_t, TMMTimer*>& Live() {
        static std::map<uintptr_t, TMMTimer*> live;
        return live;
    }
    // Under Lock().
    static uintptr_t Add(TMMTimer* timer) {
        static uintptr_t lastId = 0;
        Live()[++lastId] = timer;
        return lastId;
    }
    // Under Lock(); nullptr for an id that names no live timer.
    static TMMTimer* Find(uintptr_t id) {
        auto it = Live().find(id);
        return it == Live().end() ? nullptr : it->second;
    }
    static bool IsLive(uintptr_t id) {
        std::lock_guard<std::mutex> g(Lock());
        return Find(id) != nullptr;
    }
    static void Tick(TMMTimer* timer, uint32_t postTime) { timer->HandleTick(postTime); }
};

namespace {

// Created when the library loads, freed when it unloads.
std::unique_ptr<TMMTimerMsgWindow> MsgWindow = std::make_unique<TMMTimerMsgWindow>(nullptr);
std::atomic<HWND> MsgWindowHandle{MsgWindow->Handle()};

void TMMTimerMsgWindow::WndProc(TMessage& Message) {
    if (Message.Msg != WM_MMTIMER) {
        TWinControl::WndProc(Message);
        return;
    }
    TMMTimer* timer;
    {
        std::lock_guard<std::mutex> g(TMMTimerRegistry::Lock());
        timer = TMMTimerRegistry::Find(static_cast<uintptr_t>(Message.WParam));
    }
    if (timer) TMMTimerRegistry::Tick(timer, static_cast<uint32_t>(Message.LParam));
}

}  // namespace

TMMTimerService& MMTimerService() {
    static TThreadTimerService standard;
    TMMTimerService* injected = InjectedService();
    return injected ? *injected : standard;
}

void SetMMTimerService(TMMTimerService* Service) { InjectedService() = Service; }

HWND MMTimerWindowHandle() { return MsgWindowHandle.load(); }

TMMTimer::TMMTimer(TComponent* AOwner) : TComponent(AOwner) {
    uint32_t minPeriod = 0;
    uint32_t maxPeriod = 0;
    if (MMTimerService().GetDevCaps(minPeriod, maxPeriod) != TIMERR_STRUCT) {
        FMinPeriod = minPeriod;
        FMaxPeriod = maxPeriod;
        FPeriod = minPeriod;
        FResolution = minPeriod;
    }
    std::lock_guard<std::mutex> g(TMMTimerRegistry::Lock());
    FTickId = TMMTimerRegistry::Add(this);
}

TMMTimer::~TMMTimer() {
    {
        std::lock_guard<std::mutex> g(TMMTimerRegistry::Lock());
        TMMTimerRegistry::Live().erase(FTickId);
    }
    SetEnabled(false);
    OnTimer = nullptr;
}

void TMMTimer::SetEnabled(bool Value) {
    FEnabled = Value;
    if (Value) {
        FPendingCount = 0;
        Start();
    } else {
        Stop();
    }
}

uint32_t TMMTimer::Interval() {
    if (static_cast<int32_t>(FInterval) < 5) FInterval = 5;
    return FInterval;
}

void TMMTimer::SetInterval(uint32_t Value) {
    FInterval = Value < 5 ? 5 : Value;
    if (FEnabled) {
        Stop();
        Start();
    }
}

uint32_t TMMTimer::Elapsed(bool Reset) {
    if (FTimerID.load() == 0) return 0;
    const uint32_t now = GetTime();
    const uint32_t elapsed = now - FStartMark;
    if (Reset) FStartMark = now;
    return elapsed;
}

void TMMTimer::SetPeriod(uint32_t Value) {
    if (FTimerID.load() != 0 && Value >= FMinPeriod && Value <= FMaxPeriod) FPeriod = Value;
}

uint32_t TMMTimer::GetTime() { return MMTimerService().GetTime(); }

void TMMTimer::ProcessMessage() {
    if (Application->IsUIThread()) Application->ProcessMessage();
}

void TMMTimer::Start() {
    if (FTimerID.load() != 0) return;
    FStartMark = GetTime();
    TMMTimerService& service = MMTimerService();
    const uint32_t period = FPeriod;
    if (service.BeginPeriod(period) != TIMERR_NOERROR) return;
    // Under the registry lock, so a first tick waits until its id is stored.
    std::lock_guard<std::mutex> g(TMMTimerRegistry::Lock());
    const uint32_t id = service.SetEvent(Interval(), FResolution, &TMMTimer::TickCallback,
                                         FTickId, FKind == tkPeriodic);
    if (id == 0) {
        service.EndPeriod(period);  // keep resolution requests balanced
        return;
    }
    FBegunPeriod = period;
    FTimerID = id;
}

void TMMTimer::Stop() {
    TMMTimerService& service = MMTimerService();
    std::lock_guard<std::mutex> g(TMMTimerRegistry::Lock());
    const uint32_t id = FTimerID.load();
    if (id == 0) return;
    service.KillEvent(id);  // fails for a one-shot event that has fired: nothing to kill then
    service.EndPeriod(FBegunPeriod);
    FTimerID = 0;
}

void TMMTimer::TickCallback(uint32_t TimerId, uintptr_t User) {
    try {
        if (TimerId == 0) return;
        std::lock_guard<std::mutex> g(TMMTimerRegistry::Lock());
        TMMTimer* timer = TMMTimerRegistry::Find(User);
        if (!timer || timer->FTimerID.load() != TimerId) return;
        if (timer->FPendingCount.load() < 1) {
            if (PostMessage(MMTimerWindowHandle(), WM_MMTIMER, User, static_cast<LPARAM>(GetTime())))
                ++timer->FPendingCount;
        }
    } catch (...) {
        // the timer thread must keep running whatever a tick meets
    }
}

void TMMTimer::HandleTick(uint32_t PostTime) {
    const uintptr_t id = FTickId;  // read before the handler, which may free the timer
    try {
        int32_t pending = FPendingCount.load();
        while (pending > 0 && !FPendingCount.compare_exchange_weak(pending, pending - 1)) {
        }
        if (OnTimer && FEnabled && FPendingCount.load() == 0) {
            try {
                OnTimer(this);
            } catch (...) {
                // a failing handler does not stop the timer
            }
            if (!TMMTimerRegistry::IsLive(id)) return;  // the handler freed its timer
        }
        const uint32_t lag = GetTime() - PostTime;
        const uint32_t interval = Interval();
        if (static_cast<int32_t>(lag) > static_cast<int32_t>(interval)) {
            if (FLateCount < std::numeric_limits<int32_t>::max()) ++FLateCount;
            if (static_cast<int64_t>(FLateCount) * static_cast<int64_t>(interval) > 5000) SetInterval(lag);
        } else {
            FLateCount = 0;
        }
    } catch (...) {
        // errors of the tick handling are swallowed; the next tick comes as usual
    }
}

PUBLISHED(TMMTimer, TComponent,
    PROPERTY("Enabled", &TMMTimer::Enabled, &TMMTimer::SetEnabled, Default(false)),
    PROPERTY("Interval", &TMMTimer::Interval, &TMMTimer::SetInterval, Default(uint32_t{1000})),
    PROPERTY("Kind", &TMMTimer::Kind, &TMMTimer::SetKind, Default(tkPeriodic)));

namespace {
const bool UMMTimerRegistered = [] {
    RegisterClass(TMMTimer::StaticClass());
    return true;
}();
}  // namespace
