#pragma once
// Mouse and key input: one dispatch for the display's real input and for simulated input.
//
// Mouse input at a screen point over a top-level window goes to the control capturing the mouse, else to
// the topmost visible control there by hit test (window regions included); a disabled control takes
// nothing. Shift holds the keys and the buttons held; a press adds its button, a release takes it out.
// Keys go to the given control (the focused one when nullptr), through the form's key preview.
#include <cstdint>
#include <string>

#include "platform/ui/controls.h"

void DispatchMouseDown(TControl* Window, TMouseButton Button, TShiftState Shift, TPoint Screen, bool Double);
void DispatchMouseMove(TControl* Window, TShiftState Shift, TPoint Screen);
void DispatchMouseUp(TControl* Window, TMouseButton Button, TShiftState Shift, TPoint Screen);
// Answers whether a control took the wheel (the one under the point, then its parents).
bool DispatchMouseWheel(TControl* Window, TShiftState Shift, int WheelDelta, TPoint Screen);
void DispatchKeyDown(TWinControl* Control, uint16_t Key, TShiftState Shift);
void DispatchKeyPress(TWinControl* Control, char Key);
void DispatchKeyUp(TWinControl* Control, uint16_t Key, TShiftState Shift);

// What the system adds to real input before that dispatch.
// A press: each pop-up window the press is outside of hears CM_CANCELMODE (LParam: the control pressed,
// or 0), and a focusable control with TabStop that is pressed takes the focus.
void DisplayMouseDown(TControl* Window, TMouseButton Button, TShiftState Shift, TPoint Screen, bool Double);
// A key down, then the character it types where text input gives none (Backspace, Enter, Escape, and
// the control characters of Ctrl with a letter).
// Each showing pop-up window is offered the key first (CM_POPUPKEYDOWN): one that uses it (a menu)
// takes it. Escape while a pop-up window shows only closes the pop-ups (CM_CANCELMODE, LParam 0).
void DisplayKeyDown(uint16_t Key, TShiftState Shift);
// A window got the keyboard: the focus goes into it (its active control, else the first in tab order,
// else the window itself) unless it is there already. A pop-up window (a drop-down list, a menu) takes
// no focus: the control that popped it up keeps it, and its keys, and would close it on losing it.
void DisplayWindowFocused(TWinControl* Window);
// The cursor over a control: the screen's when set, else the first set on the control and its parents.
TCursor EffectiveCursor(const TControl* Control);

// Simulated input at a control's client point, as a real event at that screen point would come.
void SimulateMouseDown(TControl* Control, TMouseButton Button, TShiftState Shift, int X, int Y);
void SimulateMouseMove(TControl* Control, TShiftState Shift, int X, int Y);
void SimulateMouseUp(TControl* Control, TMouseButton Button, TShiftState Shift, int X, int Y);
// Down and up at the same point.
void SimulateClick(TControl* Control, TMouseButton Button, TShiftState Shift, int X, int Y);
// Down, up, the double-click down (with ssDouble) and up, as the system reports a double click.
void SimulateDoubleClick(TControl* Control, TMouseButton Button, TShiftState Shift, int X, int Y);
bool SimulateMouseWheel(TControl* Control, TShiftState Shift, int WheelDelta, int X, int Y);

void SimulateKeyDown(TWinControl* Control, uint16_t Key, TShiftState Shift);
void SimulateKeyPress(TWinControl* Control, char Key);
void SimulateKeyUp(TWinControl* Control, uint16_t Key, TShiftState Shift);
// Each character as key press (no key down or up).
void SimulateTyping(TWinControl* Control, const std::string& Text);
