#pragma once
// Timing shared by the benchmarks: the steady clock in seconds and the best of several runs.
#include <algorithm>
#include <chrono>
#include <type_traits>

inline double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The shortest of Runs calls of f, which may take the run's number.
template <class F>
double BestOf(int Runs, F&& f) {
    double best = 1e300;
    for (int r = 0; r < Runs; ++r) {
        const double t0 = Seconds();
        if constexpr (std::is_invocable_v<F, int>) {
            f(r);
        } else {
            f();
        }
        best = std::min(best, Seconds() - t0);
    }
    return best;
}
