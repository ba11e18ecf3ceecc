#pragma once
// The application object and the user-interface thread's message queue: window handles with class names
// and titles, sending and posting messages, hidden message windows, window timers and the message loop.
//
// The UI thread is the thread that created the application (at load) or that last called Initialize.
// Only the UI thread dispatches; any thread may post. Sent messages from other threads wait until the UI
// thread has handled them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/ui/messages.h"

class Exception;
class TCustomForm;

using TExceptionEvent = std::function<void(TObject* Sender, const Exception& E)>;

class TApplication : public TObject {
    QV_CLASS(TApplication, TObject)
public:
    TApplication();
    ~TApplication() override;

    // Makes the calling thread the UI thread.
    void Initialize();
    bool IsUIThread() const;

    // The loop functions do nothing on other threads: the queue belongs to the UI thread.
    // Handles every message waiting (sent first, then posted, then painting, then due timers, each timer
    // at most once per call), then returns.
    void ProcessMessages();
    // Handles one message when there is one; false when there was none.
    bool ProcessMessage();
    // Waits for a message (or a due timer), then handles it.
    void HandleMessage();
    // The message loop: handles messages until Terminate.
    void Run();
    void Terminate();
    bool Terminated() const;
    // Clears the terminated state so a loop can run again (hosts and tests run several loops).
    void ResetTerminated();

    // Called inside a catch block: reports the exception in flight (a silent EAbort aside) through
    // OnException; without one, while a display shows the windows, in ShowException's message box, and
    // headless, where nobody would read a box, as a debugger output line. Never throws.
    void HandleException(TObject* Sender);
    TExceptionEvent OnException;
    // A message box titled with Title (else "Error") that tells the exception's message, with a full
    // stop added where the message ends in a letter, a digit or a sign that sorts after the full stop;
    // an OK closes it. An exception raised
    // while that box shows goes to the debugger output instead of a box of its own.
    void ShowException(const Exception& E);

    TCustomForm* MainForm() const { return FMainForm; }
    void SetMainForm(TCustomForm* form) { FMainForm = form; }
    std::string Title;

    // The millisecond clock of window timers: steady time plus what tests advanced it by.
    uint64_t TickCount() const;
    void AdvanceClock(uint32_t ms);

    struct TQueue;  // the queue's state, private to application.cpp

private:
    friend struct TApplicationAccess;
    std::unique_ptr<TQueue> FQueue;
    TCustomForm* FMainForm = nullptr;
};

extern TApplication* Application;

// Window handles. A window procedure runs on the UI thread; an exception escaping it goes to
// Application->HandleException.
HWND CreateWindowHandle(const std::string& className, const std::string& title, HWND parent,
                        TWndMethod wndProc);
void DestroyWindowHandle(HWND wnd);
bool IsWindow(HWND wnd);
// A top-level window (child windows are never found); an empty class name or title matches any.
HWND FindWindow(const std::string& className, const std::string& title);
HWND GetParent(HWND wnd);
void SetWindowParent(HWND wnd, HWND parent);
std::string GetClassName(HWND wnd);
std::string GetWindowText(HWND wnd);
void SetWindowText(HWND wnd, const std::string& title);
std::vector<HWND> TopLevelWindows();  // in creation order

// Window styles kept per window (GWL_STYLE, GWL_EXSTYLE); 0 for a window that does not exist.
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int32_t WS_EX_LAYERED = 0x00080000;
constexpr int32_t WS_EX_TRANSPARENT = 0x00000020;
constexpr int32_t WS_EX_TOOLWINDOW = 0x00000080;
constexpr int32_t WS_EX_TOPMOST = 0x00000008;
int32_t GetWindowLong(HWND wnd, int index);
int32_t SetWindowLong(HWND wnd, int index, int32_t value);  // answers the previous value
// A disabled window (WS_DISABLED) takes no input from the display: a modal loop disables the others.
constexpr int32_t WS_DISABLED = 0x08000000;
bool EnableWindow(HWND wnd, bool enable);  // answers whether it was disabled before
bool IsWindowEnabled(HWND wnd);            // false for a window that does not exist

// Layered-window attributes: kept with the window for whoever composes the desktop; the headless
// window image itself is not changed by them.
constexpr uint32_t LWA_COLORKEY = 0x1;
constexpr uint32_t LWA_ALPHA = 0x2;
struct TLayeredAttributes {
    uint32_t ColorKey = 0;  // 0x00BBGGRR
    uint8_t Alpha = 255;
    uint32_t Flags = 0;
};
// False when the window does not exist or is not layered.
bool SetLayeredWindowAttributes(HWND wnd, uint32_t colorKey, uint8_t alpha, uint32_t flags);
bool GetLayeredWindowAttributes(HWND wnd, TLayeredAttributes& attributes);

// Called on the UI thread it calls the window procedure directly; from another thread it waits until the
// UI thread has handled it. 0 for a window that does not exist (or is destroyed before its turn).
LRESULT SendMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Thread-safe; messages of one sender arrive in the order posted. False for a window that does not exist;
// a message whose window is destroyed before its turn is dropped.
bool PostMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Asks for a WM_PAINT to the window once the queue is empty; ValidateWindow withdraws the request.
void InvalidateWindow(HWND wnd);
void ValidateWindow(HWND wnd);

// Window timers: WM_TIMER with WParam = id, at most one waiting per timer. Intervals below 1 ms count 1.
void SetTimer(HWND wnd, uintptr_t id, uint32_t intervalMs);
void KillTimer(HWND wnd, uintptr_t id);

// Hidden message windows with a procedure of their own (class name "TPUtilWindow").
HWND AllocateHWnd(TWndMethod method);
void DeallocateHWnd(HWND wnd);
