#include "platform/display/sdldisplay.h"
#include "platform/display/xerrors.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "platform/core/debugout.h"
#include "platform/display/doubleclicks.h"
#include "platform/display/sdlinput.h"
#include "platform/display/sdlwindow.h"
#include "platform/display/windowsystem.h"
#include "platform/ui/application.h"
#include "platform/ui/display.h"
#include "platform/ui/forms.h"
#include "platform/ui/input.h"

namespace {

using sdlwindow::Copy;
using sdlwindow::MoveTo;
using sdlwindow::Place;
using sdlwindow::SizeTo;
using sdlwindow::TNative;

bool Sizeable(const TCustomForm& form) {
    return form.BorderStyle() == bsSizeable || form.BorderStyle() == bsSizeToolWin;
}

class TSdlDisplay : public TDisplay {
public:
    explicit TSdlDisplay(Uint32 WakeEvent, SDL_Window* WakeWindow)
        : FWakeEvent(WakeEvent), FWakeWindow(WakeWindow) {}

    ~TSdlDisplay() override {
        for (auto& [control, native] : FWindows) SDL_DestroyWindow(native.Window);
        for (SDL_Cursor* c : FCursors) {
            if (c) SDL_FreeCursor(c);
        }
        SDL_DestroyWindow(FWakeWindow);
    }

    void WindowShown(TWinControl& Window) override {
        TNative* native = Find(Window);
        if (!native) native = Create(Window);
        if (!native) return;
        if (!native->Popup) Belong(Window, *native);
        Place(Window, *native);
        native->Stamp = ++FStamp;
        if (native->Shown) return;
        native->Shown = true;
        // A pop-up leaves the keyboard to the control that popped it up.
        if (native->Popup) ShowWithoutFocus(native->Window);
        else SDL_ShowWindow(native->Window);
        if (!native->Popup) {
            // The pointer grab of a press that showed this window would send its clicks to the owner.
            SetCaptureControl(nullptr);
            // A window manager gives a new window the keyboard; without one nobody would.
            Activate(*native);
        }
        Copy(Window, *native, Bounds(0, 0, Window.Width(), Window.Height()));
    }

    void WindowRaised(TWinControl& Window) override {
        TNative* native = Find(Window);
        if (native && native->Shown && !native->Popup) {
            native->Stamp = ++FStamp;
            Activate(*native);
        }
    }

    void WindowHidden(TWinControl& Window) override {
        TNative* native = Find(Window);
        if (!native || !native->Shown) return;
        native->Shown = false;
        const bool hadKeyboard = SDL_GetKeyboardFocus() == native->Window;
        SDL_HideWindow(native->Window);
        if (hadKeyboard) FocusLatest();
    }

    void WindowMoved(TWinControl& Window) override {
        if (&Window == FFollowing) return;
        if (TNative* native = Find(Window)) Place(Window, *native);
    }

    void WindowCaptionChanged(TWinControl& Window) override {
        if (TNative* native = Find(Window)) SDL_SetWindowTitle(native->Window, Window.Caption().c_str());
    }

    void WindowDestroyed(TWinControl& Window) override {
        auto it = FWindows.find(&Window);
        if (it == FWindows.end()) return;
        for (auto& [control, native] : FWindows) {
            if (native.Owner == &Window) native.Owner = nullptr;
        }
        const bool hadKeyboard = it->second.Shown && SDL_GetKeyboardFocus() == it->second.Window;
        FById.erase(it->second.Id);
        if (it->second.Gone) DestroyGoneWindow(it->second.Window);
        else SDL_DestroyWindow(it->second.Window);
        FWindows.erase(it);
        if (hadKeyboard) FocusLatest();
    }

    void WindowPainted(TWinControl& Window, const TRect& Part) override {
        TNative* native = Find(Window);
        if (native && native->Shown) Copy(Window, *native, Part);
    }

