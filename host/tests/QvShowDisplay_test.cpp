// The host program shown on an X server of the test's own, driven with real input and read back from
// the server's screen. Where a control stands in a window is asked of the same project loaded here,
// headless, with the same layout; the windows themselves are found on the server.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/UGrafyxCommon.h"
#include "host/QvAnswers.h"
#include "host/QvMenuBar.h"
#include "host/QvPageWindow.h"
#include "host/tests/ShownHost.h"
#include "host/tests/WorksheetText.h"
#include "platform/gfx/device.h"
#include "platform/gfx/graphics.h"
#include "platform/gfx/rasterdevice.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/input.h"
#include "platform/ui/menus.h"
#include "platform/ui/stdctrls.h"

namespace {

// The bounds of every wait, the shown-host fixture's.
constexpr int Patience = ShownPatience;

struct ShowDisplay : ::testing::Test {
    static void SetUpTestSuite() { ASSERT_GT(LoadPlugins(QV_PLUGIN_DIR), 0); }
};

// The display's own cases show the program on the bare server, where no window manager frames it.
const TShownSetup Bare{.WindowManager = false};

// The host program with Arguments on Display, its output in the folder: for the cases whose program ends
// before any window shows.
struct TShown : THostChild {
    TShown(const TRunFolder& Dir, const std::string& Display, const std::vector<std::string>& Arguments)
        : THostChild(Arguments, Display, Dir.File("out.txt"), Dir.File("errors.txt")) {}
};

// A point of a control, from the left top of the window it is on.
TPoint InWindow(TControl* Control, TPoint At) {
    const TPoint middle = MiddleInWindow(Control);
    return TPoint{middle.X - Control->Width() / 2 + At.X, middle.Y - Control->Height() / 2 + At.Y};
}

// Waits until two reads of Area 0.3 s apart differ: a picture that lives; false when none did.
bool Lives(TXClient& Client, const TXClient::TRect& Area) {
    std::vector<uint32_t> first = Client.ReadPixels(Area);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Patience);
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::vector<uint32_t> second = Client.ReadPixels(Area);
        if (Differing(first, second) > 100) return true;
        first = std::move(second);
    }
    return false;
}

// The first control of a kind among Parent's controls and theirs.
template <class T>
T* FindControl(TWinControl* Parent) {
    for (int i = 0; i < Parent->ControlCount(); ++i) {
        if (auto* c = dynamic_cast<T*>(Parent->Controls(i))) return c;
        if (auto* w = dynamic_cast<TWinControl*>(Parent->Controls(i)))
            if (T* c = FindControl<T>(w)) return c;
    }
    return nullptr;
}

// Where the item at Row (from 0; a separator counts) of the drop-down of the bar's entry Entry stands,
// from the left top of the main window: the drop-down opens below its entry, a row of text high each.
TPoint DropDownItem(TTwin& Twin, int Entry, int Row) {
    TQvMenuBar* bar = Twin.Show->MenuBar();
    const TRect entry = bar->EntryRects()[static_cast<size_t>(Entry)];
    const int row = ScreenTextExtent(bar->Font(), "Save").cy + TPopupMenu::MenuMargin / 2;
    return InWindow(bar, TPoint{entry.Left + TPopupMenu::MenuMargin + 4, entry.Bottom + row * Row + row / 2});
}

}  // namespace

// A click on the switch button starts the acquisition, and the oscilloscope draws it live; a close of
// the main window ends the program with exit code 0.
TEST_F(ShowDisplay, TheSwitchButtonStartsTheOscilloscopeLiveAndClosingTheWindowEndsTheProgram) {
    TShowFolder dir("operator.qvx");
    TTwin twin(dir.File("project.qvx"), false);
    TShownProgram shown(dir, {"show", dir.File("project.qvx")}, Bare);
    auto [client, host, window] = shown.Parts();
    const TXClient::TRect frame = client.Geometry(window);
    const TXClient::TRect scope = AreaOnScreen(frame, twin.Panel("Scope"), 2);
    const std::vector<uint32_t> idle = ReadUntil(client, scope, Patience, Painted);
    ASSERT_TRUE(Painted(idle));

    const TPoint button = MiddleInWindow(twin.Panel("Acquisition"));
    client.Click(frame.X + button.X, frame.Y + button.Y);
    const auto curves = [&](const std::vector<uint32_t>& Pixels) { return Differing(Pixels, idle) > 100; };
    std::vector<uint32_t> first = ReadUntil(client, scope, Patience, curves);
    // The board's clock of 1 kHz fills the picture a few times a second: two reads 0.3 s apart that
    // differ come soon.
    std::vector<uint32_t> second = first;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Patience);
    while (second == first && std::chrono::steady_clock::now() < end) {
        first = std::move(second);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        second = client.ReadPixels(scope);
    }
    EXPECT_TRUE(curves(first));
    EXPECT_TRUE(curves(second));
    EXPECT_GT(Differing(first, second), 0u);

    // The person's own stop, by the same button, is no trouble; nothing asked for debug lines.
    client.Click(frame.X + button.X, frame.Y + button.Y);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    client.Close(window);
    EXPECT_EQ(host.Wait(Patience), 0) << host.Errors();
    const std::string errors = host.Errors();
    EXPECT_EQ(errors.find("stopped unasked"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("EventLink"), std::string::npos) << errors;
    EXPECT_EQ(ReadText(dir.File("out.txt")).find("stopped unasked"), std::string::npos);
}

// show takes run's settings, checked as run checks them: a wrong one ends the program before any window
// shows; the main example, which has no start control, acquires from its first picture on when
// "--set AnalogIn.Actions=Start" starts it.
TEST_F(ShowDisplay, ShowSetStartsTheMainExampleWhoseOscilloscopeDrawsCurves) {
    TRunFolder dir(QV_MAIN_PROJECT, "project.qvx");
    TTwin twin(dir.File("project.qvx"), false);
    {
        const TXServer server;
        TShown wrong(dir, server.DisplayName(), {"show", dir.File("project.qvx"), "--set", "AnalogIn.Nothing=1"});
        EXPECT_EQ(wrong.Wait(Patience), 1);
        EXPECT_NE(wrong.Errors().find("qvhost: panel \"AnalogIn\" has no property \"Nothing\""), std::string::npos)
            << wrong.Errors();
    }
    TShownProgram shown(dir, {"show", dir.File("project.qvx"), "--set", "AnalogIn.Actions=Start"}, Bare);
    auto [client, host, window] = shown.Parts();
    const TXClient::TRect scope = AreaOnScreen(client.Geometry(window), twin.Panel("Scope"), 16);
    ASSERT_TRUE(Painted(ReadUntil(client, scope, Patience, Painted))) << host.Errors();
    EXPECT_TRUE(Lives(client, scope)) << "the oscilloscope of the started main example draws nothing new";
    client.Close(window);
    EXPECT_EQ(host.Wait(Patience), 0) << host.Errors();
    EXPECT_NE(ReadText(dir.File("out.txt")).find("AnalogIn: "), std::string::npos);
}

