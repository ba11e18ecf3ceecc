#pragma once
// One native window of the display: the SDL window of a top-level control and what the display keeps
// of it; placing it at the control's bounds and copying the control's image onto it.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/types.h"
#include "platform/ui/controls.h"

namespace sdlwindow {

// The places (or sizes) the program asked of the window system for a window, the latest last. A window
// manager tells the place of each request, and may tell some of them after the program asked for the
// next one (a window that moves itself after the pointer asks many times in a row): such a report is of
// a request already left behind, and the window is on its way to the latest.
class TAsked {
public:
    void Add(TPoint Value) {
        if (FValues.size() == 32) FValues.erase(FValues.begin());
        FValues.push_back(Value);
    }
    // Whether Reported is an earlier request than the latest. A report of none of them is the window
    // system's own move, after which no earlier request counts.
    bool Outdated(TPoint Reported) {
        const auto it = std::find(FValues.begin(), FValues.end(), Reported);
        if (it == FValues.end()) {
            FValues.clear();
            return false;
        }
        return it + 1 != FValues.end();
    }

private:
    std::vector<TPoint> FValues;
};

struct TNative {
    SDL_Window* Window = nullptr;
    Uint32 Id = 0;
    bool Popup = false;
    bool Shown = false;
    bool Gone = false;  // another client destroyed its window-system window
    uint64_t Stamp = 0;  // when it last showed or got the keyboard
    // The window this one belongs to: it stays above that one (a window manager keeps it there as
    // its transient, and without one Activate does).
    TWinControl* Owner = nullptr;
    unsigned long SystemWindow = 0;  // the window system's own id of it, 0 where it tells none
    // Where the window stood on the screen at the latest pointer event the window system reported
    // to it, which SDL's pointer events that follow are measured from.
    std::optional<TPoint> Origin;
    TAsked Places, Sizes;
};

// The native window at the control's bounds.
void Place(TWinControl& Window, TNative& native);
// Moves the window to x, y (on the screen), noting the place asked.
void MoveTo(TNative& native, int x, int y);
// Sizes the window, noting the size asked.
void SizeTo(TNative& native, int width, int height);
// Copies part of the window image onto the native window and shows it.
void Copy(TWinControl& Window, TNative& native, const TRect& Part);

}  // namespace sdlwindow