    void CursorChanged(TCursor Cursor) override {
        if (Cursor == FCursor) return;
        FCursor = Cursor;
        if (Cursor == crNone) {
            SDL_ShowCursor(SDL_DISABLE);
            return;
        }
        SDL_ShowCursor(SDL_ENABLE);
        const SDL_SystemCursor id = SystemCursor(Cursor);
        if (!FCursors[id]) FCursors[id] = SDL_CreateSystemCursor(id);
        if (FCursors[id]) SDL_SetCursor(FCursors[id]);
    }

    void CaptureChanged(TControl* Capture) override { SDL_CaptureMouse(Capture ? SDL_TRUE : SDL_FALSE); }

    std::string ClipboardText() override {
        char* text = SDL_GetClipboardText();
        std::string result = text ? text : "";
        SDL_free(text);
        return result;
    }

    void SetClipboardText(const std::string& Text) override { SDL_SetClipboardText(Text.c_str()); }

    bool WaitEvents(int TimeoutMs) override {
        SDL_Event e;
        for (bool first = true;; first = false) {
            int got;
            if (!first || TimeoutMs == 0) got = SDL_PollEvent(&e);
            else if (TimeoutMs < 0) got = SDL_WaitEvent(&e);
            else got = SDL_WaitEventTimeout(&e, TimeoutMs);
            if (!got) return false;
            if (e.type == FWakeEvent) {
                FWakePending.store(false);
                if (TimeoutMs != 0) return false;  // the queue has something: the loop looks
                continue;
            }
            // What a person does reaches handlers that may raise: as with every message the loop
            // handles, the exception is told and the program goes on.
            try {
                if (Handle(e)) return true;
            } catch (...) {
                Application->HandleException(nullptr);
                return true;
            }
        }
    }

    void Wake() override {
        if (FWakePending.exchange(true)) return;  // one wake in SDL's queue is enough
        SDL_Event e{};
        e.type = FWakeEvent;
        if (SDL_PushEvent(&e) <= 0) FWakePending.store(false);  // not queued: the next post tries again
    }

    void ShowAll() {
        for (HWND wnd : TopLevelWindows()) {
            TWinControl* c = FindControl(wnd);
            if (c && !c->Parent() && c->Showing()) WindowShown(*c);
        }
    }

private:
    TNative* Find(TWinControl& Window) {
        auto it = FWindows.find(&Window);
        return it == FWindows.end() ? nullptr : &it->second;
    }

    TWinControl* ById(Uint32 id) const {
        auto it = FById.find(id);
        return it == FById.end() ? nullptr : it->second;
    }

    TNative* Create(TWinControl& Window) {
        auto* form = dynamic_cast<TCustomForm*>(&Window);
        // A form with a border gets the window system's frame (its title bar with the close, minimise
        // and maximise icons, a sizeable border where the form is sizeable); a borderless form, such as
        // a dialog that paints its own frame, and a pop-up get none.
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (!form || !WindowSystemFramed(*form)) flags |= SDL_WINDOW_BORDERLESS;
        if (!form) flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR;
        else if (WindowSystemFramed(*form) && Sizeable(*form)) flags |= SDL_WINDOW_RESIZABLE;
        SDL_Window* w = SDL_CreateWindow(Window.Caption().c_str(), Window.Left(), Window.Top(),
                                         std::max(Window.Width(), 1), std::max(Window.Height(), 1), flags);
        if (!w) {
            OutputDebugString("No native window for " + Window.Name() + ": " + SDL_GetError() + "\n");
            return nullptr;
        }
        TNative native;
        native.Window = w;
        native.Id = SDL_GetWindowID(w);
        native.Popup = !form;
        native.SystemWindow = NativeWindowId(w);
        FById[native.Id] = &Window;
        return &FWindows.emplace(&Window, native).first->second;
    }

