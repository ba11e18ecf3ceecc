/*
 * Checks that debug output reaches only a listener that has been set, one call at a time from
 * whatever thread, and goes nowhere, not even to stderr, once none is set.
 */
#include "platform/core/debugout.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(DebugOutput, GoesNowhereWithoutListener) {
    testing::internal::CaptureStderr();
    OutputDebugString("trace line\r\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(DebugOutput, ListenerGetsEveryTextFromEveryThread) {
    std::vector<std::string> seen;  // no lock of its own: calls are serialised
    SetDebugOutputListener([&seen](const std::string& text) { seen.push_back(text); });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 100; ++i)
                OutputDebugString("x");
        });
    for (std::thread& t : threads)
        t.join();
    OutputDebugString("last");
    // The listener refers to the local seen, so it must be removed before that vector goes.
    SetDebugOutputListener(nullptr);
    // Four threads with 100 texts each, and the last one, make 401.
    ASSERT_EQ(seen.size(), 401u);
    EXPECT_EQ(seen.back(), "last");
    testing::internal::CaptureStderr();
    OutputDebugString("again");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(seen.size(), 401u);
}

TEST(DebugOutput, ListenerMayWriteDebugOutputItself) {
    std::vector<std::string> seen;
    SetDebugOutputListener([&seen](const std::string& text) {
        seen.push_back(text);
        // The nested call must neither deadlock on the serialising nor recurse without end:
        // "inner" fails this test, so it stops after one level.
        if (text == "outer")
            OutputDebugString("inner");
    });
    OutputDebugString("outer");
    SetDebugOutputListener(nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"outer", "inner"}));
}

}  // namespace
