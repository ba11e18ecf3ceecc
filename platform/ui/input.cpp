/*
 * Turns mouse and key input into window messages performed on controls. The Dispatch functions
 * pick the target, which is the capture control or the one under the point for the mouse, and the
 * given or focused control for keys. DisplayMouseDown and DisplayKeyDown deal with pop-up windows
 * first, and a press also moves the focus, before they dispatch. The Simulate functions start from
 * a point on a control or from a control itself and go straight to the Dispatch ones, without
 * those extra steps.
 */
#include "platform/ui/input.h"

#include "platform/ui/application.h"
#include "platform/ui/display.h"
#include "platform/ui/forms.h"

namespace {

TControl* RootOf(TControl* c) {
    while (c->Parent()) c = c->Parent();
    return c;
}

// The control a mouse event at the screen point would reach; nullptr when none or disabled.
TControl* TargetAt(TControl* window, TPoint screen) {
    // Capture wins wherever the pointer is, so a drag that leaves the control still brings it the
    // moves and the release.
    if (TControl* capture = GetCaptureControl()) return capture;
    return ControlAtScreenPos(window, screen);
}

void Deliver(TControl* window, UINT msg, TShiftState shift, TPoint screen) {
    TControl* target = TargetAt(window, screen);
    // While a control holds the capture, the record of the control under the mouse is left alone.
    if (msg == WM_MOUSEMOVE && !GetCaptureControl()) SetMouseControl(target);
    if (msg == WM_MOUSEMOVE) {
        if (TDisplay* display = Display()) display->CursorChanged(EffectiveCursor(target));
    }
    // Tested only now, because a move onto no control must still reach SetMouseControl and the
    // cursor above.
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

// Tells every showing pop-up window but Inside that the mouse went down on Pressed (or a key closes it);
// false when none was showing.
bool CancelPopups(const TControl* inside, TControl* pressed) {
    // The answer tells that a pop-up was showing, not that it closed. A pop-up here is a showing
    // top-level control that is no form.
    bool any = false;
    for (HWND wnd : TopLevelWindows()) {
        TWinControl* popup = FindControl(wnd);
        if (!popup || popup == inside || popup->Parent() || dynamic_cast<TCustomForm*>(popup) || !popup->Showing())
            continue;
        any = true;
        popup->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(pressed));
    }
    return any;
}

// Key messages carry the bits of the shift set in the LPARAM, where Windows itself puts the repeat
// count and scan code.
LPARAM ShiftBits(TShiftState s) { return static_cast<LPARAM>(s.Bits()); }

// Offers a key to each showing pop-up window; true when one used it.
bool OfferToPopups(uint16_t key, TShiftState shift) {
    for (HWND wnd : TopLevelWindows()) {
        TWinControl* popup = FindControl(wnd);
        if (!popup || popup->Parent() || dynamic_cast<TCustomForm*>(popup) || !popup->Showing()) continue;
        if (popup->Perform(CM_POPUPKEYDOWN, key, ShiftBits(shift)) != 0) return true;
    }
    return false;
}

TPoint ScreenPoint(TControl* control, int x, int y) { return control->ClientToScreen(TPoint{x, y}); }

}  // namespace

void DispatchMouseDown(TControl* Window, TMouseButton Button, TShiftState Shift, TPoint Screen, bool Double) {
    // The pressed button is added to the shift state, and DispatchMouseUp takes it out: a left
    // click with Ctrl held sends Ctrl and left, then Ctrl alone.
    Deliver(Window, Double ? DblMsg(Button) : DownMsg(Button), Shift + TShiftState{ButtonFlag(Button)}, Screen);
}

void DispatchMouseMove(TControl* Window, TShiftState Shift, TPoint Screen) { Deliver(Window, WM_MOUSEMOVE, Shift, Screen); }

void DispatchMouseUp(TControl* Window, TMouseButton Button, TShiftState Shift, TPoint Screen) {
    Deliver(Window, UpMsg(Button), Shift - TShiftState{ButtonFlag(Button)}, Screen);
}

bool DispatchMouseWheel(TControl* Window, TShiftState Shift, int WheelDelta, TPoint Screen) {
    TControl* target = TargetAt(Window, Screen);
    // The keys go in the low word and the signed delta in the high word. Passing through 16 bits
    // keeps the sign from spreading: -120 becomes 0xFF88 and then 0xFF880000.
    const WPARAM w = (ShiftStateToKeys(Shift) & 0xFFFF) |
                     (static_cast<WPARAM>(static_cast<uint16_t>(static_cast<int16_t>(WheelDelta))) << 16);
    // The wheel climbs from the target through its parents until one answers nonzero; the point
    // stays in screen coordinates throughout.
    for (TControl* c = target; c; c = c->Parent()) {
        if (c->Perform(WM_MOUSEWHEEL, w, MakeLParam(Screen.X, Screen.Y)) != 0) return true;
    }
    return false;
}

void DispatchKeyDown(TWinControl* Control, uint16_t Key, TShiftState Shift) {
    if (TWinControl* c = KeyTarget(Control)) c->Perform(WM_KEYDOWN, Key, ShiftBits(Shift));
}

void DispatchKeyPress(TWinControl* Control, char Key) {
    // Without the unsigned step a byte such as 0xE9 would be sign-extended where char is signed,
    // instead of arriving as 233.
    if (TWinControl* c = KeyTarget(Control)) c->Perform(WM_CHAR, static_cast<unsigned char>(Key), 0);
}

void DispatchKeyUp(TWinControl* Control, uint16_t Key, TShiftState Shift) {
    if (TWinControl* c = KeyTarget(Control)) c->Perform(WM_KEYUP, Key, ShiftBits(Shift));
}

