#pragma once
// The display: where the platform's top-level windows appear. Headless (no display set, the default)
// every top-level window lives in its window image only. A display set with SetDisplay is told of every
// change of a top-level window that shows (forms and the pop-ups: drop-down lists, menus), gets each
// painted part of a window image right after the paint, and does the message loop's waiting, so that
// native events, posted messages and timers end one wait together.
//
// Every call comes on the UI thread, except Wake. Input from the display goes through the same dispatch
// as simulated input (input.h).
#include <string>

#include "platform/core/types.h"
#include "platform/ui/controls.h"

class TDisplay {
public:
    virtual ~TDisplay() = default;

    // A top-level window starts showing (also when the display opens while it shows), or stops.
    virtual void WindowShown(TWinControl& Window) = 0;
    virtual void WindowHidden(TWinControl& Window) = 0;
    // Its bounds (screen coordinates) or its caption changed; it may not be showing.
    virtual void WindowMoved(TWinControl& Window) = 0;
    virtual void WindowCaptionChanged(TWinControl& Window) = 0;
    // A showing window is brought to the front (BringToFront of a top-level window) and gets the keyboard.
    virtual void WindowRaised(TWinControl& Window) = 0;
    // The window goes; no call names it again.
    virtual void WindowDestroyed(TWinControl& Window) = 0;
    // Part of the window image (window coordinates) was painted.
    virtual void WindowPainted(TWinControl& Window, const TRect& Part) = 0;

    // The mouse cursor for the control under the mouse.
    virtual void CursorChanged(TCursor Cursor) = 0;
    // A control took the mouse (nullptr: none has it any more).
    virtual void CaptureChanged(TControl* Capture) = 0;

    // The window system's clipboard (clipbrd.h): its text, empty when it holds none.
    virtual std::string ClipboardText() = 0;
    virtual void SetClipboardText(const std::string& Text) = 0;

    // Handles the native events that come within TimeoutMs (0: only those already there; negative: no
    // limit). Returns after the first event handled, on Wake, or when the time is up; true when an
    // event was handled.
    virtual bool WaitEvents(int TimeoutMs) = 0;
    // Any thread: ends the running WaitEvents, or the next one, at once.
    virtual void Wake() = 0;
};

class TCustomForm;

// Whether the window system frames every form that is not borderless (BorderStyle other than bsNone):
// a display whose windows have frames of their own turns it on, and those forms then paint no frame
// or caption of their own; their bounds are their client area on the screen. Off (headless, the
// default) every form paints its frame. A change lays out every form anew.
void SetWindowSystemFrames(bool On);
bool WindowSystemFrames();
// Whether the window system frames this form now.
bool WindowSystemFramed(const TCustomForm& Form);

// Kept with the message queue (application.cpp), so that the wake of a posted message and the change
// of display never cross. nullptr makes the platform headless again.
void SetDisplay(TDisplay* Display);
TDisplay* Display();
