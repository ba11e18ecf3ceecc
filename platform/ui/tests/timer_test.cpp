#include "platform/ui/timer.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/application.h"

TEST(Timer, TicksOnTheClockAndStopsWhenDisabled) {
    TTimer timer(nullptr);
    int ticks = 0;
    timer.OnTimer = [&](TObject* sender) {
        EXPECT_EQ(sender, &timer);
        ++ticks;
    };
    timer.SetInterval(50);
    Application->AdvanceClock(49);
    Application->ProcessMessages();
    EXPECT_EQ(ticks, 0);
    Application->AdvanceClock(1);
    Application->ProcessMessages();
    EXPECT_EQ(ticks, 1);
    timer.SetEnabled(false);
    Application->AdvanceClock(500);
    Application->ProcessMessages();
    EXPECT_EQ(ticks, 1);
    timer.SetEnabled(true);
    timer.SetInterval(0);
    Application->AdvanceClock(500);
    Application->ProcessMessages();
    EXPECT_EQ(ticks, 1);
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
