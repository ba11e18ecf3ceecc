/*
 * Keeps an in-process table of windows, messages and timers and runs the loop that feeds them to
 * window procedures. All of it sits in one TQueue owned by the global Application and guarded by
 * one mutex, which is released before a window procedure runs. Any thread may post, send,
 * invalidate or set timers; these calls change the queue and wake the UI thread, where Step takes
 * one item at a time and hands it to the window's procedure. HandleMessage sleeps between items,
 * on the display when there is one and otherwise on a condition variable. Initialize names the
 * calling thread as the UI thread, and the pumping methods return at once on other threads.
 */
#include "platform/ui/application.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

#include "platform/core/debugout.h"
#include "platform/core/exception.h"
#include "platform/core/sysutils.h"
#include "platform/core/threads.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/display.h"

namespace {

struct TWindowRecord {
    std::string ClassName;
    std::string Title;
    HWND Parent = nullptr;
    // Shared, so a procedure that destroys its own window stays alive until it returns: the
    // dispatcher holds a second reference taken under the lock.
    std::shared_ptr<TWndMethod> Proc;
    bool PaintPending = false;
    int32_t Style = 0;
    int32_t ExStyle = 0;
    TLayeredAttributes Layered;
};

struct TPosted {
    HWND Wnd;
    TMessage Msg;
};

// A message sent from another thread; the sender waits on the queue's Done signal until Handled.
struct TSent {
    // The object lives on the sender's stack and the queue holds a bare pointer to it, so the
    // sender must not return before Handled is set.
    HWND Wnd;
    TMessage Msg;
    bool Handled = false;
};

struct TWindowTimer {
    HWND Wnd;
    uintptr_t Id;
    uint32_t Interval;
    uint64_t Due;
    // Pass in which the timer last fired; 0 matches no pass, since the counter is raised before
    // its first use.
    uint64_t LastPass = 0;
};

HWND HandleFromId(uintptr_t id) { return reinterpret_cast<HWND>(id); }

}  // namespace

struct TApplication::TQueue {
    std::mutex Lock;
    std::condition_variable Wake;  // the UI thread waits here for work
    std::condition_variable Done;  // senders from other threads wait here for their answer
    std::map<HWND, TWindowRecord> Windows;  // handles grow, so map order is creation order
    // Counts up without reuse, so a stale handle finds no window rather than a newer one.
    uintptr_t LastHandle = 0;
    std::deque<TPosted> Posted;
    std::deque<TSent*> Sent;
    std::vector<TWindowTimer> Timers;
    std::thread::id UIThread = std::this_thread::get_id();
    TDisplay* Display = nullptr;  // waits for the UI thread instead of Wake when set
    bool Terminated = false;
    bool SyncPending = false;  // a thread queued a synchronized call for the main thread
    // Number of the current pumping call; Step compares it with a timer's LastPass.
    uint64_t Pass = 0;
    uint64_t ClockOffset = 0;
    const std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();

    // Milliseconds since the queue was made, plus what AdvanceClock has added. The timers' Due
    // values are on this scale.
    uint64_t Now() const {
        auto real = std::chrono::steady_clock::now() - Start;
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(real).count()) +
               ClockOffset;
    }

    // Whether a message waits that Step would handle (timers aside).
    bool HasMessage() const {
        // These conditions must match what Step accepts. If this said yes to something Step
        // refuses, HandleMessage would spin instead of sleeping.
        if (!Sent.empty() || !Posted.empty()) return true;
        if (SyncPending && UIThread == std::this_thread::get_id() && IsMainThread()) return true;
        for (const auto& [wnd, rec] : Windows) {
            if (rec.PaintPending) return true;
        }
        return false;
    }

    // Ends the UI thread's wait; called under the lock.
    void Notify() {
        // The UI thread may be waiting in either place, so both are signalled. The lock is held
        // and not recursive, so the display's Wake must not call back into functions here that
        // take it.
        Wake.notify_all();
        if (Display) Display->Wake();
    }

    // The procedure of a live window, or null: called outside the lock.
    std::shared_ptr<TWndMethod> ProcOf(HWND wnd) {
        auto it = Windows.find(wnd);
        return it == Windows.end() ? nullptr : it->second.Proc;
    }
};

