#include "platform/ui/timer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "platform/ui/application.h"

TEST(Timer, TicksOnTheClockAndStopsWhenDisabled) {
    // The clock is steady time plus what the test advanced it by, so a busy machine may run it further:
    // the test asserts that no tick comes early and that a disabled timer stays quiet, not when ticks come.
    TTimer timer(nullptr);
    int ticks = 0;
    const uint64_t start = Application->TickCount();
    timer.OnTimer = [&](TObject* sender) {
        EXPECT_EQ(sender, &timer);
        EXPECT_GE(Application->TickCount() - start, 50u);
        ++ticks;
    };
    timer.SetInterval(50);
    Application->AdvanceClock(49);
    Application->ProcessMessages();
    Application->AdvanceClock(1);
    Application->ProcessMessages();
    EXPECT_GE(ticks, 1);
    timer.SetEnabled(false);
    const int ticksWhenDisabled = ticks;
    Application->AdvanceClock(500);
    Application->ProcessMessages();
    EXPECT_EQ(ticks, ticksWhenDisabled);
    timer.SetEnabled(true);
    timer.SetInterval(0);
    Application->AdvanceClock(500);
    Application->ProcessMessages();
    EXPECT_EQ(ticks, ticksWhenDisabled);
}

TEST(Timer, AHandlerThatFreesItsTimerIsSafe) {
    auto* timer = new TTimer(nullptr);
    int ticks = 0;
    timer->SetInterval(10);
    timer->OnTimer = [&](TObject* sender) {
        ++ticks;
        delete static_cast<TTimer*>(sender);
    };
    Application->AdvanceClock(10);
    Application->ProcessMessages();
    Application->AdvanceClock(10);
    Application->ProcessMessages();
    EXPECT_EQ(ticks, 1);
}
