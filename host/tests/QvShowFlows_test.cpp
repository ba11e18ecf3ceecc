// A person's work on the shown host, one workflow a test, on an X server of the test's own under a real
// window manager, with real input only. The same project loaded here, headless, tells where everything
// stands.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "chart/UHVKDataObjects.h"
#include "host/QvPageWindow.h"
#include "host/tests/ShownHost.h"
#include "host/tests/WorksheetText.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/input.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKTransparentControl.h"
#include "toolkit/HVKWizardSwitcher.h"
#include "toolkit/UHVKTransparentMessageBox.h"

namespace {

struct ShowFlows : ::testing::Test {
    static void SetUpTestSuite() { ASSERT_GT(LoadPlugins(QV_PLUGIN_DIR), 0); }
};

// Where row Row of a combo box's dropped-down list stands, from the list's left top; the twin drops it
// to measure it.
TPoint ListRow(TComboBox* Combo, int Row) {
    Combo->SetDroppedDown(true);
    TWinControl* list = Combo->ListWindow();
    const int rows = std::clamp(Combo->Items()->Count(), 1, Combo->DropDownCount);
    const int height = (list->Height() - 2) / rows;
    Combo->SetDroppedDown(false);
    return TPoint{list->Width() / 3, 1 + Row * height + height / 2};
}

// A combo box's arrow, from the left top of its window.
TPoint Arrow(TComboBox* Combo) { return PointInWindow(Combo, TPoint{Combo->Width() - 8, Combo->Height() / 2}); }

// Drops the list down by a click on the combo box's arrow at Arrow (in Window), turns the wheel up so the
// first item shows first, and clicks the list at Row (from the list's left top).
void PickWithTheMouse(TShownProgram& Shown, unsigned long Window, TPoint Arrow, TPoint Row) {
    Shown.Click(Window, Arrow);
    const std::optional<TXClient::TShown> list = Shown.WaitForPopup();
    ASSERT_TRUE(list) << "no drop-down list showed";
    Shown.Client().Wheel(list->Area.X + list->Area.Width / 3, list->Area.Y + list->Area.Height / 2, 10);
    Shown.Client().Click(list->Area.X + Row.X, list->Area.Y + Row.Y);
    EXPECT_TRUE(Shown.Client().WaitForWindowGone(list->Window, ShownPatience)) << "the pick left the list open";
}

// Past the time in which a click makes the next one near it a double-click. The display counts the
// time from when it takes a click, so the wait starts once the click before showed its effect.
void PastDoubleClickTime() { std::this_thread::sleep_for(std::chrono::seconds(1)); }

// Clicks At of Window and waits until Area (of the screen) shows something else: the click was taken.
bool ClickTaken(TShownProgram& Shown, unsigned long Window, TPoint At, const TXClient::TRect& Area) {
    const std::vector<uint32_t> before = Shown.Client().ReadPixels(Area);
    Shown.Click(Window, At);
    const std::vector<uint32_t> after = ReadUntil(Shown.Client(), Area, ShownPatience,
                                                  [&](const std::vector<uint32_t>& Pixels) { return Pixels != before; });
    return after != before;
}

// The middle of the check box of row Row of a check list (the box takes the row's first 16 pixels), from
// the list's left top.
TPoint CheckBoxOf(TCheckListBox* List, int Row) {
    return TPoint{9, 2 + (Row - List->TopIndex()) * List->ItemHeight() + List->ItemHeight() / 2};
}

// A file dialog as the twin saw it: its window's title, the name its field offers, and for each place in
// that name (a byte offset) a point of the field, from the window's left top, where a click puts the
// caret there (none where no click does); the overwrite question it asks before it takes an existing
// file: its size and its Yes and No buttons, from its left top.
struct TFileField {
    std::string Title;
    std::string Offered;
    std::vector<std::optional<TPoint>> CaretAt;
    int QuestionWidth = 0, QuestionHeight = 0;
    TPoint Yes{}, No{};
};

// What the file dialog that the menu item Path opens shows: the twin picks the item, clicks its name
// field along its width, and cancels it. With Overwrite, the twin presses Save with the offered name, an
// existing file, and answers the question No.
TFileField LearnFileField(TTwin& Twin, const std::string& Path, bool Overwrite = false) {
    TFileField field;
    {
        const TModalResponderScope answer([&](TCustomForm& Form) {
            if (auto* box = dynamic_cast<THVKTransparentMessageBox*>(&Form)) {
                field.QuestionWidth = box->Width();
                field.QuestionHeight = box->Height();
                field.Yes = MiddleInWindow(box->FirstButton);
                field.No = MiddleInWindow(box->ThirdButton);
                box->ThirdButton->Click();
                return;
            }
            if (auto* dialog = dynamic_cast<TFileDialogWindow*>(&Form); dialog && field.Title.empty()) {
                const TControl* window = dialog;
                while (window->Parent()) window = window->Parent();
                field.Title = window->Caption();
                TEdit* edit = dialog->FileNameEdit;
                field.Offered = edit->Text();
                field.CaretAt.resize(field.Offered.size() + 1);
                for (int x = 0; x < edit->Width(); ++x) {
                    SimulateClick(edit, mbLeft, {}, x, edit->Height() / 2);
                    if (!field.CaretAt[static_cast<size_t>(edit->CaretPos())])
                        field.CaretAt[static_cast<size_t>(edit->CaretPos())] = PointInWindow(edit, TPoint{x, edit->Height() / 2});
                }
                if (Overwrite) {
                    edit->SetText(field.Offered);
                    dialog->OkButton->Click();
                }
            }
            Form.SetModalResult(mrCancel);
        });
        Twin.Host.ClickMenuItem(Path);
        Application->ProcessMessages();
    }
    if (field.Title.empty()) throw std::runtime_error("no file dialog came of " + Path);
    if (Overwrite && field.QuestionWidth == 0) throw std::runtime_error("no overwrite question came of " + Path);
    return field;
}

// Once the dialog has the keyboard: Name typed, as a person types it into the name field that the dialog
// opens with, its offered name selected, then Return; the dialog then goes.
void AnswerFileDialog(TShownProgram& Shown, const TFileField& Field, const std::string& Name) {
    const unsigned long dialog = Shown.WaitForWindow(Field.Title);
    ASSERT_NE(dialog, 0u) << "no dialog \"" << Field.Title << "\"\n" << Shown.Host().Errors();
    ASSERT_TRUE(Shown.Client().WaitForFocus(dialog, ShownPatience)) << "the dialog never had the keyboard";
    Shown.Client().Type(Name + "\n");
    EXPECT_TRUE(Shown.Client().WaitForWindowGone(dialog, ShownPatience)) << "the dialog stayed";
}

// Waits until File exists, for up to the patience of the shown tests: the one writer gives it its name
// once it is whole.
bool Written(const std::string& File) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ShownPatience);
    while (!std::filesystem::exists(File) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return std::filesystem::exists(File);
}

