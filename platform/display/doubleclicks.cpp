/*
 * Compares each press with the same button's last one, then remembers it.
 */
#include "platform/display/doubleclicks.h"

#include <cstdlib>

bool TDoubleClicks::SecondPress(TMouseButton button, uint32_t window, TPoint at, uint32_t time) {
    constexpr uint32_t doubleClickMs = 500;
    constexpr int radius = 32;
    TPress& before = FPresses[button];
    // Unsigned subtraction survives clock wrap: 0xFFFFFFF0 to 0x10 gives 32 ms.
    const bool second = before.First && before.Window == window && time - before.Time <= doubleClickMs &&
                        std::abs(at.X - before.At.X) <= radius && std::abs(at.Y - before.At.Y) <= radius;
    // Storing !second makes three quick presses return false, true, false.
    before = TPress{window, at, time, !second};
    return second;
}
