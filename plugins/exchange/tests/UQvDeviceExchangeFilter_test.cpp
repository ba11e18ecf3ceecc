/*
 * Drives the board-exchange filter end to end on small project texts built in memory, with the
 * installed boards described by a TBoardFile and the user played by a script. The fixture installs
 * a modal responder, so a message box is recorded and the exchange dialog is handed to TDialogUser
 * while FilterSource is still running. A typical case builds the text, sets the picks and the
 * answer, calls Filter, and then compares the whole text with the same project built from the new
 * board names. Set the picks before calling Filter, because the dialog opens and closes inside
 * that call.
 */
#include "plugins/exchange/UQvDeviceExchangeFilter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "daq/tests/daqtest.h"
#include "platform/core/classes.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/input.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/valedit.h"
#include "toolkit/HVKTransparentControl.h"
#include "plugins/exchange/UFormQvDeviceExchangeFilter.h"

using daqtest::TBoardFile;

namespace {

// The order matters to the dialog checks: the pick list comes out as A, B, SampleSource, and a
// board unknown here is first offered A.
const char* const BoardsAB =
    "[Board:A]\nDriver=DRVA\nAD=1\n"
    "[Board:B]\nDriver=DRVB\nAD=1\n";

// An analog-input panel's object as the project text holds it; no description line for "".
std::string ADPanel(const std::string& Name, const std::string& Board, const std::string& Description) {
    // The board name goes in twice, as the device setting and as the prefix of the channel name. A
    // correct exchange changes both, so ADPanel called with the new board gives the expected text.
    std::string text = "    object " + Name + ": TQvRkADPanel\n      Left = 8\n";
    if (!Description.empty()) text += "      ObjectDescription = '" + Description + "'\n";
    text +=
        "      QvDataSourcePropertiesEx = (\n"
        "        '[QVDEVICESECTION]'\n"
        "        'QvDeviceName=" + Board + "'\n"
        "        'SubdeviceNumber=0'\n"
        "        ''\n"
        "        '[Channel.0]'\n"
        "        'Name=" + Board + ".A/D0.Channel 0'\n"
        "        '')\n"
        "    end\n";
    return text;
}

// A panel of another kind that shows a channel named after a board.
std::string Display(const std::string& Name, const std::string& Channel) {
    // The board appears only in a channel name and the class is not a known source, so the scan
    // makes no entry for it. Only the renaming beyond the entries can reach this object.
    return "    object " + Name + ": TQvOscilloscope\n      ChannelSettings = (\n        'Name=" + Channel +
           "')\n    end\n";
}

// The method stored in this text plays no part in the cases below; each passes its own to the
// filter.
std::string Project(const std::string& Panels) {
    return "object Worksheet: TQvPageControl\n  DeviceExchangeMethod = 0\n  object Page1: TQvPanelTabPage\n" + Panels +
           "  end\nend\n";
}

// Expected texts go through the same conversion as the filtered ones, so a comparison cannot fail
// on line ends alone.
std::unique_ptr<TStringList> Lines(const std::string& Text) {
    auto lines = std::make_unique<TStringList>();
    lines->SetText(Text);
    return lines;
}

// The user at the dialog: notes what it shows, then picks a board for each row as a user does
// (a click on the row's value, double clicks until the wanted board shows) and answers.
struct TDialogUser {
    // Picks[0] belongs to row 1 of the editor, and rows beyond the end of the list keep what they
    // were offered.
    std::vector<std::string> Picks;  // per row; "" keeps the offered board
    bool Ok = true;
    std::string Picture;  // the dialog's picture after the picks, when named

    // These add up over all dialogs of one test, since Answer appends and clears nothing. A test
    // that opens several must reset what it checks.
    int Shown = 0;
    std::string TopText, DescriptionText;
    std::vector<std::string> Keys, Values;
    std::vector<std::vector<std::string>> PickLists;

