/*
 * Starts an Xvfb server on a display of its own, optionally runs openbox in it, and drives the
 * windows there as an outside X client. The server object owns both child processes: it blocks
 * until the server reports its display number, passes that number on as the display name, and
 * stops the children when it is destroyed. The client object connects by that name, finds windows
 * by walking the window tree, and feeds in pointer and key events through XTest. X requests are
 * asynchronous, so input and window requests end in a sync, while effects that depend on another
 * program are polled for with a timeout.
 */
#include "platform/display/testing/xdriver.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using TClock = std::chrono::steady_clock;

// Long enough for a server starting on a loaded machine under the sanitizers.
constexpr int StartTimeoutMs = 20000;
// The grace period between SIGTERM and SIGKILL.
constexpr int StopTimeoutMs = 5000;

// Owns one file descriptor. The functions below throw at several points, and this closes their
// descriptors on each of those paths.
class TFd {
public:
    // -1 stands for no descriptor, so the result of a failed memfd_create can be held as it is and
    // tested through Get.
    explicit TFd(int Fd = -1) : FFd(Fd) {}
    ~TFd() {
        if (FFd >= 0) close(FFd);
    }
    // A copy would close the same number twice, and by the second time the number may belong to
    // another file.
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }
    // Closes early. FFd becomes -1 so that the destructor does not close the number again.
    void Reset() {
        if (FFd >= 0) close(FFd);
        FFd = -1;
    }

private:
    int FFd;
};

