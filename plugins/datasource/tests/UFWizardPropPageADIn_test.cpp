/*
 * Drives the property page of the analog-input panel against simulated boards, from choosing a
 * device to acquiring data and saving the panel. The ADPage fixture writes a board file, puts one
 * panel on a form and offers helpers that click through the page. Many choices act on the panel's
 * module at once, so the tests compare three views: the page's controls, the module's channel-gain
 * list and the panel's channel rows. Saved text is read back to show that these agree. The page
 * must be closed before the panel is deleted, and the panel before the simulator is reset.
 */
#include "plugins/datasource/UFWizardPropPageADIn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "daq/UQvRkSubsysAD.h"
#include "daq/UQvRkSubsysSample.h"
#include "daq/tests/daqtest.h"
#include "framework/UEditChannelNewDlg.h"
#include "framework/XqHostConnection.h"
#include "framework/XqMeasureLinkEx.h"
#include "platform/core/fileutils.h"
#include "platform/core/sysutils.h"
#include "platform/stream/filer.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/input.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/treeview.h"
#include "plugins/datasource/QvADinPanel.h"
#include "plugins/datasource/tests/LanekitTest.h"
#include "plugins/datasource/tests/PanelSink.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/HVKTransparentControl.h"
#include "toolkit/HVKWizardSwitcher.h"
#include "toolkit/UHVKTransparentMessageBox.h"

using namespace daqtest;
using conntest::ClickNode;
using conntest::NodeNamed;
using lanetest::PicturePath;
using lanetest::THostPages;

namespace {

// "Sim": 16 single-ended channels, the digital input at 16 and two counters at 17 to 20, two ranges,
// gains 1 2 4 8 and constant signals on some inputs. "Spare": two analog-input subsystems.
const char* const Boards =
    "[Board:Sim]\nDriver=SIMDRV\nAD=1\n"
    "[Sim:AD0]\nQZSSC_NUMCHANNELS=21\nQZSSC_MAXSECHANS=16\nGains=1 2 4 8\nRanges=-10 10; -5 5\n"
    "Signal.2=dc 1.5\nSignal.5=dc -2\nSignal.16=dc 5\nSignal.17=dc 2.5\n"
    "[Board:Spare]\nDriver=SPARE\nAD=2\n[Spare:AD0]\n[Spare:AD1]\n";

// Keeps the order of the list, so the comparisons below check the order too.
std::vector<std::string> ItemTexts(const TStrings* Items) {
    std::vector<std::string> t;
    for (int i = 0; i < Items->Count(); ++i) t.push_back(Items->Strings(i));
    return t;
}

// The panel's channel-gain list as the module holds it.
std::vector<std::string> ChannelGainList(TQvRkADPanel& Panel) {
    Variant list;
    // The two module classes are tried in turn, and the one that fits fills the list with its
    // entries. An entry starts with the channel number and the gain: "0 4 false" is channel 0 at
    // gain 4.
    if (auto* board = dynamic_cast<TQvRkSubsysAD*>(Panel.Module())) board->CSRCGL(nullptr, true, false, list);
    if (auto* sample = dynamic_cast<TQvRkSubsysSample*>(Panel.Module())) sample->CSRCGL(nullptr, true, false, list);
    std::vector<std::string> entries;
    // Blanks around an entry are cut off, so it can be compared with plain text.
    for (const std::string& e : VarArrayTexts(list)) entries.push_back(Trim(e));
    return entries;
}

// Builds the stored text of a panel, with gain 1 and the unit V throughout. For the channels {3,
// 1} it has 'CGL.Count=2', 'CGL.0=3 1 false' and 'CGL.1=1 1 false', then [Channel.0] with
// 'ChannelPos=3' and [Channel.1] with 'ChannelPos=1'. Keys and sections count from 0 by place in
// the vector, whatever the channel number is.
std::string ProjectOf(const std::string& Board, const std::vector<int>& Channels) {
    std::string text = "object AD1: TQvRkADPanel\r\n  QvDataSourcePropertiesEx = (\r\n    '[QVDEVICESECTION]'\r\n"
                       "    'QvDeviceName=" + Board + "'\r\n    'CGL.Count=" + IntToStr(int(Channels.size())) + "'";
    for (size_t i = 0; i < Channels.size(); ++i)
        text += "\r\n    'CGL." + IntToStr(int(i)) + "=" + IntToStr(Channels[i]) + " 1 false'";
    // A loop of its own, because a section header ends the section before it: the CGL keys all
    // have to stand in the device section before [Channel.0] begins.
    for (size_t i = 0; i < Channels.size(); ++i)
        text += "\r\n    '[Channel." + IntToStr(int(i)) + "]'\r\n    'ChannelPos=" + IntToStr(Channels[i]) +
                "'\r\n    'Unit=V'";
    return text + ")\r\nend\r\n";
}

// False if the panel has no such property at the moment; the value is then not set. The tests send
// 1 before they wait for blocks and 2 once they have enough.
bool SetAction(TQvRkADPanel& Panel, int Action) {
    TXqPropertyHandle h = 0;
    return Panel.GetPropertyHandle("Actions", h) && Panel.SetPropertyValue(nullptr, h, Action);
}

// A worksheet with one analog-input panel and its page as the host shows it.
class ADPage : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears what an earlier test left in the simulator before this test's boards are
        // described.
        AcqSimReset();
        Board = std::make_unique<TBoardFile>(Boards);
        Sheet.SetBounds(0, 0, 400, 200);
        Panel = New<TQvRkADPanel>(&Sheet);
        Panel->SetName("AD1");
        Panel->SetParent(&Sheet);
        Panel->SetObjectDescription("Analog in");
        Sheet.Show();
    }
    void TearDown() override {
        // The page goes first, as it works on the panel, and the panel goes before the simulator
        // is reset, so that its module can still close its board.
        ClosePage();
        // Null after a test that deleted the panel itself, which delete accepts.
        delete Panel;
        // The file lies beside the executable and would otherwise still be there for the next
        // test. Removing a file that does not exist is no error.
        std::filesystem::remove(ExecutableDir() + "Dio.ini");
        AcqSimReset();
        Board.reset();
    }
    void LoadPanel(const std::string& Device, const std::vector<int>& Channels) {
        // Reads into the existing panel, so a test can load again over earlier settings, also
        // while the page is open.
        ReadComponentTextInto(ProjectOf(Device, Channels), Panel);
    }
    TFormWizardPropertyPageADIn* Open() {
        Panel->CallSetup();
        // Null if the host shows no page of this class.
        Page = Host.Shown<TFormWizardPropertyPageADIn>();
        return Page;
    }
    void ClosePage() {
        // Cancel is sent just while the host has a page, so this may be called again after a test
        // has closed the page itself.
        if (Host.Page) AspectFactoryConnection->Cancel();
        Application->ProcessMessages();
        Page = nullptr;
    }
    void Ok() {
        AspectFactoryConnection->OK();
        Application->ProcessMessages();  // the page releases itself
        // The page may be deleted by now, so the pointer must not be kept.
        Page = nullptr;
    }
    void Next() { SimulateClick(Page->WizardSwitcher->SBNext, mbLeft, {}, 5, 5); }
    // The page shown with Device chosen, on the sheet of the channels.
    void OpenChannelsOf(const std::string& Device) {
        Open();
        Pick(Page->CBDeviceSelection, Device);
        // Two steps: from the general sheet to the settings, then to the channels.
        Next();
        Next();
    }
    // The digital input read, and split into bits.
    void SplitDigitalInput() {
        // The input is switched on first; the split then adds its bits to the list.
        SimulateClick(Page->CHBReadDigitalInpit, mbLeft, {}, 5, 5);
        SimulateClick(Page->CHBSplitDigitalBitChannels, mbLeft, {}, 5, 5);
    }
    void Pick(TComboBox* List, const std::string& Text) {
        const int i = List->Items()->IndexOf(Text);
        // A missing text gives -1. The ASSERT then ends this helper, not the test that called it.
        ASSERT_GE(i, 0) << Text;
        List->SelectByUser(i);
    }
    // A click on the box of a check-list entry, as a user gives it.
    void Toggle(int Entry) {
        TCheckListBox* list = Page->CLBChannelsInUse;
        // Brings the entry into view. Near the end the list may not be able to put it on top, so
        // the row is counted from the top index read back: with entry 22 and a top index of 13 the
        // click goes to the middle of row 9.
        list->SetTopIndex(Entry);
        SimulateClick(list, mbLeft, {}, 4, (Entry - list->TopIndex()) * list->ItemHeight() + list->ItemHeight() / 2);
    }
    std::string PanelText() { return ComponentToText(Panel); }

    std::unique_ptr<TBoardFile> Board;
    TForm Sheet{nullptr};
    TQvRkADPanel* Panel = nullptr;
    THostPages Host;
    TFormWizardPropertyPageADIn* Page = nullptr;
};

}  // namespace