    void Answer(TFormQvDeviceExchangeFilter& Form) {
        ++Shown;
        TValueListEditor* editor = Form.ValueListEditor1;
        TopText = Form.LTopText->Caption();
        DescriptionText = Form.LDescriptionText->Caption();
        for (int row = 1; row < editor->RowCount(); ++row) {
            Keys.push_back(editor->Keys(row));
            // Read before any pick is made, so Values holds what the dialog offered and not what
            // was chosen.
            Values.push_back(editor->Cells(1, row));
            std::vector<std::string> pick;
            const TStrings* list = editor->ItemProps(row)->PickList();
            for (int i = 0; i < list->Count(); ++i) pick.push_back((*list)[i]);
            PickLists.push_back(pick);
        }
        for (size_t p = 0; p < Picks.size(); ++p) {
            const int row = static_cast<int>(p) + 1;
            if (Picks[p].empty()) continue;
            const TRect cell = editor->CellRect(1, row);
            const int x = (cell.Left + cell.Right) / 2, y = (cell.Top + cell.Bottom) / 2;
            // The click selects the row, and the double clicks then step through its pick list.
            // The limit of ten exceeds the longest list used here, three boards, and ends the loop
            // when the wanted board is not offered; the check after it then fails.
            SimulateClick(editor, mbLeft, {}, x, y);
            for (int i = 0; i < 10 && editor->Cells(1, row) != Picks[p]; ++i)
                SimulateDoubleClick(editor, mbLeft, {}, x, y);
            EXPECT_EQ(editor->Cells(1, row), Picks[p]);
        }
        if (!Picture.empty()) {
            // The folder has to exist before the picture is written, and creating one that is
            // already there is no error.
            std::filesystem::create_directories(QV_TEST_PICTURES);
            EXPECT_TRUE(TakeScreenshot(&Form, std::string(QV_TEST_PICTURES) + "/" + Picture));
        }
        // Answering is the last step because it closes the form, after which the editor must not
        // be read.
        TButton* button = Ok ? Form.OkButton : Form.CancelButton;
        SimulateClick(button, mbLeft, {}, button->Width() / 2, button->Height() / 2);
    }
};

struct Exchange : ::testing::Test {
    std::vector<std::string> Messages;
    TDialogUser User;
    void SetUp() override {
        // Without a responder a modal form would wait for a real user. The two kinds are told
        // apart by their class, and the message box must offer Abort and no OK, since a refused
        // project cannot be continued.
        SetModalResponder([this](TCustomForm& Form) {
            if (auto* box = dynamic_cast<TMessageForm*>(&Form)) {
                Messages.push_back(box->Message()->Caption());
                EXPECT_NE(box->ButtonOf(mbAbort), nullptr);
                EXPECT_EQ(box->ButtonOf(mbOK), nullptr);
            } else if (auto* dialog = dynamic_cast<TFormQvDeviceExchangeFilter*>(&Form)) {
                User.Answer(*dialog);
            }
        });
    }
    void TearDown() override {
        // The responder captures this fixture, so it is removed before the fixture goes away.
        SetModalResponder(nullptr);
        AcqSimReset();
    }
    bool Filter(TStringList& Text, bool& Handled, TQvDeviceExchangeMethod Method) {
        // A new filter for each call keeps one run from influencing the next.
        TQvDeviceExchangeFilter filter;
        return filter.FilterSource(&Text, Handled, Method);
    }
};

}  // namespace