    // As on the desktop the system was written for, a form shown while a modal form waits belongs to the
    // window of the innermost modal form, every other form to the main form: it is that window's transient
    // and stays above it, also above a window that stays on top (it then stays on top as well).
    void Belong(TWinControl& Window, TNative& native) {
        TWinControl* owner = Application->MainForm();
        if (TCustomForm* modal = InnermostModalForm()) {
            TControl* root = modal;
            while (root->Parent()) root = root->Parent();
            owner = static_cast<TWinControl*>(root);
        }
        TNative* ownerNative = owner && owner != &Window ? Find(*owner) : nullptr;
        if (!ownerNative || !ownerNative->Shown) ownerNative = nullptr;
        TWinControl* control = ownerNative ? owner : nullptr;
        if (control != native.Owner) {
            native.Owner = control;
            if (ownerNative) SDL_SetWindowModalFor(native.Window, ownerNative->Window);
        }
        bool onTop = false;
        TWinControl* o = &Window;
        for (size_t i = 0; o && !onTop && i <= FWindows.size(); ++i) {  // owners shown in turn may form a ring
            const auto* form = dynamic_cast<const TCustomForm*>(o);
            onTop = form && form->FormStyle() == fsStayOnTop;
            const TNative* n = Find(*o);
            o = n ? n->Owner : nullptr;
        }
        SDL_SetWindowAlwaysOnTop(native.Window, onTop ? SDL_TRUE : SDL_FALSE);
    }

    // The window system moved or sized the window: the form takes the new bounds, and only what it
    // refuses or limits is put back on the window. The window is not placed from the form's other half:
    // SDL already holds the latest position and size of every event still queued, so a move handled
    // before a queued resize would put the old size back (and a queued move the old place).
    void Follow(TWinControl& Window, TNative& native, const TRect& Taken) {
        {
            struct TFollowing {
                TWinControl*& Slot;
                ~TFollowing() { Slot = nullptr; }
            } following{FFollowing = &Window};
            Window.SetBounds(Taken.Left, Taken.Top, Taken.Width(), Taken.Height());
        }
        if (Window.Left() != Taken.Left || Window.Top() != Taken.Top) MoveTo(native, Window.Left(), Window.Top());
        if (Window.Width() != Taken.Width() || Window.Height() != Taken.Height())
            SizeTo(native, std::max(Window.Width(), 1), std::max(Window.Height(), 1));
    }

    // Raises the window with what belongs to it above it, and gives it the keyboard.
    void Activate(TNative& native) {
        SDL_RaiseWindow(native.Window);
        SDL_SetWindowInputFocus(native.Window);
        RaiseOwned(native);
    }

    // Without a window manager nothing keeps a window's transients above it: they are raised again,
    // in the order they last showed or got the keyboard, without taking the keyboard from it (where a
    // window manager keeps them there, that changes nothing).
    void RaiseOwned(const TNative& native) {
        const TWinControl* control = nullptr;
        for (const auto& [c, n] : FWindows) {
            if (&n == &native) control = c;
        }
        std::vector<TNative*> owned;
        for (auto& [c, n] : FWindows) {
            if (n.Owner && n.Owner == control && n.Shown) owned.push_back(&n);
        }
        std::sort(owned.begin(), owned.end(), [](const TNative* a, const TNative* b) { return a->Stamp < b->Stamp; });
        for (TNative* n : owned) {
            RaiseWithoutFocus(n->Window);
            RaiseOwned(*n);
        }
    }

    // A press on a window that a modal loop disabled brings the modal form to the front, as on the
    // desktop the system was written for: the person sees what waits for an answer.
    bool ShowModalInFront() {
        TCustomForm* modal = InnermostModalForm();
        TControl* root = modal;
        while (root && root->Parent()) root = root->Parent();
        TNative* native = root ? Find(static_cast<TWinControl&>(*root)) : nullptr;
        if (!native || !native->Shown) return false;
        Activate(*native);
        return true;
    }

    // Gives the keyboard to the window that had it or showed last, as a window manager would.
    void FocusLatest() {
        TNative* latest = nullptr;
        for (auto& [control, native] : FWindows) {
            if (native.Shown && !native.Popup && (!latest || native.Stamp > latest->Stamp)) latest = &native;
        }
        if (latest) SDL_SetWindowInputFocus(latest->Window);
    }

