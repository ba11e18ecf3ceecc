#include "signal/xqFFT.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "signal/XqVector.h"
#include "signal/xqVersion.h"

// The transform: bit-reversal permutation, then decimation-in-time passes that merge two radix-2
// stages each (three twiddle products per four points), on split real and imaginary arrays so that
// every pass runs over contiguous memory. The forward transform uses e^(+2πi·nk/N) and is scaled by 1/N.
struct TXqFFTPlan {
    int N = 0;
    std::vector<uint32_t> Reverse;  // bit reversal of whole indexes, for sizes below one tile square
    // Per merged pass of span L (q = L/4): w^j, w^2j, w^3j (w = e^(2πi/L)), j = 0..q-1, stored as six
    // runs of q floats (re1, im1, re2, im2, re3, im3). The passes follow one another.
    std::vector<float> Twiddles;
    int FirstSpan = 0;  // span of the first pass (2 or 4), done without twiddles
    int Bits = 0;
    std::vector<uint32_t> MidReverse;  // bit reversal of the middle Bits − 2·TileBits bits
    std::vector<float> ScratchRe, ScratchIm;
};

namespace {

using Extended = long double;

struct Cpx {
    float r;
    float i;
};

inline Cpx MulC(Cpx a, float wr, float wi) { return {a.r * wr - a.i * wi, a.r * wi + a.i * wr}; }

// Two merged radix-2 steps on x0..x3 (spans q apart) whose twiddled inputs are b1 = w²·x1,
// b2 = w·x2, b3 = w³·x3. Sign +1 rotates by +i for the forward transform, −1 for the inverse.
template <bool Inverse>
inline void Butterfly4(Cpx x0, Cpx b1, Cpx b2, Cpx b3, Cpx& y0, Cpx& y1, Cpx& y2, Cpx& y3) {
    const Cpx a0{x0.r + b1.r, x0.i + b1.i};
    const Cpx a1{x0.r - b1.r, x0.i - b1.i};
    const Cpx s{b2.r + b3.r, b2.i + b3.i};
    const Cpx d{b2.r - b3.r, b2.i - b3.i};
    const Cpx e = Inverse ? Cpx{d.i, -d.r} : Cpx{-d.i, d.r};
    y0 = {a0.r + s.r, a0.i + s.i};
    y2 = {a0.r - s.r, a0.i - s.i};
    y1 = {a1.r + e.r, a1.i + e.i};
    y3 = {a1.r - e.r, a1.i - e.i};
}

// The permutation moves tiles of TileSize × TileSize elements through a small buffer, so that every
// cache line is read and written whole; an element-wise permutation of a large power-of-two array
// keeps evicting its own lines.
constexpr int TileBits = 4;
constexpr int TileSize = 1 << TileBits;

uint32_t ReverseBits(uint32_t value, int bits) {
    uint32_t r = 0;
    for (int b = 0; b < bits; ++b) {
        r |= ((value >> b) & 1u) << (bits - 1 - b);
    }
    return r;
}

void BuildPlan(TXqFFTPlan& plan, int bits) {
    const int n = 1 << bits;
    plan.N = n;
    plan.Bits = bits;
    plan.Reverse.clear();
    plan.MidReverse.clear();
    if (bits < 2 * TileBits) {
        plan.Reverse.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            plan.Reverse[static_cast<size_t>(i)] = ReverseBits(static_cast<uint32_t>(i), bits);
        }
    } else {
        const int mid = bits - 2 * TileBits;
        plan.MidReverse.resize(size_t{1} << mid);
        for (uint32_t m = 0; m < plan.MidReverse.size(); ++m) {
            plan.MidReverse[m] = ReverseBits(m, mid);
        }
    }
    plan.ScratchRe.assign(static_cast<size_t>(n), 0.0f);
    plan.ScratchIm.assign(static_cast<size_t>(n), 0.0f);
    plan.FirstSpan = (bits % 2 == 1) ? 2 : 4;
    plan.Twiddles.clear();
    for (int64_t span = int64_t{plan.FirstSpan} * 4; span <= n; span *= 4) {
        const int q = static_cast<int>(span / 4);
        const size_t base = plan.Twiddles.size();
        plan.Twiddles.resize(base + 6 * static_cast<size_t>(q));
        float* t = plan.Twiddles.data() + base;
        for (int j = 0; j < q; ++j) {
            for (int m = 1; m <= 3; ++m) {
                const double angle = 2.0 * std::numbers::pi * static_cast<double>(int64_t{m} * j) /
                                     static_cast<double>(span);
                t[(2 * (m - 1)) * q + j] = static_cast<float>(std::cos(angle));
                t[(2 * (m - 1) + 1) * q + j] = static_cast<float>(std::sin(angle));
            }
        }
    }
}