TEST_F(Exchange, TheScanFindsTheBoardOfEachKnownSourceClass) {
    // Four objects pair a known class with its own section and key spelling. The other three must
    // yield nothing: NoBoard has an empty name, Scope1 is no source class, and TQvRkADPanelEx only
    // begins like a known class, so class names have to match as a whole.
    const std::string text = Project(
        ADPanel("AD1", "A", "Input") +
        "    object Out1: TZmDigitalOut\n      Settings = (\n        '[QVDEVICESECTION]'\n"
        "        'DeviceName=B'\n        '')\n    end\n"
        // The first line naming "General" of a digital-input source is no setting of its own.
        "    object Din1: TQvZmDigInDataSource\n      GeneralProperties = (\n        '[General]'\n"
        "        'DeviceName=C'\n        '')\n    end\n"
        "    object Rate1: TQvZmDataSourceRateOutput\n      Settings = (\n        '[Device]'\n"
        "        'QvDeviceName=D'\n        '')\n    end\n" +
        ADPanel("NoBoard", "", "") + Display("Scope1", "A.A/D0.Channel 0") +
        "    object Other: TQvRkADPanelEx\n      S = (\n        '[QVDEVICESECTION]'\n        'QvDeviceName=E')\n"
        "    end\n");
    auto lines = Lines(text);
    TQvDeviceExchangeFilter filter;
    TObjectList sources;
    filter.GetContainedMeasureSources(lines.get(), &sources);
    std::vector<std::pair<std::string, std::string>> found;
    for (int i = 0; i < sources.Count(); ++i) {
        const auto* s = static_cast<const TQvSourceTriples*>(sources[i]);
        found.emplace_back(s->SourceClass, s->DeviceName);
    }
    // The sources come in the order of the text.
    EXPECT_EQ(found, (std::vector<std::pair<std::string, std::string>>{{"TQvRkADPanel", "A"},
                                                                       {"TZmDigitalOut", "B"},
                                                                       {"TQvZmDigInDataSource", "C"},
                                                                       {"TQvZmDataSourceRateOutput", "D"}}));

    TStringList boards;
    // Only the lower-case name is listed, so the object on board A still counts as not installed
    // and all four objects get an entry.
    boards.Add("a");
    TObjectList entries;
    ASSERT_TRUE(TQvDeviceExchangeFilter::CheckQVXForMeasureSources(*lines, boards, entries, false));
    ASSERT_EQ(entries.Count(), 4);  // board names compare with letter case
    const auto* first = static_cast<const TDeviceListEntry*>(entries[0]);
    EXPECT_EQ(first->HeaderLine, "object AD1: TQvRkADPanel");
    EXPECT_EQ(first->OldDevice, "A");
    EXPECT_EQ(first->Description, "Input");
    EXPECT_EQ(first->NewDevice, "");
}

TEST_F(Exchange, RunTimeCheckOfSources) {
    TBoardFile file("[Board:A]\nDriver=DRVA\nAD=1\n");
    // With A installed, a simulated source needs an exchange under sfmExchangeIfPossible because a
    // real board could replace it, but not under sfmNeverExchange, where only a missing board such
    // as Z counts. An unknown class is ignored even with board Z. The second row shows that this
    // check ignores letter case in class and board, unlike the scan of a project text.
    const struct {
        TQvDeviceExchangeMethod Method;
        const char* Class;
        const char* Board;
        bool Needed;
    } cases[] = {
        {sfmExchangeIfPossible, "TQvRkADPanel", "A", false},
        {sfmExchangeIfPossible, "tqvrkadpanel", "a", false},
        {sfmExchangeIfPossible, "TQvRkADPanel", "SampleSource", true},
        {sfmNeverExchange, "TQvRkADPanel", "SampleSource", false},
        {sfmNeverExchange, "TZmDigitalOut", "Z", true},
        {sfmExchangeIfPossible, "TQvOscilloscope", "Z", false},
        {sfmAlwaysEchange, "TQvRkADPanel", "A", true},
    };
    TQvDeviceExchangeFilter filter;
    for (const auto& c : cases) {
        TObjectList sources;
        sources.Add(New<TQvSourceTriples>(c.Class, c.Board));
        EXPECT_EQ(filter.RTCheckSources(&sources, c.Method), c.Needed) << c.Class << " " << c.Board << " " << c.Method;
    }
    // No sources means nothing to exchange here, whereas sfmAlwaysEchange answers true even for an
    // empty list, as the next test shows.
    TObjectList none;
    EXPECT_FALSE(filter.RTCheckSources(&none, sfmExchangeIfPossible));
}

TEST_F(Exchange, TheLoadedPlugInRegisteredItsFilter) {
    // Goes through the shared registry instead of a filter of its own, so it fails if the plug-in
    // did not register or registered twice.
    ASSERT_NE(SourceFilters, nullptr);
    EXPECT_EQ(SourceFilters->Count(), 1);
    TObjectList none;
    EXPECT_TRUE(SourceFilters->RTCheckSources(&none, sfmAlwaysEchange));
}

