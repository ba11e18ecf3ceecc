// The driver's calls over its one state under one lock (the board file, the run's samples and the
// buffer memory are units of their own). In this order (the later parts start at a marker line of
// their name):
//   error texts         the capability names and the status texts
//   the driver's state  boards, subsystems, their settings and the driver thread of a run
//   Boards              enumerating, opening and closing boards, their capabilities
//   Subsystems          getting and releasing subsystems, their capabilities
//   Settings            each setting's set and get, refused where the board does not take the value
//   Buffer queue and running  buffers, start, stop, abort and single values
//   Controls for tests  what the tests ask of the simulation and make it do
#include "drivers/acqdrv/acqdrv32.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "drivers/acqdrv/acqsim.h"
#include "drivers/acqdrv/boardfile.h"
#include "drivers/acqdrv/bufmem32.h"
#include "drivers/acqdrv/simfill.h"
#include "drivers/acqdrv/simstate.h"
#include "platform/ui/application.h"

using acqsim::TBoardSpec;
using acqsim::TRange;
using acqsim::TRun;
using acqsim::TSignal;
using acqsim::TSubsystemSpec;

// The list macro expands to one case per capability, each returning its name as a literal, so the
// pointer stays valid for the whole process. An index without a name gives an empty string and not
// null.
const char* qzCapabilityName(uint32_t Index) {
    switch (Index) {
#define QZ_CAPS_NAME(index, name) \
    case index:                   \
        return #name;
        QZ_CAPS_LIST(QZ_CAPS_NAME)
#undef QZ_CAPS_NAME
    }
    return "";
}

namespace {

// Built like the capability names: one case per status of the list. Two statuses with the same
// code would not compile, as the case labels would clash. A code outside the list still gets a
// text, so an error message is not left empty.
const char* StatusText(ECODE Status) {
    switch (Status) {
#define QZ_STATUS_TEXT(code, name, message) \
    case code:                              \
        return message;
        QZ_STATUS_LIST(QZ_STATUS_TEXT)
#undef QZ_STATUS_TEXT
    }
    return "Unknown error";
}

}  // namespace

ECODE qzDaGetErrorString(ECODE Status, char* Buffer, uint32_t Size) {
    return QZ_GUARDED([&]() -> ECODE {
        std::string text = StatusText(Status);
        // What is wrong with the board file is said with the file, the line and the reason.
        if (Status == QZBOARDFILE || Status == QZBOARDFILEFORMAT) {
            const std::string problem = acqsim::BoardFileProblem();
            if (!problem.empty()) text += ": " + problem;
        }
        // This has to come before the subtraction below: with a size of 0, Size - 1 would wrap to
        // the largest unsigned value and the copy would run past the buffer.
        if (!Buffer || Size == 0) return QZBADPARAMETER;
        // One byte is kept for the terminator and a longer text is cut without an error: a buffer
        // of 4 gets "Unk" of "Unknown error", a buffer of 1 just the terminator.
        const size_t n = std::min<size_t>(text.size(), Size - 1);
        std::memcpy(Buffer, text.data(), n);
        Buffer[n] = '\0';
        return QZNOERROR;
    });
}