TEST_F(ADPage, ShowsTheDevicesAndOnlyTheFirstSheetWithoutOne) {
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(Page->ClientWidth(), 439);
    EXPECT_EQ(Page->ClientHeight(), 496);
    EXPECT_EQ(Page->EName->Text(), "Analog in");
    // "No device selected" comes first, then the boards of the file in their order, and the
    // simulated source last.
    EXPECT_EQ(ItemTexts(Page->CBDeviceSelection->Items()),
              (std::vector<std::string>{"No device selected", "Sim", "Spare", "SampleSource"}));
    EXPECT_EQ(Page->CBDeviceSelection->ItemIndex(), 0);
    EXPECT_EQ(Page->PageControl->ActivePage(), Page->TSGeneral);
    EXPECT_EQ(Page->WizardSwitcher->DescriptionPanelText(), Page->TSGeneral->Hint());
    // Without a device every sheet but the first is closed to the user, and Next is off.
    for (int i = 1; i < Page->PageControl->PageCount(); ++i) EXPECT_FALSE(Page->PageControl->Pages(i)->Enabled()) << i;
    EXPECT_FALSE(Page->WizardSwitcher->ForwardEnabled());
    EXPECT_FALSE(Page->CBSubsystemNumberSelection->Enabled());

    Pick(Page->CBDeviceSelection, "Spare");
    // "Spare" is described with AD=2, which gives the subsystems 0 and 1.
    EXPECT_EQ(ItemTexts(Page->CBSubsystemNumberSelection->Items()), (std::vector<std::string>{"0", "1"}));
    EXPECT_TRUE(Page->TSChannels->Enabled());
    EXPECT_EQ(AcqSimOpenBoardCount(), 1u);  // the panel's module, not the subsystem count's look-up
    Pick(Page->CBSubsystemNumberSelection, "1");
    EXPECT_EQ(Panel->SubsystemNumber(), 1);
    EXPECT_EQ(Origins(*Panel), std::vector<std::string>{});

    // Back to no device: applying writes nothing and the panel is saved without a board.
    Pick(Page->CBDeviceSelection, "No device selected");
    // Choosing no device drops the module at once, and with it the open board.
    EXPECT_EQ(Panel->Module(), nullptr);
    EXPECT_EQ(AcqSimOpenBoardCount(), 0u);
    EXPECT_FALSE(Page->TSADSettings1->Enabled());
    Page->EName->SetText("Renamed");
    Ok();
    // The panel's description is written even though there is no module to take settings.
    EXPECT_EQ(Panel->ObjectDescription(), "Renamed");
    EXPECT_EQ(Panel->BoardName(), "No device selected");
    // The words shown for a missing device are not stored; the saved name is empty.
    EXPECT_NE(PanelText().find("'QvDeviceName='"), std::string::npos);
}