// The menu example's initialize panel sets the clock of 2000 Hz at the start, as its page promises for
// every start of the project: File > Save, picked with the mouse, stores the project's own 500 Hz, not
// that start-up write. File > "Save as..." opens the framed dialog, whose window the X server names by
// its caption.
TEST_F(ShowDisplay, FileSaveStoresTheProjectsClockNotTheInitializePanelsAndWindowsAreNamedByTheirCaptions) {
    TRunFolder dir(std::string(QV_EXAMPLES) + "/menu.qvx", "menu.qvx");
    ASSERT_NE(ReadText(dir.File("menu.qvx")).find("'ClockFrequencyReal=500'"), std::string::npos);
    TTwin twin(dir.File("menu.qvx"), false);
    ASSERT_EQ(MainTitle(dir.File("menu.qvx")), "menu.qvx - Worksheet host");
    TShownProgram shown(dir, {"show", dir.File("menu.qvx")}, Bare);
    auto [client, host, window] = shown.Parts();
    TXClient::TRect frame = client.Geometry(window);
    const auto pick = [&](int Row) {
        const TRect entry = twin.Show->MenuBar()->EntryRects()[0];
        const TPoint at = InWindow(twin.Show->MenuBar(), TPoint{(entry.Left + entry.Right) / 2, entry.Top + entry.Height() / 2});
        client.Click(frame.X + at.X, frame.Y + at.Y);
        ASSERT_TRUE(shown.WaitForPopup()) << "the File menu did not drop down";
        const TPoint item = DropDownItem(twin, 0, Row);
        client.Click(frame.X + item.X, frame.Y + item.Y);
    };
    // The save replaces the file whole: a file of its own, whatever it holds.
    const auto inode = [&dir] {
        struct stat st {};
        return ::stat(dir.File("menu.qvx").c_str(), &st) == 0 ? st.st_ino : 0;
    };
    const auto before = inode();
    pick(0);
    if (HasFatalFailure()) return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Patience);
    while (inode() == before && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_NE(inode(), before) << host.Errors();
    const std::string saved = ReadText(dir.File("menu.qvx"));
    EXPECT_NE(saved.find("'ClockFrequencyReal=500'"), std::string::npos) << host.Errors();
    EXPECT_EQ(saved.find("'ClockFrequencyReal=2000'"), std::string::npos);

    pick(1);
    if (HasFatalFailure()) return;
    EXPECT_NE(client.WaitForWindow("Save project as", Patience), 0u) << host.Errors();
}

// In design mode a double-click on the oscilloscope opens its wizard page in a window of its own; its
// Cancel closes it and the oscilloscope stays as it was.
TEST_F(ShowDisplay, InDesignModeADoubleClickOpensTheWizardPageWhoseCancelChangesNothing) {
    TShowFolder dir("operator.qvx");
    TTwin twin(dir.File("project.qvx"), true);
    TControl* scopePanel = twin.Panel("Scope");
    SimulateDoubleClick(scopePanel, mbLeft, {}, scopePanel->Width() / 2, scopePanel->Height() / 2);
    Application->ProcessMessages();
    ASSERT_NE(twin.Host.PageWindow(), nullptr);
    const TPoint cancel = MiddleInWindow(twin.Host.PageWindow()->CancelButton);
    const std::string title = twin.Host.PageWindow()->Caption();

    TShownProgram shown(dir, {"show", dir.File("project.qvx"), "--design"}, Bare);
    auto [client, host, window] = shown.Parts();
    const TXClient::TRect frame = client.Geometry(window);
    const TPoint middle = MiddleInWindow(scopePanel);
    // The chart inside the panel's frame and caption bar, which show whether it is selected.
    const TXClient::TRect chart = AreaOnScreen(frame, scopePanel, 16);
    // Selected first, so that the selection is what it will be after the double-click.
    client.Click(frame.X + middle.X, frame.Y + middle.Y);
    const std::vector<uint32_t> before = ReadUntil(client, chart, Patience, Painted);
    ASSERT_TRUE(Painted(before));
    // Past the time in which a click makes the next one a double-click.
    std::this_thread::sleep_for(std::chrono::seconds(1));

    client.DoubleClick(frame.X + middle.X, frame.Y + middle.Y);
    const unsigned long page = client.WaitForWindow(title, Patience);
    ASSERT_NE(page, 0u) << "no page window \"" << title << "\" after the double-click\n" << host.Errors();
    const TXClient::TRect pageFrame = client.Geometry(page);
    // Shown once it shows its picture.
    ASSERT_TRUE(Painted(ReadUntil(client, pageFrame, Patience, Painted))) << "the page window shows no picture";
    client.Click(pageFrame.X + cancel.X, pageFrame.Y + cancel.Y);
    ASSERT_TRUE(client.WaitForWindowGone(page, Patience)) << "the page window stayed after a click on its Cancel";
    EXPECT_EQ(Differing(ReadUntil(client, chart, Patience, [&](const auto& p) { return p == before; }), before), 0u);
    EXPECT_EQ(host.Wait(0), -1) << host.Errors();

    client.Close(window);
    EXPECT_EQ(host.Wait(Patience), 0) << host.Errors();
}

