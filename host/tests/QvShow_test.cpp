#include "host/QvShow.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "framework/UQvMSSink.h"
#include "framework/UZmBaseTools.h"
#include "framework/XqHostConnection.h"
#include "framework/XqMeasureLinkEx.h"
#include "framework/XqMeasureSourceEx.h"
#include "host/QvAnswers.h"
#include "host/QvHost.h"
#include "host/QvMenuBar.h"
#include "host/QvPageWindow.h"
#include "host/QvSheetArea.h"
#include "host/tests/MainRun.h"
#include "host/tests/WorksheetText.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/input.h"
#include "platform/ui/menus.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/UQvPageControl.h"

namespace {

struct ShowFixture : ::testing::Test {
    static void SetUpTestSuite() { ASSERT_GT(LoadPlugins(QV_PLUGIN_DIR), 0); }
    void TearDown() override { SetMenuResponder(nullptr); }
};

// Picks the item of these captions, from the dropped-down menu's top, in every menu that pops up.
void PickFromEveryMenu(const std::vector<std::string>& Captions) {
    SetMenuResponder([Captions](TPopupMenu& Menu, int, int) {
        TMenuItem* item = Menu.Items();
        for (const std::string& c : Captions) item = item ? item->Find(c) : nullptr;
        return item;
    });
}

// Clicks the bar's entry of that caption (its drop-down gets what the menu responder picks).
void ClickBar(TQvShow& Show, const std::string& Caption) {
    const std::vector<TMenuItem*> entries = Show.MenuBar()->Entries();
    const std::vector<TRect> rects = Show.MenuBar()->EntryRects();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i]->Caption() == Caption) {
            SimulateClick(Show.MenuBar(), mbLeft, {}, rects[i].Left + 4, rects[i].Top + 4);
            return;
        }
    }
    ADD_FAILURE() << "no entry " << Caption << " in the bar";
}

// Steps done one after the other while the show runs, each until it answers true, looked at every
// 10 ms. A step still unanswered after a minute fails the test and closes the host.
class TSteps {
public:
    TSteps(TFormMain* Host, std::vector<std::function<bool()>> Steps) : FHost(Host), FSteps(std::move(Steps)) {
        FDeadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        FWindow = AllocateHWnd([this](TMessage& m) {
            if (m.Msg == WM_TIMER) Tick();
        });
        SetTimer(FWindow, 1, 10);
    }
    ~TSteps() {
        KillTimer(FWindow, 1);
        DeallocateHWnd(FWindow);
    }
    bool Done() const { return FNext == FSteps.size(); }

private:
    void Tick() {
        if (Done()) return;
        if (FSteps[FNext]()) {
            ++FNext;
        } else if (std::chrono::steady_clock::now() > FDeadline) {
            ADD_FAILURE() << "step " << FNext << " did not come about";
            FNext = FSteps.size();
            FHost->Close();
        }
    }
    TFormMain* FHost;
    std::vector<std::function<bool()>> FSteps;
    size_t FNext = 0;
    std::chrono::steady_clock::time_point FDeadline;
    HWND FWindow;
};

TQvMSSink* Panel(TFormMain& Host, const std::string& Name) {
    for (TQvMSSink* p : PanelsOf(Host.Worksheet()))
        if (p->Name() == Name) return p;
    return nullptr;
}

}  // namespace

TEST_F(ShowFixture, TheBarHoldsTheHostsMenuThenTheBranchesWhoseItemsActWhileTheProjectRuns) {
    TShowFolder dir("menu.qvx");
    TFormMain host(nullptr);
    LoadProject(&host, dir.File("project.qvx"));
    TQvShow show(&host, dir.File("project.qvx"));
    std::vector<std::string> captions;
    for (TMenuItem* e : show.MenuBar()->Entries()) captions.push_back(e->Caption());
    EXPECT_EQ(captions, (std::vector<std::string>{"&File", "&View", "Measurement"}));

    uint64_t blocks = 0;
    TXqMeasureLinkEx link(nullptr);
    link.OnNewData = [&](TObject*, const TRkShortdefs&, const TRkDataDoubleArray&, const TRkDataDoubleArray&, double) {
        ++blocks;
    };
    link.SetXqMeasureSourceEx(dynamic_cast<TXqMeasureSourceEx*>(Panel(host, "AnalogIn")));
    const TSteps steps(&host, {[&] {
                                   PickFromEveryMenu({"Acquisition", "Start"});
                                   ClickBar(show, "Measurement");
                                   return true;
                               },
                               [&] { return blocks > 0; },
                               [&] {
                                   PickFromEveryMenu({"&Quit"});
                                   ClickBar(show, "&File");
                                   return true;
                               }});
    const TQvRunSummary summary = show.Run(false);
    EXPECT_TRUE(steps.Done());
    ASSERT_EQ(summary.Sources.size(), 1u);
    EXPECT_GT(summary.Sources[0].Blocks, 0u);
    EXPECT_FALSE(host.Visible());
}

