#include "framework/URkTrigger.h"

#include <algorithm>
#include <cstring>

// Positions are 1-based sample indexes, as in the trigger's description: block position p is
// Data[p - 1], store position f is the store's Data[f - 1].
struct TRkTrigger::TBlock {
    const TRkDataDoubleArray& Data;
    const TRkDataDoubleArray& Time;
    int N;  // length of the watched channel (see TriggerOnData for one without samples)
    int Pos = 1;
    bool More = true;
};

namespace {
// Copies up to n samples of a block channel from position p to store position f; a channel holds only
// what its own buffer has from p, and a store takes only what fits.
void CopyIn(TRkDataDouble& store, int f, const TRkDataDouble& block, int p, int n) {
    if (!store.Data || !block.Data || p < 1 || f < 1) return;
    n = std::min({n, block.Count - p + 1, store.Count - f + 1});
    if (n > 0) std::memcpy(store.Data + (f - 1), block.Data + (p - 1), static_cast<size_t>(n) * sizeof(double));
}

// Moves store positions 1 + d .. count to 1 .. count - d.
void ShiftLeft(TRkDataDouble& store, int count, int d) {
    if (!store.Data || d <= 0) return;
    count = std::min(count, store.Count);
    if (d >= count) return;
    std::memmove(store.Data, store.Data + d, static_cast<size_t>(count - d) * sizeof(double));
}

// A view of a block channel from position p to position e (clipped to the channel's own length).
TRkDataDouble View(const TRkDataDouble& block, int p, int e) {
    e = std::min(e, block.Count);
    if (!block.Data || p < 1 || e < p) return {};
    return TRkDataDouble{block.Data + (p - 1), e - p + 1};
}

// Views of every channel from position p to position e.
TRkDataDoubleArray Views(const TRkDataDoubleArray& channels, int p, int e) {
    TRkDataDoubleArray views(channels.size());
    for (size_t i = 0; i < views.size(); ++i) views[i] = View(channels[i], p, e);
    return views;
}

template <class F>
void ForEachPair(TRkDataDoubleArray& stores, const TRkDataDoubleArray& block, F&& f) {
    const size_t n = std::min(stores.size(), block.size());
    for (size_t i = 0; i < n; ++i) f(stores[i], block[i]);
}
}  // namespace

template <class F>
void TRkTrigger::EachStore(const TBlock& b, F&& f) {
    ForEachPair(FDataStore, b.Data, f);
    ForEachPair(FTimeStore, b.Time, f);
}

TRkTrigger::~TRkTrigger() {
    FreeDataDoubleArray(FDataStore);
    FreeDataDoubleArray(FTimeStore);
}

void TRkTrigger::SetTriggerChannel(int Value) {
    FTriggerChannel = Value;
    Reset();
}

void TRkTrigger::SetStopTriggerChannel(int Value) {
    FStopTriggerChannel = Value;
    Reset();
}

void TRkTrigger::SetTriggerMode(TQvTriggerMode Value) {
    FTriggerMode = Value;
    Reset();
}

void TRkTrigger::SetBufferSize(int Value) {
    if (Value < 3 || Value > MaxBufferSize) return;
    FBufferSize = Value;
    if (FPreTrigger >= Value) FPreTrigger = Value - 1;
    SoftReset();
}

void TRkTrigger::SetPreTrigger(int Value) {
    // A negative window has no meaning, and a window of MaxBufferSize leaves no room for the
    // trigger sample behind it: both are refused and the trigger stays as it was.
    if (Value < 0 || Value >= MaxBufferSize) return;
    if (Value >= FBufferSize) FBufferSize = Value + 1;
    FPreTrigger = Value;
    SoftReset();
}

TRkTriggerState TRkTrigger::GetTriggerState() {
    TRkTriggerState state;
    if (FTriggered) {
        state = xqtsFillTrigger;
    } else if (FPreTrigger > 0 && !FPreTriggerFilled) {
        state = xqtsFillPreTrigger;
    } else if ((FSingleShot && FSingleShotDone) || FCaptureDone) {
        state = xqtsTriggerDone;
    } else {
        state = xqtsWaitForTrigger;
    }
    FCaptureDone = false;
    return state;
}

void TRkTrigger::SoftReset() {
    FFillPos = 1;
    FTriggered = false;
    FPreTriggerFilled = false;
    FCaptureDone = false;
    FArmState = 0;
    FRecorderState = 0;
    FPostCount = 0;
}

void TRkTrigger::Reset() {
    SoftReset();
    FSingleShotDone = false;
    if (FStartEventSent) SendStopEvent();
}