TEST_F(Exchange, NeverExchangeReportsTheMissingBoardsAndRefusesTheProject) {
    TBoardFile file(BoardsAB);
    const std::string text = Project(ADPanel("AD1", "X", "In") + ADPanel("AD2", "A", "") + ADPanel("AD3", "Y", ""));
    auto lines = Lines(text);
    bool handled = false;
    EXPECT_FALSE(Filter(*lines, handled, sfmNeverExchange));
    EXPECT_TRUE(handled);
    ASSERT_EQ(Messages.size(), 1u);
    // The names follow the colon without a space, in the order of the text. The installed board A
    // is not among them.
    EXPECT_EQ(Messages[0],
              "The application could not run. Make sure the required hardware\r\n"
              "is present and the drivers are installed.\r\n"
              "The following hardware device could not be found:X\r\nY\r\n");
    EXPECT_EQ(lines->Text(), Lines(text)->Text());
    EXPECT_EQ(User.Shown, 0);

    auto present = Lines(Project(ADPanel("AD2", "A", "")));
    // Starts as true to prove that the filter clears the flag itself when all boards are present.
    handled = true;
    EXPECT_FALSE(Filter(*present, handled, sfmNeverExchange));
    EXPECT_FALSE(handled);
    EXPECT_EQ(Messages.size(), 1u);
}

TEST_F(Exchange, OnlyTheSimulatedBoardIsOfferedForAMissingOne) {
    auto lines = Lines(Project(ADPanel("AD1", "X", "")));  // no board file: no board installed
    bool handled = false;
    // True although the user picked nothing: the offered SampleSource differs from X, and OK
    // accepts it.
    EXPECT_TRUE(Filter(*lines, handled, sfmExchangeIfPossible));
    EXPECT_FALSE(handled);
    ASSERT_EQ(User.Shown, 1);
    // The key is the description, a space and the old board in brackets, so an object without a
    // description leaves a leading space.
    EXPECT_EQ(User.Keys, std::vector<std::string>{" (X)"});
    EXPECT_EQ(User.Values, std::vector<std::string>{"SampleSource"});
    EXPECT_EQ(User.PickLists, std::vector<std::vector<std::string>>{{"SampleSource"}});
    EXPECT_EQ(User.TopText, rsTopText);
    EXPECT_EQ(User.DescriptionText, rsDescriptionText);
    EXPECT_EQ(lines->Text(), Lines(Project(ADPanel("AD1", "SampleSource", "")))->Text());
}

TEST_F(Exchange, ASimulatedSourceIsOfferedARealBoard) {
    TBoardFile file("[Board:A]\nDriver=DRVA\nAD=1\n");
    auto lines = Lines(Project(ADPanel("AD1", "SampleSource", "Generator")));
    User.Picks = {"A"};
    bool handled = false;
    EXPECT_TRUE(Filter(*lines, handled, sfmExchangeIfPossible));
    ASSERT_EQ(User.Shown, 1);
    EXPECT_EQ(User.TopText, rsTopTextSamplesSource);
    EXPECT_EQ(User.DescriptionText, rsDescriptionTextSamplesSource);
    EXPECT_EQ(User.Keys, std::vector<std::string>{"Generator (SampleSource)"});
    // The current board stays selected although A comes first in the list. Only a board that is
    // not in the list falls back to the first one.
    EXPECT_EQ(User.Values, std::vector<std::string>{"SampleSource"});
    EXPECT_EQ(User.PickLists, (std::vector<std::vector<std::string>>{{"A", "SampleSource"}}));
    EXPECT_EQ(lines->Text(), Lines(Project(ADPanel("AD1", "A", "Generator")))->Text());
}

TEST_F(Exchange, AlwaysExchangeShowsEveryObjectAndOkWithoutChangesChangesNothing) {
    TBoardFile file(BoardsAB);
    const std::string text = Project(ADPanel("AD1", "A", "One") + ADPanel("AD2", "SampleSource", "Two"));
    auto lines = Lines(text);
    bool handled = false;
    // Both boards are installed and still listed. Since each row keeps its own board, OK yields no
    // change and the filter returns false without refusing the project.
    EXPECT_FALSE(Filter(*lines, handled, sfmAlwaysEchange));
    EXPECT_FALSE(handled);
    ASSERT_EQ(User.Shown, 1);
    EXPECT_EQ(User.Keys, (std::vector<std::string>{"One (A)", "Two (SampleSource)"}));
    EXPECT_EQ(User.Values, (std::vector<std::string>{"A", "SampleSource"}));
    EXPECT_EQ(User.PickLists[0], (std::vector<std::string>{"A", "B", "SampleSource"}));
    EXPECT_EQ(lines->Text(), Lines(text)->Text());
}