struct TApplicationAccess {
    static TApplication::TQueue& Queue() { return *Application->FQueue; }
};

namespace {

TApplication::TQueue& Q() { return TApplicationAccess::Queue(); }

// Must be called without the lock, because the procedure may post, send or destroy windows. An
// exception stops here and goes to HandleException, so it does not unwind the message loop. With
// no procedure the message keeps its Result, which starts at 0.
void Dispatch(const std::shared_ptr<TWndMethod>& proc, TMessage& msg) {
    if (!proc || !*proc) return;
    try {
        (*proc)(msg);
    } catch (...) {
        Application->HandleException(nullptr);
    }
}

// One step of the queue on the UI thread: a sent message, a posted one, a paint, then a due timer that
// has not fired in this pass. False when there was nothing to do.
bool Step(uint64_t pass) {
    // Each branch takes its item out, unlocks, calls out and returns. It must not go on iterating
    // Windows or Timers after the call, since a handler may have changed them.
    auto& q = Q();
    std::unique_lock<std::mutex> g(q.Lock);
    if (q.SyncPending && q.UIThread == std::this_thread::get_id() && IsMainThread()) {
        // Cleared before the call, so a request that arrives while CheckSynchronize runs sets it
        // again and gets its own step.
        q.SyncPending = false;
        g.unlock();
        CheckSynchronize();
        return true;
    }
    if (!q.Sent.empty()) {
        TSent* sent = q.Sent.front();
        q.Sent.pop_front();
        // Null when the window was destroyed after the message was queued; the sender is still
        // answered, with Result 0.
        auto proc = q.ProcOf(sent->Wnd);
        g.unlock();
        TMessage msg = sent->Msg;
        Dispatch(proc, msg);
        g.lock();
        // Written back under the lock. Once Handled is set and the lock released, the sender may
        // return and its TSent is gone, so nothing may touch it afterwards.
        sent->Msg.Result = msg.Result;
        sent->Handled = true;
        q.Done.notify_all();
        return true;
    }
    if (!q.Posted.empty()) {
        TPosted posted = q.Posted.front();
        q.Posted.pop_front();
        auto proc = q.ProcOf(posted.Wnd);
        g.unlock();
        Dispatch(proc, posted.Msg);
        return true;
    }
    for (auto& [wnd, rec] : q.Windows) {
        if (!rec.PaintPending) continue;
        // Cleared before painting, so an InvalidateWindow made during the paint leads to another
        // one.
        rec.PaintPending = false;
        auto proc = rec.Proc;
        g.unlock();
        TMessage msg{WM_PAINT, 0, 0, 0};
        Dispatch(proc, msg);
        return true;
    }
    const uint64_t now = q.Now();
    for (auto& t : q.Timers) {
        // A timer that already fired in this pass is skipped. Without this, a 1 ms timer whose
        // handler takes 5 ms would be due again each time and ProcessMessages would not end.
        if (t.Due > now || t.LastPass == pass) continue;
        t.LastPass = pass;
        // Counted from now, not from the old Due, so missed ticks do not pile up: with interval
        // 100 and Due 1000, a step at 1350 fires once and sets Due to 1450.
        t.Due = now + t.Interval;
        auto proc = q.ProcOf(t.Wnd);
        TMessage msg{WM_TIMER, t.Id, 0, 0};
        g.unlock();
        Dispatch(proc, msg);
        return true;
    }
    return false;
}

// Copies the pointer under the lock so that the display is then called without it.
TDisplay* CurrentDisplay() {
    auto& q = Q();
    std::lock_guard<std::mutex> g(q.Lock);
    return q.Display;
}

// The native events already waiting, handled one; false when there was none (or no display).
bool NativeStep() {
    TDisplay* display = CurrentDisplay();
    return display && display->WaitEvents(0);
}

}  // namespace

TApplication* Application = new TApplication();  // never freed: windows may outlive static destruction

