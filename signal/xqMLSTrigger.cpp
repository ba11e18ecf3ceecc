/*
 * Cuts fixed-length captures out of a running stream of sample blocks, placed around the point
 * where one channel meets a trigger condition. A block with samples on the trigger channel first
 * adjusts the per-channel buffers and then, unless a single shot is spent, runs through up to
 * three phases: fill the pre-trigger part, scan for the trigger, fill the rest. FFilling and
 * FPreTriggerFull hold the phase and FPosition the next capture position to write, so a phase can
 * span several blocks and one block can pass several phases. Block indexes and capture positions
 * count from 1.
 */
#include "signal/xqMLSTrigger.h"

#include <algorithm>

#include "platform/stream/typinfo.h"

TXqMLSTrigger::TXqMLSTrigger(TComponent* AOwner) : TXqMLSBase(AOwner) {
    SetInputLink(new TXqMeasureLink(this), true);
}

void TXqMLSTrigger::SetTriggerChannel(int Value) {
    // Other methods index the channel arrays with FTriggerChannel unchecked, so this test is what
    // keeps them in bounds.
    if (Value >= 0 && Value <= XqChannelTop) {
        FTriggerChannel = Value;
    }
}

void TXqMLSTrigger::SetBufferSize(int Value) {
    if (Value < 3 || Value > MaxBufferSize) {
        return;
    }
    FBufferSize = Value;
    // The trigger sample itself needs a place in the capture: size 100 with a pre-trigger of 200
    // cuts the pre-trigger to 99.
    if (FPreTrigger >= Value) {
        FPreTrigger = Value - 1;
    }
    ResetCapture();
    // GetSettings scales XSpan by FBufferSize, so the attached links have to read the settings
    // again.
    UpdateLinks();
}

// A negative count would leave the waiting step without a branch to take.
void TXqMLSTrigger::SetPreTrigger(int Value) {
    if (Value < 0 || Value >= MaxBufferSize) {
        return;
    }
    // A pre-trigger of 2000 with a buffer of 1024 raises the size to 2001. The vectors follow at
    // the next block, when RedimensionStore finds their length different.
    if (Value >= FBufferSize) {
        FBufferSize = Value + 1;
    }
    FPreTrigger = Value;
    ResetCapture();
}

void TXqMLSTrigger::Reset() {
    ResetCapture();
    FSingleShotDone = false;
}

// FSingleShotDone stays as it is, so a new buffer size or a change of channels does not re-arm a
// single shot that has already fired.
void TXqMLSTrigger::ResetCapture() {
    // Stands in for the sample before the first one. With the default slope of 0.01 the first
    // sample would have to reach 1.01, which the default range below 0.01 excludes, so it cannot
    // fire for lack of a real predecessor.
    FPrevious = 1.0f;
    FPosition = 1;
    FPreTriggerFull = false;
    FFilling = false;
    FCaptureCompleted = false;
}

// Reading changes the result: with no pre-trigger and no single shot, the first read after a
// capture gives xqtsTriggerDone and the next one xqtsWaitForTrigger.
TXqTriggerState TXqMLSTrigger::GetTriggerState() {
    TXqTriggerState state = xqtsFillPreTrigger;
    if (FFilling) {
        state = xqtsFillTrigger;
    } else if (FPreTrigger <= 0 || FPreTriggerFull) {
        state = (FSingleShot && FSingleShotDone) || FCaptureCompleted ? xqtsTriggerDone : xqtsWaitForTrigger;
    }
    FCaptureCompleted = false;
    return state;
}

void TXqMLSTrigger::GetSettings(TXqMeasureSourceSettings& Settings) {
    if (InputSettings(Settings) && Settings.BlockSize > 0) {
        // An input block of 256 samples spanning 0.1 gives 0.4 for a capture of 1024. The
        // BlockSize test above prevents a division by zero.
        Settings.XSpan = Settings.XSpan * FBufferSize / Settings.BlockSize;
    }
}

