// The menu example worksheet: an analog-input panel on the simulated board "SampleSource" with two
// channels, shown by an oscilloscope, whose acquisition is started and stopped from a user menu
// ("Measurement", item "Acquisition", values "Start" and "Stop"), and an initialize panel that sets
// the clock. The test builds it the way the host does and holds examples/menu.qvx to that text,
// then runs it, whose start does the initialize action, with two clicks on the menu at their times.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "examples/tests/ExampleWorksheet.h"
#include "framework/UZmBaseTools.h"
#include "host/QvHost.h"
#include "host/QvRun.h"
#include "platform/ui/menus.h"

using namespace examples;

namespace {

// What the example is made of; the host fills in everything else when it saves.
std::string MenuDescription() {
    return "object Worksheet: TQvPageControl\n"
           "  Width = 640\n"
           "  Height = 400\n"
           "  ProjectName = 'Menu road'\n"
           "  ProjectDescription = 'Acquisition started and stopped from a user menu, its clock set by an initialize panel'\n"
           "  object Page1: TQvPanelTabPage\n"
           "    Caption = 'Measure'\n"
           "    object AnalogIn: TQvRkADPanel\n"
           "      Left = 8\n"
           "      Top = 8\n"
           "      QvDataSourcePropertiesEx = (\n"
           "        '[QVDEVICESECTION]'\n"
           "        'QvDeviceName=SampleSource'\n"
           "        'ClockFrequencyReal=500'\n"
           "        'CGL.Count=2'\n"
           "        'CGL.0=0 1 false'\n"
           "        'CGL.1=1 1 false'\n"
           "        '[Channel.0]'\n"
           "        'ChannelPos=0'\n"
           "        'Unit=V'\n"
           "        'Color=255'\n"
           "        '[Channel.1]'\n"
           "        'ChannelPos=1'\n"
           "        'Unit=V'\n"
           "        'Color=16711680')\n"
           "    end\n"
           "    object Menu: TQvUserMenu\n"
           "      Left = 100\n"
           "      Top = 8\n"
           "      FakeUserMenu = (\n"
           "        '[QVZMUSERMENU]'\n"
           "        'MenuBranchCaption=Measurement'\n"
           "        'MenuItemCount=1'\n"
           "        '[MENUITEMS0]'\n"
           "        'PanelName=AnalogIn'\n"
           "        'PanelUserDescription=Acquisition'\n"
           "        'PropertyName=Actions'\n"
           "        'MenuItemHasSubMenuItems=1'\n"
           "        'UsedPropValue=,Start,Stop,'\n"
           "        'UsedPropValueDescriptions=,Start,Stop,')\n"
           "    end\n"
           "    object Init: TQvInitializePanel\n"
           "      Left = 192\n"
           "      Top = 8\n"
           "      ControlSourceClientEx = (\n"
           "        '[Listitems]'\n"
           "        'Len=1'\n"
           "        'listitem.0.FPanelName=AnalogIn'\n"
           "        'listitem.0.FPropertyName=ClockFrequencyReal'\n"
           "        'listitem.0.vartypeinfo=5'\n"
           "        'listitem.0.FActiveValue=2000')\n"
           "    end\n"
           "    object Scope: TQvOscilloscope\n"
           "      Left = 8\n"
           "      Top = 88\n"
           "      Width = 620\n"
           "      Height = 280\n"
           "      Caption = 'SampleSource'\n"
           "      MeasureSource = AnalogIn\n"
           "      FileName = 'MenuRoad'\n"
           "      FakeQvOscilloscopeProperties = (\n"
           "        2\n"
           "        0\n"
           "        1)\n"
           "    end\n"
           "  end\n"
           "end\n";
}

}  // namespace

TEST(MenuWorksheet, IsWhatTheHostWritesOfItsDescriptionAndSurvivesAResave) {
    ExpectHostWrites(MenuDescription(), MenuExample, "menu.qvx");
    const std::string clock = ExpectResaveKeeps(
        MenuExample, [](TFormMain& Host) { return PropertyLine(Host, "AnalogIn", "ClockFrequencyReal"); });
    EXPECT_EQ(clock, "ClockFrequencyReal\tdouble\t\t500");
}

