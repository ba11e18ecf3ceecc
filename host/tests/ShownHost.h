#pragma once
// The host program shown on an X server, for the end-to-end tests and the benchmark: the program as a
// child with its output in files, and the same project loaded in this process, headless and laid out
// as the shown host lays it out, which tells where a control stands within its window.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "framework/UQvMSSink.h"
#include "framework/UZmBaseTools.h"
#include "host/QvHost.h"
#include "host/QvMenuBar.h"
#include "host/QvShow.h"
#include "host/tests/MainRun.h"
#include "platform/display/testing/xdriver.h"
#include "platform/ui/application.h"
#include "platform/ui/display.h"
#include "toolkit/UQvPageControl.h"

extern char** environ;

// The host program with Arguments (after the program's name) over the built plug-ins, on Display (none:
// no display at all), as a child whose standard and error output go to Out and Errors.
class THostChild {
public:
    // In WorkDir when one is given, else where the test runs; Environment ("NAME=value") replaces or adds
    // to what this process has.
    THostChild(const std::vector<std::string>& Arguments, const std::string& Display, const std::string& Out,
               const std::string& Errors, const std::string& WorkDir = "",
               const std::vector<std::string>& Environment = {})
        : FErrors(Errors) {
        std::vector<std::string> env;
        const auto replaced = [&](const char* e) {
            for (const std::string& own : Environment) {
                const size_t n = own.find('=') + 1;
                if (std::strncmp(e, own.c_str(), n) == 0) return true;
            }
            return false;
        };
        for (char** e = environ; *e; ++e) {
            if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0 && !replaced(*e))
                env.push_back(*e);
        }
        env.insert(env.end(), Environment.begin(), Environment.end());
        if (!Display.empty()) env.push_back("DISPLAY=" + Display);
        std::vector<std::string> args{QV_HOST_PROGRAM};
        args.insert(args.end(), Arguments.begin(), Arguments.end());
        args.insert(args.end(), {"--plugins", QV_PLUGIN_DIR});
        std::vector<char*> argv, envp;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&files, 2, Errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (!WorkDir.empty()) posix_spawn_file_actions_addchdir_np(&files, WorkDir.c_str());
        const int failed = posix_spawn(&FPid, argv[0], &files, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&files);
        if (failed) throw std::runtime_error(std::string("cannot start the host program: ") + std::strerror(failed));
    }
    ~THostChild() {
        if (FPid <= 0) return;
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, nullptr, 0);
    }
    THostChild(const THostChild&) = delete;
    THostChild& operator=(const THostChild&) = delete;

    pid_t Pid() const { return FPid; }
    // Its exit code once it ended within TimeoutMs; -1 while it runs on, -2 for a signal.
    int Wait(int TimeoutMs) {
        if (FPid <= 0) return FCode;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
        for (;;) {
            int status = 0;
            if (::wait4(FPid, &status, WNOHANG, &FUsage) == FPid) {
                FPid = -1;
                FCode = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
                return FCode;
            }
            if (std::chrono::steady_clock::now() >= end) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // The processor time it used, once it ended.
    double CpuSeconds() const {
        const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
        return seconds(FUsage.ru_utime) + seconds(FUsage.ru_stime);
    }
    std::string Errors() const { return ReadText(FErrors); }

private:
    std::string FErrors;
    pid_t FPid = -1;
    int FCode = -1;
    rusage FUsage{};
};

// The project loaded here, headless and laid out as the shown host lays it out: the window system frames
// the forms that have a border, there and here, while the twin lives.
struct TTwin {
    struct TFramesScope {
        TFramesScope() { SetWindowSystemFrames(true); }
        ~TFramesScope() { SetWindowSystemFrames(false); }
    } Frames;
    TFormMain Host{nullptr};
    std::unique_ptr<TQvShow> Show;
    TTwin(const std::string& Project, bool Design) {
        LoadProject(&Host, Project);
        Show = std::make_unique<TQvShow>(&Host, Project);
        Host.SetDesignMode(Design);
        Host.Show();
        Application->ProcessMessages();
    }
    TControl* Panel(const std::string& Name) {
        for (TQvMSSink* p : PanelsOf(Host.Worksheet()))
            if (p->Name() == Name) return p;
        throw std::runtime_error("no panel " + Name);
    }
};

// A control's middle, from the left top of the window it is on.
inline TPoint MiddleInWindow(TControl* Control) {
    const TControl* window = Control;
    while (window->Parent()) window = window->Parent();
    const TPoint p = Control->ClientToScreen(TPoint{Control->Width() / 2, Control->Height() / 2});
    return TPoint{p.X - window->Left(), p.Y - window->Top()};
}

// A point of a control (from its left top), from the left top of the window it is on.
inline TPoint PointInWindow(TControl* Control, TPoint At) {
    const TControl* window = Control;
    while (window->Parent()) window = window->Parent();
    const TPoint p = Control->ClientToScreen(At);
    return TPoint{p.X - window->Left(), p.Y - window->Top()};
}

// The first control of class T under Root, depth first in z-order; nullptr when there is none.
template <class T>
T* FirstOf(TControl* Root) {
    if (auto* t = dynamic_cast<T*>(Root)) return t;
    if (auto* w = dynamic_cast<TWinControl*>(Root)) {
        for (int i = 0; i < w->ControlCount(); ++i)
            if (T* found = FirstOf<T>(w->Controls(i))) return found;
    }
    return nullptr;
}

// The first control under Root (depth first, in z-order) whose caption is one of Captions.
inline TControl* Captioned(TControl* Root, std::initializer_list<const char*> Captions) {
    for (const char* c : Captions)
        if (Root->Caption() == c) return Root;
    if (auto* w = dynamic_cast<TWinControl*>(Root)) {
        for (int i = 0; i < w->ControlCount(); ++i)
            if (TControl* found = Captioned(w->Controls(i), Captions)) return found;
    }
    return nullptr;
}

// The control named Name inside Root.
inline TControl* Named(TControl* Root, const std::string& Name) {
    if (Root->Name() == Name) return Root;
    if (auto* w = dynamic_cast<TWinControl*>(Root)) {
        for (int i = 0; i < w->ControlCount(); ++i)
            if (TControl* found = Named(w->Controls(i), Name)) return found;
    }
    return nullptr;
}

// A control's area on the screen, in its window at Window, less Inset on every side.
inline TXClient::TRect AreaOnScreen(const TXClient::TRect& Window, TControl* Control, int Inset) {
    const TPoint middle = MiddleInWindow(Control);
    return {Window.X + middle.X - Control->Width() / 2 + Inset, Window.Y + middle.Y - Control->Height() / 2 + Inset,
            Control->Width() - 2 * Inset, Control->Height() - 2 * Inset};
}

inline size_t Differing(const std::vector<uint32_t>& A, const std::vector<uint32_t>& B) {
    size_t n = 0;
    for (size_t i = 0; i < A.size() && i < B.size(); ++i) n += A[i] != B[i] ? 1 : 0;
    return n;
}

// More than a few pixels unlike the first: a picture, not a plain field.
inline bool Painted(const std::vector<uint32_t>& Pixels) {
    return !Pixels.empty() && Differing(Pixels, std::vector<uint32_t>(Pixels.size(), Pixels[0])) > 50;
}

// Reads Area until Ready says yes of what it shows, for up to TimeoutMs; the last read.
inline std::vector<uint32_t> ReadUntil(TXClient& Client, const TXClient::TRect& Area, int TimeoutMs,
                                       const std::function<bool(const std::vector<uint32_t>&)>& Ready) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    std::vector<uint32_t> pixels = Client.ReadPixels(Area);
    while (!Ready(pixels) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pixels = Client.ReadPixels(Area);
    }
    return pixels;
}