    // The window of an input event when it takes input; nullptr for one a modal loop disabled.
    TWinControl* InputWindow(Uint32 id) const {
        TWinControl* c = ById(id);
        return c && IsWindowEnabled(c->Handle()) ? c : nullptr;
    }

    // A pointer position SDL measured from the window's corner, on the screen. The corner is where the
    // window stood when the event happened, as far as the window system told it: a window that moved
    // itself since (after the pointer, by a painted caption) would otherwise add a press, a release or
    // a wheel turn still queued from its old place to its new one.
    TPoint ScreenPoint(TWinControl& window, int x, int y) {
        TNative* native = Find(window);
        const TPoint corner = native && native->Origin ? *native->Origin : TPoint{window.Left(), window.Top()};
        return OffsetPoint(corner, TPoint{x, y});
    }

    // Notes where the window stood for the SDL events that follow, and takes a motion from here: SDL's
    // own, which comes next, is not told again (FMotionTaken). The pointer coming in or going out is such
    // a motion too: SDL would put the point where the pointer went out on the window's edge, which in a
    // menu is an item the pointer never was on.
    bool HandleWindowSystemEvent(const SDL_Event& e) {
        if (const unsigned long gone = WindowSystemDestroyedWindow(e)) return WindowGone(gone);
        TWindowSystemPointer pointer;
        const bool isPointer = WindowSystemPointerEvent(e, pointer);
        FMotionTaken = isPointer && pointer.Motion;
        if (!isPointer) return false;
        if (pointer.Press) FPressTime = pointer.Time;
        for (auto& [control, native] : FWindows) {
            if (native.SystemWindow != pointer.Window) continue;
            native.Origin = TPoint{pointer.ScreenX - pointer.X, pointer.ScreenY - pointer.Y};
            TWinControl* w = pointer.Motion ? InputWindow(native.Id) : nullptr;
            if (!w) return false;
            DispatchMouseMove(w, ShiftOf(SDL_GetModState(), pointer.Buttons), TPoint{pointer.ScreenX, pointer.ScreenY});
            return true;
        }
        return false;
    }

    // Another client destroyed a window of ours (a forced close): nothing is drawn onto it any more, and
    // its form is closed as by its close icon. The main form's window is where the application shows:
    // without it the application ends, whatever the close answered.
    bool WindowGone(unsigned long SystemWindow) {
        for (auto& [control, native] : FWindows) {
            if (native.SystemWindow != SystemWindow) continue;
            native.Shown = false;
            native.Gone = true;
            auto* form = dynamic_cast<TCustomForm*>(control);
            if (!form) return true;
            form->Perform(WM_CLOSE, 0, 0);
            if (form == Application->MainForm()) Application->Terminate();
            return true;
        }
        return false;
    }