TApplication::TApplication() : FQueue(std::make_unique<TQueue>()) {
    // Captures the queue directly because Application is still null while this constructor runs,
    // so Q() cannot be used here.
    SetWakeMainThread([queue = FQueue.get()] {
        std::lock_guard<std::mutex> g(queue->Lock);
        queue->SyncPending = true;
        queue->Notify();
    });
}

// Defined here, where TQueue is a complete type, as the unique_ptr needs to delete it.
TApplication::~TApplication() = default;

void TApplication::Initialize() {
    std::lock_guard<std::mutex> g(FQueue->Lock);
    FQueue->UIThread = std::this_thread::get_id();
}

bool TApplication::IsUIThread() const {
    std::lock_guard<std::mutex> g(FQueue->Lock);
    return FQueue->UIThread == std::this_thread::get_id();
}

void TApplication::ProcessMessages() {
    if (!IsUIThread()) return;  // the queue belongs to the UI thread
    uint64_t pass;
    {
        std::lock_guard<std::mutex> g(FQueue->Lock);
        pass = ++FQueue->Pass;
    }
    // Native events are taken when Step finds nothing; the loop ends when both come up empty.
    while (Step(pass) || NativeStep()) {
    }
}

bool TApplication::ProcessMessage() {
    if (!IsUIThread()) return false;
    uint64_t pass;
    {
        std::lock_guard<std::mutex> g(FQueue->Lock);
        // Every call is a pass of its own, so a timer that fired in the previous call may fire
        // again as soon as it is due.
        pass = ++FQueue->Pass;
    }
    return Step(pass) || NativeStep();
}

void TApplication::HandleMessage() {
    if (!IsUIThread()) return;
    for (;;) {
        if (ProcessMessage()) return;
        // Another thread may have posted since ProcessMessage looked. Checking again under the
        // lock, which Wake.wait releases atomically, keeps that wakeup from being lost.
        std::unique_lock<std::mutex> g(FQueue->Lock);
        if (FQueue->Terminated) return;
        if (FQueue->HasMessage()) continue;
        // UINT64_MAX stands for no timer at all.
        uint64_t due = UINT64_MAX;
        for (const auto& t : FQueue->Timers) due = std::min(due, t.Due);
        const uint64_t now = FQueue->Now();
        if (due <= now) continue;
        // The timeout is the time to the next timer: Due 1500 at 1200 gives 300, and no timer
        // gives -1. Longer waits are cut to INT32_MAX so the cast fits; waking early just goes
        // round the loop again.
        if (TDisplay* display = FQueue->Display) {
            // The display waits for native events, posts (its Wake) and the next timer together.
            const int timeout = due == UINT64_MAX ? -1 : static_cast<int>(std::min<uint64_t>(due - now, INT32_MAX));
            g.unlock();
            if (display->WaitEvents(timeout)) return;
            continue;
        }
        // A wakeup without work is harmless, since the loop checks everything again.
        if (due == UINT64_MAX) {
            FQueue->Wake.wait(g);
        } else {
            FQueue->Wake.wait_for(g, std::chrono::milliseconds(due - now));
        }
    }
}

void TApplication::Run() {
    while (!Terminated()) HandleMessage();
}

void TApplication::Terminate() {
    std::lock_guard<std::mutex> g(FQueue->Lock);
    FQueue->Terminated = true;
    // Wakes a sleeping HandleMessage so that it sees the flag and Run can end.
    FQueue->Notify();
}

bool TApplication::Terminated() const {
    std::lock_guard<std::mutex> g(FQueue->Lock);
    return FQueue->Terminated;
}

void TApplication::ResetTerminated() {
    std::lock_guard<std::mutex> g(FQueue->Lock);
    FQueue->Terminated = false;
}

