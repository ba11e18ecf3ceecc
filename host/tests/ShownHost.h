#pragma once
// The host program shown on an X server, for the end-to-end tests and the benchmark: the program as a
// child with its output in files, and the same project loaded in this process, headless and laid out
// as the shown host lays it out, which tells where a control stands within its window.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/UQvMSSink.h"
#include "framework/UZmBaseTools.h"
#include "host/QvHost.h"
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
    THostChild(const std::vector<std::string>& Arguments, const std::string& Display, const std::string& Out,
               const std::string& Errors)
        : FErrors(Errors) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0) env.push_back(*e);
        }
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