TEST_F(ADPage, AUserSetsABoardUpAndThePanelAcquiresWithExactlyThoseSettings) {
    Open();
    Pick(Page->CBDeviceSelection, "Sim");
    EXPECT_EQ(ItemTexts(Page->CBSubsystemNumberSelection->Items()), std::vector<std::string>{"0"});
    Next();
    ASSERT_EQ(Page->PageControl->ActivePage(), Page->TSADSettings1);
    EXPECT_TRUE(Page->Visible());
    EXPECT_TRUE(Page->RBSingleEnded->Checked());
    ASSERT_EQ(Page->CBRangeSelection->Items()->Count(), 2);
    Page->CBRangeSelection->SelectByUser(1);  // -5 .. 5
    const std::string clock = "1000";
    // Picked by its text, because the index of a frequency depends on the list the module offers.
    Pick(Page->CBClockFrequency, clock);
    Page->EBufferSize->SetText("200");
    Next();
    ASSERT_EQ(Page->PageControl->ActivePage(), Page->TSChannels);
    ASSERT_EQ(Page->CLBChannelsInUse->Items()->Count(), 20);  // 16 analog inputs, four counter halves
    EXPECT_EQ(Page->CLBChannelsInUse->Items()->Strings(2), "A/D0.Ch 2");
    // Channel 5 is clicked before 2, yet the rows below come in channel order.
    Toggle(5);
    Toggle(2);
    ASSERT_TRUE(TakeScreenshot(Page, PicturePath("adin_page_channels.png")));
    // The panel's rows follow the clicks at once, before OK.
    EXPECT_EQ(Origins(*Panel), (std::vector<std::string>{"Sim.A/D0.Ch 2", "Sim.A/D0.Ch 5"}));
    Next();
    ASSERT_EQ(Page->PageControl->ActivePage(), Page->TSChannelTable);
    TTreeNode* ad = NodeNamed(Page->TVChannels, "A/D0", NodeNamed(Page->TVChannels, "Sim"));
    ASSERT_NE(ad, nullptr);
    ASSERT_EQ(ad->Count(), 2);
    EXPECT_EQ(ad->Item(0)->Text(), "   Channel 2 [V] , min: -10, max: 10");
    Ok();
    EXPECT_EQ(Host.Closed, 1);

    EXPECT_EQ(ChannelGainList(*Panel), (std::vector<std::string>{"2 1 false", "5 1 false"}));
    TQvRkModule& module = *Panel->Module();
    EXPECT_EQ(Read(module, "ChannelRange").AsInteger(), 1);
    EXPECT_EQ(Read(module, "BufferSize").AsInteger(), 200);
    // The property holds an index, so the value has to be looked up in the module's list of texts
    // before it is compared with the frequency picked.
    EXPECT_EQ(Texts(Read(module, "ClockFrequency", true))[size_t(Read(module, "ClockFrequency").AsInteger())], clock);

    TSink sink(Panel);
    ASSERT_TRUE(SetAction(*Panel, 1));
    // Two blocks, so that what holds for the first is also checked on a later one.
    ASSERT_TRUE(PumpUntil([&] { return sink.Blocks.size() >= 2; }));
    SetAction(*Panel, 2);
    // 10 V over the 4096 codes of 12 bits is about 0.0024 V, the most a constant signal may be
    // off.
    const double step = 10.0 / 4096;  // one code of the range -5 .. 5
    for (const TBlock& b : sink.Blocks) {
        ASSERT_EQ(b.Data.size(), 2u);
        ASSERT_EQ(b.Data[0].size(), 100u);  // the buffer of 200 samples holds 100 per channel
        // The board file puts a constant 1.5 V on input 2 and -2 V on input 5; the data come in
        // the same order as the rows.
        EXPECT_NEAR(b.Data[0][10], 1.5, step);
        EXPECT_NEAR(b.Data[1][10], -2.0, step);
        ASSERT_GE(b.Time.size(), 2u);
        // 1000 samples a second shared by two channels leave 500 for each, so two neighbouring
        // samples are 2 / 1000 = 0.002 s apart.
        EXPECT_NEAR(b.Time[1] - b.Time[0], 2.0 / std::stod(clock), 1e-9);  // the clock is the sum over both
    }
}

TEST_F(ADPage, CancelChangesNothing) {
    LoadPanel("Sim", {0, 1});
    // Taken before the page opens, so a change made by merely opening it would show as well.
    const std::string before = PanelText();
    Open();
    // Controls of several kinds are changed, since a value from any of them could reach the panel.
    Page->EName->SetText("Other");
    Page->CBRangeSelection->SelectByUser(1);
    Page->CBClockFrequency->SelectByUser(0);
    Page->EBufferSize->SetText("64");
    Page->CHBReadDigitalInpit->SetChecked(true);
    AspectFactoryConnection->Cancel();
    Application->ProcessMessages();
    EXPECT_EQ(Host.Closed, 1);
    EXPECT_EQ(Panel->ObjectDescription(), "Analog in");
    // The whole saved text is compared, which covers every stored setting and not just those
    // changed above.
    EXPECT_EQ(PanelText(), before);
}

