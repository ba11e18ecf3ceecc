#pragma once
// The host program shown on an X server, for the end-to-end tests and the benchmark: the program as a
// child with its output in files, and the same project loaded in this process, headless and laid out
// as the shown host lays it out, which tells where a control stands within its window.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "framework/UQvMSSink.h"
#include "framework/UZmBaseTools.h"
#include "host/QvHost.h"
#include "host/QvMenuBar.h"
#include "host/QvShow.h"
#include "host/tests/MainRun.h"
#include "platform/display/testing/xdriver.h"
#include "platform/ui/application.h"
#include "platform/ui/display.h"
#include "platform/ui/forms.h"
#include "toolkit/UQvPageControl.h"

// The project loaded here, headless and laid out as the shown host lays it out: the window system frames
// the forms that have a border, there and here, while the twin lives.
struct TTwin {
    struct TFramesScope {
        TFramesScope() { SetWindowSystemFrames(true); }
        ~TFramesScope() { SetWindowSystemFrames(false); }
    } Frames;
    TFormMain Host{nullptr};
    std::unique_ptr<TQvShow> Show;
    TTwin(const std::string& Project, bool Design) {
        LoadProject(&Host, Project);
        Show = std::make_unique<TQvShow>(&Host, Project);
        Host.SetDesignMode(Design);
        Host.Show();
        Application->ProcessMessages();
    }
    TControl* Panel(const std::string& Name) {
        for (TQvMSSink* p : PanelsOf(Host.Worksheet()))
            if (p->Name() == Name) return p;
        throw std::runtime_error("no panel " + Name);
    }
};

// A control's middle, from the left top of the window it is on.
inline TPoint MiddleInWindow(TControl* Control) {
    const TControl* window = Control;
    while (window->Parent()) window = window->Parent();
    const TPoint p = Control->ClientToScreen(TPoint{Control->Width() / 2, Control->Height() / 2});
    return TPoint{p.X - window->Left(), p.Y - window->Top()};
}

// A point of a control (from its left top), from the left top of the window it is on.
inline TPoint PointInWindow(TControl* Control, TPoint At) {
    const TControl* window = Control;
    while (window->Parent()) window = window->Parent();
    const TPoint p = Control->ClientToScreen(At);
    return TPoint{p.X - window->Left(), p.Y - window->Top()};
}

// The first control of class T under Root, depth first in z-order; nullptr when there is none.
template <class T>
T* FirstOf(TControl* Root) {
    if (auto* t = dynamic_cast<T*>(Root)) return t;
    if (auto* w = dynamic_cast<TWinControl*>(Root)) {
        for (int i = 0; i < w->ControlCount(); ++i)
            if (T* found = FirstOf<T>(w->Controls(i))) return found;
    }
    return nullptr;
}

// The first control under Root (depth first, in z-order) whose caption is one of Captions.
inline TControl* Captioned(TControl* Root, std::initializer_list<const char*> Captions) {
    for (const char* c : Captions)
        if (Root->Caption() == c) return Root;
    if (auto* w = dynamic_cast<TWinControl*>(Root)) {
        for (int i = 0; i < w->ControlCount(); ++i)
            if (TControl* found = Captioned(w->Controls(i), Captions)) return found;
    }
    return nullptr;
}

// The control named Name inside Root.
inline TControl* Named(TControl* Root, const std::string& Name) {
    if (Root->Name() == Name) return Root;
    if (auto* w = dynamic_cast<TWinControl*>(Root)) {
        for (int i = 0; i < w->ControlCount(); ++i)
            if (TControl* found = Named(w->Controls(i), Name)) return found;
    }
    return nullptr;
}

// A message box as the twin showed it: its title and size, and the middles of its buttons by their
// names ("Yes", "No", "Cancel"), from its left top.
struct TShownBox {
    std::string Title;
    int Width = 0, Height = 0;
    std::map<std::string, TPoint> Buttons;
    bool Is(const std::string& WindowTitle, int WindowWidth, int WindowHeight) const {
        return WindowTitle == Title && WindowWidth == Width && WindowHeight == Height;
    }
};

inline TShownBox ShownBoxOf(TCustomForm& Box) {
    TShownBox shown{Box.Caption(), Box.Width(), Box.Height(), {}};
    for (const char* name : {"Yes", "No", "Cancel", "OK"})
        if (TControl* button = Named(&Box, name)) shown.Buttons[name] = MiddleInWindow(button);
    return shown;
}

