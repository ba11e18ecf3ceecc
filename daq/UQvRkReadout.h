#pragma once
// Single-value read-out of an acquisition module: one value per channel, read on a worker thread
// each time it is woken (or at once on the calling thread), and sent from the user-interface thread
// as a block of one value per channel. The worker reads into arrays of its own and hands a finished
// copy over under a lock, which the sending side copies under the same lock; a read that fails on
// the worker ends the reading and is reported on the user-interface thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "framework/UQvRkModule.h"
#include "platform/ui/messages.h"

class TMMTimer;

// Reads one value per channel into the arrays, on whichever thread calls it; false when there is no
// channel to read (the last values stay). A failed read raises.
using TQvRkSingleValueReader = std::function<bool(TRkShortdefs& Headers, TRkDataDoubleArraySingleValue& Values)>;

// A number that names one run of an acquisition, never the same twice in the process.
uint64_t NewRunId();
// The read-out timer's interval for a clock: round(1000 / clock) ms, at least 1.
uint32_t ReadoutInterval(double Clock);
// A value as single precision; beyond its range it is infinite.
float ToSingle(double Value);
// The headers of single-value blocks for Count channels numbered from FirstChannel.
TRkShortdefs SingleValueHeaders(int32_t Count, uint32_t FirstChannel, double Clock, int64_t TimeStamp,
                                int32_t BlockCounter);

class TQvRkReadout {
public:
    // Failed is called on the user-interface thread with the text of a read that failed on the worker.
    explicit TQvRkReadout(std::function<void(const std::string& Text)> Failed);
    ~TQvRkReadout();
    TQvRkReadout(const TQvRkReadout&) = delete;
    TQvRkReadout& operator=(const TQvRkReadout&) = delete;

    // Replaces the last values (zeros of the headers' count when Values is empty).
    void SetValues(const TRkShortdefs& Headers, TRkDataDoubleArraySingleValue Values = {});
    // The reader of the worker from its next read on.
    void SetReader(TQvRkSingleValueReader Reader);
    // Reads with the reader on the calling thread and keeps the values; the worker reads with it from
    // then on. A failed read raises to the caller.
    void ReadNow(TQvRkSingleValueReader Reader);
    // While there is a worker: the module's last values are sent (while it samples), and the worker
    // reads the next ones with the reader made now.
    void SendAndWake(TQvRkModule& Module, double StartTime, const std::function<TQvRkSingleValueReader()>& MakeReader);

    // Makes the worker, which reads each time it is woken (an earlier one is ended first).
    void StartWorker();
    // Makes the read-out timer, which calls OnTimer on the user-interface thread every
    // ReadoutInterval(Clock) ms.
    void StartTimer(double Clock, TNotifyEvent OnTimer);
    void SetTimerInterval(double Clock);  // when there is a timer
    bool HasWorker() const { return FWorker != nullptr; }
    bool HasTimer() const { return FTimer != nullptr; }
    void Wake();  // the worker reads once more
    // Disables and frees the timer, ends and frees the worker; answers whether there was a worker.
    bool Stop();

    // A copy of the last values; false when there are none, or when a read failed on the worker since
    // it was made.
    bool Take(TRkShortdefs& Headers, TRkDataDoubleArraySingleValue& Values) const;
    // Reads that finished, on any thread.
    int Reads() const { return FReads.load(); }

private:
    bool EndWorker();
    void WorkerRead();
    void WndProc(TMessage& Message);

    std::function<void(const std::string&)> FFailed;
    mutable std::mutex FLock;
    TRkShortdefs FHeaders;
    TRkDataDoubleArraySingleValue FValues;
    TQvRkSingleValueReader FReader;
    uint64_t FRun = 0;       // names the worker's reading; a new worker gets a new one
    bool FReading = false;   // the worker reads when woken
    bool FFailedRead = false;
    bool FFailurePending = false;  // posted, not yet reported
    std::string FFailure;
    std::atomic<int> FReads{0};
    THVKTimerThread* FWorker = nullptr;
    TMMTimer* FTimer = nullptr;
    HWND FWnd = nullptr;
};

// Sends the last values as a block through the module: one one-value array per value, and a time
// channel of one value, the seconds since StartTime (a date-time). Nothing when there are none.
void SendSingleValues(TQvRkModule& Module, const TQvRkReadout& Readout, double StartTime);