// The file's inode: a save through the one writer replaces the file, and gives it another.
ino_t Inode(const std::string& File) {
    struct stat st {};
    return ::stat(File.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Waits until File is another file than Before (a save replaced it), for up to the shown tests' patience.
bool Replaced(const std::string& File, ino_t Before) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ShownPatience);
    while (Inode(File) == Before && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return Inode(File) != Before;
}

// The overwrite question that Return in the file dialog Dialog asks of File, an existing file, answered by
// a click on No, then again on Yes: the question stands above the dialog and the main window, No keeps
// the earlier file and the dialog, Yes replaces the file and ends the dialog.
void AnswerTheOverwriteQuestionWithTheMouse(TShownProgram& Shown, const TFileField& Field, unsigned long Dialog,
                                            const std::string& File) {
    const std::string earlier = ReadText(File);
    const ino_t before = Inode(File);
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        ASSERT_TRUE(Shown.Client().WaitForFocus(Dialog, ShownPatience)) << "the dialog never had the keyboard";
        Shown.Client().Key("Return");
        const unsigned long question = Shown.WaitForWindowSized(Field.QuestionWidth, Field.QuestionHeight);
        ASSERT_NE(question, 0u) << "no overwrite question came\n" << Shown.Host().Errors();
        EXPECT_TRUE(Shown.Client().IsAbove(question, Dialog)) << "the question is below its dialog";
        EXPECT_TRUE(Shown.Client().IsAbove(question, Shown.Main())) << "the question is below the main window";
        Shown.Client().WaitForPointerFree();
        Shown.Click(question, yes ? Field.Yes : Field.No);
        ASSERT_TRUE(Shown.Client().WaitForWindowGone(question, ShownPatience)) << "the click left the question open";
        if (yes) break;
        EXPECT_EQ(Inode(File), before) << "No replaced the file";
        EXPECT_EQ(ReadText(File), earlier) << "No changed the file";
    }
    EXPECT_TRUE(Shown.Client().WaitForWindowGone(Dialog, ShownPatience)) << "Yes left the dialog open";
    EXPECT_TRUE(Replaced(File, before)) << "Yes kept the earlier file\n" << Shown.Host().Errors();
}

// The menu example with a Measurement menu of the person's work, one item each, on the menu bar's
// Measurement entry in this order: start and stop the acquisition; save, clear and replay the
// oscilloscope's capture.
const char* const kWork[] = {"Start", "Stop", "Save buffer", "Clear display", "Load a data file"};