void TRkTrigger::SendStartEvent() {
    if (FStartEventSent) return;
    FStartEventSent = true;
    if (OnStartTrigger) OnStartTrigger(this);
}

void TRkTrigger::SendStopEvent() {
    if (!FStartEventSent) return;
    FStartEventSent = false;
    if (OnStopTrigger) OnStopTrigger(this);
}

void TRkTrigger::ProcessData(const TRkShortdefs& shortdefs, const TRkDataDoubleArray& data,
                             const TRkDataDoubleArray& timechannel) {
    if (FTriggerChannel < 0 || FTriggerChannel >= static_cast<int>(shortdefs.size())) return;
    if (FTriggerChannel >= static_cast<int>(data.size())) return;
    FShortdefs.resize(shortdefs.size());
    for (size_t i = 0; i < shortdefs.size(); ++i) {
        const int count = i < data.size() ? data[i].Count : 0;
        if (count > 0) {
            FShortdefs[i] = shortdefs[i];
            FShortdefs[i].XEnd = shortdefs[i].XStart + FBufferSize * ((shortdefs[i].XEnd - shortdefs[i].XStart) / count);
        } else {
            FShortdefs[i].XEnd = 0.0;
        }
    }
    RedimensionStore(data, timechannel);
    TriggerOnData(data, timechannel);
}

void TRkTrigger::RedimensionStore(const TRkDataDoubleArray& data, const TRkDataDoubleArray& timechannel) {
    bool reallocated = false;
    auto fit = [&](TRkDataDoubleArray& store, size_t count) {
        for (size_t i = count; i < store.size(); ++i) FreeDataDouble(store[i]);
        store.resize(count);
        for (TRkDataDouble& e : store) {
            if (e.Count != FBufferSize) {
                if (!reallocated) {
                    SoftReset();
                    FStartEventSent = false;
                    reallocated = true;
                }
                FreeDataDouble(e);
                e = AllocDataDouble(FBufferSize);
            }
        }
    };
    fit(FDataStore, data.size());
    fit(FTimeStore, timechannel.size());
}

void TRkTrigger::TriggerOnData(const TRkDataDoubleArray& data, const TRkDataDoubleArray& timechannel) {
    if (FSingleShot && FSingleShotDone) return;
    // A type that watches no samples never fails to trigger: where the watched channel came without
    // samples of its own (a collector's missing source) it runs free over the longest channel.
    int n = data[static_cast<size_t>(FTriggerChannel)].Count;
    if (n == 0 && FTriggerType != trtPos && FTriggerType != trtNeg)
        for (const TRkDataDouble& d : data) n = std::max(n, d.Count);
    TBlock b{data, timechannel, n};
    while (b.More) {
        if (FTriggered) {
            if (FTriggerMode == tmNormal) {
                FillTrigger(b);
            } else {
                FillTriggerChartRecorder(b);
            }
        } else if (FPreTrigger > 0 && !FPreTriggerFilled) {
            FillPreTrigger(b);
        } else {
            WaitForTrigger(b);
        }
        if (FSingleShot && FSingleShotDone) break;
    }
}

void TRkTrigger::FillPreTrigger(TBlock& b) {
    const int P = FPreTrigger;
    const int F = FFillPos;
    const int need = P - F + 1;
    const int avail = b.N - b.Pos + 1;
    auto copy = [&](int n) {
        EachStore(b, [&](TRkDataDouble& s, const TRkDataDouble& c) { CopyIn(s, F, c, b.Pos, n); });
    };
    if (avail >= need) {
        copy(need);
        b.Pos += need;
        FFillPos = P + 1;
        FPreTriggerFilled = true;
        b.More = avail > need;
    } else {
        copy(std::max(avail, 0));
        FFillPos += std::max(avail, 0);
        b.More = false;
    }
}

bool TRkTrigger::ScanForTrigger(const TRkDataDouble& x, int& s, TRkTriggerType type, float limit, int& arm,
                                int BlockLength) const {
    const int n = x.Data ? x.Count : 0;
    const double lim = limit;
    if (type == trtPos || type == trtNeg) {
        const bool pos = type == trtPos;
        for (; s <= n; ++s) {
            const double v = x.Data[s - 1];
            if (arm == 0) {
                if (pos ? !(v > lim) : !(v < lim)) arm = 1;
            } else if (pos ? v > lim : v < lim) {
                arm = 0;
                return true;
            }
        }
        return false;
    }
    return s <= BlockLength;
}

