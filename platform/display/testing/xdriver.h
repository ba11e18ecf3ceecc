#pragma once
// Test support: an X server of the test's own (Xvfb) and a client that finds the program's windows on it,
// drives them with real input (XTest) and reads back what they show. Every wait is bounded; whatever
// cannot be done throws std::runtime_error with the reason, so a test fails instead of hanging or skipping.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct _XDisplay;

// An Xvfb on a free display (it picks the number itself), one 1280x1024 screen of 24-bit colour, no TCP.
class TXServer {
public:
    // Throws when Xvfb is missing, fails, or names no display within a bounded time.
    TXServer();
    // Stops the window manager and the server and waits for them.
    ~TXServer();
    TXServer(const TXServer&) = delete;
    TXServer& operator=(const TXServer&) = delete;

    // ":N", for DISPLAY.
    const std::string& DisplayName() const { return FDisplayName; }

    // Starts a real window manager (openbox) on the server and returns once it manages the screen: it
    // frames, places, focuses and raises windows as on a desktop and closes them from their frame. Its
    // configuration is the driver's own: a click focuses and raises the window under it, a drag of a
    // frame's title moves it and of its edges resizes it, its minimise, maximise (again: back) and
    // close buttons at the right of the title do what they say, at once (no animation); no key and no click on
    // the bare screen does anything, so no input of a test starts a program or switches desktops. Throws
    // when openbox is missing, ends, or does not announce itself within a bounded time; at most once.
    void StartWindowManager();
    // Whether the window manager runs.
    bool WindowManagerRunning();

private:
    pid_t FPid = -1;
    pid_t FWindowManager = -1;
    std::string FDisplayName;
};

// One connection to an X server. The X errors of this process (a window that vanished meanwhile) are
// ignored rather than ending it: the call that met one throws or reports it instead.
class TXClient {
public:
    // Throws when it cannot connect or the server lacks the XTest extension.
    explicit TXClient(const std::string& DisplayName);
    ~TXClient();
    TXClient(const TXClient&) = delete;
    TXClient& operator=(const TXClient&) = delete;

    // A mapped top-level window whose title (_NET_WM_NAME, else WM_NAME) is Title, or such a window inside
    // a top-level (a window manager's frame); waits up to TimeoutMs for it to appear. 0 when none did.
    unsigned long WaitForWindow(const std::string& Title, int TimeoutMs);
    // Whether Window was destroyed or unmapped within TimeoutMs, and the frame a window manager put it in,
    // if any, is off the screen too.
    bool WaitForWindowGone(unsigned long Window, int TimeoutMs);
    // Whether Window had the keyboard focus within TimeoutMs: the keys typed from then on go to it.
    bool WaitForFocus(unsigned long Window, int TimeoutMs);
    // Whether Upper stands above Lower on the screen (each, or the frame it sits in, among the root
    // window's children); throws when either no longer exists.
    bool IsAbove(unsigned long Upper, unsigned long Lower);
    // The child of the root window that shows at the point (a top-level window, or the frame a window
    // manager put one in), 0 for the bare screen.
    unsigned long WindowAt(int X, int Y);
    // Raises the window above its siblings, as a person does through a window manager or a task bar.
    void Raise(unsigned long Window);
    // The window that Window is transient for (WM_TRANSIENT_FOR), 0 for none.
    unsigned long TransientFor(unsigned long Window);

    struct TRect {
        int X, Y, Width, Height;
        bool operator==(const TRect&) const = default;
    };
    // In root coordinates; throws when the window no longer exists.
    TRect Geometry(unsigned long Window);

    struct TShown {
        unsigned long Window;
        std::string Title;
        TRect Area;  // in root coordinates
        bool PopUp;  // override-redirect (a menu, a drop-down list): no window manager closes it
    };
    // The mapped windows of the process Pid (by _NET_WM_PID), top-level ones and those inside a window
    // manager's frame, from the bottom of the stack to its top.
    std::vector<TShown> WindowsOf(pid_t Pid);

    // Real input through XTest, at root coordinates; each call returns once the server has it. Keys go
    // to the focused window: without a window manager, the one under the pointer unless a program
    // set the focus.
    void MoveTo(int X, int Y);
    void Click(int X, int Y, int Button = 1);
    void DoubleClick(int X, int Y, int Button = 1);
    // Button held down at (X, Y), and let go where the pointer is: a drag of a test's own pace.
    void Press(int X, int Y, int Button = 1);
    void Release(int Button = 1);
    // Presses Button at (FromX, FromY), moves the pointer in a few steps to (ToX, ToY) and releases it there.
    void Drag(int FromX, int FromY, int ToX, int ToY, int Button = 1);
    // Positive clicks turn the wheel up (button 4), negative down (button 5).
    void Wheel(int X, int Y, int Clicks);
    // A key by its keysym name ("Return", "a", "Escape", "F5"); Shift holds shift down, which a keysym
    // that only a shifted key gives ("A", "exclam") gets anyway. Throws for a keysym no key gives.
    void Key(const std::string& KeySymName, bool Shift = false);
    // The key with Ctrl held down (Ctrl+Right).
    void CtrlKey(const std::string& KeySymName);
    // The printable ASCII characters of Text (and '\n' as Return, '\t' as Tab), one key each.
    void Type(const std::string& Text);

    // What the screen shows in Area (XGetImage of the root window), 0x00RRGGBB, row by row; throws when
    // Area is not within the screen.
    std::vector<uint32_t> ReadPixels(const TRect& Area);

    // What a window manager sends when the user closes the window (WM_DELETE_WINDOW).
    void Close(unsigned long Window);
    // What another client does to force a window away (xdotool windowclose): it destroys the window.
    void Destroy(unsigned long Window);
    // The buttons a window manager put in the title of Window's frame right of its middle (minimise,
    // maximise, close), left to right: the small square windows of the frame above Window. None
    // without a frame.
    std::vector<TRect> TitleButtons(unsigned long Window);
    // Waits (bounded) until no client holds the pointer: a window manager's move or resize, which holds
    // it from a press until it took the release, is over, as it is before a person's next press there.
    // The probe is a grab of the test's own, which the windows under the pointer see as a crossing.
    void WaitForPointerFree();
    // Maps Window again, as a task bar does to bring back a minimised one.
    void Map(unsigned long Window);
    // Moves and sizes Window in one request, as a window manager does (Area in root coordinates; for a
    // top-level window without a frame).
    void Configure(unsigned long Window, const TRect& Area);
    // Tells Window's client that it stands at Area (in root coordinates), as a window manager tells it
    // of a move (a synthetic ConfigureNotify), without moving anything: a report that may come late.
    void ReportConfigure(unsigned long Window, const TRect& Area);

private:
    void Button(int Button);
    void PressKeySym(unsigned long Sym, bool Shift, bool Ctrl = false);
    std::string Title(unsigned long Window);
    bool Viewable(unsigned long Window);
    // The child of the root that holds the window: itself, or the frame a window manager put it in; 0
    // when the window no longer exists.
    unsigned long TopLevel(unsigned long Window);
    void Sync();

    _XDisplay* FDisplay = nullptr;
    unsigned long FRoot = 0;
    unsigned long FNetWmName = 0, FUtf8String = 0, FWmProtocols = 0, FWmDeleteWindow = 0, FNetWmPid = 0;
};
