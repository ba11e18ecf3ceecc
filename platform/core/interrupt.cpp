#include "platform/core/interrupt.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>

namespace {

constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};

// Atomics free of locks, as a handler may run on any of the program's threads.
std::atomic<int> Received{0};
// When it came, in nanoseconds of the monotonic clock, which the steady clock reads.
std::atomic<int64_t> ReceivedAt{0};
static_assert(std::atomic<int64_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the signal handler stores without a lock");
// The pipe whose write end the handler tells the scope's waker through; -1 without a waker.
std::atomic<int> WakeFd{-1};
struct sigaction Previous[std::size(Signals)];

void Noted(int Signal) {
    if (Received.load()) {
        // The person asks again: the default action ends the program once the handler returns.
        std::signal(Signal, SIG_DFL);
        std::raise(Signal);
        return;
    }
    const int error = errno;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    ReceivedAt.store(static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec);
    Received.store(Signal);
    if (const int fd = WakeFd.load(); fd >= 0) {
        const char signal = 1;
        [[maybe_unused]] const ssize_t n = write(fd, &signal, 1);
    }
    errno = error;
}

}  // namespace

TInterruptScope::TInterruptScope(std::function<void()> Woken) {
    Received.store(0);
    if (Woken) {
        int pipe[2];
        if (pipe2(pipe, O_CLOEXEC) == 0) {
            WakeFd.store(pipe[1]);
            // A byte of 1 is the signal, one of 0 the scope's end.
            FWaker = std::thread([read = pipe[0], write = pipe[1], Woken = std::move(Woken)] {
                char byte = 0;
                ssize_t n;
                while ((n = ::read(read, &byte, 1)) < 0 && errno == EINTR) {
                }
                if (n == 1 && byte == 1) {
                    Woken();
                    while ((n = ::read(read, &byte, 1)) < 0 && errno == EINTR) {
                    }
                }
                close(read);
                close(write);
            });
        }
    }
    struct sigaction noted {};
    noted.sa_handler = Noted;
    sigemptyset(&noted.sa_mask);
    // A wait or sleep of the program goes on after the signal; the program looks at it in its own time.
    noted.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(Signals); ++i) sigaction(Signals[i], &noted, &Previous[i]);
}

TInterruptScope::~TInterruptScope() {
    for (size_t i = 0; i < std::size(Signals); ++i) sigaction(Signals[i], &Previous[i], nullptr);
    if (FWaker.joinable()) {
        const int fd = WakeFd.exchange(-1);
        const char end = 0;
        while (write(fd, &end, 1) < 0 && errno == EINTR) {
        }
        FWaker.join();
    }
}

int InterruptSignal() { return Received.load(); }

std::chrono::steady_clock::time_point InterruptTime() {
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::nanoseconds(ReceivedAt.load())));
}
