#pragma once
// The trigger stage: watches one channel of a continuous stream for a trigger condition and
// captures BufferSize samples of every channel around it, PreTrigger of them before the trigger
// sample. Each capture goes to OnTrigger and then, as one block, to the output links.
#include <array>
#include <functional>
#include <vector>

#include "signal/xqMeasIntf.h"

enum TXqTriggerType { trtPos, trtNeg, trtPosSlope, trtRangeSlope, trtNegSlope, trtOff };
enum TXqTriggerState { xqtsFillPreTrigger, xqtsWaitForTrigger, xqtsFillTrigger, xqtsTriggerDone };

using TXqOnTriggerD7 = std::function<void(TXqDescArraySingle& Data)>;

class TXqMLSTrigger : public TXqMLSBase {
    QV_CLASS(TXqMLSTrigger, TXqMLSBase)
public:
    explicit TXqMLSTrigger(TComponent* AOwner);

    TXqTriggerType TriggerType() const { return FTriggerType; }
    void SetTriggerType(TXqTriggerType Value) { FTriggerType = Value; }
    float TriggerLimit() const { return FTriggerLimit; }
    void SetTriggerLimit(float Value) { FTriggerLimit = Value; }
    float TriggerLimitHigh() const { return FTriggerLimitHigh; }
    void SetTriggerLimitHigh(float Value) { FTriggerLimitHigh = Value; }
    float TriggerSlope() const { return FTriggerSlope; }
    void SetTriggerSlope(float Value) { FTriggerSlope = Value; }
    int TriggerChannel() const { return FTriggerChannel; }
    void SetTriggerChannel(int Value);  // 0..64
    bool SingleShot() const { return FSingleShot; }
    void SetSingleShot(bool Value) { FSingleShot = Value; }
    int BufferSize() const { return FBufferSize; }
    // A capture holds a buffer of this many samples for each channel: larger sizes, which would
    // take gigabytes, are refused.
    static constexpr int MaxBufferSize = 1 << 24;
    void SetBufferSize(int Value);  // 3..MaxBufferSize
    int PreTrigger() const { return FPreTrigger; }
    void SetPreTrigger(int Value);  // 0..MaxBufferSize - 1; BufferSize grows above it
    TXqTriggerState GetTriggerState();  // clears the capture-completed flag
    TXqOnTriggerD7 OnTrigger;

    void StartSingleShot() { FSingleShotDone = false; }
    void Reset();
    void GetSettings(TXqMeasureSourceSettings& Settings) override;

    // The capture buffer of a channel (empty when the channel carries nothing).
    const std::vector<float>& CaptureBuffer(int Channel) const { return FBuffers.at(static_cast<size_t>(Channel)); }

protected:
    void MLSOnUpdateSettings(TObject* Sender) override;
    void MLSOnChangedState(TObject* Sender, TXqMeasureSourceState State) override;
    void MLSOnNewData(TObject* Sender, TXqDescArraySingle& Data) override;

private:
    void ResetCapture();  // Reset, keeping the single-shot flag
    void RedimensionStore(const TXqDescArraySingle& Data);
    void ProcessData(const TXqDescArraySingle& Data);
    void TriggerOnData2(const TXqDescArraySingle& Data);
    bool FillPreTrigger(const TXqDescArraySingle& Data, int& P, int N);
    bool WaitForTrigger(const TXqDescArraySingle& Data, int& P, int N);
    bool FillTrigger(const TXqDescArraySingle& Data, int& P, int N);
    bool ScanForTrigger(const TXqDescArraySingle& Data, int& I, int N);
    // Copies Count samples from block index From (1-based) to capture position To (1-based) in every
    // capture buffer; a channel without a sample there gives 0.
    void CopySamples(const TXqDescArraySingle& Data, int From, int Count, int To);
    // Moves the pre-trigger part back by Shift positions in every capture buffer.
    void ShiftPreTrigger(int Shift);

    TXqTriggerType FTriggerType = trtRangeSlope;
    float FTriggerLimit = 0;
    float FTriggerLimitHigh = 0.01f;
    float FTriggerSlope = 0.01f;
    int FTriggerChannel = 0;
    bool FSingleShot = false;
    int FBufferSize = 1024;
    int FPreTrigger = 0;

    std::array<std::vector<float>, XqChannelTop + 1> FBuffers;
    TXqDescArraySingle FCapture;
    int FPosition = 1;
    float FPrevious = 0;
    bool FPreTriggerFull = false;
    bool FFilling = false;
    bool FCaptureCompleted = false;
    bool FSingleShotDone = false;
};
