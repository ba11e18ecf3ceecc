#include "signal/xqFFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "platform/stream/filer.h"
#include "signal/XqVector.h"

namespace {

using Cx = std::complex<long double>;

// The forward transform as defined for the component: (1/N)·Σ x[n]·e^(+2πi·nk/N); the inverse
// unscaled with e^(−2πi·nk/N). Computed directly, independently of the component.
std::vector<Cx> DirectDft(const std::vector<Cx>& x, bool inverse) {
    const size_t n = x.size();
    std::vector<Cx> roots(n);
    for (size_t j = 0; j < n; ++j) {
        const long double angle = (inverse ? -2 : 2) * std::numbers::pi_v<long double> * static_cast<long double>(j) / n;
        roots[j] = Cx(std::cos(angle), std::sin(angle));
    }
    std::vector<Cx> out(n);
    for (size_t k = 0; k < n; ++k) {
        Cx sum = 0;
        for (size_t m = 0; m < n; ++m) {
            sum += x[m] * roots[(m * k) % n];
        }
        out[k] = inverse ? sum : sum / static_cast<long double>(n);
    }
    return out;
}

std::vector<Cx> RandomSignal(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<Cx> x(n);
    for (auto& v : x) {
        const float re = dist(gen);
        const float im = dist(gen);
        v = Cx(re, im);
    }
    return x;
}

void Fill(TXqComplexVector& v, const std::vector<Cx>& x) {
    for (int i = 0; i < v.Count; ++i) {
        v.RealPart->Data[i] = static_cast<float>(x[i].real());
        v.ImagPart->Data[i] = static_cast<float>(x[i].imag());
    }
}

Cx At(const TXqComplexVector& v, int i) { return Cx(v.RealPart->Data[i], v.ImagPart->Data[i]); }

// Largest deviation relative to the largest reference magnitude.
long double MaxError(const TXqComplexVector& v, const std::vector<Cx>& ref) {
    long double peak = 0;
    long double err = 0;
    for (int i = 0; i < v.Count; ++i) {
        peak = std::max(peak, std::abs(ref[i]));
        err = std::max(err, std::abs(At(v, i) - ref[i]));
    }
    return err / peak;
}

}  // namespace

TEST(XQFFT, StateAfterCreation) {
    TXQFFT fft(nullptr);
    EXPECT_EQ(fft.Exponent(), 10);
    EXPECT_EQ(fft.Size(), 1024);
    EXPECT_EQ(fft.LeakFunction(), wnRectangle);
    EXPECT_EQ(fft.Version(), "7.0");
    EXPECT_FALSE(fft.Copyright().empty());
    ASSERT_EQ(fft.Window()->Count, 1024);
    ASSERT_EQ(fft.CosTable()->Count, 1024);
    EXPECT_FLOAT_EQ(fft.CosTable()->Data[256], static_cast<float>(std::cos(std::numbers::pi_v<long double> / 4)));
    EXPECT_FLOAT_EQ(fft.SinTable()->Data[512], 1.0f);
}

TEST(XQFFT, ComplexTransformMatchesDirectDftForEverySizeShape) {
    TXQFFT fft(nullptr);
    for (int bits = 1; bits <= 11; ++bits) {
        fft.SetBits(bits);
        const int n = fft.Size();
        const auto x = RandomSignal(static_cast<size_t>(n), static_cast<unsigned>(bits));
        TXqComplexVector v(n);
        Fill(v, x);
        fft.ComplexFFT(&v, false);
        EXPECT_LT(MaxError(v, DirectDft(x, false)), 2e-6) << "forward, size " << n;
        Fill(v, x);
        fft.ComplexFFT(&v, true);
        EXPECT_LT(MaxError(v, DirectDft(x, true)), 2e-6) << "inverse, size " << n;
    }
}

