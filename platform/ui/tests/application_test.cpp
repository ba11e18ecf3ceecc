#include "platform/ui/application.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/core/exception.h"

namespace {

// A message window that records what it receives and removes itself at the end of the test.
struct TRecorder {
    std::vector<TMessage> Got;
    std::atomic<size_t> Count{0};  // Got's size, for other threads to wait on
    HWND Wnd = AllocateHWnd([this](TMessage& m) {
        Got.push_back(m);
        ++Count;
        m.Result = static_cast<LRESULT>(m.WParam) * 2;
    });
    ~TRecorder() { DeallocateHWnd(Wnd); }
};

}  // namespace

TEST(Application, FourThreadsPostingArriveInOrderPerThreadOnTheUIThread) {
    constexpr int kThreads = 4;
    constexpr int kEach = 10000;
    std::vector<int> next(kThreads, 0);
    int total = 0;
    bool inOrder = true;
    bool onUI = true;
    HWND wnd = AllocateHWnd([&](TMessage& m) {
        onUI = onUI && Application->IsUIThread();
        const int sender = static_cast<int>(m.WParam);
        inOrder = inOrder && m.LParam == next[sender];
        ++next[sender];
        ++total;
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([wnd, t] {
            for (int i = 0; i < kEach; ++i) ASSERT_TRUE(PostMessage(wnd, WM_USER + 1, t, i));
        });
    }
    while (total < kThreads * kEach) Application->HandleMessage();
    for (auto& th : threads) th.join();
    Application->ProcessMessages();
    EXPECT_EQ(total, kThreads * kEach);
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(onUI);
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kEach);
    DeallocateHWnd(wnd);
}

TEST(Application, SendMessageOnTheUIThreadCallsDirectlyAndFromAnotherThreadWaits) {
    TRecorder r;
    EXPECT_EQ(SendMessage(r.Wnd, WM_USER, 21, 0), 42);
    ASSERT_EQ(r.Got.size(), 1u);

    std::atomic<LRESULT> answer{-1};
    std::thread other([&] { answer = SendMessage(r.Wnd, WM_USER, 5, 0); });
    while (r.Got.size() < 2) Application->HandleMessage();
    other.join();
    EXPECT_EQ(answer, 10);
    EXPECT_EQ(r.Got.size(), 2u);
}

TEST(Application, MessagesToADestroyedWindowAreDropped) {
    int calls = 0;
    HWND wnd = AllocateHWnd([&](TMessage&) { ++calls; });
    EXPECT_TRUE(PostMessage(wnd, WM_USER, 0, 0));
    DeallocateHWnd(wnd);
    Application->ProcessMessages();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(IsWindow(wnd));
    EXPECT_FALSE(PostMessage(wnd, WM_USER, 0, 0));
    EXPECT_EQ(SendMessage(wnd, WM_USER, 0, 0), 0);
    HWND again = AllocateHWnd([](TMessage&) {});
    EXPECT_NE(again, wnd);  // handles are never reused
    DeallocateHWnd(again);
}

TEST(Application, FindWindowByClassNameAndTitleAndParents) {
    HWND top = CreateWindowHandle("TFormMain", "Main", nullptr, [](TMessage&) {});
    HWND child = CreateWindowHandle("TPanel", "P", top, [](TMessage&) {});
    EXPECT_EQ(FindWindow("TFormMain", ""), top);
    EXPECT_EQ(FindWindow("tformmain", "Main"), top);
    EXPECT_EQ(FindWindow("TFormMain", "Other"), nullptr);
    EXPECT_EQ(FindWindow("", "P"), nullptr);  // top-level windows only
    EXPECT_EQ(GetParent(child), top);
    EXPECT_EQ(GetClassName(child), "TPanel");
    SetWindowText(top, "Renamed");
    EXPECT_EQ(GetWindowText(top), "Renamed");
    auto tops = TopLevelWindows();
    EXPECT_NE(std::find(tops.begin(), tops.end(), top), tops.end());
    EXPECT_EQ(std::find(tops.begin(), tops.end(), child), tops.end());
    DestroyWindowHandle(child);
    DestroyWindowHandle(top);
    EXPECT_EQ(FindWindow("TFormMain", ""), nullptr);
}

TEST(Application, AnExceptionInAHandlerGoesToOnExceptionAndTheLoopGoesOn) {
    std::vector<std::string> reported;
    Application->OnException = [&](TObject*, const Exception& e) { reported.push_back(e.Message()); };
    int after = 0;
    HWND wnd = AllocateHWnd([&](TMessage& m) {
        if (m.Msg == WM_USER) throw EConvertError("bad value");
        if (m.Msg == WM_USER + 1) throw std::runtime_error("std error");
        if (m.Msg == WM_USER + 2) throw EAbort("silent");
        ++after;
    });
    PostMessage(wnd, WM_USER, 0, 0);
    PostMessage(wnd, WM_USER + 1, 0, 0);
    PostMessage(wnd, WM_USER + 2, 0, 0);
    PostMessage(wnd, WM_USER + 3, 0, 0);
    Application->ProcessMessages();
    EXPECT_EQ(reported, (std::vector<std::string>{"bad value", "std error"}));
    EXPECT_EQ(after, 1);
    Application->OnException = nullptr;
    DeallocateHWnd(wnd);
}

TEST(Application, WindowTimersFollowTheClockAndFireOncePerPass) {
    TRecorder r;
    SetTimer(r.Wnd, 7, 100);
    Application->ProcessMessages();
    EXPECT_TRUE(r.Got.empty());
    Application->AdvanceClock(100);
    Application->ProcessMessages();
    ASSERT_EQ(r.Got.size(), 1u);
    EXPECT_EQ(r.Got[0].Msg, WM_TIMER);
    EXPECT_EQ(r.Got[0].WParam, 7u);
    Application->AdvanceClock(1000);  // ten intervals late: one tick, no backlog
    Application->ProcessMessages();
    EXPECT_EQ(r.Got.size(), 2u);
    KillTimer(r.Wnd, 7);
    Application->AdvanceClock(1000);
    Application->ProcessMessages();
    EXPECT_EQ(r.Got.size(), 2u);
}

TEST(Application, RunEndsOnTerminateAndPaintRequestsArriveOnce) {
    TRecorder r;
    InvalidateWindow(r.Wnd);
    InvalidateWindow(r.Wnd);
    PostMessage(r.Wnd, WM_USER, 0, 0);
    // However late a loaded machine starts the loop, the stopper waits for both messages (10 s at
    // most), and then long enough for a second paint to show.
    std::thread stopper([&r] {
        for (int waited = 0; r.Count < 2 && waited < 10000; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Application->Terminate();
    });
    Application->Run();
    stopper.join();
    Application->ResetTerminated();
    ASSERT_EQ(r.Got.size(), 2u);
    EXPECT_EQ(r.Got[0].Msg, WM_USER);  // posted messages come before painting
    EXPECT_EQ(r.Got[1].Msg, WM_PAINT);
}

TEST(Application, OtherThreadsCannotRunTheQueue) {
    TRecorder r;
    PostMessage(r.Wnd, WM_USER, 1, 0);
    bool handled = true;
    std::thread other([&] {
        handled = Application->ProcessMessage();
        Application->ProcessMessages();
    });
    other.join();
    EXPECT_FALSE(handled);
    EXPECT_TRUE(r.Got.empty());
    Application->ProcessMessages();
    EXPECT_EQ(r.Got.size(), 1u);
}
