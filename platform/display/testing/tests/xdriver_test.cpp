/*
 * Tests a private X server, the window manager started on it and the client that finds, reads and
 * drives windows there. The tests play the other program themselves: TTestWindow opens a window
 * over its own connection, the client acts on it from outside, and the events that arrive or the
 * pixels and geometry read back are compared with what was asked. Server tests also check that no
 * child process is left, and one that no descriptor is. Since the programs run asynchronously,
 * results are awaited up to a deadline instead of being expected at once.
 */
#include "platform/display/testing/xdriver.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <regex>
#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/core/tests/tempfolder.h"
#include "platform/core/tests/unprivileged.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

// Milliseconds allowed for something that should happen. It is long because a wait ends as soon as
// the thing is there; waits expected to fail use 100 or 0 instead.
constexpr int Patience = 10000;

// The names include the descriptor that opendir itself holds. It takes the lowest free number, so
// two calls give equal sets when nothing was left open between them.
std::set<std::string> OpenDescriptors() {
    std::set<std::string> fds;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (dirent* entry = readdir(dir)) fds.insert(entry->d_name);
        closedir(dir);
    }
    return fds;
}

// With WNOHANG, waitpid gives 0 while a child still runs and a process id for one that ended but
// was not reaped; both count as left. Only -1 with ECHILD means that there is none.
bool NoChildLeft() { return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

// A window of a program of the test's own: its own connection, one fill colour, a title as WM_NAME or as
// _NET_WM_NAME (then with another WM_NAME, which the title must win over), optionally inside an untitled
// top-level as a window manager's frame would hold it.
class TTestWindow {
public:
    enum TTitle { WmName, NetWmName };

    TTestWindow(const std::string& DisplayName, const std::string& Title, TTitle Kind, bool Framed,
                const TXClient::TRect& Where, unsigned long Colour)
        : FDisplay(XOpenDisplay(DisplayName.c_str())) {
        if (!FDisplay) throw std::runtime_error("cannot connect to " + DisplayName);
        const Window root = DefaultRootWindow(FDisplay);
        // The frame is 10 larger on each side and the window sits at 10, 10 inside it, so the
        // window lands at Where either way: for 100, 50 the frame is at 90, 40 and 90 + 10 is 100
        // again.
        if (Framed) FFrame = XCreateSimpleWindow(FDisplay, root, Where.X - 10, Where.Y - 10, Where.Width + 20,
                                                 Where.Height + 20, 0, 0, 0);
        FWindow = XCreateSimpleWindow(FDisplay, Framed ? FFrame : root, Framed ? 10 : Where.X, Framed ? 10 : Where.Y,
                                      Where.Width, Where.Height, 0, 0, Colour);
        if (Kind == WmName) {
            XStoreName(FDisplay, FWindow, Title.c_str());
        } else {
            XStoreName(FDisplay, FWindow, "another name");
            XChangeProperty(FDisplay, FWindow, XInternAtom(FDisplay, "_NET_WM_NAME", False),
                            XInternAtom(FDisplay, "UTF8_STRING", False), 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(Title.data()), static_cast<int>(Title.size()));
        }
        // Announces that the window understands a request to close. Without it a window manager
        // would cut the connection instead of sending a message.
        Atom deleteWindow = XInternAtom(FDisplay, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(FDisplay, FWindow, &deleteWindow, 1);
        // A ClientMessage needs no mask, so the request to close arrives although only presses are
        // selected here.
        XSelectInput(FDisplay, FWindow, ButtonPressMask | KeyPressMask);
        XMapWindow(FDisplay, FWindow);
        // The frame is mapped last: a window inside an unmapped parent does not show, so both
        // appear together.
        if (Framed) XMapWindow(FDisplay, FFrame);
        // Waits until the server has handled the requests, since the client looks at the window
        // over another connection, which has no order relative to this one.
        XSync(FDisplay, False);
    }
    // Closing the connection makes the server destroy its windows, the frame included.
    ~TTestWindow() { XCloseDisplay(FDisplay); }
    // A copy would close the same connection twice.
    TTestWindow(const TTestWindow&) = delete;
    TTestWindow& operator=(const TTestWindow&) = delete;

    Display* Dpy() const { return FDisplay; }
    Window Id() const { return FWindow; }
    void Destroy() {
        XDestroyWindow(FDisplay, FWindow);
        XSync(FDisplay, False);
    }

    // The next event of Type for this window; false when none came within a bounded wait.
    bool NextEvent(int Type, XEvent* Event) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Patience);
        while (std::chrono::steady_clock::now() < deadline) {
            while (XPending(FDisplay)) {
                XNextEvent(FDisplay, Event);
                // Events of other types that come first are dropped, so a test has to ask for
                // events in the order in which they arrive.
                if (Event->type == Type) return true;
            }
            pollfd p{ConnectionNumber(FDisplay), POLLIN, 0};
            // Sleeps until the connection has data, but 100 ms at most, so that the deadline is
            // looked at again.
            poll(&p, 1, 100);
        }
        return false;
    }

private:
    Display* FDisplay;
    Window FFrame = 0;
    Window FWindow = 0;
};