// Must be called from within a catch block: it rethrows the current exception to learn its type,
// and does nothing when there is none. The report goes to OnException if set, else to a message
// box if there is a display, else to the debugger output.
void TApplication::HandleException(TObject* Sender) {
    auto report = [this, Sender](const Exception& e) {
        if (dynamic_cast<const EAbort*>(&e)) return;  // a silent abort is not an error
        if (OnException) {
            try {
                OnException(Sender, e);
                return;
            } catch (...) {
                // an exception handler that fails falls back to the debugger output
            }
        } else if (Display()) {
            ShowException(e);
            return;
        }
        OutputDebugString(e.Message());
    };
    if (!std::current_exception()) return;
    try {
        throw;
    } catch (const Exception& e) {
        report(e);
    } catch (const std::exception& e) {
        report(Exception(e.what()));
    } catch (...) {
        report(Exception("Unknown exception"));
    }
}

void TApplication::ShowException(const Exception& E) {
    // A box whose own painting or answer raises again would otherwise open boxes without end.
    static bool showing = false;
    std::string text = E.Message();
    if (showing) {
        OutputDebugString(text);
        return;
    }
    // Ends the text with a full stop if its last byte is above '.' (46): "Disk full" becomes "Disk
    // full.", while "Stop!" stays, '!' being 33. The unsigned cast makes non-ASCII bytes count as
    // above.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    showing = true;
    try {
        TMessageForm box(text, mtError, TMsgDlgButtons{mbOK});
        if (!Title.empty()) box.SetCaption(Title);
        box.SetPosition(poScreenCenter);
        box.ShowModal();
    } catch (...) {
        OutputDebugString(text);
    }
    // Reached on failure too, because the catch above swallows everything; otherwise one failed
    // box would suppress all later ones.
    showing = false;
}

uint64_t TApplication::TickCount() const {
    std::lock_guard<std::mutex> g(FQueue->Lock);
    return FQueue->Now();
}

// Moves the clock ahead without waiting. With a timer due at 5000 and the clock at 1000, adding
// 4000 makes it due at once; the wakeup is needed because a sleeping loop worked out its timeout
// from the old time.
void TApplication::AdvanceClock(uint32_t ms) {
    std::lock_guard<std::mutex> g(FQueue->Lock);
    FQueue->ClockOffset += ms;
    FQueue->Notify();
}

// Stores the pointer without taking ownership; the display must outlive its use here or be
// replaced first. Null returns the loop to waiting on Wake.
void SetDisplay(TDisplay* Display_) {
    auto& q = Q();
    std::lock_guard<std::mutex> g(q.Lock);
    q.Display = Display_;
}

TDisplay* Display() { return CurrentDisplay(); }

HWND CreateWindowHandle(const std::string& className, const std::string& title, HWND parent,
                        TWndMethod wndProc) {
    auto& q = Q();
    std::lock_guard<std::mutex> g(q.Lock);
    // Raised first, so the first handle is 1 and null can mean no window.
    HWND wnd = HandleFromId(++q.LastHandle);
    TWindowRecord rec;
    rec.ClassName = className;
    rec.Title = title;
    rec.Parent = parent;
    rec.Proc = std::make_shared<TWndMethod>(std::move(wndProc));
    q.Windows.emplace(wnd, std::move(rec));
    return wnd;
}

// Does nothing for an unknown handle. Timers and posted messages go with the window, but sent ones
// stay queued because their senders are waiting for an answer. Child windows are not destroyed.
void DestroyWindowHandle(HWND wnd) {
    auto& q = Q();
    std::shared_ptr<TWndMethod> proc;  // released after the lock: it may own captured state
    std::lock_guard<std::mutex> g(q.Lock);
    auto it = q.Windows.find(wnd);
    if (it == q.Windows.end()) return;
    proc = std::move(it->second.Proc);
    q.Windows.erase(it);
    std::erase_if(q.Timers, [wnd](const TWindowTimer& t) { return t.Wnd == wnd; });
    std::erase_if(q.Posted, [wnd](const TPosted& p) { return p.Wnd == wnd; });
}

bool IsWindow(HWND wnd) {
    auto& q = Q();
    std::lock_guard<std::mutex> g(q.Lock);
    return q.Windows.count(wnd) != 0;
}