std::string WorkMenu() {
    std::string menu = "      FakeUserMenu = (\r\n        '[QVZMUSERMENU]'\r\n        'MenuVisible=1'\r\n"
                       "        'MenuEnabled=1'\r\n        'MenuBranchCaption=Measurement'\r\n"
                       "        'MenuItemCount=5'\r\n";
    for (size_t i = 0; i < std::size(kWork); ++i) {
        const std::string panel = i < 2 ? "AnalogIn" : "Scope";
        // Two values of which one is offered: the item acts itself, without a sub-menu.
        const std::string values = std::string(",") + (i < 2 ? kWork[i] : "\"" + std::string(kWork[i]) + "\"");
        menu += "        ''\r\n        '[MENUITEMS" + std::to_string(i) + "]'\r\n        'PanelName=" + panel +
                "'\r\n        'PanelUserDescription=" + kWork[i] + "'\r\n        'PropertyName=Actions'\r\n" +
                "        'PropertyUserDescription='\r\n        'MenuItemHasSubMenuItems=0'\r\n" +
                "        'UsedPropValue=" + values + "'\r\n        'UsedPropValueDescriptions=" + values + "'\r\n";
    }
    return menu + "        '')\r\n";
}

// The project of the menu example in Dir, its menu the Measurement menu of the person's work.
std::string WithWorkMenu(const TShowFolder& Dir) {
    const std::string file = Dir.File("project.qvx");
    std::string project = ReadText(file);
    const size_t from = project.find("      FakeUserMenu = (\r\n");
    const size_t to = project.find("'')\r\n", from);
    if (from == std::string::npos || to == std::string::npos) throw std::runtime_error("the menu example has no user menu");
    project.replace(from, to + 5 - from, WorkMenu());
    std::ofstream(file, std::ios::binary) << project;
    return file;
}

// The line of an item of the person's work on its menu.
int WorkLine(const char* Item) {
    return static_cast<int>(std::find(std::begin(kWork), std::end(kWork), std::string(Item)) - std::begin(kWork));
}

// The pixels of a picture read from the X server in the colour of the menu example's first channel, red.
long RedPixels(const std::vector<uint32_t>& Pixels) { return std::count(Pixels.begin(), Pixels.end(), 0xFF0000u); }

}  // namespace

// The operator example's sample rate is picked from its combo box's list with the mouse, scrolled by the
// wheel; the saved project holds the pick.
TEST_F(ShowFlows, APersonPicksASampleRateInTheComboBoxWithTheMouse) {
    TShowFolder dir("operator.qvx");
    const std::string file = dir.File("project.qvx");
    TTwin twin(file, false);
    TComboBox* combo = FirstOf<TComboBox>(twin.Panel("Rate"));
    ASSERT_NE(combo, nullptr);
    ASSERT_GT(combo->Items()->Count(), 2);
    ASSERT_NE(combo->ItemIndex(), 1);

    TShownProgram shown(dir, {"show", file});
    ASSERT_TRUE(Has(SavedProject(shown, twin, file), "ActiveComboItem = " + std::to_string(combo->ItemIndex())));
    PickWithTheMouse(shown, shown.Main(), Arrow(combo), ListRow(combo, 1));
    EXPECT_TRUE(Has(SavedProject(shown, twin, file), "ActiveComboItem = 1"));
    EXPECT_EQ(shown.CloseAndWait(), 0) << shown.Host().Errors();
}