namespace {

struct TListEntry {
    uint32_t Channel = 0;
    bool Inhibit = false;
    double Gain = 1.0;
};

// What the host has set, kept apart from the board's fixed specification. InitialSettings replaces
// the defaults that depend on the board and sizes the vectors once; no setter resizes them, so a
// check against size() holds for the life of the subsystem. A run works on a copy made at its
// start, so a change made meanwhile counts from the next start.
struct TSettings {
    uint32_t ChannelType = QZ_CHANNELTYPE_SINGLEENDED;
    uint32_t Encoding = QZ_ENC_BINARY;
    uint32_t ClockSource = QZ_CLK_INTERNAL;
    uint32_t DataFlow = QZ_DF_CONTINUOUS;
    uint32_t Trigger = QZ_TRG_SOFT;
    uint32_t Retrigger = QZ_TRG_SOFT;
    uint32_t RetriggerMode = QZ_RETRIGGER_INTERNAL;
    double Clock = 1000.0;  // as realised
    double RetriggerFrequency = 1.0;
    uint32_t Divider = 1;
    uint32_t Dma = 0;
    uint32_t Resolution = 12;
    TRange Range;
    std::vector<TRange> ChannelRanges;
    std::vector<double> Filters;  // per channel
    uint32_t Multiscan = 1;
    bool TriggeredScan = false;
    // How many entries from the front of List a run samples, from 1 to the depth. Entries behind
    // it keep their values and come back into use when the size grows.
    uint32_t ListSize = 1;
    std::vector<TListEntry> List;  // as deep as the channel list
    std::vector<uint32_t> Outputs;  // per channel: the value a digital output holds
};

// A start takes idle to running and a stop takes running to stopping. The driver thread sets idle
// again when it ends, whether by a stop, an abort, a lack of buffers or an exception.
enum TState { stIdle, stRunning, stStopping };

// A subsystem in use, guarded by the driver's lock. It is shared because a call that waits for the
// thread gives the lock up, and the thread itself still needs the object; each keeps its own
// reference. The worker must be joined before the last reference goes, since destroying a joinable
// std::thread terminates the process.
struct TSubsystem {
    HDASS Handle = 0;
    HDEV Board = 0;
    std::string BoardName;
    TSubsystemSpec Spec;
    TSettings Settings;
    HWND Window = nullptr;
    LPARAM Context = 0;
    // Buffers to be filled, oldest first; the driver thread writes to the front one. Buffers here
    // and in Filled are held, so the host cannot queue them a second time until they are released.
    std::deque<HBUF> Queue;
    // Completed or flushed buffers in the order in which qzDaGetBuffer hands them out.
    std::deque<HBUF> Filled;
    TState State = stIdle;
    // Tells the driver thread to end without completing its buffer and without a message. It stays
    // set after the end, so a start has to clear it.
    bool AbortRequested = false;
    // Can still be joinable while State is stIdle, because a thread that ends by itself is joined
    // by a later start, stop, abort or release.
    std::thread Worker;
    std::condition_variable Wake;
    // Time zero of the signals for single values, so that reads one after the other follow the
    // signal.
    std::chrono::steady_clock::time_point Opened = std::chrono::steady_clock::now();
};

struct TBoard {
    HDEV Handle = 0;
    TBoardSpec Spec;
};

struct TDriver {
    std::mutex Lock;
    // Boards and subsystems draw from the same counter, so a board's handle does not pass for a
    // subsystem's. It starts at 1, which leaves 0 to mean no handle.
    uint32_t NextHandle = 1;
    std::map<HDEV, TBoard> Boards;
    std::map<HDASS, std::shared_ptr<TSubsystem>> Subsystems;
};

// The static is made on the first call, and the language sees to it that first calls from several
// threads still make just one.
TDriver& Driver() {
    static TDriver* driver = new TDriver;  // its threads may still end while the process exits
    return *driver;
}

using TGuard = std::unique_lock<std::mutex>;

// The caller must hold the driver's lock. The result is a reference of its own, which stays valid
// even if the subsystem leaves the map while the lock is given up; it is null for a handle that is
// unknown or already released.
std::shared_ptr<TSubsystem> Find(HDASS Subsystem) {
    auto& d = Driver();
    auto it = d.Subsystems.find(Subsystem);
    return it == d.Subsystems.end() ? nullptr : it->second;
}

// Waits for the driver thread to end; the lock is given up meanwhile.
void JoinWorker(TSubsystem& s, TGuard& g) {
    if (!s.Worker.joinable()) return;
    // Moved out before the lock is given up, so that a second caller coming in meanwhile finds
    // nothing joinable and does not join the same thread again. As the lock was open, callers must
    // look at the state anew after this function.
    std::thread worker = std::move(s.Worker);
    g.unlock();
    worker.join();
    g.lock();
}

void Post(const TSubsystem& s, UINT Msg) {
    // Without a window nothing is sent, and the host has to ask for its buffers by itself. Posting
    // does not wait for the receiver, which matters because the lock is held here and the window's
    // handler may call the driver.
    if (s.Window) PostMessage(s.Window, Msg, static_cast<WPARAM>(s.Handle), s.Context);
}

// The clock the board makes of a request: within its throughput and, with a base clock, a whole
// divider of it, the nearest divider that keeps the clock within the throughput.
double RealisedClock(const TSubsystemSpec& spec, double Frequency) {
    const double high = spec.Cap(QZSSCE_MAXTHROUGHPUT);
    const double low = spec.Cap(QZSSCE_MINTHROUGHPUT);
    double f = Frequency;
    // A limit of 0 means that the board states none.
    if (high > 0.0) f = std::min(f, high);
    if (low > 0.0) f = std::max(f, low);
    const double base = spec.Cap(QZSSCE_BASECLOCK);
    if (base <= 0.0) return f;
    // With a base clock of 1000000, a request of 30000 gives 33.33, rounded to a divider of 33, so
    // the board runs at about 30303. The divider is at least 1, since the board cannot run faster
    // than its base clock.
    double divider = std::max(1.0, std::round(base / f));
    // Rounding down can overshoot the upper limit: base 1000000 and a limit of 300000 give divider
    // 3 and 333333, so the divider goes up to 4 and the clock becomes 250000.
    if (high > 0.0 && base / divider > high) divider = std::ceil(base / high);
    // The opposite case: base 1000 and a lower limit of 350 give divider 3 and 333, so divider 2
    // and a clock of 500 are taken. If the upper limit is 400, no divider fits, the result lies
    // outside the limits and Runnable has to refuse it.
    if (low > 0.0 && base / divider < low) divider = std::max(1.0, std::floor(base / low));
    return base / divider;
}

// The board runs any clock within its own throughput; the driver thread keeps the slowest as well,
// since it wakes at least once a second, and the fastest fills the queued buffers at once. A clock
// of 0, or one beyond the throughput (no divider of the base clock reaches it), cannot be run.
bool Runnable(const TSubsystemSpec& spec, double Clock) {
    const double high = spec.Cap(QZSSCE_MAXTHROUGHPUT);
    const double low = spec.Cap(QZSSCE_MINTHROUGHPUT);
    // Both limits belong to the permitted span. The test for a finite value comes first because a
    // NaN would slip through the two limit comparisons.
    return std::isfinite(Clock) && Clock > 0.0 && !(high > 0.0 && Clock > high) && !(low > 0.0 && Clock < low);
}

// At least 1 even for a board that states no depth, so the list has an entry for the initial
// ListSize of 1.
uint32_t Depth(const TSubsystemSpec& spec) {
    return std::max<uint32_t>(1, static_cast<uint32_t>(spec.Cap(QZSSC_CGLDEPTH)));
}

uint32_t ChannelCount(const TSubsystemSpec& spec) { return static_cast<uint32_t>(spec.Cap(QZSSC_NUMCHANNELS)); }

// A continuous acquisition needs a clock the board can run; the realised clock of a board whose
// throughput allows none is refused when the subsystem is configured or started.
bool ContinuousClockRefused(const TSubsystemSpec& spec, const TSettings& st) {
    return st.DataFlow == QZ_DF_CONTINUOUS && !Runnable(spec, st.Clock);
}

// Settings of a subsystem just opened: single-ended, binary and continuous where the board has
// them, otherwise the alternative, and the first entry of the board's lists for the rest. Where a
// list is empty, the defaults of TSettings stay, such as a resolution of 12.
TSettings InitialSettings(const TSubsystemSpec& spec) {
    TSettings s;
    s.ChannelType = spec.Has(QZSSC_MAXSECHANS) ? QZ_CHANNELTYPE_SINGLEENDED : QZ_CHANNELTYPE_DIFFERENTIAL;
    // Binary is also the fallback when the board states neither encoding.
    s.Encoding = spec.Has(QZSSC_SUP_BINARY) || !spec.Has(QZSSC_SUP_2SCOMP) ? QZ_ENC_BINARY : QZ_ENC_2SCOMP;
    s.DataFlow = spec.Has(QZSSC_SUP_CONTINUOUS) ? QZ_DF_CONTINUOUS : QZ_DF_SINGLEVALUE;
    // The default of 1000 goes through the same rounding as a request, so reading the clock back
    // gives what the board would run. It is not checked here; configuring or starting refuses a
    // clock that cannot run.
    s.Clock = RealisedClock(spec, 1000.0);
    if (!spec.Resolutions.empty()) s.Resolution = spec.Resolutions.front();
    if (!spec.Ranges.empty()) s.Range = {spec.Ranges.front().first, spec.Ranges.front().second};
    // Copies the common range to each channel, so it has to come after that range is set.
    s.ChannelRanges.assign(ChannelCount(spec), s.Range);
    s.Filters.assign(ChannelCount(spec), spec.Filters.empty() ? 0.0 : spec.Filters.front());
    // The entries start as channel 0 with gain 1, so enlarging the list without setting its
    // entries samples channel 0 several times.
    s.List.resize(Depth(spec));
    s.Outputs.assign(ChannelCount(spec), 0);
    return s;
}

// Runs change on the settings of an existing subsystem, under the driver's lock.
template <class F>
ECODE Change(HDASS Subsystem, F change) {
    // The lock is held for the whole of change and is not recursive, so change must not call
    // another function that takes it. An unknown handle returns before change runs, which leaves
    // the caller's output values as they were. The state is not looked at; a change that needs an
    // idle subsystem has to check that itself.
    TGuard g(Driver().Lock);
    auto s = Find(Subsystem);
    if (!s) return QZBADSUBSYSTEM;
    return change(*s, s->Settings, s->Spec);
}

// A setting as it stands.
template <class T>
ECODE ReadSetting(HDASS Subsystem, T TSettings::*Field, T& Value) {
    return Change(Subsystem, [&](TSubsystem&, TSettings& st, const TSubsystemSpec&) {
        Value = st.*Field;
        return QZNOERROR;
    });
}

// A setting the board takes when it accepts the value, else its refusal.
template <class T, class F>
ECODE WriteSetting(HDASS Subsystem, T TSettings::*Field, T Value, ECODE Refusal, F Accepts) {
    return Change(Subsystem, [&](TSubsystem&, TSettings& st, const TSubsystemSpec& spec) {
        // The test runs under the lock against the board's specification, and a refused value
        // leaves the old one standing.
        if (!Accepts(spec)) return Refusal;
        st.*Field = Value;
        return QZNOERROR;
    });
}

// Equality for values that may have been through text or arithmetic. The tolerance is absolute up
// to 1 and relative above: 1e-9 at 0.5, but 1e-8 at 10. A NaN matches nothing.
bool Near(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); }

bool InList(const std::vector<double>& list, double value) {
    return std::any_of(list.begin(), list.end(), [&](double v) { return Near(v, value); });
}

// Both ends must match the same entry: with ranges -10 to 10 and 0 to 5, asking for 0 to 10 is
// refused. The specification holds the low end first, while the parameters take the high end
// first.
bool RangeInList(const TSubsystemSpec& spec, double High, double Low) {
    return std::any_of(spec.Ranges.begin(), spec.Ranges.end(),
                       [&](const auto& r) { return Near(r.first, Low) && Near(r.second, High); });
}

bool TriggerSupported(const TSubsystemSpec& spec, uint32_t Trigger) {
    switch (Trigger) {
        case QZ_TRG_SOFT:
            return spec.Has(QZSSC_SUP_SOFTTRIG);
        case QZ_TRG_EXTERN:
            return spec.Has(QZSSC_SUP_EXTERNTRIG);
        case QZ_TRG_ANALOGEVENT:
            return spec.Has(QZSSC_SUP_ANALOGEVENTTRIG);
        case QZ_TRG_DIGITALEVENT:
            return spec.Has(QZSSC_SUP_DIGITALEVENTTRIG);
        case QZ_TRG_TIMEREVENT:
            return spec.Has(QZSSC_SUP_TIMEREVENTTRIG);
        case QZ_TRG_THRESHPOS:
            return spec.Has(QZSSC_SUP_THRESHTRIGPOS);
        case QZ_TRG_THRESHNEG:
            return spec.Has(QZSSC_SUP_THRESHTRIGNEG);
        default:
            // Extra triggers are numbered upwards from QZ_TRG_EXTRA. A board with two takes
            // QZ_TRG_EXTRA and the code after it and refuses the next. The lower bound is tested
            // first, so the unsigned subtraction cannot wrap.
            return Trigger >= QZ_TRG_EXTRA && Trigger < QZ_TRG_THRESHPOS &&
                   Trigger - QZ_TRG_EXTRA < spec.Cap(QZSSC_NUMEXTRATRIGGERS);
    }
}