void TXqMLSTrigger::MLSOnUpdateSettings(TObject* Sender) {
    TXqMeasureSourceSettings settings;
    if (!ValidInputSettings(settings)) {
        return;
    }
    FCapabilities = GetXqMeasureSource()->Capabilities();
    if (!FCapabilities.Contains(mscContinuous)) {
        // This throws, so the output links hear of new settings only when the source is
        // continuous.
        RefuseInput("Trigger: Component needs continuous operation.");
    }
    UpdateLinks();
}

void TXqMLSTrigger::MLSOnChangedState(TObject* Sender, TXqMeasureSourceState State) {
    // Every state but mssRun, a pause included, re-arms the single shot.
    if (State != mssRun) {
        FSingleShotDone = false;
    }
}

void TXqMLSTrigger::MLSOnNewData(TObject* Sender, TXqDescArraySingle& Data) {
    // Guarantees ScanForTrigger a non-null sample pointer and a count of at least 1.
    if (Data.ChannelData[static_cast<size_t>(FTriggerChannel)].HasSamples()) {
        ProcessData(Data);
    }
}

// A channel that starts carrying samples gets a buffer, one that stops loses it; either restarts the
// capture, so that no capture mixes channels or hands on stale samples.
void TXqMLSTrigger::RedimensionStore(const TXqDescArraySingle& Data) {
    for (size_t c = 0; c <= XqChannelTop; ++c) {
        std::vector<float>& buffer = FBuffers[c];
        const bool carries = Data.ChannelData[c].HasSamples();
        if (carries && buffer.size() != static_cast<size_t>(FBufferSize)) {
            ResetCapture();
            buffer.assign(static_cast<size_t>(FBufferSize), 0.0f);
        } else if (!carries && !buffer.empty()) {
            ResetCapture();
            // Swapping with an empty vector gives the memory back, which clear() would not do.
            std::vector<float>().swap(buffer);
        }
        // The pointers are taken anew for every block because assign and swap can move or free the
        // storage they point to.
        FCapture.ChannelData[c] = buffer.empty() ? TXqChannelData{}
                                                 : TXqChannelData{buffer.data(), static_cast<int>(buffer.size())};
    }
    FCapture.XStart = Data.XStart;
    FCapture.ChannelCount = Data.ChannelCount;
    FCapture.XSpan = 1.0L;
}

void TXqMLSTrigger::ProcessData(const TXqDescArraySingle& Data) {
    RedimensionStore(Data);
    TriggerOnData2(Data);
}

void TXqMLSTrigger::TriggerOnData2(const TXqDescArraySingle& Data) {
    if (FSingleShot && FSingleShotDone) {
        return;
    }
    const int n = Data.ChannelData[static_cast<size_t>(FTriggerChannel)].Count;
    int p = 1;
    bool more = true;
    // A step returns true when the next phase should go on at p in the same block, and false when
    // the block is finished. FillTrigger returns false in both of its branches, so a block
    // completes at most one capture.
    while (more) {
        if (FFilling) {
            more = FillTrigger(Data, p, n);
        } else if (FPreTrigger <= 0 || FPreTriggerFull) {
            more = WaitForTrigger(Data, p, n);
        } else {
            more = FillPreTrigger(Data, p, n);
        }
    }
}

void TXqMLSTrigger::CopySamples(const TXqDescArraySingle& Data, int From, int Count, int To) {
    if (Count <= 0) {
        return;
    }
    for (size_t c = 0; c <= XqChannelTop; ++c) {
        std::vector<float>& buffer = FBuffers[c];
        if (buffer.empty()) {
            continue;  // most of the 65 channels carry nothing
        }
        const TXqChannelData& in = Data.ChannelData[c];
        for (int k = 0; k < Count; ++k) {
            // Positions become zero-based here: From 101 and To 1 copy Data[100] to buffer[0].
            const int dest = To - 1 + k;
            if (dest < 0 || dest >= static_cast<int>(buffer.size())) {
                continue;
            }
            const int src = From - 1 + k;
            buffer[static_cast<size_t>(dest)] = in.Data != nullptr && src >= 0 && src < in.Count ? in.Data[src] : 0.0f;
        }
    }
}