    // True when the event reached the platform.
    bool Handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_WINDOWEVENT: return HandleWindowEvent(e.window);
            case SDL_SYSWMEVENT: return HandleWindowSystemEvent(e);
            case SDL_MOUSEMOTION: {
                if (FMotionTaken) return false;
                TWinControl* w = InputWindow(e.motion.windowID);
                if (!w) return false;
                DispatchMouseMove(w, ShiftOf(SDL_GetModState(), e.motion.state), ScreenPoint(*w, e.motion.x, e.motion.y));
                return true;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                TMouseButton button;
                if (!SdlButton(e.button.button, button)) return false;
                const bool up = e.type == SDL_MOUSEBUTTONUP;
                Uint32& pressedIn = FPressedIn[button];
                TWinControl* w = InputWindow(e.button.windowID);
                // The release of a press the window took ends that press, also where a modal loop that
                // the press started disabled the window meanwhile.
                if (!w && up && pressedIn == e.button.windowID) w = ById(e.button.windowID);
                if (up) pressedIn = 0;
                if (!w && ById(e.button.windowID) && !up) return ShowModalInFront();
                if (!w) return false;
                const TShiftState shift = ShiftOf(SDL_GetModState(), SDL_GetMouseState(nullptr, nullptr));
                const TPoint at = ScreenPoint(*w, e.button.x, e.button.y);
                if (up) {
                    DispatchMouseUp(w, button, shift, at);
                    return true;
                }
                pressedIn = e.button.windowID;
                if (TNative* native = Find(*w); native && !native->Popup && SDL_GetKeyboardFocus() != native->Window)
                    Activate(*native);
                const Uint32 time = FPressTime ? *FPressTime : e.button.timestamp;
                FPressTime.reset();
                DisplayMouseDown(w, button, shift, at, FClicks.SecondPress(button, e.button.windowID, at, time));
                return true;
            }
            case SDL_MOUSEWHEEL: {
                TWinControl* w = InputWindow(e.wheel.windowID);
                if (!w) return false;
                const int clicks = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
                DispatchMouseWheel(w, ShiftOf(SDL_GetModState(), SDL_GetMouseState(nullptr, nullptr)), clicks * 120,
                                   ScreenPoint(*w, e.wheel.mouseX, e.wheel.mouseY));
                return true;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                if (e.key.windowID && !InputWindow(e.key.windowID)) return false;
                const uint16_t key = VirtualKey(e.key.keysym.sym);
                if (!key) return false;
                const TShiftState shift = ShiftOf(e.key.keysym.mod, 0);
                if (e.type == SDL_KEYDOWN) DisplayKeyDown(key, shift);
                else DispatchKeyUp(nullptr, key, shift);
                return true;
            }
            case SDL_TEXTINPUT: {
                if (e.text.windowID && !InputWindow(e.text.windowID)) return false;
                for (const char* p = e.text.text; *p; ++p) DispatchKeyPress(nullptr, *p);
                return true;
            }
            default: return false;
        }
    }

    bool HandleWindowEvent(const SDL_WindowEvent& e) {
        TWinControl* w = ById(e.windowID);
        if (!w) return false;
        TNative* native = Find(*w);
        switch (e.event) {
            case SDL_WINDOWEVENT_EXPOSED:
                if (native->Shown) Copy(*w, *native, Bounds(0, 0, w->Width(), w->Height()));
                return true;
            case SDL_WINDOWEVENT_MOVED:
                if (!native->Places.Outdated(TPoint{e.data1, e.data2}))
                    Follow(*w, *native, Bounds(e.data1, e.data2, w->Width(), w->Height()));
                return true;
            case SDL_WINDOWEVENT_RESIZED:
                if (!native->Sizes.Outdated(TPoint{e.data1, e.data2}))
                    Follow(*w, *native, Bounds(w->Left(), w->Top(), e.data1, e.data2));
                return true;
            case SDL_WINDOWEVENT_CLOSE:
                if (!IsWindowEnabled(w->Handle())) return false;
                w->Perform(WM_CLOSE, 0, 0);
                return true;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                if (!IsWindowEnabled(w->Handle())) return false;
                native->Stamp = ++FStamp;
                DisplayWindowFocused(w);
                return true;
            case SDL_WINDOWEVENT_LEAVE:
                if (GetCaptureControl()) return false;
                SetMouseControl(nullptr);
                return true;
            default: return false;
        }
    }

    const Uint32 FWakeEvent;
    SDL_Window* const FWakeWindow;  // SDL waits without polling only while it has a window
    // The window system's latest event was a motion, told already (an X11 display reports them).
    bool FMotionTaken = false;
    std::atomic<bool> FWakePending{false};
    std::map<TWinControl*, TNative> FWindows;
    std::map<Uint32, TWinControl*> FById;
    uint64_t FStamp = 0;
    Uint32 FPressedIn[mbMiddle + 1] = {};  // per button, the window that took its press until its release
    TDoubleClicks FClicks;
    std::optional<Uint32> FPressTime;  // when the press SDL tells next happened, as the window system told it
    TCursor FCursor = crDefault;
    TWinControl* FFollowing = nullptr;  // the window whose bounds follow the window system's
    SDL_Cursor* FCursors[SDL_NUM_SYSTEM_CURSORS] = {};
};

