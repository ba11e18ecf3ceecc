#pragma once
// Simulated input. Mouse input at a control's client point goes where a real click at that screen point
// would: to the control capturing the mouse, else to the topmost visible control there by hit test
// (window regions included); a disabled control takes nothing. Keys go to the given control (the
// focused one when nullptr), through the form's key preview.
#include <cstdint>
#include <string>

#include "platform/ui/controls.h"

void SimulateMouseDown(TControl* Control, TMouseButton Button, TShiftState Shift, int X, int Y);
void SimulateMouseMove(TControl* Control, TShiftState Shift, int X, int Y);
void SimulateMouseUp(TControl* Control, TMouseButton Button, TShiftState Shift, int X, int Y);
// Down and up at the same point.
void SimulateClick(TControl* Control, TMouseButton Button, TShiftState Shift, int X, int Y);
// Down, up, the double-click down (with ssDouble) and up, as the system reports a double click.
void SimulateDoubleClick(TControl* Control, TMouseButton Button, TShiftState Shift, int X, int Y);
// Answers whether a control took the wheel (the one under the point, then its parents).
bool SimulateMouseWheel(TControl* Control, TShiftState Shift, int WheelDelta, int X, int Y);

void SimulateKeyDown(TWinControl* Control, uint16_t Key, TShiftState Shift);
void SimulateKeyPress(TWinControl* Control, char Key);
void SimulateKeyUp(TWinControl* Control, uint16_t Key, TShiftState Shift);
// Each character as key press (no key down or up).
void SimulateTyping(TWinControl* Control, const std::string& Text);
