// The examples through the host program over the built plug-ins: beside a board file of another
// board, with a stored clock the simulated board does not run, and with settings its module refuses.
#include <gtest/gtest.h>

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
    ASSERT_NE(text.find(stored), std::string::npos);
    text.replace(text.find(stored), stored.size(), "'ClockFrequencyReal=100000'");
    const std::string project = ScratchFile("faster_board.qvx");
    const std::string saved = ScratchFile("faster_board_saved.qvx");
    std::ofstream(project, std::ios::binary) << text;
    std::string out;
    ASSERT_EQ(Shell(Host("", "resave '" + project + "' '" + saved + "'"), out), 0) << out;
    EXPECT_NE(out.find("qvhost: AnalogIn : Clock changed: \"ClockFrequencyReal\": the module does not take the "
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

// The operator example with its analog input on the board "Demo" of a board file of these keys of
// its analog input, the stored lines replaced as given.
std::string OnABoard(const std::string& Keys, const std::vector<std::pair<std::string, std::string>>& Lines = {}) {
    std::ofstream(ScratchFile("demo_board.ini")) << "[Board:Demo]\nDriver=DEMO\nAD=1\n[Demo:AD0]\n" + Keys;
    std::string text = ReadFile(OperatorExample);
    std::vector<std::pair<std::string, std::string>> lines{{"'QvDeviceName=SampleSource'", "'QvDeviceName=Demo'"}};
    lines.insert(lines.end(), Lines.begin(), Lines.end());
    for (const auto& [line, by] : lines) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
        if (text.find(line) != std::string::npos) text.replace(text.find(line), line.size(), by);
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
        {"ExternalClockDivider=0", "Invalid clock divider"},
        {"DMAUsage=99", "Invalid number of DMA channels"},
        {"ADReTriggerFreq=-1", "Triggered scan not supported"},
        {"ADMultiscanCount=0", "Invalid multiscan count"},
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
    EXPECT_NE(out.find("qvhost: AnalogIn : Clock changed: \"ClockFrequencyReal\": the module does not take the "
                       "stored clock of 1000 Hz; it runs 120000 Hz\n"),
              std::string::npos)
        << out;
    EXPECT_NE(ReadFile(saved).find("'ClockFrequencyReal=120000'"), std::string::npos);
}

// A board may have 1024 channels, the channel-gain list of its analog-input module names 0 to 128: a
// project that stores another is refused with the channel and the limit.
TEST(ExampleHostProgram, AStoredChannelBeyondTheModulesIsRefusedWithTheChannelAndTheLimit) {
    const std::string project = OnABoard("QZSSC_MAXSECHANS=1024\nQZSSC_NUMCHANNELS=1024\n",
                                         {{"'CGL.0=0 1 false '", "'CGL.0=200 1 false '"},
                                          {"'ChannelPos=0'", "'ChannelPos=200'"}});
    std::string out;
    EXPECT_EQ(Shell(OnTheBoard("resave '" + project + "' '" + ScratchFile("refused.qvx") + "'"), out), 1) << out;
    EXPECT_NE(out.find("\"CGL.0\" to \"CGL.0\": channel 200 is none of the module's channels 0 to 128"),
              std::string::npos)
        << out;
}
