// Forward real FFTs of 2^10, 2^16 and 2^20 single-precision samples through TXQFFT and through FFTW
// (FFTW_ESTIMATE) as the reference; prints the time per transform, the largest deviation of our
// spectrum from FFTW's, and last the time ratio at 2^16.
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "signal/XqVector.h"
#include "signal/xqFFT.h"

namespace {

// Best time of several trials, each long enough to be measured well, in microseconds per call.
double TimePerCall(const std::function<void()>& call) {
    using Clock = std::chrono::steady_clock;
    call();
    int reps = 1;
    for (;;) {
        const auto t0 = Clock::now();
        for (int i = 0; i < reps; ++i) {
            call();
        }
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        if (s > 0.02) {
            break;
        }
        reps *= 2;
    }
    double best = 1e30;
    for (int trial = 0; trial < 7; ++trial) {
        const auto t0 = Clock::now();
        for (int i = 0; i < reps; ++i) {
            call();
        }
        best = std::min(best, std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / reps);
    }
    return best;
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
    r.Ours = TimePerCall([&] { fft.RealFFT(&x, &v, false); });
    r.Fftw = TimePerCall([&] { fftwf_execute(plan); });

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

}  // namespace

int main() {
    // Single precision: a few units of 2^-24 times the number of passes.
    constexpr double Tolerance = 1e-5;
    bool accurate = true;
    double ratio = 0;
    for (int bits : {10, 16, 20}) {
        const Result r = Run(bits);
        std::printf("ours_real_fft_2^%d: %.3f us\n", bits, r.Ours);
        std::printf("fftw_real_fft_2^%d: %.3f us\n", bits, r.Fftw);
        std::printf("ratio_2^%d: %.2f x\n", bits, r.Ours / r.Fftw);
        std::printf("max_rel_error_2^%d: %.3g relative\n", bits, r.Error);
        accurate = accurate && r.Error <= Tolerance;
        if (bits == 16) {
            ratio = r.Ours / r.Fftw;
        }
    }
    std::printf("tolerance: %.0e relative\n", Tolerance);
    std::printf("accuracy: %s\n", accurate ? "passed" : "FAILED");
    std::printf("ratio: %.2f\n", ratio);
    return accurate ? 0 : 1;
}
