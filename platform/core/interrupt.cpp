#include "platform/core/interrupt.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t Received = 0;
struct sigaction PreviousInt, PreviousTerm;

void Noted(int Signal) {
    if (Received) {
        // The person asks again: the default action ends the program once the handler returns.
        std::signal(Signal, SIG_DFL);
        std::raise(Signal);
        return;
    }
    Received = Signal;
}

}  // namespace

TInterruptScope::TInterruptScope() {
    Received = 0;
    struct sigaction noted {};
    noted.sa_handler = Noted;
    sigemptyset(&noted.sa_mask);
    // A wait or sleep of the program goes on after the signal; the program looks at it in its own time.
    noted.sa_flags = SA_RESTART;
    sigaction(SIGINT, &noted, &PreviousInt);
    sigaction(SIGTERM, &noted, &PreviousTerm);
}

TInterruptScope::~TInterruptScope() {
    sigaction(SIGINT, &PreviousInt, nullptr);
    sigaction(SIGTERM, &PreviousTerm, nullptr);
}

int InterruptSignal() { return Received; }
