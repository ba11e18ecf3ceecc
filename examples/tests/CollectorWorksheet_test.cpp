// The collector example worksheet: two analog-input panels on the simulated board, a channel
// collector joining their channels, a channel selector choosing two of them in its own order, and an
// oscilloscope showing what the selector passes on. The test builds it the way the host does and
// holds examples/collector.qvx to that text.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "chart/UHVKDataObjects.h"
#include "examples/tests/ExampleWorksheet.h"
#include "framework/XqMeasureLinkEx.h"
#include "host/QvRun.h"
#include "plugins/datasource/QvADinPanel.h"
#include "plugins/datasource/UZmCollector.h"
#include "plugins/datasource/UZmSelector.h"
#include "plugins/scope/UQvGrafyx.h"

using namespace examples;

namespace {

// Builds the project text by joining literals with what SampleSourceDevice returns for each panel,
// given its channel count and colours. The selector's 'Channel 0=5' and 'Channel 1=0' are
// positions in the collector's joined list: the left panel's four channels take 0 to 3 and the
// right panel's two take 4 and 5, so 5 is the right panel's channel 1. Changing the left panel's
// count shifts the right panel's positions, and the stored selection and the texts expected below
// must follow.
std::string CollectorDescription() {
    // Colours are decimal numbers with red in the lowest byte, then green, then blue: 255 is pure
    // red, 16711680 is 0xFF0000 and so blue, and 33023 is 0x0080FF, red 255 with green 128, which
    // gives orange. The counts passed to SampleSourceDevice below match the lengths of these
    // arrays.
    const char* const left[] = {"255", "32768", "16711680", "8421376"};  // red, green, blue, teal
    const char* const right[] = {"8388736", "33023"};         // purple, orange
    return "object Worksheet: TQvPageControl\n"
           "  Width = 800\n"
           "  Height = 560\n"
           "  ProjectName = 'Collected'\n"
           "  ProjectDescription = 'Two simulated boards joined by a collector; a selector shows one channel of "
           "each'\n"
           "  object Page1: TQvPanelTabPage\n"
           "    Caption = 'Measure'\n"
           "    object AnalogIn1: TQvRkADPanel\n"
           "      Left = 8\n"
           "      Top = 8\n"
           "      ObjectDescription = 'Left'\n"
           "      QvDataSourcePropertiesEx = (" +
           SampleSourceDevice(4, left) +
           ")\n"
           "    end\n"
           "    object AnalogIn2: TQvRkADPanel\n"
           "      Left = 96\n"
           "      Top = 8\n"
           "      ObjectDescription = 'Right'\n"
           "      QvDataSourcePropertiesEx = (" +
           SampleSourceDevice(2, right) +
           ")\n"
           "    end\n"
           "    object Collector: TZmCollector\n"
           "      Left = 184\n"
           "      Top = 8\n"
           "      ObjectDescription = 'Both boards'\n"
           "      QvSynchonizerPropertiesEx = (\n"
           "        '[QVSYNCSECTION]'\n"
           "        'SourcesCount=2'\n"
           "        'PanelName0=AnalogIn1'\n"
           "        'PanelDesc0=Left'\n"
           "        'PanelName1=AnalogIn2'\n"
           "        'PanelDesc1=Right')\n"
           "    end\n"
           "    object Selector: TZmSelector\n"
           "      Left = 272\n"
           "      Top = 8\n"
           "      MeasureSource = Collector\n"
           "      SelectorProperties = (\n"
           "        '[General]'\n"
           "        'Panelname=Right 1, Left 0'\n"
           "        '[Input Channels]'\n"
           "        'Count=2'\n"
           "        'Channel 0=5'\n"
           "        'Channel 1=0')\n"
           "    end\n"
           "    object Scope: TQvOscilloscope\n"
           "      Left = 8\n"
           "      Top = 84\n"
           "      Width = 780\n"
           "      Height = 440\n"
           "      Caption = 'Selected channels'\n"
           "      MeasureSource = Selector\n"
           "      DisplayStyle = hvkMultiBand\n"
           "      FileName = 'Collected'\n"
           "      FakeQvOscilloscopeProperties = (\n"
           "        2\n"
           "        0\n"
           "        1)\n"
           "    end\n"
           "  end\n"
           "end\n";
}

// What each panel publishes, and what the oscilloscope selects, as text.
std::string CollectorState(TFormMain& Host) {
    std::string state;
    auto* collector = Panel<TZmCollector>(Host);
    auto* selector = Panel<TZmSelector>(Host);
    auto* scope = Panel<TQvOscilloscope>(Host);
    // A function that returns a string cannot use ASSERT_NE, so a missing panel comes back as a
    // text that matches no expected state and fails the caller's comparison.
    if (!collector || !selector || !scope) return "missing panels";
    // The casts give both pointers one type, which a braced list in a range-for needs. The
    // collector comes first, so its lines precede the selector's in the state.
    for (const TXqMeasureSourceEx* source : {static_cast<TXqMeasureSourceEx*>(collector),
                                             static_cast<TXqMeasureSourceEx*>(selector)})
        for (int i = 0; i < source->GetChannelListCount(); ++i)
            state += source->Name() + ": " + source->GetChannelList(i)->Name + "\n";
    // Read from the oscilloscope's link rather than from the selector, so a selection lost between
    // the two shows up as a difference.
    for (int i = 0; i < scope->Link()->GetChannelListCount(); ++i)
        state += "shown: " + scope->Link()->GetChannelList(i)->Name + "\n";
    return state;
}

}  // namespace