// In design mode the analog-input panel's page takes a board of the test's own and two of its channels:
// the board picked from the device list with the mouse, Next up to the channel list, the two channels
// checked there and the others unchecked, OK. The saved project holds the board and just those channels.
TEST_F(ShowFlows, APersonConfiguresABoardAndTwoChannelsOnTheAnalogInputPage) {
    TRunFolder dir(QV_MAIN_PROJECT, "project.qvx");
    const std::string file = dir.File("project.qvx");
    // One board "Demo" of eight channels.
    const TBoardFileScope boards(dir, "[Board:Demo]\nDriver=DEMO\nAD=1\n[Demo:AD0]\nQZSSC_MAXSECHANS=8\n");
    TTwin twin(file, true);
    TControl* panel = twin.Panel("AnalogIn");
    SimulateDoubleClick(panel, mbLeft, {}, panel->Width() / 2, panel->Height() / 2);
    Application->ProcessMessages();
    TQvPageWindow* page = twin.Host.PageWindow();
    ASSERT_NE(page, nullptr);
    auto* device = dynamic_cast<TComboBox*>(Named(page, "CBDeviceSelection"));
    auto* list = dynamic_cast<TCheckListBox*>(Named(page, "CLBChannelsInUse"));
    TControl* next = Captioned(page, {"Next"});
    auto* switcher = dynamic_cast<THVKWizardSwitcher*>(Named(page, "WizardSwitcher"));
    ASSERT_TRUE(device && list && next && switcher);
    TControl* hint = switcher->STDescriptionText;
    const int demo = device->Items()->IndexOf("Demo");
    ASSERT_GE(demo, 0) << "the board file's board is not offered";

    // The twin walks the page as the person will, and tells where each click goes.
    const TPoint arrow = Arrow(device), row = ListRow(device, demo), field = MiddleInWindow(device);
    const TPoint fieldSize{device->Width() - 24, device->Height() - 8};
    device->SelectByUser(demo);
    Application->ProcessMessages();
    int nexts = 0;
    for (; nexts < 6 && !list->Showing(); ++nexts) {
        SimulateClick(next, mbLeft, {}, next->Width() / 2, next->Height() / 2);
        Application->ProcessMessages();
    }
    ASSERT_TRUE(list->Showing()) << "Next never reached the channel list";
    const std::vector<std::string> chosen{"A/D0.Ch 2", "A/D0.Ch 6"};
    std::vector<int> clicks;
    for (const std::string& channel : chosen) {
        const int i = list->Items()->IndexOf(channel);
        ASSERT_GE(i, 0) << "no entry " << channel;
        if (!list->Checked(i)) clicks.push_back(i);
    }
    for (int i = 0; i < list->Items()->Count(); ++i)
        if (list->Checked(i) && std::find(chosen.begin(), chosen.end(), list->Items()->Strings(i)) == chosen.end())
            clicks.push_back(i);
    std::vector<TPoint> boxes;
    for (const int i : clicks) {
        const TPoint box = CheckBoxOf(list, i);
        boxes.push_back(PointInWindow(list, box));
        SimulateClick(list, mbLeft, {}, box.X, box.Y);
        Application->ProcessMessages();
    }
    for (int i = 0; i < list->Items()->Count(); ++i) {
        const bool wanted = std::find(chosen.begin(), chosen.end(), list->Items()->Strings(i)) != chosen.end();
        ASSERT_EQ(list->Checked(i), wanted) << list->Items()->Strings(i);
    }
    const std::string title = page->Caption();
    const TPoint opener = MiddleInWindow(panel), onNext = MiddleInWindow(next),
                 ok = MiddleInWindow(page->OkButton);
    const TPoint hintAt = MiddleInWindow(hint), hintSize{hint->Width() - 4, hint->Height() - 4};
    SimulateClick(page->CancelButton, mbLeft, {}, 5, 5);
    Application->ProcessMessages();

    // The load offers the board file's boards to the project's sample source; the person keeps it.
    TShownProgram shown(dir, {"show", file, "--design"},
                        {.Environment = {boards.Setting()}, .AtStart = [](TShownProgram& Starting) {
                             const unsigned long offer = Starting.WaitForWindow("Data source assignment");
                             if (!offer) throw std::runtime_error("no offer of the boards: " + Starting.Host().Errors());
                             Starting.Client().Close(offer);
                         }});
    shown.Click(shown.Main(), opener);
    PastDoubleClickTime();
    shown.DoubleClick(shown.Main(), opener);
    const unsigned long window = shown.WaitForWindow(title);
    ASSERT_NE(window, 0u) << "no page \"" << title << "\"\n" << shown.Host().Errors();
    // The clicks start once the page has the keyboard, so that the window manager's focusing is over
    // before the list drops down: a combo box that loses the keyboard closes its list.
    ASSERT_TRUE(shown.Client().WaitForFocus(window, ShownPatience)) << "the page never had the keyboard";
    const auto area = [&](TPoint Middle, int Width, int Height) {
        const TPoint at = shown.OnScreen(window, Middle);
        return TXClient::TRect{at.X - Width / 2, at.Y - Height / 2, Width, Height};
    };
    const std::vector<uint32_t> sampleSource = shown.Client().ReadPixels(area(field, fieldSize.X, fieldSize.Y));
    PickWithTheMouse(shown, window, arrow, row);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ReadUntil(shown.Client(), area(field, fieldSize.X, fieldSize.Y), ShownPatience,
                          [&](const std::vector<uint32_t>& Pixels) { return Pixels != sampleSource; }) != sampleSource)
        << "the device list picked nothing";
    // Each Next shows another sheet, whose hint the switcher shows.
    for (int i = 0; i < nexts; ++i) {
        PastDoubleClickTime();
        ASSERT_TRUE(ClickTaken(shown, window, onNext, area(hintAt, hintSize.X, hintSize.Y)))
            << "Next " << i + 1 << " showed no other sheet";
    }
    // Each click on a check box turns its mark.
    for (const TPoint& box : boxes) {
        PastDoubleClickTime();
        ASSERT_TRUE(ClickTaken(shown, window, box, area(box, 9, 9))) << "a check box did not turn";
    }
    shown.Click(window, ok);
    ASSERT_TRUE(shown.Client().WaitForWindowGone(window, ShownPatience)) << "OK left the page open";

    const std::string saved = SavedProject(shown, twin, file);
    for (const char* held : {"'QvDeviceName=Demo'", "'CGL.Count=2'", "'Name=Demo.A/D0.Channel 2'",
                             "'Name=Demo.A/D0.Channel 6'"})
        EXPECT_TRUE(Has(saved, held)) << held << " is not in the saved project";
    EXPECT_FALSE(Has(saved, "'[Channel.2]'")) << "more channels than the two";
    EXPECT_EQ(shown.CloseAndWait(), 0) << shown.Host().Errors();
}

