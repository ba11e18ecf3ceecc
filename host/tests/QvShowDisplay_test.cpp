// The host program shown on an X server of the test's own, driven with real input and read back from
// the server's screen. Where a control stands in a window is asked of the same project loaded here,
// headless, with the same layout; the windows themselves are found on the server.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/QvPageWindow.h"
#include "host/tests/ShownHost.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/input.h"
#include "platform/ui/stdctrls.h"

namespace {

// Generous bounds for a sanitizer build on a busy machine: a wait that runs out fails the test and says
// what did not come.
constexpr int Patience = 120000;

struct ShowDisplay : ::testing::Test {
    static void SetUpTestSuite() { ASSERT_GT(LoadPlugins(QV_PLUGIN_DIR), 0); }
};

// The host program with Arguments on Display, its output in the folder.
struct TShown : THostChild {
    TShown(const TRunFolder& Dir, const std::string& Display, const std::vector<std::string>& Arguments)
        : THostChild(Arguments, Display, Dir.File("out.txt"), Dir.File("errors.txt")) {}
};

}  // namespace

// A click on the switch button starts the acquisition, and the oscilloscope draws it live; a close of
// the main window ends the program with exit code 0.
TEST_F(ShowDisplay, TheSwitchButtonStartsTheOscilloscopeLiveAndClosingTheWindowEndsTheProgram) {
    TRunFolder dir(std::string(QV_EXAMPLES) + "/operator.qvx", "project.qvx");
    TTwin twin(dir.File("project.qvx"), false);
    const TXServer server;
    TShown host(dir, server.DisplayName(), {"show", dir.File("project.qvx")});
    TXClient client(server.DisplayName());
    const unsigned long window = client.WaitForWindow(MainTitle, Patience);
    ASSERT_NE(window, 0u) << host.Errors();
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

    client.Close(window);
    EXPECT_EQ(host.Wait(Patience), 0) << host.Errors();
}

// In design mode a double-click on the oscilloscope opens its wizard page in a window of its own; its
// Cancel closes it and the oscilloscope stays as it was.
TEST_F(ShowDisplay, InDesignModeADoubleClickOpensTheWizardPageWhoseCancelChangesNothing) {
    TRunFolder dir(std::string(QV_EXAMPLES) + "/operator.qvx", "project.qvx");
    TTwin twin(dir.File("project.qvx"), true);
    TControl* scopePanel = twin.Panel("Scope");
    SimulateDoubleClick(scopePanel, mbLeft, {}, scopePanel->Width() / 2, scopePanel->Height() / 2);
    Application->ProcessMessages();
    ASSERT_NE(twin.Host.PageWindow(), nullptr);
    const TPoint cancel = MiddleInWindow(twin.Host.PageWindow()->CancelButton);
    const std::string title = twin.Host.PageWindow()->Caption();

    const TXServer server;
    TShown host(dir, server.DisplayName(), {"show", dir.File("project.qvx"), "--design"});
    TXClient client(server.DisplayName());
    const unsigned long window = client.WaitForWindow(MainTitle, Patience);
    ASSERT_NE(window, 0u) << host.Errors();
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
    TRunFolder dir(std::string(QV_EXAMPLES) + "/operator.qvx", "project.qvx");
    std::ofstream(dir.File("quit.qvx"), std::ios::binary) << "object Worksheet: TQvPageControl\n"
                                                             "  Width = 400\n"
                                                             "  Height = 200\n"
                                                             "  object Page1: TQvPanelTabPage\n"
                                                             "    Caption = 'Quit'\n"
                                                             "    object Quit: THaltmark\n"
                                                             "      Left = 200\n"
                                                             "      Top = 8\n"
                                                             "    end\n"
                                                             "    object QuitButton: TQvCtrlSrcCliButton\n"
                                                             "      Left = 8\n"
                                                             "      Top = 8\n"
                                                             "      Width = 150\n"
                                                             "      Height = 40\n"
                                                             "      ButtonCaption = 'Quit'\n"
                                                             "      IsSwitchButton = False\n"
                                                             "      ControlSourceClientEx = (\n"
                                                             "        '[Listitems]'\n"
                                                             "        'Len=1'\n"
                                                             "        'listitem.0.FPanelName=Quit'\n"
                                                             "        'listitem.0.FPropertyName=Actions'\n"
                                                             "        'listitem.0.vartypeinfo=3'\n"
                                                             "        'listitem.0.FActiveValue=1'\n"
                                                             "        'listitem.0.FPassiveValue=0'\n"
                                                             "        '')\n"
                                                             "    end\n"
                                                             "  end\n"
                                                             "end\n";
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

    const TXServer server;
    TShown host(dir, server.DisplayName(), {"show", dir.File("quit.qvx")});
    TXClient client(server.DisplayName());
    const unsigned long window = client.WaitForWindow(MainTitle, Patience);
    ASSERT_NE(window, 0u) << host.Errors();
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

TEST_F(ShowDisplay, WithoutADisplayShowSaysWhyAndEndsWithExitCode1) {
    TRunFolder dir(std::string(QV_EXAMPLES) + "/operator.qvx", "project.qvx");
    TShown host(dir, "", {"show", dir.File("project.qvx")});
    EXPECT_EQ(host.Wait(Patience), 1);
    const std::string errors = host.Errors();
    EXPECT_NE(errors.find("qvhost: cannot show " + dir.File("project.qvx") + ": no display: "), std::string::npos) << errors;
}