TEST_F(ShowFixture, SaveWritesTheProjectFileAndSaveAsTheChosenOneFromThenOn) {
    TShowFolder dir("operator.qvx");
    TFormMain host(nullptr);
    LoadProject(&host, dir.File("project.qvx"));
    TQvShow show(&host, dir.File("project.qvx"));
    host.Show();
    Panel(host, "Scope")->SetCaption("Changed");
    PickFromEveryMenu({"&Save"});
    ClickBar(show, "&File");
    EXPECT_TRUE(ReadText(dir.File("project.qvx")) == ProjectText(&host));

    Panel(host, "Scope")->SetCaption("Changed again");
    std::vector<TQvPanelMessage> trouble;
    std::vector<std::string> answered;
    {
        const TQvDialogAnswerer answers({{dir.File("other.qvx")}, {}, {}}, trouble, answered);
        PickFromEveryMenu({"Save &as..."});
        ClickBar(show, "&File");
    }
    EXPECT_TRUE(trouble.empty()) << trouble[0].Line();
    EXPECT_EQ(answered.size(), 1u);
    EXPECT_TRUE(ReadText(dir.File("other.qvx")) == ProjectText(&host));
    EXPECT_EQ(show.FileName(), dir.File("other.qvx"));
    EXPECT_EQ(FCurrentProjectPath, dir.File("other.qvx"));
    EXPECT_FALSE(ReadText(dir.File("project.qvx")) == ProjectText(&host));
}

TEST_F(ShowFixture, ASaveThatFailsTellsWhyAndKeepsTheProject) {
    TShowFolder dir("operator.qvx");
    TFormMain host(nullptr);
    LoadProject(&host, dir.File("project.qvx"));
    std::filesystem::create_directory(dir.File("folder.qvx"));
    TQvShow show(&host, dir.File("folder.qvx"));
    std::vector<std::string> told;
    const TModalResponderScope answer([&](TCustomForm& Form) {
        if (auto* box = dynamic_cast<TMessageForm*>(&Form)) told.push_back(box->Message()->Caption());
    });
    show.Save();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(dir.File("folder.qvx")), std::string::npos) << told[0];
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder.qvx")));
    EXPECT_EQ(show.FileName(), dir.File("folder.qvx"));
}

TEST_F(ShowFixture, DesignModeFromTheViewMenuSwitchesEveryPanelAndPage) {
    TShowFolder dir("operator.qvx");
    TFormMain host(nullptr);
    LoadProject(&host, dir.File("project.qvx"));
    TQvShow show(&host, dir.File("project.qvx"));
    const auto all = [&](bool Design) {
        for (TQvMSSink* p : PanelsOf(host.Worksheet()))
            if (p->DesignMode() != Design) return false;
        auto* page = dynamic_cast<TQvPanelTabPage*>(host.Worksheet()->Pages(0));
        return page && page->IsDesigning() == Design && host.FindMenuItem("View|Design mode")->Checked() == Design;
    };
    PickFromEveryMenu({"&Design mode"});
    bool designed = false, ran = false;
    const TSteps steps(&host, {[&] { return all(true); },
                               [&] {
                                   ClickBar(show, "&View");
                                   ran = all(false);
                                   ClickBar(show, "&View");
                                   designed = all(true);
                                   host.Close();
                                   return true;
                               }});
    show.Run(true);
    EXPECT_TRUE(steps.Done());
    EXPECT_TRUE(ran);
    EXPECT_TRUE(designed);
}

