#include "platform/core/interrupt.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include "platform/core/tests/children.h"

// The first SIGINT, SIGTERM or SIGHUP is noted and the program goes on; a second one, of any, ends it
// by that signal. Each case in a child of its own, which the signals would end.
TEST(Interrupt, TheFirstSignalIsNotedAndTheSecondEndsTheProgram) {
    const std::pair<int, int> cases[] = {{SIGINT, SIGINT},  {SIGTERM, SIGTERM}, {SIGINT, SIGTERM},
                                         {SIGTERM, SIGINT}, {SIGHUP, SIGHUP},   {SIGHUP, SIGINT}, {SIGTERM, SIGHUP}};
    for (const auto& [first, second] : cases) {
        const int status = StatusOfChild([first = first, second = second] {
            const TInterruptScope scope;
            if (InterruptSignal() != 0) return 2;
            std::raise(first);
            if (InterruptSignal() != first) return 3;
            std::raise(second);
            return 4;
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << first << " " << second << ": exit " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), second);
    }
}

// Outside a scope the signals do as before it: here a handler of the program's own gets them again.
TEST(Interrupt, AScopeGivesTheSignalsBackAndForgetsWhatCame) {
    EXPECT_TRUE(InChild([] {
        static volatile std::sig_atomic_t own = 0;
        std::signal(SIGTERM, [](int) { own = 1; });
        {
            const TInterruptScope scope;
            std::raise(SIGTERM);
        }
        std::raise(SIGTERM);
        const TInterruptScope again;
        return own == 1 && InterruptSignal() == 0;
    }));
}

// The signal is noted with when it came, and the scope's waker is called once on a thread of its own,
// which a program asleep in a wait needs to look at it.
TEST(Interrupt, TheTimeOfTheSignalIsNotedAndTheWakerIsCalled) {
    EXPECT_TRUE(InChild([] {
        std::mutex lock;
        std::condition_variable woken;
        int calls = 0;
        std::thread::id on;
        const TInterruptScope scope([&] {
            const std::lock_guard<std::mutex> g(lock);
            ++calls;
            on = std::this_thread::get_id();
            woken.notify_all();
        });
        const auto before = std::chrono::steady_clock::now();
        std::raise(SIGHUP);
        const auto after = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> g(lock);
        // A generous bound, only so that a waker never called fails instead of hanging.
        const bool called = woken.wait_for(g, std::chrono::seconds(60), [&] { return calls > 0; });
        return called && calls == 1 && on != std::this_thread::get_id() && InterruptSignal() == SIGHUP &&
               InterruptTime() >= before && InterruptTime() <= after;
    }));
}