TEST(XQFFT, ForwardThenInverseAndImpulse) {
    TXQFFT fft(nullptr);
    fft.SetBits(9);
    const auto x = RandomSignal(512, 7);
    TXqComplexVector v(512);
    Fill(v, x);
    fft.ComplexFFT(&v, false);
    fft.ComplexFFT(&v, true);
    EXPECT_LT(MaxError(v, x), 1e-6);

    TXqComplexVector impulse(512);
    impulse.RealPart->Data[0] = 1.0f;
    fft.ComplexFFT(&impulse, false);
    for (int k = 0; k < 512; ++k) {
        ASSERT_FLOAT_EQ(impulse.RealPart->Data[k], 1.0f / 512) << k;
        ASSERT_FLOAT_EQ(impulse.ImagPart->Data[k], 0.0f) << k;
    }
}

TEST(XQFFT, TransformsRefuseUnfitVectors) {
    TXQFFT fft(nullptr);
    TXqComplexVector small(512);
    small.RealPart->Data[0] = 1;
    fft.ComplexFFT(&small, false);
    fft.CoeffToAmpl(&small, true);
    fft.ComplexToReal(&small);
    EXPECT_EQ(small.RealPart->Data[0], 1.0f);
    EXPECT_EQ(small.RealPart->Data[1], 0.0f);
    fft.ComplexFFT(nullptr, false);
    TXqVector x(2047);
    TXqComplexVector v(1024);
    x.Data[0] = 3;
    fft.RealFFT(&x, &v, false);
    EXPECT_EQ(v.RealPart->Data[0], 0.0f);
}

TEST(XQFFT, RealFftOfKnownCosine) {
    TXQFFT fft(nullptr);
    TXqVector x(2048);
    for (int m = 0; m < 2048; ++m) {
        x.Data[m] = static_cast<float>(0.5 + 2 * std::cos(2 * std::numbers::pi_v<long double> * 3 * m / 2048));
    }
    const std::vector<float> before(x.Data, x.Data + 2048);
    TXqComplexVector v(1024);
    fft.RealFFT(&x, &v, false);
    EXPECT_NEAR(v.RealPart->Data[0], 0.5, 1e-6);
    EXPECT_NEAR(v.RealPart->Data[3], 2.0, 1e-5);
    for (int k = 1; k < 1024; ++k) {
        if (k != 3) {
            ASSERT_NEAR(v.RealPart->Data[k], 0.0, 1e-5) << k;
        }
    }
    EXPECT_EQ(std::vector<float>(x.Data, x.Data + 2048), before);  // the rectangle leaves the input
}

TEST(XQFFT, RealFftMatchesDirectTransformOfTheSamples) {
    // bin 0: the mean; bin k: (1/N)·Σ x[m]·e^(+2πi·mk/2N); amplitude in the real part, the imaginary
    // part of the coefficient kept (no phase), or the phase.
    TXQFFT fft(nullptr);
    for (int bits : {1, 2, 5, 8}) {
        fft.SetBits(bits);
        const int n = fft.Size();
        std::mt19937 gen(bits);
        std::uniform_real_distribution<float> dist(-1, 1);
        TXqVector x(2 * n);
        std::vector<Cx> samples(2 * n);
        for (int m = 0; m < 2 * n; ++m) {
            x.Data[m] = dist(gen);
            samples[m] = x.Data[m];
        }
        auto ref = DirectDft(samples, false);  // scaled by 1/(2N)
        TXqComplexVector v(n), p(n);
        TXqVector x2(2 * n);
        x2.Copy(&x);
        fft.RealFFT(&x, &v, false);
        fft.RealFFT(&x2, &p, true);
        EXPECT_NEAR(v.RealPart->Data[0], ref[0].real(), 1e-6);
        EXPECT_EQ(v.ImagPart->Data[0], 0.0f);
        for (int k = 1; k < n; ++k) {
            const Cx c = ref[k] * 2.0L;
            ASSERT_NEAR(v.RealPart->Data[k], std::abs(c), 2e-6) << n << " " << k;
            ASSERT_NEAR(v.ImagPart->Data[k], c.imag(), 2e-6) << n << " " << k;
            ASSERT_NEAR(p.RealPart->Data[k], std::abs(c), 2e-6) << n << " " << k;
            ASSERT_NEAR(p.ImagPart->Data[k], std::arg(c), 1e-4) << n << " " << k;
        }
    }
}