// Calls Done every few milliseconds until it holds or TimeoutMs passed; at least once.
template <class F>
bool PollUntil(int TimeoutMs, F Done) {
    // The time Done itself takes counts towards the limit, but a running Done is not interrupted,
    // so the wait can overrun by one call.
    const auto deadline = TClock::now() + std::chrono::milliseconds(TimeoutMs);
    for (;;) {
        if (Done()) return true;
        // Tested after Done, so a timeout of 0 still makes one check.
        if (TClock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Ends a child process and reaps it. It works for any direct child and serves the window manager
// too.
void StopServer(pid_t Pid) {
    kill(Pid, SIGTERM);
    int status = 0;
    // With WNOHANG, waitpid gives 0 while the child still runs and its pid once it has ended,
    // which also removes the zombie.
    if (!PollUntil(StopTimeoutMs, [&] { return waitpid(Pid, &status, WNOHANG) == Pid; })) {
        kill(Pid, SIGKILL);
        // SIGKILL cannot be caught or ignored, so this wait needs no time limit.
        waitpid(Pid, &status, 0);
    }
}

// The end of what the server wrote to its error output, for the reason of a failed start.
std::string ErrorOutput(int Fd) {
    std::string text;
    char buffer[4096];
    // The child writes through a duplicate of this descriptor and so shares its file offset, which
    // stands at the end of the output. pread takes its own offset, counted from 0 by the text read
    // so far, and leaves the shared one alone.
    ssize_t n;
    while ((n = pread(Fd, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0) text.append(buffer, n);
    constexpr size_t limit = 2000;
    // Keeps the tail, where the fatal message usually stands: of 2500 bytes the first 500 go.
    if (text.size() > limit) text.erase(0, text.size() - limit);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text;
}

// Xvfb writes the display number it took and a newline to the -displayfd descriptor once it accepts
// clients. Empty when it closed the pipe (it exited) or TimeoutMs passed first.
std::string ReadDisplayNumber(int Fd, int TimeoutMs) {
    // One deadline covers the whole number. The time left is worked out anew in each round, so
    // neither an interrupted poll nor slowly arriving digits extend it.
    const auto deadline = TClock::now() + std::chrono::milliseconds(TimeoutMs);
    std::string number;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
        if (left <= 0) return "";
        pollfd p{Fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return "";
        char c;
        // poll reported the descriptor ready, so this does not block. A result of 0 means that no
        // write end is open any more, which requires the caller to have closed its own copy first.
        const ssize_t n = read(Fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return "";
        // The newline marks the number as complete: "99\n" gives "99", while "9" followed by a
        // closed pipe gives an empty string.
        if (c == '\n') return number;
        if (c < '0' || c > '9') return "";
        number += c;
    }
}

// Errors are dropped here, so the callers must go by the return values of the Xlib calls, which
// report failure for a window that no longer exists.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The window manager's whole configuration: what a person does with windows on a desktop, and nothing
// that starts a program, switches desktops or opens the window manager's own menus.
constexpr char WindowManagerConfig[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <theme><name>Clearlooks</name><titleLayout>NLIMC</titleLayout><animateIconify>no</animateIconify></theme>
  <desktops><number>1</number></desktops>
  <keyboard></keyboard>
  <mouse>
    <dragThreshold>1</dragThreshold>
    <doubleClickTime>500</doubleClickTime>
    <context name="Client Titlebar Top Right Bottom Left TLCorner TRCorner BRCorner BLCorner Icon Iconify Maximize Close">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Middle" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Right" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
    <context name="Titlebar"><mousebind button="Left" action="Drag"><action name="Move"/></mousebind></context>
    <context name="Top"><mousebind button="Left" action="Drag"><action name="Resize"><edge>top</edge></action></mousebind></context>
    <context name="Bottom"><mousebind button="Left" action="Drag"><action name="Resize"><edge>bottom</edge></action></mousebind></context>
    <context name="Left"><mousebind button="Left" action="Drag"><action name="Resize"><edge>left</edge></action></mousebind></context>
    <context name="Right"><mousebind button="Left" action="Drag"><action name="Resize"><edge>right</edge></action></mousebind></context>
    <context name="TLCorner"><mousebind button="Left" action="Drag"><action name="Resize"/></mousebind></context>
    <context name="TRCorner"><mousebind button="Left" action="Drag"><action name="Resize"/></mousebind></context>
    <context name="BLCorner"><mousebind button="Left" action="Drag"><action name="Resize"/></mousebind></context>
    <context name="BRCorner"><mousebind button="Left" action="Drag"><action name="Resize"/></mousebind></context>
    <context name="Close"><mousebind button="Left" action="Click"><action name="Close"/></mousebind></context>
    <context name="Iconify"><mousebind button="Left" action="Click"><action name="Iconify"/></mousebind></context>
    <context name="Maximize"><mousebind button="Left" action="Click"><action name="ToggleMaximize"/></mousebind></context>
  </mouse>
</openbox_config>
)";

// Whether a window manager announced itself on the screen (_NET_SUPPORTING_WM_CHECK on the root window
// names a window that names itself the same way).
bool WindowManagerAnnounced(Display* Dpy) {
    // False creates the atom if nobody has used it yet, so this also works before a window manager
    // has started.
    const Atom check = XInternAtom(Dpy, "_NET_SUPPORTING_WM_CHECK", False);
    // Gives the window that the property on Of names, or 0 when the property is missing or not a
    // single 32-bit item.
    const auto checkWindow = [&](Window Of) -> Window {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        Window found = 0;
        // Xlib hands back format 32 items as an array of long, whatever the size of long, so the
        // value can be read as a Window directly.
        if (XGetWindowProperty(Dpy, Of, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
                Success &&
            data && format == 32 && count == 1)
            found = *reinterpret_cast<Window*>(data);
        if (data) XFree(data);
        return found;
    };
    // A property on the root can outlive the window manager that set it, so the window it names
    // has to confirm it.
    const Window child = checkWindow(DefaultRootWindow(Dpy));
    return child != 0 && checkWindow(child) == child;
}

// Whether the window manager framed Probe (it is no longer a child of the root). A map request that
// came while the window manager was still starting may have been dropped: the probe is mapped again.
bool Framed(Display* Dpy, Window Probe) {
    // parent starts at 0 so that a failed query counts as not framed.
    Window root, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(Dpy, Probe, &root, &parent, &children, &count) && children) XFree(children);
    if (parent != 0 && parent != root) return true;
    // Mapping a window that is already mapped does nothing, so repeating this in each polling
    // round is harmless. The first call is also what maps the probe at all.
    XMapWindow(Dpy, Probe);
    XSync(Dpy, False);
    return false;
}

}  // namespace

// Returns once the server accepts clients, or throws. A constructor that throws gets no destructor
// call, so the child has to be stopped here on a failed start.
TXServer::TXServer() {
    int pipeFds[2];
    // Close-on-exec keeps both ends out of child processes; the write end alone is let through to
    // the server below.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("Xvfb: pipe: ") + strerror(errno));
    TFd readEnd(pipeFds[0]), writeEnd(pipeFds[1]);
    // A memory file rather than a pipe: nobody reads the output while the server runs, and a full
    // pipe would block the server.
    TFd errors(memfd_create("xvfb-errors", MFD_CLOEXEC));
    if (errors.Get() < 0) throw std::runtime_error(std::string("Xvfb: memfd_create: ") + strerror(errno));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errors.Get(), 1);
    posix_spawn_file_actions_adddup2(&actions, errors.Get(), 2);
    // A descriptor duplicated onto itself loses close-on-exec in the child alone.
    posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), writeEnd.Get());
    // Descriptor numbers survive the spawn, so the number in this process is also the right one on
    // the child's command line.
    const std::string fd = std::to_string(writeEnd.Get());
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                          "-nolisten", "tcp", "-noreset", nullptr};
    // posix_spawnp returns the error number instead of setting errno, hence strerror(spawned)
    // below.
    const int spawned = posix_spawnp(&FPid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == ENOENT) throw std::runtime_error("Xvfb is not installed (no Xvfb on PATH; package xvfb)");
    if (spawned != 0) throw std::runtime_error(std::string("Xvfb cannot be started: ") + strerror(spawned));
    // While this process held a write end, the pipe would not report its end if the server exited,
    // and the read below would sit out the whole timeout.
    writeEnd.Reset();

    const std::string number = ReadDisplayNumber(readEnd.Get(), StartTimeoutMs);
    if (number.empty()) {
        // Stopped before its output is read, so that the text includes whatever it wrote while
        // ending.
        StopServer(FPid);
        const std::string output = ErrorOutput(errors.Get());
        throw std::runtime_error("Xvfb did not start" +
                                 (output.empty() ? std::string(" (it named no display)") : ": " + output));
    }
    // The number "99" becomes the display name ":99".
    FDisplayName = ":" + number;
}

// The window manager is a client of the server, so it is stopped while its display still exists.
TXServer::~TXServer() {
    if (FWindowManager > 0) StopServer(FWindowManager);
    StopServer(FPid);
}

// Returns once openbox manages new windows. On failure no window manager is left recorded, so the
// call may be repeated.
void TXServer::StartWindowManager() {
    if (FWindowManager > 0) throw std::runtime_error("the window manager runs already");
    // No close-on-exec here, unlike the error file: openbox has to inherit this descriptor to read
    // its configuration.
    TFd config(memfd_create("openbox-rc", 0));
    TFd errors(memfd_create("openbox-errors", MFD_CLOEXEC));
    if (config.Get() < 0 || errors.Get() < 0)
        throw std::runtime_error(std::string("openbox: memfd_create: ") + strerror(errno));
    // The size less one leaves out the terminating null byte, which is not part of the XML.
    if (write(config.Get(), WindowManagerConfig, sizeof WindowManagerConfig - 1) !=
        static_cast<ssize_t>(sizeof WindowManagerConfig - 1))
        throw std::runtime_error(std::string("openbox: its configuration cannot be written: ") + strerror(errno));

    // The child gets a copy of the environment with DISPLAY replaced; this process keeps its own
    // DISPLAY.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.emplace_back(*e);
    env.push_back("DISPLAY=" + FDisplayName);
    std::vector<char*> envp;
    // The pointers are taken once env is complete, because a growing vector may move its strings.
    // env must stay unchanged until the spawn.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // The configuration is read through the descriptor the child inherits.
    const std::string configPath = "/proc/self/fd/" + std::to_string(config.Get());
    const char* argv[] = {"openbox", "--sm-disable", "--config-file", configPath.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errors.Get(), 1);
    posix_spawn_file_actions_adddup2(&actions, errors.Get(), 2);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == ENOENT) throw std::runtime_error("openbox is not installed (no openbox on PATH; package openbox)");
    if (spawned != 0) throw std::runtime_error(std::string("openbox cannot be started: ") + strerror(spawned));
    // Recorded before the wait, so from here on the process belongs to this object.
    FWindowManager = pid;

    // Running once it announced itself and framed a window of the driver's own: it announces itself
    // before it takes map requests.
    Display* dpy = XOpenDisplay(FDisplayName.c_str());
    bool ended = false;
    bool announced = false;
    if (dpy) {
        const Window probe = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, 0, 0);
        announced = PollUntil(StartTimeoutMs, [&] {
                        int status;
                        // Checked first, so an early exit ends the wait at once instead of after
                        // the full timeout. This also reaps the process.
                        ended = waitpid(pid, &status, WNOHANG) == pid;
                        return ended || (WindowManagerAnnounced(dpy) && Framed(dpy, probe));
                    }) &&
                    !ended;
        XDestroyWindow(dpy, probe);
        XCloseDisplay(dpy);
    }
    if (announced) return;
    // A process that ended was reaped above and its pid may be in use again, so it must not be
    // signalled. A display that could not be opened also comes through here, with openbox still
    // running.
    if (!ended) StopServer(pid);
    FWindowManager = -1;
    const std::string output = ErrorOutput(errors.Get());
    throw std::runtime_error(std::string(ended ? "openbox ended before it managed the screen"
                                               : "openbox did not announce itself") +
                             (output.empty() ? std::string() : ": " + output));
}