// The description and the committed example have to change together; an edit to only one of them
// fails here.
TEST(CollectorWorksheet, IsWhatTheHostWritesOfItsDescription) {
    ExpectHostWrites(CollectorDescription(), CollectorExample, "collector.qvx");
}

// CollectorState turns the loaded panels into text, and the expected lines show the numbering at
// work: position 5 is the sixth Collector line, Right's channel 1, and position 0 is the first,
// Left's channel 0. The selector and the oscilloscope both keep that order, 5 before 0.
TEST(CollectorWorksheet, SurvivesAResaveWithItsChannelsAndSelection) {
    EXPECT_EQ(ExpectResaveKeeps(CollectorExample, CollectorState),
              "Collector: Left->SampleSource.A/D0.Channel 0\n"
              "Collector: Left->SampleSource.A/D0.Channel 1\n"
              "Collector: Left->SampleSource.A/D0.Channel 2\n"
              "Collector: Left->SampleSource.A/D0.Channel 3\n"
              "Collector: Right->SampleSource.A/D0.Channel 0\n"
              "Collector: Right->SampleSource.A/D0.Channel 1\n"
              "Selector: Right->SampleSource.A/D0.Channel 1\n"
              "Selector: Left->SampleSource.A/D0.Channel 0\n"
              "shown: Right->SampleSource.A/D0.Channel 1\n"
              "shown: Left->SampleSource.A/D0.Channel 0\n");
}

TEST(CollectorWorksheet, RunsAndTheOscilloscopeShowsTheSelectedChannels) {
    TFormMain host(nullptr);
    LoadProject(&host, CollectorExample);
    TQvRunOptions run;
    run.Seconds = 1.0;
    // The collector is listed first to start and last to stop, so that, taken in order, its run
    // encloses those of both panels feeding it.
    run.Sets = {"Collector.Actions=Start", "AnalogIn1.Actions=Start", "AnalogIn2.Actions=Start"};
    run.Finally = {"AnalogIn1.Actions=Stop", "AnalogIn2.Actions=Stop", "Collector.Actions=Stop"};
    run.Snapshot = TempFile("collector_run.png");
    const TQvRunSummary summary = RunProject(&host, run, nullptr);
    // Two analog-input panels, the collector and the selector make four sources. The assertion
    // ends the test before index 3 could reach past the end.
    ASSERT_EQ(summary.Sources.size(), 4u);
    const TQvSourceCount& selector = summary.Sources[3];
    EXPECT_EQ(selector.Panel, "Selector");
    EXPECT_GE(selector.Blocks, 2u);
    // A block carries 256 samples for each of the two chosen channels, so 2 blocks count as 2 * 2
    // * 256 = 1024 samples.
    EXPECT_EQ(selector.Samples, selector.Blocks * 2 * 256);
    ASSERT_EQ(summary.Scopes.size(), 1u);
    EXPECT_GE(summary.Scopes[0].Captures, 1u);
    // The selector's order: the right board's channel 1 (orange), then the left board's channel 0 (red).
    auto* scope = Panel<TQvOscilloscope>(host);
    ASSERT_EQ(scope->ChannelDataObjectCount(), 2);
    // 33023 is the second entry of the right panel's colours and 255 the first of the left's, so
    // this also checks that a channel's colour follows it through collector and selector.
    EXPECT_EQ(scope->ChannelDataObject(0)->LineColor, TColor(33023));
    EXPECT_EQ(scope->ChannelDataObject(1)->LineColor, TColor(255));
    // 512 samples per channel are two blocks of 256, which is why at least two selector blocks are
    // expected above.
    for (int k = 0; k < 2; ++k) EXPECT_EQ(scope->ChannelDataObject(k)->SampleCount, 512u);
}

