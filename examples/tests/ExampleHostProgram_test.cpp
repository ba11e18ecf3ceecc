// The examples through the host program over the built plug-ins: beside a board file of another
// board, with a stored clock the simulated board does not run, and with settings its module refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "examples/tests/ExampleFiles.h"

using namespace examples;

namespace {

// The host program with these arguments over the built plug-ins, the environment's assignments first.
std::string Host(const std::string& Environment, const std::string& Arguments) {
    return Environment + " '" + QV_HOST_PROGRAM + "' " + Arguments + " --plugins '" + QV_PLUGIN_DIR + "'";
}

// Replaces the first What in Text by By; false, and Text as it was, where Text has no What.
bool ReplaceOnce(std::string& Text, const std::string& What, const std::string& By) {
    const size_t at = Text.find(What);
    if (at == std::string::npos) return false;
    Text.replace(at, What.size(), By);
    return true;
}

}  // namespace

// "SampleSource" is there beside any board file: every example opens and saves as it does without one,
// although the exchange dialog offers it the board of the file, which nobody takes headless.
TEST(ExampleHostProgram, EveryExampleOpensBesideABoardFileOfAnotherBoard) {
    const std::string boards = ScratchFile("other_board.ini");
    std::ofstream(boards) << "[Board:Other]\nDriver=OTH\nAD=1\n";
    for (const std::string& example : {MainExample, MenuExample, CollectorExample, OperatorExample}) {
        const std::string plain = ScratchFile("without_a_board_file.qvx");
        const std::string beside = ScratchFile("beside_a_board_file.qvx");
        std::string out;
        ASSERT_EQ(Shell(Host("", "resave '" + example + "' '" + plain + "'"), out), 0) << out;
        EXPECT_EQ(Shell(Host("QV_BOARD_FILE='" + boards + "'", "resave '" + example + "' '" + beside + "'"), out), 0)
            << out;
        EXPECT_EQ(out, "resaved " + example + " as " + beside + "\n");
        EXPECT_EQ(ReadFile(beside), ReadFile(plain)) << example;
    }
}

// A project of a faster board opened on the simulated one: its clock gives way to the nearest the
// module offers, which the error output tells with the key and both clocks, and is saved so.
TEST(ExampleHostProgram, AStoredClockTheSimulatedBoardDoesNotRunIsToldAndGivesWay) {
    std::string text = ReadFile(OperatorExample);
    const std::string stored = "'ClockFrequencyReal=1000'";
    ASSERT_TRUE(ReplaceOnce(text, stored, "'ClockFrequencyReal=100000'"));
    const std::string project = ScratchFile("faster_board.qvx");
    const std::string saved = ScratchFile("faster_board_saved.qvx");
    std::ofstream(project, std::ios::binary) << text;
    std::string out;
    ASSERT_EQ(Shell(Host("", "resave '" + project + "' '" + saved + "'"), out), 0) << out;
    EXPECT_NE(out.find("qvhost: AnalogIn: Clock changed: \"ClockFrequencyReal\": the module does not take the "
                       "stored clock of 100000 Hz; it runs 50000 Hz\n"),
              std::string::npos)
        << out;
    EXPECT_NE(ReadFile(saved).find("'ClockFrequencyReal=50000'"), std::string::npos);
}

// A setting the analog-input panel's module refuses ends the run with the module's reason after the key.
TEST(ExampleHostProgram, ASettingTheModuleRefusesEndsTheRunWithItsReason) {
    const std::pair<std::string, std::string> cases[] = {
        {"ClockFrequencyReal=60000", "a clock of 60000 Hz is above the sample source's top of 50000 Hz"},
        {"BufferCount=0", "a count of 0 buffers is below 1"},
        {"BufferSize=-5", "a buffer of -5 samples is below 1"},
    };
    for (const auto& [set, reason] : cases) {
        std::string out;
        EXPECT_EQ(Shell(Host("", "run '" + OperatorExample + "' --seconds 0 --set AnalogIn." + set), out), 1) << out;
        const std::string refused = "qvhost: \"AnalogIn." + set + "\" was refused: \"" + set.substr(0, set.find('=')) +
                                    "\": " + reason + "\n";
        EXPECT_NE(out.find(refused), std::string::npos) << out;
    }
}

