#include "platform/core/interrupt.h"

#include <gtest/gtest.h>

#include <csignal>

#include "platform/core/tests/children.h"

// The first SIGINT or SIGTERM is noted and the program goes on; a second one, of either, ends it by
// that signal. Each case in a child of its own, which the signals would end.
TEST(Interrupt, TheFirstSignalIsNotedAndTheSecondEndsTheProgram) {
    const std::pair<int, int> cases[] = {{SIGINT, SIGINT}, {SIGTERM, SIGTERM}, {SIGINT, SIGTERM}, {SIGTERM, SIGINT}};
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