// The title of the host's main window while it shows the project of that file.
inline std::string MainTitle(const std::string& Project) { return TQvShow::MainTitle(Project); }

// Generous bounds for a sanitizer build on a busy machine: a wait that runs out fails the test and says
// what did not come.
constexpr int ShownPatience = 120000;

// The host program shown on an X server of the test's own under a real window manager, in the folder of
// its project, and the test's connection to that server. Its windows are found by its process.
class TShownProgram {
public:
    // The program's temporary folder is the project's folder, where whatever it writes goes away with it.
    // AtStart answers what the program asks before its main window shows (a dialog of the project's load).
    TShownProgram(const TRunFolder& Dir, const std::vector<std::string>& Arguments,
                  std::vector<std::string> Environment = {},
                  const std::function<void(TShownProgram&)>& AtStart = nullptr)
        : FTitle(MainTitle(Arguments.at(1))) {
        FServer.StartWindowManager();
        Environment.push_back("TMPDIR=" + Dir.Path.string());
        FHost = std::make_unique<THostChild>(Arguments, FServer.DisplayName(), Dir.File("out.txt"),
                                             Dir.File("errors.txt"), Dir.Path.string(), Environment);
        FClient = std::make_unique<TXClient>(FServer.DisplayName());
        if (AtStart) AtStart(*this);
        FMain = FClient->WaitForWindow(FTitle, ShownPatience);
        if (!FMain) throw std::runtime_error("the main window did not show: " + FHost->Errors());
        ReadUntil(*FClient, FClient->Geometry(FMain), ShownPatience, Painted);
    }

    TXClient& Client() { return *FClient; }
    THostChild& Host() { return *FHost; }
    unsigned long Main() const { return FMain; }
    bool WindowManagerRunning() { return FServer.WindowManagerRunning(); }