// Each test gets a fresh server, with no window manager, so windows stay exactly where they were
// created. FServer is declared before FClient because the client needs its display name, and
// because the client must disconnect before the server ends.
class XDriverTest : public ::testing::Test {
protected:
    TXServer FServer;
    TXClient FClient{FServer.DisplayName()};
    const TXClient::TRect FWhere{100, 50, 200, 100};
    static constexpr unsigned long Colour = 0x3366cc;
};

}  // namespace

TEST(XServerTest, RunsOnADisplayOfItsOwnAndLeavesNothingBehind) {
    const std::set<std::string> before = OpenDescriptors();
    {
        TXServer server;
        EXPECT_TRUE(std::regex_match(server.DisplayName(), std::regex(":[0-9]+"))) << server.DisplayName();
        TXClient client(server.DisplayName());
    }
    // The block above has ended the client first and then the server, so anything they opened and
    // did not close shows up here.
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_TRUE(NoChildLeft());
}

TEST(XServerTest, FailsWithTheReasonWhenXvfbCannotStart) {
    TScratchFolder missing, failing;
    std::ofstream(failing.Path() + "Xvfb") << "#!/bin/sh\necho 'no screen for you' >&2\nexit 1\n";
    std::filesystem::permissions(failing.Path() + "Xvfb", std::filesystem::perms::owner_all);
    // Copied, because setenv may invalidate the string that getenv returned.
    const std::string path = getenv("PATH");
    const struct {
        std::string Folder, Reason;
    } cases[] = {
        {missing.Path(), "Xvfb is not installed"},
        {failing.Path(), "Xvfb did not start: no screen for you"},
    };
    for (const auto& c : cases) {
        setenv("PATH", c.Folder.c_str(), 1);
        // Stays empty when nothing is thrown, and the search for the reason below then fails.
        std::string reason;
        try {
            TXServer server;
        } catch (const std::runtime_error& e) {
            reason = e.what();
        }
        // Restored before the checks, so that later tests find their programs again.
        setenv("PATH", path.c_str(), 1);
        EXPECT_NE(reason.find(c.Reason), std::string::npos) << reason;
        EXPECT_TRUE(NoChildLeft());
    }
}

TEST(XServerTest, RunsForAnOrdinaryUser) {
    EXPECT_TRUE(AsUnprivilegedUser([] {
        TXServer server;
        TXClient client(server.DisplayName());
        // Reached only when neither constructor threw.
        return true;
    }));
}

TEST_F(XDriverTest, FindsAWindowByTitleAndReadsWhatItShows) {
    const struct {
        TTestWindow::TTitle Kind;
        bool Framed;
    } cases[] = {{TTestWindow::WmName, false}, {TTestWindow::NetWmName, false}, {TTestWindow::WmName, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Kind) + (c.Framed ? " framed" : ""));
        TTestWindow window(FServer.DisplayName(), "Panel \xc3\xa4", c.Kind, c.Framed, FWhere, Colour);
        // In the framed case the answer must be the titled window, not the untitled top-level
        // around it.
        ASSERT_EQ(FClient.WaitForWindow("Panel \xc3\xa4", Patience), window.Id());
        // The place counts from the screen's corner: the framed window sits at 10, 10 in its
        // parent and must still be reported at 100, 50.
        EXPECT_EQ(FClient.Geometry(window.Id()), FWhere);
        const std::vector<uint32_t> pixels = FClient.ReadPixels(FWhere);
        // All 20000 pixels must have the window's colour; the frame is filled with 0, so a read
        // shifted by one pixel would show.
        EXPECT_EQ(pixels, std::vector<uint32_t>(200 * 100, Colour));
    }
    EXPECT_EQ(FClient.WaitForWindow("Panel", 100), 0u);
    EXPECT_THROW(FClient.ReadPixels({1270, 0, 20, 10}), std::runtime_error);
}