namespace {

// An example (the operator example unless named) with its analog input on the board "Demo" of a board
// file of these keys of its analog input, the stored lines replaced as given.
std::string OnABoard(const std::string& Keys, const std::vector<std::pair<std::string, std::string>>& Lines = {},
                     const std::string& Example = OperatorExample) {
    std::ofstream(ScratchFile("demo_board.ini")) << "[Board:Demo]\nDriver=DEMO\nAD=1\n[Demo:AD0]\n" + Keys;
    std::string text = ReadFile(Example);
    std::vector<std::pair<std::string, std::string>> lines{{"'QvDeviceName=SampleSource'", "'QvDeviceName=Demo'"}};
    lines.insert(lines.end(), Lines.begin(), Lines.end());
    for (const auto& [line, by] : lines) {
        EXPECT_TRUE(ReplaceOnce(text, line, by)) << line;
    }
    const std::string project = ScratchFile("on_a_board.qvx");
    std::ofstream(project, std::ios::binary) << text;
    return project;
}

std::string OnTheBoard(const std::string& Arguments) {
    return Host("QV_BOARD_FILE='" + ScratchFile("demo_board.ini") + "'", Arguments);
}

}  // namespace

// On a board, a setting its driver refuses ends the run with the driver's reason after the key, and a
// negative number, which the driver would take as one above two thousand million, with its own.
TEST(ExampleHostProgram, ASettingTheBoardRefusesEndsTheRunWithTheDriversReason) {
    const std::string project = OnABoard("");
    const std::pair<std::string, std::string> cases[] = {
        {"ExternalClockDivider=0",
         "Invalid clock divider: "
         "a clock divider of 0 asked; the board takes 1 or more"},
        {"DMAUsage=99",
         "Invalid number of DMA channels: "
         "a DMA channel count of 99 asked; the board has 0 DMA channels"},
        {"ADReTriggerFreq=-1", "Triggered scan not supported"},
        {"ADMultiscanCount=0",
         "Invalid multiscan count: "
         "a multiscan count of 0 asked; the board takes 1 or more"},
        {"ExternalClockDivider=-1", "a clock divider of -1 is below 0"},
        {"ADMultiscanCount=-3", "a multiscan count of -3 is below 0"},
    };
    for (const auto& [set, reason] : cases) {
        std::string out;
        EXPECT_EQ(Shell(OnTheBoard("run '" + project + "' --seconds 0 --set AnalogIn." + set), out), 1) << out;
        const std::string refused = "qvhost: \"AnalogIn." + set + "\" was refused: \"" + set.substr(0, set.find('=')) +
                                    "\": " + reason + "\n";
        EXPECT_NE(out.find(refused), std::string::npos) << out;
    }
}

// A board of 120 to 150 kHz offers only rates outside its throughput: a stored clock it does not run
// gives way to the nearest end of its throughput.
TEST(ExampleHostProgram, AStoredClockOnANarrowBoardGivesWayToTheNearestClockItRuns) {
    const std::string project = OnABoard("QZSSCE_MINTHROUGHPUT=120000\nQZSSCE_MAXTHROUGHPUT=150000\n");
    const std::string saved = ScratchFile("on_a_narrow_board.qvx");
    std::string out;
    ASSERT_EQ(Shell(OnTheBoard("resave '" + project + "' '" + saved + "'"), out), 0) << out;
    EXPECT_NE(out.find("qvhost: AnalogIn: Clock changed: \"ClockFrequencyReal\": the module does not take the "
                       "stored clock of 1000 Hz; it runs 120000 Hz\n"),
              std::string::npos)
        << out;
    EXPECT_NE(ReadFile(saved).find("'ClockFrequencyReal=120000'"), std::string::npos);
}

// A board may have 1024 channels, the channel-gain list of its analog-input module names 0 to 128; a
// board of 8 has channels 0 to 7: a project that stores another is refused with the channel and the
// limit it is beyond, by resave and by run, and nothing is saved.
TEST(ExampleHostProgram, AStoredChannelBeyondTheListOrTheBoardIsRefusedWithTheChannelAndTheLimit) {
    const struct {
        const char* Board;
        const char* Channel;
        const char* Reason;
    } cases[] = {
        {"QZSSC_MAXSECHANS=1024\nQZSSC_NUMCHANNELS=1024\n", "200",
         "channel 200 is above the channel-gain list's channels 0 to 128"},
        {"QZSSC_MAXSECHANS=8\n", "9", "channel 9 is none of the board's 8 channels 0 to 7"},
        {"QZSSC_MAXSECHANS=8\n", "8", "channel 8 is none of the board's 8 channels 0 to 7"},
    };
    for (const auto& c : cases) {
        const std::string channel = c.Channel;
        const std::string project = OnABoard(c.Board, {{"'CGL.0=0 1 false '", "'CGL.0=" + channel + " 1 false '"},
                                                       {"'ChannelPos=0'", "'ChannelPos=" + channel + "'"}});
        const std::string refused = "\"CGL.0\" to \"CGL.0\": " + std::string(c.Reason);
        const std::string saved = ScratchFile("refused.qvx");
        std::filesystem::remove(saved);
        std::string out;
        EXPECT_EQ(Shell(OnTheBoard("resave '" + project + "' '" + saved + "'"), out), 1) << out;
        EXPECT_NE(out.find(refused), std::string::npos) << out;
        EXPECT_FALSE(std::filesystem::exists(saved));
        EXPECT_EQ(Shell(OnTheBoard("run '" + project + "' --seconds 0.2 --set AnalogIn.Actions=Start"), out), 1) << out;
        EXPECT_NE(out.find(refused), std::string::npos) << out;
    }
}

