// The main example worksheet: an analog-input panel on the simulated board "SampleSource" with four
// channels and an oscilloscope showing them. The test builds it the way the host does (a short
// description read and saved by the host) and holds examples/main.qvx to that text.
#include <gtest/gtest.h>

#include "chart/UHVKDataObjects.h"
#include "examples/tests/ExampleWorksheet.h"
#include "framework/XqMeasureLinkEx.h"
#include "host/QvRun.h"
#include "platform/core/classes.h"
#include "plugins/datasource/QvADinPanel.h"
#include "plugins/scope/UQvGrafyx.h"

using namespace examples;

namespace {

const std::string ExampleFile = std::string(QV_EXAMPLES) + "/main.qvx";

// What the example is made of; the host fills in everything else when it saves.
std::string Description() {
    const char* const colours[] = {"255", "32768", "16711680", "8388736"};  // red, green, blue, purple
    const std::string device = SampleSourceDevice(4, colours);
    return "object Worksheet: TQvPageControl\n"
           "  Width = 800\n"
           "  Height = 560\n"
           "  ProjectName = 'Main road'\n"
           "  ProjectDescription = 'The simulated board on four channels, shown by an oscilloscope'\n"
           "  object Page1: TQvPanelTabPage\n"
           "    Caption = 'Measure'\n"
           "    object AnalogIn: TQvRkADPanel\n"
           "      Left = 8\n"
           "      Top = 8\n"
           "      QvDataSourcePropertiesEx = (" +
           device +
           ")\n"
           "    end\n"
           "    object Scope: TQvOscilloscope\n"
           "      Left = 8\n"
           "      Top = 64\n"
           "      Width = 780\n"
           "      Height = 460\n"
           "      Caption = 'SampleSource'\n"
           "      MeasureSource = AnalogIn\n"
           "      DisplayStyle = hvkMultiBand\n"
           "      FileName = 'MainRoad'\n"
           "      FakeQvOscilloscopeProperties = (\n"
           "        4\n"
           "        0\n"
           "        1\n"
           "        2\n"
           "        3)\n"
           "    end\n"
           "  end\n"
           "end\n";
}

// The channel list of the analog-input panel and what the oscilloscope selects, as text.
std::string RoadState(TFormMain& Host) {
    std::string state;
    auto* in = Panel<TQvRkADPanel>(Host);
    auto* scope = Panel<TQvOscilloscope>(Host);
    if (!in || !scope) return "missing panels";
    for (int i = 0; i < in->GetChannelListCount(); ++i)
        state += in->GetChannelList(i)->OrigName + " | " + in->GetChannelList(i)->Name + "\n";
    state += "source: " + (scope->GetMeasureSource() ? scope->GetMeasureSource()->Name() : std::string("none")) + "\n";
    for (int i = 0; i < scope->Link()->GetChannelListCount(); ++i)
        state += "selected: " + scope->Link()->GetChannelList(i)->OrigName + "\n";
    return state;
}

}  // namespace

TEST(MainWorksheet, IsWhatTheHostWritesOfItsDescription) {
    ExpectHostWrites(Description(), ExampleFile, "main.qvx");
}

TEST(MainWorksheet, SurvivesAResaveAndReloadsTheSameChannelsAndSelection) {
    EXPECT_EQ(ExpectResaveKeeps(ExampleFile, RoadState),
              "SampleSource.A/D0.Ch 0 | SampleSource.A/D0.Channel 0\n"
              "SampleSource.A/D0.Ch 1 | SampleSource.A/D0.Channel 1\n"
              "SampleSource.A/D0.Ch 2 | SampleSource.A/D0.Channel 2\n"
              "SampleSource.A/D0.Ch 3 | SampleSource.A/D0.Channel 3\n"
              "source: AnalogIn\n"
              "selected: SampleSource.A/D0.Ch 0\n"
              "selected: SampleSource.A/D0.Ch 1\n"
              "selected: SampleSource.A/D0.Ch 2\n"
              "selected: SampleSource.A/D0.Ch 3\n");
}

TEST(MainWorksheet, RunsWithOne512SampleCapturePerTwoBlocks) {
    TFormMain host(nullptr);
    LoadProject(&host, ExampleFile);
    TQvRunOptions run;
    run.Seconds = 1.0;
    run.Sets = {"AnalogIn.Actions=Start"};
    run.Finally = {"AnalogIn.Actions=Stop"};
    run.Snapshot = TempFile("main_run.png");
    const TQvRunSummary summary = RunProject(&host, run, nullptr);
    ASSERT_EQ(summary.Sources.size(), 1u);
    ASSERT_EQ(summary.Scopes.size(), 1u);
    const uint64_t blocks = summary.Sources[0].Blocks;
    EXPECT_GE(blocks, 2u);
    EXPECT_EQ(summary.Sources[0].Samples, blocks * 4 * 256);
    EXPECT_EQ(summary.Scopes[0].Captures, blocks / 2);
    auto* scope = Panel<TQvOscilloscope>(host);
    ASSERT_EQ(scope->ChannelDataObjectCount(), 4);
    for (int k = 0; k < 4; ++k) {
        const THVKDataObjectMemoryArray* o = scope->ChannelDataObject(k);
        EXPECT_EQ(o->SampleCount, 512u);
        EXPECT_DOUBLE_EQ(o->XStep, 0.001);
        EXPECT_DOUBLE_EQ(o->XEnd, 0.512);
    }
}