// The quit panel asks first: its message box waits for the person's click, No keeps the program, Yes
// ends it with exit code 0.
TEST_F(ShowDisplay, AMessageBoxWaitsForAClick) {
    TShowFolder dir("operator.qvx");
    std::ofstream(dir.File("quit.qvx"), std::ios::binary) << WorksheetText(
        {{"Quit", "THaltmark", {"Left = 200", "Top = 8"}},
         {"QuitButton", "TQvCtrlSrcCliButton",
          {"Left = 8", "Top = 8", "Width = 150", "Height = 40", "ButtonCaption = 'Quit'", "IsSwitchButton = False",
           "ControlSourceClientEx = (", "  '[Listitems]'", "  'Len=1'", "  'listitem.0.FPanelName=Quit'",
           "  'listitem.0.FPropertyName=Actions'", "  'listitem.0.vartypeinfo=3'", "  'listitem.0.FActiveValue=1'",
           "  'listitem.0.FPassiveValue=0'", "  '')"}}},
        {"Width = 400", "Height = 200"}, {"Caption = 'Quit'"});
    TTwin twin(dir.File("quit.qvx"), false);
    TControl* quitButton = twin.Panel("QuitButton");
    TPoint yes{}, no{};
    std::string title;
    {
        // The twin's box tells where its buttons stand, and is answered No.
        const TModalResponderScope answer([&](TCustomForm& Form) {
            auto* box = dynamic_cast<TMessageForm*>(&Form);
            if (!box) return;
            title = box->Caption();
            yes = MiddleInWindow(box->ButtonOf(mbYes));
            no = MiddleInWindow(box->ButtonOf(mbNo));
            box->SetModalResult(mrNo);
        });
        SimulateClick(quitButton, mbLeft, {}, quitButton->Width() / 2, quitButton->Height() / 2);
    }
    ASSERT_FALSE(title.empty());

    TShownProgram shown(dir, {"show", dir.File("quit.qvx")}, Bare);
    auto [client, host, window] = shown.Parts();
    const TXClient::TRect frame = client.Geometry(window);
    const TPoint button = MiddleInWindow(quitButton);
    // The box, once it shows its picture.
    const auto ask = [&] {
        client.Click(frame.X + button.X, frame.Y + button.Y);
        const unsigned long box = client.WaitForWindow(title, Patience);
        if (box) ReadUntil(client, client.Geometry(box), Patience, Painted);
        return box;
    };
    unsigned long box = ask();
    ASSERT_NE(box, 0u) << host.Errors();
    // Nobody answers for a while: the box stays and the program waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(host.Wait(0), -1);
    EXPECT_FALSE(client.WaitForWindowGone(box, 0));
    TXClient::TRect at = client.Geometry(box);
    client.Click(at.X + no.X, at.Y + no.Y);
    EXPECT_TRUE(client.WaitForWindowGone(box, Patience));
    EXPECT_EQ(host.Wait(0), -1) << host.Errors();

    box = ask();
    ASSERT_NE(box, 0u) << host.Errors();
    at = client.Geometry(box);
    client.Click(at.X + yes.X, at.Y + yes.Y);
    EXPECT_EQ(host.Wait(Patience), 0) << host.Errors();
}

// A stop that nobody asked for (the board's queue of two buffers of 16 samples runs dry at 20 MHz
// at once) is told on the screen while the program runs: a message box with the line that the error
// output gets, which it gets as well.
TEST_F(ShowDisplay, AStopNobodyAskedForIsShownInAMessageBoxAsTheErrorOutputTellsIt) {
    TShowFolder dir("operator.qvx");
    const TBoardFileScope boards(dir, "[Board:Fast]\nDriver=FAST\nAD=1\n[Fast:AD0]\nQZSSC_MAXSECHANS=1\n"
                                      "QZSSCE_MAXTHROUGHPUT=20000000\n");
    std::ofstream(dir.File("overrun.qvx"), std::ios::binary) << WorksheetText(
        {{"AnalogIn", "TQvRkADPanel",
          {"Left = 8", "Top = 8", "QvDataSourcePropertiesEx = (", "  '[QVDEVICESECTION]'", "  'QvDeviceName=Fast'",
           "  'BufferCount=2'", "  'BufferSize=16'", "  'ClockFrequency=0'", "  'ClockFrequencyReal=20000000'",
           "  'CGL.Count=1'", "  'CGL.0=0 1 false'", "  '[Channel.0]'", "  'ChannelPos=0'", "  '')"}}},
        {"Width = 400", "Height = 200"});
    TShownProgram shown(dir, {"show", dir.File("overrun.qvx"), "--set", "AnalogIn.Actions=Start"},
                        {.WindowManager = false, .Environment = {boards.Setting()}});
    auto [client, host, window] = shown.Parts();
    const unsigned long box = shown.WaitForWindow("Error");
    ASSERT_NE(box, 0u) << host.Errors();
    EXPECT_EQ(host.Wait(0), -1);  // it waits for the person, and the program runs on
    const TXClient::TRect shownBox = client.Geometry(box);
    std::string stuck;
    ASSERT_TRUE(shown.CloseAll(Patience, stuck)) << stuck;
    EXPECT_EQ(host.Wait(Patience), 0) << host.Errors();
    std::smatch m;
    const std::string errors = host.Errors();
    ASSERT_TRUE(std::regex_search(errors, m, std::regex("qvhost: (AnalogIn: stopped unasked at [0-9.]+ s: buffer overrun[^\n]*)\n")))
        << errors;
    // The box that tells that line, laid out for the server's screen (1280 x 1024, where a long line
    // wraps at half its width), has the size the shown one had.
    const int screenWidth = Screen->Width(), screenHeight = Screen->Height();
    Screen->SetDesktopSize(1280, 1024);
    TMessageForm told(m[1].str(), mtError, TMsgDlgButtons{mbOK});
    Screen->SetDesktopSize(screenWidth, screenHeight);
    EXPECT_EQ(shownBox.Width, told.ClientWidth());
    EXPECT_EQ(shownBox.Height, told.ClientHeight());
}

TEST_F(ShowDisplay, WithoutADisplayShowSaysWhyAndEndsWithExitCode1) {
    TShowFolder dir("operator.qvx");
    TShown host(dir, "", {"show", dir.File("project.qvx")});
    EXPECT_EQ(host.Wait(Patience), 1);
    const std::string errors = host.Errors();
    EXPECT_NE(errors.find("qvhost: cannot show " + dir.File("project.qvx") + ": the display could not be opened: "), std::string::npos) << errors;
}