// The module scans its channels in ascending channel number: a stored list in another order is taken in
// that order, which the load tells with the keys, the stored order and the order scanned, and saved so.
TEST(ExampleHostProgram, AStoredScanOrderIsTakenAscendingAndToldSo) {
    std::string text = ReadFile(MainExample);
    for (const auto& [line, by] : std::vector<std::pair<std::string, std::string>>{
             {"'CGL.0=0 1 false '", "'CGL.0=3 1 false '"}, {"'CGL.3=3 1 false '", "'CGL.3=0 1 false '"}}) {
        ASSERT_TRUE(ReplaceOnce(text, line, by)) << line;
    }
    const std::string project = ScratchFile("scan_order.qvx");
    const std::string saved = ScratchFile("scan_order_saved.qvx");
    std::ofstream(project, std::ios::binary) << text;
    std::string out;
    ASSERT_EQ(Shell(Host("", "resave '" + project + "' '" + saved + "'"), out), 0) << out;
    EXPECT_NE(out.find("qvhost: AnalogIn: Scan order changed: \"CGL.0\" to \"CGL.3\": the module scans its channels "
                       "in ascending order, not as stored (3, 1, 2, 0); it scans 0, 1, 2, 3\n"),
              std::string::npos)
        << out;
    const std::string written = ReadFile(saved);
    for (const char* entry : {"'CGL.0=0 1 false '", "'CGL.3=3 1 false '"})
        EXPECT_NE(written.find(entry), std::string::npos) << entry;
}

namespace {

// The main example's lines that leave its list three entries, channels 0 to 2.
const std::vector<std::pair<std::string, std::string>> ThreeEntries{{"'CGL.3=3 1 false '", "'Spare=3 1 false '"},
                                                                    {"'[Channel.3]'", "'[Spare.3]'"}};

// An example with its analog input on the board "Demo" or on the sample source, its lines replaced as given.
struct TExampleOn {
    std::string Example;
    bool Board;
    std::vector<std::pair<std::string, std::string>> Lines;
};

// What the host program tells as it resaves the project, and the text it saves.
std::pair<std::string, std::string> Resaved(TExampleOn Project) {
    if (!Project.Board) Project.Lines.emplace_back("'QvDeviceName=Demo'", "'QvDeviceName=SampleSource'");
    const std::string project = OnABoard("", Project.Lines, Project.Example);
    const std::string saved = ScratchFile("resaved.qvx");
    std::string out;
    EXPECT_EQ(Shell(OnTheBoard("resave '" + project + "' '" + saved + "'"), out), 0) << out;
    return {out, ReadFile(saved)};
}

}  // namespace

// The buffer size is a multiple of the entries of the channel-gain list, on a board and on the sample
// source: a stored size that is none is told at load with the key, the entries, the stored size and the
// size taken, and saved as taken; a multiple, or any size beside a list of one entry, is taken unsaid.
TEST(ExampleHostProgram, AStoredBufferSizeTheListDoesNotDivideIsToldAndSavedAsTaken) {
    const struct {
        TExampleOn Project;
        std::string Stored;
        std::string Entries;
        std::string Taken;
    } cases[] = {
        {{MainExample, true, ThreeEntries}, "256", "3", "255"}, {{MainExample, false, ThreeEntries}, "256", "3", "255"},
        {{MainExample, true, {}}, "250", "4", "248"},          {{MainExample, true, {}}, "3", "4", "4"},
        {{MainExample, true, {}}, "256", "4", "256"},          {{OperatorExample, true, {}}, "250", "1", "250"},
    };
    for (const auto& c : cases) {
        TExampleOn project = c.Project;
        project.Lines.emplace_back("'BufferSize=256'", "'BufferSize=" + c.Stored + "'");
        const auto [out, saved] = Resaved(project);
        const std::string told = "qvhost: AnalogIn: Buffer size changed: \"BufferSize\": the module takes a multiple of "
                                 "the " + c.Entries + " entries of its channel-gain list, not the stored " +
                                 c.Stored + "; it takes " + c.Taken + "\n";
        if (c.Stored == c.Taken)
            EXPECT_EQ(out.find("Buffer size changed"), std::string::npos) << c.Stored << "\n" << out;
        else
            EXPECT_NE(out.find(told), std::string::npos) << c.Stored << "\n" << out;
        EXPECT_NE(saved.find("'BufferSize=" + c.Taken + "'"), std::string::npos) << c.Stored;
    }
}

