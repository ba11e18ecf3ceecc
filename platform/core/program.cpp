#include "platform/core/program.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <new>

int RunProgram(const char* name, const std::function<int()>& body) {
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        return body();
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: Out of memory\n", name);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", name, e.what());
    }
    return 1;
}