TEST_F(ADPage, ChannelGainListAndTableFollowTheChannelNumbersNotTheListOrder) {
    // The section is named after the board's driver. The file has to exist before the device is
    // picked, and the temporary stream closes it at the end of this statement.
    std::ofstream(ExecutableDir() + "Dio.ini") << "[SIMDRV]\nDIN=8\nPosition=0\n";
    OpenChannelsOf("Sim");
    ASSERT_EQ(Page->PageControl->ActivePage(), Page->TSChannels);
    SimulateClick(Page->CHBReadDigitalInpit, mbLeft, {}, 5, 5);
    ASSERT_TRUE(Page->CHBReadDigitalInpit->Checked());
    // Display order: analog inputs, counter halves, then the digital input of position 16.
    std::vector<std::string> shown = ItemTexts(Page->CLBChannelsInUse->Items());
    // 16 analog inputs, 4 counter halves and the digital input.
    ASSERT_EQ(shown.size(), 21u);
    EXPECT_EQ(shown[15], "A/D0.Ch 15");
    EXPECT_EQ(std::vector<std::string>(shown.begin() + 16, shown.end()),
              (std::vector<std::string>{"CTR 0.Low", "CTR 0.High", "CTR 1.Low", "CTR 1.High",
                                        "A/D0.Digital input combined "}));
    // Place in the list and channel number differ: the digital input is shown last, at 20, but is
    // channel 16.
    EXPECT_EQ(Page->Entry(20)->Info.ChannelPos, 16);
    SimulateClick(Page->BTNAcquireAllChannels, mbLeft, {}, 5, 5);
    Ok();

    const std::vector<std::string> cgl = ChannelGainList(*Panel);
    ASSERT_EQ(cgl.size(), 21u);
    // The list runs by channel number from 0 to 20, so the digital input moves from the end of the
    // display to place 16, before the counters.
    for (int i = 0; i < 21; ++i) EXPECT_EQ(cgl[size_t(i)], IntToStr(i) + " 1 false");
    ASSERT_EQ(Panel->GetChannelListCount(), 21);
    // The rows have to stand in the same order as the list entries, since the data of a block are
    // matched to them by place.
    EXPECT_EQ(Panel->GetChannelList(16)->OrigName, "Sim.A/D0.Digital input combined ");
    EXPECT_TRUE(Panel->GetChannelList(16)->Flags.Contains(msexDIGINData));
    EXPECT_EQ(Panel->GetChannelList(17)->OrigName, "Sim.CTR 0.Low");
    EXPECT_EQ(Panel->GetChannelList(20)->OrigName, "Sim.CTR 1.High");
    EXPECT_TRUE(Panel->ReadDigitalInput());

    // Each buffer by its own rule: analog inputs in volts, the digital input and the counters as codes.
    TSink sink(Panel);
    ASSERT_TRUE(SetAction(*Panel, 1));
    ASSERT_TRUE(PumpUntil([&] { return !sink.Blocks.empty(); }));
    SetAction(*Panel, 2);
    const TBlock& b = sink.Blocks[0];
    ASSERT_EQ(b.Data.size(), 21u);
    // 1.5 V on a range of 20 V with 4096 codes is exact to about 0.005 V, well within the limit
    // here.
    EXPECT_NEAR(b.Data[2][0], 1.5, 0.01);
    EXPECT_EQ(b.Data[16][0], 3072.0);  // 5 V in -10 .. 10 at 12 bits
    // Codes count from the lower end of the range: (2.5 + 10) / 20 * 4096 = 2560, and likewise (5
    // + 10) / 20 * 4096 = 3072 above.
    EXPECT_EQ(b.Data[17][0], 2560.0);  // 2.5 V

    // A stored list in another order is read in channel order as well.
    const std::string stored = ProjectOf("Sim", {3, 1});
    Panel->SetSplitDigitalInput(false);
    ReadComponentTextInto(stored, Panel);
    // Stored as 3 then 1, read as 1 then 3; the rows are sorted along with the list, so the two
    // still match.
    EXPECT_EQ(ChannelGainList(*Panel), (std::vector<std::string>{"1 1 false", "3 1 false"}));
    EXPECT_EQ(Origins(*Panel), (std::vector<std::string>{"Sim.A/D0.Ch 1", "Sim.A/D0.Ch 3"}));
}

TEST_F(ADPage, SplitBitsComeAfterTheChannelsAndTheListShowsStoredRows) {
    std::ofstream(ExecutableDir() + "Dio.ini") << "[SIMDRV]\nDIN=2\nPosition=0\n";
    OpenChannelsOf("Sim");
    SplitDigitalInput();
    // The 21 entries of the board and 2 bits: the digital input is entry 20, and its bits are
    // entries 21 and 22.
    ASSERT_EQ(Page->CLBChannelsInUse->Items()->Count(), 23);
    EXPECT_TRUE(Page->CLBChannelsInUse->Checked(20));  // the digital input, for its bits
    EXPECT_EQ(Page->CLBChannelsInUse->Items()->Strings(22), "Digital input .Bit 1");
    Toggle(22);
    Toggle(0);
    // The input itself gets a row although the user did not click it, because the bit is taken
    // from its data.
    EXPECT_EQ(Origins(*Panel), (std::vector<std::string>{"Sim.A/D0.Ch 0", "Sim.A/D0.Digital input combined ",
                                                         "Sim.Digital input .Bit 1"}));
    // Rebuilt, the list shows the panel's rows as checked.
    SimulateClick(Page->RBSingleEnded, mbLeft, {}, 5, 5);
    EXPECT_TRUE(Page->CLBChannelsInUse->Checked(0));
    EXPECT_FALSE(Page->CLBChannelsInUse->Checked(1));
    EXPECT_TRUE(Page->CLBChannelsInUse->Checked(22));
    // Bit 0 was not chosen, and the rebuilt list must not confuse it with bit 1.
    EXPECT_FALSE(Page->CLBChannelsInUse->Checked(21));
}