// How often the driver thread moves the samples that came into the buffer being filled.
constexpr std::chrono::milliseconds FillPeriod{5};

// The driver thread of one acquisition, under the driver's lock but while it sleeps or writes samples.
void AcquireLocked(TSubsystem& s, const TRun& run, TGuard& g) {
    using clock = std::chrono::steady_clock;
    // The samples due are counted from this one moment and not added up per wake-up, so late
    // wake-ups do not make the run drift: at a clock of 1000, 2500 samples are due after 2.5
    // seconds however often the thread slept.
    const clock::time_point start = clock::now();
    uint64_t produced = 0;
    // Ends the run, with a message unless msg is 0. Posting before the state changes does no harm:
    // both happen under the lock, so a host that reacts at once waits for it and then finds the
    // subsystem idle.
    auto end = [&](UINT msg) {
        if (msg) Post(s, msg);
        s.State = stIdle;
    };
    for (;;) {
        if (s.AbortRequested) return end(0);
        const double elapsed = std::chrono::duration<double>(clock::now() - start).count();
        // The cap keeps the product within what 64 bits hold, since converting a larger double to
        // an integer is undefined.
        uint64_t due = static_cast<uint64_t>(std::floor(std::min(elapsed * run.Clock, 1e18)));
        acqsim::TBufferView head;
        const bool queued = !s.Queue.empty() && acqsim::ViewBuffer(s.Queue.front(), head);
        // Looked at on each pass, after the due samples are known. A head buffer without samples
        // is left in the queue unfilled if none are due either; otherwise it is completed.
        if (s.State == stStopping) {
            // A stop ends with the buffer being filled, filled at once: the signals are known ahead,
            // so it holds what it would have held had the driver waited for its samples.
            if (!queued || (head.Valid == 0 && due == produced)) return end(QZMSG_QUEUESTOPPED);
            // Exactly the rest of the head buffer, whatever the clock says: with a capacity of
            // 1000, 300 valid and 5300 produced, due becomes 6000. The loop below then fills the
            // buffer and ends the run.
            due = produced + (head.Capacity - head.Valid);
        }
        // Each pass fills at most one buffer, so a thread that woke late catches up over several:
        // 2500 due samples and empty buffers of 1000 take passes of 1000, 1000 and 500 and post
        // two messages.
        while (produced < due) {
            // A sample is due and there is no buffer for it. If the host has taken all the filled
            // ones, the queue has simply run out; if some still wait, the host fell behind and the
            // run ends as an overrun.
            if (s.Queue.empty()) return end(s.Filled.empty() ? QZMSG_QUEUEDONE : QZMSG_OVERRUN);
            const HBUF buffer = s.Queue.front();
            acqsim::TBufferView view;
            acqsim::ViewBuffer(buffer, view);
            // The minimum is taken in 64 bits, as the backlog may exceed 32; the result is no
            // larger than the free part of the buffer, so narrowing it loses nothing.
            const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(due - produced, view.Capacity - view.Valid));
            // The samples are written without the lock, so that the host can hand buffers back and
            // queue them meanwhile. Nothing else touches the buffer at the head while the subsystem
            // runs: it is held, so it cannot be queued again or freed, and a flush waits for the end.
            g.unlock();
            acqsim::PassFillGate();
            // Writing goes on behind the valid samples: 300 valid samples of width 2 put the start
            // at byte 600. The product is formed in size_t so that a large buffer does not
            // overflow 32 bits. The number of samples produced so far tells Fill where in the
            // signals to go on.
            acqsim::Fill(run, view.Data + static_cast<size_t>(view.Valid) * view.Width, view.Width, produced, n);
            g.lock();
            // Counted only after the samples are written and the lock is back, so that whoever
            // looks under the lock finds no count ahead of the data.
            acqsim::SetValidSamples(buffer, view.Valid + n);
            produced += n;
            if (view.Valid + n == view.Capacity) {
                // The front is still the buffer just written, since others only append to the
                // queue meanwhile. It moves to Filled before the message goes out, so a host that
                // answers the message with qzDaGetBuffer finds it there.
                s.Queue.pop_front();
                s.Filled.push_back(buffer);
                Post(s, QZMSG_BUFFERDONE);
                if (s.State == stStopping) return end(QZMSG_QUEUESTOPPED);
            }
            if (s.AbortRequested) return end(0);  // asked for while the samples were written
        }
        // Sleep until the buffer being filled is full, or until the next sample when none is queued;
        // at most a few milliseconds, so that a buffer fills as the samples come. The time is taken
        // no further ahead than that, so even the slowest clock's next sample converts.
        uint64_t next = produced + 1;
        if (!s.Queue.empty() && acqsim::ViewBuffer(s.Queue.front(), head)) next = produced + (head.Capacity - head.Valid);
        const double wake = std::min(static_cast<double>(next) / run.Clock, elapsed + 1.0);
        const auto full = start + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(wake));
        // Waiting gives up the lock. Queuing a buffer, a stop and an abort wake the thread early;
        // a wake-up without a reason does no harm, because the loop works everything out again
        // from the time and the state.
        s.Wake.wait_until(g, std::min(full, clock::now() + FillPeriod));
    }
}

// Body of the driver thread. It takes the subsystem and the run by value: its reference keeps the
// subsystem alive, and later changes of the settings do not reach the copy.
void Acquire(std::shared_ptr<TSubsystem> s, TRun run) {
    TGuard g(Driver().Lock, std::defer_lock);
    try {
        // The start still holds the lock when it creates this thread, so the thread waits here
        // until Worker is assigned and the start has returned its result. The lock is taken inside
        // the try because locking can throw as well.
        g.lock();
        AcquireLocked(*s, run, g);
    } catch (...) {
        // Nothing may leave a thread: the acquisition ends as if its samples were lost.
        if (!g.owns_lock()) g.lock();
        s->State = stIdle;
        // A second guard, because an exception that leaves a thread's function terminates the
        // process.
        try {
            Post(*s, QZMSG_OVERRUN);
        } catch (...) {
        }
    }
}

// The thread of a start; the name of the failure tests ask for when there is no thread to give.
const char* const DriverThreadCall = "DriverThread";

std::thread StartAcquisition(std::shared_ptr<TSubsystem> s, TRun run) {
    // The failure asked for is thrown as the same type std::thread throws when the system has no
    // thread to give, so the start handles both in one place.
    if (acqsim::TakeFailure(DriverThreadCall) != QZNOERROR)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(Acquire, std::move(s), std::move(run));
}

// What a channel is sampled with: its signal, the gain (1 without programmable gain) and its range.
TRun::TEntry MakeEntry(const TSubsystem& s, uint32_t Channel, double Gain) {
    const TSettings& st = s.Settings;
    TRun::TEntry r;
    r.Signal = s.Spec.SignalOf(Channel);
    r.Gain = s.Spec.Has(QZSSC_SUP_PROGRAMGAIN) ? Gain : 1.0;
    const bool perChannel = s.Spec.Has(QZSSC_SUP_RANGEPERCHANNEL);
    // A board with a range per channel uses the channel's own one. The common range also steps in
    // when the channel has no entry, as for channel 0 of a board that states no channels.
    r.Range = perChannel && Channel < st.ChannelRanges.size() ? st.ChannelRanges[Channel] : st.Range;
    return r;
}

