#pragma once
// A program's own ending on SIGINT, SIGTERM and SIGHUP (a closed terminal or remote login). While a
// TInterruptScope lives, the first of these signals does not end the program: it is noted with when it
// came, for the program's work to end as it would at its end, and InterruptSignal tells which came. A
// second one, of any of them, ends the program at once by the signal's default action. Scopes do not
// nest.
#include <chrono>
#include <functional>
#include <thread>

class TInterruptScope {
public:
    // Woken, when given, is called on a thread of the scope's own once the first signal came, so that a
    // program asleep until something comes (a message loop waiting for the window system) wakes to look.
    explicit TInterruptScope(std::function<void()> Woken = nullptr);
    ~TInterruptScope();
    TInterruptScope(const TInterruptScope&) = delete;
    TInterruptScope& operator=(const TInterruptScope&) = delete;

private:
    std::thread FWaker;
};

// The signal noted while a scope lived (SIGINT, SIGTERM or SIGHUP), or 0.
int InterruptSignal();
// When it came, by the steady clock; meaningful only while InterruptSignal is not 0.
std::chrono::steady_clock::time_point InterruptTime();