// Makes three damaged projects by editing the example's text, loads each one, and checks the
// single message told, the channels shown and the text saved again.
TEST(CollectorWorksheet, WhatASourceCannotGiveKeepsItsPlaceAndTheOscilloscopesChoiceIsSavedAsItWas) {
    const std::string example = ReadFile(CollectorExample);
    // The search text includes the indentation, so both positions are line starts and erasing from
    // one to the other removes exactly the left panel's object. The word "object" keeps it from
    // matching 'PanelName0=AnalogIn1'.
    const size_t left = example.find("    object AnalogIn1:");
    const size_t right = example.find("    object AnalogIn2:");
    const std::string board = "'QvDeviceName=SampleSource'";
    // Both panels store this same device line, so the search starts at the right panel; from the
    // beginning it would find the left one's.
    const size_t rightBoard = example.find(board, right);
    const std::string chosen = "'Channel 0=5'";
    const size_t firstChosen = example.find(chosen);
    // A text not found gives npos, and erase or replace at that position would throw instead of
    // failing with a clear assertion.
    ASSERT_TRUE(left != std::string::npos && right != std::string::npos && rightBoard != std::string::npos &&
                firstChosen != std::string::npos);
    std::string gone = example;
    gone.erase(left, right - left);
    std::string unboarded = example;
    unboarded.replace(rightBoard, board.size(), "'QvDeviceName='");
    std::string unchosen = example;
    // The collector has 4 + 2 = 6 channels, numbered 0 to 5, so 9 is beyond its list.
    unchosen.replace(firstChosen, chosen.size(), "'Channel 0=9'");
    // With the left panel gone, its four stored channels still hold positions 0 to 3. Were they
    // dropped, the right panel's two would move to 0 and 1 and the chosen 5 would point at
    // nothing.
    const std::vector<std::string> kept = {"Right->SampleSource.A/D0.Channel 1", "Left->SampleSource.A/D0.Channel 0"};
    const struct {
        const char* What;
        std::string Project;
        const char* Told;
        std::vector<std::string> Shown;
    } cases[] = {
        {"the left board's panel deleted", gone,
         "Collector: Source missing: AnalogIn1 is not in the project, so its 4 stored channels are kept without "
         "data until it is there again",
         kept},
        {"the right board's panel without a board", unboarded,
         "Collector: Source without channels: AnalogIn2 has no channels, so its 2 stored channels are kept without "
         "data until it has them again",
         kept},
        {"a chosen channel the collector lacks", unchosen,
         "Selector: Channels missing: Collector has no channel 9, so it stays chosen without data until "
         "Collector has it again",
         {"", "Left->SampleSource.A/D0.Channel 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string file = ScratchFile("without.qvx");
        // The temporary stream closes at the end of this statement, so the file is completely
        // written before LoadProject reads it. Binary mode keeps the bytes as they are for the
        // comparison at the end of the loop.
        std::ofstream(file, std::ios::binary) << c.Project;
        // A new host for each case keeps panels and load messages of the previous one out of the
        // checks.
        TFormMain host(nullptr);
        LoadProject(&host, file);
        ASSERT_EQ(host.LoadMessages().size(), 1u);
        EXPECT_EQ(host.LoadMessages()[0].Line(), c.Told);
        auto* scope = Panel<TQvOscilloscope>(host);
        ASSERT_NE(scope, nullptr);
        std::vector<std::string> shown;
        // A chosen channel the collector lacks still takes an entry, with an empty name, so the
        // last case expects two entries and the left channel stays second.
        for (int i = 0; i < scope->Link()->GetChannelListCount(); ++i) shown.push_back(scope->Link()->GetChannelList(i)->Name);
        EXPECT_EQ(shown, c.Shown);
        // Every panel's settings are saved as they were, so the project is the example again once the
        // source is back.
        EXPECT_EQ(ProjectText(&host), c.Project);
    }
}