// A board's clock is its rate summed over the entries of its channel-gain list, the sample source's each
// channel's own: a board's list of more than one entry is told at load with the key, the clock, the
// entries and the rate each entry gets, and the clock is kept as stored.
TEST(ExampleHostProgram, ABoardsClockSharedByItsListIsToldWithTheRateOfEachEntry) {
    const std::pair<TExampleOn, const char*> cases[] = {
        {{MainExample, true, {}},
         "qvhost: AnalogIn: Clock shared: \"ClockFrequencyReal\": the board's clock of 1000 Hz is summed over the 4 "
         "entries of its channel-gain list; each entry is sampled at 250 Hz\n"},
        {{MainExample, true, ThreeEntries},
         "qvhost: AnalogIn: Clock shared: \"ClockFrequencyReal\": the board's clock of 1000 Hz is summed over the 3 "
         "entries of its channel-gain list; each entry is sampled at 333.333 Hz\n"},
        {{OperatorExample, true, {}}, nullptr},
        {{MainExample, false, {}}, nullptr},
    };
    for (const auto& [project, told] : cases) {
        const auto [out, saved] = Resaved(project);
        if (told)
            EXPECT_NE(out.find(told), std::string::npos) << out;
        else
            EXPECT_EQ(out.find("Clock shared"), std::string::npos) << project.Example << " " << project.Board << "\n"
                                                                   << out;
        EXPECT_NE(saved.find("'ClockFrequencyReal=1000'"), std::string::npos) << out;
    }
}

// The reload behind --save's check is the check's own: the load's "Clock shared" of the saved project is
// told once, by the project's load, and the run with --save ends as the one without it.
TEST(ExampleHostProgram, TheSavesCheckTellsNothingTwiceAndKeepsTheExitCode) {
    const std::string project = OnABoard("", {}, MainExample);
    const std::string saved = ScratchFile("checked.qvx");
    for (const std::string& save : {std::string(), " --save '" + saved + "'"}) {
        std::string out;
        EXPECT_EQ(Shell(OnTheBoard("run '" + project + "' --seconds 0.2 --set AnalogIn.BufferCount=20" + save), out), 0)
            << out;
        size_t told = 0;
        for (size_t at = out.find("Clock shared"); at != std::string::npos; at = out.find("Clock shared", at + 1)) ++told;
        EXPECT_EQ(told, 1u) << out;
        EXPECT_EQ(out.find("warning"), std::string::npos) << out;
    }
    EXPECT_NE(ReadFile(saved).find("'BufferCount=20'"), std::string::npos);
}

