#pragma once
// What the display asks of the window system beneath SDL itself, kept apart so that its headers meet no
// other code. It does nothing where the window system is not X11.
#include <cstdint>

struct SDL_Window;
union SDL_Event;

// The window raised above its siblings without being activated, which SDL_RaiseWindow always asks the
// window manager for.
void RaiseWithoutFocus(SDL_Window* Window);

// Shows the window and leaves the keyboard where it was: where no window manager runs, SDL gives every
// window it shows the keyboard, and a pop-up (a menu, a drop-down list) that holds it takes the keys
// typed after it away with it when it goes.
void ShowWithoutFocus(SDL_Window* Window);

// Asks SDL for the window system's own events (SDL_SYSWMEVENT), each queued right before what SDL makes
// of it.
void ReportWindowSystemEvents();

// The X window of Window, 0 where the window system is not X11.
unsigned long NativeWindowId(SDL_Window* Window);

// A pointer event as the window system reported it (a press, a release, a motion, the pointer coming in
// or going out, which is a motion as well), in screen coordinates and in those of the window it went
// to. SDL tells only the window position, and the window may have moved since: a window that moves
// itself after the pointer (a painted caption's drag) finds the motions that came before its move still
// waiting, measured from where it was. SDL also drops a motion whose window position is that of the one
// before, which is every motion of a window that follows the pointer exactly.
struct TWindowSystemPointer {
    unsigned long Window = 0;  // the X window it was reported to
    bool Motion = false;
    int ScreenX = 0, ScreenY = 0;
    int X = 0, Y = 0;
    uint32_t Buttons = 0;  // the buttons held, as SDL's button mask
    bool Press = false;
    uint32_t Time = 0;  // when it happened, by the window system's clock in milliseconds
};

// False for any other event.
bool WindowSystemPointerEvent(const SDL_Event& Event, TWindowSystemPointer& Pointer);

// The window the event tells was destroyed (another client may destroy a program's window: a forced
// close); 0 for any other event.
unsigned long WindowSystemDestroyedWindow(const SDL_Event& Event);

// Frees a window whose window-system window another client destroyed. SDL hides a shown window before
// it frees it and waits until the window system tells it unmapped, which a window that is gone may
// never be told (under a window manager it is not): the notice is put in front of the queue, and the
// errors of the requests on the gone window are no one's.
void DestroyGoneWindow(SDL_Window* Window);