TEST_F(Exchange, CancelRefusesTheProjectAndLeavesItsText) {
    TBoardFile file(BoardsAB);
    const std::string text = Project(ADPanel("AD1", "X", "One"));
    auto lines = Lines(text);
    // The pick is really made in the editor before Cancel, so this proves that a choice reaches
    // the text only through OK.
    User.Picks = {"B"};
    User.Ok = false;
    bool handled = false;
    EXPECT_FALSE(Filter(*lines, handled, sfmExchangeIfPossible));
    EXPECT_TRUE(handled);
    EXPECT_EQ(User.Shown, 1);
    EXPECT_EQ(lines->Text(), Lines(text)->Text());
}

// A cancelled dialog refuses the project only while a board it names is missing: one whose boards are
// all there, the sample source among them, opens as it is, whatever was offered instead.
TEST_F(Exchange, ACancelledOfferOfBoardsThatAreAllThereKeepsTheProject) {
    TBoardFile file(BoardsAB);
    // The third case is refused because X is missing beside an available source. The fourth is
    // refused because "a" is not "A": board names in a project text compare with letter case.
    const struct {
        TQvDeviceExchangeMethod Method;
        std::string Panels;
        bool Handled;
    } cases[] = {
        {sfmExchangeIfPossible, ADPanel("AD1", "SampleSource", ""), false},
        {sfmAlwaysEchange, ADPanel("AD1", "A", "") + ADPanel("AD2", "SampleSource", ""), false},
        {sfmExchangeIfPossible, ADPanel("AD1", "SampleSource", "") + ADPanel("AD2", "X", ""), true},
        {sfmAlwaysEchange, ADPanel("AD1", "A", "") + ADPanel("AD2", "a", ""), true},
    };
    User.Ok = false;
    for (const auto& c : cases) {
        User.Shown = 0;
        const std::string text = Project(c.Panels);
        auto lines = Lines(text);
        // Starts as the opposite of the expected value, so the filter has to write the flag in
        // both directions.
        bool handled = !c.Handled;
        EXPECT_FALSE(Filter(*lines, handled, c.Method));
        EXPECT_EQ(handled, c.Handled) << c.Panels;
        EXPECT_EQ(User.Shown, 1) << c.Panels;
        EXPECT_EQ(lines->Text(), Lines(text)->Text());
    }
}

// The sources whose board is not installed, compared as the filter compares them: the simulated board
// is always there, a board file or not.
TEST_F(Exchange, TheMissingSourcesAreThoseOfBoardsNotInstalled) {
    const std::string text =
        Project(ADPanel("AD1", "SampleSource", "") + ADPanel("AD2", "A", "") + ADPanel("AD3", "a", "") +
                ADPanel("AD4", "X", "") + ADPanel("AD5", "", ""));
    // Splits the text and asks the registry anew on each call, so the same text can be checked
    // before and after a board file exists.
    const auto missing = [&text] {
        auto lines = Lines(text);
        TObjectList sources;
        SourceFilters->GetMissingMeasureSources(lines.get(), &sources);
        std::vector<std::string> boards;
        for (int i = 0; i < sources.Count(); ++i) boards.push_back(static_cast<TQvSourceTriples*>(sources[i])->DeviceName);
        return boards;
    };
    // Without a board file even A is missing, yet AD1 with the simulated board is not, and AD5
    // names no board at all. Once A is installed below, "a" stays missing because of its letter
    // case.
    EXPECT_EQ(missing(), (std::vector<std::string>{"A", "a", "X"}));
    TBoardFile file("[Board:A]\nDriver=DRVA\nAD=1\n");
    EXPECT_EQ(missing(), (std::vector<std::string>{"a", "X"}));
}

TEST_F(Exchange, EachObjectKeepsItsOwnChoiceOfBoard) {
    TBoardFile file(BoardsAB);
    const std::string later = Display("Scope1", "X.A/D0.Channel 0");
    auto lines = Lines(Project(ADPanel("AD1", "X", "One") + ADPanel("AD2", "X", "Two") + later));
    // Two objects on the same old board X choose differently. Each keeps its choice within its own
    // lines, so AD1 gets A in both of its board lines and AD2 gets B.
    User.Picks = {"A", "B"};
    User.Picture = "exchange_two_objects.png";
    bool handled = false;
    EXPECT_TRUE(Filter(*lines, handled, sfmExchangeIfPossible));
    EXPECT_EQ(User.Values, (std::vector<std::string>{"A", "A"}));  // a board unknown here: the first offered
    // Which board the display's channel should follow is not known: it keeps its name.
    EXPECT_EQ(lines->Text(), Lines(Project(ADPanel("AD1", "A", "One") + ADPanel("AD2", "B", "Two") + later))->Text());
}