// dst[reverse(i)] := src[i] for the whole array.
void ReverseCopy(const TXqFFTPlan& plan, const float* src, float* dst) {
    const int n = plan.N;
    if (plan.MidReverse.empty()) {
        for (int i = 0; i < n; ++i) {
            dst[plan.Reverse[static_cast<size_t>(i)]] = src[i];
        }
        return;
    }
    // i = a·2^high + m·TileSize + c is reversed to rev(c)·2^high + rev(m)·TileSize + rev(a)
    const int high = plan.Bits - TileBits;
    uint32_t tileReverse[TileSize];
    for (uint32_t k = 0; k < TileSize; ++k) {
        tileReverse[k] = ReverseBits(k, TileBits);
    }
    float buffer[TileSize][TileSize];
    const size_t mids = plan.MidReverse.size();
    for (size_t m = 0; m < mids; ++m) {
        for (uint32_t a = 0; a < TileSize; ++a) {
            std::copy_n(src + (size_t{a} << high) + m * TileSize, TileSize, buffer[a]);
        }
        const size_t rm = plan.MidReverse[m];
        for (int c = 0; c < TileSize; ++c) {
            float* d = dst + (size_t{tileReverse[c]} << high) + rm * TileSize;
            for (int k = 0; k < TileSize; ++k) {
                d[k] = buffer[tileReverse[k]][c];
            }
        }
    }
}

// The first pass: span 2 (plain sums and differences) or span 4 (two steps with trivial twiddles).
template <bool Inverse>
void FirstPass(const TXqFFTPlan& plan, float* re, float* im) {
    const int n = plan.N;
    if (plan.FirstSpan == 2) {
        for (int k = 0; k < n; k += 2) {
            const float r0 = re[k], i0 = im[k], r1 = re[k + 1], i1 = im[k + 1];
            re[k] = r0 + r1;
            im[k] = i0 + i1;
            re[k + 1] = r0 - r1;
            im[k + 1] = i0 - i1;
        }
        return;
    }
    for (int k = 0; k < n; k += 4) {
        Cpx y0, y1, y2, y3;
        Butterfly4<Inverse>({re[k], im[k]}, {re[k + 1], im[k + 1]}, {re[k + 2], im[k + 2]},
                            {re[k + 3], im[k + 3]}, y0, y1, y2, y3);
        re[k] = y0.r, im[k] = y0.i;
        re[k + 1] = y1.r, im[k + 1] = y1.i;
        re[k + 2] = y2.r, im[k + 2] = y2.i;
        re[k + 3] = y3.r, im[k + 3] = y3.i;
    }
}

// One merged pass of span L = 4q over the whole array.
template <bool Inverse>
void MergedPass(float* re, float* im, int n, int q, const float* tw) {
    const float* w1r = tw;
    const float* w1i = tw + q;
    const float* w2r = tw + 2 * q;
    const float* w2i = tw + 3 * q;
    const float* w3r = tw + 4 * q;
    const float* w3i = tw + 5 * q;
    const float sign = Inverse ? -1.0f : 1.0f;
    for (int k = 0; k < n; k += 4 * q) {
        float* r0 = re + k;
        float* r1 = r0 + q;
        float* r2 = r1 + q;
        float* r3 = r2 + q;
        float* i0 = im + k;
        float* i1 = i0 + q;
        float* i2 = i1 + q;
        float* i3 = i2 + q;
#pragma GCC ivdep
        for (int j = 0; j < q; ++j) {
            const Cpx b1 = MulC({r1[j], i1[j]}, w2r[j], sign * w2i[j]);
            const Cpx b2 = MulC({r2[j], i2[j]}, w1r[j], sign * w1i[j]);
            const Cpx b3 = MulC({r3[j], i3[j]}, w3r[j], sign * w3i[j]);
            Cpx y0, y1, y2, y3;
            Butterfly4<Inverse>({r0[j], i0[j]}, b1, b2, b3, y0, y1, y2, y3);
            r0[j] = y0.r, i0[j] = y0.i;
            r1[j] = y1.r, i1[j] = y1.i;
            r2[j] = y2.r, i2[j] = y2.i;
            r3[j] = y3.r, i3[j] = y3.i;
        }
    }
}