void TRkTrigger::WaitForTrigger(TBlock& b) {
    const int P = FPreTrigger;
    int s = b.Pos;
    const bool found =
        ScanForTrigger(b.Data[static_cast<size_t>(FTriggerChannel)], s, FTriggerType, FTriggerLimit, FArmState, b.N);
    if (P == 0) {
        if (found) {
            b.Pos = s;
            FTriggered = true;
            b.More = true;
        } else {
            b.More = false;
        }
        return;
    }
    const int pos = b.Pos;
    if (found) {
        const int d = s - pos;
        if (d <= P) {
            // The window's newest P - d samples, then the block up to the trigger at position P + 1.
            EachStore(b, [&](TRkDataDouble& st, const TRkDataDouble& c) {
                ShiftLeft(st, P + 1, d);
                CopyIn(st, P + 1 - d, c, pos, d + 1);
            });
        } else {
            EachStore(b, [&](TRkDataDouble& st, const TRkDataDouble& c) { CopyIn(st, 1, c, s - P, P); });
        }
        b.Pos = s;
        FTriggered = true;
        b.More = true;
        return;
    }
    // No trigger: keep the window on the newest P samples of the watched channel. Every store moves
    // by the same count, so a channel with fewer samples stays aligned with it; CopyIn takes only
    // what that channel holds and leaves the other positions as they were.
    const int k = b.N - pos + 1;
    EachStore(b, [&](TRkDataDouble& st, const TRkDataDouble& c) {
        if (b.N > P) {
            CopyIn(st, 1, c, b.N - P + 1, P);
        } else if (k > 0) {
            ShiftLeft(st, P, k);
            CopyIn(st, P - k + 1, c, pos, k);
        }
    });
    b.More = false;
}

void TRkTrigger::FillTrigger(TBlock& b) {
    const int B = FBufferSize;
    const int F = FFillPos;
    const int need = B - F + 1;
    const int avail = b.N - b.Pos + 1;
    const int n = std::min(need, std::max(avail, 0));
    EachStore(b, [&](TRkDataDouble& s, const TRkDataDouble& c) { CopyIn(s, F, c, b.Pos, n); });
    b.More = false;
    if (avail >= need) {
        b.Pos += need;
        FSingleShotDone = true;
        FCaptureDone = true;
        FPreTriggerFilled = false;
        FFillPos = 1;
        FTriggered = false;
        if (OnTrigger) OnTrigger(FShortdefs, FDataStore, FTimeStore);
    } else {
        FFillPos += n;
    }
}

void TRkTrigger::FillTriggerChartRecorder(TBlock& b) {
    SendStartEvent();
    const int P = FPreTrigger;
    if (FPreTriggerFilled && FFillPos > 1) {
        if (OnTrigger) OnTrigger(FShortdefs, Views(FDataStore, 1, P), Views(FTimeStore, 1, P));
        FPreTriggerFilled = false;
    }
    auto deliver = [&](int from, int to) {
        if (OnTrigger) OnTrigger(FShortdefs, Views(b.Data, from, to), Views(b.Time, from, to));
    };

    int s = b.Pos;
    if (FRecorderState == 2) {
        s = b.Pos - 1;  // the stop lay in an earlier block: only post-trigger samples remain
    } else if (FStopTriggerType == trtPos || FStopTriggerType == trtNeg) {
        const bool inBlock = FStopTriggerChannel >= 0 && FStopTriggerChannel < static_cast<int>(b.Data.size());
        const bool stop = inBlock && ScanForTrigger(b.Data[static_cast<size_t>(FStopTriggerChannel)], s,
                                                    FStopTriggerType, FStopTriggerLimit, FRecorderState, b.N);
        if (!stop) {
            deliver(b.Pos, b.N);
            FCaptureDone = true;
            b.More = false;
            return;
        }
        FRecorderState = 2;
    }
    // Post-trigger step (also at once for every other stop type).
    if (FPostTrigger > 0) {
        int n = FPostTrigger - FPostCount;
        const int left = b.N - s;
        if (n > left) {
            n = std::max(left, 0);
            FRecorderState = 2;
        } else {
            FRecorderState = 3;
        }
        s += n;
        FPostCount += n;
    } else {
        FRecorderState = 3;
    }
    deliver(b.Pos, s);
    if (FRecorderState == 3) {
        FSingleShotDone = true;
        FCaptureDone = true;
        FPreTriggerFilled = false;
        FTriggered = false;
        FFillPos = 1;
        b.Pos = s + 1;
        FRecorderState = 0;
        FPostCount = 0;
        SendStopEvent();
    }
    b.More = b.N > s;
}
