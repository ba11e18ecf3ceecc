#pragma once
// A program's own ending on SIGINT and SIGTERM. While a TInterruptScope lives, the first of these
// signals does not end the program: it is noted, for the program's work to end as it would at its
// end, and InterruptSignal tells which came. A second one, of either, ends the program at once by
// the signal's default action. Scopes do not nest.
class TInterruptScope {
public:
    TInterruptScope();
    ~TInterruptScope();
    TInterruptScope(const TInterruptScope&) = delete;
    TInterruptScope& operator=(const TInterruptScope&) = delete;
};

// The signal noted while a scope lived (SIGINT or SIGTERM), or 0.
int InterruptSignal();
