// Forward real FFTs of 2^10 to 2^20 single-precision samples through TXQFFT and through FFTW
// (FFTW_ESTIMATE) as the reference; prints per size the time per transform, their ratio and the largest
// deviation of our spectrum from FFTW's, and last the worst ratio.
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/core/program.h"
#include "signal/XqVector.h"
#include "signal/xqFFT.h"

namespace {

// The time per call of reps calls in a row, in seconds.
double SecondsPerCall(const std::function<void()>& call, int reps) {
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    for (int i = 0; i < reps; ++i) {
        call();
    }
    return std::chrono::duration<double>(Clock::now() - t0).count() / reps;
}

// How often call runs in a trial long enough to be measured well.
int Repetitions(const std::function<void()>& call) {
    call();
    for (int reps = 1;; reps *= 2) {
        if (SecondsPerCall(call, reps) * reps > 0.02) {
            return reps;
        }
    }
}

// The best time per call of a and of b in microseconds, their trials taking turns, so that both see the
// same load of a shared machine.
std::pair<double, double> TimePerCall(const std::function<void()>& a, const std::function<void()>& b) {
    const int repsA = Repetitions(a);
    const int repsB = Repetitions(b);
    double bestA = 1e30;
    double bestB = 1e30;
    for (int t = 0; t < 9; ++t) {
        bestA = std::min(bestA, SecondsPerCall(a, repsA) * 1e6);
        bestB = std::min(bestB, SecondsPerCall(b, repsB) * 1e6);
    }
    return {bestA, bestB};
}

struct Result {
    double Ours = 0;
    double Fftw = 0;
    double Error = 0;
};

// Our transform gives, for 2N samples, bin 0 = the mean and bin k = conj(F[k])/N of FFTW's F, the
// amplitude in the real part and the imaginary part beside it.
Result Run(int bits) {
    const int samples = 1 << bits;
    const int n = samples / 2;
    std::mt19937 gen(static_cast<unsigned>(bits));
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> input(static_cast<size_t>(samples));
    for (float& v : input) {
        v = dist(gen);
    }

    TXQFFT fft(nullptr);
    fft.SetBits(bits - 1);
    TXqVector x(samples);
    TXqComplexVector v(n);
    std::copy(input.begin(), input.end(), x.Data);

    float* in = fftwf_alloc_real(static_cast<size_t>(samples));
    fftwf_complex* out = fftwf_alloc_complex(static_cast<size_t>(n) + 1);
    const fftwf_plan plan = fftwf_plan_dft_r2c_1d(samples, in, out, FFTW_ESTIMATE);
    std::copy(input.begin(), input.end(), in);

    Result r;
    std::tie(r.Ours, r.Fftw) = TimePerCall([&] { fft.RealFFT(&x, &v, false); }, [&] { fftwf_execute(plan); });

    // amplitudes of the timed transform, then the complex coefficients through the same steps
    TXqComplexVector coeff(n);
    fft.ScrambleData(&x, &coeff);
    fft.ComplexFFT(&coeff, false);
    fft.ComplexToReal(&coeff);
    double peak = 0;
    double err = 0;
    for (int k = 0; k < n; ++k) {
        const std::complex<double> f(out[k][0], out[k][1]);
        const std::complex<double> ref = k == 0 ? f / (2.0 * n) : std::conj(f) / static_cast<double>(n);
        const std::complex<double> ours(coeff.RealPart->Data[k], coeff.ImagPart->Data[k]);
        const double amplitude = k == 0 ? ref.real() : std::abs(ref);
        peak = std::max(peak, std::abs(ref));
        err = std::max({err, std::abs(ours - ref), std::abs(v.RealPart->Data[k] - amplitude)});
        if (k > 0) {
            err = std::max(err, std::abs(v.ImagPart->Data[k] - ref.imag()));
        }
    }
    r.Error = err / peak;

    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
    return r;
}

int Main() {
    // Single precision: a few units of 2^-24 times the number of passes.
    constexpr double Tolerance = 1e-5;
    bool accurate = true;
    double worst = 0;
    int worstBits = 0;
    for (int bits = 10; bits <= 20; ++bits) {
        const Result r = Run(bits);
        const double ratio = r.Ours / r.Fftw;
        std::printf("ours_real_fft_2^%d: %.3f us\n", bits, r.Ours);
        std::printf("fftw_real_fft_2^%d: %.3f us\n", bits, r.Fftw);
        std::printf("ratio_2^%d: %.2f x\n", bits, ratio);
        std::printf("max_rel_error_2^%d: %.3g relative\n", bits, r.Error);
        accurate = accurate && r.Error <= Tolerance;
        if (ratio > worst) {
            worst = ratio;
            worstBits = bits;
        }
    }
    std::printf("tolerance: %.0e relative\n", Tolerance);
    std::printf("accuracy: %s\n", accurate ? "passed" : "FAILED");
    std::printf("worst_ratio_at: 2^%d\n", worstBits);
    std::printf("ratio: %.2f\n", worst);
    return accurate ? 0 : 1;
}
}  // namespace

int main() { return RunProgram("bench_fft", Main); }