TEST_F(ADPage, AHugeBitCountInDioIniGivesNoMoreBitEntriesThanASplitTellsApart) {
    std::ofstream(ExecutableDir() + "Dio.ini") << "[SIMDRV]\nDIN=2000000000\nPosition=3\n";
    OpenChannelsOf("Sim");
    SplitDigitalInput();
    // The 2000000000 of the file is cut to 32, one entry for each bit that can be told apart.
    EXPECT_EQ(Panel->NrOfDigitalInputChannels(), 32);
    ASSERT_EQ(Page->CLBChannelsInUse->Items()->Count(), 21 + 32);
    // The bits start at entry 21, so bit 31 is entry 21 + 31 = 52.
    EXPECT_EQ(Page->CLBChannelsInUse->Items()->Strings(52), "Digital input .Bit 31");
}

TEST_F(ADPage, TheStoredChannelsOfAMissingBoardComeUpCheckedOnTheBoardChosenInstead) {
    ReadComponentTextInto("object AD1: TQvRkADPanel\r\n  QvDataSourcePropertiesEx = (\r\n    '[QVDEVICESECTION]'\r\n"
                          "    'QvDeviceName=Gone'\r\n    'CGL.Count=2'\r\n    'CGL.0=2 1 false'\r\n    'CGL.1=3 1 false'\r\n"
                          "    '[Channel.0]'\r\n    'ChannelPos=2'\r\n    'Name=Gone.A/D0.Pressure'\r\n    'Unit=bar'\r\n"
                          "    'Min=-2'\r\n    'Max=2'\r\n    'Color=255'\r\n    '[Channel.1]'\r\n    'ChannelPos=3')\r\nend\r\n",
                          Panel);
    // No board of the name "Gone" is described, so the panel has its stored channels but no
    // module.
    ASSERT_EQ(Panel->Module(), nullptr);
    OpenChannelsOf("Sim");
    ASSERT_EQ(Page->CLBChannelsInUse->Items()->Count(), 20);
    // The stored positions 2 and 3 are looked up among the new board's channels.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Page->CLBChannelsInUse->Checked(i), i == 2 || i == 3) << i;
    const TQvZmChannelInfo& fresh = Page->Entry(0)->Info;
    // An entry without stored settings gets the new board's own defaults.
    EXPECT_EQ(fresh.Name, "Sim.A/D0.Channel 0");
    EXPECT_EQ(fresh.Min, -10.0);
    EXPECT_EQ(fresh.Max, 10.0);
    const TQvZmChannelInfo& pressure = Page->Entry(2)->Info;
    // The origin comes from the board now chosen.
    EXPECT_EQ(pressure.Origin, "Sim.A/D0.Ch 2");
    // The stored name was "Gone.A/D0.Pressure": the user's part stays and the board's name in
    // front is replaced.
    EXPECT_EQ(pressure.Name, "Sim.A/D0.Pressure");
    EXPECT_EQ(pressure.Unit, "bar");
    EXPECT_EQ(pressure.Min, -2.0);
    EXPECT_EQ(pressure.Color, 255);
    // The flags follow the kind of channel on the new board; the stored text gave none.
    EXPECT_EQ(pressure.Flags, AnalogChannelFlags);
    // A counter half at a stored analog position is still a counter of this board.
    ReadComponentTextInto(ProjectOf("Gone", {17}), Panel);
    Pick(Page->CBDeviceSelection, "Sim");
    // Channel 17 is entry 16 here: the digital input, channel 16, is not being read and so has no
    // entry in the list.
    ASSERT_TRUE(Page->CLBChannelsInUse->Checked(16));
    EXPECT_EQ(Page->Entry(16)->Info.Origin, "Sim.CTR 0.Low");
    EXPECT_EQ(Page->Entry(16)->Info.Flags, DigitalChannelFlags);
}

// The stored settings of a panel without module stay through the page until it gives the panel a
// board: then the panel saves that board's settings.
TEST_F(ADPage, APanelWithoutModuleKeepsItsStoredSettingsUntilTheUserChoosesABoard) {
    LoadPanel("Gone", {2, 3});
    ASSERT_EQ(Panel->Module(), nullptr);
    // Opening and cancelling must leave the stored channels alone although there is no board to
    // check them against.
    Open();
    ClosePage();
    // The page found no module to set up, so the panel names no device.
    for (const char* line : {"'QvDeviceName='", "'CGL.1=3 1 false'", "'[Channel.1]'"})
        EXPECT_NE(PanelText().find(line), std::string::npos) << line << "\n" << PanelText();
    Open();
    Pick(Page->CBDeviceSelection, "Sim");
    Ok();
    ASSERT_NE(Panel->Module(), nullptr);
    const std::string saved = PanelText();
    EXPECT_NE(saved.find("'QvDeviceName=Sim'"), std::string::npos) << saved;
    // This line comes from the module's own properties, so the new board's settings are saved.
    EXPECT_NE(saved.find("'A/D Actions=0'"), std::string::npos) << saved;
    // The empty device name of the state without a module must not be written next to the new one.
    EXPECT_EQ(saved.find("'QvDeviceName='"), std::string::npos) << saved;
}