TEST(XQFFT, RealInverseReturnsTheSamples) {
    TXQFFT fft(nullptr);
    fft.SetBits(6);
    TXqVector x(128);
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> dist(-1, 1);
    for (int m = 0; m < 128; ++m) {
        x.Data[m] = dist(gen);
    }
    // remove the component at half the sample rate, which the real transform drops
    double alt = 0;
    for (int m = 0; m < 128; ++m) {
        alt += (m % 2 ? -1 : 1) * x.Data[m];
    }
    for (int m = 0; m < 128; ++m) {
        x.Data[m] -= static_cast<float>((m % 2 ? -1 : 1) * alt / 128);
    }
    const std::vector<float> original(x.Data, x.Data + 128);
    TXqComplexVector v(64);
    fft.RealFFT(&x, &v, true);
    TXqVector back(128);
    fft.RealInverseFFT(&v, &back);
    for (int m = 0; m < 128; ++m) {
        ASSERT_NEAR(back.Data[m], original[m], 2e-6) << m;
    }
}

TEST(XQFFT, AmplitudeAndPhaseOfAxisCoefficients) {
    TXQFFT fft(nullptr);
    fft.SetBits(2);
    TXqComplexVector v(4);
    const float re[] = {7, -3, 0, 0};
    const float im[] = {9, 0, -2, 0};
    for (int i = 0; i < 4; ++i) {
        v.RealPart->Data[i] = re[i];
        v.ImagPart->Data[i] = im[i];
    }
    fft.CoeffToAmpl(&v, true);
    EXPECT_EQ(v.RealPart->Data[0], 7.0f);  // element 0 keeps its value
    EXPECT_EQ(v.ImagPart->Data[0], 9.0f);
    EXPECT_EQ(v.RealPart->Data[1], 3.0f);
    EXPECT_FLOAT_EQ(v.ImagPart->Data[1], static_cast<float>(std::numbers::pi_v<long double>));
    EXPECT_EQ(v.RealPart->Data[2], 2.0f);
    EXPECT_EQ(v.ImagPart->Data[2], -1.5707964f);
    EXPECT_EQ(v.ImagPart->Data[3], 0.0f);
    fft.AmplToCoeff(&v);
    EXPECT_NEAR(v.RealPart->Data[1], -3.0, 1e-6);
    EXPECT_NEAR(v.ImagPart->Data[1], 0.0, 1e-6);
    EXPECT_NEAR(v.RealPart->Data[2], 0.0, 1e-6);
    EXPECT_NEAR(v.ImagPart->Data[2], -2.0, 1e-6);
}

TEST(XQFFT, WindowValuesFollowTheirFormulas) {
    struct Case {
        TXqLeakType type;
        double a0, a1, a2, a3;
    };
    const Case cases[] = {
        {wnHanning, 0.5, 0.5, 0, 0},          {wnHamming, 0.54, 0.46, 0, 0},
        {wnBlackman, 0.42, 0.5, 0.08, 0},     {wnHann, 0.5, 0.5, 0, 0},
        {wnBlackmanHarris67dB, 0.42323, 0.49755, 0.07922, 0},
        {wnBlackmanHarris92dB, 0.35875, 0.48829, 0.14128, 0.01168},
    };
    for (const Case& c : cases) {
        TXQFFT fft(nullptr);
        fft.SetLeakType(c.type);
        EXPECT_EQ(fft.LeakFunction(), c.type);
        TXqVector data(9);
        for (int j = 0; j < 9; ++j) {
            data.Data[j] = 2.0f;
        }
        fft.DoLeakTransformation(&data);
        ASSERT_EQ(fft.Window()->Count, 9);
        for (int j = 0; j < 9; ++j) {
            const double x = 2 * std::numbers::pi * j / 8;
            const double w = c.a0 - c.a1 * std::cos(x) + c.a2 * std::cos(2 * x) - c.a3 * std::cos(3 * x);
            EXPECT_NEAR(fft.Window()->Data[j], w, 1e-6) << c.type << " " << j;
            EXPECT_NEAR(data.Data[j], 2 * w, 2e-6) << c.type << " " << j;
        }
    }
}