// Asks without blocking. When the process has ended, this call reaps it and clears the pid, so
// that the destructor does not signal a pid that may have been reused.
bool TXServer::WindowManagerRunning() {
    if (FWindowManager <= 0) return false;
    int status;
    if (waitpid(FWindowManager, &status, WNOHANG) != FWindowManager) return true;
    FWindowManager = -1;
    return false;
}

TXClient::TXClient(const std::string& DisplayName) {
    // Process-wide: Xlib's default handler ends the process on the first error. Set anew by every
    // client, since the program's own display (SDL) puts back the handler it found when it opens and
    // closes.
    XSetErrorHandler(IgnoreXError);
    FDisplay = XOpenDisplay(DisplayName.c_str());
    if (!FDisplay) throw std::runtime_error("cannot connect to the X display " + DisplayName);
    int event, error, major, minor;
    if (!XTestQueryExtension(FDisplay, &event, &error, &major, &minor)) {
        // The destructor does not run for a constructor that throws, so the connection is closed
        // by hand.
        XCloseDisplay(FDisplay);
        throw std::runtime_error("the X display " + DisplayName + " lacks the XTest extension");
    }
    FRoot = DefaultRootWindow(FDisplay);
    // Interning an atom costs a round trip to the server, and the values hold as long as the
    // server runs, so they are fetched once.
    FNetWmName = XInternAtom(FDisplay, "_NET_WM_NAME", False);
    FUtf8String = XInternAtom(FDisplay, "UTF8_STRING", False);
    FWmProtocols = XInternAtom(FDisplay, "WM_PROTOCOLS", False);
    FWmDeleteWindow = XInternAtom(FDisplay, "WM_DELETE_WINDOW", False);
    FNetWmPid = XInternAtom(FDisplay, "_NET_WM_PID", False);
}