// With the menu example, items of its own and the shown program's own dialogs: the person starts the
// acquisition and stops it, saves the capture under a name typed into the oscilloscope's save dialog,
// clears the display and replays the capture through the load dialog, then prints it to a PDF file
// named in the print dialog.
TEST_F(ShowFlows, APersonSavesACaptureUnderATypedNameReplaysItAndPrintsItToANamedPdf) {
    TShowFolder dir("menu.qvx");
    const std::string file = WithWorkMenu(dir);
    TTwin twin(file, false);
    const TShownBox saveQuestion = LearnSaveQuestion(twin);
    const TFileField saveField = LearnFileField(twin, "Measurement|Save buffer");
    const TFileField loadField = LearnFileField(twin, "Measurement|Load a data file");
    TControl* print = Named(twin.Panel("Scope"), "BPrint");
    ASSERT_NE(print, nullptr);
    TPoint printField{};
    std::string printTitle;
    {
        const TModalResponderScope answer([&](TCustomForm& Form) {
            if (auto* dialog = dynamic_cast<TPrintDialogWindow*>(&Form)) {
                printTitle = dialog->Caption();
                printField = MiddleInWindow(dialog->FileEdit);
            }
            Form.SetModalResult(mrCancel);
        });
        SimulateClick(print, mbLeft, {}, print->Width() / 2, print->Height() / 2);
        Application->ProcessMessages();
    }
    ASSERT_FALSE(printTitle.empty()) << "no print dialog came of the print button";

    TShownProgram shown(dir, {"show", file});
    const TXClient::TRect scope = AreaOnScreen(shown.Client().Geometry(shown.Main()), twin.Panel("Scope"), 2);
    const auto pick = [&](const char* Item) { return PickFromMenuBar(shown, twin, 2, WorkLine(Item)); };
    // The first channel's curve, red, across the chart: far more red than the legend's line alone.
    const long legend = RedPixels(ReadUntil(shown.Client(), scope, ShownPatience, Painted));
    const auto curve = [&](const std::vector<uint32_t>& Pixels) { return RedPixels(Pixels) > legend + 200; };
    const auto noCurve = [&](const std::vector<uint32_t>& Pixels) { return !curve(Pixels); };
    ASSERT_TRUE(pick("Start")) << "Measurement|Start could not be picked";
    ASSERT_TRUE(curve(ReadUntil(shown.Client(), scope, ShownPatience, curve))) << "the oscilloscope drew no curve";
    ASSERT_TRUE(pick("Stop")) << "Measurement|Stop could not be picked";

    // Saved under the name typed into the save dialog: the capture holds both channels' samples.
    const std::string capture = dir.File("capture.rvx");
    ASSERT_TRUE(pick("Save buffer")) << "Measurement|Save buffer could not be picked";
    AnswerFileDialog(shown, saveField, "capture.rvx");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Written(capture)) << shown.Host().Errors();
    {
        const std::unique_ptr<THVKDataObjectsRVX> reader(New<THVKDataObjectsRVX>(capture));
        int channels = 0;
        for (int i = 0; i < reader->GetDataObjectCount(); ++i) {
            THVKDataObject* channel = reader->GetDataObject(static_cast<uint32_t>(i));
            if (channel->IsXChannel) continue;
            ++channels;
            double low = 0, high = 0;
            EXPECT_GT(channel->SampleCount, 0u) << channel->Name;
            EXPECT_TRUE(channel->GetMinMax(low, high) && high > low) << channel->Name << " holds no signal";
        }
        EXPECT_EQ(channels, 2);
    }

    // Replayed through the load dialog after a clear of the display: the capture's curves come back.
    ASSERT_TRUE(pick("Clear display")) << "Measurement|Clear display could not be picked";
    ASSERT_TRUE(noCurve(ReadUntil(shown.Client(), scope, ShownPatience, noCurve))) << "the display kept its curves";
    ASSERT_TRUE(pick("Load a data file")) << "Measurement|Load a data file could not be picked";
    AnswerFileDialog(shown, loadField, "capture.rvx");
    if (HasFatalFailure()) return;
    EXPECT_TRUE(curve(ReadUntil(shown.Client(), scope, ShownPatience, curve))) << "the replay shows no curve";

    // Printed into the PDF file named in the print dialog.
    const std::string pdf = dir.File("chart.pdf");
    PastDoubleClickTime();
    shown.Click(shown.Main(), MiddleInWindow(print));
    const unsigned long dialog = shown.WaitForWindow(printTitle);
    ASSERT_NE(dialog, 0u) << "no print dialog\n" << shown.Host().Errors();
    ASSERT_TRUE(shown.Client().WaitForFocus(dialog, ShownPatience)) << "the print dialog never had the keyboard";
    shown.Click(dialog, printField);
    shown.Client().Type("chart.pdf\n");
    EXPECT_TRUE(shown.Client().WaitForWindowGone(dialog, ShownPatience)) << "the print dialog stayed";
    ASSERT_TRUE(Written(pdf)) << shown.Host().Errors();
    EXPECT_EQ(ReadText(pdf).substr(0, 5), "%PDF-");
    // A new file of the user's naming, made as every file of the program is: 0666 less the umask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(pdf.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    EXPECT_EQ(shown.CloseAndWaitSayingNo(saveQuestion), 0) << shown.Host().Errors();
}