// In design mode a double-click on a panel opens its page in a window of the page's caption, whose
// buttons drive the page: Cancel closes it without a change, Apply writes it and keeps it, OK writes
// and closes it; closing the window is Cancel.
TEST_F(ShowFixture, ADoubleClickInDesignModeOpensThePanelsPageInAWindowItsButtonsDrive) {
    TShowFolder dir("operator.qvx");
    TFormMain host(nullptr);
    LoadProject(&host, dir.File("project.qvx"));
    TQvShow show(&host, dir.File("project.qvx"));
    show.SetDesignMode(true);
    host.Show();
    TQvMSSink* scope = Panel(host, "Scope");
    const auto open = [&]() -> TQvPageWindow* {
        SimulateDoubleClick(scope, mbLeft, {}, scope->Width() / 2, scope->Height() / 2);
        Application->ProcessMessages();
        TQvPageWindow* window = host.PageWindow();
        if (!window) return nullptr;
        // The oscilloscope's page has only its form's name for a caption: the window is the panel's.
        EXPECT_EQ(window->Caption(), "Scope");
        EXPECT_EQ(window->Page(), host.CurrentPage());
        EXPECT_TRUE(window->Visible());
        auto* edit = dynamic_cast<TControl*>(window->Page()->FindComponent("EDTPanelDescriptionText"));
        EXPECT_NE(edit, nullptr);
        if (edit) edit->SetText("Renamed");
        return window;
    };
    const auto press = [](TButton* Button) {
        SimulateClick(Button, mbLeft, {}, Button->Width() / 2, Button->Height() / 2);
        Application->ProcessMessages();
    };
    const std::string before = ProjectText(&host);
    const std::function<void(TQvPageWindow*)> cancels[] = {[&](TQvPageWindow* w) { press(w->CancelButton); },
                                                           [](TQvPageWindow* w) {
                                                               w->Close();
                                                               Application->ProcessMessages();
                                                           }};
    for (const auto& cancel : cancels) {
        TQvPageWindow* window = open();
        ASSERT_NE(window, nullptr);
        cancel(window);
        EXPECT_EQ(host.PageWindow(), nullptr);
        EXPECT_EQ(host.CurrentPage(), nullptr);
        EXPECT_TRUE(ProjectText(&host) == before);
    }

    TQvPageWindow* window = open();
    ASSERT_NE(window, nullptr);
    // A second page waits until the first is closed, and the person is told which one is open; the
    // open page's own panel offers its page again and is shown the open one.
    std::vector<std::string> refusals;
    host.OnPageRefused = [&](const std::string& Reason) { refusals.push_back(Reason); };
    Panel(host, "Amplitude")->CallSetup();
    scope->CallSetup();
    Application->ProcessMessages();
    EXPECT_EQ(host.PageWindow(), window);
    EXPECT_EQ(refusals, (std::vector<std::string>{
                            "The property page \"Scope\" is open. Close it before you open another one."}));
    press(window->ApplyButton);
    EXPECT_EQ(host.PageWindow(), window);
    EXPECT_EQ(scope->ObjectDescription(), "Renamed");
    press(window->OkButton);
    EXPECT_EQ(host.PageWindow(), nullptr);
    EXPECT_EQ(host.CurrentPage(), nullptr);
    EXPECT_FALSE(ProjectText(&host) == before);

    // The page's own panel goes while it is open: the window goes with it.
    window = open();
    ASSERT_NE(window, nullptr);
    delete scope;
    Application->ProcessMessages();
    EXPECT_EQ(host.PageWindow(), nullptr);
}

// A quit asked for before the run's loop, by an assignment to the quit panel, ends the run there.
TEST_F(ShowFixture, AQuitAskedForBeforeTheLoopEndsTheRun) {
    TShowFolder dir("operator.qvx");
    std::ofstream(dir.File("quit.qvx"), std::ios::binary) << QuitProject();
    TFormMain host(nullptr);
    LoadProject(&host, dir.File("quit.qvx"));
    TQvRunOptions options;
    options.Seconds = 600;
    options.Sets = {"Quit.Actions=Quit"};
    const TQvRunSummary summary = RunProject(&host, options, nullptr);
    EXPECT_TRUE(host.QuitRequested());
    EXPECT_LT(summary.Seconds, options.Seconds);
}