TEST(XQFFT, WindowedRealFftChangesItsInputAndSingleElementWindowIsOne) {
    TXQFFT fft(nullptr);
    fft.SetBits(3);
    fft.SetLeakType(wnHanning);
    TXqVector x(16);
    for (int m = 0; m < 16; ++m) {
        x.Data[m] = 1.0f;
    }
    TXqComplexVector v(8);
    fft.RealFFT(&x, &v, false);
    EXPECT_EQ(x.Data[0], 0.0f);
    EXPECT_NEAR(x.Data[15], 0.0, 1e-6);
    EXPECT_LT(x.Data[1], 1.0f);
    TXqVector one(1);
    one.Data[0] = 4.0f;
    fft.DoLeakTransformation(&one);
    EXPECT_EQ(one.Data[0], 4.0f);
}

TEST(XQFFT, OwnWindow) {
    TXQFFT fft(nullptr);
    fft.SetLeakType(wnOwn);
    EXPECT_EQ(fft.LeakFunction(), wnRectangle);
    int calls = 0;
    fft.SetOwnerLeakFunction([&calls](TXqVector* data) {
        ++calls;
        data->Data[0] = 42.0f;
    });
    fft.SetLeakType(wnOwn);
    EXPECT_EQ(fft.LeakFunction(), wnOwn);
    TXqVector data(4);
    fft.DoLeakTransformation(&data);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(data.Data[0], 42.0f);
}

TEST(XQFFT, SetBits) {
    TXQFFT fft(nullptr);
    const TXqVector* table = fft.CosTable();
    const TXqVector* window = fft.Window();
    fft.SetBits(10);
    EXPECT_EQ(fft.CosTable(), table);  // unchanged exponent: nothing rebuilt
    EXPECT_EQ(fft.Window(), window);
    for (int bad : {0, -1, 28, 31}) {
        fft.SetBits(bad);
        EXPECT_EQ(fft.Exponent(), 10) << bad;
    }
    fft.SetBits(4);
    EXPECT_EQ(fft.Size(), 16);
    EXPECT_EQ(fft.CosTable()->Count, 16);
    EXPECT_EQ(fft.Window()->Count, 16);
}

TEST(XQFFT, OwnedVectors) {
    TXQFFT fft(nullptr);
    TXqVector* a = fft.NewArray(10);
    TXqComplexVector* c = fft.NewComplex(10);
    EXPECT_EQ(a->Count, 10);
    EXPECT_EQ(c->Count, 10);
    TXqVector foreign(3);
    fft.FreeArray(&foreign);  // not owned: ignored
    fft.FreeArray(nullptr);
    fft.FreeComplex(nullptr);
    fft.FreeArray(a);
    fft.FreeComplex(c);
    fft.NewArray(5);  // freed by the component
}

TEST(XQFFT, ScrambleAndUnscramble) {
    TXQFFT fft(nullptr);
    TXqVector x(6);
    for (int i = 0; i < 6; ++i) {
        x.Data[i] = static_cast<float>(i + 1);
    }
    TXqComplexVector v(3);
    fft.ScrambleData(&x, &v);
    EXPECT_EQ(v.RealPart->Data[1], 3.0f);
    EXPECT_EQ(v.ImagPart->Data[1], 4.0f);
    TXqVector y(6);
    fft.UnscrambleData(&v, &y);
    // x[M−2] := re[M/2−1], x[M−1] := im[0], x[2i] := re[i], x[2i+1] := im[i+1]
    EXPECT_EQ(std::vector<float>(y.Data, y.Data + 6), (std::vector<float>{1, 4, 3, 6, 5, 2}));
}

TEST(XQFFT, UnscrambleRefusesVectorsOfAnotherLength) {
    TXQFFT fft(nullptr);
    TXqComplexVector v(3);
    TXqVector x(16);
    x.Data[14] = 5.0f;
    fft.UnscrambleData(&v, &x);
    EXPECT_EQ(x.Data[14], 5.0f);
    TXqComplexVector empty(0);
    TXqVector one(1);
    one.Data[0] = 5.0f;
    fft.UnscrambleData(&empty, &one);
    EXPECT_EQ(one.Data[0], 5.0f);
}