// File > "Save as..." typed into as a person types: the field offers the project's name selected, with the
// caret where a click puts it. A click between two of its characters and a typed "X" write the name with
// the X there; a typed name replaces the offered one; End, Left over the extension, Shift+Home and a typed
// name replace what Shift+Home selected. The offered name of an existing file asks the overwrite question.
TEST_F(ShowFlows, APersonTypesTheSaveAsNameIntoTheFieldAsItStandsAndAnswersTheOverwriteQuestion) {
    TShowFolder dir("menu.qvx");
    TTwin twin(dir.File("project.qvx"), false);
    const TFileField field = LearnFileField(twin, "File|Save as...", true);
    ASSERT_EQ(field.Offered, "project.qvx");
    ASSERT_TRUE(field.CaretAt[3]) << "no click in the field puts the caret after \"pro\"";
    TShownProgram shown(dir, {"show", dir.File("project.qvx")});
    const auto saveAs = [&] {
        if (!PickFromMenuBar(shown, twin, 0, 1)) return 0ul;
        const unsigned long dialog = shown.WaitForWindow(field.Title);
        return dialog && shown.Client().WaitForFocus(dialog, ShownPatience) ? dialog : 0ul;
    };
    const struct {
        const char* What;
        std::function<void(unsigned long Dialog)> Type;
        const char* Written;
    } steps[] = {
        {"a click in the name, then typing",
         [&](unsigned long Dialog) {
             shown.Click(Dialog, *field.CaretAt[3]);
             shown.Client().WaitForPointerFree();
             shown.Client().Type("X\n");
         },
         "proXject.qvx"},
        {"a typed name", [&](unsigned long) { shown.Client().Type("typed2\n"); }, "typed2.qvx"},
        {"Shift+Home, then typing",
         [&](unsigned long) {
             shown.Client().Key("End");
             for (int i = 0; i < 4; ++i) shown.Client().Key("Left");
             shown.Client().Key("Home", true);
             shown.Client().Type("homed\n");
         },
         "homed.qvx"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.What);
        const unsigned long dialog = saveAs();
        ASSERT_NE(dialog, 0u) << "File > Save as... showed no dialog with the keyboard\n" << shown.Host().Errors();
        step.Type(dialog);
        EXPECT_TRUE(shown.Client().WaitForWindowGone(dialog, ShownPatience)) << "the dialog stayed";
        ASSERT_TRUE(Written(dir.File(step.Written))) << shown.Host().Errors();
    }
    for (const char* wrong : {"typed2proXject.qvx", "homedtyped2.qvx", "homed.qvx.qvx"})
        EXPECT_FALSE(std::filesystem::exists(dir.File(wrong))) << wrong;

    const unsigned long dialog = saveAs();
    ASSERT_NE(dialog, 0u) << "File > Save as... showed no dialog with the keyboard\n" << shown.Host().Errors();
    AnswerTheOverwriteQuestionWithTheMouse(shown, field, dialog, dir.File("homed.qvx"));
    EXPECT_EQ(shown.CloseAndWait(), 0) << shown.Host().Errors();
}