// A channel range whose minimum would not be below its maximum is refused with the range, written or
// stored; one that stays a range is taken, in either order of its ends.
TEST(ExampleHostProgram, AChannelRangeWithoutRoomIsRefusedWithTheRange) {
    const std::pair<std::string, std::string> refused[] = {
        {"--set AnalogIn.0.MinRange=10", "\"AnalogIn.0.MinRange=10\" was refused: \"0.MinRange\": the range 10 .. 4 "
                                         "has its minimum not below its maximum"},
        {"--set AnalogIn.0.MaxRange=-4", "\"AnalogIn.0.MaxRange=-4\" was refused: \"0.MaxRange\": the range -4 .. -4 "
                                         "has its minimum not below its maximum"},
        {"--set AnalogIn.0.MaxRange=1.25 --set AnalogIn.0.MinRange=1.25",
         "\"AnalogIn.0.MinRange=1.25\" was refused: \"0.MinRange\": the range 1.25 .. 1.25 has its minimum not below "
         "its maximum"},
    };
    for (const auto& [sets, reason] : refused) {
        std::string out;
        EXPECT_EQ(Shell(Host("", "run '" + OperatorExample + "' --seconds 0 " + sets), out), 1) << out;
        EXPECT_NE(out.find("qvhost: " + reason + "\n"), std::string::npos) << out;
    }
    // Stored, an end must be a finite number too: one beyond a double, or infinite, is no range's end.
    const std::pair<const char*, const char*> stored[] = {
        {"'Min=10'", "section Channel.0: the range 10 .. 4 has its minimum not below its maximum"},
        {"'Min=4'", "section Channel.0: the range 4 .. 4 has its minimum not below its maximum"},
        {"'Min=-inf'", "section Channel.0: Min=-inf is no finite number"},
        {"'Min=1e400'", "section Channel.0: Min=1e400 is no finite number"},
        {"'Min=nan'", "section Channel.0: Min=nan is no finite number"},
    };
    for (const auto& [value, told] : stored) {
        std::string text = ReadFile(OperatorExample);
        ASSERT_TRUE(ReplaceOnce(text, "'Min=-4'", value));
        const std::string project = ScratchFile("stored_range.qvx");
        std::ofstream(project, std::ios::binary) << text;
        std::string out;
        EXPECT_EQ(Shell(Host("", "resave '" + project + "' '" + ScratchFile("stored_range_saved.qvx") + "'"), out), 1)
            << out;
        EXPECT_NE(out.find(told), std::string::npos) << out;
    }
    const std::string saved = ScratchFile("moved_range.qvx");
    std::string out;
    ASSERT_EQ(Shell(Host("", "run '" + OperatorExample + "' --seconds 0 --set AnalogIn.0.MaxRange=30 --set "
                             "AnalogIn.0.MinRange=20 --save '" + saved + "'"),
                    out),
              0)
        << out;
    const std::string text = ReadFile(saved);
    EXPECT_NE(text.find("'Min=20'"), std::string::npos);
    EXPECT_NE(text.find("'Max=30'"), std::string::npos);
}

// A project saved while it runs holds what it was given, not the run's state: run mode's hiding of the
// panels invisible at run time, a switch pressed, what the switch's connections wrote into the state
// displays, and what an initialize panel set at the start (the menu example's clock stays 500 Hz). Each
// example saved during a run is its resave, also after the operator's switch started it.
TEST(ExampleHostProgram, AProjectSavedWhileItRunsIsItsResave) {
    const std::pair<std::string, std::string> runs[] = {
        {MainExample, "--set AnalogIn.Actions=Start"},
        {MenuExample, ""},
        {CollectorExample,
         "--set Collector.Actions=Start --set AnalogIn1.Actions=Start --set AnalogIn2.Actions=Start"},
        {OperatorExample, "--at 0.1 --press 'Acquisition|Start / stop'"},
    };
    for (const auto& [example, arguments] : runs) {
        const std::string resaved = ScratchFile("resaved.qvx");
        const std::string saved = ScratchFile("saved_while_running.qvx");
        std::string out;
        ASSERT_EQ(Shell(Host("", "resave '" + example + "' '" + resaved + "'"), out), 0) << out;
        ASSERT_EQ(Shell(Host("", "run '" + example + "' --seconds 0.4 " + arguments + " --save '" + saved + "'"), out),
                  0)
            << out;
        EXPECT_EQ(ReadFile(saved), ReadFile(resaved)) << example;
    }
}

// A collector whose second source is missing keeps that source's channels without samples: the
// oscilloscope behind its selector still shows and captures the channel that has samples.
TEST(ExampleHostProgram, AChannelWithoutSamplesLeavesTheOscilloscopeCapturingTheOthers) {
    std::string text = ReadFile(CollectorExample);
    const std::string source = "'PanelName1=AnalogIn2'";
    ASSERT_TRUE(ReplaceOnce(text, source, "'PanelName1=AnalogInX'"));
    const std::string project = ScratchFile("missing_source.qvx");
    std::ofstream(project, std::ios::binary) << text;
    std::string out;
    ASSERT_EQ(Shell(Host("", "run '" + project + "' --seconds 1 --set Collector.Actions=Start --set "
                             "AnalogIn1.Actions=Start --set AnalogIn2.Actions=Start"),
                    out),
              0)
        << out;
    EXPECT_NE(out.find("Source missing: AnalogInX is not in the project"), std::string::npos) << out;
    const size_t line = out.find("\nScope: ");
    ASSERT_NE(line, std::string::npos) << out;
    EXPECT_NE(out.substr(line, 12), "\nScope: 0 ca") << out;
    EXPECT_EQ(out.find("refused"), std::string::npos) << out;
}
