#include "signal/xqFFTKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

#include "signal/XqVector.h"
#include "signal/xqFFT.h"

namespace {

using Cx = std::complex<long double>;

const TXqFFTPath AllPaths[] = {TXqFFTPath::Plain, TXqFFTPath::Avx2, TXqFFTPath::Avx512};

// Makes a path the active one for a scope, when this processor runs it.
class TPathScope {
public:
    explicit TPathScope(TXqFFTPath Path) : FPrevious(XqFFTActivePath()), FUsed(XqFFTUsePath(Path)) {}
    ~TPathScope() { XqFFTUsePath(FPrevious); }
    bool Used() const { return FUsed; }

private:
    TXqFFTPath FPrevious;
    bool FUsed;
};

std::vector<TXqFFTPath> RunnablePaths() {
    std::vector<TXqFFTPath> paths;
    for (TXqFFTPath p : AllPaths) {
        if (XqFFTPathRuns(p, XqCpuFeatures())) {
            paths.push_back(p);
        }
    }
    return paths;
}

void FillRandom(float* data, int count, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::generate(data, data + count, [&] { return dist(gen); });
}

// What one operation leaves in both parts of its complex vector, the FFT sized to bits.
using TFFTOperation = std::function<void(TXQFFT&, TXqComplexVector&)>;

std::vector<float> Outcome(TXqFFTPath path, int bits, const TFFTOperation& op) {
    TPathScope scope(path);
    TXQFFT fft(nullptr);
    fft.SetBits(bits);
    TXqComplexVector v(fft.Size());
    op(fft, v);
    std::vector<float> out(v.RealPart->Data, v.RealPart->Data + v.Count);
    out.insert(out.end(), v.ImagPart->Data, v.ImagPart->Data + v.Count);
    return out;
}

// Largest deviation relative to the largest reference magnitude.
double Deviation(const std::vector<float>& got, const std::vector<float>& ref) {
    double peak = 0;
    double err = 0;
    for (size_t i = 0; i < ref.size(); ++i) {
        peak = std::max(peak, std::abs(double{ref[i]}));
        err = std::max(err, std::abs(double{got[i]} - ref[i]));
    }
    return err / peak;
}

// Bin k of the forward transform, (1/N)·Σ x[n]·e^(+2πi·nk/N), directly.
Cx DftBin(const std::vector<Cx>& x, size_t k) {
    const size_t n = x.size();
    Cx sum = 0;
    for (size_t m = 0; m < n; ++m) {
        const long double angle = 2 * std::numbers::pi_v<long double> * static_cast<long double>((m * k) % n) / n;
        sum += x[m] * Cx(std::cos(angle), std::sin(angle));
    }
    return sum / static_cast<long double>(n);
}

}  // namespace

TEST(XqFFTKernels, PathChoiceFollowsTheProcessor) {
    struct Case {
        TXqCpuFeatures cpu;
        TXqFFTPath best;
    };
    const Case cases[] = {
        {{false, false, false}, TXqFFTPath::Plain},
        {{true, false, false}, TXqFFTPath::Plain},  // AVX2 without FMA
        {{false, true, false}, TXqFFTPath::Plain},
        {{true, true, false}, TXqFFTPath::Avx2},
        {{false, false, true}, TXqFFTPath::Plain},
        {{true, false, true}, TXqFFTPath::Plain},
        {{true, true, true}, TXqFFTPath::Avx512},
    };
    for (const Case& c : cases) {
        const TXqFFTPath best = XqFFTBestPath(c.cpu);
        EXPECT_EQ(best, c.best) << c.cpu.Avx2 << c.cpu.Fma << c.cpu.Avx512F;
        EXPECT_TRUE(XqFFTPathRuns(best, c.cpu));
    }
    const TXqCpuFeatures here = XqCpuFeatures();
    EXPECT_EQ(XqFFTActivePath(), XqFFTBestPath(here));
    for (TXqFFTPath p : AllPaths) {
        TPathScope scope(p);
        EXPECT_EQ(scope.Used(), XqFFTPathRuns(p, here));
        EXPECT_TRUE(XqFFTPathRuns(XqFFTActivePath(), here));  // a path this processor lacks stays unused
    }
}