// Tab moves the focus from control to control of the operator example, and the focused one shows the
// platform's focus mark: a click on the switch button focuses it (and starts the board), Tab takes the
// mark from it to the next control, the next Tab on again, which leaves that control as it was.
TEST_F(ShowDisplay, TabMovesAVisibleFocusMark) {
    TShowFolder dir("operator.qvx");
    TTwin twin(dir.File("project.qvx"), false);
    auto* first = FindControl<TButton>(dynamic_cast<TWinControl*>(twin.Panel("Acquisition")));
    ASSERT_NE(first, nullptr);
    // The control after it in the tab order, as the twin's form has it.
    first->SetFocus();
    twin.Host.SelectNext(first, true, true);
    TWinControl* second = Screen->ActiveControl();
    ASSERT_TRUE(second && second != first);

    TShownProgram shown(dir, {"show", dir.File("project.qvx")}, Bare);
    auto [client, host, window] = shown.Parts();
    const TXClient::TRect frame = client.Geometry(window);
    const TXClient::TRect one = AreaOnScreen(frame, first, 0);
    const TXClient::TRect two = AreaOnScreen(frame, second, 0);
    const TPoint button = MiddleInWindow(first);
    client.Click(frame.X + button.X, frame.Y + button.Y);
    // Still once the press is drawn and released.
    const auto still = [&](const TXClient::TRect& Area) {
        std::vector<uint32_t> before = client.ReadPixels(Area);
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            std::vector<uint32_t> again = client.ReadPixels(Area);
            if (again == before) break;
            before = std::move(again);
        }
        return before;
    };
    const std::vector<uint32_t> oneFocused = still(one);
    const std::vector<uint32_t> twoBefore = still(two);
    client.Key("Tab");
    EXPECT_GT(Differing(ReadUntil(client, two, Patience, [&](const auto& p) { return p != twoBefore; }), twoBefore), 0u)
        << "no focus mark on " << second->ClassName() << " after Tab";
    EXPECT_GT(Differing(ReadUntil(client, one, Patience, [&](const auto& p) { return p != oneFocused; }), oneFocused), 0u)
        << "the focus mark stayed on the button after Tab";
    client.Key("Tab");
    EXPECT_EQ(Differing(ReadUntil(client, two, Patience, [&](const auto& p) { return p == twoBefore; }), twoBefore), 0u)
        << "the focus mark stayed on " << second->ClassName() << " after the second Tab";
    client.Close(window);
    EXPECT_EQ(host.Wait(Patience), 0) << host.Errors();
}

// Left and Right move the oscilloscope's active cursor by a sample, Ctrl+Left and Ctrl+Right by a
// hundred, once a click on the chart gave it the keyboard. The cursor panel, opened by its toolbar
// button, shows the cursor's x: at the board's clock of 1 kHz a sample is 1 ms on. What the screen shows
// there is compared with that read-out drawn on the twin, whose cursor panel stands where the shown one
// does.
TEST_F(ShowDisplay, TheArrowKeysMoveTheOscilloscopesActiveCursorByItsPlainAndCtrlSteps) {
    TShowFolder dir("operator.qvx");
    TTwin twin(dir.File("project.qvx"), false);
    const TShownBox saveQuestion = LearnSaveQuestion(twin);
    TControl* scopePanel = twin.Panel("Scope");
    auto* scope = dynamic_cast<TWinControl*>(scopePanel);
    auto* toolbar = FindControl<TQvGrafyxToolbar>(scope);
    auto* readOut = FindControl<TQvGrafyxCursorPanel>(scope);
    auto* chart = FindControl<TQvGrafyxUI>(scope);
    auto* start = FindControl<TButton>(dynamic_cast<TWinControl*>(twin.Panel("Acquisition")));
    ASSERT_TRUE(toolbar && readOut && chart && start);
    const TPoint cross = MiddleInWindow(toolbar->BCursorPanel);
    // The twin opens its cursor panel too, which lays its chart out as the person's click will there.
    SimulateClick(toolbar->BCursorPanel, mbLeft, {}, toolbar->BCursorPanel->Width() / 2,
                  toolbar->BCursorPanel->Height() / 2);
    Application->ProcessMessages();
    ASSERT_TRUE(readOut->Showing());
    // In the plot, where a click starts no cursor move (nor a zoom, without a drag).
    const TPoint onChart = MiddleInWindow(chart);
    const TPoint switchButton = MiddleInWindow(start);
    // The read-out of cursor 1's x as the twin draws a text there, as the screen shows it.
    TLabel* x = readOut->LX1;
    const TPoint xAt = InWindow(x, TPoint{0, 0});
    const auto drawn = [&](const std::string& Text) {
        x->SetCaption(Text);
        twin.Host.Update();
        std::vector<uint32_t> pixels;
        for (int row = 0; row < x->Height(); ++row) {
            for (int column = 0; column < x->Width(); ++column) {
                const TColor c = twin.Host.WindowImage()->GetPixel(xAt.X + column, xAt.Y + row);
                pixels.push_back(PixelOf(ColorToRGB(c)));
            }
        }
        return pixels;
    };

    TShownProgram shown(dir, {"show", dir.File("project.qvx")}, Bare);
    auto [client, host, window] = shown.Parts();
    const TXClient::TRect frame = client.Geometry(window);
    const TXClient::TRect xArea = AreaOnScreen(frame, x, 0);
    const auto shows = [&](const std::string& Text) {
        const std::vector<uint32_t> expected = drawn(Text);
        return Differing(ReadUntil(client, xArea, Patience, [&](const auto& p) { return p == expected; }), expected) == 0;
    };
    client.Click(frame.X + cross.X, frame.Y + cross.Y);
    client.Click(frame.X + switchButton.X, frame.Y + switchButton.Y);
    // The first block puts the cursor on its first sample, on the plot's left edge.
    ASSERT_TRUE(shows("x = 0.000 ms")) << host.Errors();
    client.Click(frame.X + onChart.X, frame.Y + onChart.Y);
    const struct {
        const char* Key;
        bool Ctrl;
        const char* Shown;
    } steps[] = {{"Right", true, "x = 100.000 ms"}, {"Right", true, "x = 200.000 ms"},
                 {"Right", false, "x = 201.000 ms"}, {"Right", true, "x = 301.000 ms"},
                 {"Left", true, "x = 201.000 ms"},  {"Left", false, "x = 200.000 ms"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.Ctrl ? "Ctrl+" : "") + step.Key);
        if (step.Ctrl) client.CtrlKey(step.Key);
        else client.Key(step.Key);
        EXPECT_TRUE(shows(step.Shown)) << "the read-out does not show \"" << step.Shown << "\"";
    }
    // The project stores the cursor panel shown: the close asks whether to save it, and No ends.
    EXPECT_EQ(shown.CloseAnsweringTheSaveQuestion(saveQuestion, "No"), 0) << host.Errors();
}