// The oscilloscope's "Save buffer" dialog given the name of an existing capture asks the overwrite
// question above it: No keeps the earlier capture, Yes replaces it.
TEST_F(ShowFlows, TheSaveBufferDialogAsksTheOverwriteQuestionAboveItself) {
    TShowFolder dir("menu.qvx");
    const std::string file = WithWorkMenu(dir);
    const std::string earlier = dir.File("earlier.rvx");
    std::ofstream(earlier, std::ios::binary) << "an earlier capture";
    TTwin twin(file, false);
    // The question is the one of Save as, which the twin asks of the project.
    TFileField field = LearnFileField(twin, "Measurement|Save buffer");
    const TFileField asked = LearnFileField(twin, "File|Save as...", true);
    field.QuestionWidth = asked.QuestionWidth;
    field.QuestionHeight = asked.QuestionHeight;
    field.Yes = asked.Yes;
    field.No = asked.No;

    TShownProgram shown(dir, {"show", file});
    const TXClient::TRect scope = AreaOnScreen(shown.Client().Geometry(shown.Main()), twin.Panel("Scope"), 2);
    const long legend = RedPixels(ReadUntil(shown.Client(), scope, ShownPatience, Painted));
    const auto curve = [&](const std::vector<uint32_t>& Pixels) { return RedPixels(Pixels) > legend + 200; };
    const auto pick = [&](const char* Item) { return PickFromMenuBar(shown, twin, 2, WorkLine(Item)); };
    ASSERT_TRUE(pick("Start")) << "Measurement|Start could not be picked";
    ASSERT_TRUE(curve(ReadUntil(shown.Client(), scope, ShownPatience, curve))) << "the oscilloscope drew no curve";
    ASSERT_TRUE(pick("Stop")) << "Measurement|Stop could not be picked";
    ASSERT_TRUE(pick("Save buffer")) << "Measurement|Save buffer could not be picked";
    const unsigned long dialog = shown.WaitForWindow(field.Title);
    ASSERT_NE(dialog, 0u) << "no dialog \"" << field.Title << "\"\n" << shown.Host().Errors();
    ASSERT_TRUE(shown.Client().WaitForFocus(dialog, ShownPatience)) << "the dialog never had the keyboard";
    shown.Client().Type("earlier.rvx");
    AnswerTheOverwriteQuestionWithTheMouse(shown, field, dialog, earlier);
    EXPECT_NE(ReadText(earlier), "an earlier capture");
    EXPECT_EQ(shown.CloseAndWait(), 0) << shown.Host().Errors();
}

namespace {

// How a person ends the program: the window manager's close of the main window, File > Quit, or the quit
// panel, told to quit by a button of the project whose press asks the panel's own question first.
enum class TEnding { Close, Quit, QuitPanel };

struct TEndCase {
    const char* What;
    TEnding Ending;
    bool Changed;        // the program runs with a --set of a property the project stores
    const char* Answer;  // the button of the question whether to save that the person clicks
};

void PrintTo(const TEndCase& Case, std::ostream* Out) { *Out << Case.What; }

const TEndCase kEndCases[] = {
    {"CloseUnchanged", TEnding::Close, false, nullptr},
    {"QuitUnchanged", TEnding::Quit, false, nullptr},
    {"QuitPanelUnchanged", TEnding::QuitPanel, false, nullptr},
    {"CloseChangedYes", TEnding::Close, true, "Yes"},
    {"CloseChangedCancel", TEnding::Close, true, "Cancel"},
    {"QuitChangedNo", TEnding::Quit, true, "No"},
    {"QuitChangedCancel", TEnding::Quit, true, "Cancel"},
    {"QuitPanelChangedYes", TEnding::QuitPanel, true, "Yes"},
    {"QuitPanelChangedNo", TEnding::QuitPanel, true, "No"},
};

// The operator example with a quit panel that asks before it quits, and a button that tells it to quit.
const std::string kQuitPanels =
    PanelText({"Quit", "THaltmark", {"Left = 278", "Top = 52", "Width = 56", "Height = 44"}}) +
    PanelText({"QuitNow",
               "TQvCtrlSrcCliButton",
               {"Left = 8", "Top = 210", "Width = 120", "Height = 40", "ButtonCaption = 'QuitNow'",
                "IsSwitchButton = False", "ControlSourceClientEx = (", "  '[Listitems]'", "  'Len=1'",
                "  'listitem.0.FPanelName=Quit'", "  'listitem.0.FPropertyName=Actions'", "  'listitem.0.vartypeinfo=3'",
                "  'listitem.0.FActiveValue=1'", "  'listitem.0.FPassiveValue=0'", "  '')"}});
const char* const kChange = "Scope.FileName=ChangedByTheRun";

class ShowEnding : public ::testing::TestWithParam<TEndCase> {
protected:
    static void SetUpTestSuite() { ASSERT_GT(LoadPlugins(QV_PLUGIN_DIR), 0); }
};

}  // namespace

