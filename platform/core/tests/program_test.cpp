#include "platform/core/program.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/core/asidesteps.h"
#include "platform/core/exception.h"

namespace {
// Runs body through RunProgram and answers its exit code and what it told on the error output.
std::pair<int, std::string> RunCaptured(const std::function<int()>& body) {
    testing::internal::CaptureStderr();
    const int code = RunProgram("prog", body);
    return {code, testing::internal::GetCapturedStderr()};
}

// The signal's handling as it is, without changing it.
void (*SignalHandling(int signal))(int) {
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    return now.sa_handler;
}
}  // namespace

// The body's own exit code stands; an escaping exception is told with the program's name and ends
// with 1, an allocation failure as such.
TEST(Program, ReportsWhatEscapesTheBody) {
    const struct {
        std::function<int()> body;
        int code;
        const char* told;
    } cases[] = {
        {[] { return 0; }, 0, ""},
        {[] { return 4; }, 4, ""},
        {[]() -> int { throw std::bad_alloc(); }, 1, "prog: Out of memory\n"},
        {[]() -> int { throw std::runtime_error("no way"); }, 1, "prog: no way\n"},
        {[]() -> int { throw Exception("Cannot open file \"x\"."); }, 1, "prog: Cannot open file \"x\".\n"},
        // What the writer of a user's files tells the person.
        {[] {
             aside_detail::TellNotice("d/p.qvx: the save waits for the file");
             return 0;
         },
         0, "prog: d/p.qvx: the save waits for the file\n"},
    };
    const auto before = SignalHandling(SIGXFSZ);
    for (const auto& c : cases) {
        const auto [code, told] = RunCaptured(c.body);
        EXPECT_EQ(code, c.code) << c.told;
        EXPECT_EQ(told, c.told);
    }
    std::signal(SIGXFSZ, before);
}

// Past the file-size limit a program's write fails with EFBIG instead of the signal ending it (checked
// in a child, whose limit and signal handling leave the tests alone).
TEST(Program, AWriteBeyondTheFileSizeLimitFails) {
    char name[] = "/tmp/program_test_XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    unlink(name);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int code = RunProgram("prog", [fd] {
            const rlimit limit{16, RLIM_INFINITY};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
            const std::string text(64, 'x');
            return write(fd, text.data(), text.size()) == 16 && write(fd, text.data(), text.size()) < 0 &&
                           errno == EFBIG
                       ? 0
                       : 3;
        });
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(fd);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// What a program prints is its result: standard output that cannot take it (a full disk) is told with
// the system's reason, and a body that ended well ends with 1; its own code of trouble stands. Checked
// in a child whose standard output is /dev/full and whose error output goes to a file.
TEST(Program, StandardOutputThatCannotBeWrittenIsAFailure) {
    for (const int own : {0, 4}) {
        char name[] = "/tmp/program_test_XXXXXX";
        const int errors = mkstemp(name);
        ASSERT_GE(errors, 0);
        unlink(name);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int full = open("/dev/full", O_WRONLY);
            if (full < 0 || dup2(full, STDOUT_FILENO) < 0 || dup2(errors, STDERR_FILENO) < 0) _exit(9);
            _exit(RunProgram("prog", [own] {
                std::printf("the result\n");
                return own;
            }));
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        std::string told(256, '\0');
        told.resize(static_cast<size_t>(std::max<ssize_t>(0, pread(errors, told.data(), told.size(), 0))));
        close(errors);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), own == 0 ? 1 : own);
        EXPECT_EQ(told, "prog: the standard output could not be written: No space left on device\n");
    }
}