// Returns the earliest created match among windows without a parent. An empty class name or title
// matches anything.
HWND FindWindow(const std::string& className, const std::string& title) {
    auto& q = Q();
    std::lock_guard<std::mutex> g(q.Lock);
    for (const auto& [wnd, rec] : q.Windows) {
        if (rec.Parent) continue;
        if (!className.empty() && !SameText(rec.ClassName, className)) continue;
        if (!title.empty() && rec.Title != title) continue;
        return wnd;
    }
    return nullptr;
}

HWND GetParent(HWND wnd) {
    auto& q = Q();
    std::lock_guard<std::mutex> g(q.Lock);
    auto it = q.Windows.find(wnd);
    return it == q.Windows.end() ? nullptr : it->second.Parent;
}

void SetWindowParent(HWND wnd, HWND parent) {
    auto& q = Q();
    std::lock_guard<std::mutex> g(q.Lock);
    auto it = q.Windows.find(wnd);
    if (it != q.Windows.end()) it->second.Parent = parent;
}

std::string GetClassName(HWND wnd) {
    auto& q = Q();
    std::lock_guard<std::mutex> g(q.Lock);
    auto it = q.Windows.find(wnd);
    return it == q.Windows.end() ? std::string() : it->second.ClassName;
}

std::string GetWindowText(HWND wnd) {
    auto& q = Q();
    std::lock_guard<std::mutex> g(q.Lock);
    auto it = q.Windows.find(wnd);
    return it == q.Windows.end() ? std::string() : it->second.Title;
}

void SetWindowText(HWND wnd, const std::string& title) {
    auto& q = Q();
    std::lock_guard<std::mutex> g(q.Lock);
    auto it = q.Windows.find(wnd);
    if (it != q.Windows.end()) it->second.Title = title;
}

std::vector<HWND> TopLevelWindows() {
    auto& q = Q();
    std::lock_guard<std::mutex> g(q.Lock);
    std::vector<HWND> result;
    for (const auto& [wnd, rec] : q.Windows) {
        if (!rec.Parent) result.push_back(wnd);
    }
    return result;
}

// 0 is the answer for an unknown window or index as well as for a value that is 0.
int32_t GetWindowLong(HWND wnd, int index) {
    auto& q = Q();
    std::lock_guard<std::mutex> g(q.Lock);
    auto it = q.Windows.find(wnd);
    if (it == q.Windows.end()) return 0;
    if (index == GWL_STYLE) return it->second.Style;
    if (index == GWL_EXSTYLE) return it->second.ExStyle;
    return 0;
}

int32_t SetWindowLong(HWND wnd, int index, int32_t value) {
    auto& q = Q();
    std::lock_guard<std::mutex> g(q.Lock);
    auto it = q.Windows.find(wnd);
    if (it == q.Windows.end()) return 0;
    int32_t* field = index == GWL_STYLE ? &it->second.Style : index == GWL_EXSTYLE ? &it->second.ExStyle : nullptr;
    if (!field) return 0;
    const int32_t old = *field;
    *field = value;
    return old;
}

// Returns whether the window was disabled before the call, not whether the call succeeded. An
// unknown handle reads as style 0, so the result is false and nothing is stored.
bool EnableWindow(HWND wnd, bool enable) {
    const int32_t style = GetWindowLong(wnd, GWL_STYLE);
    SetWindowLong(wnd, GWL_STYLE, enable ? style & ~WS_DISABLED : style | WS_DISABLED);
    return (style & WS_DISABLED) != 0;
}

bool IsWindowEnabled(HWND wnd) { return IsWindow(wnd) && (GetWindowLong(wnd, GWL_STYLE) & WS_DISABLED) == 0; }

bool SetLayeredWindowAttributes(HWND wnd, uint32_t colorKey, uint8_t alpha, uint32_t flags) {
    auto& q = Q();
    std::lock_guard<std::mutex> g(q.Lock);
    auto it = q.Windows.find(wnd);
    // The window must already have WS_EX_LAYERED, set through SetWindowLong, or the call is
    // refused.
    if (it == q.Windows.end() || !(it->second.ExStyle & WS_EX_LAYERED)) return false;
    it->second.Layered = TLayeredAttributes{colorKey, alpha, flags};
    return true;
}

