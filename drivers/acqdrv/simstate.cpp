/*
 * Holds the two controls tests have over the driver: a table of failures to inject, with an
 * optional record of calls, and a gate that stops buffer fills. Guarded passes each call through
 * TakeFailure, which records it and may answer in place of the body. PassFillGate blocks a fill
 * while the gate is held, and the test side waits for it, lets it go or opens the gate. Each
 * control has its own mutex.
 */
#include "drivers/acqdrv/simstate.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "drivers/acqdrv/acqsim.h"

namespace {

struct TFailure {
    ECODE Status = QZNOERROR;
    int Count = 0;  // below 0: every call
};

struct TFailures {
    std::mutex Lock;
    std::map<std::string, TFailure> ByFunction;
    bool Recording = false;
    std::vector<TAcqSimCall> Calls;
};

TFailures& Failures() {
    static TFailures failures;
    return failures;
}

// The fills a test holds.
struct TFillGate {
    std::mutex Lock;
    std::condition_variable Changed;
    std::atomic<bool> Held{false};
    uint32_t Waiting = 0;
    uint64_t Releases = 0;
    uint64_t Passed = 0;  // fills that went on after waiting
};

TFillGate& FillGate() {
    static TFillGate* gate = new TFillGate;  // a driver thread may pass it while the process exits
    return *gate;
}

}  // namespace

void AcqSimHoldFills(bool Hold) {
    auto& f = FillGate();
    std::lock_guard<std::mutex> g(f.Lock);
    // Changed under the lock so that a fill about to sleep cannot miss the notification.
    f.Held = Hold;
    f.Changed.notify_all();
}

bool AcqSimAwaitHeldFill(double Seconds) {
    auto& f = FillGate();
    std::unique_lock<std::mutex> g(f.Lock);
    return f.Changed.wait_for(g, std::chrono::duration<double>(Seconds), [&] { return f.Waiting > 0; });
}

void AcqSimReleaseHeldFill() {
    auto& f = FillGate();
    std::unique_lock<std::mutex> g(f.Lock);
    if (f.Waiting == 0) return;
    const uint64_t passed = f.Passed;
    ++f.Releases;
    f.Changed.notify_all();
    // Waits until a fill has really left; otherwise a following AcqSimAwaitHeldFill could still
    // count the released one as waiting.
    f.Changed.wait(g, [&] { return f.Passed != passed; });
}

void AcqSimFailCall(const std::string& Function, ECODE Status, int Count) {
    auto& f = Failures();
    std::lock_guard<std::mutex> g(f.Lock);
    // Either value withdraws a failure set earlier for the function.
    if (Count == 0 || Status == QZNOERROR) {
        f.ByFunction.erase(Function);
        return;
    }
    f.ByFunction[Function] = TFailure{Status, Count};
}

void AcqSimClearFailures() {
    auto& f = Failures();
    std::lock_guard<std::mutex> g(f.Lock);
    f.ByFunction.clear();
}

void AcqSimRecordCalls(bool On) {
    auto& f = Failures();
    std::lock_guard<std::mutex> g(f.Lock);
    f.Recording = On;
    // Switching the record on or off empties it, so calls must be read before it is switched off.
    f.Calls.clear();
}

std::vector<TAcqSimCall> AcqSimCalls() {
    auto& f = Failures();
    std::lock_guard<std::mutex> g(f.Lock);
    return f.Calls;
}

std::vector<TAcqSimCall> AcqSimCallsOf(const std::string& Function) {
    std::vector<TAcqSimCall> calls = AcqSimCalls();
    std::erase_if(calls, [&](const TAcqSimCall& c) { return c.Function != Function; });
    return calls;
}

namespace acqsim {

void PassFillGate() {
    auto& f = FillGate();
    // Read without the lock, so an open gate costs a fill only an atomic load.
    if (!f.Held) return;
    std::unique_lock<std::mutex> g(f.Lock);
    // Remembering the count makes only a later release let this fill through, not one already
    // given to an earlier fill.
    const uint64_t released = f.Releases;
    ++f.Waiting;
    f.Changed.notify_all();
    f.Changed.wait(g, [&] { return !f.Held || f.Releases != released; });
    --f.Waiting;
    ++f.Passed;
    f.Changed.notify_all();
}

ECODE TakeFailure(const char* Function) { return TakeFailure(TAcqSimCall{Function}); }

ECODE TakeFailure(const TAcqSimCall& Call) {
    auto& f = Failures();
    std::lock_guard<std::mutex> g(f.Lock);
    // Recorded before the lookup, so calls that are made to fail appear as well.
    if (f.Recording) f.Calls.push_back(Call);
    if (f.ByFunction.empty()) return QZNOERROR;
    auto it = f.ByFunction.find(Call.Function);
    if (it == f.ByFunction.end()) return QZNOERROR;
    const ECODE status = it->second.Status;
    // With Count 2, two calls fail and the second erases the entry; a negative Count is not
    // decremented and lasts until cleared. The status is copied beforehand because erasing
    // invalidates the iterator.
    if (it->second.Count > 0 && --it->second.Count == 0) f.ByFunction.erase(it);
    return status;
}

}  // namespace acqsim
