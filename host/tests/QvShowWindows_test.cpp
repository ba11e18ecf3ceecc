// Every window the shown host opens, opened on an X server of the test's own (under a real window
// manager) the way a person opens it, one case per window: its picture shows the controls it holds, its
// buttons answer real X input, and what they did is checked in the project the program saves through
// its File menu. The same project loaded here, headless, tells where everything stands.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "host/QvPageWindow.h"
#include "host/tests/ShownHost.h"
#include "host/tests/WorksheetText.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/input.h"
#include "platform/ui/listview.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/treeview.h"
#include "platform/ui/valedit.h"
#include "toolkit/HVKTransparentControl.h"
#include "toolkit/UTDColorDialog.h"

namespace {

// What the twin learned of a window: its title and size, where its buttons stand (from its left top),
// and where a person clicks to type or tick.
struct TLearned {
    std::string Title;
    int Width = 0, Height = 0;
    TPoint Accept{}, Cancel{}, FieldClick{};
    bool HasCancel = false, HasField = false, FieldDouble = false;
    bool FieldSelected = false;  // the field has the keyboard and its text selected as the window opens
};

// Where a person clicks in a window to type or to tick: a control of it and a point of the control.
struct TSpot {
    TControl* Control = nullptr;
    TPoint At{};
    bool Double = false;  // a double-click there
};
using TSpotOf = std::function<TSpot(TComponent& Window)>;

TPoint Middle(const TControl& Control) { return TPoint{Control.Width() / 2, Control.Height() / 2}; }

// The middle of the field of that component name.
TSpotOf NamedField(const char* Name) {
    return [Name](TComponent& Window) {
        auto* field = dynamic_cast<TControl*>(Window.FindComponent(Name));
        return field ? TSpot{field, Middle(*field)} : TSpot{};
    };
}

// The first control of class T in the window, at the point that At tells of it.
template <class T>
TSpotOf First(std::function<TPoint(const T&)> At) {
    return [At](TComponent& Window) {
        auto* root = dynamic_cast<TControl*>(&Window);
        T* field = root ? FirstOf<T>(root) : nullptr;
        return field ? TSpot{field, At(*field)} : TSpot{};
    };
}

// The tick of a check list's first item.
TPoint FirstItemsTick(const TCheckListBox& List) { return TPoint{6, List.ItemHeight() / 2 + 2}; }

// A double-click on the value of a value list's first row, which picks the next of its pick list.
TSpotOf NextPick() {
    return [](TComponent& Window) {
        auto* root = dynamic_cast<TControl*>(&Window);
        TValueListEditor* list = root ? FirstOf<TValueListEditor>(root) : nullptr;
        if (!list) return TSpot{};
        const TRect cell = list->CellRect(1, 1);
        return TSpot{list, TPoint{(cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2}, true};
    };
}

// The name field of a file dialog.
TSpotOf FileNameField() {
    return [](TComponent& Window) {
        auto* dialog = dynamic_cast<TFileDialogWindow*>(&Window);
        TControl* field = dialog ? dialog->FileNameEdit : nullptr;
        return field ? TSpot{field, Middle(*field)} : TSpot{};
    };
}

// A basic colour of the colour dialog.
TSpotOf BasicColour(int Index) {
    return [Index](TComponent& Window) {
        auto* dialog = dynamic_cast<TColorDialogForm*>(&Window);
        TControl* button = dialog ? dialog->ColorButton(Index) : nullptr;
        return button ? TSpot{button, Middle(*button)} : TSpot{};
    };
}

// A person's click on a window, from its left top: a click or a double-click.
struct TClick {
    TPoint At{};
    bool Double = false;
};
// The clicks on a panel's page that open a window. The way makes each click through Click, which the
// twin does at once, so that the next click is found where the page then stands.
using TClickOn = std::function<void(const TSpot&)>;
using TWayOnPage = std::function<void(TQvPageWindow& Page, const TClickOn& Click)>;

// The twin clicks there as a person would.
void SimulateAt(const TSpot& Spot) {
    if (Spot.Double)
        SimulateDoubleClick(Spot.Control, mbLeft, {}, Spot.At.X, Spot.At.Y);
    else
        SimulateClick(Spot.Control, mbLeft, {}, Spot.At.X, Spot.At.Y);
    Application->ProcessMessages();
}

// A click on the middle of the page's control of that name.
TWayOnPage ClickNamed(const char* Name) {
    return [Name](TQvPageWindow& Page, const TClickOn& Click) {
        TControl* control = Named(Page.Page(), Name);
        if (!control) throw std::runtime_error(std::string("no ") + Name + " on the page");
        Click(TSpot{control, Middle(*control)});
    };
}

// Next in the window (a page, a wizard) until Control shows.
void NextUntilShown(TControl& Window, const TClickOn& Click, TControl* Control) {
    TControl* next = Captioned(&Window, {"Next"});
    if (!next) throw std::runtime_error("the window has no Next");
    for (int i = 0; i < 8 && !Control->Showing(); ++i) Click(TSpot{next, Middle(*next)});
    if (!Control->Showing()) throw std::runtime_error("Next never showed " + Control->Name());
}

// The analog-input page's channel dialog: Next up to the channel table, a click on the first channel's
// row, then "Edit channel".
void ToTheFirstChannelsDialog(TQvPageWindow& Page, const TClickOn& Click) {
    auto* tree = dynamic_cast<TTreeView*>(Named(Page.Page(), "TVChannels"));
    TControl* edit = Named(Page.Page(), "BTNEditChannel");
    if (!tree || !edit) throw std::runtime_error("the page has no channel table");
    NextUntilShown(Page, Click, tree);
    const int x = tree->Width() / 3;
    int top = 0;
    while (top < tree->Height() && !(tree->GetNodeAt(x, top) && tree->GetNodeAt(x, top)->Data() == 1)) ++top;
    if (top == tree->Height()) throw std::runtime_error("the channel table shows no first channel");
    Click(TSpot{tree, TPoint{x, top + tree->ItemHeight() / 2}});
    Click(TSpot{edit, Middle(*edit)});
}

// The user menu page's wizard for its first item: Next up to the menu's items, a click on the first one's
// row, then "Edit selected menu item".
void ToTheFirstMenuItemsWizard(TQvPageWindow& Page, const TClickOn& Click) {
    auto* list = dynamic_cast<TListBox*>(Named(Page.Page(), "LBMenuItemList"));
    TControl* edit = Named(Page.Page(), "BTNEditSelectedMenuItem");
    if (!list || !edit || list->Items()->Count() == 0) throw std::runtime_error("the page lists no menu item");
    NextUntilShown(Page, Click, list);
    Click(TSpot{list, TPoint{list->Width() / 3, 1 + list->ItemHeight() / 2}});
    Click(TSpot{edit, Middle(*edit)});
}

// In the user menu's item wizard: Next to its sub-items, a double-click on the "Start" row.
void ToTheStartRowsText(TCustomForm& Wizard, const TClickOn& Click) {
    auto* rows = dynamic_cast<TListView*>(Named(&Wizard, "LVMenuSubItemEditAndCheck"));
    if (!rows) throw std::runtime_error("the wizard has no sub-items");
    NextUntilShown(Wizard, Click, rows);
    for (int i = 0; i < rows->Items()->Count(); ++i) {
        TListItem* row = rows->Items()->Item(i);
        if (row->Caption() != "Start") continue;
        const TRect r = row->DisplayRect();
        Click(TSpot{rows, TPoint{r.Left + 60, (r.Top + r.Bottom) / 2}, true});
        return;
    }
    throw std::runtime_error("the wizard shows no Start row");
}

// The Bold box of the font dialog.
TSpotOf FontBold() {
    return [](TComponent& Window) {
        auto* dialog = dynamic_cast<TFontDialogWindow*>(&Window);
        TControl* box = dialog ? dialog->BoldCheck : nullptr;
        return box ? TSpot{box, TPoint{6, box->Height() / 2}} : TSpot{};
    };
}

void LearnField(TComponent& Window, const TSpotOf& FieldOf, TLearned& Learned) {
    if (!FieldOf) return;
    const TSpot spot = FieldOf(Window);
    if (!spot.Control) throw std::runtime_error("no field to type into on " + Window.Name());
    Learned.FieldClick = PointInWindow(spot.Control, spot.At);
    Learned.HasField = true;
    Learned.FieldDouble = spot.Double;
    const auto* edit = dynamic_cast<const TCustomEdit*>(spot.Control);
    Learned.FieldSelected = edit && edit->Focused() && !edit->Text().empty() &&
                            edit->SelLength() == static_cast<int>(edit->Text().size());
}

// Where a person double-clicks a panel in design mode: its caption bar, which no control of the panel
// covers, away from the corners' resize zones and the menu button.
TPoint OnCaptionBar(TControl* Panel) { return TPoint{Panel->Width() / 3, 5}; }

// The page that a double-click on Panel opens, answered Cancel after WhileOpen, when given, had it.
TLearned LearnPage(TTwin& Twin, TControl* Panel, const TSpotOf& FieldOf,
                   const std::function<void(TQvPageWindow&)>& WhileOpen = nullptr) {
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
    learned.HasCancel = true;
    LearnField(*window->Page(), FieldOf, learned);
    if (WhileOpen) WhileOpen(*window);
    SimulateClick(window->CancelButton, mbLeft, {}, 5, 5);
    Application->ProcessMessages();
    return learned;
}

// The modal dialog that Open shows: the twin's copy is answered with Answer. A dialog without a Cancel
// button takes what it shows however it is closed. With Through, the dialog that Open shows is one on
// the way, learned into Way: Through's clicks in it open the dialog, and it is answered Cancel after it.
TLearned LearnDialog(const std::function<void()>& Open, const TSpotOf& FieldOf, TModalResult Answer,
                     const std::function<void(TCustomForm&)>& Through = nullptr, TLearned* Way = nullptr) {
    TLearned learned;
    const int wanted = Through ? 2 : 1;
    int seen = 0;
    {
        const TModalResponderScope answer([&](TCustomForm& Form) {
            if (seen >= wanted) return;
            const bool last = ++seen == wanted;
            TLearned& into = last ? learned : *Way;
            into.Title = Form.Caption();
            into.Width = Form.Width();
            into.Height = Form.Height();
            if (TControl* ok = Captioned(&Form, {"OK", "&OK", "Ok", "&Yes", "Yes", "Save", "Open", "Finish"}))
                into.Accept = MiddleInWindow(ok);
            if (TControl* cancel = Captioned(&Form, {"Cancel", "&Cancel", "&No", "No"})) {
                into.Cancel = MiddleInWindow(cancel);
                into.HasCancel = true;
            }
            if (last) {
                LearnField(Form, FieldOf, learned);
                Form.SetModalResult(Answer);
                return;
            }
            Through(Form);
            Form.SetModalResult(mrCancel);
        });
        Open();
    }
    if (seen < wanted) throw std::runtime_error("no dialog came");
    return learned;
}

// A text of the example that the case's copy holds in place of another.
struct TProjectEdit {
    const char* From = nullptr;
    const char* To = nullptr;
};

// One window: how a person opens it, where to type or tick before OK and what, and what the saved
// project then holds or which file OK wrote into the project's folder. A window that the load of the
// project shows comes before the main window: each of its answers is a run of the program of its own.
struct TWindowCase {
    const char* What = nullptr;
    const char* Project = nullptr;
    bool Design = false;
    const char* Panel = nullptr;  // the panel that opens it (a double-click in design mode), or the control's owner
    std::function<TControl*(TTwin&)> Opener{};  // a control whose click opens a modal dialog (run mode)
    TSpotOf Field{};                            // where a click types or ticks, or nullptr
    const char* Typed = nullptr;                // what is typed there (where the click put the caret)
    const char* Saved = nullptr;                // what the saved project holds after OK
    const char* Written = nullptr;              // the file that OK writes (and Cancel does not)
    bool AtLoad = false;                        // the load of the project shows it
    TProjectEdit Edit{};                        // the copy of the example differs so
    const char* Boards = nullptr;               // the board file the program runs with
    TWayOnPage OnPage{};           // the clicks on the panel's page that open it (design mode)
    // The clicks in the dialog that OnPage opened that open it (a dialog of that dialog).
    std::function<void(TCustomForm& Dialog, const TClickOn& Click)> InDialog{};
    const char* Set = nullptr;     // a setting the program runs with
    bool Replaces = false;         // what is typed replaces what the field holds
    const char* Beside = nullptr;  // a file of the sources that the project's folder holds as well
    const char* Shows = nullptr;   // the panel whose picture OK changes and Cancel does not
    // The panel that shows the acquisition the program starts with: the window opens once it shows it
    // (a save of the capture before the first block came is refused, with a message).
    const char* Live = nullptr;
    // The title of the window of the panel's page, where a page opens (design mode).
    const char* PageTitle = nullptr;
};

// A failing case is told by its window.
void PrintTo(const TWindowCase& Case, std::ostream* Out) { *Out << Case.What; }

// The panel of that name.
std::function<TControl*(TTwin&)> ThePanel(const char* Name) {
    return [Name](TTwin& Twin) { return Twin.Panel(Name); };
}

// A button in the main example's free space above the oscilloscope that does one of its actions.
std::string ActionButton(const std::string& Name, int Action) {
    return PanelText({Name,
                      "TQvCtrlSrcCliButton",
                      {"Left = 100", "Top = 8", "Width = 120", "Height = 40", "ButtonCaption = '" + Name + "'",
                       "IsSwitchButton = False", "ControlSourceClientEx = (", "  '[Listitems]'", "  'Len=1'",
                       "  'listitem.0.FPanelName=Scope'", "  'listitem.0.FPropertyName=Actions'",
                       "  'listitem.0.vartypeinfo=3'", "  'listitem.0.FActiveValue=" + std::to_string(Action) + "'",
                       "  'listitem.0.FPassiveValue=0'", "  '')"}}) +
           "    object Scope: TQvOscilloscope";
}
const std::string kSaveBufferButton = ActionButton("SaveBuffer", 3);
const std::string kLoadFileButton = ActionButton("LoadFile", 6);
// A quit panel in the operator example's free space right of its switch.
const std::string kQuitPanel =
    PanelText({"Quit", "THaltmark", {"Left = 278", "Top = 52", "Width = 56", "Height = 44"}}) +
    "    object StateText: TQvPureLabel";

// The control of that name inside the panel.
std::function<TControl*(TTwin&)> Inside(const char* Panel, const char* Name) {
    return [Panel, Name](TTwin& Twin) -> TControl* {
        TControl* c = Named(Twin.Panel(Panel), Name);
        if (!c) throw std::runtime_error(std::string("no ") + Name + " in " + Panel);
        return c;
    };
}

const TWindowCase kCases[] = {
    {.What = "analog-input page", .Project = "main.qvx", .Design = true, .Panel = "AnalogIn", .Field = NamedField("EName"),
     .Typed = "Typed", .Saved = "Typed", .PageTitle = "AnalogIn"},
    {.What = "oscilloscope page", .Project = "operator.qvx", .Design = true, .Panel = "Scope", .PageTitle = "Scope"},
    {.What = "picture box page", .Project = "operator.qvx", .Design = true, .Panel = "StatePicture",
     .PageTitle = "StatePicture"},
    {.What = "label page", .Project = "operator.qvx", .Design = true, .Panel = "StateText", .PageTitle = "StateText"},
    {.What = "button page", .Project = "operator.qvx", .Design = true, .Panel = "Acquisition", .PageTitle = "Acquisition"},
    {.What = "combo box page", .Project = "operator.qvx", .Design = true, .Panel = "Rate", .PageTitle = "Rate"},
    {.What = "dial page", .Project = "operator.qvx", .Design = true, .Panel = "Offset", .PageTitle = "Offset"},
    {.What = "slider page", .Project = "operator.qvx", .Design = true, .Panel = "Amplitude", .PageTitle = "Amplitude"},
    {.What = "collector page", .Project = "collector.qvx", .Design = true, .Panel = "Collector", .PageTitle = "Collector"},
    {.What = "selector page", .Project = "collector.qvx", .Design = true, .Panel = "Selector", .PageTitle = "Selector"},
    {.What = "user menu page", .Project = "menu.qvx", .Design = true, .Panel = "Menu", .PageTitle = "Menu"},
    {.What = "initializer page", .Project = "menu.qvx", .Design = true, .Panel = "Init", .PageTitle = "Init"},
    {.What = "quit panel page", .Project = "operator.qvx", .Design = true, .Panel = "Quit", .Field = NamedField("RBAlways"),
     .Saved = "QuitMethod = qumAlways", .Edit = {"    object StateText: TQvPureLabel", kQuitPanel.c_str()},
     .PageTitle = "Quit"},
    {"axis setup", "main.qvx", false, "Scope", Inside("Scope", "BAxisSetup"), nullptr, nullptr, nullptr},
    {"visibilities", "main.qvx", false, "Scope", Inside("Scope", "BVisible"), First<TCheckListBox>(FirstItemsTick), nullptr, "'Visible.0=0'"},
    {"print", "main.qvx", false, "Scope", Inside("Scope", "BPrint"), First<TEdit>(Middle), "scope.pdf", nullptr, "scope.pdf"},
    // The main example acquiring from the start, with a button that saves the oscilloscope's buffer; its
    // save method is the dialog's.
    {.What = "save buffer", .Project = "main.qvx", .Panel = "Scope", .Opener = ThePanel("SaveBuffer"),
     .Field = FileNameField(), .Typed = "captured.rvx", .Written = "captured.rvx",
     .Edit = {"    object Scope: TQvOscilloscope", kSaveBufferButton.c_str()}, .Set = "AnalogIn.Actions=Start",
     .Replaces = true, .Live = "Scope"},
    // A button of the main example that loads a data file into the oscilloscope, which shows it.
    {.What = "load a data file", .Project = "main.qvx", .Panel = "Scope", .Opener = ThePanel("LoadFile"),
     .Field = FileNameField(), .Typed = "three_channels.rvx",
     .Edit = {"    object Scope: TQvOscilloscope", kLoadFileButton.c_str()}, .Replaces = true,
     .Beside = "fuzz/corpus/rvx/three_channels.rvx", .Shows = "Scope"},
    {.What = "colour", .Project = "operator.qvx", .Design = true, .Panel = "StateText", .Field = BasicColour(8),
     .Saved = "BkgColor = clRed", .OnPage = ClickNamed("PNLBackGroundColor"), .PageTitle = "StateText"},
    // The label's font made bold in the font dialog, which the label's page opens.
    {.What = "font", .Project = "operator.qvx", .Design = true, .Panel = "StateText", .Field = FontBold(),
     .Saved = "DisplayFont.Style = [fsBold]", .OnPage = ClickNamed("PNLFont"), .PageTitle = "StateText"},
    // A picture added to the picture box through the picture dialog that its page opens: the saved
    // project holds the file's bitmap (its header of a 78-byte, 3-pixel-wide bitmap), after the stream's
    // class name and size.
    {.What = "add picture", .Project = "operator.qvx", .Design = true, .Panel = "StatePicture",
     .Field = FileNameField(), .Typed = "bitmap24.bmp", .Saved = "07544269746D61704E000000424D4E000000000000003600",
     .OnPage = ClickNamed("BTNAddPicture"), .Replaces = true, .Beside = "fuzz/corpus/picture/bitmap24.bmp",
     .PageTitle = "StatePicture"},
    // The user menu's item renamed in the wizard that its page opens for it. The wizard edits the item in
    // place and writes the text of its panel and property into it as it shows; the copy holds that text
    // already, so that Cancel is seen to keep what the person had.
    {.What = "user menu wizard", .Project = "menu.qvx", .Design = true, .Panel = "Menu",
     .Field = NamedField("EDTMenuItemCaption"), .Typed = "Typed", .Saved = "'PanelUserDescription=Typed'",
     .Edit = {"'PropertyUserDescription='", "'PropertyUserDescription= - Actions'"},
     .OnPage = ToTheFirstMenuItemsWizard, .Replaces = true, .PageTitle = "Menu"},
    // A sub-item of the user menu's item renamed in the wizard's item-text dialog: the wizard's Next to its
    // sub-items, a double-click on the "Start" row.
    {.What = "menu item text", .Project = "menu.qvx", .Design = true, .Panel = "Menu",
     .Field = NamedField("EMenuItemText"), .Typed = "Typed", .Saved = "'UsedPropValueDescriptions=,Typed,Stop,'",
     .Edit = {"'PropertyUserDescription='", "'PropertyUserDescription= - Actions'"},
     .OnPage = ToTheFirstMenuItemsWizard, .InDialog = ToTheStartRowsText, .Replaces = true, .PageTitle = "Menu"},
    // A channel of the analog-input panel renamed in its dialog, which the panel's page opens.
    {.What = "edit channel", .Project = "main.qvx", .Design = true, .Panel = "AnalogIn", .Field = NamedField("NameEdit"),
     .Typed = "Typed", .Saved = "'Name=SampleSource.A/D0.Typed'", .OnPage = ToTheFirstChannelsDialog, .Replaces = true,
     .PageTitle = "AnalogIn"},
    // A data folder that cannot be made (the project came from another machine): the file goes into the
    // default project folder, which the system has none of here.
    {"missing folder", "main.qvx", false, "Scope", nullptr, nullptr, nullptr, "FileName = 'MainRoad'", nullptr, true,
     {"FileName = 'MainRoad'", "FileName = '\\proc\\gone\\MainRoad'\n      SaveMethod = hvkSaveUseName"}},
    // On a machine with a board the project's simulated source may be exchanged for it.
    {"exchange filter", "operator.qvx", false, "AnalogIn", nullptr, NextPick(), nullptr, "'QvDeviceName=Demo-16'",
     nullptr, true, {}, "[Board:Demo-16]\nDriver=DEMO16\nAD=1\n[Demo-16:AD0]\nQZSSC_MAXSECHANS=16\n"},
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
    if (c.Edit.From) {
        std::string text = ReadText(file);
        const size_t at = text.find(c.Edit.From);
        ASSERT_NE(at, std::string::npos) << c.Edit.From;
        text.replace(at, std::strlen(c.Edit.From), c.Edit.To);
        std::ofstream(file, std::ios::binary) << text;
    }
    if (c.Beside) {
        const std::filesystem::path source = std::filesystem::path(QV_EXAMPLES).parent_path() / c.Beside;
        std::filesystem::copy_file(source, dir.Path / source.filename());
    }
    std::vector<std::string> environment;
    std::optional<TBoardFileScope> boards;
    if (c.Boards) {
        boards.emplace(dir, c.Boards);
        environment.push_back(boards->Setting());
    }
    std::optional<TTwin> twin;
    const auto load = [&] { twin.emplace(file, c.Design); };
    TLearned learned, page, dialog;  // the window, the page that opens it and the dialog on the way
    std::vector<TClick> wayOnPage, wayInDialog;
    if (c.AtLoad) {
        learned = LearnDialog(load, c.Field, mrOk);
    } else if (c.OnPage) {
        load();
        page = LearnPage(*twin, twin->Panel(c.Panel), nullptr, [&](TQvPageWindow& Window) {
            // The twin clicks as the person will, and the way keeps where each click went.
            const auto clicksInto = [](std::vector<TClick>& Way) {
                return TClickOn([&Way](const TSpot& Spot) {
                    Way.push_back({PointInWindow(Spot.Control, Spot.At), Spot.Double});
                    SimulateAt(Spot);
                });
            };
            const TClickOn click = clicksInto(wayOnPage), inDialog = clicksInto(wayInDialog);
            learned = LearnDialog(
                [&] { c.OnPage(Window, click); }, c.Field, mrCancel,
                c.InDialog ? [&](TCustomForm& Dialog) { c.InDialog(Dialog, inDialog); } : std::function<void(TCustomForm&)>{},
                &dialog);
        });
    } else {
        load();
        learned = c.Opener ? LearnDialog(
                               [&] {
                                   TControl* control = c.Opener(*twin);
                                   SimulateAt(TSpot{control, Middle(*control)});
                               },
                               c.Field, mrCancel)
                           : LearnPage(*twin, twin->Panel(c.Panel), c.Field);
    }
    // A panel's page is titled so, here and (found by it) on the display.
    if (c.Design) {
        EXPECT_EQ(c.OnPage ? page.Title : learned.Title, c.PageTitle ? c.PageTitle : "");
    }
    std::vector<std::string> arguments{"show", file};
    if (c.Design) arguments.push_back("--design");
    if (c.Set) arguments.insert(arguments.end(), {"--set", c.Set});

    const auto waitFor = [](TShownProgram& Shown, const TLearned& Window) {
        const unsigned long w = Window.Title.empty() ? Shown.WaitForWindowSized(Window.Width, Window.Height)
                                                     : Shown.WaitForWindow(Window.Title);
        if (!w) throw std::runtime_error("no window \"" + Window.Title + "\" opened: " + Shown.Host().Errors());
        return w;
    };
    const auto waitForIt = [&](TShownProgram& Shown) { return waitFor(Shown, learned); };
    // Its controls are drawn: well beyond its ground and the button row.
    const auto showsItsControls = [&](TShownProgram& Shown, unsigned long Window) {
        const TXClient::TRect area = Shown.Client().Geometry(Window);
        const TXClient::TRect content{area.X, area.Y, area.Width,
                                      std::max(area.Height - TQvPageWindow::StripHeight, 1)};
        EXPECT_GT(InkPerMille(ReadUntil(Shown.Client(), content, ShownPatience,
                                        [](const auto& p) { return InkPerMille(p) > 30; })),
                  30)
            << "the window \"" << learned.Title << "\" shows little but its ground";
    };
    // A click into the field (or on a tick), then the typing once the window manager let go of the
    // pointer: a window manager that gives the window the keyboard at that click holds the press back
    // until it is done, while keys typed meanwhile go on to the window that had the keyboard before.
    // What replaces the field's text is typed as a person does: into the field that the window opens
    // with, its text selected; else after a click into it, Home and Shift+End.
    const auto typeIntoField = [&](TShownProgram& Shown, unsigned long Window) {
        if (c.Replaces && learned.FieldSelected) {
            ASSERT_TRUE(Shown.Client().WaitForFocus(Window, ShownPatience)) << "the window never had the keyboard";
            Shown.Client().Type(c.Typed);
            return;
        }
        if (learned.FieldDouble)
            Shown.DoubleClick(Window, learned.FieldClick);
        else
            Shown.Click(Window, learned.FieldClick);
        if (!c.Typed) return;
        Shown.Client().WaitForPointerFree();
        if (c.Replaces) {
            Shown.Client().Key("Home");
            Shown.Client().Key("End", true);
        }
        Shown.Client().Type(c.Typed);
    };
    // What a person does in the window before OK, then OK or Cancel: true once the window went.
    const auto answer = [&](TShownProgram& Shown, unsigned long Window, bool Accept) {
        if (learned.HasField) typeIntoField(Shown, Window);
        Shown.Click(Window, Accept ? learned.Accept : learned.Cancel);
        return Shown.Client().WaitForWindowGone(Window, ShownPatience);
    };

    if (c.AtLoad) {
        for (const bool accept : {false, true}) {
            if (!accept && !learned.HasCancel) continue;
            SCOPED_TRACE(accept ? "OK" : "Cancel");
            TShownProgram shown(dir, arguments, {.Environment = environment, .AtStart = [&](TShownProgram& Shown) {
                                                     const unsigned long window = waitForIt(Shown);
                                                     showsItsControls(Shown, window);
                                                     EXPECT_TRUE(answer(Shown, window, accept))
                                                         << "the answer left the window open";
                                                 }});
            EXPECT_EQ(Has(SavedProject(shown, *twin, file), c.Saved), accept)
                << (accept ? "OK did not write \"" : "Cancel wrote \"") << c.Saved << "\"";
            EXPECT_EQ(shown.CloseAndWait(), 0) << shown.Host().Errors();
        }
        return;
    }

    TShownProgram shown(dir, arguments, {.Environment = environment});
    if (c.Live) {
        // A live picture changes from one look to the next.
        const TXClient::TRect live = AreaOnScreen(shown.Client().Geometry(shown.Main()), twin->Panel(c.Live), 2);
        ASSERT_TRUE(ComesToDiffer(shown.Client(), live, shown.Client().ReadPixels(live), ShownPatience))
            << c.Live << " never showed the acquisition";
    }
    const std::string baseline = SavedProject(shown, *twin, file);
    TControl* panel = twin->Panel(c.Panel);
    const TPoint opener = c.Opener ? MiddleInWindow(c.Opener(*twin)) : PointInWindow(panel, OnCaptionBar(panel));
    unsigned long pageWindow = 0, dialogWindow = 0;
    // Each click once the one before is past the double-click time.
    const auto clickTheWay = [&](unsigned long Window, const std::vector<TClick>& Way) {
        for (const TClick& click : Way) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            if (click.Double)
                shown.DoubleClick(Window, click.At);
            else
                shown.Click(Window, click.At);
        }
    };
    const auto open = [&] {
        shown.Click(shown.Main(), opener);
        if (!c.Opener) {
            // Selected first, then past the time in which a click makes the next one a double-click.
            std::this_thread::sleep_for(std::chrono::seconds(1));
            shown.DoubleClick(shown.Main(), opener);
        }
        if (c.OnPage) {
            pageWindow = waitFor(shown, page);
            clickTheWay(pageWindow, wayOnPage);
        }
        if (c.InDialog) {
            dialogWindow = waitFor(shown, dialog);
            clickTheWay(dialogWindow, wayInDialog);
        }
        return waitForIt(shown);
    };
    // The dialog on the way and the page that hold the window take what the window gave them, or nothing.
    const auto answerPage = [&](bool Accept) {
        if (c.InDialog) {
            shown.Click(dialogWindow, Accept ? dialog.Accept : dialog.Cancel);
            if (!shown.Client().WaitForWindowGone(dialogWindow, ShownPatience)) return false;
        }
        if (!c.OnPage) return true;
        shown.Click(pageWindow, Accept ? page.Accept : page.Cancel);
        return shown.Client().WaitForWindowGone(pageWindow, ShownPatience);
    };

    // The picture of the panel that OK changes, before the window opens.
    const TXClient::TRect shows =
        c.Shows ? AreaOnScreen(shown.Client().Geometry(shown.Main()), twin->Panel(c.Shows), 2) : TXClient::TRect{};
    const std::vector<uint32_t> shownBefore = c.Shows ? shown.Client().ReadPixels(shows) : std::vector<uint32_t>{};
    const auto showsAgain = [&](bool Changed) {
        return ComesToDiffer(shown.Client(), shows, shownBefore, ShownPatience, Changed);
    };

    unsigned long window = open();
    showsItsControls(shown, window);

    // Cancel closes it and changes nothing.
    if (learned.HasCancel) {
        ASSERT_TRUE(answer(shown, window, false)) << "Cancel left the window open";
        ASSERT_TRUE(answerPage(false)) << "Cancel left the page or the dialog on the way open";
        EXPECT_EQ(SavedProject(shown, *twin, file), baseline) << "Cancel changed the project";
        if (c.Written) {
            EXPECT_FALSE(std::filesystem::exists(dir.File(c.Written))) << "Cancel wrote " << c.Written;
        }
        if (c.Shows) {
            EXPECT_TRUE(showsAgain(false)) << "Cancel changed what " << c.Shows << " shows";
        }
        window = open();
    }

    // OK does what it says and closes it.
    ASSERT_TRUE(answer(shown, window, true)) << "OK left the window open";
    ASSERT_TRUE(answerPage(true)) << "OK left the page or the dialog on the way open";
    const std::string saved = SavedProject(shown, *twin, file);
    if (c.Saved) {
        EXPECT_TRUE(Has(saved, c.Saved)) << "OK did not write \"" << c.Saved << "\"";
    }
    // What OK writes is written before the next thing the program does, the save above.
    if (c.Written) {
        EXPECT_FALSE(ReadText(dir.File(c.Written)).empty()) << "OK did not write " << c.Written;
    }
    if (c.Shows) {
        EXPECT_TRUE(showsAgain(true)) << "OK did not change what " << c.Shows << " shows";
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
