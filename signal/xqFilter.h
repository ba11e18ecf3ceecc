#pragma once
// Filter stages of the measure-link graph: Butterworth IIR (low, band and high pass), FIR with up to
// 512 coefficients, one-pole RC high and low pass, and the state-variable filter. Each filters
// channel 0 of its input's blocks in a buffer of its own, keeping its state from block to block.
#include <array>
#include <vector>

#include "signal/xqMeasIntf.h"

class TStringList;

class TXqMLSFilterBase : public TXqMLSBase {
    QV_CLASS(TXqMLSFilterBase, TXqMLSBase)
public:
    explicit TXqMLSFilterBase(TComponent* AOwner);
    ~TXqMLSFilterBase() override;

    float SampleFrequency() const { return FSampleFrequency; }
    void SetSampleFrequency(float Value);  // only values above 0
    float CutoffFrequency() const { return FCutoffFrequency; }
    void SetCutoffFrequency(float Value);  // only values above 0

    virtual void CalcParameters() {}
    virtual float Filter(float X) = 0;
    virtual void FilterArray(float* Data, int Count) = 0;
    virtual void Reset() = 0;

    void Loaded() override;
    void GetSettings(TXqMeasureSourceSettings& Settings) override;

protected:
    void MLSOnUpdateSettings(TObject* Sender) override;
    void MLSOnChangedState(TObject* Sender, TXqMeasureSourceState State) override;
    void MLSOnNewData(TObject* Sender, TXqDescArraySingle& Data) override;
    // Accepts Value for Field when it differs and is above 0, then recomputes the parameters.
    void SetFrequency(float& Field, float Value);

    float FSampleFrequency = 1.0f;
    float FCutoffFrequency = 0.5f;

private:
    std::vector<float> FBuffer;  // grows to the longest block, never shrinks
};

enum TXqIirFilterOutput { iirLowPass, iirBandPass, iirHighPass };

class TXqIIRFilter : public TXqMLSFilterBase {
    QV_CLASS(TXqIIRFilter, TXqMLSFilterBase)
public:
    static constexpr int MaxOrder = 10;

    explicit TXqIIRFilter(TComponent* AOwner);

    float CutoffHighFrequency() const { return FCutoffHighFrequency; }
    void SetCutoffHighFrequency(float Value);
    TXqIirFilterOutput FilterOutput() const { return FFilterOutput; }
    void SetFilterOutput(TXqIirFilterOutput Value);
    int Order() const { return FOrder; }
    void SetOrder(int Value);  // 2..10; an odd value is taken as the even one below it

    void CalcParameters() override;
    float Filter(float X) override;
    void FilterArray(float* Data, int Count) override;
    void Reset() override;

private:
    using TRow = std::array<long double, 5>;

    float FCutoffHighFrequency = 0.75f;
    TXqIirFilterOutput FFilterOutput = iirLowPass;
    int FOrder = 2;
    int FSections = 1;
    std::array<TRow, MaxOrder / 2 + 1> FCoeff{};  // per section 1..M: gain, a1, a2, a3, a4
    std::array<TRow, MaxOrder / 2 + 1> FState{};  // row k: newest inputs of section k+1 (row M: outputs)
};

class TXqFIRFilter : public TXqMLSFilterBase {
    QV_CLASS(TXqFIRFilter, TXqMLSFilterBase)
public:
    static constexpr int MaxCoefficients = 512;

    explicit TXqFIRFilter(TComponent* AOwner);
    ~TXqFIRFilter() override;

    int CoefficientNumber() const { return FCoefficientNumber; }
    void SetCoefficientNumber(int Value);
    // Raise ERangeError unless 1..512 coefficients are given.
    void SetCoefficients(int Count, const float* Values);
    TStringList* GetCoefficients() const;
    void SetCoefficientsSL(TStringList* Value);
    float Coefficient(int Index) const { return FCoeff.at(static_cast<size_t>(Index)); }  // 1-based

    float CalcResponse(float X);
    float Filter(float X) override;
    void FilterArray(float* Data, int Count) override;
    void Reset() override;
    void Loaded() override;
    void DefineProperties(TFiler* Filer) override;

private:
    void ReadFloats(TReader& Reader);
    void WriteFloats(TWriter& Writer);
    void RebuildList();
    void ClearRing(int Count);

    int FCoefficientNumber = 1;
    std::array<float, MaxCoefficients + 1> FCoeff{};  // slots 1..512
    std::array<float, MaxCoefficients + 1> FRing{};   // slots 1..512
    int FPosition = 0;
    TStringList* FCoefficientList = nullptr;
    bool FFloatsRead = false;  // "Floats" came with the stream being loaded
};

// Shared by the RC filters: e = exp(−2π·fc/fs), k = 1 − e, state s.
class TXqRCFilterBase : public TXqMLSFilterBase {
    QV_CLASS(TXqRCFilterBase, TXqMLSFilterBase)
public:
    explicit TXqRCFilterBase(TComponent* AOwner);

    void CalcParameters() override;
    void FilterArray(float* Data, int Count) override;
    void Reset() override { FState = 0; }

protected:
    long double FDecay = 0;
    long double FComplement = 0;
    long double FState = 0;
};

class TXqRCHighpass : public TXqRCFilterBase {
    QV_CLASS(TXqRCHighpass, TXqRCFilterBase)
public:
    using TXqRCFilterBase::TXqRCFilterBase;
    float Filter(float X) override;
};

class TXqRCLowpass : public TXqRCFilterBase {
    QV_CLASS(TXqRCLowpass, TXqRCFilterBase)
public:
    using TXqRCFilterBase::TXqRCFilterBase;
    float Filter(float X) override;
};

enum TXqFilterOutput { foLowPass, foBandPass, foHighPass, foNotch };

class TXqStateVariableFilter : public TXqMLSFilterBase {
    QV_CLASS(TXqStateVariableFilter, TXqMLSFilterBase)
public:
    explicit TXqStateVariableFilter(TComponent* AOwner);

    float Q() const { return FQ; }
    void SetQ(float Value);  // only values above 0.4
    TXqFilterOutput FilterOutput() const { return FFilterOutput; }
    void SetFilterOutput(TXqFilterOutput Value) { FFilterOutput = Value; }
    float F() const { return FF; }

    void CalcParameters() override;
    float Filter(float X) override;
    void FilterArray(float* Data, int Count) override;
    void Reset() override;

private:
    float FQ = 1.0f;
    TXqFilterOutput FFilterOutput = foLowPass;
    float FQInverse = 1.0f;
    float FF = 0;
    long double FBand = 0;
    long double FLow = 0;
};