// The passes on data already in bit-reversed order.
template <bool Inverse>
void Passes(const TXqFFTPlan& plan, float* re, float* im) {
    FirstPass<Inverse>(plan, re, im);
    const float* tw = plan.Twiddles.data();
    for (int64_t span = int64_t{plan.FirstSpan} * 4; span <= plan.N; span *= 4) {
        const int q = static_cast<int>(span / 4);
        MergedPass<Inverse>(re, im, plan.N, q, tw);
        tw += 6 * static_cast<size_t>(q);
    }
}

// The whole transform of the plan's scratch arrays into re and im; the forward one scaled by 1/N.
void TransformScratch(TXqFFTPlan& plan, float* re, float* im, bool inverse) {
    ReverseCopy(plan, plan.ScratchRe.data(), re);
    ReverseCopy(plan, plan.ScratchIm.data(), im);
    if (inverse) {
        Passes<true>(plan, re, im);
        return;
    }
    Passes<false>(plan, re, im);
    const float scale = static_cast<float>(1.0 / plan.N);
    for (int i = 0; i < plan.N; ++i) {
        re[i] *= scale;
        im[i] *= scale;
    }
}

// One step of the real-transform split for the pair (i, n − i).
inline void SplitStep(float* re, float* im, int i, int n, float C, float S) {
    const float a = re[i], c = re[n - i], b = im[i], d = im[n - i];
    const float sum = a + c, dif = a - c, isum = b + d, idif = b - d;
    const float h = -dif * S - isum * C;
    const float e = dif * C - isum * S;
    re[i] = (sum - h) * 0.5f;
    re[n - i] = (sum + h) * 0.5f;
    im[i] = (idif - e) * 0.5f;
    im[n - i] = (-idif - e) * 0.5f;
}

// One step of the inverse split for the pair (i, n − i).
inline void UnsplitStep(float* re, float* im, int i, int n, float C, float S) {
    const float g = (re[i] + re[n - i]) * 0.5f;
    const float o = (im[i] - im[n - i]) * 0.5f;
    const float h = (re[n - i] - re[i]) * 0.5f;
    const float l = (-im[i] - im[n - i]) * 0.5f;
    const float m = h * S + l * C;
    const float q = l * S - h * C;
    re[i] = g + m;
    re[n - i] = g - m;
    im[i] = q + o;
    im[n - i] = q - o;
}

constexpr float HalfPi = 1.5707964f;

// Deletes V when Owned lists it; a vector it does not list stays untouched.
template <class T>
void FreeOwned(std::vector<T*>& Owned, T* V) {
    const auto it = std::find(Owned.begin(), Owned.end(), V);
    if (V == nullptr || it == Owned.end()) {
        return;
    }
    Owned.erase(it);
    delete V;
}

}  // namespace

TXQFFT::TXQFFT(TComponent* AOwner) : TComponent(AOwner) {
    SetCoeff(FSize);
    FWindow = NewArray(FSize);
    FInstalledLeak = [this](TXqVector* v) { LeakRectangle(v); };
}

TXQFFT::~TXQFFT() {
    for (TXqVector* v : FArrays) {
        delete v;
    }
    for (TXqComplexVector* v : FComplexes) {
        delete v;
    }
}

std::string TXQFFT::Version() const { return XqVersionText; }

std::string TXQFFT::Copyright() const { return XqCopyrightText; }

bool TXQFFT::Designing() const { return ComponentState().Contains(csDesigning); }

TXqVector* TXQFFT::NewArray(int Count) {
    auto* v = new TXqVector(Count);
    FArrays.push_back(v);
    return v;
}

TXqComplexVector* TXQFFT::NewComplex(int Count) {
    auto* v = new TXqComplexVector(Count);
    FComplexes.push_back(v);
    return v;
}

void TXQFFT::FreeArray(TXqVector* V) { FreeOwned(FArrays, V); }

void TXQFFT::FreeComplex(TXqComplexVector* V) { FreeOwned(FComplexes, V); }

void TXQFFT::SetCoeff(int Count) {
    if (Designing()) {
        return;
    }
    FreeArray(FCosTable);
    FreeArray(FSinTable);
    FCosTable = NewArray(Count);
    FSinTable = NewArray(Count);
    for (int i = 0; i < FCosTable->Count && i < FSinTable->Count; ++i) {
        const Extended angle = std::numbers::pi_v<Extended> * i / Count;
        FCosTable->Data[i] = static_cast<float>(std::cos(angle));
        FSinTable->Data[i] = static_cast<float>(std::sin(angle));
    }
}