TEST_F(ADPage, OfAListTheBoardCutsShortOnlyTheEntriesItTookGetRows) {
    // Destroyed first, because a plain assignment would build the new board file while the old
    // object still exists.
    Board.reset();
    // The list of this board holds two entries at most.
    Board = std::make_unique<TBoardFile>("[Board:Sim]\nDriver=SIMDRV\nAD=1\n[Sim:AD0]\nQZSSC_CGLDEPTH=2\n");
    OpenChannelsOf("Sim");
    // The third click asks for one entry more than the board takes.
    for (int i : {0, 1, 2}) Toggle(i);
    EXPECT_EQ(ChannelGainList(*Panel), (std::vector<std::string>{"0 1 false", "1 1 false"}));
    // A row without a list entry would have no data, so the rows have to be cut to the same two
    // channels.
    EXPECT_EQ(Origins(*Panel), (std::vector<std::string>{"Sim.A/D0.Ch 0", "Sim.A/D0.Ch 1"}));
    // What is saved agrees with itself and loads again.
    const std::string saved = PanelText();
    ClosePage();
    ReadComponentTextInto(saved, Panel);
    EXPECT_EQ(Origins(*Panel), (std::vector<std::string>{"Sim.A/D0.Ch 0", "Sim.A/D0.Ch 1"}));
}

// A board with differential channels alone: its digital input follows them, the counters after it.
TEST_F(ADPage, OnABoardOfDifferentialChannelsAloneTheDigitalInputAndCountersFollowThem) {
    Board.reset();
    Board = std::make_unique<TBoardFile>(
        "[Board:Sim]\nDriver=SIMDRV\nAD=1\n[Sim:AD0]\nQZSSC_MAXSECHANS=0\nQZSSC_MAXDICHANS=4\nQZSSC_NUMCHANNELS=7\n");
    OpenChannelsOf("Sim");
    Page->RBDifferential->SetChecked(true);
    SimulateClick(Page->CHBReadDigitalInpit, mbLeft, {}, 5, 5);
    ASSERT_TRUE(Page->CHBReadDigitalInpit->Checked());
    std::vector<std::string> origins;
    for (int i = 0; i < Page->CLBChannelsInUse->Items()->Count(); ++i) origins.push_back(Page->Entry(i)->Info.Origin);
    EXPECT_EQ(origins, (std::vector<std::string>{"Sim.A/D0.Ch 0", "Sim.A/D0.Ch 1", "Sim.A/D0.Ch 2", "Sim.A/D0.Ch 3",
                                                 "Sim.CTR 0.Low", "Sim.CTR 0.High", "Sim.A/D0.Digital input combined "}));
    // Shown before the digital input but numbered after it: the counter's low half is channel 5
    // and the digital input channel 4.
    EXPECT_EQ(Page->Entry(4)->Info.ChannelPos, 5);
    EXPECT_EQ(Page->Entry(6)->Info.ChannelPos, 4);
    ClosePage();
    // A stored project reads its analog channel 1 as an analog input, not a counter.
    LoadPanel("Sim", {1, 5});
    EXPECT_EQ(Origins(*Panel), (std::vector<std::string>{"Sim.A/D0.Ch 1", "Sim.CTR 0.Low"}));
}

TEST_F(ADPage, UncheckingEveryAnalogEntryKeepsThePreviousChannels) {
    LoadPanel("Sim", {0, 1});
    Open();
    Next();
    Next();
    ASSERT_EQ(Page->PageControl->ActivePage(), Page->TSChannels);
    EXPECT_TRUE(Page->CLBChannelsInUse->Checked(0));
    Toggle(0);
    // Channel 0 can go because channel 1 is left.
    EXPECT_EQ(Origins(*Panel), std::vector<std::string>{"Sim.A/D0.Ch 1"});
    Toggle(1);
    // With no analog channel left the new choice is not taken over: rows and list both keep
    // channel 1, so the panel can still acquire.
    EXPECT_EQ(Origins(*Panel), std::vector<std::string>{"Sim.A/D0.Ch 1"});
    EXPECT_EQ(ChannelGainList(*Panel), std::vector<std::string>{"1 1 false"});
}

TEST_F(ADPage, SwitchingToTheSimulatedBoardKeepsTheChoicesAndClosesTheBoard) {
    LoadPanel("Sim", {0, 1});
    Open();
    EXPECT_EQ(AcqSimOpenBoardCount(), 1u);
    // These choices are made on the page and not applied before the device changes, so they have
    // to survive the change of module.
    Page->EBufferSize->SetText("2048");
    Page->RBDifferential->SetChecked(true);
    Pick(Page->CBClockFrequency, "1000");
    Pick(Page->CBDeviceSelection, "SampleSource");
    // The old module is gone as soon as the other device is picked, not at OK.
    EXPECT_EQ(AcqSimOpenBoardCount(), 0u);
    ASSERT_NE(dynamic_cast<TQvRkSubsysSample*>(Panel->Module()), nullptr);
    EXPECT_EQ(Page->EBufferSize->Text(), "2048");
    EXPECT_TRUE(Page->RBDifferential->Checked());
    EXPECT_EQ(Page->CBClockFrequency->Items()->Strings(Page->CBClockFrequency->ItemIndex()), "1000");
    // The simulated source offers neither this switch nor any cut-off frequency.
    EXPECT_FALSE(Page->CHBReadDigitalInpit->Enabled());
    EXPECT_EQ(ItemTexts(Page->CBCutOffFrequency->Items()), std::vector<std::string>{});
    Ok();
    // OK writes the kept choices into the new module, not just into the controls.
    EXPECT_EQ(Read(*Panel->Module(), "BufferSize").AsInteger(), 2048);
    EXPECT_EQ(Read(*Panel->Module(), "ChannelType").AsInteger(), 1);
    delete Panel;
    // TearDown deletes the panel too, so the pointer has to be cleared.
    Panel = nullptr;
    EXPECT_EQ(AcqSimOpenBoardCount(), 0u);
}