// Freezes the settings for one run; the caller holds the lock. The index into List stays in bounds
// because the setter keeps ListSize within the depth the list was sized to. A channel may appear
// several times, each time with its own gain.
TRun MakeRun(const TSubsystem& s) {
    const TSettings& st = s.Settings;
    TRun run;
    run.Clock = st.Clock;
    run.TwosComplement = st.Encoding == QZ_ENC_2SCOMP;
    run.Bits = st.Resolution;
    for (uint32_t i = 0; i < st.ListSize; ++i) run.Entries.push_back(MakeEntry(s, st.List[i].Channel, st.List[i].Gain));
    return run;
}

// Hands the subsystem's buffers back to their owner and ends its acquisition; the lock is given
// up while the driver thread ends.
void EndAcquisition(TSubsystem& s, TGuard& g) {
    if (s.State != stIdle) {
        s.AbortRequested = true;
        // Without this the thread would notice the request only when its current sleep runs out.
        s.Wake.notify_all();
    }
    // Needed even when the state is idle, since a thread that ended by itself still has to be
    // joined.
    JoinWorker(s, g);
    s.State = stIdle;
}

// The reference is taken by value on purpose: AcqSimReset passes the map's own entry, which the
// erase at the end destroys. The acquisition has to end before the buffers are released, because
// the thread may be writing to the front one without the lock. Once erased, the handle is unknown
// to the other calls.
void ReleaseSubsystem(std::shared_ptr<TSubsystem> s, TGuard& g) {
    EndAcquisition(*s, g);
    for (HBUF b : s->Queue) acqsim::ReleaseBuffer(b);
    for (HBUF b : s->Filled) acqsim::ReleaseBuffer(b);
    s->Queue.clear();
    s->Filled.clear();
    Driver().Subsystems.erase(s->Handle);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Boards

ECODE qzDaEnumBoards(TQzBoardEnumProc Callback, void* Context) {
    return QZ_GUARDED([&]() -> ECODE {
        std::vector<TBoardSpec> boards;
        const ECODE status = acqsim::ReadBoardFile(boards);
        if (status != QZNOERROR) return status;
        // Tested after the status, so a problem with the board file is reported even to a caller
        // without a callback. The callback runs without the driver's lock and may call the driver;
        // returning false ends the list early and still counts as success.
        if (!Callback) return QZBADPARAMETER;
        for (const auto& b : boards)
            if (!Callback(b.Name, b.Driver, Context)) break;
        return QZNOERROR;
    });
}

ECODE qzDaInitialize(const std::string& BoardName, HDEV& Board) {
    return QZ_GUARDED([&]() -> ECODE {
        Board = 0;
        std::vector<TBoardSpec> boards;
        const ECODE status = acqsim::ReadBoardFile(boards);
        // With no board installed, any name is an unknown one, so the caller gets the same answer
        // as for a misspelt name.
        if (status == QZNOBOARDSINSTALLED) return QZBADBOARDNAME;
        if (status != QZNOERROR) return status;
        for (auto& b : boards) {
            if (b.Name != BoardName) continue;
            auto& d = Driver();
            std::lock_guard<std::mutex> g(d.Lock);
            Board = d.NextHandle++;
            // The open board keeps its own copy of the specification, so later edits of the board
            // file do not reach it. Opening a name twice gives two handles; a subsystem can still
            // be taken only once, as qzDaGetDASS compares names. Moving out of the list is fine
            // because the function returns right after.
            d.Boards[Board] = TBoard{Board, std::move(b)};
            return QZNOERROR;
        }
        return QZBADBOARDNAME;
    });
}

ECODE qzDaTerminate(HDEV Board) {
    return QZ_GUARDED([&]() -> ECODE {
        auto& d = Driver();
        TGuard g(d.Lock);
        if (!d.Boards.count(Board)) return QZBADBOARD;
        // Collected first, because each release erases from the map being walked and gives up the
        // lock while it waits for a thread. The board goes last, after its subsystems.
        std::vector<std::shared_ptr<TSubsystem>> held;
        for (const auto& [handle, s] : d.Subsystems)
            if (s->Board == Board) held.push_back(s);
        for (const auto& s : held) ReleaseSubsystem(s, g);
        d.Boards.erase(Board);
        return QZNOERROR;
    });
}

ECODE qzDaGetDevCaps(HDEV Board, TQZDC Index, uint32_t& Count) {
    return QZ_GUARDED([&]() -> ECODE {
        auto& d = Driver();
        std::lock_guard<std::mutex> g(d.Lock);
        auto it = d.Boards.find(Board);
        if (it == d.Boards.end()) return QZBADBOARD;
        // The index is checked before it reaches the array, and Count is written only on success.
        if (Index >= QZSS_COUNT) return QZBADCAPINDEX;
        Count = it->second.Spec.Elements[Index];
        return QZNOERROR;
    });
}

// ---------------------------------------------------------------------------------------------
// Subsystems

ECODE qzDaGetDASS(HDEV Board, TQzSS Type, uint32_t Element, HDASS& Subsystem) {
    return QZ_GUARDED([&]() -> ECODE {
        // Cleared first, so that a failure does not leave an earlier handle in the caller's
        // variable.
        Subsystem = 0;
        auto& d = Driver();
        std::lock_guard<std::mutex> g(d.Lock);
        auto it = d.Boards.find(Board);
        if (it == d.Boards.end()) return QZBADBOARD;
        if (Type >= QZSS_COUNT) return QZBADSSTYPE;
        const TBoardSpec& board = it->second.Spec;
        const std::optional<TSubsystemSpec> spec = board.Subsystem(Type, Element);
        if (!spec) return QZBADELEMENT;
        // The name is compared and not the board's handle, so a board opened twice still gives
        // each element to one holder. The element is free again once its subsystem is released.
        for (const auto& [handle, s] : d.Subsystems)
            if (s->BoardName == board.Name && s->Spec.Type == Type && s->Spec.Element == Element) return QZSSINUSE;
        auto s = std::make_shared<TSubsystem>();
        s->Handle = d.NextHandle++;
        s->Board = Board;
        s->BoardName = board.Name;
        s->Spec = *spec;
        s->Settings = InitialSettings(*spec);
        // Entered into the map only when it is complete; should anything above throw, no half-made
        // subsystem stays behind, just an unused handle number.
        d.Subsystems[s->Handle] = s;
        Subsystem = s->Handle;
        return QZNOERROR;
    });
}

ECODE qzDaReleaseDASS(HDASS Subsystem) {
    return QZ_GUARDED([&]() -> ECODE {
        TGuard g(Driver().Lock);
        auto s = Find(Subsystem);
        if (!s) return QZBADSUBSYSTEM;
        // Ends a running acquisition without completing its buffer and gives the held buffers back
        // to their owner. Calling it again with the same handle gets QZBADSUBSYSTEM.
        ReleaseSubsystem(s, g);
        return QZNOERROR;
    });
}

ECODE qzDaGetSSCaps(HDASS Subsystem, uint32_t Index, uint32_t& Value) {
    return QZ_GUARDED([&]() -> ECODE {
        return Change(Subsystem, [&](TSubsystem&, TSettings&, const TSubsystemSpec& spec) {
            // The block of double capabilities is refused here, since the conversion below would
            // cut off their fractions; qzDaGetSSCapsEx reads that block and refuses the rest.
            if (Index >= 100 || (Index >= QZSSCE_MAXTHROUGHPUT && Index <= QZSSCE_RESOLUTION)) return QZBADCAPINDEX;
            Value = static_cast<uint32_t>(spec.Caps[Index]);
            return QZNOERROR;
        });
    });
}

ECODE qzDaGetSSCapsEx(HDASS Subsystem, uint32_t Index, double& Value) {
    return QZ_GUARDED([&]() -> ECODE {
        return Change(Subsystem, [&](TSubsystem&, TSettings&, const TSubsystemSpec& spec) {
            if (Index < QZSSCE_MAXTHROUGHPUT || Index > QZSSCE_RESOLUTION) return QZBADCAPINDEX;
            Value = spec.Caps[Index];
            return QZNOERROR;
        });
    });
}

ECODE qzDaEnumSSCaps(HDASS Subsystem, uint32_t List, TQzCapsEnumProc Callback, void* Context) {
    return QZ_GUARDED([&]() -> ECODE {
        // The entries are copied under the lock and handed out after it, so the subsystem may even
        // be released from within the callback. The second value is 0 except for ranges.
        std::vector<std::pair<double, double>> entries;
        const ECODE status = Change(Subsystem, [&](TSubsystem&, TSettings&, const TSubsystemSpec& spec) {
            switch (List) {
                case QZENUM_FILTERS:
                    for (double f : spec.Filters) entries.emplace_back(f, 0.0);
                    return QZNOERROR;
                case QZENUM_RANGES:
                    // The pair is turned round for the callback: a range from -5 to 5 is reported
                    // as 5 and then -5.
                    for (const auto& [low, high] : spec.Ranges) entries.emplace_back(high, low);
                    return QZNOERROR;
                case QZENUM_GAINS:
                    for (double v : spec.Gains) entries.emplace_back(v, 0.0);
                    return QZNOERROR;
                case QZENUM_RESOLUTIONS:
                    for (uint32_t bits : spec.Resolutions) entries.emplace_back(bits, 0.0);
                    return QZNOERROR;
                default:
                    return QZBADLIST;
            }
        });
        if (status != QZNOERROR) return status;
        if (!Callback) return QZBADPARAMETER;
        for (const auto& [v1, v2] : entries)  // outside the lock: the callback may call the driver
            if (!Callback(List, v1, v2, Context)) break;
        return QZNOERROR;
    });
}

// ---------------------------------------------------------------------------------------------
// Settings

ECODE qzDaSetChannelType(HDASS Subsystem, uint32_t Type) {
    return QZ_GUARDED([&]() -> ECODE {
        return WriteSetting(Subsystem, &TSettings::ChannelType, Type, QZBADCHANNELTYPE, [&](const TSubsystemSpec& spec) {
            // A type is accepted only if the board states channels of that type; any other code
            // fails both parts and is refused.
            return (Type == QZ_CHANNELTYPE_SINGLEENDED && spec.Has(QZSSC_MAXSECHANS)) ||
                   (Type == QZ_CHANNELTYPE_DIFFERENTIAL && spec.Has(QZSSC_MAXDICHANS));
        });
    });
}

ECODE qzDaGetChannelType(HDASS Subsystem, uint32_t& Type) {
    return QZ_GUARDED([&]() -> ECODE {
        return ReadSetting(Subsystem, &TSettings::ChannelType, Type);
    });
}

ECODE qzDaSetEncoding(HDASS Subsystem, uint32_t Encoding) {
    return QZ_GUARDED([&]() -> ECODE {
        return WriteSetting(Subsystem, &TSettings::Encoding, Encoding, QZBADENCODING, [&](const TSubsystemSpec& spec) {
            return (Encoding == QZ_ENC_BINARY && spec.Has(QZSSC_SUP_BINARY)) ||
                   (Encoding == QZ_ENC_2SCOMP && spec.Has(QZSSC_SUP_2SCOMP));
        });
    });
}

ECODE qzDaGetEncoding(HDASS Subsystem, uint32_t& Encoding) {
    return QZ_GUARDED([&]() -> ECODE {
        return ReadSetting(Subsystem, &TSettings::Encoding, Encoding);
    });
}

ECODE qzDaSetClockSource(HDASS Subsystem, uint32_t Source) {
    return QZ_GUARDED([&]() -> ECODE {
        return WriteSetting(Subsystem, &TSettings::ClockSource, Source, QZBADCLOCKSOURCE, [&](const TSubsystemSpec& spec) {
            // The internal clock needs no capability, the external one does.
            return Source == QZ_CLK_INTERNAL || (Source == QZ_CLK_EXTERNAL && spec.Has(QZSSC_SUP_EXTCLOCK));
        });
    });
}

ECODE qzDaGetClockSource(HDASS Subsystem, uint32_t& Source) {
    return QZ_GUARDED([&]() -> ECODE {
        return ReadSetting(Subsystem, &TSettings::ClockSource, Source);
    });
}

ECODE qzDaSetDataFlow(HDASS Subsystem, uint32_t DataFlow) {
    return QZ_GUARDED([&]() -> ECODE {
        return WriteSetting(Subsystem, &TSettings::DataFlow, DataFlow, QZBADDATAFLOW, [&](const TSubsystemSpec& spec) {
            // The choice decides which calls work afterwards: qzDaStart wants the continuous flow,
            // the single-value calls the other one, and each answers QZWRONGDATAFLOW otherwise.
            return (DataFlow == QZ_DF_CONTINUOUS && spec.Has(QZSSC_SUP_CONTINUOUS)) ||
                   (DataFlow == QZ_DF_SINGLEVALUE && spec.Has(QZSSC_SUP_SINGLEVALUE));
        });
    });
}

ECODE qzDaGetDataFlow(HDASS Subsystem, uint32_t& DataFlow) {
    return QZ_GUARDED([&]() -> ECODE {
        return ReadSetting(Subsystem, &TSettings::DataFlow, DataFlow);
    });
}

ECODE qzDaSetTrigger(HDASS Subsystem, uint32_t Trigger) {
    return QZ_GUARDED([&]() -> ECODE {
        return WriteSetting(Subsystem, &TSettings::Trigger, Trigger, QZBADTRIGGER,
                            [&](const TSubsystemSpec& spec) { return TriggerSupported(spec, Trigger); });
    });
}

ECODE qzDaGetTrigger(HDASS Subsystem, uint32_t& Trigger) {
    return QZ_GUARDED([&]() -> ECODE {
        return ReadSetting(Subsystem, &TSettings::Trigger, Trigger);
    });
}

ECODE qzDaSetRetrigger(HDASS Subsystem, uint32_t Trigger) {
    return QZ_GUARDED([&]() -> ECODE {
        // Retriggers pass the same support test as triggers and differ only in the refusal.
        return WriteSetting(Subsystem, &TSettings::Retrigger, Trigger, QZBADRETRIGGER,
                            [&](const TSubsystemSpec& spec) { return TriggerSupported(spec, Trigger); });
    });
}

ECODE qzDaGetRetrigger(HDASS Subsystem, uint32_t& Trigger) {
    return QZ_GUARDED([&]() -> ECODE {
        return ReadSetting(Subsystem, &TSettings::Retrigger, Trigger);
    });
}

ECODE qzDaSetRetriggerMode(HDASS Subsystem, uint32_t Mode) {
    return QZ_GUARDED([&]() -> ECODE {
        return WriteSetting(
            Subsystem, &TSettings::RetriggerMode, Mode, QZBADRETRIGGERMODE, [&](const TSubsystemSpec& spec) {
                // Each mode has a capability of its own, so support for one says nothing about the
                // others.
                return (Mode == QZ_RETRIGGER_INTERNAL && spec.Has(QZSSC_SUP_RETRIGGER_INTERNAL)) ||
                       (Mode == QZ_RETRIGGER_SCAN_PER_TRIGGER && spec.Has(QZSSC_SUP_RETRIGGER_SCAN_PER_TRIGGER)) ||
                       (Mode == QZ_RETRIGGER_EXTRA && spec.Has(QZSSC_SUP_RETRIGGER_EXTRA));
            });
    });
}

ECODE qzDaGetRetriggerMode(HDASS Subsystem, uint32_t& Mode) {
    return QZ_GUARDED([&]() -> ECODE {
        return ReadSetting(Subsystem, &TSettings::RetriggerMode, Mode);
    });
}

ECODE qzDaSetClockFrequency(HDASS Subsystem, double Frequency) {
    return QZ_GUARDED([&]() -> ECODE {
        return Change(Subsystem, [&](TSubsystem&, TSettings& st, const TSubsystemSpec& spec) {
            // The test for a finite value is needed beside the comparison, because a NaN is not
            // less than or equal to 0.
            if (!std::isfinite(Frequency) || Frequency <= 0.0) return QZBADFREQUENCY;
            // The board's clock is stored and not the request, so the host should read it back: a
            // request of 30000 on a base clock of 1000000 reads as about 30303. If no divider
            // suits the throughput, the old clock stays.
            const double realised = RealisedClock(spec, Frequency);
            if (!Runnable(spec, realised)) return QZBADFREQUENCY;
            st.Clock = realised;
            return QZNOERROR;
        });
    });
}

ECODE qzDaGetClockFrequency(HDASS Subsystem, double& Frequency) {
    return QZ_GUARDED([&]() -> ECODE {
        return ReadSetting(Subsystem, &TSettings::Clock, Frequency);
    });
}

ECODE qzDaSetRetriggerFrequency(HDASS Subsystem, double Frequency) {
    return QZ_GUARDED([&]() -> ECODE {
        return Change(Subsystem, [&](TSubsystem&, TSettings& st, const TSubsystemSpec& spec) {
            if (!std::isfinite(Frequency) || Frequency <= 0.0) return QZBADRETRIGGERFREQ;
            // A maximum of 0 sets no upper limit, and a minimum of 0 refuses nothing, as the
            // frequency is already known to be positive. Unlike the sampling clock, the value is
            // kept exactly as asked.
            const double high = spec.Cap(QZSSCE_MAXRETRIGGER);
            if (high > 0.0 && Frequency > high) return QZBADRETRIGGERFREQ;
            if (Frequency < spec.Cap(QZSSCE_MINRETRIGGER)) return QZBADRETRIGGERFREQ;
            st.RetriggerFrequency = Frequency;
            return QZNOERROR;
        });
    });
}

ECODE qzDaGetRetriggerFrequency(HDASS Subsystem, double& Frequency) {
    return QZ_GUARDED([&]() -> ECODE {
        return ReadSetting(Subsystem, &TSettings::RetriggerFrequency, Frequency);
    });
}

ECODE qzDaSetExternalClockDivider(HDASS Subsystem, uint32_t Divider) {
    return QZ_GUARDED([&]() -> ECODE {
        return WriteSetting(Subsystem, &TSettings::Divider, Divider, QZBADDIVIDER,
                            [&](const TSubsystemSpec&) { return Divider >= 1; });
    });
}

ECODE qzDaGetExternalClockDivider(HDASS Subsystem, uint32_t& Divider) {
    return QZ_GUARDED([&]() -> ECODE {
        return ReadSetting(Subsystem, &TSettings::Divider, Divider);
    });
}

ECODE qzDaSetDmaUsage(HDASS Subsystem, uint32_t Channels) {
    return QZ_GUARDED([&]() -> ECODE {
        // Zero channels is accepted on any board, which turns the use of DMA off.
        return WriteSetting(Subsystem, &TSettings::Dma, Channels, QZBADDMA,
                            [&](const TSubsystemSpec& spec) { return Channels <= spec.Cap(QZSSC_NUMDMACHANS); });
    });
}

ECODE qzDaGetDmaUsage(HDASS Subsystem, uint32_t& Channels) {
    return QZ_GUARDED([&]() -> ECODE {
        return ReadSetting(Subsystem, &TSettings::Dma, Channels);
    });
}

ECODE qzDaSetResolution(HDASS Subsystem, uint32_t Bits) {
    return QZ_GUARDED([&]() -> ECODE {
        return Change(Subsystem, [&](TSubsystem&, TSettings& st, const TSubsystemSpec& spec) {
            // Only listed resolutions are taken. A board that lists none refuses each value and
            // stays at the default of 12 bits.
            if (std::find(spec.Resolutions.begin(), spec.Resolutions.end(), Bits) == spec.Resolutions.end())
                return QZBADRESOLUTION;
            st.Resolution = Bits;
            return QZNOERROR;
        });
    });
}

ECODE qzDaGetResolution(HDASS Subsystem, uint32_t& Bits) {
    return QZ_GUARDED([&]() -> ECODE {
        return ReadSetting(Subsystem, &TSettings::Resolution, Bits);
    });
}

ECODE qzDaSetRange(HDASS Subsystem, double High, double Low) {
    return QZ_GUARDED([&]() -> ECODE {
        return Change(Subsystem, [&](TSubsystem&, TSettings& st, const TSubsystemSpec& spec) {
            if (!RangeInList(spec, High, Low)) return QZBADRANGE;
            // Sets the common range only. Where the board has a range per channel, MakeEntry reads
            // the channel's own value, so this call does not alter what such channels are sampled
            // with.
            st.Range = {Low, High};
            return QZNOERROR;
        });
    });
}

ECODE qzDaGetRange(HDASS Subsystem, double& High, double& Low) {
    return QZ_GUARDED([&]() -> ECODE {
        return Change(Subsystem, [&](TSubsystem&, TSettings& st, const TSubsystemSpec&) {
            High = st.Range.High;
            Low = st.Range.Low;
            return QZNOERROR;
        });
    });
}

ECODE qzDaSetChannelRange(HDASS Subsystem, uint32_t Channel, double High, double Low) {
    return QZ_GUARDED([&]() -> ECODE {
        return Change(Subsystem, [&](TSubsystem&, TSettings& st, const TSubsystemSpec& spec) {
            // The capability is tested first, so a board without ranges per channel answers
            // QZNOTSUPPORTED even for a channel that does not exist.
            if (!spec.Has(QZSSC_SUP_RANGEPERCHANNEL)) return QZNOTSUPPORTED;
            if (Channel >= st.ChannelRanges.size()) return QZBADCHANNEL;
            if (!RangeInList(spec, High, Low)) return QZBADRANGE;
            st.ChannelRanges[Channel] = {Low, High};
            return QZNOERROR;
        });
    });
}

ECODE qzDaGetChannelRange(HDASS Subsystem, uint32_t Channel, double& High, double& Low) {
    return QZ_GUARDED([&]() -> ECODE {
        return Change(Subsystem, [&](TSubsystem&, TSettings& st, const TSubsystemSpec& spec) {
            if (!spec.Has(QZSSC_SUP_RANGEPERCHANNEL)) return QZNOTSUPPORTED;
            if (Channel >= st.ChannelRanges.size()) return QZBADCHANNEL;
            High = st.ChannelRanges[Channel].High;
            Low = st.ChannelRanges[Channel].Low;
            return QZNOERROR;
        });
    });
}

ECODE qzDaSetChannelFilter(HDASS Subsystem, uint32_t Channel, double CutOff) {
    return QZ_GUARDED([&]() -> ECODE {
        return Change(Subsystem, [&](TSubsystem&, TSettings& st, const TSubsystemSpec& spec) {
            if (Channel >= st.Filters.size()) return QZBADCHANNEL;
            // The value as asked is stored, which may differ from the list's entry within the
            // tolerance of Near.
            if (!InList(spec.Filters, CutOff)) return QZBADFILTER;
            st.Filters[Channel] = CutOff;
            return QZNOERROR;
        });
    });
}

ECODE qzDaGetChannelFilter(HDASS Subsystem, uint32_t Channel, double& CutOff) {
    return QZ_GUARDED([&]() -> ECODE {
        return Change(Subsystem, [&](TSubsystem&, TSettings& st, const TSubsystemSpec&) {
            if (Channel >= st.Filters.size()) return QZBADCHANNEL;
            CutOff = st.Filters[Channel];
            return QZNOERROR;
        });
    });
}

ECODE qzDaSetMultiscanCount(HDASS Subsystem, uint32_t Count) {
    return QZ_GUARDED([&]() -> ECODE {
        return WriteSetting(Subsystem, &TSettings::Multiscan, Count, QZBADMULTISCAN,
                            [&](const TSubsystemSpec&) { return Count >= 1; });
    });
}

ECODE qzDaGetMultiscanCount(HDASS Subsystem, uint32_t& Count) {
    return QZ_GUARDED([&]() -> ECODE {
        return ReadSetting(Subsystem, &TSettings::Multiscan, Count);
    });
}

ECODE qzDaSetTriggeredScanUsage(HDASS Subsystem, bool Use) {
    return QZ_GUARDED([&]() -> ECODE {
        // Switching off is accepted on any board; only switching on needs the capability.
        return WriteSetting(Subsystem, &TSettings::TriggeredScan, Use, QZNOTRIGSCAN,
                            [&](const TSubsystemSpec& spec) { return !Use || spec.Has(QZSSC_SUP_TRIGSCAN); });
    });
}

ECODE qzDaGetTriggeredScanUsage(HDASS Subsystem, bool& Use) {
    return QZ_GUARDED([&]() -> ECODE {
        return ReadSetting(Subsystem, &TSettings::TriggeredScan, Use);
    });
}

ECODE qzDaSetChannelListSize(HDASS Subsystem, uint32_t Size) {
    return QZ_GUARDED([&]() -> ECODE {
        // On a board with a depth of 16, sizes from 1 to 16 pass, while 0 and 17 are refused.
        return WriteSetting(Subsystem, &TSettings::ListSize, Size, QZBADLISTSIZE,
                            [&](const TSubsystemSpec& spec) { return Size >= 1 && Size <= Depth(spec); });
    });
}

ECODE qzDaGetChannelListSize(HDASS Subsystem, uint32_t& Size) {
    return QZ_GUARDED([&]() -> ECODE {
        return ReadSetting(Subsystem, &TSettings::ListSize, Size);
    });
}

ECODE qzDaSetChannelListEntry(HDASS Subsystem, uint32_t Entry, uint32_t Channel) {
    return QZ_GUARDED([&]() -> ECODE {
        return Change(Subsystem, [&](TSubsystem&, TSettings& st, const TSubsystemSpec& spec) {
            // The bound is the depth and not the current list size, so the host may fill the
            // entries before it enlarges the list.
            if (Entry >= st.List.size()) return QZBADLISTENTRY;
            if (Channel >= ChannelCount(spec)) return QZBADCHANNEL;
            st.List[Entry].Channel = Channel;
            return QZNOERROR;
        });
    });
}

ECODE qzDaGetChannelListEntry(HDASS Subsystem, uint32_t Entry, uint32_t& Channel) {
    return QZ_GUARDED([&]() -> ECODE {
        return Change(Subsystem, [&](TSubsystem&, TSettings& st, const TSubsystemSpec&) {
            if (Entry >= st.List.size()) return QZBADLISTENTRY;
            Channel = st.List[Entry].Channel;
            return QZNOERROR;
        });
    });
}

ECODE qzDaSetChannelListEntryInhibit(HDASS Subsystem, uint32_t Entry, bool Inhibit) {
    return QZ_GUARDED([&]() -> ECODE {
        return Change(Subsystem, [&](TSubsystem&, TSettings& st, const TSubsystemSpec& spec) {
            if (!spec.Has(QZSSC_SUP_CHANNELLIST_INHIBIT)) return QZNOINHIBIT;
            if (Entry >= st.List.size()) return QZBADLISTENTRY;
            st.List[Entry].Inhibit = Inhibit;
            return QZNOERROR;
        });
    });
}

ECODE qzDaGetChannelListEntryInhibit(HDASS Subsystem, uint32_t Entry, bool& Inhibit) {
    return QZ_GUARDED([&]() -> ECODE {
        return Change(Subsystem, [&](TSubsystem&, TSettings& st, const TSubsystemSpec& spec) {
            if (!spec.Has(QZSSC_SUP_CHANNELLIST_INHIBIT)) return QZNOINHIBIT;
            if (Entry >= st.List.size()) return QZBADLISTENTRY;
            Inhibit = st.List[Entry].Inhibit;
            return QZNOERROR;
        });
    });
}

ECODE qzDaSetGainListEntry(HDASS Subsystem, uint32_t Entry, double Gain) {
    return QZ_GUARDED([&]() -> ECODE {
        return Change(Subsystem, [&](TSubsystem&, TSettings& st, const TSubsystemSpec& spec) {
            if (!spec.Has(QZSSC_SUP_PROGRAMGAIN)) return QZNOPROGRAMGAIN;
            if (Entry >= st.List.size()) return QZBADLISTENTRY;
            // The gain must be one of the board's list, within the tolerance of Near; anything
            // else leaves the entry as it was.
            if (!InList(spec.Gains, Gain)) return QZBADGAIN;
            st.List[Entry].Gain = Gain;
            return QZNOERROR;
        });
    });
}

ECODE qzDaGetGainListEntry(HDASS Subsystem, uint32_t Entry, double& Gain) {
    return QZ_GUARDED([&]() -> ECODE {
        return Change(Subsystem, [&](TSubsystem&, TSettings& st, const TSubsystemSpec&) {
            // Reading needs no programmable gain: on a board without it the setter refuses each
            // change, so the answer is the default of 1.
            if (Entry >= st.List.size()) return QZBADLISTENTRY;
            Gain = st.List[Entry].Gain;
            return QZNOERROR;
        });
    });
}

ECODE qzDaConfig(HDASS Subsystem) {
    return QZ_GUARDED([&]() -> ECODE {
        return Change(Subsystem, [&](TSubsystem& s, TSettings& st, const TSubsystemSpec& spec) {
            // Settings take effect as they are set, so there is nothing to apply here. The call
            // only tells ahead whether the clock would be refused; qzDaStart repeats that check
            // and does not depend on this call.
            if (s.State != stIdle) return QZALREADYRUNNING;
            return ContinuousClockRefused(spec, st) ? QZBADFREQUENCY : QZNOERROR;
        });
    });
}

// ---------------------------------------------------------------------------------------------
// Buffer queue and running

ECODE qzDaPutBuffer(HDASS Subsystem, HBUF Buffer) {
    return QZ_GUARDED([&]() -> ECODE {
        return Change(Subsystem, [&](TSubsystem& s, TSettings&, const TSubsystemSpec&) {
            acqsim::TBufferView view;
            // Looking the buffer up first tells an unknown handle, QZBADBUFFER, from one that is
            // already held, QZBUFFERINUSE.
            if (!acqsim::ViewBuffer(Buffer, view)) return QZBADBUFFER;
            if (!acqsim::HoldBuffer(Buffer)) return QZBUFFERINUSE;
            // Reset only after the hold has succeeded; otherwise a second attempt to queue a
            // buffer being filled would wipe its count.
            acqsim::SetValidSamples(Buffer, 0);
            s.Queue.push_back(Buffer);
            // Buffers may be added during a run; the wake-up makes the thread take the new one
            // into account at once.
            s.Wake.notify_all();
            return QZNOERROR;
        });
    });
}

ECODE qzDaGetBuffer(HDASS Subsystem, HBUF& Buffer) {
    return QZ_GUARDED([&]() -> ECODE {
        Buffer = 0;
        return Change(Subsystem, [&](TSubsystem& s, TSettings&, const TSubsystemSpec&) {
            // Nothing ready is not an error: the call then returns QZNOERROR with a handle of 0,
            // so the host has to test the handle.
            if (!s.Filled.empty()) {
                Buffer = s.Filled.front();
                s.Filled.pop_front();
                // From here on the host may queue the buffer again or free it.
                acqsim::ReleaseBuffer(Buffer);
            }
            return QZNOERROR;
        });
    });
}

ECODE qzDaFlushBuffers(HDASS Subsystem) {
    return QZ_GUARDED([&]() -> ECODE {
        return Change(Subsystem, [&](TSubsystem& s, TSettings&, const TSubsystemSpec&) {
            // During a run the thread may be writing to the front buffer without the lock, so the
            // queue must not be taken from it.
            if (s.State != stIdle) return QZALREADYRUNNING;
            // Appended behind the filled ones, which keeps the order of the samples. The buffers
            // stay held until qzDaGetBuffer hands them out, and their valid count tells how far
            // each was filled, possibly 0.
            s.Filled.insert(s.Filled.end(), s.Queue.begin(), s.Queue.end());
            s.Queue.clear();
            return QZNOERROR;
        });
    });
}

ECODE qzDaSetWndHandle(HDASS Subsystem, HWND Window, LPARAM Context) {
    return QZ_GUARDED([&]() -> ECODE {
        return Change(Subsystem, [&](TSubsystem& s, TSettings&, const TSubsystemSpec&) {
            // A null window is accepted and switches the messages off. The context comes back
            // unchanged as the second parameter of each message.
            if (Window && !IsWindow(Window)) return QZBADWINDOW;
            s.Window = Window;
            s.Context = Context;
            return QZNOERROR;
        });
    });
}

ECODE qzDaStart(HDASS Subsystem) {
    return QZ_GUARDED([&]() -> ECODE {
        TGuard g(Driver().Lock);
        auto s = Find(Subsystem);
        if (!s) return QZBADSUBSYSTEM;
        if (s->State == stIdle) JoinWorker(*s, g);  // a thread that has ended
        // Tested again after the join, since the lock was open meanwhile and another thread may
        // have started the subsystem.
        if (s->State != stIdle) return QZALREADYRUNNING;
        if (s->Spec.Type != QZSS_AD) return QZNOTSUPPORTED;
        if (s->Settings.DataFlow != QZ_DF_CONTINUOUS) return QZWRONGDATAFLOW;
        if (s->Queue.empty()) return QZNOBUFFERS;
        for (HBUF b : s->Queue) {
            acqsim::TBufferView view;
            // A sample of more than 16 bits does not fit into two bytes: 24 bits are refused for
            // such a buffer, 16 are accepted.
            if (acqsim::ViewBuffer(b, view) && view.Width == 2 && s->Settings.Resolution > 16) return QZBADBUFFERWIDTH;
        }
        if (ContinuousClockRefused(s->Spec, s->Settings)) return QZBADFREQUENCY;
        s->State = stRunning;
        // Left set by an earlier abort, this would end the new thread on its first pass.
        s->AbortRequested = false;
        try {
            s->Worker = StartAcquisition(s, MakeRun(*s));
        } catch (const std::system_error&) {
            // The start is taken back while the lock is still held, so no other call sees a run
            // that has no thread. The buffers stay queued and the start can be tried again.
            s->State = stIdle;
            return QZNOTHREAD;
        }
        return QZNOERROR;
    });
}

ECODE qzDaStop(HDASS Subsystem) {
    return QZ_GUARDED([&]() -> ECODE {
        TGuard g(Driver().Lock);
        auto s = Find(Subsystem);
        if (!s) return QZBADSUBSYSTEM;
        // Stopping an idle subsystem is no error: the state stays as it is and only a thread that
        // has ended is joined.
        if (s->State == stRunning) s->State = stStopping;
        s->Wake.notify_all();
        // The thread ends with the buffer it completes, so the subsystem is free for a start at once.
        JoinWorker(*s, g);
        return QZNOERROR;
    });
}

ECODE qzDaAbort(HDASS Subsystem) {
    return QZ_GUARDED([&]() -> ECODE {
        TGuard g(Driver().Lock);
        auto s = Find(Subsystem);
        if (!s) return QZBADSUBSYSTEM;
        // In contrast to a stop, the front buffer is left partly filled and no message is posted.
        // The buffers remain with the subsystem until they are flushed and fetched or the
        // subsystem is released.
        EndAcquisition(*s, g);
        return QZNOERROR;
    });
}

ECODE qzDaGetSingleValue(HDASS Subsystem, int32_t& Value, uint32_t Channel, double Gain) {
    return QZ_GUARDED([&]() -> ECODE {
        return Change(Subsystem, [&](TSubsystem& s, TSettings& st, const TSubsystemSpec& spec) {
            if (spec.Type != QZSS_AD) return QZNOTSUPPORTED;
            if (!spec.Has(QZSSC_SUP_SINGLEVALUE)) return QZNOSINGLEVALUE;
            if (st.DataFlow != QZ_DF_SINGLEVALUE) return QZWRONGDATAFLOW;
            if (Channel >= ChannelCount(spec)) return QZBADCHANNEL;
            if (!std::isfinite(Gain)) return QZBADGAIN;
            // A gain of 0 stands for 1. This has to happen before the list is searched, as 0
            // itself would be looked up there.
            if (Gain == 0.0) Gain = 1.0;
            // Without programmable gain any finite gain is let through, and MakeEntry then samples
            // with 1.
            if (spec.Has(QZSSC_SUP_PROGRAMGAIN) && !InList(spec.Gains, Gain)) return QZBADGAIN;
            TRun run;
            run.TwosComplement = st.Encoding == QZ_ENC_2SCOMP;
            run.Bits = st.Resolution;
            const TRun::TEntry entry = MakeEntry(s, Channel, Gain);
            // Signals are functions of time, so the value read depends on how long the subsystem
            // has been open.
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - s.Opened).count();
            Value = static_cast<int32_t>(acqsim::Code(run, entry, entry.Signal.Value(seconds)));
            return QZNOERROR;
        });
    }, Subsystem, Channel, 0, Gain);
}