void TXQFFT::SetBits(BitRange Value) {
    if (Value == FExponent || Value < 1 || Value > MaxExponent) {
        return;
    }
    FExponent = Value;
    FSize = 1 << Value;
    SetCoeff(FSize);
    InstallLeakFunction(FLeakFunction, FSize);
}

void TXQFFT::SetLeakType(TXqLeakType Value) {
    if (Value != FLeakFunction) {
        InstallLeakFunction(Value, FWindow != nullptr ? FWindow->Count : 0);
    }
}

void TXQFFT::InstallLeakFunction(TXqLeakType T, int Length) {
    if (FWindow != nullptr && T == FLeakFunction && Length == FWindow->Count) {
        return;
    }
    const bool designing = Designing();
    if (!designing) {
        FreeArray(FWindow);
        FWindow = NewArray(Length);
    }
    switch (T) {
        case wnRectangle:
            FInstalledLeak = [this](TXqVector* v) { LeakRectangle(v); };
            break;
        case wnOwn:
            if (FOwnerLeakFunction) {
                FInstalledLeak = FOwnerLeakFunction;
                FLeakFunction = wnOwn;
            } else {
                // Without a user window the rectangle stands in, and the type says so.
                FInstalledLeak = [this](TXqVector* v) { LeakRectangle(v); };
                FLeakFunction = wnRectangle;
            }
            return;
        default:
            if (!designing) {
                switch (T) {
                    case wnHanning: CalcHanning(FWindow); break;
                    case wnHamming: CalcHamming(FWindow); break;
                    case wnBlackman: CalcBlackman(FWindow); break;
                    case wnHann: CalcHann(FWindow); break;
                    case wnBlackmanHarris67dB: CalcBlackmanHarris67dB(FWindow); break;
                    default: CalcBlackmanHarris92dB(FWindow); break;
                }
            }
            FInstalledLeak = [this](TXqVector* v) { LeakDefault(v); };
            break;
    }
    FLeakFunction = T;
}

void TXQFFT::DoLeakTransformation(TXqVector* V) {
    if (V == nullptr) {
        return;
    }
    InstallLeakFunction(FLeakFunction, V->Count);
    FInstalledLeak(V);
}

void TXQFFT::LeakDefault(TXqVector* V) {
    if (V == nullptr || FWindow == nullptr || V->Count > FWindow->Count || !V->CanTake(nullptr)) {
        return;
    }
    V->Mul(V, FWindow);
}

// value(j) = a0 − a1·cos x + a2·cos 2x − a3·cos 3x with x = j·Δ, Δ = 2π/(L−1) in single precision.
// A window of one element has no step and is taken as 1, which leaves data unchanged.
void TXQFFT::CalcWindow(TXqVector* V, Extended a0, Extended a1, Extended a2, Extended a3) {
    if (V == nullptr || V->Count <= 0) {
        return;
    }
    if (V->Count == 1) {
        V->Data[0] = 1.0f;
        return;
    }
    const Extended delta = static_cast<float>(2 * std::numbers::pi_v<Extended> / (V->Count - 1));
    for (int j = 0; j < V->Count; ++j) {
        const Extended x = j * delta;
        V->Data[j] = static_cast<float>(a0 - a1 * std::cos(x) + a2 * std::cos(2 * x) - a3 * std::cos(3 * x));
    }
}

void TXQFFT::CalcHanning(TXqVector* V) { CalcWindow(V, 0.5L, 0.5L, 0, 0); }
void TXQFFT::CalcHamming(TXqVector* V) { CalcWindow(V, 0.54L, 0.46L, 0, 0); }
void TXQFFT::CalcBlackman(TXqVector* V) { CalcWindow(V, 0.42L, 0.5L, 0.08L, 0); }
void TXQFFT::CalcHann(TXqVector* V) { CalcWindow(V, 0.5L, 0.5L, 0, 0); }
void TXQFFT::CalcBlackmanHarris67dB(TXqVector* V) { CalcWindow(V, 0.42323L, 0.49755L, 0.07922L, 0); }
void TXQFFT::CalcBlackmanHarris92dB(TXqVector* V) { CalcWindow(V, 0.35875L, 0.48829L, 0.14128L, 0.01168L); }

bool TXQFFT::Fits(const TXqComplexVector* V) const {
    return V != nullptr && V->Count == FSize && V->CanTake(nullptr);
}