TEST(XQFFT, PowerSpectrumAndCorrelationsMatchTheirSums) {
    TXQFFT fft(nullptr);
    fft.SetBits(4);
    const int n = 16;
    const auto a = RandomSignal(n, 11);
    const auto b = RandomSignal(n, 12);
    const auto A = DirectDft(a, false);

    TXqComplexVector ps(n);
    Fill(ps, a);
    fft.PowerSpectrum(&ps);
    for (int k = 0; k < n; ++k) {
        ASSERT_NEAR(ps.RealPart->Data[k], std::norm(A[k]), 1e-6);
        ASSERT_EQ(ps.ImagPart->Data[k], 0.0f);
    }

    // autocorrelation (1/N)·Σ a[p+m]·conj(a[p]); cross-correlation with b; convolution (1/N)·Σ a[p]·b[m−p]
    std::vector<Cx> auto_(n), cross(n), conv(n);
    for (int m = 0; m < n; ++m) {
        for (int p = 0; p < n; ++p) {
            auto_[m] += a[(p + m) % n] * std::conj(a[p]) / Cx(n);
            cross[m] += a[(p + m) % n] * std::conj(b[p]) / Cx(n);
            conv[m] += a[p] * b[(m - p + n) % n] / Cx(n);
        }
    }
    TXqComplexVector v(n), va(n), vb(n), r(n);
    Fill(v, a);
    fft.AutoCorrelation(&v);
    EXPECT_LT(MaxError(v, auto_), 1e-5);
    Fill(va, a);
    Fill(vb, b);
    fft.CrossCorrelation(&r, &va, &vb);
    EXPECT_LT(MaxError(r, cross), 1e-5);
    Fill(va, a);
    Fill(vb, b);
    fft.Convolute(&r, &va, &vb);
    EXPECT_LT(MaxError(r, conv), 1e-5);
    Fill(va, a);
    Fill(vb, b);
    EXPECT_EQ(fft.CrossPowerSpectrum(&r, &va, &vb), &r);
    const auto B = DirectDft(b, false);
    for (int k = 0; k < n; ++k) {
        const Cx expected = A[k] * std::conj(B[k]);
        ASSERT_NEAR(r.RealPart->Data[k], expected.real(), 1e-6);
        ASSERT_NEAR(r.ImagPart->Data[k], expected.imag(), 1e-6);
    }
}

TEST(XQFFT, WhileDesignedTablesAndWindowStay) {
    TXQFFT fft(nullptr);
    fft.SetDesigning(true);
    const TXqVector* table = fft.CosTable();
    const TXqVector* window = fft.Window();
    fft.SetBits(5);
    fft.SetLeakType(wnHanning);
    EXPECT_EQ(fft.Size(), 32);
    EXPECT_EQ(fft.LeakFunction(), wnHanning);
    EXPECT_EQ(fft.CosTable(), table);
    EXPECT_EQ(fft.Window(), window);
    EXPECT_EQ(fft.Window()->Data[0], 0.0f);  // no values computed
}

TEST(XQFFT, PublishedProperties) {
    TXQFFT fft(nullptr);
    EXPECT_EQ(GetPropText(&fft, "Size"), "1024");
    EXPECT_EQ(GetPropText(&fft, "Version"), "7.0");
    SetPropText(&fft, "Version", "9.9");
    EXPECT_EQ(fft.Version(), "7.0");
    SetPropText(&fft, "Exponent", "12");
    SetPropText(&fft, "LeakFunction", "wnBlackman");
    EXPECT_EQ(fft.Size(), 4096);
    EXPECT_THROW(SetPropText(&fft, "Size", "8"), Exception);

    std::unique_ptr<TComponent> copy(ReadComponentFromText(ComponentToText(&fft), nullptr));
    auto* read = dynamic_cast<TXQFFT*>(copy.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Exponent(), 12);
    EXPECT_EQ(read->LeakFunction(), wnBlackman);
}