ECODE qzDaPutSingleValue(HDASS Subsystem, int32_t Value, uint32_t Channel, double Gain) {
    return QZ_GUARDED([&]() -> ECODE {
        return Change(Subsystem, [&](TSubsystem&, TSettings& st, const TSubsystemSpec& spec) {
            if (spec.Type != QZSS_DOUT) return QZNOTSUPPORTED;
            if (!spec.Has(QZSSC_SUP_SINGLEVALUE)) return QZNOSINGLEVALUE;
            if (st.DataFlow != QZ_DF_SINGLEVALUE) return QZWRONGDATAFLOW;
            if (Channel >= st.Outputs.size()) return QZBADCHANNEL;
            // Negative values become large unsigned ones: -1 turns into 32 set bits and is
            // therefore refused at any resolution below 32.
            const uint32_t bits = static_cast<uint32_t>(Value);
            // No bit may be set above the resolution: with 8 bits, 255 passes, while 256 leaves 1
            // after the shift and is refused. The test against 32 comes first because shifting a
            // 32-bit value by 32 or more is undefined.
            if (st.Resolution < 32 && bits >> st.Resolution != 0) return QZBADOUTPUTVALUE;
            st.Outputs[Channel] = bits;
            return QZNOERROR;
        });
    }, Subsystem, Channel, Value, Gain);
}