TXClient::~TXClient() { XCloseDisplay(FDisplay); }

// Sends the buffered requests and waits until the server has processed them. That says nothing
// about whether another program has reacted yet. False keeps the events already queued.
void TXClient::Sync() { XSync(FDisplay, False); }

// Prefers the UTF-8 _NET_WM_NAME and falls back to the older WM_NAME. An empty result means no
// title, an empty title or a window that is gone.
std::string TXClient::Title(unsigned long Window) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    // The length counts 32-bit units, so 1024 reads up to 4096 bytes. A property of another type
    // than UTF8_STRING comes back with a count of 0.
    if (XGetWindowProperty(FDisplay, Window, FNetWmName, 0, 1024, False, FUtf8String, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 8 && count > 0)
        title.assign(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
    if (!title.empty()) return title;
    char* name = nullptr;
    if (XFetchName(FDisplay, Window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

bool TXClient::Viewable(unsigned long Window) {
    XWindowAttributes attributes;
    // IsViewable requires the ancestors to be mapped as well, so a mapped client inside an
    // unmapped frame does not count.
    return XGetWindowAttributes(FDisplay, Window, &attributes) && attributes.map_state == IsViewable;
}

namespace {

// Lists the direct children in stacking order, bottom to top; IsAbove relies on that order. Empty
// when there are none or the query failed.
std::vector<Window> Children(Display* Dpy, Window Parent) {
    Window root, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> list;
    if (XQueryTree(Dpy, Parent, &root, &parent, &children, &count) && children)
        list.assign(children, children + count);
    if (children) XFree(children);
    return list;
}

}  // namespace

// Returns the first viewable window whose title is exactly Title, or 0 after the timeout.
unsigned long TXClient::WaitForWindow(const std::string& Title, int TimeoutMs) {
    unsigned long found = 0;
    const auto matches = [&](Window window) {
        // The parameter hides the method of the same name, hence this->.
        if (!Viewable(window) || this->Title(window) != Title) return false;
        found = window;
        return true;
    };
    // A window manager's frame may hold its client a few windows deep.
    const std::function<bool(Window, int)> search = [&](Window Parent, int Depth) {
        for (Window w : Children(FDisplay, Parent)) {
            if (matches(w) || (Depth > 1 && search(w, Depth - 1))) return true;
        }
        return false;
    };
    // Depth 3 covers the root's children, their children and the grandchildren. Each round walks
    // the tree anew, since windows come and go meanwhile.
    PollUntil(TimeoutMs, [&] { return search(FRoot, 3); });
    return found;
}

// Stacking is decided among the root's children, so both windows are first traced to their
// top-level ancestors. With children A, B, C from bottom to top, C is above A since position 2 is
// greater than 0. Two windows under the same ancestor give false.
bool TXClient::IsAbove(unsigned long Upper, unsigned long Lower) {
    const auto topLevel = [&](::Window window) {
        const ::Window top = TopLevel(window);
        if (!top) throw std::runtime_error("the X window " + std::to_string(window) + " does not exist");
        return top;
    };
    const ::Window upper = topLevel(Upper), lower = topLevel(Lower);
    const std::vector<::Window> order = Children(FDisplay, FRoot);  // bottom to top
    const auto upperAt = std::find(order.begin(), order.end(), upper);
    const auto lowerAt = std::find(order.begin(), order.end(), lower);
    // A window that went meanwhile yields end(), which would compare as above the others, so both
    // are checked for it first.
    return upperAt != order.end() && lowerAt != order.end() && upperAt > lowerAt;
}

unsigned long TXClient::WindowAt(int X, int Y) {
    int x, y;
    ::Window child = 0;
    // Translating from root to root leaves the coordinates as they are; the call is made for
    // child, the root's child at that point. That is the frame where a window manager put one, and
    // 0 over the bare root.
    if (!XTranslateCoordinates(FDisplay, FRoot, FRoot, X, Y, &x, &y, &child)) return 0;
    return child;
}

void TXClient::Raise(unsigned long Window) {
    XRaiseWindow(FDisplay, Window);
    Sync();
}

unsigned long TXClient::TransientFor(unsigned long Window) {
    ::Window owner = 0;
    return XGetTransientForHint(FDisplay, Window, &owner) ? owner : 0;
}

// Climbs to the ancestor directly below the root: the frame under a reparenting window manager,
// otherwise Window itself. Returns 0 when a query on the way fails.
unsigned long TXClient::TopLevel(unsigned long Window) {
    for (;;) {
        ::Window root, parent;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(FDisplay, Window, &root, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        if (parent == FRoot) return Window;
        Window = parent;
    }
}

bool TXClient::WaitForWindowGone(unsigned long Window, int TimeoutMs) {
    // A window manager takes its frame round the window away only after the window went: until then a
    // click there meets the frame.
    const unsigned long frame = TopLevel(Window);
    return PollUntil(TimeoutMs, [&] { return !Viewable(Window) && (!frame || frame == Window || !Viewable(frame)); });
}

bool TXClient::WaitForFocus(unsigned long Window, int TimeoutMs) {
    return PollUntil(TimeoutMs, [&] {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(FDisplay, &focus, &revert);
        // Exact match: focus on a child or on the frame does not count.
        return focus == Window;
    });
}

// The attributes give a position relative to the parent, so the window's own origin is translated
// to the root instead. Borders aside, a client at 4,24 in a frame at 100,50 gives 104,74. The size
// is that of the inside, without the border.
TXClient::TRect TXClient::Geometry(unsigned long Window) {
    XWindowAttributes attributes;
    int x, y;
    ::Window child;
    if (!XGetWindowAttributes(FDisplay, Window, &attributes) ||
        !XTranslateCoordinates(FDisplay, Window, FRoot, 0, 0, &x, &y, &child))
        throw std::runtime_error("the X window " + std::to_string(Window) + " does not exist");
    return {x, y, attributes.width, attributes.height};
}

// Finds windows by the _NET_WM_PID that their program put on them; a window without it reads as
// -1. Looks three levels deep, to get past frames.
std::vector<TXClient::TShown> TXClient::WindowsOf(pid_t Pid) {
    const auto pidOf = [&](Window W) -> long {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        long pid = -1;
        if (XGetWindowProperty(FDisplay, W, FNetWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                               &data) == Success &&
            data && format == 32 && count == 1)
            pid = *reinterpret_cast<long*>(data);
        if (data) XFree(data);
        return pid;
    };
    std::vector<TShown> shown;
    const std::function<void(Window, int)> search = [&](Window Parent, int Depth) {
        for (Window w : Children(FDisplay, Parent)) {
            if (!Viewable(w)) continue;
            if (pidOf(w) == Pid) {
                XWindowAttributes attributes;
                // Override-redirect windows bypass the window manager, as menus and tooltips
                // commonly do.
                const bool popUp = XGetWindowAttributes(FDisplay, w, &attributes) && attributes.override_redirect;
                try {
                    shown.push_back({w, Title(w), Geometry(w), popUp});
                } catch (const std::runtime_error&) {
                    // gone meanwhile
                }
            } else if (Depth > 1) {
                // Goes below windows that do not match, so the inner windows of a listed one are
                // not listed as well.
                search(w, Depth - 1);
            }
        }
    };
    search(FRoot, 3);
    return shown;
}

void TXClient::MoveTo(int X, int Y) {
    // The last argument of the XTest calls is a delay in milliseconds; CurrentTime is 0, so the
    // event takes effect at once. X and Y are screen coordinates.
    XTestFakeMotionEvent(FDisplay, DefaultScreen(FDisplay), X, Y, CurrentTime);
    Sync();
}

void TXClient::WaitForPointerFree() {
    // Whoever else holds it makes the grab fail; a grab that stays is a program's own choice, so the
    // wait ends after a while.
    PollUntil(5000, [&] {
        // The grab is the test itself: it succeeds when no other client holds the pointer, and is
        // given back right away. A timeout is not reported to the caller.
        if (XGrabPointer(FDisplay, FRoot, False, 0, GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime) != GrabSuccess)
            return false;
        XUngrabPointer(FDisplay, CurrentTime);
        Sync();
        return true;
    });
}

// Presses and releases at the pointer's current place without a sync; the callers sync once after
// their last event.
void TXClient::Button(int Button) {
    const auto button = static_cast<unsigned int>(Button);
    XTestFakeButtonEvent(FDisplay, button, True, CurrentTime);
    XTestFakeButtonEvent(FDisplay, button, False, CurrentTime);
}

void TXClient::Click(int X, int Y, int Button) {
    MoveTo(X, Y);
    this->Button(Button);
    Sync();
}

void TXClient::DoubleClick(int X, int Y, int Button) {
    MoveTo(X, Y);
    // No sync or pause between the clicks, which keeps them close together for the receiver's
    // double-click time.
    this->Button(Button);
    this->Button(Button);
    Sync();
}

void TXClient::Drag(int FromX, int FromY, int ToX, int ToY, int Button) {
    Press(FromX, FromY, Button);
    // Steps, so that the program and a window manager see a motion under way, not a jump.
    constexpr int steps = 8;
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing keeps the rounding from adding up and makes the last step
        // land on the target: from 0 to 10 the steps are 1, 2, 3, 5, 6, 7, 8, 10.
        MoveTo(FromX + (ToX - FromX) * i / steps, FromY + (ToY - FromY) * i / steps);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Release(Button);
}

// Leaves the button down, so a Release with the same button has to follow.
void TXClient::Press(int X, int Y, int Button) {
    MoveTo(X, Y);
    XTestFakeButtonEvent(FDisplay, static_cast<unsigned int>(Button), True, CurrentTime);
    Sync();
}

void TXClient::Release(int Button) {
    XTestFakeButtonEvent(FDisplay, static_cast<unsigned int>(Button), False, CurrentTime);
    Sync();
}

void TXClient::Wheel(int X, int Y, int Clicks) {
    MoveTo(X, Y);
    // X reports the wheel as clicks of buttons 4 and 5: Clicks of 3 gives three of button 4, -2
    // gives two of button 5, and 0 just moves the pointer.
    for (int i = 0; i < std::abs(Clicks); ++i) Button(Clicks > 0 ? Button4 : Button5);
    Sync();
}

// Finds the key for the keysym in the server's current keyboard map and adds shift where the
// keysym needs it. For "A" the key's plain level gives "a" and its shifted level "A", so Shift is
// turned on whatever the caller passed.
void TXClient::PressKeySym(unsigned long Sym, bool Shift, bool Ctrl) {
    const KeyCode key = XKeysymToKeycode(FDisplay, Sym);
    if (key == 0) throw std::runtime_error("no key gives the keysym " + std::to_string(Sym));
    if (XkbKeycodeToKeysym(FDisplay, key, 0, 0) != Sym) {
        if (XkbKeycodeToKeysym(FDisplay, key, 0, 1) != Sym)
            throw std::runtime_error("the keysym " + std::to_string(Sym) + " needs more than shift");
        Shift = true;
    }
    const KeyCode shift = XKeysymToKeycode(FDisplay, XK_Shift_L);
    const KeyCode ctrl = XKeysymToKeycode(FDisplay, XK_Control_L);
    // Modifiers go down before the key and come up after it, in reverse order, so the key event
    // carries them and none stays held.
    if (Ctrl) XTestFakeKeyEvent(FDisplay, ctrl, True, CurrentTime);
    if (Shift) XTestFakeKeyEvent(FDisplay, shift, True, CurrentTime);
    XTestFakeKeyEvent(FDisplay, key, True, CurrentTime);
    XTestFakeKeyEvent(FDisplay, key, False, CurrentTime);
    if (Shift) XTestFakeKeyEvent(FDisplay, shift, False, CurrentTime);
    if (Ctrl) XTestFakeKeyEvent(FDisplay, ctrl, False, CurrentTime);
    Sync();
}

namespace {
// Names are spelled as in the X headers without the XK_ prefix, such as "Return" or "Escape", and
// case matters.
KeySym NamedKeySym(const std::string& Name) {
    const KeySym sym = XStringToKeysym(Name.c_str());
    if (sym == NoSymbol) throw std::runtime_error("no keysym is called \"" + Name + "\"");
    return sym;
}
}  // namespace

void TXClient::Key(const std::string& KeySymName, bool Shift) { PressKeySym(NamedKeySym(KeySymName), Shift); }

void TXClient::CtrlKey(const std::string& KeySymName) { PressKeySym(NamedKeySym(KeySymName), false, true); }

// Takes printable ASCII, newline and tab. Any other byte throws, including those of a UTF-8
// sequence, and the characters before it have been typed by then.
void TXClient::Type(const std::string& Text) {
    for (const char c : Text) {
        // The keysyms of printable ASCII are its codes.
        if (c == '\n')
            PressKeySym(XK_Return, false);
        else if (c == '\t')
            PressKeySym(XK_Tab, false);
        else if (c >= 0x20 && c < 0x7f)
            PressKeySym(static_cast<unsigned char>(c), false);
        else
            throw std::runtime_error("no key types the character " + std::to_string(static_cast<unsigned char>(c)));
    }
}

// Returns the area row by row as 0xRRGGBB values, so the pixel at x, y of the area is at index y *
// Width + x. The root's image includes the windows shown on it.
std::vector<uint32_t> TXClient::ReadPixels(const TRect& Area) {
    const int screen = DefaultScreen(FDisplay);
    // Compares the size with the room left rather than adding it to the position, which could
    // overflow: on a screen 1280 wide, X of 1200 allows a width of up to 80.
    if (Area.X < 0 || Area.Y < 0 || Area.Width <= 0 || Area.Height <= 0 ||
        Area.Width > DisplayWidth(FDisplay, screen) - Area.X || Area.Height > DisplayHeight(FDisplay, screen) - Area.Y)
        throw std::runtime_error("the area to read is not within the screen");
    XImage* image = XGetImage(FDisplay, FRoot, Area.X, Area.Y, static_cast<unsigned int>(Area.Width),
                              static_cast<unsigned int>(Area.Height), AllPlanes, ZPixmap);
    if (!image) throw std::runtime_error("the screen cannot be read");
    // The packing below takes the pixel value as it is, which holds for exactly these masks.
    if (image->red_mask != 0xff0000 || image->green_mask != 0xff00 || image->blue_mask != 0xff) {
        XDestroyImage(image);
        throw std::runtime_error("the screen is not of 8-bit red, green and blue");
    }
    std::vector<uint32_t> pixels;
    pixels.reserve(static_cast<size_t>(Area.Width) * static_cast<size_t>(Area.Height));
    for (int y = 0; y < Area.Height; ++y)
        for (int x = 0; x < Area.Width; ++x) pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y) & 0xffffff));
    XDestroyImage(image);
    return pixels;
}

// Asks the program to close the window, as a close button does. The program decides, so the window
// may stay; WaitForWindowGone tells when it went.
void TXClient::Close(unsigned long Window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window;
    event.xclient.message_type = FWmProtocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(FWmDeleteWindow);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window, whatever
    // events it selected.
    XSendEvent(FDisplay, Window, False, NoEventMask, &event);
    Sync();
}

// Destroys the window on the server without asking the program that owns it, unlike Close.
void TXClient::Destroy(unsigned long Window) {
    XDestroyWindow(FDisplay, Window);
    Sync();
}

// Finds the title bar buttons by shape and place among the frame's windows, ordered from left to
// right. Empty without a frame. Throws if a window vanishes during the walk, through Geometry.
std::vector<TXClient::TRect> TXClient::TitleButtons(unsigned long Window) {
    ::Window frame = Window;
    for (;;) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(FDisplay, frame, &root, &parent, &children, &count)) return {};
        if (children) XFree(children);
        if (!parent || parent == root) break;
        frame = parent;
    }
    if (frame == Window) return {};
    const TRect client = Geometry(Window);
    const TRect outer = Geometry(frame);
    std::vector<TRect> buttons;
    const std::function<void(::Window)> walk = [&](::Window Parent) {
        for (::Window w : Children(FDisplay, Parent)) {
            if (!Viewable(w)) continue;
            const TRect at = Geometry(w);
            // A button is a square of 6 to 40 pixels, wholly above the client and starting in the
            // right half of the frame, which leaves out an icon at the left end. With a frame at x
            // 100, 400 wide, and a client at y 74, a square of 16 at 470,54 counts: 70 is not
            // below 74 and 470 is past 300.
            if (at.Width == at.Height && at.Width >= 6 && at.Width <= 40 && at.Y + at.Height <= client.Y &&
                at.X > outer.X + outer.Width / 2)
                buttons.push_back(at);
            walk(w);
        }
    };
    walk(frame);
    std::sort(buttons.begin(), buttons.end(), [](const TRect& a, const TRect& b) { return a.X < b.X; });
    return buttons;
}

