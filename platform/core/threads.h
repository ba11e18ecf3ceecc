#pragma once
// Threads and their synchronisation objects: TThread, TEvent, the re-entrant TCriticalSection and
// the locked list TThreadList.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/core/classes.h"
#include "platform/core/object.h"
#include "platform/core/types.h"

// Wait without a time limit.
constexpr uint32_t INFINITE = 0xFFFFFFFFu;

enum TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError };

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// A lock that the thread holding it may take again; each Enter needs its Leave.
class TCriticalSection : public TObject {
    QV_CLASS(TCriticalSection, TObject)
public:
    void Enter() { FMutex.lock(); }
    void Leave() { FMutex.unlock(); }
    void Acquire() { Enter(); }
    void Release() { Leave(); }
    bool TryEnter() { return FMutex.try_lock(); }

private:
    std::recursive_mutex FMutex;
};

// A list of pointers behind a lock: LockList takes the lock and answers the list, UnlockList gives
// the lock back; the thread holding it may take it again. Add, Remove and Clear lock for themselves.
class TThreadList : public TObject {
    QV_CLASS(TThreadList, TObject)
public:
    TList* LockList();
    void UnlockList();
    void Add(void* Item);  // an item already in the list is not added twice
    void Remove(void* Item);
    void Clear();

private:
    TCriticalSection FLock;
    TList FList;
};

// An event that is either manual-reset (stays signalled until ResetEvent) or auto-reset (one
// successful wait clears it again).
class TEvent : public TObject {
    QV_CLASS(TEvent, TObject)
public:
    explicit TEvent(bool manualReset = true, bool initialState = false);

    void SetEvent();
    void ResetEvent();
    // Waits up to timeout milliseconds (INFINITE: no limit).
    TWaitResult WaitFor(uint32_t timeout = INFINITE);

private:
    const bool FManualReset;
    bool FSignaled;
    std::mutex FMutex;
    std::condition_variable FCondition;
};

// A thread whose body is Execute. Created suspended, it runs after Start (or Resume). Created not
// suspended, it starts in AfterConstruction, once the derived object is complete: make it with
// New<T>(...).
// A subclass whose Execute uses its own members stops the thread in its destructor
// (Terminate(); WaitFor();), since those members are gone by the time ~TThread runs.
class TThread : public TObject {
    QV_CLASS(TThread, TObject)
public:
    explicit TThread(bool createSuspended = true);
    ~TThread() override;

    void AfterConstruction() override;

    void Start();   // raises EThread when already started
    void Resume();  // starts a thread that was not started yet; nothing otherwise
    // Asks the thread to end: Terminated becomes true, then TerminatedSet runs (a thread that
    // sleeps on an event of its own sets it there).
    void Terminate();
    bool Terminated() const { return FTerminated; }
    bool Finished() const { return FFinished; }
    bool Started() const { return FStarted; }
    // Waits until the thread has ended (Execute and OnTerminate done) and returns ReturnValue.
    // On the main thread it keeps running synchronized calls while it waits.
    int WaitFor();

    bool FreeOnTerminate() const { return FFreeOnTerminate; }
    void SetFreeOnTerminate(bool value) { FFreeOnTerminate = value; }
    int ReturnValue() const { return FReturnValue; }
    // Applied as the thread's nice value when the system allows it (raising the priority usually
    // needs privileges); kept either way.
    TThreadPriority Priority() const { return FPriority; }
    void SetPriority(TThreadPriority value);
    // What escaped Execute, or null.
    std::exception_ptr FatalException() const { return FFatalException; }

    // Called on the main thread (through Synchronize) after Execute returned.
    TNotifyEvent OnTerminate;

    // Runs method on the main thread and waits for it; on the main thread it runs at once.
    static void Synchronize(const std::function<void()>& method);

protected:
    virtual void Execute() = 0;
    virtual void DoTerminate();
    virtual void TerminatedSet() {}
    void SetReturnValue(int value) { FReturnValue = value; }

private:
    void Launch();  // with FMutex held
    void Run();
    void ApplyPriority();

    bool FCreateSuspended;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    std::atomic<bool> FFreeOnTerminate{false};
    std::atomic<int> FReturnValue{0};
    std::atomic<TThreadPriority> FPriority{tpNormal};
    std::atomic<int> FKernelId{0};  // the thread's id for the scheduler, 0 until it runs
    std::exception_ptr FFatalException;
    std::thread FThread;
    std::atomic<bool> FStarted{false};
    std::atomic<bool> FDone{false};  // Run has finished with the object; set under FMutex
    std::mutex FMutex;
    std::condition_variable FDoneCondition;
};

// The main thread runs calls queued by TThread::Synchronize here (the message loop calls it).
// Returns true when it ran at least one. Only the main thread may call it.
bool CheckSynchronize();
// Called from the queuing thread after a call was queued, so a sleeping message loop wakes up.
void SetWakeMainThread(std::function<void()> wake);
bool IsMainThread();
