/*
 * Checks locks, events, threads and the pointer list by running real threads against them,
 * ordering the steps with joins, events and polled atomics. The small thread classes loop until
 * told to stop, throw, or report their own destruction. A test that expects a return value first
 * waits until Execute is under way, then calls Terminate and WaitFor. The tests must run on the
 * main thread, because CheckSynchronize throws on another one.
 */
#include "platform/core/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/core/exception.h"

namespace {

using namespace std::chrono_literals;

class TCountingThread : public TThread {
public:
    explicit TCountingThread(bool createSuspended, TEvent* go = nullptr)
        : TThread(createSuspended), FGo(go) {}
    // Stops the run while Loops, Running and FGo still exist; the base destructor would do it only
    // after they are gone. WaitFor throws for a thread that was never started, hence the check.
    ~TCountingThread() override {
        Terminate();
        if (Started())
            WaitFor();
    }
    std::atomic<int> Loops{0};
    std::atomic<bool> Running{false};

protected:
    void Execute() override {
        Running = true;
        // With an event given, Running is already true while Loops stays 0 until the event is set.
        if (FGo)
            FGo->WaitFor();
        while (!Terminated()) {
            ++Loops;
            std::this_thread::sleep_for(1ms);
        }
        // Reached only after the loop ends, so 42 from WaitFor shows that Execute ran to its end.
        SetReturnValue(42);
    }

private:
    // Borrowed and may be null; the event must outlive the thread.
    TEvent* FGo;
};

class TThrowingThread : public TThread {
public:
    TThrowingThread() : TThread(true) {}

protected:
    void Execute() override { throw EConvertError("bad"); }
};

class TOnceThread : public TThread {
public:
    TOnceThread(std::atomic<int>* counter, TEvent* done) : TThread(true), FCounter(counter), FDone(done) {}
    // Signals that the object is being freed, so the event must outlive it.
    ~TOnceThread() override { FDone->SetEvent(); }

protected:
    void Execute() override { ++*FCounter; }

private:
    std::atomic<int>* FCounter;
    TEvent* FDone;
};

TEST(TCriticalSection, IsReentrantAndExcludesOtherThreads) {
    TCriticalSection cs;
    cs.Enter();
    cs.Acquire();  // same thread again
    // Starts as true, so a false afterwards proves that the other thread tried and was refused.
    std::atomic<bool> otherGot{true};
    std::thread other([&] { otherGot = cs.TryEnter(); });
    other.join();
    EXPECT_FALSE(otherGot);
    // Enter and Acquire each took the lock once, so it takes both releases before another thread
    // can get it.
    cs.Release();
    cs.Leave();
    std::thread other2([&] {
        otherGot = cs.TryEnter();
        if (otherGot)
            cs.Leave();
    });
    other2.join();
    EXPECT_TRUE(otherGot);
}

TEST(TEvent, ManualResetStaysSignalledUntilReset) {
    TEvent event(true, false);
    EXPECT_EQ(event.WaitFor(0), wrTimeout);
    event.SetEvent();
    EXPECT_EQ(event.WaitFor(0), wrSignaled);
    EXPECT_EQ(event.WaitFor(0), wrSignaled);
    event.ResetEvent();
    EXPECT_EQ(event.WaitFor(10), wrTimeout);
}

TEST(TEvent, AutoResetReleasesOneWaitPerSignal) {
    TEvent event(false, true);
    EXPECT_EQ(event.WaitFor(0), wrSignaled);
    EXPECT_EQ(event.WaitFor(0), wrTimeout);
    event.SetEvent();
    // The signal is already set, so even an endless wait returns at once.
    EXPECT_EQ(event.WaitFor(INFINITE), wrSignaled);
    EXPECT_EQ(event.WaitFor(5), wrTimeout);
}

TEST(TEvent, WakesAWaiterOnAnotherThread) {
    TEvent event(false, false);
    std::atomic<TWaitResult> result{wrError};
    std::thread waiter([&] { result = event.WaitFor(5000); });
    // Gives the waiter time to block first; the other order passes too, since the signal stays set
    // until a wait takes it.
    std::this_thread::sleep_for(10ms);
    event.SetEvent();
    waiter.join();
    EXPECT_EQ(result, wrSignaled);
}

TEST(TEvent, AWaiterMayFreeTheEventOnceItsWaitReturns) {
    // The setter must be done with the event when a wait sees it signalled: the waiter frees it at once.
    for (int i = 0; i < 2000; ++i) {
        for (const bool manualReset : {true, false}) {
            auto* event = new TEvent(manualReset, false);
            std::thread setter([event] { event->SetEvent(); });
            while (event->WaitFor(0) != wrSignaled) {
            }
            delete event;
            // Joined after the delete on purpose: joining first would hide a setter that still
            // uses the event.
            setter.join();
        }
    }
}

TEST(TThread, SuspendedThreadRunsAfterStartAndStopsOnTerminate) {
    TCountingThread thread(true);
    std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(thread.Running);
    thread.Start();
    // Loops above 0 means Execute is running. Terminating earlier could make Run skip Execute, and
    // 42 would never be set.
    while (thread.Loops < 3)
        std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(thread.Finished());
    thread.Terminate();
    EXPECT_EQ(thread.WaitFor(), 42);
    EXPECT_TRUE(thread.Finished());
    EXPECT_THROW(thread.Start(), EThread);
}

TEST(TThread, CreateStartsAThreadCreatedNotSuspended) {
    TEvent go(true, false);
    // The constructor only stores the flag; the start happens in AfterConstruction, once the
    // derived object is complete.
    std::unique_ptr<TCountingThread> thread(New<TCountingThread>(false, &go));
    go.SetEvent();
    while (thread->Loops < 1)
        std::this_thread::sleep_for(1ms);
    thread->Terminate();
    EXPECT_EQ(thread->WaitFor(), 42);
}

TEST(TThread, ExceptionInExecuteIsKeptAsFatalException) {
    TThrowingThread thread;
    thread.Start();
    thread.WaitFor();
    // Asserted, because rethrowing a null exception pointer is undefined.
    ASSERT_TRUE(thread.FatalException());
    EXPECT_THROW(std::rethrow_exception(thread.FatalException()), EConvertError);
}

TEST(TThread, OnTerminateRunsOnTheMainThreadDuringWaitFor) {
    TThrowingThread thread;
    std::atomic<bool> onMain{false};
    TObject* sender = nullptr;
    thread.OnTerminate = [&](TObject* s) {
        onMain = IsMainThread();
        sender = s;
    };
    // The handler is queued by the ending thread and run inside WaitFor below, so the plain sender
    // pointer is written on this same thread.
    thread.Start();
    thread.WaitFor();
    EXPECT_TRUE(onMain);
    EXPECT_EQ(sender, &thread);
}

TEST(TThread, FreeOnTerminateFreesTheObject) {
    std::atomic<int> counter{0};
    TEvent done(true, false);
    auto* thread = new TOnceThread(&counter, &done);
    // Must come before Start: afterwards the object may be gone at any moment and is not touched
    // again.
    thread->SetFreeOnTerminate(true);
    thread->Start();
    ASSERT_EQ(done.WaitFor(5000), wrSignaled);  // set by the destructor
    EXPECT_EQ(counter, 1);
}

TEST(TThread, SynchronizeRunsOnMainThreadAndPassesExceptions) {
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> rethrown{false};
    // A plain std::thread will do, as Synchronize is static and needs no TThread.
    std::thread worker([&] {
        TThread::Synchronize([&] { ranOnMain = IsMainThread(); });
        try {
            TThread::Synchronize([] { throw EAbort("stop"); });
        } catch (const EAbort&) {
            rethrown = true;
        }
    });
    auto until = std::chrono::steady_clock::now() + 5s;
    // CheckSynchronize returns at once on an empty queue, so this polls until the worker has
    // caught the exception thrown on the main thread.
    while (!rethrown && std::chrono::steady_clock::now() < until)
        CheckSynchronize();
    worker.join();
    EXPECT_TRUE(ranOnMain);
    EXPECT_TRUE(rethrown);
}

// Sleeps on an event of its own; Terminate wakes it through TerminatedSet.
class TSleeperThread : public TThread {
public:
    TSleeperThread() : TThread(true) {}
    // Terminate must be called here: in the base destructor the TerminatedSet override no longer
    // applies, and the thread would sleep on.
    ~TSleeperThread() override {
        Terminate();
        if (Started())
            WaitFor();
    }
    TEvent Wake{false, false};
    std::atomic<int> Wakes{0};

protected:
    void Execute() override {
        while (!Terminated())
            if (Wake.WaitFor(INFINITE) == wrSignaled)
                ++Wakes;
    }
    // Runs on the thread that calls Terminate, after the flag is set, so the woken loop sees it
    // and ends.
    void TerminatedSet() override { Wake.SetEvent(); }
};

TEST(TThread, TerminateWakesAThreadWaitingOnItsEvent) {
    TSleeperThread thread;
    // No kernel thread exists yet, so the value is only stored; Run applies it.
    thread.SetPriority(tpLower);
    thread.Start();
    thread.Resume();  // already running: nothing happens
    thread.Wake.SetEvent();
    while (thread.Wakes < 1)
        std::this_thread::sleep_for(1ms);
    thread.Terminate();
    thread.WaitFor();  // returns: the thread did not sleep on through Terminate
    // At least 1, not exactly 1, since the wake from Terminate may be counted too.
    EXPECT_GE(thread.Wakes, 1);
    EXPECT_EQ(thread.Priority(), tpLower);
}

TEST(TThread, ResumeStartsASuspendedThread) {
    TCountingThread thread(true);
    thread.Resume();
    while (!thread.Running)
        std::this_thread::sleep_for(1ms);
    thread.Terminate();
    EXPECT_EQ(thread.WaitFor(), 42);
}

TEST(TThread, DestroyingARunningThreadStopsIt) {
    auto thread = std::make_unique<TCountingThread>(true);
    thread->Start();
    while (!thread->Running)
        std::this_thread::sleep_for(1ms);
    thread.reset();  // must return: the thread sees Terminated
    SUCCEED();
}

TEST(TThreadList, ThreadsAddUnderTheLockAndAnItemIsListedOnce) {
    TThreadList list;
    std::vector<int> items(200);
    // The two calls add items 0 to 99 and 100 to 199, so no item is shared between the threads.
    auto addHalf = [&](int from) {
        for (int i = from; i < from + 100; ++i) list.Add(&items[static_cast<size_t>(i)]);
    };
    std::thread other(addHalf, 100);
    addHalf(0);
    other.join();
    list.Add(&items[0]);
    TList* locked = list.LockList();
    EXPECT_EQ(locked->Count(), 200);
    // Works on the list that locked points to, so its count drops from 200 to 199 at once.
    list.Remove(&items[0]);  // the holder may take the lock again
    EXPECT_EQ(locked->Count(), 199);
    list.UnlockList();
    list.Clear();
    EXPECT_EQ(list.LockList()->Count(), 0);
    list.UnlockList();
}

}  // namespace