namespace {

// Waits until Ready says yes of the window's geometry; the last one read.
TXClient::TRect GeometryUntil(TXClient& Client, unsigned long Window,
                              const std::function<bool(const TXClient::TRect&)>& Ready) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Patience);
    TXClient::TRect g = Client.Geometry(Window);
    while (!Ready(g) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        g = Client.Geometry(Window);
    }
    return g;
}

TPoint Middle(const TXClient::TRect& R) { return TPoint{R.X + R.Width / 2, R.Y + R.Height / 2}; }

}  // namespace

// Under a window manager the main window has the window system's frame: a drag of its title moves it, a
// drag of its lower edge makes it taller (and the program paints the new part), its maximise icon fills
// the screen and gives the size back, its minimise icon takes the window off the screen, and its close
// icon ends the program through the close query, with exit code 0.
TEST_F(ShowDisplay, UnderAWindowManagerTheMainWindowsFrameMovesSizesMaximisesMinimisesAndCloses) {
    TShowFolder dir("operator.qvx");
    TShownProgram shown(dir, {"show", dir.File("project.qvx")});
    auto [client, host, window] = shown.Parts();
    const TXClient::TRect start = client.Geometry(window);
    std::vector<TXClient::TRect> buttons = client.TitleButtons(window);
    ASSERT_EQ(buttons.size(), 3u) << "the frame shows no minimise, maximise and close icons";
    const int titleY = Middle(buttons[0]).Y;

    client.Drag(start.X + 40, titleY, start.X + 90, titleY + 30);
    const TXClient::TRect moved =
        GeometryUntil(client, window, [&](const auto& g) { return g.X == start.X + 50 && g.Y == start.Y + 30; });
    EXPECT_EQ(moved.X, start.X + 50);
    EXPECT_EQ(moved.Y, start.Y + 30);

    client.WaitForPointerFree();
    client.Drag(moved.X + moved.Width / 2, moved.Y + moved.Height + 2, moved.X + moved.Width / 2,
                moved.Y + moved.Height + 42);
    const TXClient::TRect taller =
        GeometryUntil(client, window, [&](const auto& g) { return g.Height > moved.Height + 20; });
    EXPECT_GT(taller.Height, moved.Height + 20);
    EXPECT_EQ(taller.Width, moved.Width);
    // A part no paint reached stays black.
    const auto paintedThrough = [](const std::vector<uint32_t>& p) {
        return !p.empty() && std::none_of(p.begin(), p.end(), [](uint32_t c) { return c == 0; });
    };
    EXPECT_TRUE(paintedThrough(ReadUntil(client, {taller.X, taller.Y + taller.Height - 20, taller.Width, 20},
                                         Patience, paintedThrough)))
        << "the new part of the window stays unpainted";

    buttons = client.TitleButtons(window);
    ASSERT_EQ(buttons.size(), 3u);
    client.WaitForPointerFree();
    client.Click(Middle(buttons[1]).X, Middle(buttons[1]).Y);
    const TXClient::TRect full = GeometryUntil(client, window, [](const auto& g) { return g.Width > 1200; });
    EXPECT_GT(full.Width, 1200) << "the maximise icon did not fill the screen";
    buttons = client.TitleButtons(window);
    ASSERT_EQ(buttons.size(), 3u);
    client.Click(Middle(buttons[1]).X, Middle(buttons[1]).Y);
    EXPECT_EQ(GeometryUntil(client, window, [&](const auto& g) { return g.Width == taller.Width; }).Width, taller.Width);

    buttons = client.TitleButtons(window);
    ASSERT_EQ(buttons.size(), 3u);
    client.Click(Middle(buttons[0]).X, Middle(buttons[0]).Y);
    EXPECT_TRUE(client.WaitForWindowGone(window, Patience)) << "the minimise icon left the window on the screen";
    EXPECT_EQ(host.Wait(0), -1) << host.Errors();

    // Mapped again, as a task bar would, it comes back; its close icon ends the program.
    client.Map(window);
    ASSERT_NE(client.WaitForWindow(MainTitle("project.qvx"), Patience), 0u);
    buttons = client.TitleButtons(window);
    ASSERT_EQ(buttons.size(), 3u);
    client.Click(Middle(buttons[2]).X, Middle(buttons[2]).Y);
    EXPECT_EQ(host.Wait(Patience), 0) << host.Errors();
}

// The system's borderless dialogs keep the frame they paint, with or without a window manager: a drag of
// the oscilloscope's "Axis setup" caption moves its window, which the X server names by that caption,
// and its painted close icon closes it.
TEST_F(ShowDisplay, ADialogsPaintedCaptionMovesItWithOrWithoutAWindowManager) {
    TShowFolder dir("operator.qvx");
    TTwin twin(dir.File("project.qvx"), false);
    auto* scope = dynamic_cast<TQvMSSink*>(twin.Panel("Scope"));
    TControl* axisSetup = FindPanelButton(scope, "Axis setup");
    ASSERT_NE(axisSetup, nullptr);
    for (const bool manager : {false, true}) {
        SCOPED_TRACE(manager ? "with a window manager" : "without a window manager");
        TShownProgram shown(dir, {"show", dir.File("project.qvx")}, {.WindowManager = manager});
        auto [client, host, window] = shown.Parts();
        const TXClient::TRect frame = client.Geometry(window);
        const TPoint button = MiddleInWindow(axisSetup);
        client.Click(frame.X + button.X, frame.Y + button.Y);
        const unsigned long dialog = client.WaitForWindow("Axis setup", Patience);
        ASSERT_NE(dialog, 0u) << "no window named \"Axis setup\"\n" << host.Errors();
        const TXClient::TRect before = client.Geometry(dialog);
        ReadUntil(client, before, Patience, Painted);
        client.Drag(before.X + 40, before.Y + 12, before.X + 100, before.Y + 52);
        const TXClient::TRect after =
            GeometryUntil(client, dialog, [&](const auto& g) { return g.X == before.X + 60 && g.Y == before.Y + 40; });
        EXPECT_EQ(after.X, before.X + 60);
        EXPECT_EQ(after.Y, before.Y + 40);
        // The close icon: the right of the caption bar, 34 pixels from the panel's right edge onwards.
        ReadUntil(client, after, Patience, Painted);
        client.Click(after.X + after.Width - 24, after.Y + 14);
        EXPECT_TRUE(client.WaitForWindowGone(dialog, Patience)) << "the painted close icon left the dialog open";
        client.Close(window);
        EXPECT_EQ(host.Wait(Patience), 0) << host.Errors();
    }
}