// ---------------------------------------------------------------------------------------------
// Controls for tests

ECODE AcqSimGetQueue(HDASS Subsystem, TAcqSimQueue& Queue) {
    // Taken in one go under the lock, so the counts and the state belong to the same moment.
    // Running is also true while a stop is completing its buffer, and Width is 0 when nothing is
    // queued.
    return Change(Subsystem, [&](TSubsystem& s, TSettings&, const TSubsystemSpec&) {
        Queue.Queued = static_cast<uint32_t>(s.Queue.size());
        Queue.Filled = static_cast<uint32_t>(s.Filled.size());
        acqsim::TBufferView head;
        Queue.Width = !s.Queue.empty() && acqsim::ViewBuffer(s.Queue.front(), head) ? head.Width : 0;
        Queue.Running = s.State != stIdle;
        return QZNOERROR;
    });
}

uint32_t AcqSimOpenBoardCount() {
    std::lock_guard<std::mutex> g(Driver().Lock);
    return static_cast<uint32_t>(Driver().Boards.size());
}

uint32_t AcqSimOpenSubsystemCount() {
    std::lock_guard<std::mutex> g(Driver().Lock);
    return static_cast<uint32_t>(Driver().Subsystems.size());
}

void AcqSimReset() {
    // Has to come first: a driver thread kept waiting at the fill gate could not end, and the
    // release below waits for it.
    AcqSimHoldFills(false);
    auto& d = Driver();
    {
        // The loop asks for the first subsystem anew each time, because a release erases its entry
        // and opens the lock while it waits.
        TGuard g(d.Lock);
        while (!d.Subsystems.empty()) ReleaseSubsystem(d.Subsystems.begin()->second, g);
        d.Boards.clear();
    }
    // Only now, when no subsystem is left whose thread could write to a buffer or whose queues
    // hold one.
    acqsim::FreeAllBuffers();
    acqsim::ForgetBoardFileProblem();
    AcqSimClearFailures();
    AcqSimRecordCalls(false);
}

// Uses the name StartAcquisition asks for. The status given here only has to differ from
// QZNOERROR: the start turns the failure into an exception and then reports QZNOTHREAD itself.
void AcqSimFailDriverThread(int Count) { AcqSimFailCall(DriverThreadCall, QZNOTHREAD, Count); }
