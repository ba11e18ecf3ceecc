#include <gtest/gtest.h>

#include "chart/UHVKDataObjects.h"
#include "daq/tests/daqtest.h"
#include "plugins/scope/UQvGrafyx.h"
#include "plugins/scope/tests/scopetest.h"
#include "platform/ui/application.h"
#include "toolkit/UMMTimer.h"

// Captures that come faster than the display's frames: the first is painted at once, those within
// the frame after it wait, and the frame's end paints once, the newest of them; a frame without a
// capture paints nothing, and a capture after a whole frame is painted at once again. The frames
// are the timer service's, moved on by the test.
TEST(QvOscilloscopeFrames, CapturesFasterThanFramesArePaintedOnceAFrameWithTheNewest) {
    daqtest::TManualTimerService timers;
    SetMMTimerService(&timers);
    {
        TScope s;
        s.Scope->SetBypassTrigger(true);
        s.Form.Show();
        Application->ProcessMessages();
        TQvGrafyxUI* chart = s.Scope->Chart();
        int paints = 0;
        double shown = 0.0;  // the first sample of the first curve at the latest paint
        const TNotifyEvent label = chart->OnAfterPaint;
        chart->OnAfterPaint = [&](TObject* Sender) {
            ++paints;
            shown = s.Sample(0, 0);
            if (label) label(Sender);
        };
        const auto send = [&](double Value) {
            s.Source->Send({256, 256, 256, 256}, 0, 0.256, [Value](int, int) { return Value; });
            Application->ProcessMessages();
        };
        send(1.0);
        EXPECT_EQ(paints, 1);
        EXPECT_EQ(shown, 1.0);
        for (double v : {2.0, 3.0, 4.0, 5.0}) send(v);
        EXPECT_EQ(paints, 1);
        EXPECT_EQ(s.Count("BufferDisplayed"), 5);  // every capture is taken
        EXPECT_EQ(s.Sample(0, 0), 5.0);
        ASSERT_EQ(timers.Events.size(), 1u);  // the frame's end
        EXPECT_LE(timers.Delay(), TQvFramePacer::FrameMilliseconds);
        timers.Tick();
        EXPECT_EQ(paints, 2);
        EXPECT_EQ(shown, 5.0);
        EXPECT_TRUE(timers.Events.empty());  // no frame runs while nothing waits
        send(6.0);  // within the frame the last paint began
        EXPECT_EQ(paints, 2);
        timers.Tick();
        EXPECT_EQ(paints, 3);
        EXPECT_EQ(shown, 6.0);
        timers.Advance(TQvFramePacer::FrameMilliseconds);
        timers.Fire();
        EXPECT_EQ(paints, 3);
        send(7.0);
        EXPECT_EQ(paints, 4);
        EXPECT_EQ(shown, 7.0);
        chart->OnAfterPaint = label;
    }
    SetMMTimerService(nullptr);
}