void TXqMLSTrigger::ShiftPreTrigger(int Shift) {
    if (Shift <= 0) {
        return;
    }
    for (std::vector<float>& buffer : FBuffers) {
        const int end = std::min(FPreTrigger, static_cast<int>(buffer.size()));
        if (Shift < end) {
            // A forward copy is correct for these overlapping ranges because the destination
            // starts before the source. With Shift equal to the pre-trigger length nothing is
            // moved, as the caller then overwrites the whole part.
            std::copy(buffer.begin() + Shift, buffer.begin() + end, buffer.begin());
        }
    }
}

bool TXqMLSTrigger::FillPreTrigger(const TXqDescArraySingle& Data, int& P, int N) {
    // The capture position the block's last sample would get. With N 256, P and FPosition 1 and a
    // pre-trigger of 100 it is 256, so 100 samples are stored and the scan goes on at P 101.
    const int a = N + FPosition - P;
    if (a > FPreTrigger) {
        const int count = FPreTrigger - FPosition + 1;
        CopySamples(Data, P, count, FPosition);
        P += count;
        FPosition = FPreTrigger + 1;
        FPreTriggerFull = true;
        return true;
    }
    CopySamples(Data, P, N - P + 1, FPosition);
    if (a == FPreTrigger) {
        FPosition = FPreTrigger + 1;
        FPreTriggerFull = true;
    } else {
        FPosition += N - P + 1;
    }
    return false;
}

bool TXqMLSTrigger::WaitForTrigger(const TXqDescArraySingle& Data, int& P, int N) {
    int t = P;
    const bool found = ScanForTrigger(Data, t, N);
    if (FPreTrigger == 0) {
        if (found) {
            P = t;
            FFilling = true;
        }
        return found;
    }
    if (found) {
        // The samples before the trigger come from this block alone if it has enough of them.
        // Otherwise older ones move down: with a pre-trigger of 100, P 1 and t 31, the stored part
        // shifts by 30 and the block's first 30 samples land at 71 to 100.
        if (t - P > FPreTrigger) {
            CopySamples(Data, t - FPreTrigger, FPreTrigger, 1);
        } else {
            ShiftPreTrigger(t - P);
            CopySamples(Data, P, t - P, FPreTrigger - (t - P) + 1);
        }
        P = t;
        FFilling = true;
        return true;
    }
    // the pre-trigger part keeps the newest samples
    if (N > FPreTrigger) {
        // The range may reach back before P; those samples are already stored and are written
        // again, at their new positions.
        CopySamples(Data, N - FPreTrigger + 1, FPreTrigger, 1);
    } else {
        const int fresh = N - P + 1;
        ShiftPreTrigger(fresh);
        CopySamples(Data, P, fresh, FPreTrigger - fresh + 1);
    }
    return false;
}

bool TXqMLSTrigger::FillTrigger(const TXqDescArraySingle& Data, int& P, int N) {
    // With a buffer of 1024 and blocks of 256 from position 1, the fourth block gives 256 + 769 -
    // 1 = 1024, which is no longer below the size, so the capture completes with it.
    const int a = N + FPosition - P;
    if (a < FBufferSize) {
        CopySamples(Data, P, N - P + 1, FPosition);
        FPosition += N - P + 1;
        return false;
    }
    CopySamples(Data, P, FBufferSize - FPosition + 1, FPosition);
    // The handler gets the same record as the links, with pointers into FBuffers, so changes it
    // makes to the samples reach the output.
    if (OnTrigger) {
        OnTrigger(FCapture);
    }
    SendData(FCapture);
    // Set even when FSingleShot is off, so switching single shot on after a capture holds the
    // trigger until it is re-armed.
    FSingleShotDone = true;
    FCaptureCompleted = true;
    FPreTriggerFull = false;
    FPosition = 1;
    FFilling = false;
    return false;
}