TEST_F(XDriverTest, PointerInputArrivesWhereItPoints) {
    TTestWindow window(FServer.DisplayName(), "Pointer", TTestWindow::WmName, false, FWhere, Colour);
    ASSERT_NE(FClient.WaitForWindow("Pointer", Patience), 0u);
    FClient.Click(130, 90);
    FClient.Click(299, 149, 3);
    FClient.DoubleClick(100, 50);
    FClient.Wheel(150, 60, 1);
    FClient.Wheel(150, 60, -2);
    std::vector<std::tuple<unsigned int, int, int>> presses;
    XEvent event;
    // Stops at the seventh press instead of waiting out the deadline for another.
    while (presses.size() < 7 && window.NextEvent(ButtonPress, &event)) {
        EXPECT_EQ(event.xbutton.window, window.Id());
        presses.emplace_back(event.xbutton.button, event.xbutton.x, event.xbutton.y);
    }
    const std::vector<std::tuple<unsigned int, int, int>> expected = {
        {1, 30, 40}, {3, 199, 99}, {1, 0, 0}, {1, 0, 0}, {4, 50, 10}, {5, 50, 10}, {5, 50, 10}};
    EXPECT_EQ(presses, expected);
}

TEST_F(XDriverTest, KeysArriveWithShiftWhereNeeded) {
    TTestWindow window(FServer.DisplayName(), "Keys", TTestWindow::WmName, false, FWhere, Colour);
    ASSERT_NE(FClient.WaitForWindow("Keys", Patience), 0u);
    // No window manager gives the window the focus here, so keys go to the window under the
    // pointer, which must therefore be inside it.
    FClient.MoveTo(150, 100);
    FClient.Key("a");
    FClient.Key("a", true);
    FClient.Key("A");
    FClient.Key("Escape");
    FClient.Type("Hi!\n");
    std::vector<KeySym> keys;
    XEvent event;
    while (keys.size() < 8 && window.NextEvent(KeyPress, &event)) {
        char text[8];
        KeySym key;
        XLookupString(&event.xkey, text, sizeof text, &key, nullptr);
        // Shift arrives as a key press of its own; it is skipped because its effect already shows
        // in the next key, XK_A instead of XK_a.
        if (!IsModifierKey(key)) keys.push_back(key);
    }
    const std::vector<KeySym> expected = {XK_a, XK_A, XK_A, XK_Escape, XK_H, XK_i, XK_exclam, XK_Return};
    EXPECT_EQ(keys, expected);
    EXPECT_THROW(FClient.Key("NoSuchKey"), std::runtime_error);
    EXPECT_THROW(FClient.Type("\x01"), std::runtime_error);
}

TEST_F(XDriverTest, CloseAsksTheWindowToGoAndItIsGoneOnceDestroyed) {
    TTestWindow window(FServer.DisplayName(), "Closing", TTestWindow::WmName, false, FWhere, Colour);
    ASSERT_NE(FClient.WaitForWindow("Closing", Patience), 0u);
    FClient.Close(window.Id());
    XEvent event;
    ASSERT_TRUE(window.NextEvent(ClientMessage, &event));
    // Atoms belong to the server, so those interned over this connection equal the ones the client
    // sent over its own.
    EXPECT_EQ(event.xclient.message_type, XInternAtom(window.Dpy(), "WM_PROTOCOLS", False));
    EXPECT_EQ(static_cast<Atom>(event.xclient.data.l[0]), XInternAtom(window.Dpy(), "WM_DELETE_WINDOW", False));
    // Close only asks. The test window does not react to the message, so it has to be there still.
    EXPECT_FALSE(FClient.WaitForWindowGone(window.Id(), 100));
    window.Destroy();
    EXPECT_TRUE(FClient.WaitForWindowGone(window.Id(), Patience));
    EXPECT_THROW(FClient.Geometry(window.Id()), std::runtime_error);
}

namespace {

// Gives 0 for the root, which has no parent, and when the query fails; either ends the climb in
// FrameOf. The list of children is not wanted but has to be freed.
Window ParentOf(Display* Dpy, Window W) {
    Window root, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(Dpy, W, &root, &parent, &children, &count) && children) XFree(children);
    return parent;
}

// The window manager's frame around W: its ancestor just below the root.
Window FrameOf(Display* Dpy, Window W) {
    const Window root = DefaultRootWindow(Dpy);
    // Climbs until the next parent would be the root. A window that nobody framed is returned
    // itself, which is how the test below tells whether it was framed.
    for (Window parent = ParentOf(Dpy, W); parent && parent != root; parent = ParentOf(Dpy, W)) W = parent;
    return W;
}

// The top-level windows from the bottom of the stack to its top.
std::vector<Window> Stack(Display* Dpy) {
    Window root, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> stack;
    if (XQueryTree(Dpy, DefaultRootWindow(Dpy), &root, &parent, &children, &count) && children)
        stack.assign(children, children + count);
    if (children) XFree(children);
    return stack;
}

