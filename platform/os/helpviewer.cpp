#include "platform/os/helpviewer.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/core/debugout.h"

extern char** environ;

namespace {

struct THelpViewerState {
    std::mutex Lock;
    THelpViewerHook Hook;
    std::string Program = std::getenv("QV_HELP_VIEWER") ? std::getenv("QV_HELP_VIEWER") : "";
};

THelpViewerState& State() {
    static THelpViewerState state;
    return state;
}

// Starts the viewer with the address as its one argument; a waiter reaps it so no zombie stays.
bool StartViewer(const std::string& program, const std::string& address) {
    std::string arg0 = program, arg1 = address;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    std::thread([pid] {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace

void SetHelpViewerHook(THelpViewerHook Hook) {
    std::lock_guard<std::mutex> guard(State().Lock);
    State().Hook = std::move(Hook);
}

void SetHelpViewerProgram(const std::string& Program) {
    std::lock_guard<std::mutex> guard(State().Lock);
    State().Program = Program;
}

std::string HelpViewerProgram() {
    std::lock_guard<std::mutex> guard(State().Lock);
    return State().Program;
}

void HtmlHelp(int Command, const std::string& Address) {
    THelpViewerHook hook;
    std::string program;
    {
        std::lock_guard<std::mutex> guard(State().Lock);
        hook = State().Hook;
        program = State().Program;
    }
    if (hook) {
        hook(Command, Address);
        return;
    }
    if (Command == HH_DISPLAY_TOPIC && !program.empty() && StartViewer(program, Address)) return;
    OutputDebugString("HtmlHelp " + std::to_string(Command) + " " + Address + "\n");
}