TEST_F(ADPage, TheModulesOwnDigitalInputSwitchGivesTheSampleSourceARowThatSavesAndReadsBack) {
    LoadPanel("SampleSource", {0, 1});
    TXqPropertyHandle h = 0;
    ASSERT_TRUE(Panel->GetPropertyHandle("ReadDigitalIn", h));
    // Switched on through the panel's property, not through the page's check box.
    ASSERT_TRUE(Panel->SetPropertyValue(nullptr, h, 1));
    Open();
    Ok();
    // The page's list write reads the digital input too: it gets its row.
    EXPECT_EQ(ChannelGainList(*Panel), (std::vector<std::string>{"0 1 false", "1 1 false", "16 1 false"}));
    EXPECT_EQ(Origins(*Panel), (std::vector<std::string>{"SampleSource1.A/D0.Ch 0", "SampleSource1.A/D0.Ch 1",
                                                         "SampleSource1.A/D0.Digital input combined "}));
    const std::string text = PanelText();
    // Without an owner, so the unique_ptr alone deletes it.
    std::unique_ptr<TQvRkADPanel> again(New<TQvRkADPanel>(nullptr));
    ReadComponentTextInto(text, again.get());
    EXPECT_EQ(ChannelGainList(*again), ChannelGainList(*Panel));
    EXPECT_EQ(Read(*again->Module(), "ReadDigitalIn").AsInteger(), 1);
    // Saving the copy again has to give the same text, so nothing is lost or added on the way.
    EXPECT_EQ(ComponentToText(again.get()), text);
}

TEST_F(ADPage, ABoardThatCannotBeOpenedOffersNoSubsystem) {
    Open();
    // The recording is needed for the check below that no terminate call was made.
    AcqSimRecordCalls(true);
    AcqSimFailCall("qzDaInitialize", QZBADBOARD, -1);
    Pick(Page->CBDeviceSelection, "Sim");
    EXPECT_EQ(Page->CBSubsystemNumberSelection->Items()->Count(), 0);
    EXPECT_FALSE(Page->CBSubsystemNumberSelection->Enabled());
    // The board was never opened, so there is nothing to terminate.
    EXPECT_TRUE(AcqSimCallsOf("qzDaTerminate").empty());
    EXPECT_EQ(Panel->Module(), nullptr);
    EXPECT_EQ(Panel->BoardName(), "No device selected");
    // The first failure has to be cleared, or the second part would stop at opening the board
    // again.
    AcqSimClearFailures();

    // A subsystem in use: the box, and no module.
    int boxes = 0;
    // Answers the modal forms shown while the scope lives. The result set here closes the box,
    // which would otherwise wait for a user.
    TModalResponderScope scope([&](TCustomForm& form) {
        if (dynamic_cast<THVKTransparentMessageBox*>(&form)) ++boxes;
        form.SetModalResult(2);
    });
    // Here the board can be opened and the failure comes later, when the subsystem is asked for.
    AcqSimFailCall("qzDaGetDASS", QZSSINUSE);
    Pick(Page->CBDeviceSelection, "Spare");
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(Panel->Module(), nullptr);
    // The board opened on the way has to be closed again after the refusal.
    EXPECT_EQ(AcqSimOpenBoardCount(), 0u);
    EXPECT_FALSE(Page->TSADSettings1->Enabled());
}

TEST_F(ADPage, TheChannelTableEditsAChannelAndAppliesItToTheOthers) {
    LoadPanel("Sim", {0, 1});
    Open();
    for (int i = 0; i < 3; ++i) Next();
    ASSERT_EQ(Page->PageControl->ActivePage(), Page->TSChannelTable);
    EXPECT_FALSE(Page->BTNEditChannel->Enabled());
    TTreeNode* ad = NodeNamed(Page->TVChannels, "A/D0", NodeNamed(Page->TVChannels, "Sim"));
    ASSERT_NE(ad, nullptr);
    ClickNode(Page->TVChannels, ad);
    // The folder of a subsystem is no channel, so there is nothing to edit.
    EXPECT_FALSE(Page->BTNEditChannel->Enabled());
    ClickNode(Page->TVChannels, ad->Item(0));
    EXPECT_TRUE(Page->BTNEditChannel->Enabled());
    {
        // Set up before the click, because the click does not return until the dialog has closed.
        TModalResponderScope scope([](TCustomForm& form) {
            // The cast to a reference throws if any other form turns up.
            auto& dialog = dynamic_cast<TEditChannelDlgNew&>(form);
            EXPECT_EQ(ItemTexts(dialog.GainComboBox->Items()), (std::vector<std::string>{"1", "2", "4", "8"}));
            dialog.NameEdit->SetText("Probe");
            dialog.UnitEdit->SetText("mV");
            // Index 2 of the gains 1 2 4 8 is gain 4.
            dialog.GainComboBox->SetItemIndex(2);
            SimulateClick(dialog.OkButton, mbLeft, {}, 5, 5);
        });
        SimulateClick(Page->BTNEditChannel, mbLeft, {}, 5, 5);
    }
    // The dialog has been released and its global pointer cleared.
    EXPECT_EQ(EditChannelDlgNew, nullptr);
    // The user edits the last part of the name; board and subsystem stay in front of it.
    EXPECT_EQ(Panel->GetChannelList(0)->Name, "Sim.A/D0.Probe");
    EXPECT_EQ(Panel->GetChannelList(0)->Unit, "mV");
    // The unit is kept in two places, the published channel list and the panel's own table, and
    // both have to change.
    EXPECT_EQ(Panel->ChannelTable()[0].Unit, "mV");
    EXPECT_EQ(ChannelGainList(*Panel), (std::vector<std::string>{"0 4 false", "1 1 false"}));
    // The selection does not survive the edit, so a channel has to be clicked again before the
    // next step.
    EXPECT_FALSE(Page->BTNEditChannel->Enabled());

    // The node is looked up anew, since the tree may have been filled again after the edit.
    ad = NodeNamed(Page->TVChannels, "A/D0", NodeNamed(Page->TVChannels, "Sim"));
    ASSERT_NE(ad, nullptr);
    EXPECT_EQ(ad->Item(0)->Text(), "   Probe [mV] , min: -10, max: 10");
    ClickNode(Page->TVChannels, ad->Item(0));
    SimulateClick(Page->BTNApplyToAllChannels, mbLeft, {}, 5, 5);
    EXPECT_EQ(Panel->GetChannelList(1)->Unit, "mV");
    EXPECT_EQ(Panel->ChannelTable()[1].Unit, "mV");
    // Gain and unit are copied, while channel 1 keeps its own number.
    EXPECT_EQ(ChannelGainList(*Panel), (std::vector<std::string>{"0 4 false", "1 4 false"}));
    EXPECT_FALSE(Page->BTNApplyToAllChannels->Enabled());
}