// The main form is named by its project's file; the worksheet keeps its stored place and size and the
// form takes that size, and where the form is smaller, scroll bars move the worksheet without changing
// its stored place. A worksheet aligned to the client fills the area below the bar.
TEST_F(ShowFixture, TheFormNamesItsProjectAndTheWorksheetFillsOrScrolls) {
    TShowFolder dir("operator.qvx");
    TFormMain host(nullptr);
    LoadProject(&host, dir.File("project.qvx"));
    TQvShow show(&host, dir.File("project.qvx"));
    EXPECT_EQ(host.Caption(), "project.qvx - Worksheet host");
    EXPECT_EQ(TQvShow::MainTitle("/a/b/menu.qvx"), "menu.qvx - Worksheet host");
    TControl* sheet = host.Worksheet();
    ASSERT_EQ(sheet->Align(), alNone);
    EXPECT_EQ(host.ClientWidth(), sheet->Left() + sheet->Width());
    EXPECT_EQ(host.ClientHeight(), sheet->Top() + sheet->Height() + TQvMenuBar::BarHeight);
    host.Show();
    Application->ProcessMessages();
    const TPoint atFirst = sheet->ClientToScreen(TPoint{0, 0});

    host.SetBounds(host.Left(), host.Top(), host.Width() - 200, host.Height() - 100);
    Application->ProcessMessages();
    auto* area = dynamic_cast<TQvSheetArea*>(sheet->Parent()->Parent());
    ASSERT_NE(area, nullptr);
    TScrollBar* horz = area->HorzScrollBar();
    TScrollBar* vert = area->VertScrollBar();
    ASSERT_TRUE(horz->Visible() && vert->Visible());
    // The last of the worksheet comes into view at the ends of the bars.
    EXPECT_EQ(horz->Max(), sheet->Left() + sheet->Width() - (area->ClientWidth() - vert->Width()));
    EXPECT_EQ(vert->Max(), sheet->Top() + sheet->Height() - (area->ClientHeight() - horz->Height()));
    horz->SetPosition(horz->Max());
    vert->SetPosition(30);
    Application->ProcessMessages();
    EXPECT_EQ(sheet->ClientToScreen(TPoint{0, 0}), (TPoint{atFirst.X - horz->Max(), atFirst.Y - 30}));
    EXPECT_EQ(sheet->Left(), 0);
    EXPECT_EQ(sheet->Top(), 0);

    // Large enough again, the bars go and the worksheet is back at its place.
    host.SetBounds(host.Left(), host.Top(), host.Width() + 400, host.Height() + 300);
    Application->ProcessMessages();
    EXPECT_FALSE(horz->Visible() || vert->Visible());
    EXPECT_EQ(sheet->ClientToScreen(TPoint{0, 0}), atFirst);

    sheet->SetAlign(alClient);
    area->Arrange();
    Application->ProcessMessages();
    EXPECT_EQ(sheet->Width(), area->ClientWidth());
    EXPECT_EQ(sheet->Height(), area->ClientHeight());
}

