#pragma once
// The software trigger: cuts a continuous stream of multi-channel blocks into captured buffers of a
// fixed length that start a number of samples before a level crossing (normal mode), or passes the
// stream on from the trigger until a stop condition (chart-recorder mode).
#include <cstdint>
#include <functional>

#include "framework/XqMeasData.h"
#include "platform/core/types.h"
#include "platform/stream/component.h"
#include "platform/stream/typinfo.h"

enum TRkTriggerType { trtPos, trtNeg, trtPosSlope, trtRangeSlope, trtNegSlope, trtOff, trtTime };
QV_ENUM_IDENTS(TRkTriggerType, trtPos, trtNeg, trtPosSlope, trtRangeSlope, trtNegSlope, trtOff, trtTime)
enum TRkTriggerState { xqtsFillPreTrigger, xqtsWaitForTrigger, xqtsFillTrigger, xqtsTriggerDone };
QV_ENUM_IDENTS(TRkTriggerState, xqtsFillPreTrigger, xqtsWaitForTrigger, xqtsFillTrigger, xqtsTriggerDone)
enum TQvTriggerMode { tmNormal, tmChartRecorder };

// A capture (or a chart-recorder piece): headers, data buffers, time buffers. The buffers belong to
// the trigger (or to the block being processed) and are valid only during the call.
using TZmOnProcessedData =
    std::function<void(const TRkShortdefs& shortdefs, const TRkDataDoubleArray& data, const TRkDataDoubleArray& timechannel)>;

class TRkTrigger : public TPersistent {
    QV_CLASS(TRkTrigger, TPersistent)
public:
    TRkTrigger() = default;
    ~TRkTrigger() override;

    TRkTriggerType TriggerType() const { return FTriggerType; }
    void SetTriggerType(TRkTriggerType Value) { FTriggerType = Value; }
    float TriggerLimit() const { return FTriggerLimit; }
    void SetTriggerLimit(float Value) { FTriggerLimit = Value; }
    float TriggerLimitHigh() const { return FTriggerLimitHigh; }
    void SetTriggerLimitHigh(float Value) { FTriggerLimitHigh = Value; }
    float TriggerSlope() const { return FTriggerSlope; }
    void SetTriggerSlope(float Value) { FTriggerSlope = Value; }
    int TriggerChannel() const { return FTriggerChannel; }
    void SetTriggerChannel(int Value);
    TRkTriggerType StopTriggerType() const { return FStopTriggerType; }
    void SetStopTriggerType(TRkTriggerType Value) { FStopTriggerType = Value; }
    float StopTriggerLimit() const { return FStopTriggerLimit; }
    void SetStopTriggerLimit(float Value) { FStopTriggerLimit = Value; }
    int StopTriggerChannel() const { return FStopTriggerChannel; }
    void SetStopTriggerChannel(int Value);
    int PostTrigger() const { return FPostTrigger; }
    void SetPostTrigger(int Value) { FPostTrigger = Value; }
    bool SingleShot() const { return FSingleShot; }
    void SetSingleShot(bool Value) { FSingleShot = Value; }
    int BufferSize() const { return FBufferSize; }
    // Each store holds BufferSize samples: larger sizes, which would take gigabytes, are refused.
    static constexpr int MaxBufferSize = 1 << 24;
    void SetBufferSize(int Value);  // 3..MaxBufferSize
    int PreTrigger() const { return FPreTrigger; }
    // Grows BufferSize to Value + 1 when needed. A negative Value, and one that leaves no room for
    // the trigger sample within MaxBufferSize, are ignored.
    void SetPreTrigger(int Value);
    // Reports "done" once after each capture, and after a single shot until it is started again.
    TRkTriggerState GetTriggerState();
    TRkTriggerState TriggerState() { return GetTriggerState(); }
    TQvTriggerMode TriggerMode() const { return FTriggerMode; }
    void SetTriggerMode(TQvTriggerMode Value);

    TZmOnProcessedData OnTrigger;
    TNotifyEvent OnStartTrigger;
    TNotifyEvent OnStopTrigger;

