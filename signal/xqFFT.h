#pragma once
// The FFT component: a complex FFT of Size points with precomputed twiddles, the real FFT of 2·Size
// samples through it, amplitude and phase conversion, window ("leak") functions, and correlation,
// convolution and power spectra built on them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/stream/component.h"
#include "platform/stream/typinfo.h"

class TXqVector;
class TXqComplexVector;

enum TXqLeakType {
    wnRectangle,
    wnHanning,
    wnHamming,
    wnBlackman,
    wnOwn,
    wnHann,
    wnBlackmanHarris67dB,
    wnBlackmanHarris92dB
};

QV_ENUM_IDENTS(TXqLeakType, wnRectangle, wnHanning, wnHamming, wnBlackman, wnOwn, wnHann, wnBlackmanHarris67dB,
               wnBlackmanHarris92dB)

// A user window, applied to the data in place.
using TXqLeakFunction = std::function<void(TXqVector* Data)>;

// The exponent of the transform size.
using BitRange = int;

class TXQFFT : public TComponent {
    QV_CLASS(TXQFFT, TComponent)
public:
    // Exponents above this give sizes no vector can match (the vector limit is 200000000 elements).
    static constexpr int MaxExponent = 27;

    explicit TXQFFT(TComponent* AOwner);
    ~TXQFFT() override;

    std::string Version() const;
    std::string Copyright() const;
    void SetNothing(const std::string& Value) {}
    BitRange Exponent() const { return FExponent; }
    void SetBits(BitRange Value);  // takes 1..MaxExponent, ignores other values
    int Size() const { return FSize; }
    TXqLeakType LeakFunction() const { return FLeakFunction; }
    void SetLeakType(TXqLeakType Value);
    const TXqLeakFunction& OwnerLeakFunction() const { return FOwnerLeakFunction; }
    void SetOwnerLeakFunction(TXqLeakFunction Value) { FOwnerLeakFunction = std::move(Value); }

    // Vectors owned by the component; freeing one it does not own does nothing.
    TXqVector* NewArray(int Count);
    TXqComplexVector* NewComplex(int Count);
    void FreeArray(TXqVector* V);
    void FreeComplex(TXqComplexVector* V);

    void SetCoeff(int Count);

    // Windows.
    void InstallLeakFunction(TXqLeakType T, int Length);
    void DoLeakTransformation(TXqVector* V);
    void LeakRectangle(TXqVector* V) {}
    void LeakDefault(TXqVector* V);
    void CalcHanning(TXqVector* V);
    void CalcHamming(TXqVector* V);
    void CalcBlackman(TXqVector* V);
    void CalcHann(TXqVector* V);
    void CalcBlackmanHarris67dB(TXqVector* V);
    void CalcBlackmanHarris92dB(TXqVector* V);

    // Transforms. Each does nothing unless the vectors have the sizes it needs.
    void ComplexFFT(TXqComplexVector* V, bool Inverse);
    void ComplexToReal(TXqComplexVector* V);
    void RealToComplex(TXqComplexVector* V);
    void CoeffToAmpl(TXqComplexVector* V, bool Phase);
    void AmplToCoeff(TXqComplexVector* V);
    void ScrambleData(const TXqVector* X, TXqComplexVector* V);
    void UnscrambleData(const TXqComplexVector* V, TXqVector* X);
    void RealFFT(TXqVector* X, TXqComplexVector* V, bool Phase);
    void RealInverseFFT(TXqComplexVector* V, TXqVector* X);
    void Convolute(TXqComplexVector* R, TXqComplexVector* A, TXqComplexVector* B);
    void CrossCorrelation(TXqComplexVector* R, TXqComplexVector* A, TXqComplexVector* B);
    void AutoCorrelation(TXqComplexVector* V);
    void PowerSpectrum(TXqComplexVector* V);
    TXqComplexVector* CrossPowerSpectrum(TXqComplexVector* R, TXqComplexVector* A, TXqComplexVector* B);

    // The current window (its length is that of the data last windowed) and the two tables.
    const TXqVector* Window() const { return FWindow; }
    const TXqVector* CosTable() const { return FCosTable; }
    const TXqVector* SinTable() const { return FSinTable; }

private:
    bool Designing() const;
    float ForwardScale() const;  // 1/Size, exact as a power of two
    bool Fits(const TXqComplexVector* V) const;
    bool SplitFits(const TXqComplexVector* V) const;
    void WindowBoth(TXqComplexVector* V);
    void CalcWindow(TXqVector* V, long double a0, long double a1, long double a2, long double a3);

    BitRange FExponent = 10;
    int FSize = 1024;
    TXqLeakType FLeakFunction = wnRectangle;
    std::vector<TXqVector*> FArrays;
    std::vector<TXqComplexVector*> FComplexes;
    TXqVector* FCosTable = nullptr;
    TXqVector* FSinTable = nullptr;
    TXqVector* FWindow = nullptr;
    TXqLeakFunction FOwnerLeakFunction;
    TXqLeakFunction FInstalledLeak;
    std::unique_ptr<TXqComplexVector> FWork;  // the permuted points of ComplexFFT
};