namespace {

std::string WithoutAmpersand(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size()) ++i;
        out += s[i];
    }
    return out;
}

// Where the shown host's menu bar and its drop-downs put things, from the twin's layout: points within
// the main window. A drop-down stands below its entry, a sub-menu right of its drop-down at its item's
// row; an item's row is a line of text and the menu's half margin, a separator the half margin.
struct TMenuPlaces {
    TTwin& Twin;

    TQvMenuBar* Bar() const { return Twin.Show->MenuBar(); }
    TPoint InWindow(TPoint InBar) const {
        const TPoint p = Bar()->ClientToScreen(InBar);
        return TPoint{p.X - Twin.Host.Left(), p.Y - Twin.Host.Top()};
    }
    int EntryIndex(const std::string& Caption) const {
        const std::vector<TMenuItem*> entries = Bar()->Entries();
        for (size_t i = 0; i < entries.size(); ++i) {
            if (WithoutAmpersand(entries[i]->Caption()) == Caption) return static_cast<int>(i);
        }
        throw std::runtime_error("no menu entry " + Caption);
    }
    TPoint Entry(const std::string& Caption) const {
        const TRect r = Bar()->EntryRects()[static_cast<size_t>(EntryIndex(Caption))];
        return InWindow(TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    }
    // The left top of the menu that holds the item of Path ("File|Save as..."), and the middle of the
    // item's row.
    void Item(const std::string& Path, TPoint& Menu, TPoint& Row) const {
        std::vector<std::string> captions;
        for (size_t start = 0;;) {
            const size_t bar = Path.find('|', start);
            captions.push_back(Path.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
        const TRect entry = Bar()->EntryRects()[static_cast<size_t>(EntryIndex(captions[0]))];
        TPoint at = InWindow(TPoint{entry.Left, entry.Bottom});
        TMenuItem* items = Bar()->Entries()[static_cast<size_t>(EntryIndex(captions[0]))];
        const TFont font;
        const int line = TPopupMenu::MenuMargin / 2;
        for (size_t level = 1; level < captions.size(); ++level) {
            int top = 0, width = 0, rowTop = -1;
            TMenuItem* found = nullptr;
            for (int i = 0; i < items->Count(); ++i) {
                TMenuItem* item = items->Items(i);
                if (!item->Visible()) continue;
                const int height = item->IsLine() ? line : ScreenTextExtent(&font, "Wg").cy + line;
                if (!item->IsLine()) width = std::max(width, ScreenTextExtent(&font, WithoutAmpersand(item->Caption())).cx);
                if (!found && WithoutAmpersand(item->Caption()) == captions[level]) {
                    found = item;
                    rowTop = top;
                }
                top += height;
            }
            if (!found) throw std::runtime_error("no menu item " + Path);
            Menu = at;
            Row = TPoint{at.X + 20, at.Y + rowTop + (ScreenTextExtent(&font, "Wg").cy + line) / 2};
            at = TPoint{at.X + width + 2 * TPopupMenu::MenuMargin, at.Y + rowTop};
            items = found;
        }
    }
};

// Waits until a window shows with its left top at Menu (screen): the menu that stands there. The pixels
// alone would not tell: those of a menu just closed stay on the screen until the window below paints.
bool WaitForMenu(TXClient& Client, TPoint Menu) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Patience);
    for (;;) {
        const unsigned long window = Client.WindowAt(Menu.X + 1, Menu.Y + 1);
        try {
            const TXClient::TRect at = window ? Client.Geometry(window) : TXClient::TRect{};
            if (window && at.X == Menu.X && at.Y == Menu.Y) return true;
        } catch (const std::runtime_error&) {
            // it went meanwhile
        }
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

// File > "Save as...": the framed file dialog takes the keys and a typed name, whose Save writes the
// project there; Escape and the window manager's close end it without a save.
TEST_F(ShowDisplay, TheSaveAsDialogTakesATypedNameKeysAndTheWindowManagersClose) {
    TShowFolder dir("main.qvx");
    TTwin twin(dir.File("project.qvx"), false);
    const TMenuPlaces places{twin};
    TPoint menu, saveAs;
    places.Item("File|Save as...", menu, saveAs);
    const TPoint file = places.Entry("File");
    TShownProgram shown(dir, {"show", dir.File("project.qvx")}, Bare);
    auto [client, host, window] = shown.Parts();
    const TXClient::TRect frame = client.Geometry(window);
    const auto open = [&] {
        client.Click(frame.X + file.X, frame.Y + file.Y);
        if (!WaitForMenu(client, TPoint{frame.X + menu.X, frame.Y + menu.Y})) return 0ul;
        client.Click(frame.X + saveAs.X, frame.Y + saveAs.Y);
        return client.WaitForWindow("Save project as", Patience);
    };
    const struct {
        const char* Name;
        std::function<void(unsigned long Dialog)> Answer;
        bool Saved;
    } cases[] = {
        {"Escape", [&](unsigned long) { client.Key("Escape"); }, false},
        {"the window manager's close", [&](unsigned long Dialog) { client.Close(Dialog); }, false},
        {"a typed name and Return",
         [&](unsigned long) {
             client.Key("End");
             for (int i = 0; i < 20; ++i) client.Key("BackSpace");  // the name the edit holds
             client.Type("other.qvx\n");
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const unsigned long dialog = open();
        ASSERT_NE(dialog, 0u) << "no file dialog after File > Save as...\n" << host.Errors();
        // The frame shows first, then the dialog in it: its list and edits are white.
        const auto listed = [](const std::vector<uint32_t>& Pixels) {
            return std::count(Pixels.begin(), Pixels.end(), 0xFFFFFFu) > 20000;
        };
        ASSERT_TRUE(listed(ReadUntil(client, client.Geometry(dialog), Patience, listed))) << "an empty frame";
        c.Answer(dialog);
        EXPECT_TRUE(client.WaitForWindowGone(dialog, Patience)) << "the dialog stayed";
        // The save comes once the dialog has gone.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Patience);
        while (c.Saved && !std::filesystem::exists(dir.File("other.qvx")) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(std::filesystem::exists(dir.File("other.qvx")), c.Saved);
        EXPECT_EQ(host.Wait(0), -1) << host.Errors();
    }
    const std::string saved = ReadText(dir.File("other.qvx"));
    EXPECT_EQ(saved.rfind("object Worksheet: TQvPageControl", 0), 0u) << saved.substr(0, 200);
    client.Close(window);
    EXPECT_EQ(host.Wait(Patience), 0) << host.Errors();
}

// Going from one menu of the bar to the next while one is dropped down (a click on another entry, the
// mouse moved onto one) switches menus; the menu then picked works. A crash case of the past: the
// drop-down was freed while its loop still ran.
TEST_F(ShowDisplay, MovingAcrossTheMenuBarWithAMenuOpenSwitchesMenus) {
    TShowFolder dir("main.qvx");
    TTwin twin(dir.File("project.qvx"), false);
    const TMenuPlaces places{twin};
    TPoint fileMenu, saveAs, viewMenu, design;
    places.Item("File|Save as...", fileMenu, saveAs);
    places.Item("View|Design mode", viewMenu, design);
    const TPoint file = places.Entry("File"), view = places.Entry("View");
    TShownProgram shown(dir, {"show", dir.File("project.qvx")}, Bare);
    auto [client, host, window] = shown.Parts();
    const TXClient::TRect frame = client.Geometry(window);
    const auto at = [&](TPoint p) { return TPoint{frame.X + p.X, frame.Y + p.Y}; };
    client.Click(at(view).X, at(view).Y);
    ASSERT_TRUE(WaitForMenu(client, at(viewMenu))) << host.Errors();
    client.Click(at(file).X, at(file).Y);
    ASSERT_TRUE(WaitForMenu(client, at(fileMenu))) << "a click on File left no File menu\n" << host.Errors();
    client.Click(at(view).X, at(view).Y);
    ASSERT_TRUE(WaitForMenu(client, at(viewMenu))) << "a click on View left no View menu\n" << host.Errors();
    client.MoveTo(at(file).X, at(file).Y);
    ASSERT_TRUE(WaitForMenu(client, at(fileMenu))) << "the mouse on File left no File menu\n" << host.Errors();
    client.Click(at(saveAs).X, at(saveAs).Y);
    const unsigned long dialog = client.WaitForWindow("Save project as", Patience);
    ASSERT_NE(dialog, 0u) << "no file dialog after the switch\n" << host.Errors();
    client.Key("Escape");
    EXPECT_TRUE(client.WaitForWindowGone(dialog, Patience));
    EXPECT_EQ(host.Wait(0), -1) << host.Errors();
    client.Close(window);
    EXPECT_EQ(host.Wait(Patience), 0) << host.Errors();
}

// The menu example starts only through its sub-menu "Measurement|Acquisition|Start": hovered and
// clicked, walked with the keys, or hovered and entered with Right. The oscilloscope then draws, and the
// summary counts the blocks.
TEST_F(ShowDisplay, TheMenuExampleStartsThroughItsSubMenu) {
    TShowFolder dir("menu.qvx");
    TTwin twin(dir.File("project.qvx"), false);
    const TMenuPlaces places{twin};
    TPoint menu, acquisition, subMenu, start;
    places.Item("Measurement|Acquisition", menu, acquisition);
    places.Item("Measurement|Acquisition|Start", subMenu, start);
    const TPoint measurement = places.Entry("Measurement");
    const struct {
        const char* Name;
        std::function<void(TXClient&, const std::function<TPoint(TPoint)>& At)> Person;
    } cases[] = {
        {"hover and click",
         [&](TXClient& client, const std::function<TPoint(TPoint)>& at) {
             client.MoveTo(at(acquisition).X, at(acquisition).Y);
             if (WaitForMenu(client, at(subMenu))) client.Click(at(start).X, at(start).Y);
         }},
        {"keys",
         [&](TXClient& client, const std::function<TPoint(TPoint)>&) {
             for (const char* key : {"Down", "Right", "Return"}) client.Key(key);
         }},
        {"hover and Right",
         [&](TXClient& client, const std::function<TPoint(TPoint)>& at) {
             client.MoveTo(at(acquisition).X, at(acquisition).Y);
             if (!WaitForMenu(client, at(subMenu))) return;
             for (const char* key : {"Right", "Return"}) client.Key(key);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TShownProgram shown(dir, {"show", dir.File("project.qvx")}, Bare);
        auto [client, host, window] = shown.Parts();
        const TXClient::TRect frame = client.Geometry(window);
        const auto at = [&](TPoint p) { return TPoint{frame.X + p.X, frame.Y + p.Y}; };
        const TXClient::TRect scope = AreaOnScreen(frame, twin.Panel("Scope"), 2);
        const std::vector<uint32_t> idle = ReadUntil(client, scope, Patience, Painted);
        client.Click(at(measurement).X, at(measurement).Y);
        ASSERT_TRUE(WaitForMenu(client, at(menu))) << host.Errors();
        c.Person(client, at);
        EXPECT_TRUE(ComesToDiffer(client, scope, idle, Patience)) << "the oscilloscope drew nothing";
        client.Close(window);
        EXPECT_EQ(host.Wait(Patience), 0) << host.Errors();
        const std::string out = ReadText(dir.File("out.txt"));
        EXPECT_NE(out.find("AnalogIn: "), std::string::npos) << out;
        EXPECT_EQ(out.find("AnalogIn: 0 blocks"), std::string::npos) << out;
    }
}

// In design mode a page that cannot open is refused with a reason in a message box, and the program goes
// on: another panel's while one is open. The same panel's page once more brings the open page to the front
// with the keyboard (its second page form once raised an internal error). The open page belongs to the
// main window and stays above it at a click there. Under a window manager, which gives the main window
// the keyboard at a click.
TEST_F(ShowDisplay, APageThatCannotOpenIsRefusedWithAReasonAndTheOpenPageStaysAboveTheMainWindow) {
    TShowFolder dir("operator.qvx");
    TTwin twin(dir.File("project.qvx"), true);
    // The picture box's page, which leaves the picture box in the main window's corner uncovered, and
    // another panel that the page does not cover either.
    TControl* picture = twin.Panel("StatePicture");
    SimulateDoubleClick(picture, mbLeft, {}, picture->Width() / 2, picture->Height() / 2);
    Application->ProcessMessages();
    ASSERT_NE(twin.Host.PageWindow(), nullptr);
    const std::string title = twin.Host.PageWindow()->Caption();
    EXPECT_EQ(title, "StatePicture");
    const TPoint cancel = MiddleInWindow(twin.Host.PageWindow()->CancelButton);
    const auto uncovered = [&](TControl* Panel, TPoint At) {
        return !twin.Host.PageWindow()->BoundsRect().Contains(Panel->ClientToScreen(At));
    };
    ASSERT_TRUE(uncovered(picture, TPoint{picture->Width() / 2, picture->Height() / 2}));
    const TPoint onPicture = MiddleInWindow(picture);
    // The combo box's caption bar, where no other panel lies.
    TControl* other = twin.Panel("Rate");
    const TPoint captionBar{other->Width() / 3, 5};
    ASSERT_TRUE(uncovered(other, captionBar));
    const TPoint onOther = PointInWindow(other, captionBar);
    const TMenuPlaces places{twin};
    const TPoint view = places.Entry("View");

    TShownProgram shown(dir, {"show", dir.File("project.qvx"), "--design"});
    auto [client, host, window] = shown.Parts();
    const auto at = [&](TPoint p) { return shown.OnScreen(window, p); };
    const auto doubleClick = [&](TPoint p) {
        client.DoubleClick(at(p).X, at(p).Y);
        // Past the time in which the next click would make a double-click of its own.
        std::this_thread::sleep_for(std::chrono::seconds(1));
    };
    doubleClick(onPicture);
    const unsigned long page = client.WaitForWindow(title, Patience);
    ASSERT_NE(page, 0u) << "no page window \"" << title << "\"\n" << host.Errors();
    EXPECT_EQ(client.TransientFor(page), window);

    doubleClick(onOther);
    const unsigned long box = client.WaitForWindow("Information", Patience);
    ASSERT_NE(box, 0u) << "no message box \"Information\"\n" << host.Errors();
    ASSERT_TRUE(client.WaitForFocus(box, Patience)) << "the box never had the keyboard";
    client.Key("Return");
    EXPECT_TRUE(client.WaitForWindowGone(box, Patience));
    EXPECT_EQ(host.Wait(0), -1) << host.Errors();
    EXPECT_FALSE(client.WaitForWindowGone(page, 0)) << "the open page went";

    // The main window gets the keyboard at a click; a double-click on the open page's panel gives it back
    // to the page, and no box comes.
    client.Click(at(onPicture).X, at(onPicture).Y);
    ASSERT_TRUE(client.WaitForFocus(window, Patience)) << "the click gave the main window no keyboard";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    doubleClick(onPicture);
    EXPECT_TRUE(client.WaitForFocus(page, Patience)) << "the open page did not come to the front";
    for (const TXClient::TShown& w : client.WindowsOf(host.Pid()))
        EXPECT_TRUE(w.Window == window || w.Window == page) << "a window \"" << w.Title << "\" came";
    EXPECT_EQ(host.Wait(0), -1) << host.Errors();
    // A click on the main window: its menu drops down once the click was handled.
    TPoint viewMenu, design;
    places.Item("View|Design mode", viewMenu, design);
    client.Click(at(view).X, at(view).Y);
    EXPECT_TRUE(WaitForMenu(client, at(viewMenu))) << host.Errors();
    EXPECT_TRUE(client.IsAbove(page, window)) << "the page fell behind the main window";
    client.Key("Escape");
    const TXClient::TRect pageFrame = client.Geometry(page);
    client.Click(pageFrame.X + cancel.X, pageFrame.Y + cancel.Y);
    EXPECT_TRUE(client.WaitForWindowGone(page, Patience));
    client.Close(window);
    EXPECT_EQ(host.Wait(Patience), 0) << host.Errors();
}

// The program ends as a person ends it: a main window that another client destroyed (a desktop's forced
// close), with or without a window manager, ends it as a close does, with its summary and exit code 0;
// a SIGINT, SIGTERM or SIGHUP as it ends run, with the signal told and its exit code.
TEST_F(ShowDisplay, ADestroyedMainWindowOrASignalEndsTheProgramWithItsSummary) {
    const struct {
        int Signal;  // 0: the main window destroyed
        bool WindowManager;
        int Code;
        const char* Told;
    } ends[] = {{0, false, 0, nullptr},
                {0, true, 0, nullptr},
                {SIGINT, false, 130, "SIGINT"},
                {SIGTERM, false, 143, "SIGTERM"},
                {SIGHUP, false, 129, "SIGHUP"}};
    for (const auto& end : ends) {
        SCOPED_TRACE(end.Told ? end.Told : end.WindowManager ? "destroyed, window manager" : "destroyed");
        TRunFolder dir(QV_MAIN_PROJECT, "project.qvx");
        TShownProgram shown(dir, {"show", dir.File("project.qvx"), "--set", "AnalogIn.Actions=Start"},
                            TShownSetup{.WindowManager = end.WindowManager});
        auto [client, host, window] = shown.Parts();
        if (end.Signal) ASSERT_EQ(::kill(host.Pid(), end.Signal), 0);
        else client.Destroy(window);
        EXPECT_EQ(host.Wait(Patience), end.Code) << host.Errors();
        const std::string out = ReadText(dir.File("out.txt")), errors = host.Errors();
        EXPECT_TRUE(std::regex_search(out, std::regex(R"(^ran \d+\.\d s\n)"))) << out;
        EXPECT_TRUE(std::regex_search(out, std::regex(R"(\nAnalogIn: \d+ blocks)"))) << out;
        if (!end.Told) {
            EXPECT_FALSE(Has(out + errors, "SIG")) << out << errors;
            continue;
        }
        const std::string told = std::string(end.Told) + " at ";
        EXPECT_TRUE(Has(out, "\n" + told)) << out;
        EXPECT_TRUE(std::regex_search(errors, std::regex("(^|\n)qvhost: " + told +
                                                         R"(\d+\.\d\d s: the program ended as at a close of its window\n)")))
            << errors;
    }
}