    void ProcessData(const TRkShortdefs& shortdefs, const TRkDataDoubleArray& data, const TRkDataDoubleArray& timechannel);
    void Reset();
    void StartSingleShot() { Reset(); }
    void SendStartEvent();
    void SendStopEvent();

    int FillPos() const { return FFillPos; }
    const TRkDataDoubleArray& DataStore() const { return FDataStore; }
    const TRkDataDoubleArray& TimeStore() const { return FTimeStore; }

private:
    struct TBlock;
    // Calls f(store, block channel) for every data store and every time store with its channel.
    template <class F>
    void EachStore(const TBlock& b, F&& f);
    void SoftReset();
    void RedimensionStore(const TRkDataDoubleArray& data, const TRkDataDoubleArray& timechannel);
    void TriggerOnData(const TRkDataDoubleArray& data, const TRkDataDoubleArray& timechannel);
    void FillPreTrigger(TBlock& b);
    // The next trigger on x from s; a type that watches no samples triggers at s while s is within
    // BlockLength.
    bool ScanForTrigger(const TRkDataDouble& x, int& s, TRkTriggerType type, float limit, int& arm,
                        int BlockLength) const;
    void WaitForTrigger(TBlock& b);
    void FillTrigger(TBlock& b);
    void FillTriggerChartRecorder(TBlock& b);

    TRkTriggerType FTriggerType = trtRangeSlope;
    float FTriggerLimit = 0.0f;
    float FTriggerLimitHigh = 0.01f;
    float FTriggerSlope = 0.01f;
    int FTriggerChannel = 0;
    TRkTriggerType FStopTriggerType = trtPos;
    float FStopTriggerLimit = 0.0f;
    int FStopTriggerChannel = 0;
    int FPostTrigger = 0;
    bool FSingleShot = false;
    int FBufferSize = 1024;
    int FPreTrigger = 0;

    TQvTriggerMode FTriggerMode = tmNormal;
    bool FSingleShotDone = false;
    bool FPreTriggerFilled = false;
    bool FCaptureDone = false;
    bool FTriggered = false;
    int FFillPos = 1;
    TRkDataDoubleArray FDataStore;
    TRkDataDoubleArray FTimeStore;
    TRkShortdefs FShortdefs;
    int FArmState = 0;
    int FRecorderState = 0;
    int FPostCount = 0;
    bool FStartEventSent = false;
};

PUBLISHED(TRkTrigger, TPersistent,
          PROPERTY("TriggerType", &TRkTrigger::TriggerType, &TRkTrigger::SetTriggerType, Default(trtRangeSlope)),
          PROPERTY("TriggerLimit", &TRkTrigger::TriggerLimit, &TRkTrigger::SetTriggerLimit),
          PROPERTY("TriggerLimitHigh", &TRkTrigger::TriggerLimitHigh, &TRkTrigger::SetTriggerLimitHigh),
          PROPERTY("TriggerSlope", &TRkTrigger::TriggerSlope, &TRkTrigger::SetTriggerSlope),
          PROPERTY("TriggerChannel", &TRkTrigger::TriggerChannel, &TRkTrigger::SetTriggerChannel, Default(0)),
          PROPERTY("StopTriggerType", &TRkTrigger::StopTriggerType, &TRkTrigger::SetStopTriggerType, Default(trtPos)),
          PROPERTY("StopTriggerLimit", &TRkTrigger::StopTriggerLimit, &TRkTrigger::SetStopTriggerLimit),
          PROPERTY("StopTriggerChannel", &TRkTrigger::StopTriggerChannel, &TRkTrigger::SetStopTriggerChannel, Default(0)),
          PROPERTY("PostTrigger", &TRkTrigger::PostTrigger, &TRkTrigger::SetPostTrigger, Default(0)),
          PROPERTY("SingleShot", &TRkTrigger::SingleShot, &TRkTrigger::SetSingleShot, Default(false)),
          PROPERTY("BufferSize", &TRkTrigger::BufferSize, &TRkTrigger::SetBufferSize, Default(1024)),
          PROPERTY("PreTrigger", &TRkTrigger::PreTrigger, &TRkTrigger::SetPreTrigger, Default(0)),
          PROPERTY("TriggerState", &TRkTrigger::TriggerState, nullptr, Stored(false)));
