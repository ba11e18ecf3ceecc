/*
 * Keeps the latest single values of a module and refreshes them from a worker thread. A timer tick
 * calls SendAndWake, which sends the values read last, sets a fresh reader and wakes the worker
 * for the next read, so a block carries what was read after the tick before. FLock guards the
 * values, the reader and the run state, and is not held while a reader runs. The run number lets
 * results and failures of an ended worker be told from those of the present one.
 */
#include "daq/UQvRkReadout.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "daq/UQvRkSubsysAD.h"
#include "platform/core/sysutils.h"
#include "platform/ui/application.h"
#include "toolkit/UMMTimer.h"

namespace {

// Posted by the worker when a read failed: WParam the worker's run.
constexpr UINT WM_READOUTFAILED = WM_USER + 1;

}  // namespace

uint64_t NewRunId() {
    // Counting starts at 1, so an FRun of 0 belongs to no run.
    static std::atomic<uint64_t> last{0};
    return ++last;
}

uint32_t ReadoutInterval(double Clock) {
    // Examples: a clock of 3 Hz gives 333 ms, 5000 Hz rounds to 0 and is raised to 1, and a clock
    // of 0 or less gives 1.
    const int32_t ms = Clock > 0.0 ? TimerIntervalMs(1000.0 / Clock) : 0;
    return static_cast<uint32_t>(std::max(1, ms));
}

float ToSingle(double Value) {
    constexpr float infinity = std::numeric_limits<float>::infinity();
    float single = 0;
    if (TryDoubleToSingle(Value, single)) return single;
    return Value > 0.0 ? infinity : -infinity;
}

TRkShortdefs SingleValueHeaders(int32_t Count, uint32_t FirstChannel, double Clock, int64_t TimeStamp,
                                int32_t BlockCounter) {
    TRkShortdefs headers;
    const double step = Clock > 0.0 ? 1.0 / Clock : 0.0;
    for (int32_t j = 0; j < Count; ++j)
        headers.push_back(MakeBlockHeader(static_cast<int32_t>(FirstChannel) + j, step, TimeStamp, BlockCounter, 0.0));
    return headers;
}

TQvRkReadout::TQvRkReadout(std::function<void(const std::string& Text)> Failed) : FFailed(std::move(Failed)) {
    FWnd = AllocateHWnd([this](TMessage& m) { WndProc(m); });
}

TQvRkReadout::~TQvRkReadout() {
    // The worker posts to FWnd, so it must have ended before the window goes.
    Stop();
    DeallocateHWnd(FWnd);
}

void TQvRkReadout::SetValues(const TRkShortdefs& Headers, TRkDataDoubleArraySingleValue Values) {
    if (Values.empty()) Values.assign(Headers.size(), 0.0);
    std::lock_guard<std::mutex> g(FLock);
    FHeaders = Headers;
    FValues = std::move(Values);
    FFailedRead = false;
}

void TQvRkReadout::SetReader(TQvRkSingleValueReader Reader) {
    std::lock_guard<std::mutex> g(FLock);
    FReader = std::move(Reader);
}

void TQvRkReadout::ReadNow(TQvRkSingleValueReader Reader) {
    SetReader(Reader);
    TRkShortdefs headers;
    TRkDataDoubleArraySingleValue values;
    // Reads without the lock; a raise or a false leaves the earlier values in place.
    if (!Reader || !Reader(headers, values)) return;
    {
        std::lock_guard<std::mutex> g(FLock);
        FHeaders = std::move(headers);
        FValues = std::move(values);
        FFailedRead = false;
    }
    ++FReads;
}

void TQvRkReadout::StartWorker() {
    {
        std::lock_guard<std::mutex> g(FLock);
        FReading = false;  // an earlier worker ends without reading again
    }
    // Called without FLock, which the worker needs to finish its read; waiting for it under the
    // lock would hang both.
    EndWorker();
    {
        std::lock_guard<std::mutex> g(FLock);
        FRun = NewRunId();
        FReading = true;
        FFailedRead = false;
    }
    FWorker = New<THVKTimerThread>();
    FWorker->SetOnAsyncTimer([this] { WorkerRead(); });
}