TEST(MenuWorksheet, TheMenuStartsAndStopsTheAcquisitionAtTheClockTheInitializePanelSets) {
    TFormMain host(nullptr);
    LoadProject(&host, MenuExample);
    ASSERT_EQ(host.MenuBranches().size(), 1u);
    EXPECT_EQ(PropertyLine(host, "AnalogIn", "ClockFrequencyReal"), "ClockFrequencyReal\tdouble\t\t500");
    // The initialize panel acts at the run's start, unasked.
    TQvRunOptions run;
    run.Seconds = 1.4;
    run.During = {{0.3, TQvRunAction::Click, "Measurement|Acquisition|Start"},
                  {1.1, TQvRunAction::Click, "Measurement|Acquisition|Stop"}};
    run.Snapshot = TempFile("menu_run.png");
    const TQvRunSummary summary = RunProject(&host, run, nullptr);
    EXPECT_EQ(PropertyLine(host, "AnalogIn", "ClockFrequencyReal"), "ClockFrequencyReal\tdouble\t\t2000");
    ASSERT_EQ(summary.Done.size(), 2u);
    EXPECT_EQ(summary.Done[0].Text, "click Measurement|Acquisition|Start");
    EXPECT_EQ(summary.Done[1].Text, "click Measurement|Acquisition|Stop");
    EXPECT_GE(summary.Done[0].At, 0.3);
    EXPECT_GE(summary.Done[1].At, 1.1);
    ASSERT_EQ(summary.Sources.size(), 1u);
    const TQvSourceCount& in = summary.Sources[0];
    // 256 samples a block: at 2000 Hz a block each 0.128 s, at the stored 500 Hz one in 0.512 s
    EXPECT_GE(in.Blocks, 3u);
    EXPECT_EQ(in.Samples, in.Blocks * 2 * 256);
    EXPECT_GT(in.FirstBlock, summary.Done[0].At);
    EXPECT_LT(in.LastBlock, summary.Done[1].At);
    // the menu's check mark follows the acquisition
    TMenuItem* acquisition = host.MenuBranches()[0]->Items()->Find("Measurement")->Find("Acquisition");
    ASSERT_NE(acquisition, nullptr);
    EXPECT_TRUE(acquisition->Find("Stop")->Checked());
    EXPECT_FALSE(acquisition->Find("Start")->Checked());
}

// What a project does at its start comes before the run's settings: the initialize panel's clock is in
// force unless a setting of the run's writes another; a disabled initialize panel does nothing.
TEST(MenuWorksheet, TheInitializePanelActsAtTheStartBeforeTheRunsSettings) {
    const struct {
        std::vector<std::string> Sets;
        const char* Clock;
    } cases[] = {
        {{}, "2000"},
        {{"AnalogIn.ClockFrequencyReal=1000"}, "1000"},
        {{"Init.Actions=DoInitialize"}, "2000"},
    };
    for (const auto& c : cases) {
        TFormMain host(nullptr);
        LoadProject(&host, MenuExample);
        TQvRunOptions run;
        run.Seconds = 0;
        run.Sets = c.Sets;
        RunProject(&host, run, nullptr);
        EXPECT_EQ(PropertyLine(host, "AnalogIn", "ClockFrequencyReal"),
                  std::string("ClockFrequencyReal\tdouble\t\t") + c.Clock);
    }
    std::string text = ReadFile(MenuExample);
    const std::string enabled = "'PanelEnabled=1'";
    const size_t init = text.find("object Init:");
    ASSERT_NE(init, std::string::npos);
    const size_t at = text.find(enabled, init);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, enabled.size(), "'PanelEnabled=0'");
    const std::string disabled = ScratchFile("menu_init_disabled.qvx");
    std::ofstream(disabled, std::ios::binary) << text;
    TFormMain host(nullptr);
    LoadProject(&host, disabled);
    TQvRunOptions run;
    run.Seconds = 0;
    RunProject(&host, run, nullptr);
    EXPECT_EQ(PropertyLine(host, "AnalogIn", "ClockFrequencyReal"), "ClockFrequencyReal\tdouble\t\t500");
}

TEST(MenuWorksheet, AHiddenOrDisabledMenuCannotBeClicked) {
    const std::pair<const char*, const char*> cases[] = {
        {"Menu.MenuVisible=False", "menu item \"Measurement|Acquisition|Start\" cannot be clicked: it is hidden"},
        {"Menu.MenuEnabled=False", "menu item \"Measurement|Acquisition|Start\" cannot be clicked: it is disabled"},
        {"Menu.PanelEnable=Disabled", "menu item \"Measurement|Acquisition|Start\" cannot be clicked: it is disabled"},
    };
    for (const auto& [set, message] : cases) {
        TFormMain host(nullptr);
        LoadProject(&host, MenuExample);
        TQvRunOptions run;
        run.Seconds = 0.2;
        run.Sets = {set};
        run.During = {{0.0, TQvRunAction::Click, "Measurement|Acquisition|Start"}};
        const TQvRunSummary summary = RunProject(&host, run, nullptr);
        EXPECT_EQ(summary.Errors, std::vector<std::string>{message}) << set;
        EXPECT_TRUE(summary.Done.empty()) << "a click refused is not done: " << set;
        EXPECT_EQ(PropertyLine(host, "AnalogIn", "Actions"), "Actions\tenumeration\t\t\"None\" (0)") << set;
    }
}