void DisplayMouseDown(TControl* Window, TMouseButton Button, TShiftState Shift, TPoint Screen, bool Double) {
    CancelPopups(Window, TargetAt(Window, Screen));
    // The press may have closed what it was on.
    TControl* pressed = TargetAt(Window, Screen);
    for (TControl* c = pressed; c; c = c->Parent()) {
        auto* win = dynamic_cast<TWinControl*>(c);
        // The nearest tab stop at or above the pressed control decides; when it cannot take the
        // focus, the search does not go on to its parents.
        if (!win || !win->TabStop()) continue;
        if (win->CanFocus() && !win->Focused()) win->SetFocus();
        break;
    }
    // The target is looked up once more inside, since focus handlers may have changed what lies
    // under the point.
    DispatchMouseDown(Window, Button, Shift, Screen, Double);
}

void DisplayKeyDown(uint16_t Key, TShiftState Shift) {
    if (OfferToPopups(Key, Shift)) return;  // a menu walks with the keys while it shows
    if (Key == VK_ESCAPE && CancelPopups(nullptr, nullptr)) return;  // Escape closes what pops up, nothing else
    DispatchKeyDown(nullptr, Key, Shift);
    // The character goes to whichever control has the focus after the key down was handled. Ctrl+C
    // gives 67 - 65 + 1 = 3; a plain letter types nothing here.
    switch (Key) {
        case VK_BACK: DispatchKeyPress(nullptr, '\b'); break;
        case VK_RETURN: DispatchKeyPress(nullptr, '\r'); break;
        case VK_ESCAPE: DispatchKeyPress(nullptr, '\x1b'); break;
        default:
            // Ctrl with a letter types its control character (Ctrl+A 1 ... Ctrl+Z 26), which the edit
            // fields take for select all, copy, paste and cut; those that Backspace, Tab and Enter type
            // come from those keys only.
            if (Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt) && Key >= 'A' && Key <= 'Z' &&
                Key != 'H' && Key != 'I' && Key != 'J' && Key != 'M')
                DispatchKeyPress(nullptr, static_cast<char>(Key - 'A' + 1));
            break;
    }
}

void DisplayWindowFocused(TWinControl* Window) {
    // A pop-up window coming to the front leaves the focus where it is.
    if (!Window->Parent() && !dynamic_cast<TCustomForm*>(Window)) return;
    TWinControl* focused = FocusedControl();
    if (focused && Window->ContainsControl(focused)) return;
    if (auto* form = dynamic_cast<TCustomForm*>(Window)) {
        TWinControl* active = form->ActiveControl();
        if (active && active->CanFocus()) active->SetFocus();
        else form->SelectNext(nullptr, true, true);
    }
    // Read again, because the steps above may have found nothing to focus; then the window itself
    // takes the focus if it can.
    focused = FocusedControl();
    if ((!focused || !Window->ContainsControl(focused)) && Window->CanFocus()) Window->SetFocus();
}

TCursor EffectiveCursor(const TControl* Control) {
    // The screen's cursor overrides the controls' own. Otherwise the nearest one that is not
    // crDefault counts, so a child without a cursor shows its parent's; a null Control is allowed.
    if (Screen->Cursor != crDefault) return Screen->Cursor;
    for (const TControl* c = Control; c; c = c->Parent()) {
        if (c->Cursor() != crDefault) return c->Cursor();
    }
    return crDefault;
}

void SimulateMouseDown(TControl* Control, TMouseButton Button, TShiftState Shift, int X, int Y) {
    // The point is searched again from the root, so a control lying over Control there, or one
    // with the capture, gets the press instead.
    DispatchMouseDown(RootOf(Control), Button, Shift, ScreenPoint(Control, X, Y), false);
}

void SimulateMouseMove(TControl* Control, TShiftState Shift, int X, int Y) {
    DispatchMouseMove(RootOf(Control), Shift, ScreenPoint(Control, X, Y));
}

void SimulateMouseUp(TControl* Control, TMouseButton Button, TShiftState Shift, int X, int Y) {
    DispatchMouseUp(RootOf(Control), Button, Shift, ScreenPoint(Control, X, Y));
}

void SimulateClick(TControl* Control, TMouseButton Button, TShiftState Shift, int X, int Y) {
    SimulateMouseDown(Control, Button, Shift, X, Y);
    SimulateMouseUp(Control, Button, Shift, X, Y);
}

void SimulateDoubleClick(TControl* Control, TMouseButton Button, TShiftState Shift, int X, int Y) {
    SimulateClick(Control, Button, Shift, X, Y);
    // The order is down, up, double-click, up, as Windows sends it. Control is used again after
    // the first click's handlers, so it must outlive them.
    DispatchMouseDown(RootOf(Control), Button, Shift, ScreenPoint(Control, X, Y), true);
    SimulateMouseUp(Control, Button, Shift, X, Y);
}

bool SimulateMouseWheel(TControl* Control, TShiftState Shift, int WheelDelta, int X, int Y) {
    return DispatchMouseWheel(RootOf(Control), Shift, WheelDelta, ScreenPoint(Control, X, Y));
}

void SimulateKeyDown(TWinControl* Control, uint16_t Key, TShiftState Shift) { DispatchKeyDown(Control, Key, Shift); }

void SimulateKeyPress(TWinControl* Control, char Key) { DispatchKeyPress(Control, Key); }

void SimulateKeyUp(TWinControl* Control, uint16_t Key, TShiftState Shift) { DispatchKeyUp(Control, Key, Shift); }

void SimulateTyping(TWinControl* Control, const std::string& Text) {
    // Each byte is a WM_CHAR of its own with no key down or up, so a character of two UTF-8 bytes
    // arrives as two messages.
    for (char ch : Text) SimulateKeyPress(Control, ch);
}