void TQvRkReadout::StartTimer(double Clock, TNotifyEvent OnTimer) {
    if (!FTimer) FTimer = New<TMMTimer>(nullptr);
    FTimer->OnTimer = std::move(OnTimer);
    FTimer->SetInterval(ReadoutInterval(Clock));
    FTimer->SetEnabled(true);
}

void TQvRkReadout::SetTimerInterval(double Clock) {
    if (FTimer) FTimer->SetInterval(ReadoutInterval(Clock));
}

void TQvRkReadout::Wake() {
    if (FWorker) FWorker->Event().SetEvent();
}

void TQvRkReadout::SendAndWake(TQvRkModule& Module, double StartTime,
                               const std::function<TQvRkSingleValueReader()>& MakeReader) {
    if (!FWorker) return;
    // Sent before the worker is woken, so the block is made of finished values and not of the read
    // about to begin.
    if (Module.Sampling) SendSingleValues(Module, *this, StartTime);
    SetReader(MakeReader());
    Wake();
}

bool TQvRkReadout::Stop() {
    {
        std::lock_guard<std::mutex> g(FLock);
        // A worker that is woken from here on returns from WorkerRead without reading.
        FReading = false;
    }
    if (FTimer) {
        FTimer->SetEnabled(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        delete FTimer;
        FTimer = nullptr;
    }
    return EndWorker();
}

bool TQvRkReadout::EndWorker() {
    if (!FWorker) return false;
    FWorker->Terminate();
    // Waits out a read in progress, so no reader touches the driver once this returns.
    FWorker->WaitFor();
    delete FWorker;
    FWorker = nullptr;
    return true;
}

bool TQvRkReadout::Take(TRkShortdefs& Headers, TRkDataDoubleArraySingleValue& Values) const {
    std::lock_guard<std::mutex> g(FLock);
    if (FFailedRead || FValues.empty()) return false;
    Headers = FHeaders;
    Values = FValues;
    return true;
}

void TQvRkReadout::WorkerRead() {
    TQvRkSingleValueReader reader;
    uint64_t run = 0;
    {
        // Reader and run are copied, so SetReader may replace the reader while this read goes on.
        std::lock_guard<std::mutex> g(FLock);
        if (!FReading) return;
        reader = FReader;
        run = FRun;
    }
    TRkShortdefs headers;
    TRkDataDoubleArraySingleValue values;
    try {
        if (!reader || !reader(headers, values)) {
            ++FReads;
            return;
        }
    } catch (const Exception& e) {
        {
            std::lock_guard<std::mutex> g(FLock);
            // The run has changed since the read began: its failure no longer concerns anyone.
            if (run != FRun) return;
            FReading = false;
            // Take answers false from here on, so the values before the failure are not sent again
            // as new ones.
            FFailedRead = true;
            FFailurePending = true;
            FFailure = e.Message();
        }
        PostMessage(FWnd, WM_READOUTFAILED, static_cast<WPARAM>(run), 0);
        return;
    }
    {
        std::lock_guard<std::mutex> g(FLock);
        if (run == FRun) {
            FHeaders = std::move(headers);
            FValues = std::move(values);
        }
    }
    ++FReads;
}

void TQvRkReadout::WndProc(TMessage& Message) {
    if (Message.Msg != WM_READOUTFAILED) return;
    std::string text;
    {
        std::lock_guard<std::mutex> g(FLock);
        // A failure of an earlier worker, or one already reported, is not reported again.
        if (Message.WParam != FRun || !FFailurePending) return;
        FFailurePending = false;
        text = FFailure;
    }
    // Called after the lock is released: the callback may call Stop, which takes FLock, and a
    // std::mutex cannot be taken twice by one thread.
    if (FFailed) FFailed(text);
}

void SendSingleValues(TQvRkModule& Module, const TQvRkReadout& Readout, double StartTime) {
    TRkShortdefs headers;
    TRkDataDoubleArraySingleValue values;
    if (!Readout.Take(headers, values)) return;
    TRkDataDoubleArray data;
    for (double v : values) {
        data.push_back(AllocDataDouble(1));
        data.back().Data[0] = v;
    }
    TRkDataDoubleArray time{AllocDataDouble(1)};
    // Date-times count days: a difference of 0.001 is 86.4 seconds.
    time[0].Data[0] = (Now() - StartTime) * 86400.0;
    Module.SendData(headers, data, time, StartTime);
}