struct TOpenDisplay {
    std::unique_ptr<TSdlDisplay> Display;
    int DesktopWidth = 0;
    int DesktopHeight = 0;
};

TOpenDisplay& Current() {
    static TOpenDisplay current;
    return current;
}

bool Refuse(std::string* Reason, const std::string& Why) {
    if (Reason) *Reason = Why;
    return false;
}

bool Empty(const char* s) { return !s || !*s; }

}  // namespace

bool OpenDisplay(std::string* Reason) {
    TOpenDisplay& current = Current();
    if (current.Display) return true;
    if (Empty(std::getenv("DISPLAY")) && Empty(std::getenv("WAYLAND_DISPLAY")))
        return Refuse(Reason, "neither DISPLAY nor WAYLAND_DISPLAY is set");
    // A program's own signals stay its own; a measurement display lets the screen saver be.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A click that gives a window the keyboard is a click as well, also when it comes right after.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Window images go to the window system as they are (shared memory on X11), not through OpenGL.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Left to itself SDL tries every driver it has (the other window system's library telling of
    // itself on the error output) and falls back on one that shows nothing, which would hide why the
    // window system did not answer: only the drivers of the servers named are asked. A driver the
    // person named (SDL_VIDEODRIVER) is taken as named.
    std::string servers, drivers;
    for (const auto& [name, driver] : {std::pair{"DISPLAY", "x11"}, std::pair{"WAYLAND_DISPLAY", "wayland"}}) {
        const char* value = std::getenv(name);
        if (Empty(value)) continue;
        servers.append(servers.empty() ? "" : " nor at ").append(name).append("=").append(value);
        drivers.append(drivers.empty() ? "" : ",").append(driver);
    }
    if (Empty(std::getenv("SDL_VIDEODRIVER"))) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    // Before SDL starts, which keeps the handler it finds and puts it back as it quits: the X errors
    // that arrive while the display closes (about a window gone meanwhile) are told, not the end.
    if (!Empty(std::getenv("DISPLAY"))) TellXErrorsInsteadOfEnding();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        const std::string why = SDL_GetError();
        SDL_Quit();
        return Refuse(Reason, "no display server answers at " + servers + " (" + why + ")");
    }
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver != "x11" && driver != "wayland") {
        SDL_Quit();
        return Refuse(Reason, "the only video driver SDL offers here is \"" + driver + "\", which shows no window");
    }
    if (driver == "x11") {
        TellXErrorsInsteadOfEnding();
        ReportWindowSystemEvents();
    }
    const Uint32 wake = SDL_RegisterEvents(1);
    SDL_Window* wakeWindow =
        SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR);
    if (wake == static_cast<Uint32>(-1) || !wakeWindow) {
        const std::string why = SDL_GetError();
        if (wakeWindow) SDL_DestroyWindow(wakeWindow);
        SDL_Quit();
        return Refuse(Reason, why);
    }
    current.Display = std::make_unique<TSdlDisplay>(wake, wakeWindow);
    current.DesktopWidth = Screen->Width();
    current.DesktopHeight = Screen->Height();
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) Screen->SetDesktopSize(usable.x + usable.w, usable.y + usable.h);
    SDL_StartTextInput();
    SetWindowSystemFrames(true);
    SetDisplay(current.Display.get());
    current.Display->ShowAll();
    return true;
}

void CloseDisplay() {
    TOpenDisplay& current = Current();
    if (!current.Display) return;
    SetDisplay(nullptr);  // from here no thread wakes it
    current.Display.reset();
    SetWindowSystemFrames(false);
    Screen->SetDesktopSize(current.DesktopWidth, current.DesktopHeight);
    SDL_Quit();
}

bool DisplayOpen() { return Current().Display != nullptr; }
