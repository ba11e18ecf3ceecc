#include "platform/ui/timer.h"

#include "platform/stream/typinfo.h"
#include "platform/ui/application.h"

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
    FWindow = AllocateHWnd([this](TMessage& m) { WndProc(m); });
    UpdateTimer();
}

TTimer::~TTimer() { DeallocateHWnd(FWindow); }

void TTimer::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    UpdateTimer();
}

void TTimer::SetInterval(uint32_t Value) {
    if (Value == FInterval) return;
    FInterval = Value;
    UpdateTimer();
}

void TTimer::UpdateTimer() {
    KillTimer(FWindow, 1);
    if (FEnabled && FInterval != 0) SetTimer(FWindow, 1, FInterval);
}

void TTimer::WndProc(TMessage& Message) {
    if (Message.Msg == WM_TIMER && FEnabled && OnTimer) OnTimer(this);
}

PUBLISHED(TTimer, TComponent,
    PROPERTY("Enabled", &TTimer::Enabled, &TTimer::SetEnabled, Default(true)),
    PROPERTY("Interval", &TTimer::Interval, &TTimer::SetInterval, Default(uint32_t{1000})));

// Streams create these classes by name.
namespace {
const bool TimerRegistered = [] {
    RegisterClass(TTimer::StaticClass());
    return true;
}();
}  // namespace