TXqFFTPlan& TXQFFT::Plan() {
    if (!FPlan || FPlan->N != FSize) {
        auto plan = std::make_unique<TXqFFTPlan>();
        BuildPlan(*plan, FExponent);
        FPlan = std::move(plan);
    }
    return *FPlan;
}

void TXQFFT::ComplexFFT(TXqComplexVector* V, bool Inverse) {
    if (!Fits(V)) {
        return;
    }
    TXqFFTPlan& plan = Plan();
    std::copy_n(V->RealPart->Data, FSize, plan.ScratchRe.data());
    std::copy_n(V->ImagPart->Data, FSize, plan.ScratchIm.data());
    TransformScratch(plan, V->RealPart->Data, V->ImagPart->Data, Inverse);
}

bool TXQFFT::SplitFits(const TXqComplexVector* V) const {
    return Fits(V) && FCosTable->Count > FSize / 2 && FSinTable->Count > FSize / 2;
}

// Below n/2 the pair (i, n − i) names two elements, so those steps are independent; the step at
// n/2, where both indexes name one element and the values written last stand, comes after them.
void TXQFFT::ComplexToReal(TXqComplexVector* V) {
    if (!SplitFits(V)) {
        return;
    }
    const int n = FSize;
    float* re = V->RealPart->Data;
    float* im = V->ImagPart->Data;
    const float* cs = FCosTable->Data;
    const float* sn = FSinTable->Data;
    re[0] = (re[0] + im[0]) * 0.5f;
    im[0] = 0.0f;
#pragma GCC ivdep
    for (int i = 1; i < n / 2; ++i) {
        SplitStep(re, im, i, n, cs[i], sn[i]);
    }
    SplitStep(re, im, n / 2, n, cs[n / 2], sn[n / 2]);
}

void TXQFFT::RealToComplex(TXqComplexVector* V) {
    if (!SplitFits(V)) {
        return;
    }
    const int n = FSize;
    float* re = V->RealPart->Data;
    float* im = V->ImagPart->Data;
    const float* cs = FCosTable->Data;
    const float* sn = FSinTable->Data;
    const float r0 = re[0], i0 = im[0];
    re[0] = r0 + i0;
    im[0] = r0 - i0;
#pragma GCC ivdep
    for (int i = 1; i < n / 2; ++i) {
        UnsplitStep(re, im, i, n, cs[i], sn[i]);
    }
    UnsplitStep(re, im, n / 2, n, cs[n / 2], sn[n / 2]);
}

void TXQFFT::CoeffToAmpl(TXqComplexVector* V, bool Phase) {
    if (!Fits(V) || FSize <= 1) {
        return;
    }
    float* re = V->RealPart->Data;
    float* im = V->ImagPart->Data;
    if (!Phase) {
        for (int i = 1; i < FSize; ++i) {
            const double a = re[i], b = im[i];
            re[i] = static_cast<float>(std::sqrt(a * a + b * b));
        }
        return;
    }
    for (int i = 1; i < FSize; ++i) {
        const Extended a = re[i], b = im[i];
        re[i] = static_cast<float>(std::sqrt(a * a + b * b));
        Extended p = 0;
        if (a != 0) {
            p = std::atan(b / a);
            if (a < 0) {
                p = b > 0 ? p + std::numbers::pi_v<Extended> : b < 0 ? p - std::numbers::pi_v<Extended>
                                                                     : std::numbers::pi_v<Extended>;
            }
        } else {
            p = b > 0 ? HalfPi : b < 0 ? -HalfPi : 0;
        }
        im[i] = static_cast<float>(p);
    }
}

void TXQFFT::AmplToCoeff(TXqComplexVector* V) {
    if (!Fits(V) || FSize <= 1) {
        return;
    }
    float* re = V->RealPart->Data;
    float* im = V->ImagPart->Data;
    for (int i = 1; i < FSize; ++i) {
        if (im[i] != 0) {
            const Extended amp = re[i], phase = im[i];
            re[i] = static_cast<float>(amp * std::cos(phase));
            im[i] = static_cast<float>(amp * std::sin(phase));
        }
    }
}

void TXQFFT::ScrambleData(const TXqVector* X, TXqComplexVector* V) {
    if (X == nullptr || V == nullptr || !X->CanTake(nullptr) || X->Count <= 1) {
        return;
    }
    const int half = X->Count / 2;
    if (V->Count < half || !V->CanTake(nullptr)) {
        return;
    }
    float* re = V->RealPart->Data;
    float* im = V->ImagPart->Data;
    for (int i = 0; i < half; ++i) {
        re[i] = X->Data[2 * i];
        im[i] = X->Data[2 * i + 1];
    }
}

