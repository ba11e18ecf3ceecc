#pragma once
// TMMTimer: millisecond ticks from the system timer service, with OnTimer run on the UI thread. The
// service's thread only posts message 1224 to the one hidden window "MMTimerMsgWindow" (at most one
// waiting message per timer); that window's handler calls OnTimer.
#include <atomic>
#include <cstdint>

#include "platform/core/types.h"
#include "platform/stream/component.h"
#include "platform/stream/typinfo.h"
#include "platform/ui/messages.h"

enum TMmTimerKind : uint8_t { tkOneShot, tkPeriodic };
QV_ENUM_IDENTS(TMmTimerKind, tkOneShot, tkPeriodic)

// Result codes of the timer service.
constexpr uint32_t TIMERR_NOERROR = 0;
constexpr uint32_t TIMERR_NOCANDO = 97;
constexpr uint32_t TIMERR_STRUCT = 129;

// The tick message: WParam the timer's tick id (never reused), LParam the service time of posting.
constexpr UINT WM_MMTIMER = WM_USER + 200;

using TMMTimerCallback = void (*)(uint32_t TimerId, uintptr_t User);

// The system timer service: capabilities, resolution requests (begin and end period), timer events
// and the millisecond clock. Events call back on the service's own thread.
class TMMTimerService {
public:
    virtual ~TMMTimerService() = default;
    virtual uint32_t GetDevCaps(uint32_t& MinPeriod, uint32_t& MaxPeriod) = 0;
    virtual uint32_t BeginPeriod(uint32_t Period) = 0;
    virtual uint32_t EndPeriod(uint32_t Period) = 0;
    // The new event's id, or 0 when it cannot be created.
    virtual uint32_t SetEvent(uint32_t Delay, uint32_t Resolution, TMMTimerCallback Callback, uintptr_t User,
                              bool Periodic) = 0;
    virtual uint32_t KillEvent(uint32_t Id) = 0;
    virtual uint32_t GetTime() = 0;
};

// The service in use: by default a timer thread on the steady clock.
TMMTimerService& MMTimerService();
// Replaces the service (tests and hosts); nullptr gives the default back. Only while no timer runs.
void SetMMTimerService(TMMTimerService* Service);
// The shared hidden window that receives the ticks.
HWND MMTimerWindowHandle();

class TMMTimer : public TComponent {
    QV_CLASS(TMMTimer, TComponent)
public:
    explicit TMMTimer(TComponent* AOwner);
    ~TMMTimer() override;

    TMmTimerKind Kind() const { return FKind; }
    void SetKind(TMmTimerKind Value) { FKind = Value; }
    TNotifyEvent OnTimer;
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    // At least 5 ms; an enabled timer restarts with a new interval.
    uint32_t Interval();
    void SetInterval(uint32_t Value);

    // Milliseconds since the start (or the last reset), 0 while no timer event exists.
    uint32_t Elapsed(bool Reset);
    uint32_t MinPeriod() const { return FMinPeriod; }
    uint32_t MaxPeriod() const { return FMaxPeriod; }
    // While running: the resolution asked for at the next start, when within MinPeriod..MaxPeriod.
    void SetPeriod(uint32_t Value);
    uint32_t Period() const { return FPeriod; }
    int32_t LateCount() const { return FLateCount; }
    int32_t PendingCount() const { return FPendingCount.load(); }
    bool Running() const { return FTimerID.load() != 0; }

    static uint32_t GetTime();
    // Handles one waiting message of the calling thread's queue, if there is one.
    static void ProcessMessage();

protected:
    // Message 1224 for this timer: the pending count, OnTimer and the lag rule.
    void HandleTick(uint32_t PostTime);
    int32_t FLateCount = 0;

private:
    friend struct TMMTimerRegistry;
    void Start();
    void Stop();
    static void TickCallback(uint32_t TimerId, uintptr_t User);

    TMmTimerKind FKind = tkPeriodic;
    uint32_t FResolution = 0;
    uint32_t FStartMark = 0;
    uint32_t FMinPeriod = 0;
    uint32_t FMaxPeriod = 0;
    std::atomic<uint32_t> FTimerID{0};
    bool FEnabled = false;
    uint32_t FInterval = 1000;
    uint32_t FPeriod = 0;
    uint32_t FBegunPeriod = 0;  // the resolution the running event began, ended by Stop
    std::atomic<int32_t> FPendingCount{0};
    uintptr_t FTickId = 0;  // names the timer to the timer thread and in queued ticks
};