TEST_F(Exchange, ARenamedBoardIsRenamedInTheObjectsAfterIt) {
    TBoardFile file(BoardsAB);
    const std::string before = Display("Scope0", "X.A/D0.Channel 0");
    auto lines = Lines(Project(before + ADPanel("AD1", "X", "One") + ADPanel("AD2", "X", "Two") +
                               Display("Scope1", "X.A/D0.Channel 0")));
    // Both entries of X agree on B, so Scope1 after them follows and its channel becomes
    // B.A/D0.Channel 0. Scope0 stands before the first entry and keeps X.
    User.Picks = {"B", "B"};
    bool handled = false;
    EXPECT_TRUE(Filter(*lines, handled, sfmExchangeIfPossible));
    EXPECT_EQ(lines->Text(), Lines(Project(before + ADPanel("AD1", "B", "One") + ADPanel("AD2", "B", "Two") +
                                           Display("Scope1", "B.A/D0.Channel 0")))
                                 ->Text());
}

TEST_F(Exchange, OnlyTheBoardNameAfterTheKeyIsRenamed) {
    // A board whose name also occurs in the key of its line.
    TBoardFile file(BoardsAB);
    // Replacing the first match in the line would turn QvDeviceName=Device into QvBName=Device and
    // destroy the key. The search has to begin after the equals sign.
    auto lines = Lines(Project(ADPanel("AD1", "Device", "") + ADPanel("AD2", "Name", "")));
    User.Picks = {"B", "A"};
    bool handled = false;
    EXPECT_TRUE(Filter(*lines, handled, sfmExchangeIfPossible));
    EXPECT_EQ(lines->Text(), Lines(Project(ADPanel("AD1", "B", "") + ADPanel("AD2", "A", "")))->Text());
}

TEST_F(Exchange, WithoutAnyBoardListedTheDialogKeepsTheOldOne) {
    // A board file that cannot be read: the enumeration fails and lists nothing.
    TBoardFile file("[Board:A]\n");
    auto lines = Lines(Project(ADPanel("AD1", "X", "")));
    const std::string text = lines->Text();
    bool handled = false;
    EXPECT_FALSE(Filter(*lines, handled, sfmExchangeIfPossible));
    // The list is empty here, without even SampleSource, which is offered when no board file
    // exists at all. The row then keeps X, and accepting it changes nothing.
    EXPECT_EQ(User.Values, std::vector<std::string>{"X"});
    EXPECT_EQ(User.PickLists, std::vector<std::vector<std::string>>{{}});
    EXPECT_EQ(lines->Text(), text);
}

TEST_F(Exchange, ACaptionNamingTheBoardBeforeTheKeyKeepsItsText) {
    // A board whose name also stands in captions before the key on the same line, in the entry's own
    // object and in an object after it.
    TBoardFile file(BoardsAB);
    // The word Rig in the captions is fixed and only the names after the keys follow Board, so
    // project("A") is exactly the expected result.
    auto project = [](const std::string& Board) {
        std::string ad = ADPanel("AD1", Board, "");
        // The last "end" line closes the panel, so inserting before it puts the captions inside
        // the entry's own object.
        ad.insert(ad.rfind("    end\n"), "      Captions = (\n        'Rig 1 Name=" + Board + ".A/D0.Channel 1'\n"
                                         "        'Rig rack QvDeviceName=" + Board + "')\n");
        return Project(ad + Display("Scope1", "Rig view Name=" + Board + ".A/D0.Channel 0"));
    };
    auto lines = Lines(project("Rig"));
    User.Picks = {"A"};
    bool handled = false;
    EXPECT_TRUE(Filter(*lines, handled, sfmExchangeIfPossible));
    EXPECT_EQ(lines->Text(), Lines(project("A"))->Text());
}