// The host's question whether to save its changed project, as the twin asks it (a panel moved there
// for it and moved back): the shown program asks the same of the same file.
inline TShownBox LearnSaveQuestion(TTwin& Twin) {
    TQvMSSink* panel = PanelsOf(Twin.Host.Worksheet()).at(0);
    panel->SetLeft(panel->Left() + 1);
    std::optional<TShownBox> box;
    {
        const TModalResponderScope answer([&](TCustomForm& Form) {
            if (!box) box = ShownBoxOf(Form);
            Form.SetModalResult(mrCancel);
        });
        Twin.Show->MayEnd();
    }
    panel->SetLeft(panel->Left() - 1);
    if (!box) throw std::runtime_error("the twin asked nothing about its changed project");
    return *box;
}

// A control's area on the screen, in its window at Window, less Inset on every side.
inline TXClient::TRect AreaOnScreen(const TXClient::TRect& Window, TControl* Control, int Inset) {
    const TPoint middle = MiddleInWindow(Control);
    return {Window.X + middle.X - Control->Width() / 2 + Inset, Window.Y + middle.Y - Control->Height() / 2 + Inset,
            Control->Width() - 2 * Inset, Control->Height() - 2 * Inset};
}

inline size_t Differing(const std::vector<uint32_t>& A, const std::vector<uint32_t>& B) {
    size_t n = 0;
    for (size_t i = 0; i < A.size() && i < B.size(); ++i) n += A[i] != B[i] ? 1 : 0;
    return n;
}

// More than a few pixels unlike the first: a picture, not a plain field.
inline bool Painted(const std::vector<uint32_t>& Pixels) {
    return !Pixels.empty() && Differing(Pixels, std::vector<uint32_t>(Pixels.size(), Pixels[0])) > 50;
}

// Reads Area until Ready says yes of what it shows, for up to TimeoutMs; the last read.
inline std::vector<uint32_t> ReadUntil(TXClient& Client, const TXClient::TRect& Area, int TimeoutMs,
                                       const std::function<bool(const std::vector<uint32_t>&)>& Ready) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    std::vector<uint32_t> pixels = Client.ReadPixels(Area);
    while (!Ready(pixels) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pixels = Client.ReadPixels(Area);
    }
    return pixels;
}

// Whether Area comes to show a picture unlike Before (more than a hundred pixels differ) within
// TimeoutMs; with Changed false, whether it shows one like Before.
inline bool ComesToDiffer(TXClient& Client, const TXClient::TRect& Area, const std::vector<uint32_t>& Before,
                          int TimeoutMs, bool Changed = true) {
    const auto unlike = [&](const std::vector<uint32_t>& Pixels) { return Differing(Pixels, Before) > 100; };
    return unlike(ReadUntil(Client, Area, TimeoutMs, [&](const auto& p) { return unlike(p) == Changed; })) == Changed;
}

// The title of the host's main window while it shows the project of that file.
inline std::string MainTitle(const std::string& Project) { return TQvShow::MainTitle(Project); }

// Generous bounds for a sanitizer build on a busy machine: a wait that runs out fails the test and says
// what did not come.
constexpr int ShownPatience = 120000;

class TShownProgram;

// How the shown host starts: under a real window manager (as on a desktop) or on the bare server, with
// what in its environment ("NAME=value"), and what answers it before its main window shows (a dialog of
// the project's load).
struct TShownSetup {
    bool WindowManager = true;
    std::vector<std::string> Environment{};
    std::function<void(TShownProgram&)> AtStart{};
};

// The host program shown on an X server of the test's own, in the folder of its project, and the test's
// connection to that server; it stands once its main window shows its first picture. Its windows are
// found by its process.
class TShownProgram {
public:
    // The program's temporary folder is the project's folder, where whatever it writes goes away with it.
    // Throws with the program's error output when the main window does not show.
    TShownProgram(const TRunFolder& Dir, const std::vector<std::string>& Arguments, TShownSetup Setup = {})
        : FTitle(MainTitle(Arguments.at(1))) {
        if (Setup.WindowManager) FServer.StartWindowManager();
        Setup.Environment.push_back("TMPDIR=" + Dir.Path.string());
        FHost = std::make_unique<THostChild>(Arguments, FServer.DisplayName(), Dir.File("out.txt"),
                                             Dir.File("errors.txt"), Dir.Path.string(), Setup.Environment);
        FClient = std::make_unique<TXClient>(FServer.DisplayName());
        if (Setup.AtStart) Setup.AtStart(*this);
        FMain = FClient->WaitForWindow(FTitle, ShownPatience);
        if (!FMain) throw std::runtime_error("the main window did not show: " + FHost->Errors());
        ReadUntil(*FClient, FClient->Geometry(FMain), ShownPatience, Painted);
    }

