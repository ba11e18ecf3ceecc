#pragma once
// Which presses are double clicks. The second press of a series is one, as on the desktop the system
// was written for: the same button in the same window, within the double-click time and a few pixels
// of the press before (SDL's own measures); the press after a double click starts a series anew. Time
// is when the press happened, by the window system's clock where it tells it: SDL counts by when it
// handles a press, so a busy program took two separate clicks for a double click, and a click in one
// window right after one in another too.
#include <cstdint>

#include "platform/core/types.h"
#include "platform/ui/controls.h"

class TDoubleClicks {
public:
    // Whether this press of button in window (SDL's id), at the screen point at and the time in
    // milliseconds, is the second of a series.
    bool SecondPress(TMouseButton button, uint32_t window, TPoint at, uint32_t time);

private:
    // Per button, the press before: where and when it was, and whether it was the first of a series.
    struct TPress {
        uint32_t Window = 0;
        TPoint At;
        uint32_t Time = 0;
        bool First = false;
    } FPresses[mbMiddle + 1];
};