bool TXqMLSTrigger::ScanForTrigger(const TXqDescArraySingle& Data, int& I, int N) {
    const float* v = Data.ChannelData[static_cast<size_t>(FTriggerChannel)].Data;
    const float l = FTriggerLimit;
    const float h = FTriggerLimitHigh;
    const float s = FTriggerSlope;
    // The sign of the slope picks the direction: 0.01 asks for a rise of at least 0.01 since the
    // previous sample, -0.2 for a fall of at least 0.2.
    const auto slope = [this, s](float x) { return s >= 0 ? x - FPrevious >= s : x - FPrevious <= s; };
    const auto at = [v](int i) { return v[i - 1]; };
    switch (FTriggerType) {
        case trtPos:
        case trtPosSlope:
            // Skips a level that is already high, so that a rise is needed: with limit 0.5 the
            // samples 0.7, 0.6, 0.4, 0.8 fire at the fourth. The trtNeg case mirrors this.
            while (I <= N && at(I) > l) {
                ++I;
            }
            break;
        case trtNeg:
            while (I <= N && at(I) < l) {
                ++I;
            }
            break;
        default:
            break;
    }
    for (; I <= N; ++I) {
        const float x = at(I);
        bool hit = false;
        switch (FTriggerType) {
            case trtPos: hit = x > l; break;
            case trtNeg: hit = x < l; break;
            case trtPosSlope: hit = x > l && slope(x); break;
            case trtRangeSlope: hit = x > l && x < h && slope(x); break;
            case trtNegSlope: hit = x < l && slope(x); break;
            case trtOff: hit = true; break;
        }
        if (hit) {
            return true;
        }
        if (FTriggerType == trtPosSlope || FTriggerType == trtRangeSlope || FTriggerType == trtNegSlope) {
            // Stored after the test, and kept between calls, so the first sample of the next block
            // is compared with the last one of this block.
            FPrevious = x;
        }
    }
    return false;
}

QV_ENUM_IDENTS(TXqTriggerType, trtPos, trtNeg, trtPosSlope, trtRangeSlope, trtNegSlope, trtOff)
QV_ENUM_IDENTS(TXqTriggerState, xqtsFillPreTrigger, xqtsWaitForTrigger, xqtsFillTrigger, xqtsTriggerDone)

PUBLISHED(TXqMLSTrigger, TXqMLSBase,
    PROPERTY("TriggerType", &TXqMLSTrigger::TriggerType, &TXqMLSTrigger::SetTriggerType, Default(trtRangeSlope)),
    PROPERTY("TriggerLimit", &TXqMLSTrigger::TriggerLimit, &TXqMLSTrigger::SetTriggerLimit),
    PROPERTY("TriggerLimitHigh", &TXqMLSTrigger::TriggerLimitHigh, &TXqMLSTrigger::SetTriggerLimitHigh),
    PROPERTY("TriggerSlope", &TXqMLSTrigger::TriggerSlope, &TXqMLSTrigger::SetTriggerSlope),
    PROPERTY("TriggerChannel", &TXqMLSTrigger::TriggerChannel, &TXqMLSTrigger::SetTriggerChannel, Default(0)),
    PROPERTY("SingleShot", &TXqMLSTrigger::SingleShot, &TXqMLSTrigger::SetSingleShot, Default(false)),
    PROPERTY("BufferSize", &TXqMLSTrigger::BufferSize, &TXqMLSTrigger::SetBufferSize, Default(1024)),
    PROPERTY("PreTrigger", &TXqMLSTrigger::PreTrigger, &TXqMLSTrigger::SetPreTrigger, Default(0)),
    PROPERTY("TriggerState", &TXqMLSTrigger::GetTriggerState, nullptr));

namespace {
// The comma expression runs the registration during static initialisation; the constant exists
// only to carry it.
const bool TriggerClassRegistered = (RegisterClass(TXqMLSTrigger::StaticClass()), true);
}  // namespace
