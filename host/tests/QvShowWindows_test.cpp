// Every window the shown host opens, opened on an X server of the test's own (under a real window
// manager) the way a person opens it, one case per window: its picture shows the controls it holds, its
// buttons answer real X input, and what they did is checked in the project the program saves through
// its File menu. The same project loaded here, headless, tells where everything stands.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "host/QvPageWindow.h"
#include "host/tests/ShownHost.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/input.h"
#include "platform/ui/stdctrls.h"

namespace {

// What the twin learned of a window: its title, where its buttons and the field to type into stand
// (from its left top), and how much of it the controls cover.
struct TLearned {
    std::string Title;
    int Width = 0, Height = 0;
    TPoint Accept{}, Cancel{}, Field{}, FieldSize{};
    bool HasField = false;
};

// Where a person double-clicks a panel in design mode: its caption bar, which no control of the panel
// covers, away from the corners' resize zones and the menu button.
TPoint OnCaptionBar(TControl* Panel) { return TPoint{Panel->Width() / 3, 5}; }

TLearned LearnPage(TTwin& Twin, TControl* Panel, const char* FieldName) {
    SimulateDoubleClick(Panel, mbLeft, {}, OnCaptionBar(Panel).X, OnCaptionBar(Panel).Y);
    Application->ProcessMessages();
    TQvPageWindow* window = Twin.Host.PageWindow();
    if (!window) throw std::runtime_error("no page opened on " + Panel->Name());
    TLearned learned;
    learned.Title = window->Caption();
    learned.Width = window->Width();
    learned.Height = window->Height();
    if (!window->Page() || window->Page()->Owner() != Panel)
        throw std::runtime_error("the double-click on " + Panel->Name() + " opened another panel's page");
    learned.Accept = MiddleInWindow(window->OkButton);
    learned.Cancel = MiddleInWindow(window->CancelButton);
    if (FieldName) {
        auto* field = dynamic_cast<TControl*>(window->Page()->FindComponent(FieldName));
        if (!field) throw std::runtime_error(std::string("no field ") + FieldName + " on the page of " + Panel->Name());
        learned.Field = MiddleInWindow(field);
        learned.FieldSize = TPoint{field->Width(), field->Height()};
        learned.HasField = true;
    }
    SimulateClick(window->CancelButton, mbLeft, {}, 5, 5);
    Application->ProcessMessages();
    return learned;
}

// A modal dialog that a click on Opener (in run mode) shows: the twin's copy is answered Cancel.
TLearned LearnDialog(TControl* Opener, const char* FieldName) {
    TLearned learned;
    bool seen = false;
    {
        const TModalResponderScope answer([&](TCustomForm& Form) {
            if (seen) return;
            seen = true;
            learned.Title = Form.Caption();
            learned.Width = Form.Width();
            learned.Height = Form.Height();
            if (TControl* ok = Captioned(&Form, {"OK", "&OK", "&Yes", "Yes"})) learned.Accept = MiddleInWindow(ok);
            if (TControl* cancel = Captioned(&Form, {"Cancel", "&Cancel", "&No", "No"}))
                learned.Cancel = MiddleInWindow(cancel);
            if (FieldName) {
                if (auto* field = dynamic_cast<TControl*>(Form.FindComponent(FieldName))) {
                    learned.Field = MiddleInWindow(field);
                    learned.FieldSize = TPoint{field->Width(), field->Height()};
                    learned.HasField = true;
                }
            }
            Form.SetModalResult(mrCancel);
        });
        SimulateClick(Opener, mbLeft, {}, Opener->Width() / 2, Opener->Height() / 2);
        Application->ProcessMessages();
    }
    if (!seen) throw std::runtime_error("no dialog came of a click on " + Opener->Name());
    return learned;
}

// One window: how a person opens it, what to type into its field for OK, and what the saved project
// then holds.
struct TWindowCase {
    const char* What;
    const char* Project;
    bool Design;
    const char* Panel;  // the panel that opens it (a double-click in design mode), or the control's owner
    std::function<TControl*(TTwin&)> Opener;  // a control whose click opens a modal dialog (run mode)
    const char* Field;                        // component name of the field typed into, or nullptr
    const char* Typed;                        // what is typed there (appended to what it holds)
    const char* Saved;                        // what the saved project holds after OK
};

// The control of that name inside the panel.
std::function<TControl*(TTwin&)> Inside(const char* Panel, const char* Name) {
    return [Panel, Name](TTwin& Twin) -> TControl* {
        TControl* c = Named(Twin.Panel(Panel), Name);
        if (!c) throw std::runtime_error(std::string("no ") + Name + " in " + Panel);
        return c;
    };
}

const TWindowCase kCases[] = {
    {"analog-input page", "main.qvx", true, "AnalogIn", nullptr, "EName", "Typed", "Typed"},
    {"oscilloscope page", "operator.qvx", true, "Scope", nullptr, nullptr, nullptr, nullptr},
    {"picture box page", "operator.qvx", true, "StatePicture", nullptr, nullptr, nullptr, nullptr},
    {"label page", "operator.qvx", true, "StateText", nullptr, nullptr, nullptr, nullptr},
    {"button page", "operator.qvx", true, "Acquisition", nullptr, nullptr, nullptr, nullptr},
    {"combo box page", "operator.qvx", true, "Rate", nullptr, nullptr, nullptr, nullptr},
    {"dial page", "operator.qvx", true, "Offset", nullptr, nullptr, nullptr, nullptr},
    {"slider page", "operator.qvx", true, "Amplitude", nullptr, nullptr, nullptr, nullptr},
    {"collector page", "collector.qvx", true, "Collector", nullptr, nullptr, nullptr, nullptr},
    {"selector page", "collector.qvx", true, "Selector", nullptr, nullptr, nullptr, nullptr},
    {"user menu page", "menu.qvx", true, "Menu", nullptr, nullptr, nullptr, nullptr},
    {"initializer page", "menu.qvx", true, "Init", nullptr, nullptr, nullptr, nullptr},
    {"axis setup", "main.qvx", false, "Scope", Inside("Scope", "BAxisSetup"), nullptr, nullptr, nullptr},
};

class ShowWindow : public ::testing::TestWithParam<TWindowCase> {
protected:
    static void SetUpTestSuite() { ASSERT_GT(LoadPlugins(QV_PLUGIN_DIR), 0); }
};

}  // namespace

