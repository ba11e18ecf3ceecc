#include "platform/ui/input.h"

namespace {

TControl* RootOf(TControl* c) {
    while (c->Parent()) c = c->Parent();
    return c;
}

// The control a real mouse event at the screen point would reach; nullptr when none or disabled.
TControl* TargetAt(TControl* root, TPoint screen) {
    if (TControl* capture = GetCaptureControl()) return capture;
    return ControlAtScreenPos(root, screen);
}

void Deliver(TControl* origin, UINT msg, TShiftState shift, int x, int y) {
    const TPoint screen = origin->ClientToScreen(TPoint{x, y});
    TControl* target = TargetAt(RootOf(origin), screen);
    if (msg == WM_MOUSEMOVE && !GetCaptureControl()) SetMouseControl(target);
    if (!target) return;
    const TPoint local = target->ScreenToClient(screen);
    target->Perform(msg, ShiftStateToKeys(shift), MakeLParam(local.X, local.Y));
}

TShiftStateFlag ButtonFlag(TMouseButton b) {
    switch (b) {
        case mbRight: return ssRight;
        case mbMiddle: return ssMiddle;
        default: return ssLeft;
    }
}

UINT DownMsg(TMouseButton b) {
    return b == mbRight ? WM_RBUTTONDOWN : b == mbMiddle ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
}
UINT UpMsg(TMouseButton b) { return b == mbRight ? WM_RBUTTONUP : b == mbMiddle ? WM_MBUTTONUP : WM_LBUTTONUP; }
UINT DblMsg(TMouseButton b) {
    return b == mbRight ? WM_RBUTTONDBLCLK : b == mbMiddle ? WM_MBUTTONDBLCLK : WM_LBUTTONDBLCLK;
}

TWinControl* KeyTarget(TWinControl* c) { return c ? c : FocusedControl(); }

LPARAM ShiftBits(TShiftState s) { return static_cast<LPARAM>(s.Bits()); }

}  // namespace

void SimulateMouseDown(TControl* Control, TMouseButton Button, TShiftState Shift, int X, int Y) {
    Deliver(Control, DownMsg(Button), Shift + TShiftState{ButtonFlag(Button)}, X, Y);
}

void SimulateMouseMove(TControl* Control, TShiftState Shift, int X, int Y) { Deliver(Control, WM_MOUSEMOVE, Shift, X, Y); }

void SimulateMouseUp(TControl* Control, TMouseButton Button, TShiftState Shift, int X, int Y) {
    Deliver(Control, UpMsg(Button), Shift - TShiftState{ButtonFlag(Button)}, X, Y);
}

void SimulateClick(TControl* Control, TMouseButton Button, TShiftState Shift, int X, int Y) {
    SimulateMouseDown(Control, Button, Shift, X, Y);
    SimulateMouseUp(Control, Button, Shift, X, Y);
}

void SimulateDoubleClick(TControl* Control, TMouseButton Button, TShiftState Shift, int X, int Y) {
    SimulateClick(Control, Button, Shift, X, Y);
    Deliver(Control, DblMsg(Button), Shift + TShiftState{ButtonFlag(Button)}, X, Y);
    SimulateMouseUp(Control, Button, Shift, X, Y);
}

bool SimulateMouseWheel(TControl* Control, TShiftState Shift, int WheelDelta, int X, int Y) {
    const TPoint screen = Control->ClientToScreen(TPoint{X, Y});
    TControl* target = TargetAt(RootOf(Control), screen);
    const WPARAM w = (ShiftStateToKeys(Shift) & 0xFFFF) |
                     (static_cast<WPARAM>(static_cast<uint16_t>(static_cast<int16_t>(WheelDelta))) << 16);
    for (TControl* c = target; c; c = c->Parent()) {
        if (c->Perform(WM_MOUSEWHEEL, w, MakeLParam(screen.X, screen.Y)) != 0) return true;
    }
    return false;
}

void SimulateKeyDown(TWinControl* Control, uint16_t Key, TShiftState Shift) {
    if (TWinControl* c = KeyTarget(Control)) c->Perform(WM_KEYDOWN, Key, ShiftBits(Shift));
}

void SimulateKeyPress(TWinControl* Control, char Key) {
    if (TWinControl* c = KeyTarget(Control)) c->Perform(WM_CHAR, static_cast<unsigned char>(Key), 0);
}

void SimulateKeyUp(TWinControl* Control, uint16_t Key, TShiftState Shift) {
    if (TWinControl* c = KeyTarget(Control)) c->Perform(WM_KEYUP, Key, ShiftBits(Shift));
}

void SimulateTyping(TWinControl* Control, const std::string& Text) {
    for (char ch : Text) SimulateKeyPress(Control, ch);
}