// Closing the main window, File > Quit and the quit panel ask whether to save a project that changed
// since it was loaded, and only then: Yes saves it and ends, No ends without saving, Cancel keeps the
// program running with the change.
TEST_P(ShowEnding, AChangedProjectIsAskedAboutAndTheAnswerIsDone) {
    const TEndCase& c = GetParam();
    TShowFolder dir("operator.qvx");
    const std::string file = dir.File("project.qvx");
    {
        std::string text = ReadText(file);
        const std::string before = "    object StateText: TQvPureLabel";
        const size_t at = text.find(before);
        ASSERT_NE(at, std::string::npos);
        text.insert(at, kQuitPanels);
        std::ofstream(file, std::ios::binary) << text;
    }
    const std::string stored = ReadText(file);
    TTwin twin(file, false);
    const TShownBox save = LearnSaveQuestion(twin);
    // The quit panel's own question, which the twin's press of the button asks.
    std::optional<TShownBox> panelQuestion;
    TControl* quitNow = twin.Panel("QuitNow");
    const TPoint quitNowAt = MiddleInWindow(quitNow);
    if (c.Ending == TEnding::QuitPanel) {
        const TModalResponderScope answer([&](TCustomForm& Form) {
            if (!panelQuestion) panelQuestion = ShownBoxOf(Form);
            Form.SetModalResult(mrNo);
        });
        SimulateClick(quitNow, mbLeft, {}, quitNow->Width() / 2, quitNow->Height() / 2);
        Application->ProcessMessages();
        ASSERT_TRUE(panelQuestion) << "the quit panel asked nothing";
    }

    std::vector<std::string> arguments{"show", file};
    if (c.Changed) arguments.insert(arguments.end(), {"--set", kChange});
    TShownProgram shown(dir, arguments);
    switch (c.Ending) {
        case TEnding::Close: shown.Client().Close(shown.Main()); break;
        case TEnding::Quit: ASSERT_TRUE(PickFromMenuBar(shown, twin, 0, 2)) << "File > Quit could not be picked"; break;
        case TEnding::QuitPanel: {
            shown.Click(shown.Main(), quitNowAt);
            const unsigned long asked = shown.WaitForWindowSized(panelQuestion->Width, panelQuestion->Height);
            ASSERT_NE(asked, 0u) << "the quit panel asked nothing\n" << shown.Host().Errors();
            shown.Click(asked, panelQuestion->Buttons.at("Yes"));
            ASSERT_TRUE(shown.Client().WaitForWindowGone(asked, ShownPatience)) << "Yes left the panel's question open";
            break;
        }
    }
    if (!c.Answer) {
        EXPECT_EQ(shown.Host().Wait(ShownPatience), 0) << "the program did not end\n" << shown.Host().Errors();
        EXPECT_EQ(ReadText(file), stored);
        return;
    }
    const unsigned long question = shown.WaitForWindowSized(save.Width, save.Height);
    ASSERT_NE(question, 0u) << "no question whether to save the changed project\n" << shown.Host().Errors();
    shown.Click(question, save.Buttons.at(c.Answer));
    const std::string answer = c.Answer;
    if (answer == "Cancel") {
        ASSERT_TRUE(shown.Client().WaitForWindowGone(question, ShownPatience)) << "Cancel left the question open";
        EXPECT_EQ(shown.Host().Wait(0), -1) << "Cancel ended the program";
        // The program goes on with the change, which a save then holds; the saved project ends it without
        // a question.
        EXPECT_TRUE(Has(SavedProject(shown, twin, file), "ChangedByTheRun"));
        EXPECT_EQ(shown.CloseAndWait(), 0) << shown.Host().Errors();
        return;
    }
    EXPECT_EQ(shown.Host().Wait(ShownPatience), 0) << shown.Host().Errors();
    EXPECT_EQ(Has(ReadText(file), "ChangedByTheRun"), answer == "Yes");
    if (answer == "No") {
        EXPECT_EQ(ReadText(file), stored);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryEnding, ShowEnding, ::testing::ValuesIn(kEndCases),
                         [](const ::testing::TestParamInfo<TEndCase>& info) { return std::string(info.param.What); });
