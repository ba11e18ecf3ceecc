/*
 * Transforms complex data of FSize elements, a power of two, and builds windowing, convolution,
 * correlation and power spectra on that. Real input of twice that length is packed into a complex
 * vector, transformed and split into its spectrum; the inverse runs the matching steps backwards.
 * Most routines overwrite the vectors they are given, and the transforms skip a vector of the
 * wrong size without an error. A change of size has to renew the cosine and sine tables as well as
 * the window.
 */
#include "signal/xqFFT.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "signal/XqVector.h"
#include "signal/xqFFTKernels.h"
#include "signal/xqVersion.h"

namespace {

using Extended = long double;

// One step of the inverse split for the pair (i, n − i).
inline void UnsplitStep(float* re, float* im, int i, int n, float C, float S) {
    // All reads come before the writes, so the step also works when i and n − i are the same
    // element.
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
    // The tables and the window come from NewArray and are deleted here too. Callers must not
    // delete such vectors themselves but hand them to FreeArray or FreeComplex.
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
    // The angles cover half a turn: with a Count of 8, index 4 is π/2, cosine 0 and sine 1. The
    // loop goes by the vectors' own counts, so a table shorter than asked for is not overrun.
    for (int i = 0; i < FCosTable->Count && i < FSinTable->Count; ++i) {
        const Extended angle = std::numbers::pi_v<Extended> * i / Count;
        FCosTable->Data[i] = static_cast<float>(std::cos(angle));
        FSinTable->Data[i] = static_cast<float>(std::sin(angle));
    }
}

// Ignores the present exponent and values outside 1 to MaxExponent. An exponent of 10 gives 1024
// elements, and the tables and the window are then made anew for that length.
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
    // The window is kept while type and length both match, so repeated transforms of one size do
    // not recompute it. Switching between complex data of FSize and real data of twice that length
    // does.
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
            // Skips the assignment after the switch, which would store wnOwn even when the
            // rectangle stands in.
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
    // Dividing by one less than the count gives both ends the same weight: five elements of
    // CalcHanning step by π/2 and become 0, 0.5, 1, 0.5, 0.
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

// The forward transform carries the whole factor 1/n and the inverse none, so a round trip returns
// the input. A constant input of 1 gives 1 in element 0.
float TXQFFT::ForwardScale() const { return static_cast<float>(1.0 / FSize); }

bool TXQFFT::Fits(const TXqComplexVector* V) const {
    return V != nullptr && V->Count == FSize && V->CanTake(nullptr);
}

// The inverse is the forward transform with the parts swapped on both sides, unscaled.
void TXQFFT::ComplexFFT(TXqComplexVector* V, bool Inverse) {
    if (!Fits(V)) {
        return;
    }
    if (!FWork || FWork->Count != FSize) {
        FWork = std::make_unique<TXqComplexVector>(FSize);
        if (FWork->Count != FSize) {
            return;
        }
    }
    float* re = V->RealPart->Data;
    float* im = V->ImagPart->Data;
    float* workRe = FWork->RealPart->Data;
    float* workIm = FWork->ImagPart->Data;
    if (Inverse) {
        XqFFTForward(FExponent, 1.0f, im, re, workIm, workRe, im, re);
    } else {
        XqFFTForward(FExponent, ForwardScale(), re, im, workRe, workIm, re, im);
    }
}

bool TXQFFT::SplitFits(const TXqComplexVector* V) const {
    return Fits(V) && FCosTable->Count > FSize / 2 && FSinTable->Count > FSize / 2;
}

void TXQFFT::ComplexToReal(TXqComplexVector* V) {
    if (SplitFits(V)) {
        XqFFTSplit(FSize, FCosTable->Data, FSinTable->Data, V->RealPart->Data, V->ImagPart->Data, false);
    }
}

// Below n/2 the pair (i, n − i) names two elements, so those steps are independent; the step at n/2,
// where both indexes name one element and the values written last stand, comes after them.
void TXQFFT::RealToComplex(TXqComplexVector* V) {
    if (!SplitFits(V)) {
        return;
    }
    const int n = FSize;
    float* re = V->RealPart->Data;
    float* im = V->ImagPart->Data;
    const float* cs = FCosTable->Data;
    const float* sn = FSinTable->Data;
    // Element 0 has no partner. Its two parts hold two separate real values, which are joined by
    // sum and difference: 3 and 1 become 4 and 2.
    const float r0 = re[0], i0 = im[0];
    re[0] = r0 + i0;
    im[0] = r0 - i0;
#pragma GCC ivdep
    for (int i = 1; i < n / 2; ++i) {
        UnsplitStep(re, im, i, n, cs[i], sn[i]);
    }
    // With n = 8 the loop handles (1, 7), (2, 6) and (3, 5) and leaves 4. There the cosine is 0
    // and the sine 1, so the real part stays and the imaginary part changes sign.
    UnsplitStep(re, im, n / 2, n, cs[n / 2], sn[n / 2]);
}

void TXQFFT::CoeffToAmpl(TXqComplexVector* V, bool Phase) {
    if (!Fits(V) || FSize <= 1) {
        return;
    }
    float* re = V->RealPart->Data;
    float* im = V->ImagPart->Data;
    if (!Phase) {
        // Starts at 1 because element 0 holds two real values, not the real and imaginary part of
        // one.
        XqFFTMagnitudes(re, im, 1, FSize);
        return;
    }
    for (int i = 1; i < FSize; ++i) {
        const Extended a = re[i], b = im[i];
        re[i] = static_cast<float>(std::sqrt(a * a + b * b));
        Extended p = 0;
        if (a != 0) {
            // The arctangent covers only the right half plane, so a negative real part needs a
            // shift by π: for a = −1 and b = 1 it gives −π/4, corrected to 3π/4.
            p = std::atan(b / a);
            if (a < 0) {
                p = b > 0 ? p + std::numbers::pi_v<Extended> : b < 0 ? p - std::numbers::pi_v<Extended>
                                                                     : std::numbers::pi_v<Extended>;
            }
        } else {
            // Avoids dividing by a zero real part. The phase is a quarter turn with the sign of b,
            // or 0 when both parts are 0.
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
        // A phase of 0 already means that the real part is the amplitude and the imaginary part 0,
        // so such elements stay as they are.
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
    // Even samples become real parts and odd ones imaginary parts: 1, 2, 3, 4 give (1, 2) and (3,
    // 4). With an odd count the last sample is left out.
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
    // The imaginary parts are read one place ahead and im[0] comes last, so six samples are re0,
    // im1, re1, im2, re2, im0. The last pair is written separately because im[m / 2] would lie
    // past the end.
    X->Data[m - 2] = re[m / 2 - 1];
    X->Data[m - 1] = im[0];
    for (int i = 0; i <= m / 2 - 2; ++i) {
        X->Data[2 * i] = re[i];
        X->Data[2 * i + 1] = im[i + 1];
    }
}

// ScrambleData and the forward ComplexFFT in one, the packed samples read straight from x; without the
// phase, the amplitudes are taken in the split.
void TXQFFT::RealFFT(TXqVector* X, TXqComplexVector* V, bool Phase) {
    if (X == nullptr || X->Count != 2 * static_cast<int64_t>(FSize) || !Fits(V)) {
        return;
    }
    InstallLeakFunction(FLeakFunction, X->Count);
    // The window is applied to X itself, so the caller's samples come back weighted.
    FInstalledLeak(X);
    XqFFTForwardPacked(FExponent, ForwardScale(), X->Data, V->RealPart->Data, V->ImagPart->Data);
    if (!Phase && SplitFits(V)) {
        XqFFTSplit(FSize, FCosTable->Data, FSinTable->Data, V->RealPart->Data, V->ImagPart->Data, true);
        return;
    }
    ComplexToReal(V);
    CoeffToAmpl(V, Phase);
}

void TXQFFT::RealInverseFFT(TXqComplexVector* V, TXqVector* X) {
    if (X == nullptr || X->Count != 2 * static_cast<int64_t>(FSize) || !Fits(V)) {
        return;
    }
    // V must hold amplitudes and phases, as RealFFT leaves them when Phase is true. It also serves
    // as working space and no longer holds the spectrum afterwards.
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
    // A and B are weighted and transformed in place, so they must be two different vectors. Both
    // carry the factor 1/n and the inverse adds none, which makes the result the circular
    // convolution divided by n: two unweighted constants of 1 with n = 8 give 1, not 8.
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
        // Conjugating one spectrum turns the product from that of a convolution into that of a
        // correlation. B keeps the conjugated spectrum afterwards.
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
// The comma expression lets the registration run while statics are initialised; the constant's
// value carries no information.
const bool FFTClassRegistered = (RegisterClass(TXQFFT::StaticClass()), true);
}  // namespace