// Polls every 20 ms until Done holds. Done is tried before the deadline is looked at, so it runs
// at least once and once more after the last sleep.
template <class F>
bool Eventually(F Done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Patience);
    while (!Done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace

// What a person does with windows on a desktop: the window manager frames them, a click focuses and
// raises one, a drag of its title moves it, its close button asks it to close; it goes with the server.
TEST(WindowManagerTest, FramesFocusesRaisesMovesAndClosesWindowsAndEndsWithTheServer) {
    {
        TXServer server;
        server.StartWindowManager();
        EXPECT_TRUE(server.WindowManagerRunning());
        EXPECT_THROW(server.StartWindowManager(), std::runtime_error);
        TXClient client(server.DisplayName());
        // The two windows do not overlap, the first ending at 400, 300 and the second starting at
        // 500, 400, so a click on the first cannot hit the second.
        TTestWindow first(server.DisplayName(), "First", TTestWindow::WmName, false, {100, 100, 300, 200}, 0x3366cc);
        ASSERT_EQ(client.WaitForWindow("First", Patience), first.Id());
        TTestWindow second(server.DisplayName(), "Second", TTestWindow::WmName, false, {500, 400, 300, 200}, 0xcc6633);
        ASSERT_EQ(client.WaitForWindow("Second", Patience), second.Id());
        Display* dpy = first.Dpy();
        const Window firstFrame = FrameOf(dpy, first.Id()), secondFrame = FrameOf(dpy, second.Id());
        EXPECT_NE(firstFrame, first.Id());
        EXPECT_NE(secondFrame, second.Id());

        // Compares frames, because a framed window is no longer a child of the root and would not
        // be in the stack. A later position means higher up; a window not found makes it false.
        const auto above = [&](Window Upper, Window Lower) {
            const std::vector<Window> stack = Stack(dpy);
            const auto upper = std::find(stack.begin(), stack.end(), Upper), lower = std::find(stack.begin(), stack.end(), Lower);
            return upper != stack.end() && lower != stack.end() && upper > lower;
        };
        // The window opened last starts out focused and on top, so the click below has something
        // to change.
        ASSERT_TRUE(client.WaitForFocus(second.Id(), Patience));
        ASSERT_TRUE(Eventually([&] { return above(secondFrame, firstFrame); }));
        TXClient::TRect at = client.Geometry(first.Id());
        client.Click(at.X + 20, at.Y + 20);
        EXPECT_TRUE(client.WaitForFocus(first.Id(), Patience));
        EXPECT_FALSE(client.WaitForFocus(second.Id(), 0));
        EXPECT_TRUE(Eventually([&] { return above(firstFrame, secondFrame); }));

        // The title bar is the frame above the window.
        const TXClient::TRect frame = client.Geometry(firstFrame);
        // Makes sure that there is a title bar to hit. With the frame at 80 and the window at 100,
        // the middle of the bar is at 90.
        ASSERT_GT(at.Y - frame.Y, 5);
        const int titleY = frame.Y + (at.Y - frame.Y) / 2;
        client.Drag(at.X + 40, titleY, at.X + 140, titleY + 60);
        EXPECT_TRUE(Eventually([&] {
            const TXClient::TRect moved = client.Geometry(first.Id());
            return moved.X == at.X + 100 && moved.Y == at.Y + 60;
        }));
        // Read again, because the close button is found from the window's new place.
        at = client.Geometry(first.Id());

        // The close button ends the title bar on the right; a person presses it once the window manager
        // let go of the pointer after the move.
        client.WaitForPointerFree();
        client.Click(at.X + at.Width - 8, client.Geometry(firstFrame).Y + (at.Y - client.Geometry(firstFrame).Y) / 2);
        XEvent event;
        ASSERT_TRUE(first.NextEvent(ClientMessage, &event));
        EXPECT_EQ(static_cast<Atom>(event.xclient.data.l[0]), XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    }
    // The block has ended the server, and the window manager must have gone with it.
    EXPECT_TRUE(NoChildLeft());
}

TEST(WindowManagerTest, FailsWithTheReasonWhenOpenboxIsMissing) {
    TXServer server;
    TScratchFolder empty;
    const std::string path = getenv("PATH");
    // Changed only after the server has started, since Xvfb is itself looked up through PATH.
    setenv("PATH", empty.Path().c_str(), 1);
    std::string reason;
    try {
        server.StartWindowManager();
    } catch (const std::runtime_error& e) {
        reason = e.what();
    }
    setenv("PATH", path.c_str(), 1);
    EXPECT_NE(reason.find("openbox is not installed"), std::string::npos) << reason;
    EXPECT_FALSE(server.WindowManagerRunning());
}