TEST_P(ShowWindow, ShowsItsControlsAndItsButtonsAnswerAPerson) {
    const TWindowCase& c = GetParam();
    TShowFolder dir(c.Project);
    const std::string file = dir.File("project.qvx");
    TTwin twin(file, c.Design);
    TControl* panel = twin.Panel(c.Panel);
    const TLearned learned = c.Opener ? LearnDialog(c.Opener(twin), c.Field) : LearnPage(twin, panel, c.Field);

    std::vector<std::string> arguments{"show", file};
    if (c.Design) arguments.push_back("--design");
    TShownProgram shown(dir, arguments);
    const std::string baseline = SavedProject(shown, twin, file);
    const TPoint opener = c.Opener ? MiddleInWindow(c.Opener(twin)) : PointInWindow(panel, OnCaptionBar(panel));
    const auto open = [&] {
        if (c.Opener) {
            shown.Click(shown.Main(), opener);
        } else {
            // Selected first, then past the time in which a click makes the next one a double-click.
            shown.Click(shown.Main(), opener);
            std::this_thread::sleep_for(std::chrono::seconds(1));
            shown.DoubleClick(shown.Main(), opener);
        }
        const unsigned long w = learned.Title.empty() ? shown.WaitForWindowSized(learned.Width, learned.Height)
                                                      : shown.WaitForWindow(learned.Title);
        if (!w) throw std::runtime_error("no window \"" + learned.Title + "\" opened: " + shown.Host().Errors());
        return w;
    };

    // A click into the field, then the typing once the field shows that it has the keyboard: a window
    // manager that gives the window the keyboard at that click holds the press back until it is done,
    // while keys typed meanwhile go on to the window.
    const auto typeIntoField = [&](unsigned long Window) {
        const TXClient::TRect at = shown.Client().Geometry(Window);
        const TXClient::TRect field{at.X + learned.Field.X - learned.FieldSize.X / 2 + 2,
                                    at.Y + learned.Field.Y - learned.FieldSize.Y / 2 + 2, learned.FieldSize.X - 4,
                                    learned.FieldSize.Y - 4};
        const std::vector<uint32_t> before = shown.Client().ReadPixels(field);
        shown.Click(Window, learned.Field);
        ReadUntil(shown.Client(), field, ShownPatience,
                  [&](const std::vector<uint32_t>& Pixels) { return Differing(Pixels, before) > 0; });
        shown.Client().Type(c.Typed);
    };

    // Its controls are drawn: well beyond its ground and the button row.
    unsigned long window = open();
    const TXClient::TRect area = shown.Client().Geometry(window);
    const TXClient::TRect content{area.X, area.Y, area.Width, std::max(area.Height - TQvPageWindow::StripHeight, 1)};
    EXPECT_GT(InkPerMille(ReadUntil(shown.Client(), content, ShownPatience,
                                    [](const auto& p) { return InkPerMille(p) > 30; })),
              30)
        << "the window \"" << learned.Title << "\" shows little but its ground";

    // Cancel closes it and changes nothing.
    if (learned.HasField) typeIntoField(window);
    shown.Click(window, learned.Cancel);
    ASSERT_TRUE(shown.Client().WaitForWindowGone(window, ShownPatience)) << "Cancel left the window open";
    EXPECT_EQ(SavedProject(shown, twin, file), baseline) << "Cancel changed the project";

    // OK writes and closes it.
    window = open();
    if (learned.HasField) {
        typeIntoField(window);
    }
    shown.Click(window, learned.Accept);
    ASSERT_TRUE(shown.Client().WaitForWindowGone(window, ShownPatience)) << "OK left the window open";
    const std::string saved = SavedProject(shown, twin, file);
    if (c.Saved) {
        EXPECT_TRUE(Has(saved, c.Saved)) << "OK did not write \"" << c.Saved << "\"";
    }

    EXPECT_EQ(shown.CloseAndWait(), 0) << shown.Host().Errors();
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, ShowWindow, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TWindowCase>& info) {
                             std::string name;
                             for (const char* p = info.param.What; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });
