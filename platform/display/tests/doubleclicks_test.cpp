/*
 * Feeds TDoubleClicks hand-written presses, with times as plain numbers, so the limits are checked
 * without a display or waiting. SecondPress both answers and remembers, so the order of calls
 * matters.
 */
#include "platform/display/doubleclicks.h"

#include <gtest/gtest.h>

namespace {

struct TPressCase {
    const char* What;
    TMouseButton Button;
    uint32_t Window;
    TPoint At;
    uint32_t Time;
    bool Second;  // what a press after a first left press in window 1 at (100, 100), time 1000, is
};

TEST(DoubleClicks, TheSecondPressOfTheSameButtonInTheSameWindowNearAndSoonIsOne) {
    // Both limits are inclusive and distance counts per axis: (132, 68) is 32 off each way, about
    // 45 in a straight line, and still pairs.
    const TPressCase cases[] = {
        {"the same place at once", mbLeft, 1, {100, 100}, 1000, true},
        {"32 pixels off, 500 ms later", mbLeft, 1, {132, 68}, 1500, true},
        {"501 ms later", mbLeft, 1, {100, 100}, 1501, false},
        {"33 pixels off", mbLeft, 1, {133, 100}, 1100, false},
        {"in another window", mbLeft, 2, {100, 100}, 1100, false},
        {"another button", mbRight, 1, {100, 100}, 1100, false},
    };
    for (const TPressCase& c : cases) {
        // A fresh object per case, so no earlier case's press can pair with this one.
        TDoubleClicks clicks;
        EXPECT_FALSE(clicks.SecondPress(mbLeft, 1, TPoint{100, 100}, 1000)) << c.What;
        EXPECT_EQ(clicks.SecondPress(c.Button, c.Window, c.At, c.Time), c.Second) << c.What;
    }
}

TEST(DoubleClicks, ThePressAfterADoubleClickStartsASeriesAnew) {
    TDoubleClicks clicks;
    EXPECT_FALSE(clicks.SecondPress(mbLeft, 1, TPoint{10, 10}, 100));
    EXPECT_TRUE(clicks.SecondPress(mbLeft, 1, TPoint{10, 10}, 200));
    // Only 100 ms after the last press, yet false: the pair at 100 and 200 is used up, so 300
    // pairs with 400.
    EXPECT_FALSE(clicks.SecondPress(mbLeft, 1, TPoint{10, 10}, 300));
    EXPECT_TRUE(clicks.SecondPress(mbLeft, 1, TPoint{10, 10}, 400));
}

TEST(DoubleClicks, EachButtonKeepsItsOwnSeries) {
    TDoubleClicks clicks;
    EXPECT_FALSE(clicks.SecondPress(mbLeft, 1, TPoint{10, 10}, 100));
    // Falls between the two left presses without breaking their pair.
    EXPECT_FALSE(clicks.SecondPress(mbRight, 1, TPoint{10, 10}, 150));
    EXPECT_TRUE(clicks.SecondPress(mbLeft, 1, TPoint{10, 10}, 200));
    EXPECT_TRUE(clicks.SecondPress(mbRight, 1, TPoint{10, 10}, 250));
}

}  // namespace
