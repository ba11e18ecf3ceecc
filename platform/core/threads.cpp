/*
 * Builds threads, events and a locked list on the standard library, with a queue that carries
 * calls to the main thread. Synchronize queues a request that lives on its caller's stack and
 * blocks until CheckSynchronize has run it on the main thread. A started thread passes through
 * Run, Execute and DoTerminate before FDone is set, which is what WaitFor waits for. On the main
 * thread WaitFor also serves the queue, as the ending thread may itself be blocked there by its
 * OnTerminate call.
 */
#include "platform/core/threads.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <deque>

#include "platform/core/exception.h"

namespace {

// The thread that loaded the library is the main (user-interface) thread.
const std::thread::id MainThreadId = std::this_thread::get_id();

// Done is guarded by the queue's mutex. Once it is true the waiting caller may return, and the
// request is gone.
struct TSyncRequest {
    std::function<void()> Method;
    bool Done = false;
    std::exception_ptr Error;
};

// Calls queued for the main thread; the same condition also wakes a main thread blocked in WaitFor.
struct TSyncQueue {
    std::mutex Mutex;
    std::condition_variable Changed;
    std::deque<TSyncRequest*> Pending;
    std::function<void()> Wake;
};

// Built on first use, so it is ready even for calls made while other globals are being set up.
TSyncQueue& SyncQueue() {
    static TSyncQueue queue;
    return queue;
}

}  // namespace

bool IsMainThread() { return std::this_thread::get_id() == MainThreadId; }

// The hook is called on the thread that asks for a Synchronize, not on the main thread.
void SetWakeMainThread(std::function<void()> wake) {
    TSyncQueue& q = SyncQueue();
    std::lock_guard lock(q.Mutex);
    q.Wake = std::move(wake);
}

bool CheckSynchronize() {
    if (!IsMainThread())
        throw EThread("CheckSynchronize called from a thread other than the main thread");
    TSyncQueue& q = SyncQueue();
    bool ran = false;
    for (;;) {
        TSyncRequest* request;
        {
            std::lock_guard lock(q.Mutex);
            if (q.Pending.empty())
                return ran;
            request = q.Pending.front();
            q.Pending.pop_front();
        }
        try {
            // Runs without the queue's lock, so the method may take its time and other threads can
            // go on queueing.
            request->Method();
        } catch (...) {
            request->Error = std::current_exception();
        }
        ran = true;
        {
            std::lock_guard lock(q.Mutex);
            request->Done = true;
        }
        // Wakes all, since callers of Synchronize and a main thread in WaitFor share this
        // condition. The request must not be touched any more.
        q.Changed.notify_all();
    }
}

// ---------------------------------------------------------------------------------------------------
// TEvent

TEvent::TEvent(bool manualReset, bool initialState) : FManualReset(manualReset), FSignaled(initialState) {}

// Notified under the lock: a waiter that sees the event signalled may free it as soon as its wait
// returns, so the setter must not touch the event after unlocking.
void TEvent::SetEvent() {
    std::lock_guard lock(FMutex);
    FSignaled = true;
    if (FManualReset)
        FCondition.notify_all();
    else
        FCondition.notify_one();
}

void TEvent::ResetEvent() {
    std::lock_guard lock(FMutex);
    FSignaled = false;
}

TWaitResult TEvent::WaitFor(uint32_t timeout) {
    std::unique_lock lock(FMutex);
    auto signaled = [this] { return FSignaled; };
    if (timeout == INFINITE)
        FCondition.wait(lock, signaled);
    else if (!FCondition.wait_for(lock, std::chrono::milliseconds(timeout), signaled))
        return wrTimeout;
    // Cleared under the same lock that saw the signal, so one signal lets one waiter through.
    if (!FManualReset)
        FSignaled = false;
    return wrSignaled;
}

// ---------------------------------------------------------------------------------------------------
// TThread

TThread::TThread(bool createSuspended) : FCreateSuspended(createSuspended) {}

TThread::~TThread() {
    if (!FThread.joinable())
        return;
    if (FThread.get_id() == std::this_thread::get_id()) {
        // FreeOnTerminate: the thread frees its own object on its way out.
        FThread.detach();
        return;
    }
    Terminate();
    // A bare join on the main thread would hang if the thread is waiting for its OnTerminate call
    // to be run; WaitFor runs it.
    WaitFor();
    // Run still uses members to notify after FDone is set, so the object must stay until Run has
    // returned.
    FThread.join();
}

void TThread::AfterConstruction() {
    if (!FCreateSuspended)
        Start();
}

void TThread::Start() {
    // Held until FThread is stored; Run passes through the same lock before it goes on.
    std::lock_guard lock(FMutex);
    if (FStarted)
        throw EThread("Cannot call Start on a running or suspended thread");
    Launch();
}