    // Where a point of a window (from its left top) is on the screen.
    TPoint OnScreen(unsigned long Window, TPoint At) {
        const TXClient::TRect r = FClient->Geometry(Window);
        return TPoint{r.X + At.X, r.Y + At.Y};
    }
    void Click(unsigned long Window, TPoint At, int Button = 1) {
        const TPoint p = OnScreen(Window, At);
        FClient->Click(p.X, p.Y, Button);
    }
    void DoubleClick(unsigned long Window, TPoint At) {
        const TPoint p = OnScreen(Window, At);
        FClient->DoubleClick(p.X, p.Y);
    }
    // The program's window of that title once it shows its picture; 0 when none came.
    unsigned long WaitForWindow(const std::string& Title) {
        const unsigned long w = FClient->WaitForWindow(Title, ShownPatience);
        if (w) ReadUntil(*FClient, FClient->Geometry(w), ShownPatience, Painted);
        return w;
    }
    // The program's window other than the main one whose size is Width x Height (a window without a
    // title), once it shows its picture; 0 when none came.
    unsigned long WaitForWindowSized(int Width, int Height) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ShownPatience);
        while (std::chrono::steady_clock::now() < end && FHost->Wait(0) == -1) {
            for (const TXClient::TShown& w : FClient->WindowsOf(FHost->Pid())) {
                if (w.Window != FMain && w.Area.Width == Width && w.Area.Height == Height &&
                    Painted(FClient->ReadPixels(w.Area)))
                    return w.Window;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return 0;
    }
    // The program's untitled window (a pop-up: a menu, a drop-down list) once it shows a picture.
    std::optional<TXClient::TShown> WaitForPopup() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ShownPatience);
        while (std::chrono::steady_clock::now() < end) {
            for (const TXClient::TShown& w : FClient->WindowsOf(FHost->Pid())) {
                if (w.Title.empty() && w.Area.Width > 1 && w.Area.Height > 1 &&
                    Painted(FClient->ReadPixels(w.Area)))
                    return w;
            }
            if (FHost->Wait(0) != -1) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::nullopt;
    }
    // Closes the main window and waits for the program's end: its exit code (-1 when it ran on).
    int CloseAndWait() {
        if (FHost->Wait(0) != -1) return FHost->Wait(0);
        FClient->Close(FMain);
        return FHost->Wait(ShownPatience);
    }

private:
    std::string FTitle;
    TXServer FServer;
    std::unique_ptr<THostChild> FHost;
    std::unique_ptr<TXClient> FClient;
    unsigned long FMain = 0;
};

// The middles of the lines of dark text in a picture Width pixels wide, from the top down: a menu's
// items, a list's rows.
inline std::vector<int> TextLines(const std::vector<uint32_t>& Pixels, int Width) {
    std::vector<int> lines;
    int start = -1;
    const int rows = Width > 0 ? static_cast<int>(Pixels.size()) / Width : 0;
    for (int y = 0; y <= rows; ++y) {
        bool dark = false;
        for (int x = 0; y < rows && x < Width && !dark; ++x) {
            const uint32_t p = Pixels[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)];
            dark = ((p >> 16) & 0xff) < 90 && ((p >> 8) & 0xff) < 90 && (p & 0xff) < 90;
        }
        if (dark && start < 0) start = y;
        if (!dark && start >= 0) {
            lines.push_back((start + y - 1) / 2);
            start = -1;
        }
    }
    return lines;
}

// The share of a picture's pixels, per thousand, that are not of its commonest colour: 0 for a plain
// field, more the more it holds.
inline int InkPerMille(const std::vector<uint32_t>& Pixels) {
    if (Pixels.empty()) return 0;
    std::map<uint32_t, size_t> counts;
    for (uint32_t p : Pixels) ++counts[p];
    size_t most = 0;
    for (const auto& [colour, n] : counts) most = std::max(most, n);
    return static_cast<int>((Pixels.size() - most) * 1000 / Pixels.size());
}

// Picks the item on line Line of the menu that a click on the menu bar's entry Entry drops down, on the
// shown program; the twin tells where the entry stands.
inline bool PickFromMenuBar(TShownProgram& Shown, TTwin& Twin, int Entry, int Line) {
    const TRect entry = Twin.Show->MenuBar()->EntryRects().at(static_cast<size_t>(Entry));
    Shown.Click(Shown.Main(), PointInWindow(Twin.Show->MenuBar(), TPoint{(entry.Left + entry.Right) / 2,
                                                                         (entry.Top + entry.Bottom) / 2}));
    const std::optional<TXClient::TShown> popup = Shown.WaitForPopup();
    if (!popup) return false;
    const std::vector<int> lines = TextLines(Shown.Client().ReadPixels(popup->Area), popup->Area.Width);
    if (Line >= static_cast<int>(lines.size())) return false;
    Shown.Client().Click(popup->Area.X + popup->Area.Width / 2, popup->Area.Y + lines[static_cast<size_t>(Line)]);
    return Shown.Client().WaitForWindowGone(popup->Window, ShownPatience);
}

// Saves the project through File > Save and reads it back once the save replaced the file.
inline std::string SavedProject(TShownProgram& Shown, TTwin& Twin, const std::string& File) {
    const auto stamp = [&] {
        struct stat st {};
        ::stat(File.c_str(), &st);
        return std::make_tuple(st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_size);
    };
    const auto before = stamp();
    if (!PickFromMenuBar(Shown, Twin, 0, 0)) throw std::runtime_error("File > Save could not be picked");
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ShownPatience);
    while (stamp() == before && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (stamp() == before) throw std::runtime_error("File > Save wrote nothing: " + Shown.Host().Errors());
    return ReadText(File);
}