void TXClient::Map(unsigned long Window) {
    // With a window manager running, this reaches it as a request, so the window may become
    // viewable only after the sync.
    XMapRaised(FDisplay, Window);
    Sync();
}

// Sends the program a synthetic ConfigureNotify, as a window manager does, without moving or
// resizing the window. It reaches clients that selected structure events on the window.
void TXClient::ReportConfigure(unsigned long Window, const TRect& Area) {
    XEvent e{};
    e.xconfigure.type = ConfigureNotify;
    e.xconfigure.send_event = True;
    e.xconfigure.display = FDisplay;
    e.xconfigure.event = Window;
    e.xconfigure.window = Window;
    e.xconfigure.x = Area.X;
    e.xconfigure.y = Area.Y;
    e.xconfigure.width = Area.Width;
    e.xconfigure.height = Area.Height;
    XSendEvent(FDisplay, Window, False, StructureNotifyMask, &e);
    Sync();
}

void TXClient::Configure(unsigned long Window, const TRect& Area) {
    // The server refuses an empty size, and the error handler would swallow that error, so it is
    // reported here. A negative size would turn into a huge one in the casts.
    if (Area.Width <= 0 || Area.Height <= 0) throw std::runtime_error("a window has no empty size");
    XMoveResizeWindow(FDisplay, Window, Area.X, Area.Y, static_cast<unsigned int>(Area.Width),
                      static_cast<unsigned int>(Area.Height));
    Sync();
}
