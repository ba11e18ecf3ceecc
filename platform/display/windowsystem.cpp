/*
 * Takes the X display and window out of an SDL window and calls Xlib on them, and reads raw X
 * events out of SDL_SYSWMEVENT. The functions that act on a window first ask X11Info, and fall
 * back to plain SDL, to 0 or to nothing when it answers false. Those that read events check the
 * subsystem themselves and see such events only once ReportWindowSystemEvents has run, as SDL
 * leaves that event type off by default.
 */
#include "platform/display/windowsystem.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace {

// What X11 knows of Window; false where the window system is another.
bool X11Info(SDL_Window* Window, SDL_SysWMinfo& Info) {
    // SDL compares this version with its own before it fills the struct, so it has to be set ahead
    // of the call.
    SDL_VERSION(&Info.version);
    return SDL_GetWindowWMInfo(Window, &Info) && Info.subsystem == SDL_SYSWM_X11;
}

// A template because Xlib's button, motion and crossing events are separate structs that merely
// share these field names.
template <class T>
void TakePointer(const T& x, bool Motion, TWindowSystemPointer& Pointer) {
    Pointer.Window = x.window;
    Pointer.Motion = Motion;
    Pointer.ScreenX = x.x_root;
    Pointer.ScreenY = x.y_root;
    Pointer.X = x.x;
    Pointer.Y = x.y;
    // X reports the state from just before the event: a lone left press gives Buttons 0 with Press
    // true, and its release gives SDL_BUTTON_LMASK.
    Pointer.Buttons = ((x.state & Button1Mask) ? SDL_BUTTON_LMASK : 0) | ((x.state & Button2Mask) ? SDL_BUTTON_MMASK : 0) |
                      ((x.state & Button3Mask) ? SDL_BUTTON_RMASK : 0);
    Pointer.Press = x.type == ButtonPress;
    Pointer.Time = static_cast<uint32_t>(x.time);
}

}  // namespace

void RaiseWithoutFocus(SDL_Window* Window) {
    SDL_SysWMinfo info;
    if (!X11Info(Window, info)) return;
    XRaiseWindow(info.info.x11.display, info.info.x11.window);
    XFlush(info.info.x11.display);
}

void ShowWithoutFocus(SDL_Window* Window) {
    SDL_SysWMinfo info;
    if (!X11Info(Window, info)) {
        SDL_ShowWindow(Window);
        return;
    }
    Display* display = info.info.x11.display;
    ::Window before, after;
    int revertBefore, revertAfter;
    XGetInputFocus(display, &before, &revertBefore);
    SDL_ShowWindow(Window);
    XGetInputFocus(display, &after, &revertAfter);
    // Nothing to give back when the window did not take the keyboard, or had it already.
    if (after != info.info.x11.window || after == before) return;
    XSetInputFocus(display, before, revertBefore, CurrentTime);
    XFlush(display);
}

void ReportWindowSystemEvents() { SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE); }

unsigned long NativeWindowId(SDL_Window* Window) {
    SDL_SysWMinfo info;
    return X11Info(Window, info) ? info.info.x11.window : 0;
}

bool WindowSystemPointerEvent(const SDL_Event& Event, TWindowSystemPointer& Pointer) {
    if (Event.type != SDL_SYSWMEVENT || !Event.syswm.msg || Event.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& x = Event.syswm.msg->msg.x11.event;
    switch (x.type) {
        case ButtonPress:
        case ButtonRelease: TakePointer(x.xbutton, false, Pointer); return true;
        case MotionNotify: TakePointer(x.xmotion, true, Pointer); return true;
        case EnterNotify:
        case LeaveNotify: TakePointer(x.xcrossing, true, Pointer); return true;
        default: return false;
    }
}

unsigned long WindowSystemDestroyedWindow(const SDL_Event& Event) {
    if (Event.type != SDL_SYSWMEVENT || !Event.syswm.msg || Event.syswm.msg->subsystem != SDL_SYSWM_X11) return 0;
    const XEvent& x = Event.syswm.msg->msg.x11.event;
    return x.type == DestroyNotify ? x.xdestroywindow.window : 0;
}

namespace {
int IgnoreError(Display*, XErrorEvent*) { return 0; }
}  // namespace

void DestroyGoneWindow(SDL_Window* Window) {
    SDL_SysWMinfo info;
    if (!X11Info(Window, info)) {
        SDL_DestroyWindow(Window);
        return;
    }
    Display* display = info.info.x11.display;
    // The error handler holds for the whole process, so errors of earlier requests are brought in
    // first and still reach the old one.
    XSync(display, False);
    XErrorHandler before = XSetErrorHandler(IgnoreError);
    XEvent unmapped{};
    unmapped.xunmap.type = UnmapNotify;
    unmapped.xunmap.display = display;
    unmapped.xunmap.event = info.info.x11.window;
    unmapped.xunmap.window = info.info.x11.window;
    XPutBackEvent(display, &unmapped);
    SDL_DestroyWindow(Window);
    // Waits for the errors of the destroy while IgnoreError is still in place; without it they
    // would reach the restored handler.
    XSync(display, False);
    XSetErrorHandler(before);
}
