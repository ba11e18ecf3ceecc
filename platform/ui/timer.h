#pragma once
// TTimer: OnTimer every Interval milliseconds on the UI thread, through the message queue.
#include <cstdint>

#include "platform/core/types.h"
#include "platform/stream/component.h"
#include "platform/ui/messages.h"

class TTimer : public TComponent {
    QV_CLASS(TTimer, TComponent)
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    // 0 stops the ticks while Enabled stays as it is.
    uint32_t Interval() const { return FInterval; }
    void SetInterval(uint32_t Value);

    TNotifyEvent OnTimer;

private:
    void UpdateTimer();
    void WndProc(TMessage& Message);

    bool FEnabled = true;
    uint32_t FInterval = 1000;
    HWND FWindow = nullptr;
};
