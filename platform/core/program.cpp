/*
 * Runs a program's body between a setup step and a final check of standard output. The exit code
 * starts at 1, so a body that throws leaves a failure behind, and only a body that returns
 * replaces it.
 */
#include "platform/core/program.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "platform/core/fileaside.h"

int RunProgram(const char* name, const std::function<int()>& body) {
    std::signal(SIGXFSZ, SIG_IGN);
    const TFileNoticesScope notices([name](const std::string& text) { std::fprintf(stderr, "%s: %s\n", name, text.c_str()); });
    int code = 1;
    try {
        code = body();
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: Out of memory\n", name);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", name, e.what());
    }
    // What a program prints is its result: one that could not all be written is a failure.
    const bool flushed = std::fflush(stdout) == 0;
    // Saved before the calls below can overwrite errno. It is printed only when the flush itself
    // failed: an error flag left by an earlier write says nothing about the present errno.
    const int error = errno;
    if (!flushed || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: the standard output could not be written%s\n", name,
                     flushed ? "" : (std::string(": ") + std::strerror(error)).c_str());
        if (code == 0) code = 1;
    }
    return code;
}