// Closing the form and the quit panel's quit ask whether to save a project that changed since it was
// loaded or saved, and do what the answer says: Yes saves and ends, No ends without saving, Cancel goes
// on. A project without a change ends without a question, and so does one just saved.
TEST_F(ShowFixture, AChangedProjectIsAskedAboutBeforeTheProgramEnds) {
    struct TEnding {
        const char* What;
        std::function<bool(TFormMain&)> End;  // true once it ended
    };
    const TEnding endings[] = {
        {"close", [](TFormMain& Host) {
             Host.Close();
             return !Host.Visible();
         }},
        {"quit panel", [](TFormMain& Host) {
             SendQvMIMessage(Panel(Host, "Quit"), QvMICodeQuit, 0);
             return Host.QuitRequested();
         }},
    };
    struct TAnswer {
        TModalResult Answer;
        bool Ends, Saves;
    };
    const TAnswer answers[] = {{mrYes, true, true}, {mrNo, true, false}, {mrCancel, false, false}};
    for (const TEnding& ending : endings) {
        for (const bool change : {false, true}) {
            for (const TAnswer& a : answers) {
                SCOPED_TRACE(std::string(ending.What) + (change ? ", changed, answer " + std::to_string(a.Answer) : ""));
                TShowFolder dir("operator.qvx");
                const std::string file = dir.File("project.qvx");
                std::ofstream(file, std::ios::binary) << QuitProject();
                const std::string stored = ReadText(file);
                TFormMain host(nullptr);
                LoadProject(&host, file);
                TQvShow show(&host, file);
                host.Show();
                if (change) Panel(host, "Quit")->SetLeft(Panel(host, "Quit")->Left() + 10);
                std::vector<std::string> asked;
                const TModalResponderScope answer([&](TCustomForm& Form) {
                    if (auto* box = dynamic_cast<TMessageForm*>(&Form)) asked.push_back(box->Message()->Caption());
                    Form.SetModalResult(a.Answer);
                });
                const bool ended = ending.End(host);
                if (!change) {
                    EXPECT_TRUE(asked.empty()) << asked[0];
                    EXPECT_TRUE(ended);
                    EXPECT_EQ(ReadText(file), stored);
                    break;
                }
                ASSERT_EQ(asked.size(), 1u);
                EXPECT_EQ(asked[0], "The project project.qvx has changed. Do you want to save the changes?");
                EXPECT_EQ(ended, a.Ends);
                EXPECT_EQ(ReadText(file) == ProjectText(&host), a.Saves);
                EXPECT_EQ(ReadText(file) == stored, !a.Saves);
                if (a.Saves) {
                    asked.clear();
                    host.Show();
                    EXPECT_TRUE(ending.End(host));
                    EXPECT_TRUE(asked.empty()) << "the saved project was asked about again";
                }
                Application->ResetTerminated();
            }
        }
    }
}

// Design mode is a way of looking at the project, no change to it.
TEST_F(ShowFixture, DesignModeChangesNothingInTheProject) {
    for (const char* example : {"main.qvx", "operator.qvx", "collector.qvx", "menu.qvx"}) {
        TShowFolder dir(example);
        TFormMain host(nullptr);
        LoadProject(&host, dir.File("project.qvx"));
        TQvShow show(&host, dir.File("project.qvx"));
        show.SetDesignMode(true);
        EXPECT_FALSE(show.Changed()) << example;
        show.SetDesignMode(false);
        EXPECT_FALSE(show.Changed()) << example;
    }
}

// What a run's assignments leave in the project (a --set of a property the project stores) is a change
// the person made; what the project's own start writes (its initialize panel's action) is not.
TEST_F(ShowFixture, AnAssignmentThatTheProjectStoresIsAChangeAndTheProjectsOwnStartIsNot) {
    for (const bool assigned : {false, true}) {
        SCOPED_TRACE(assigned ? "with an assignment" : "without one");
        TShowFolder dir("menu.qvx");
        TFormMain host(nullptr);
        LoadProject(&host, dir.File("project.qvx"));
        TQvShow show(&host, dir.File("project.qvx"));
        std::vector<std::string> sets;
        if (assigned) sets.push_back("Scope.FileName=Changed");
        int asked = 0;
        const TModalResponderScope answer([&](TCustomForm& Form) {
            if (dynamic_cast<TMessageForm*>(&Form)) ++asked;
            Form.SetModalResult(mrNo);
        });
        const TSteps steps(&host, {[&] {
                               host.Close();
                               return true;
                           }});
        show.Run(false, sets);
        EXPECT_TRUE(steps.Done());
        EXPECT_EQ(asked, assigned ? 1 : 0);
    }
}

// A page's window is titled by the page's caption; a page without one of its own (none, or only its
// form's name, as a form is designed with) by its panel's name.
TEST(PageWindow, IsTitledByThePagesCaptionOrElseByThePanelsName) {
    TComponent panel(nullptr);
    panel.SetName("Scope");
    const struct {
        const char* Name;
        const char* Caption;
        const char* Title;
    } cases[] = {{"FormPage", "", "Scope"}, {"FormPage", "FormPage", "Scope"}, {"FormPage", "Oscilloscope settings", "Oscilloscope settings"}};
    for (const auto& c : cases) {
        TForm page(nullptr);
        page.SetName(c.Name);
        page.SetCaption(c.Caption);
        EXPECT_EQ(TQvPageWindow::Title(page, panel), c.Title) << c.Caption;
    }
}