    // The test's connection, the program and its main window, for a test to name as its own.
    struct TParts {
        TXClient& Client;
        THostChild& Host;
        unsigned long Main;
    };
    TParts Parts() { return {*FClient, *FHost, FMain}; }

    TXClient& Client() { return *FClient; }
    THostChild& Host() { return *FHost; }
    unsigned long Main() const { return FMain; }
    bool WindowManagerRunning() { return FServer.WindowManagerRunning(); }

    // Where a point of a window (from its left top) is on the screen.
    TPoint OnScreen(unsigned long Window, TPoint At) {
        const TXClient::TRect r = FClient->Geometry(Window);
        return TPoint{r.X + At.X, r.Y + At.Y};
    }
    void Click(unsigned long Window, TPoint At, int Button = 1) {
        const TPoint p = OnScreen(Window, At);
        FClient->Click(p.X, p.Y, Button);
    }
    void DoubleClick(unsigned long Window, TPoint At) {
        const TPoint p = OnScreen(Window, At);
        FClient->DoubleClick(p.X, p.Y);
    }
    // The program's window of that title once it shows its picture; 0 when none came.
    unsigned long WaitForWindow(const std::string& Title) {
        const unsigned long w = FClient->WaitForWindow(Title, ShownPatience);
        if (w) ReadUntil(*FClient, FClient->Geometry(w), ShownPatience, Painted);
        return w;
    }
    // The program's window other than the main one whose size is Width x Height (a window without a
    // title), once it shows its picture; 0 when none came.
    unsigned long WaitForWindowSized(int Width, int Height) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ShownPatience);
        while (std::chrono::steady_clock::now() < end && FHost->Wait(0) == -1) {
            for (const TXClient::TShown& w : FClient->WindowsOf(FHost->Pid())) {
                if (w.Window != FMain && w.Area.Width == Width && w.Area.Height == Height &&
                    Painted(FClient->ReadPixels(w.Area)))
                    return w.Window;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return 0;
    }
    // The program's untitled window (a pop-up: a menu, a drop-down list) once it shows a picture.
    std::optional<TXClient::TShown> WaitForPopup() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ShownPatience);
        while (std::chrono::steady_clock::now() < end) {
            for (const TXClient::TShown& w : FClient->WindowsOf(FHost->Pid())) {
                if (w.Title.empty() && w.Area.Width > 1 && w.Area.Height > 1 &&
                    Painted(FClient->ReadPixels(w.Area)))
                    return w;
            }
            if (FHost->Wait(0) != -1) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::nullopt;
    }
    // Closes the program's windows, the topmost first, as a person does: a pop-up (a menu, a drop-down
    // list) with Escape, the question whether to save a changed project (where given) with its No, every
    // other window through the window manager's close. True once the program has ended; false, with the
    // title of the window (or "" for an untitled one) in Stuck, when a window was still there WithinMs
    // after its close, or the program went on without windows.
    bool CloseAll(int WithinMs, std::string& Stuck, const std::optional<TShownBox>& SaveQuestion = std::nullopt) {
        Stuck.clear();
        for (;;) {
            if (FHost->Wait(0) != -1) return true;
            const std::vector<TXClient::TShown> windows = FClient->WindowsOf(FHost->Pid());
            if (windows.empty()) {
                // Between one window's end and the next one's showing, or the program's end.
                if (FHost->Wait(WithinMs) != -1) return true;
                if (FClient->WindowsOf(FHost->Pid()).empty()) return false;
                continue;
            }
            const TXClient::TShown& top = windows.back();
            if (top.PopUp)
                FClient->Key("Escape");
            else if (SaveQuestion && SaveQuestion->Is(top.Title, top.Area.Width, top.Area.Height))
                Click(top.Window, SaveQuestion->Buttons.at("No"));
            else
                FClient->Close(top.Window);
            // The window goes, or the question whether to save comes above it.
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(WithinMs);
            const auto answered = [&] {
                if (FHost->Wait(0) != -1 || FClient->WaitForWindowGone(top.Window, 0)) return true;
                const std::vector<TXClient::TShown> now = FClient->WindowsOf(FHost->Pid());
                return SaveQuestion && !now.empty() && now.back().Window != top.Window &&
                       SaveQuestion->Is(now.back().Title, now.back().Area.Width, now.back().Area.Height);
            };
            while (!answered() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!answered()) {
                Stuck = top.Title;
                return false;
            }
        }
    }
    // Closes the main window and waits for the program's end: its exit code (-1 when it ran on).
    int CloseAndWait() {
        if (FHost->Wait(0) != -1) return FHost->Wait(0);
        FClient->Close(FMain);
        return FHost->Wait(ShownPatience);
    }
    // Closes the main window and waits for the program's end, answering No should the program ask
    // whether to save its project (where what a workflow did may or may not have changed what the
    // project stores): its exit code (-1 when it ran on).
    int CloseAndWaitSayingNo(const TShownBox& Question) {
        if (FHost->Wait(0) != -1) return FHost->Wait(0);
        FClient->Close(FMain);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ShownPatience);
        while (std::chrono::steady_clock::now() < end) {
            if (FHost->Wait(0) != -1) return FHost->Wait(0);
            for (const TXClient::TShown& w : FClient->WindowsOf(FHost->Pid())) {
                if (Question.Is(w.Title, w.Area.Width, w.Area.Height) && Painted(FClient->ReadPixels(w.Area))) {
                    Click(w.Window, Question.Buttons.at("No"));
                    return FHost->Wait(ShownPatience);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return FHost->Wait(0);
    }
    // Closes the main window after a change to the project, answers the question whether to save it
    // with the button of that name, and waits for the program's end: its exit code (-1 when no question
    // came or it ran on).
    int CloseAnsweringTheSaveQuestion(const TShownBox& Question, const std::string& Answer) {
        FClient->Close(FMain);
        const unsigned long asked = WaitForWindowSized(Question.Width, Question.Height);
        if (!asked) return -1;
        Click(asked, Question.Buttons.at(Answer));
        return FHost->Wait(ShownPatience);
    }

private:
    std::string FTitle;
    TXServer FServer;
    std::unique_ptr<THostChild> FHost;
    std::unique_ptr<TXClient> FClient;
    unsigned long FMain = 0;
};

// The middles of the lines of dark text in a picture Width pixels wide, from the top down: a menu's
// items, a list's rows.
inline std::vector<int> TextLines(const std::vector<uint32_t>& Pixels, int Width) {
    std::vector<int> lines;
    int start = -1;
    const int rows = Width > 0 ? static_cast<int>(Pixels.size()) / Width : 0;
    for (int y = 0; y <= rows; ++y) {
        bool dark = false;
        for (int x = 0; y < rows && x < Width && !dark; ++x) {
            const uint32_t p = Pixels[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)];
            dark = ((p >> 16) & 0xff) < 90 && ((p >> 8) & 0xff) < 90 && (p & 0xff) < 90;
        }
        if (dark && start < 0) start = y;
        if (!dark && start >= 0) {
            lines.push_back((start + y - 1) / 2);
            start = -1;
        }
    }
    return lines;
}

// The share of a picture's pixels, per thousand, that are not of its commonest colour: 0 for a plain
// field, more the more it holds.
inline int InkPerMille(const std::vector<uint32_t>& Pixels) {
    if (Pixels.empty()) return 0;
    std::map<uint32_t, size_t> counts;
    for (uint32_t p : Pixels) ++counts[p];
    size_t most = 0;
    for (const auto& [colour, n] : counts) most = std::max(most, n);
    return static_cast<int>((Pixels.size() - most) * 1000 / Pixels.size());
}

// Picks the item on line Line of the menu that a click on the menu bar's entry Entry drops down, on the
// shown program; the twin tells where the entry stands.
inline bool PickFromMenuBar(TShownProgram& Shown, TTwin& Twin, int Entry, int Line) {
    const TRect entry = Twin.Show->MenuBar()->EntryRects().at(static_cast<size_t>(Entry));
    Shown.Click(Shown.Main(), PointInWindow(Twin.Show->MenuBar(), TPoint{(entry.Left + entry.Right) / 2,
                                                                         (entry.Top + entry.Bottom) / 2}));
    const std::optional<TXClient::TShown> popup = Shown.WaitForPopup();
    if (!popup) return false;
    const std::vector<int> lines = TextLines(Shown.Client().ReadPixels(popup->Area), popup->Area.Width);
    if (Line >= static_cast<int>(lines.size())) return false;
    Shown.Client().Click(popup->Area.X + popup->Area.Width / 2, popup->Area.Y + lines[static_cast<size_t>(Line)]);
    return Shown.Client().WaitForWindowGone(popup->Window, ShownPatience);
}

// Saves the project through File > Save and reads it back once the save replaced the file.
inline std::string SavedProject(TShownProgram& Shown, TTwin& Twin, const std::string& File) {
    const auto stamp = [&] {
        struct stat st {};
        ::stat(File.c_str(), &st);
        return std::make_tuple(st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_size);
    };
    const auto before = stamp();
    if (!PickFromMenuBar(Shown, Twin, 0, 0)) throw std::runtime_error("File > Save could not be picked");
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ShownPatience);
    while (stamp() == before && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (stamp() == before) throw std::runtime_error("File > Save wrote nothing: " + Shown.Host().Errors());
    return ReadText(File);
}