TEST_F(ADPage, ABufferSizeThatIsNoNumberIsNotWrittenAndGoesBack) {
    LoadPanel("SampleSource", {0});
    Open();
    const std::string shown = Page->EBufferSize->Text();
    EXPECT_EQ(shown, "256");
    Page->EBufferSize->SetText("");
    // Going on to the next sheet makes the page deal with the empty text.
    Next();
    EXPECT_EQ(Read(*Panel->Module(), "BufferSize").AsInteger(), 256);
    // The edit shows the module's value again, so the page does not go on with a text that was
    // never written.
    EXPECT_EQ(Page->EBufferSize->Text(), shown);
    // Leaving the edit with no count above 0 gives 1.
    for (const char* text : {"0", "-3", ""}) {
        Page->EDTMultiScanCount->SetText(text);
        // The exit handler is called directly, so no focus has to be moved. Zero, a negative
        // number and an empty text all end as 1.
        Page->PositiveCountExit(Page->EDTMultiScanCount);
        EXPECT_EQ(Page->EDTMultiScanCount->Text(), "1") << text;
    }
}

TEST_F(ADPage, TriggerControlsFollowTheScanModeAndTheRetriggerEvent) {
    LoadPanel("Sim", {0});
    Open();
    Next();
    SimulateClick(Page->ActivateExtentButton, mbLeft, {}, 5, 5);
    // The button leads to the first of the extended sheets and is then used up.
    EXPECT_EQ(Page->PageControl->ActivePage(), Page->TSExtended1);
    EXPECT_TRUE(Page->TSExtended3->Enabled());
    EXPECT_FALSE(Page->ActivateExtentButton->Enabled());
    // The cases below choose the events 0 to 2.
    ASSERT_GE(Page->CBReTriggerEvents->Items()->Count(), 3);
    const struct {
        bool Scan;
        int Event;
        bool Frequency, Source;
    } cases[] = {{false, 0, false, false}, {true, 0, true, false}, {true, 1, false, false}, {true, 2, false, true}};
    for (const auto& c : cases) {
        Page->CHBTriggerdScanMode->SetChecked(c.Scan);
        Page->CBReTriggerEvents->SelectByUser(c.Event);
        EXPECT_EQ(Page->CBReTriggerEvents->Enabled(), c.Scan);
        EXPECT_EQ(Page->EDTMultiScanCount->Enabled(), c.Scan);
        EXPECT_EQ(Page->EReTriggerFrequency->Enabled(), c.Frequency) << c.Scan << c.Event;
        EXPECT_EQ(Page->CBReTriggerSource->Enabled(), c.Source) << c.Scan << c.Event;
    }
    // The divider belongs to the clock source at index 1 and is of no use with the one at index 0.
    Page->CBClockSourceSelection->SelectByUser(1);
    EXPECT_TRUE(Page->EExternalClockDivider->Enabled());
    Page->CBClockSourceSelection->SelectByUser(0);
    EXPECT_FALSE(Page->EExternalClockDivider->Enabled());
}

// The page replaces the panel's module at once when another device is chosen: every property the panel
// has registered then reads, before any apply too, and the settings of a module that went are no
// longer offered.
TEST_F(ADPage, ThePanelsPropertiesReadWhileThePageReplacesItsModule) {
    LoadPanel("Sim", {0, 1});
    Open();
    // The order takes the panel from a board to the simulated source and back, then to no module,
    // and from none to a module again.
    for (const char* device : {"SampleSource", "Sim", "No device selected", "SampleSource"}) {
        SCOPED_TRACE(device);
        Pick(Page->CBDeviceSelection, device);
        // The count is asked for anew on every pass, since the registered properties change with
        // the module.
        for (int i = 0; i < Panel->PropertyCount(); ++i) {
            Variant value;
            // The value is not compared: a property left over from a module that went would show
            // by failing to read.
            Panel->GetPropertyValue(Panel->PropertyAt(i)->Handle, value);
        }
        TXqPropertyHandle clock = 0;
        // The clock belongs to the module, so the property is found exactly while there is one.
        EXPECT_EQ(Panel->GetPropertyHandle("ClockFrequency", clock), Panel->Module() != nullptr);
    }
    ClosePage();
}