void TThread::Resume() {
    std::lock_guard lock(FMutex);
    if (!FStarted)
        Launch();
}

void TThread::Launch() {
    FStarted = true;
    FThread = std::thread([this] { Run(); });
}

void TThread::Terminate() {
    // The flag comes first, so a thread woken by TerminatedSet finds it set.
    FTerminated = true;
    TerminatedSet();
}

void TThread::SetPriority(TThreadPriority value) {
    FPriority = value;
    ApplyPriority();
}

void TThread::ApplyPriority() {
    // Indexed by the priority: a lower nice value means more processor time.
    static const int niceValues[] = {19, 10, 5, 0, -5, -10, -20};
    // Zero until Run has started; Run then applies a priority that was set earlier.
    const int id = FKernelId;
    if (id != 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(id), niceValues[FPriority.load()]);  // refused is fine
}

void TThread::Run() {
    { std::lock_guard lock(FMutex); }  // Start has stored FThread
    FKernelId = static_cast<int>(gettid());
    if (FPriority != tpNormal)
        ApplyPriority();
    try {
        // A thread terminated before it got here skips Execute but still goes through DoTerminate.
        if (!Terminated())
            Execute();
    } catch (...) {
        FFatalException = std::current_exception();
    }
    // Read before the OnTerminate handler runs, so a change made there comes too late to count.
    const bool freeIt = FFreeOnTerminate;
    FFinished = true;
    try {
        DoTerminate();
    } catch (...) {
        // An exception from Execute is kept in preference to one from the handler.
        if (!FFatalException)
            FFatalException = std::current_exception();
    }
    if (freeIt) {
        // The destructor sees that it runs on this very thread and detaches; no member may be used
        // afterwards.
        delete this;
        return;
    }
    {
        std::lock_guard lock(FMutex);
        FDone = true;
    }
    FDoneCondition.notify_all();
    // A main thread blocked in WaitFor sleeps on the queue's condition.
    TSyncQueue& q = SyncQueue();
    { std::lock_guard lock(q.Mutex); }
    // FDone was set outside the queue's mutex. Passing through that mutex first means a main
    // thread that has just tested FDone is asleep by now and gets this notice.
    q.Changed.notify_all();
}

void TThread::DoTerminate() {
    if (OnTerminate)
        Synchronize([this] { OnTerminate(this); });
}

int TThread::WaitFor() {
    {
        std::lock_guard lock(FMutex);
        if (!FStarted)
            throw EThread("Thread Error: the thread was never started");
    }
    if (FThread.get_id() == std::this_thread::get_id())
        throw EThread("Thread Error: a thread cannot wait for itself");
    if (IsMainThread()) {
        TSyncQueue& q = SyncQueue();
        for (;;) {
            CheckSynchronize();
            std::unique_lock lock(q.Mutex);
            q.Changed.wait(lock, [this, &q] { return FDone.load() || !q.Pending.empty(); });
            // Leaves only with the queue empty as well, so calls queued by other threads are not
            // left waiting.
            if (FDone && q.Pending.empty())
                break;
        }
    } else {
        std::unique_lock lock(FMutex);
        FDoneCondition.wait(lock, [this] { return FDone.load(); });
    }
    return FReturnValue;
}

void TThread::Synchronize(const std::function<void()>& method) {
    if (IsMainThread()) {
        // Run directly: queued, it would wait for the very thread that is blocked here.
        method();
        return;
    }
    TSyncQueue& q = SyncQueue();
    TSyncRequest request;
    request.Method = method;
    std::function<void()> wake;
    {
        std::lock_guard lock(q.Mutex);
        q.Pending.push_back(&request);
        // Copied under the lock and called outside it, so the hook may use the queue itself.
        wake = q.Wake;
    }
    q.Changed.notify_all();
    if (wake)
        wake();
    std::unique_lock lock(q.Mutex);
    // Must not return earlier, as the queue holds a pointer to the local request.
    q.Changed.wait(lock, [&request] { return request.Done; });
    if (request.Error)
        std::rethrow_exception(request.Error);
}

// ---------------------------------------------------------------------------------------------------

TList* TThreadList::LockList() {
    // The lock stays held after the return: the same thread must call UnlockList, and the pointer
    // is for use only until then.
    FLock.Enter();
    return &FList;
}

void TThreadList::UnlockList() { FLock.Leave(); }

void TThreadList::Add(void* Item) {
    // The lock is re-entrant, so a thread that already holds the list may call this, Remove and
    // Clear.
    LockList();
    if (FList.IndexOf(Item) < 0) FList.Add(Item);
    UnlockList();
}

void TThreadList::Remove(void* Item) {
    LockList();
    FList.Remove(Item);
    UnlockList();
}

void TThreadList::Clear() {
    LockList();
    FList.Clear();
    UnlockList();
}