bool GetLayeredWindowAttributes(HWND wnd, TLayeredAttributes& attributes) {
    auto& q = Q();
    std::lock_guard<std::mutex> g(q.Lock);
    auto it = q.Windows.find(wnd);
    if (it == q.Windows.end() || !(it->second.ExStyle & WS_EX_LAYERED)) return false;
    attributes = it->second.Layered;
    return true;
}

// On the UI thread this calls the procedure directly, ahead of anything posted. From another
// thread it blocks until the UI thread pumps messages, so the caller must not hold a lock the UI
// thread needs.
LRESULT SendMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto& q = Q();
    std::unique_lock<std::mutex> g(q.Lock);
    if (q.UIThread == std::this_thread::get_id()) {
        auto proc = q.ProcOf(wnd);
        g.unlock();
        TMessage m{msg, wParam, lParam, 0};
        Dispatch(proc, m);
        return m.Result;
    }
    if (!q.Windows.count(wnd)) return 0;
    TSent sent{wnd, TMessage{msg, wParam, lParam, 0}};
    q.Sent.push_back(&sent);
    q.Notify();
    // Done is shared by all waiting senders, so each one checks its own flag on waking.
    q.Done.wait(g, [&sent] { return sent.Handled; });
    return sent.Msg.Result;
}

// Does not wait, and whatever Result the procedure sets is dropped. False means the window does
// not exist.
bool PostMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto& q = Q();
    std::lock_guard<std::mutex> g(q.Lock);
    if (!q.Windows.count(wnd)) return false;
    q.Posted.push_back(TPosted{wnd, TMessage{msg, wParam, lParam, 0}});
    q.Notify();
    return true;
}

void InvalidateWindow(HWND wnd) {
    auto& q = Q();
    std::lock_guard<std::mutex> g(q.Lock);
    auto it = q.Windows.find(wnd);
    if (it == q.Windows.end()) return;
    // A flag, not a queued message, so several invalidations before the next paint give one
    // WM_PAINT, handled after sent and posted messages.
    it->second.PaintPending = true;
    q.Notify();
}

void ValidateWindow(HWND wnd) {
    auto& q = Q();
    std::lock_guard<std::mutex> g(q.Lock);
    auto it = q.Windows.find(wnd);
    if (it != q.Windows.end()) it->second.PaintPending = false;
}

void SetTimer(HWND wnd, uintptr_t id, uint32_t intervalMs) {
    auto& q = Q();
    std::lock_guard<std::mutex> g(q.Lock);
    if (!q.Windows.count(wnd)) return;
    // At least 1 ms; a timer with interval 0 would be due all the time and the loop would not
    // sleep.
    const uint32_t interval = std::max<uint32_t>(intervalMs, 1);
    const uint64_t due = q.Now() + interval;
    for (auto& t : q.Timers) {
        // Setting an existing id of the same window restarts it: 200 ms set at 1000 and again at
        // 1150 fires at 1350, not 1200.
        if (t.Wnd == wnd && t.Id == id) {
            t.Interval = interval;
            t.Due = due;
            return;
        }
    }
    q.Timers.push_back(TWindowTimer{wnd, id, interval, due});
    q.Notify();
}

// WM_TIMER is made when Step fires the timer and is not queued beforehand, so no tick is left
// waiting after this.
void KillTimer(HWND wnd, uintptr_t id) {
    auto& q = Q();
    std::lock_guard<std::mutex> g(q.Lock);
    std::erase_if(q.Timers, [wnd, id](const TWindowTimer& t) { return t.Wnd == wnd && t.Id == id; });
}

// The window has no parent, so TopLevelWindows and FindWindow see it too.
HWND AllocateHWnd(TWndMethod method) { return CreateWindowHandle("TPUtilWindow", "", nullptr, std::move(method)); }

void DeallocateHWnd(HWND wnd) { DestroyWindowHandle(wnd); }