// Only a v of exactly M div 2 elements is read, so a shorter one is never read beyond its end.
void TXQFFT::UnscrambleData(const TXqComplexVector* V, TXqVector* X) {
    if (X == nullptr || V == nullptr || !X->CanTake(nullptr) || X->Count < 2) {
        return;
    }
    const int m = X->Count;
    if (V->Count != m / 2 || !V->CanTake(nullptr)) {
        return;
    }
    const float* re = V->RealPart->Data;
    const float* im = V->ImagPart->Data;
    X->Data[m - 2] = re[m / 2 - 1];
    X->Data[m - 1] = im[0];
    for (int i = 0; i <= m / 2 - 2; ++i) {
        X->Data[2 * i] = re[i];
        X->Data[2 * i + 1] = im[i + 1];
    }
}

// ScrambleData followed by the forward ComplexFFT, the packed samples going straight to the arrays
// that the permutation reads.
void TXQFFT::RealFFT(TXqVector* X, TXqComplexVector* V, bool Phase) {
    if (X == nullptr || X->Count != 2 * static_cast<int64_t>(FSize) || !Fits(V)) {
        return;
    }
    InstallLeakFunction(FLeakFunction, X->Count);
    FInstalledLeak(X);
    TXqFFTPlan& plan = Plan();
    float* re = plan.ScratchRe.data();
    float* im = plan.ScratchIm.data();
    for (int i = 0; i < FSize; ++i) {
        re[i] = X->Data[2 * i];
        im[i] = X->Data[2 * i + 1];
    }
    TransformScratch(plan, V->RealPart->Data, V->ImagPart->Data, false);
    ComplexToReal(V);
    CoeffToAmpl(V, Phase);
}

void TXQFFT::RealInverseFFT(TXqComplexVector* V, TXqVector* X) {
    if (X == nullptr || X->Count != 2 * static_cast<int64_t>(FSize) || !Fits(V)) {
        return;
    }
    AmplToCoeff(V);
    RealToComplex(V);
    ComplexFFT(V, true);
    UnscrambleData(V, X);
}

void TXQFFT::WindowBoth(TXqComplexVector* V) {
    if (V == nullptr) {
        return;
    }
    DoLeakTransformation(V->RealPart);
    DoLeakTransformation(V->ImagPart);
}

void TXQFFT::Convolute(TXqComplexVector* R, TXqComplexVector* A, TXqComplexVector* B) {
    WindowBoth(A);
    WindowBoth(B);
    ComplexFFT(A, false);
    ComplexFFT(B, false);
    if (R != nullptr) {
        R->Mul(A, B);
    }
    ComplexFFT(R, true);
}

void TXQFFT::CrossCorrelation(TXqComplexVector* R, TXqComplexVector* A, TXqComplexVector* B) {
    CrossPowerSpectrum(R, A, B);
    ComplexFFT(R, true);
}

void TXQFFT::AutoCorrelation(TXqComplexVector* V) {
    PowerSpectrum(V);
    ComplexFFT(V, true);
}

void TXQFFT::PowerSpectrum(TXqComplexVector* V) {
    if (V == nullptr) {
        return;
    }
    WindowBoth(V);
    ComplexFFT(V, false);
    V->Square(V);
}

TXqComplexVector* TXQFFT::CrossPowerSpectrum(TXqComplexVector* R, TXqComplexVector* A, TXqComplexVector* B) {
    WindowBoth(A);
    WindowBoth(B);
    ComplexFFT(A, false);
    ComplexFFT(B, false);
    if (B != nullptr) {
        B->Conj(B);
    }
    if (R != nullptr) {
        R->Mul(A, B);
    }
    return R;
}

PUBLISHED(TXQFFT, TComponent,
    PROPERTY("Version", &TXQFFT::Version, &TXQFFT::SetNothing),
    PROPERTY("Copyright", &TXQFFT::Copyright, &TXQFFT::SetNothing),
    PROPERTY("Exponent", &TXQFFT::Exponent, &TXQFFT::SetBits),
    PROPERTY("Size", &TXQFFT::Size, nullptr),
    PROPERTY("LeakFunction", &TXQFFT::LeakFunction, &TXQFFT::SetLeakType));

namespace {
const bool FFTClassRegistered = (RegisterClass(TXQFFT::StaticClass()), true);
}  // namespace