TEST(XqFFTKernels, EveryPathMatchesThePlainOne) {
    struct Case {
        const char* name;
        TFFTOperation op;
    };
    const Case cases[] = {
        {"forward",
         [](TXQFFT& fft, TXqComplexVector& v) {
             FillRandom(v.RealPart->Data, v.Count, 1);
             FillRandom(v.ImagPart->Data, v.Count, 2);
             fft.ComplexFFT(&v, false);
         }},
        {"inverse",
         [](TXQFFT& fft, TXqComplexVector& v) {
             FillRandom(v.RealPart->Data, v.Count, 3);
             FillRandom(v.ImagPart->Data, v.Count, 4);
             fft.ComplexFFT(&v, true);
         }},
        {"real",
         [](TXQFFT& fft, TXqComplexVector& v) {
             TXqVector x(2 * v.Count);
             FillRandom(x.Data, x.Count, 5);
             fft.RealFFT(&x, &v, false);
         }},
        {"split",
         [](TXQFFT& fft, TXqComplexVector& v) {
             FillRandom(v.RealPart->Data, v.Count, 6);
             FillRandom(v.ImagPart->Data, v.Count, 7);
             fft.ComplexToReal(&v);
         }},
        {"amplitudes",
         [](TXQFFT& fft, TXqComplexVector& v) {
             FillRandom(v.RealPart->Data, v.Count, 8);
             FillRandom(v.ImagPart->Data, v.Count, 9);
             fft.CoeffToAmpl(&v, false);
         }},
    };
    for (TXqFFTPath path : RunnablePaths()) {
        for (int bits = 1; bits <= 14; ++bits) {
            for (const Case& c : cases) {
                const auto plain = Outcome(TXqFFTPath::Plain, bits, c.op);
                EXPECT_LT(Deviation(Outcome(path, bits, c.op), plain), 1e-6)
                    << c.name << ", path " << static_cast<int>(path) << ", 2^" << bits;
            }
        }
    }
}

// Sizes above the first-level block, a bin sample against the direct sums.
TEST(XqFFTKernels, LargeTransformsOfEveryPathMatchTheDirectSums) {
    for (TXqFFTPath path : RunnablePaths()) {
        TPathScope scope(path);
        for (int bits : {12, 13, 14}) {
            TXQFFT fft(nullptr);
            fft.SetBits(bits);
            const int n = fft.Size();
            TXqComplexVector v(n);
            FillRandom(v.RealPart->Data, n, 10);
            FillRandom(v.ImagPart->Data, n, 11);
            std::vector<Cx> points(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) {
                points[i] = Cx(v.RealPart->Data[i], v.ImagPart->Data[i]);
            }
            TXqVector x(2 * n);
            FillRandom(x.Data, 2 * n, 12);
            const std::vector<Cx> samples(x.Data, x.Data + 2 * n);
            TXqComplexVector spectrum(n);
            fft.ComplexFFT(&v, false);
            fft.RealFFT(&x, &spectrum, false);
            for (int k : {1, 2, 3, 5, 255, 256, 1000, n / 2 - 1, n / 2, n / 2 + 1, n - 1}) {
                SCOPED_TRACE(testing::Message() << "path " << static_cast<int>(path) << ", 2^" << bits << " bin " << k);
                const Cx bin = DftBin(points, static_cast<size_t>(k));
                ASSERT_NEAR(v.RealPart->Data[k], bin.real(), 2e-6);
                ASSERT_NEAR(v.ImagPart->Data[k], bin.imag(), 2e-6);
                const Cx coefficient = DftBin(samples, static_cast<size_t>(k)) * 2.0L;
                ASSERT_NEAR(spectrum.RealPart->Data[k], std::abs(coefficient), 2e-6);
                ASSERT_NEAR(spectrum.ImagPart->Data[k], coefficient.imag(), 2e-6);
            }
            ASSERT_NEAR(v.RealPart->Data[0], DftBin(points, 0).real(), 2e-6);
        }
    }
}

// Squares of very small or very large parts leave the single-precision range.
TEST(XqFFTKernels, AmplitudesOfTinyAndHugeCoefficients) {
    const float parts[][2] = {
        {3.0f, 4.0f},     {1e-30f, 0.0f},  {0.0f, -1e-30f}, {3e-25f, 4e-25f}, {3e25f, -4e25f},
        {0.0f, 0.0f},     {1e-38f, 1e-38f}, {3e30f, 4e30f},  {FLT_MAX / 2, FLT_MAX / 2},
        {-1e-20f, 2.0f},  {5e18f, 5e18f},  {2e-18f, -2e-18f},
    };
    constexpr int Count = static_cast<int>(sizeof(parts) / sizeof(parts[0]));
    for (TXqFFTPath path : RunnablePaths()) {
        TPathScope scope(path);
        TXQFFT fft(nullptr);
        fft.SetBits(6);
        TXqComplexVector v(64);
        // every case beside ordinary values and beside its neighbours in the table
        for (int i = 1; i < 64; ++i) {
            const int c = i % (Count + 3);
            v.RealPart->Data[i] = c < Count ? parts[c][0] : 0.25f * i;
            v.ImagPart->Data[i] = c < Count ? parts[c][1] : -0.5f;
        }
        TXqComplexVector original(64);
        original.Copy(&v);
        fft.CoeffToAmpl(&v, false);
        for (int i = 1; i < 64; ++i) {
            const long double exact = std::hypot(static_cast<long double>(original.RealPart->Data[i]),
                                                 static_cast<long double>(original.ImagPart->Data[i]));
            ASSERT_LE(std::abs(v.RealPart->Data[i] - exact), exact * 0x1p-23L) << static_cast<int>(path) << " " << i;
            ASSERT_EQ(v.ImagPart->Data[i], original.ImagPart->Data[i]);
        }
    }
}
