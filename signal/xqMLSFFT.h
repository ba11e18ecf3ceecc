#pragma once
// FFT stages of the measure-link graph: channel 0 into its real spectrum, power spectrum or
// autocorrelation; channels 0 and 1 into their cross-correlation, cross power spectrum or
// convolution; channel 0 into two channels (amplitude and phase, or real and imaginary part).
// Each sizes its transform to the smallest power of two that holds a block.
#include <memory>

#include "signal/xqFFT.h"
#include "signal/xqMeasIntf.h"

class TXqVector;
class TXqComplexVector;

// What the three stages share: the embedded FFT, its window, the settings they report and the
// sizing of their work vectors.
class TXqFFTSourceBase : public TXqMLSBase {
    QV_CLASS(TXqFFTSourceBase, TXqMLSBase)
public:
    explicit TXqFFTSourceBase(TComponent* AOwner);
    ~TXqFFTSourceBase() override;

    TXqLeakType GetLeakType() const;
    void SetLeakType(TXqLeakType Value);  // wnOwn is ignored
    const TXqLeakFunction& GetMyLeakFunction() const;
    void SetMyLeakFunction(TXqLeakFunction Value);
    TXQFFT* FFT() const { return FFFT.get(); }

    void GetSettings(TXqMeasureSourceSettings& Settings) override;
    void RedimensionVector(int N);

protected:
    void MLSOnUpdateSettings(TObject* Sender) override;
    // Copies up to Count samples into the first elements of Dest, limited to its length; the rest is 0.
    static void Load(TXqVector* Dest, const TXqChannelData& Source);
    // A real signal into Dest: Source in the real part (windowed), the imaginary part 0.
    void LoadReal(TXqComplexVector* Dest, const TXqChannelData& Source);
    // The vector part from element First on, Count values (none when Count is not positive).
    static TXqChannelData Part(TXqVector* V, int First, int Count);

    virtual bool FrequencyOutput() const = 0;
    virtual bool RealFFTOutput() const = 0;
    virtual int CurrentLength() const = 0;
    virtual void RecreateVectors() = 0;
    virtual bool FitsInput(TXqMeasureSourceCapabilities Caps) const = 0;
    virtual const char* RefusalMessage() const = 0;
    virtual void AdjustSettings(TXqMeasureSourceSettings& Settings) const = 0;
    virtual void AdjustCapabilities() {}

    std::unique_ptr<TXQFFT> FFFT;

private:
    bool FResizing = false;  // a settings update run by RedimensionVector keeps the new sizes
};

enum TXqFFTSingleSingleOutput { ssoAutoCorrelation, ssoPowerSpectrum, ssoRealFFT };

class TXqFFTSingleSingle : public TXqFFTSourceBase {
    QV_CLASS(TXqFFTSingleSingle, TXqFFTSourceBase)
public:
    explicit TXqFFTSingleSingle(TComponent* AOwner);
    ~TXqFFTSingleSingle() override;

    TXqFFTSingleSingleOutput Output() const { return FOutput; }
    void SetOutput(TXqFFTSingleSingleOutput Value);
    const TXqVector* Samples() const { return FSamples; }
    const TXqComplexVector* Complex() const { return FComplex; }

protected:
    void MLSOnNewData(TObject* Sender, TXqDescArraySingle& Data) override;
    bool FrequencyOutput() const override { return FOutput != ssoAutoCorrelation; }
    bool RealFFTOutput() const override { return FOutput == ssoRealFFT; }
    int CurrentLength() const override;
    void RecreateVectors() override;
    bool FitsInput(TXqMeasureSourceCapabilities Caps) const override { return Caps.Contains(mscSingleChannel); }
    const char* RefusalMessage() const override;
    void AdjustSettings(TXqMeasureSourceSettings& Settings) const override;

private:
    TXqFFTSingleSingleOutput FOutput = ssoRealFFT;
    TXqVector* FSamples = nullptr;
    TXqComplexVector* FComplex = nullptr;
};

enum TXqFFTDualSingleOutput { dsoCrossCorrelation, dsoCrossPowerSpectrum, dsoConvolution };

class TXqFFTDualSingle : public TXqFFTSourceBase {
    QV_CLASS(TXqFFTDualSingle, TXqFFTSourceBase)
public:
    explicit TXqFFTDualSingle(TComponent* AOwner);
    ~TXqFFTDualSingle() override;

    TXqFFTDualSingleOutput Output() const { return FOutput; }
    void SetOutput(TXqFFTDualSingleOutput Value);

protected:
    void MLSOnNewData(TObject* Sender, TXqDescArraySingle& Data) override;
    bool FrequencyOutput() const override { return FOutput == dsoCrossPowerSpectrum; }
    bool RealFFTOutput() const override { return false; }
    int CurrentLength() const override;
    void RecreateVectors() override;
    bool FitsInput(TXqMeasureSourceCapabilities Caps) const override { return Caps.Contains(mscDualChannel); }
    const char* RefusalMessage() const override;
    void AdjustSettings(TXqMeasureSourceSettings& Settings) const override;

private:
    TXqFFTDualSingleOutput FOutput = dsoCrossCorrelation;
    TXqComplexVector* FA = nullptr;
    TXqComplexVector* FB = nullptr;
    TXqComplexVector* FR = nullptr;
};

enum TXqFFTSingleDualOutput { sdoRealFFT, sdoComplexFFT };

class TXqFFTSingleDual : public TXqFFTSourceBase {
    QV_CLASS(TXqFFTSingleDual, TXqFFTSourceBase)
public:
    explicit TXqFFTSingleDual(TComponent* AOwner);
    ~TXqFFTSingleDual() override;

    TXqFFTSingleDualOutput Output() const { return FOutput; }
    void SetOutput(TXqFFTSingleDualOutput Value);

protected:
    void MLSOnNewData(TObject* Sender, TXqDescArraySingle& Data) override;
    bool FrequencyOutput() const override { return true; }
    bool RealFFTOutput() const override { return FOutput == sdoRealFFT; }
    int CurrentLength() const override;
    void RecreateVectors() override;
    bool FitsInput(TXqMeasureSourceCapabilities Caps) const override { return Caps.Contains(mscSingleChannel); }
    const char* RefusalMessage() const override;
    void AdjustSettings(TXqMeasureSourceSettings& Settings) const override;
    void AdjustCapabilities() override;

private:
    TXqFFTSingleDualOutput FOutput = sdoRealFFT;
    TXqVector* FSamples = nullptr;
    TXqComplexVector* FComplex = nullptr;
};
