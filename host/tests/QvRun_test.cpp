#include "host/QvRun.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "host/QvHost.h"
#include "host/tests/MainRun.h"
#include "host/tests/WorksheetText.h"
#include "platform/core/tests/unprivileged.h"

namespace {

struct RunDir {
    std::filesystem::path path;
    RunDir() {
        path = std::filesystem::temp_directory_path() / ("qvrun_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        std::ofstream(File("road.qvx"), std::ios::binary)
            << WorksheetText({{"Source1", "TQvTestSource", {"BlockSize = 50"}},
                              {"Scope1", "TQvTestScope",
                               {"Left = 10", "Top = 10", "Width = 100", "Height = 80", "MeasureSource = Source1"}}},
                             {}, {"Caption = 'Road'"});
    }
    ~RunDir() { std::filesystem::remove_all(path); }
    std::string File(const std::string& name) const { return (path / name).string(); }
};

// The exit status of a shell command and its standard output and error, together.
int Shell(const std::string& command, std::string& out) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    return pclose(pipe);
}

std::string HostCommand(const std::string& arguments) {
    return std::string(QV_HOST_PROGRAM) + " " + arguments + " --plugins " + QV_TEST_ROAD_PLUGINS;
}

int Host(const std::string& arguments, std::string& out) { return Shell(HostCommand(arguments), out); }

uint64_t Count(const std::string& out, const std::string& pattern) {
    std::smatch m;
    if (!std::regex_search(out, m, std::regex(pattern))) return 0;
    return std::stoull(m[1]);
}

// The number of seconds the pattern's first group holds in out; -1 for none.
double Seconds(const std::string& out, const std::string& pattern) {
    std::smatch m;
    if (!std::regex_search(out, m, std::regex(pattern))) return -1.0;
    return std::stod(m[1]);
}

}  // namespace

TEST(HostRun, PropsListsTypeUnitAndValue) {
    RunDir dir;
    std::string out;
    ASSERT_EQ(Host("props " + dir.File("road.qvx") + " source1", out), 0) << out;
    // the panel base's own properties first, then the panel's; an enumeration with its items
    EXPECT_NE(out.find("PanelEnable\tenumeration\t\t\"Enabled\" (1)\n\titems: \"Disabled\", \"Enabled\"\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\nActions\tenumeration\t\t\"None\" (0)\n\titems: \"None\", \"Start\", \"Stop\"\n"
                       "BlockSize\tinteger\tsamples\t50\nGain\tdouble\t\t1\n"),
              std::string::npos)
        << out;
    out.clear();
    EXPECT_EQ(Host("props " + dir.File("road.qvx") + " Source2", out), 1 << 8);
    EXPECT_NE(out.find("qvhost: no panel \"Source2\" in the project"), std::string::npos) << out;
}

TEST(HostRun, RunsSetsCountsAndSnapshots) {
    RunDir dir;
    std::string out;
    // The blocks it counts come before the run's time begins, whatever the machine's pace.
    ASSERT_EQ(Host("run " + dir.File("road.qvx") + " --seconds 0.5 --set Source1.BlockSize=50 --set Source1.Actions=Start"
                   " --set Source1.AwaitBlocks=11 --finally Source1.Actions=Stop --snapshot " + dir.File("shot.png"),
                   out),
              0)
        << out;
    EXPECT_EQ(out.find('\r'), std::string::npos) << "no progress line without a terminal";
    // At least its time; how much later the loop saw it end is the machine's pace.
    EXPECT_EQ(out.rfind("ran ", 0), 0u) << out;
    EXPECT_GE(Seconds(out, R"(^ran (\d+\.\d) s\n)"), 0.5) << out;
    const uint64_t blocks = Count(out, "Source1: (\\d+) blocks");
    EXPECT_GT(blocks, 10u) << out;
    EXPECT_EQ(Count(out, "Source1: \\d+ blocks, (\\d+) samples"), blocks * 2 * 50);
    EXPECT_EQ(Count(out, "Scope1: (\\d+) captures"), blocks / 2);
    EXPECT_NE(out.find("\nwrote " + dir.File("shot.png") + "\n"), std::string::npos) << out;
    std::ifstream png(dir.File("shot.png"), std::ios::binary);
    char magic[4] = {};
    png.read(magic, 4);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

TEST(HostRun, AssignmentsAfterAnAtAreDoneThatFarIntoTheRunAndTheSummaryShowsWhenBlocksCame) {
    RunDir dir;
    std::string out;
    ASSERT_EQ(Host("run " + dir.File("road.qvx") +
                       " --seconds 0.6 --set Source1.BlockSize=20 --at 0.4 --set Source1.AwaitBlocks=4"
                       " --set Source1.Actions=Stop --at 0.2 --set Source1.Actions=Start",
                   out),
              0)
        << out;
    // in the order of their times, each with the time it was done
    const double start = Seconds(out, "\\n(\\d+\\.\\d\\d) s: set Source1\\.Actions=Start\\n");
    const double stop = Seconds(out, "\\n(\\d+\\.\\d\\d) s: set Source1\\.Actions=Stop\\n");
    EXPECT_GE(start, 0.2) << out;
    EXPECT_GE(stop, 0.4) << out;
    EXPECT_LT(out.find("Actions=Start"), out.find("Actions=Stop")) << out;
    const uint64_t blocks = Count(out, "Source1: (\\d+) blocks");
    EXPECT_GT(blocks, 3u) << out;
    EXPECT_EQ(Count(out, "Source1: \\d+ blocks, (\\d+) samples"), blocks * 2 * 20);
    const double first = Seconds(out, "samples, from (\\d+\\.\\d\\d) s to");
    const double last = Seconds(out, "samples, from \\d+\\.\\d\\d s to (\\d+\\.\\d\\d) s\\n");
    // blocks only between the two assignments (rounding to the hundredth keeps that order)
    EXPECT_GE(first, start) << out;
    EXPECT_LE(last, stop) << out;
}

TEST(HostRun, AWrongAssignmentStopsBeforeAnythingRuns) {
    RunDir dir;
    const std::pair<const char*, const char*> cases[] = {
        {"--set Nobody.Actions=Start", "no panel \"Nobody\""},
        {"--set Source1.Speed=3", "panel \"Source1\" has no property \"Speed\""},
        {"--set Source1.Actions=Go", "\"Go\" is no value of Actions: not one of its items (\"None\", \"Start\", \"Stop\")"},
        {"--set Source1.Actions=3", "not one of its items"},
        {"--set Source1.BlockSize=0", "\"0\" is no value of BlockSize: outside 1 .. 4096"},
        {"--set Source1.BlockSize=ten", "not an integer"},
        {"--set Source1.BlockSize=3000000000",
         "\"3000000000\" is no value of BlockSize: outside the integer range -2147483648 .. 2147483647"},
        {"--set Source1.Gain=1,5", "not a number"},
        // by the panel, when written, with the reason it told
        {"--set Source1.Gain=-2", "qvhost: \"Source1.Gain=-2\" was refused: a gain is 0 or above\n"},
        {"--set Source1.Actions=Start --finally Scope1.Hold=1", "panel \"Scope1\" has no property \"Hold\""},
        {"--set Source1Actions=Start", "\"Source1Actions=Start\" is not PANEL.PROPERTY=VALUE"},
        {"--at 1 --set Source1.Actions=Go", "\"Go\" is no value of Actions"},
        {"--at 6 --set Source1.Actions=Start", "\"Source1.Actions=Start\" is to be done at 6 s, outside the run of 5 s"},
        {"--click 'Measurement|Start'", "no menu item \"Measurement|Start\" in the host's menu bar"},
    };
    for (const auto& [arguments, message] : cases) {
        std::string out;
        EXPECT_EQ(Host("run " + dir.File("road.qvx") + " --seconds 5 " + arguments, out), 1 << 8) << arguments;
        EXPECT_NE(out.find(message), std::string::npos) << out;
        EXPECT_EQ(out.find("ran "), std::string::npos) << out;
    }
}

// A value that would mean something else than it says is refused with why: a number on an enumeration
// whose items are numbers is one of them, never an index; a text is UTF-8 (both before the run); a unit
// fits the capture's unit field. What it means as it stands is taken.
TEST(HostRun, AValueThatWouldMeanSomethingElseIsRefusedWithWhy) {
    TRunFolder dir;
    const std::string rates = "not one of its items (\"50000\", \"20000\", \"10000\", ";
    const std::pair<std::string, std::string> cases[] = {
        {"--set AnalogIn.ClockFrequency=2", "\"2\" is no value of ClockFrequency: " + rates},
        {"--set AnalogIn.ClockFrequency=0", "\"0\" is no value of ClockFrequency: " + rates},
        {"--set AnalogIn.ClockFrequency=1000.0", "\"1000.0\" is no value of ClockFrequency: " + rates},
        {"--set Scope.RVXFileDescription=\xA7x",
         "\"\xC2\xA7x\" is no value of RVXFileDescription: it is not UTF-8: the byte 0xA7 at 1 is no part of a character"},
        {"--finally Scope.FileName=run\xE2\x82",
         "is no value of FileName: it is not UTF-8: the byte 0xE2 at 4 is no part of a character"},
    };
    for (const auto& [arguments, message] : cases) {
        std::string out, errors;
        EXPECT_EQ(RunMain(dir, "--seconds 0 " + arguments + " --save saved.qvx", out, errors), 1) << arguments;
        EXPECT_TRUE(Has(errors, message)) << arguments << "\n" << errors;
        EXPECT_FALSE(std::filesystem::exists(dir.File("saved.qvx"))) << arguments;
    }
    const std::string project = ReadText(dir.File("main.qvx"));
    // A unit the capture's unit field cannot hold is refused by the panel as a setting its module
    // refuses: the channel keeps its unit, and the warning gives the limit.
    const std::pair<std::string, std::string> units[] = {
        {"k\xCE\xA9",
         "the unit \"k\xCE\xA9\" has the character \"\xCE\xA9\", which a capture's Windows-1252 text lacks"},
        {"abcdefghijklmn\xC2\xB0" "C",
         "the unit \"abcdefghijklmn\xC2\xB0" "C\" has 16 characters; a capture holds at most 15"},
    };
    for (const auto& [unit, why] : units) {
        std::string out, errors;
        EXPECT_EQ(RunMain(dir, "--seconds 0 --set AnalogIn.1.Unit=" + unit + " --save saved.qvx", out, errors), 0)
            << errors;
        // a warning of the source, with when it came
        EXPECT_TRUE(std::regex_search(errors, std::regex("qvhost: warning: AnalogIn: at \\d+\\.\\d\\d s: \"1\\.Unit\": ")))
            << errors;
        EXPECT_TRUE(Has(errors, "\"1.Unit\": " + why + "; it keeps its unit\n")) << errors;
        EXPECT_EQ(Occurrences(ReadText(dir.File("saved.qvx")), "'Unit=V'"), Occurrences(project, "'Unit=V'")) << unit;
    }
    std::string out, errors;
    EXPECT_EQ(RunMain(dir,
                      "--seconds 0 --set AnalogIn.ClockFrequency=1 --set AnalogIn.0.Unit=abcdefghijklm\xC2\xB0" "C"
                      " --save saved.qvx",
                      out, errors),
              0)
        << errors;
    EXPECT_FALSE(Has(errors, "warning")) << errors;
    const std::string saved = ReadText(dir.File("saved.qvx"));
    EXPECT_TRUE(Has(saved, "'ClockFrequencyReal=1'")) << saved;
    EXPECT_TRUE(Has(saved, "abcdefghijklm")) << saved;
}

// A number beyond what a single-precision property holds is refused with the type's range, never
// taken as infinity; the largest it holds is taken.
TEST(HostRun, ANumberBeyondASinglePrecisionPropertyIsRefusedWithItsRange) {
    TRunFolder dir;
    std::string out, errors;
    for (const char* level : {"1e39", "-3.5e38"}) {
        EXPECT_EQ(RunMain(dir, std::string("--seconds 0 --set Scope.TriggerLevel=") + level + " --save saved.qvx", out,
                          errors),
                  1)
            << errors;
        EXPECT_TRUE(Has(errors, "qvhost: \"" + std::string(level) +
                                    "\" is no value of TriggerLevel: outside the single-precision range "
                                    "-3.40282346638529E38 .. 3.40282346638529E38\n"))
            << errors;
        EXPECT_FALSE(std::filesystem::exists(dir.File("saved.qvx")));
    }
    EXPECT_EQ(RunMain(dir, "--seconds 0 --set Scope.TriggerLevel=3.4e38 --save saved.qvx", out, errors), 0) << errors;
    EXPECT_FALSE(Has(ReadText(dir.File("saved.qvx")), "INF"));
}

// A warning a data source tells during the run (a setting refused, blocks skipped after a stall)
// stops nothing: the run goes on and ends with 0, and the warning is in the report and on the error
// output with when it came.
TEST(HostRun, AWarningOfASourceIsNoStop) {
    RunDir dir;
    std::string out;
    // It ends once the third block came, after the warning, however busy the machine.
    EXPECT_EQ(Host("run " + dir.File("road.qvx") + " --seconds 60 --set Source1.Trouble=Warning "
                       "--set Source1.TroubleAfter=2 --set Source1.QuitAfter=3 --set Source1.Actions=Start",
                   out),
              0)
        << out;
    EXPECT_EQ(out.find("stopped unasked"), std::string::npos) << out;
    EXPECT_GT(Count(out, "Source1: (\\d+) blocks"), 2u) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("\\nwarning: Source1: at \\d+\\.\\d\\d s: a setting was refused\\n")))
        << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("(^|\\n)qvhost: warning: Source1: at \\d+\\.\\d\\d s: a setting was refused\\n")))
        << out;
}

TEST(HostRun, StopsNobodyAskedForAreNamedAndEndTheProgramWithThree) {
    RunDir dir;
    const struct {
        const char* Arguments;
        const char* Reason;
        size_t Stops;
    } cases[] = {
        // an overrun, with the source's reason
        {"--set Source1.Trouble=Overrun", "buffer overrun: its buffers ran full", 1},
        // an error told before the queue's end: one stop, with the error's text
        {"--set Source1.Trouble=Error", "read failed", 1},
        // started again: a second stop of its own (two of the first three blocks come before the loop,
        // so that the first stop is in long before the second start)
        {"--set Source1.Trouble=Overrun --set Source1.AwaitBlocks=2 --at 1 --set Source1.Actions=Start",
         "buffer overrun: its buffers ran full", 2},
    };
    // Each run ends once the stop's block came, whatever the machine's pace.
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(Host("run " + dir.File("road.qvx") + " --seconds 60 --set Source1.TroubleAfter=3 "
                           "--set Source1.Actions=Start " + c.Arguments + " --set Source1.QuitAfter=3",
                       out),
                  3 << 8)
            << out;
        // in the summary, and on the error output
        EXPECT_EQ(Occurrences(out, "Source1: stopped unasked at "), 2 * c.Stops) << out;
        EXPECT_EQ(Occurrences(out, "qvhost: Source1: stopped unasked at "), c.Stops) << out;
        EXPECT_TRUE(std::regex_search(out, std::regex("\\nSource1: stopped unasked at \\d+\\.\\d\\d s: " +
                                                      std::string(c.Reason) + "\\n")))
            << out;
        EXPECT_EQ(Count(out, "Source1: (\\d+) blocks"), 3 * c.Stops) << out;
    }
    // A stop asked for tells of itself the same way, and is none of these.
    std::string out;
    EXPECT_EQ(Host("run " + dir.File("road.qvx") + " --seconds 0.3 --set Source1.Actions=Start --at 0.1 --set "
                   "Source1.Actions=Stop --at 0.2 --set Source1.Actions=Start --finally Source1.Actions=Stop",
                   out),
              0)
        << out;
    EXPECT_EQ(out.find("stopped unasked"), std::string::npos) << out;
}

// A start that fails is never taken as asked for, whether the source refuses it or takes it and
// reports an error: it is named on the error output and the program ends with an error or an
// unasked stop's code.
TEST(HostRun, AStartThatFailsIsNamedOnTheErrorOutput) {
    RunDir dir;
    const struct {
        const char* Arguments;
        int Status;
        const char* Error;
    } cases[] = {
        {"--set Source1.Trouble=3 --set Source1.Actions=Start", 1,
         "qvhost: \"Source1.Actions=Start\" was refused: no clock\n"},
        {"--set Source1.Trouble=3 --at 0.1 --set Source1.Actions=Start", 1,
         "qvhost: \"Source1.Actions=Start\" was refused: no clock\n"},
        // at the start, whenever that is on a busy machine
        {"--set Source1.Trouble=4 --set Source1.Actions=Start", 3, " s: no clock\n"},
        // after a stop it asked for, too
        {"--set Source1.Actions=Start --at 0.1 --set Source1.Actions=Stop --set Source1.Trouble=4 --set "
         "Source1.Actions=Start",
         3, " s: no clock\n"},
    };
    for (const auto& c : cases) {
        std::string errors;
        // The error output alone.
        EXPECT_EQ(Shell("(" + HostCommand("run " + dir.File("road.qvx") + " --seconds 0.3 " + c.Arguments) +
                            " 2>&1 >/dev/null)",
                        errors),
                  c.Status << 8)
            << c.Arguments << "\n" << errors;
        EXPECT_NE(errors.find(c.Error), std::string::npos) << c.Arguments << "\n" << errors;
        if (c.Status == 3) {
            EXPECT_EQ(errors.rfind("qvhost: Source1: stopped unasked at ", 0), 0u) << errors;
        }
        EXPECT_EQ(Occurrences(errors, "qvhost: "), 1u) << errors;
    }
}

TEST(HostRun, ATerminalGetsAProgressLine) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script program for a terminal";
    RunDir dir;
    std::string out;
    // script gives the program a terminal as its standard output
    ASSERT_EQ(Shell("script -qec '" + HostCommand("run " + dir.File("road.qvx") +
                                                  " --seconds 0.5 --set Source1.Actions=Start") +
                        "' /dev/null",
                    out),
              0)
        << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("\r\\d+\\.[0-9] s  Source1: \\d+ blocks"))) << out;
    EXPECT_GE(Seconds(out, R"(ran (\d+\.\d) s)"), 0.5) << out;
}

// A save that fails shows the oscilloscope's message box, which nobody reads headless: the run keeps
// it and ends with the exit code of a panel's message.
TEST(HostRun, APanelsMessageBoxIsKeptAndGivesTheExitCode) {
    ASSERT_NE(dlopen(QV_SCOPE_PLUGIN, RTLD_NOW | RTLD_GLOBAL), nullptr) << dlerror();
    RunDir dir;
    std::ofstream(dir.File("scope.qvx"), std::ios::binary)
        << WorksheetText({{"Scope1", "TQvOscilloscope",
                           {"ObjectDescription = 'Inlet'", "SaveMethod = hvkSaveUseName", "FileName = 'capture'",
                            "FakeQvOscilloscopeProperties = (", "  0)"}}});
    TFormMain host(nullptr);
    LoadProject(&host, dir.File("scope.qvx"));
    TQvRunOptions run;
    run.Seconds = 0.0;
    run.Finally = {"Scope1.Actions=Save buffer"};
    TQvRunSummary summary = RunProject(&host, run, nullptr);
    // Nothing was shown, so there is nothing to save.
    ASSERT_EQ(summary.Messages.size(), 1u);
    EXPECT_EQ(summary.Messages[0].Caption, "Scope1: Cannot create file");
    EXPECT_EQ(summary.Messages[0].Text, dir.File("capture.rvx") + ": no capture covers every curve yet");
    EXPECT_EQ(RunExitCode(summary), RunExitPanelMessage);
    summary.Stops.push_back({"Source1", 0.0, "buffer overrun"});
    EXPECT_EQ(RunExitCode(summary), RunExitUnaskedStop);
    run.Finally.clear();
    EXPECT_EQ(RunExitCode(RunProject(&host, run, nullptr)), RunExitOk);
}

// A --snapshot that cannot be written (here past the file-size limit, whose signal the program ignores)
// ends the run with 1 and the system's reason, and leaves the earlier picture as it was, with nothing
// beside it.
TEST(HostRun, AFailedSnapshotSaysWhyAndLeavesTheEarlierPicture) {
    RunDir dir;
    std::ofstream(dir.File("shot.png"), std::ios::binary) << "earlier picture";
    std::string out;
    const int status = Shell("ulimit -f 1 && " + HostCommand("run " + dir.File("road.qvx") + " --seconds 0 --snapshot " +
                                                            dir.File("shot.png")),
                             out);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 1) << out;
    EXPECT_NE(out.find("qvhost: cannot write the screenshot " + dir.File("shot.png") + ": File too large\n"),
              std::string::npos)
        << out;
    std::ifstream png(dir.File("shot.png"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(png), {}), "earlier picture");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), std::filesystem::directory_iterator()), 2);
}

// Wrong usage names the word that was wrong first, then prints the usage; both go to the error output.
TEST(HostProgram, HelpGoesToTheStandardOutputAndWrongUsageToTheErrorOutput) {
    std::string out, errors;
    EXPECT_EQ(Shell("'" + std::string(QV_HOST_PROGRAM) + "' --help 2>/dev/null", out), 0);
    EXPECT_EQ(out.rfind("usage: qvhost classes [--plugins DIR]\n", 0), 0u) << out;
    EXPECT_TRUE(Has(out, "[--file PATH]... [--print FILE.pdf]...\n")) << out;
    EXPECT_TRUE(Has(out, "qvhost show PROJECT [--plugins DIR] [--set PANEL.PROPERTY=VALUE]... [--design]\n")) << out;
    EXPECT_TRUE(Has(out, "\n  --at SECONDS ")) << out;
    // after any command, as alone; what follows it is not looked at
    for (const char* arguments : {" -h", " run x.qvx --help", " run x.qvx --seconds 1 -h", " show x.qvx --design --help",
                                  " classes -h", " props --help", " resave a.qvx b.qvx -h"}) {
        std::string help;
        EXPECT_EQ(Shell("'" + std::string(QV_HOST_PROGRAM) + "'" + arguments + " 2>/dev/null", help), 0) << arguments;
        EXPECT_EQ(help, out) << arguments;
    }
    const std::pair<const char*, const char*> wrong[] = {
        {"", "no command"},
        {" run", "run: PROJECT missing"},
        {" --bogus", "--bogus: no such option"},
        {" classes --plugin DIR", "--plugin: no such option"},
        {" classes --seconds 1", "--seconds: no option of classes"},
        {" run x.qvx --at", "--at: SECONDS missing after it"},
        {" run x.qvx --seconds 1 --at 0.5", "--at 0.5: no --set, --click or --press follows it"},
        {" run x.qvx --at 0.5 --at 0.6 --set A.B=1", "--at 0.5: no --set, --click or --press follows it"},
        {" run x.qvx --seconds -1", "--seconds -1: --seconds needs a number of seconds, at least 0"},
        {" show", "show: PROJECT missing"},
        {" run x.qvx --design", "--design: no option of run"},
        {" show x.qvx --seconds 1", "--seconds: no option of show"},
        {" show x.qvx --at 1 --set A.B=1", "--at: no option of show"},
        {" classes --set A.B=1", "--set: no option of classes"},
        {" props x.qvx P extra", "extra: one word too many for props"},
        {" list", "list: no such command"},
        // an option of one value, given twice
        {" run x.qvx --snapshot a.png --snapshot b.png", "--snapshot b.png: --snapshot is given once (it was given a.png before)"},
        {" run x.qvx --save a.qvx --seconds 1 --save b.qvx", "--save b.qvx: --save is given once (it was given a.qvx before)"},
        {" run x.qvx --seconds 5 --seconds 0.1", "--seconds 0.1: --seconds is given once (it was given 5 before)"},
        {" classes --plugins A --plugins B", "--plugins B: --plugins is given once (it was given A before)"},
        {" show x.qvx --design --design", "--design: --design is given once"},
    };
    for (const auto& [arguments, word] : wrong) {
        EXPECT_EQ(Shell("('" + std::string(QV_HOST_PROGRAM) + "'" + arguments + " 2>&1 >/dev/null)", errors), 2 << 8)
            << arguments;
        EXPECT_EQ(errors.rfind("qvhost: " + std::string(word) + "\nusage: qvhost", 0), 0u) << arguments << "\n" << errors;
        errors.clear();
    }
}

// What a command prints is its result: standard output that cannot take it (a full disk) is a failure
// with the system's reason, for every command and the help.
TEST(HostProgram, AStandardOutputThatCannotBeWrittenEndsWithOne) {
    RunDir dir;
    for (const std::string& command : {std::string("'") + QV_HOST_PROGRAM + "' --help", HostCommand("classes"),
                                       HostCommand("props " + dir.File("road.qvx") + " Source1"),
                                       HostCommand("run " + dir.File("road.qvx") + " --seconds 0")}) {
        std::string errors;
        EXPECT_EQ(Shell("(" + command + " 2>&1 >/dev/full)", errors), 1 << 8) << command;
        EXPECT_TRUE(Has(errors, "qvhost: the standard output could not be written: No space left on device\n"))
            << command << "\n" << errors;
    }
}

// Every command refuses a plug-in folder that is not there, or from which nothing loads, before it
// does anything else.
TEST(HostProgram, EveryCommandRefusesAPluginFolderThatLoadsNoPlugin) {
    RunDir dir;
    std::filesystem::create_directories(dir.File("empty"));
    const std::string commands[] = {"classes", "resave " + dir.File("road.qvx") + " " + dir.File("out.qvx"),
                                    "run " + dir.File("road.qvx"), "props " + dir.File("road.qvx") + " Source1"};
    const std::pair<std::string, std::string> folders[] = {
        {dir.File("nonexistent"), "qvhost: no plug-in folder " + dir.File("nonexistent") + ": No such file or directory\n"},
        {dir.File("road.qvx"), "qvhost: no plug-in folder " + dir.File("road.qvx") + ": Not a directory\n"},
        {dir.File("empty"), "qvhost: no plug-in loads from " + dir.File("empty") + ": it holds no plug-in library (*.so)\n"},
    };
    for (const std::string& command : commands) {
        for (const auto& [folder, error] : folders) {
            std::string out;
            EXPECT_EQ(Shell("'" + std::string(QV_HOST_PROGRAM) + "' " + command + " --plugins '" + folder + "'", out), 1 << 8)
                << command;
            EXPECT_EQ(out, error) << command;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.qvx")));
}

// The folders of the files the host writes itself are checked before the run, so a wrong one loses
// nothing of what the run would tell.
TEST(HostRun, TheFoldersOfTheHostsOwnFilesAreCheckedBeforeTheRun) {
    RunDir dir;
    const std::pair<std::string, std::string> cases[] = {
        {"--snapshot " + dir.File("missing/shot.png"),
         "qvhost: cannot write the screenshot " + dir.File("missing/shot.png") + ": its folder " + dir.File("missing/") +
             " does not exist\n"},
        {"--snapshot " + dir.path.string(), "qvhost: cannot write the screenshot " + dir.path.string() + ": it is a folder\n"},
        {"--print " + dir.File("missing/chart.pdf"),
         "qvhost: cannot print to " + dir.File("missing/chart.pdf") + ": its folder " + dir.File("missing/") +
             " does not exist\n"},
        {"--save " + dir.File("missing/out.qvx"),
         "qvhost: Cannot write project " + dir.File("missing/out.qvx") + ": its folder " + dir.File("missing/") +
             " does not exist\n"},
    };
    for (const auto& [arguments, error] : cases) {
        std::string out;
        EXPECT_EQ(Host("run " + dir.File("road.qvx") + " --seconds 5 --set Source1.Actions=Start " + arguments, out), 1 << 8)
            << arguments;
        EXPECT_EQ(out, error) << arguments;
    }
    // A folder the user may not write to, for a user who is not root.
    std::filesystem::create_directories(dir.File("locked"));
    std::filesystem::permissions(dir.path, std::filesystem::perms::all);
    std::filesystem::permissions(dir.File("locked"), std::filesystem::perms(0555));
    EXPECT_TRUE(AsUnprivilegedUser([&] {
        std::string out;
        const int status = Host("run " + dir.File("road.qvx") + " --seconds 0 --snapshot " + dir.File("locked/shot.png"), out);
        return status == 1 << 8 && out == "qvhost: cannot write the screenshot " + dir.File("locked/shot.png") +
                                              ": its folder " + dir.File("locked/") +
                                              " takes no new file: Permission denied\n";
    }));
    // A file there that the user may write is saved in place, as the one writer saves it.
    {
        std::ofstream(dir.File("locked/out.qvx")) << "earlier";
    }
    std::filesystem::permissions(dir.File("locked/out.qvx"), std::filesystem::perms(0666));
    EXPECT_TRUE(AsUnprivilegedUser([&] {
        std::string out;
        return Host("run " + dir.File("road.qvx") + " --seconds 0 --save " + dir.File("locked/out.qvx"), out) == 0;
    }));
    std::ifstream saved(dir.File("locked/out.qvx"));
    const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(text.starts_with("object")) << text.substr(0, 40);
}

// The oscilloscope's cursor positions follow its cursors, and the analog-input panel's counts and
// position are what its module tells: an assignment of one is refused before the run. A write the
// panel takes but does not keep is a warning with the value written and the one read back, and the
// run goes on; one it will not keep at all is refused with its range. A write that sets something off
// is none: an action reads back as the one taken.
TEST(HostRun, AReadOnlyPropertyIsRefusedAndAnIgnoredWriteIsWarnedOf) {
    TRunFolder dir;
    std::string out, errors;
    for (const char* property : {"Scope.Cursor1XPos", "Scope.Cursor2YPos", "AnalogIn.NrOfCGLChannels",
                                 "AnalogIn.NrOfDigitalInputAD", "AnalogIn.DIOPositionAD"}) {
        const std::string set = std::string(property) + "=1";
        EXPECT_EQ(RunMain(dir, "--seconds 0 --set " + set, out, errors), 1);
        EXPECT_EQ(errors, "qvhost: \"" + set + "\" cannot be written: " + (std::strchr(property, '.') + 1) +
                              " is read only\n");
    }
    const std::pair<const char*, const char*> refused[] = {
        {"Scope.YAxisScale1=-1", "a scale is above 0"},
        {"Scope.YAxisScale2=0", "a scale is above 0"},
        {"Scope.ActiveBand=0", "the first band is 1"},
        {"Scope.ActiveBand=-3", "the first band is 1"},
    };
    for (const auto& [set, why] : refused) {
        EXPECT_EQ(RunMain(dir, std::string("--seconds 0 --set ") + set, out, errors), 1) << set;
        EXPECT_EQ(errors, std::string("qvhost: \"") + set + "\" was refused: " + why + "\n") << set;
    }
    const std::pair<const char*, const char*> ignored[] = {
        {"Scope.PreTrigger=150", "PreTrigger reads 0 after 150 was written"},
        {"Scope.TriggerBufferSize=2", "TriggerBufferSize reads 512 after 2 was written"},
        {"Scope.TriggerChannel=99", "TriggerChannel reads 0 after 99 was written"},
        {"Scope.TriggerType=Positive", nullptr},  // kept: no warning
        {"Scope.YAxisScale1=50", nullptr},
        {"Scope.ActiveBand=4", nullptr},
        {"Scope.YAxisVisible=None", nullptr},
        {"Scope.BandColor=clRed", nullptr},
        {"AnalogIn.Actions=Start", nullptr},
    };
    std::string sets;
    for (const auto& [set, warning] : ignored) sets += std::string(" --set '") + set + "'";
    EXPECT_EQ(RunMain(dir, "--seconds 0" + sets, out, errors), 0) << errors;
    size_t warnings = 0;
    for (const auto& [set, warning] : ignored) {
        if (!warning) continue;
        ++warnings;
        EXPECT_TRUE(Has(errors, std::string("qvhost: warning: \"") + set + "\" was taken, but " + warning + "\n")) << errors;
    }
    EXPECT_EQ(Occurrences(errors, "qvhost: warning: "), warnings) << errors;
    // A button's click on the operator example.
    std::ofstream(dir.File("main.qvx"), std::ios::binary)
        << ReadText((std::filesystem::path(QV_MAIN_PROJECT).parent_path() / "operator.qvx").string());
    EXPECT_EQ(RunMain(dir, "--seconds 0 --set Acquisition.Actions=Click", out, errors), 0) << errors;
    EXPECT_EQ(errors, "");
}

// Headless nobody answers the property page that ShowPropertypage opens: it counts as a dialog left
// unanswered, is cancelled, and the next one opens as the first did.
TEST(HostRun, APropertyPageOpenedHeadlessCountsAsUnanswered) {
    TRunFolder dir;
    std::string out, errors;
    EXPECT_EQ(RunMain(dir, "--seconds 0 --set Scope.ShowPropertypage=True --set Scope.ShowPropertypage=True "
                           "--set AnalogIn.ShowPropertypage=True",
                      out, errors),
              4)
        << errors;
    EXPECT_EQ(Occurrences(errors, "\" was not answered and counts as cancelled; headless, a page is answered by --set of "
                                  "the properties it sets\n"),
              3u)
        << errors;
    EXPECT_EQ(Occurrences(errors, "qvhost: Scope: \""), 2u) << errors;
    EXPECT_EQ(Occurrences(errors, "qvhost: AnalogIn: \""), 1u) << errors;
    EXPECT_FALSE(Has(errors, "refused")) << errors;
}

// Each assignment is written through the property of its name when it is written, also after one
// before it made the oscilloscope register its curves' and bands' properties anew; --save keeps what
// the run set in the project, which reads back with the values set.
TEST(HostRun, AssignmentsOfDynamicPropertiesAreAllTakenAndSaveKeepsThem) {
    TRunFolder dir;
    std::string out, errors;
    ASSERT_EQ(RunMain(dir,
                      "--seconds 0.3 --set Scope.YAxisVisible1=False --set Scope.YAxisVisible2=False"
                      " --set Scope.TriggerBufferSize=1024 --set Scope.YAxisOffset1=5 --at 0.1 --set Scope.YAxisVisible4=False"
                      " --finally Scope.FileName=gain1.5 --save saved.qvx",
                      out, errors),
              0)
        << errors;
    // The name keeps its dot; that the data file drops its extension is told.
    EXPECT_EQ(errors, "qvhost: warning: \"Scope.FileName=gain1.5\" was taken: the FileName \"gain1.5\" saves as "
                      "\"gain1.rvx\": its extension \".5\" gives way to \".rvx\"\n");
    EXPECT_TRUE(Has(out, "\nwrote " + dir.File("saved.qvx") + "\n")) << out;
    const std::string saved = ReadText(dir.File("saved.qvx"));
    for (const char* kept : {"'Visible.0=0'", "'Visible.1=0'", "'Visible.2=1'", "'Visible.3=0'", "FileName = 'gain1.5'",
                             "TriggerBufferSize = 1024"})
        EXPECT_TRUE(Has(saved, kept)) << kept << "\n" << saved;
    THostChild listing({"props", "saved.qvx", "Scope"}, "", dir.File("props.txt"), dir.File("props-errors.txt"),
                       dir.Path.string());
    ASSERT_EQ(listing.Wait(-1), 0) << listing.Errors();
    const std::string props = ReadText(dir.File("props.txt"));
    for (const char* line : {"\nFileName\tstring\t\tgain1.5\n", "\nTriggerBufferSize\tinteger\t\t1024\n",
                             "\nYAxisVisible1\tboolean\t\tFalse\n", "\nYAxisVisible3\tboolean\t\tTrue\n"})
        EXPECT_TRUE(Has(props, line)) << line << props;
}

// The report names every file the run wrote by its absolute name: the capture with its side-car and
// text copy, the print, the screenshot and the project.
TEST(HostRun, EveryFileTheRunWroteIsListed) {
    TRunFolder dir;
    std::string text = ReadText(dir.File("main.qvx"));
    const std::string name = "      FileName = 'MainRoad'";
    ASSERT_TRUE(Has(text, name));
    text.insert(text.find(name), "      SaveAsAscii = True\n      SaveMethod = hvkSaveUseName\n");
    std::ofstream(dir.File("main.qvx"), std::ios::binary) << text;
    std::string out, errors;
    ASSERT_EQ(RunMain(dir,
                      "--seconds 1 --set AnalogIn.Actions=Start --finally AnalogIn.Actions=Stop --finally "
                      "'Scope.Actions=Save buffer' --at 0.9 --press 'Scope|Print' --print chart.pdf --snapshot shot.png "
                      "--save saved.qvx",
                      out, errors),
              0)
        << errors;
    std::string written;
    for (const char* file : {"chart.pdf", "MainRoad.rvx.Description", "MainRoad.rvx", "MainRoad.txt", "shot.png", "saved.qvx"})
        written += "wrote " + dir.File(file) + "\n";
    EXPECT_TRUE(Has(out, written)) << out;
    EXPECT_EQ(Occurrences(out, "wrote "), 6u) << out;
}

// An output of the run that is the project, a plug-in, the board file or another output (by another
// name: a hard link, a symbolic link) is refused before anything runs, and the project stays.
TEST(HostRun, AnOutputThatWouldOverwriteWhatTheRunUsesOrAnotherOutputIsRefusedBeforeTheRun) {
    TRunFolder dir;
    const std::string project = ReadText(dir.File("main.qvx"));
    ASSERT_EQ(::link(dir.File("main.qvx").c_str(), dir.File("alias.png").c_str()), 0);
    ASSERT_EQ(::symlink(QV_SCOPE_PLUGIN, dir.File("plugin.pdf").c_str()), 0);
    std::ofstream(dir.File("boards.ini")) << "[Board:Other]\nDriver=OTH\nAD=1\n";
    ::setenv("QV_BOARD_FILE", dir.File("boards.ini").c_str(), 1);
    const std::pair<std::string, std::string> cases[] = {
        {"--snapshot main.qvx", "the screenshot main.qvx would overwrite the open project " + dir.File("main.qvx")},
        {"--snapshot alias.png", "the screenshot alias.png would overwrite the open project " + dir.File("main.qvx")},
        {"--save ./main.qvx", "the saved project ./main.qvx would overwrite the open project " + dir.File("main.qvx")},
        {"--print plugin.pdf", "the print " + dir.File("plugin.pdf") + " would overwrite the plug-in "},
        {"--save boards.ini", "the saved project boards.ini would overwrite the board file " + dir.File("boards.ini")},
        {"--snapshot x.png --save x.png", "the saved project x.png would overwrite the screenshot x.png"},
        {"--print a.pdf --print ./a.pdf", "the print " + dir.File("a.pdf") + " would overwrite the print " +
                                              dir.File("a.pdf")},
    };
    for (const auto& [arguments, message] : cases) {
        std::string out, errors;
        EXPECT_EQ(RunMain(dir, "--seconds 0 " + arguments, out, errors), 1) << arguments;
        EXPECT_TRUE(Has(errors, "qvhost: " + message)) << errors;
        EXPECT_FALSE(Has(out, "ran ")) << out;
        EXPECT_EQ(ReadText(dir.File("main.qvx")), project);
        EXPECT_FALSE(std::filesystem::exists(dir.File("x.png")));
    }
    ::unsetenv("QV_BOARD_FILE");
}

// The saved project is read back: an assignment that it does not hold (the oscilloscope's view
// settings are not stored) is a warning that names it; one it holds, and an action, are not.
TEST(HostRun, SaveWarnsOfEachAssignmentTheSavedProjectDoesNotHold) {
    TRunFolder dir;
    std::string out, errors;
    ASSERT_EQ(RunMain(dir,
                      "--seconds 0.3 --set AnalogIn.Actions=Start --set Scope.TriggerBufferSize=1024"
                      " --set Scope.YAxisOffset1=0.5 --at 0.1 --set Scope.XAxisMax=0.25 --finally Scope.DisplayHold=True"
                      " --save saved.qvx",
                      out, errors),
              0)
        << errors;
    for (const char* set : {"Scope.YAxisOffset1=0.5", "Scope.XAxisMax=0.25", "Scope.DisplayHold=True"})
        EXPECT_TRUE(Has(errors, std::string("qvhost: warning: \"") + set + "\" is not held by the saved project saved.qvx: "))
            << set << "\n" << errors;
    EXPECT_FALSE(Has(errors, "TriggerBufferSize")) << errors;
    EXPECT_FALSE(Has(errors, "Actions")) << errors;
    EXPECT_TRUE(Has(ReadText(dir.File("saved.qvx")), "TriggerBufferSize = 1024"));
}

// Answers that no dialog asked for are told, each by its option and value, and end the run with the
// exit code of a dialog left unanswered: the script that named them learns that they did nothing.
TEST(HostRun, AnAnswerNoDialogAskedForIsToldAndEndsTheRunWithFour) {
    RunDir dir;
    std::string out;
    EXPECT_EQ(Host("run " + dir.File("road.qvx") + " --seconds 0 --file " + dir.File("run1.rvx") + " --print " +
                       dir.File("p.pdf") + " --answer Yes --answer No",
                   out),
              4 << 8)
        << out;
    for (const std::string& told : {"--file " + dir.File("run1.rvx") + ": not used: no file dialog asked for it",
                                    "--print " + dir.File("p.pdf") + ": not used: no print dialog asked for it",
                                    std::string("--answer Yes: not used: no question asked for it"),
                                    std::string("--answer No: not used: no question asked for it")})
        EXPECT_TRUE(Has(out, "qvhost: " + told + "\n")) << told << "\n" << out;
    // The run went to its end, however long the machine took for it.
    EXPECT_TRUE(std::regex_search(out, std::regex(R"((^|\n)ran \d+\.\d s\n)"))) << out;
    EXPECT_FALSE(Has(out, "error: ")) << out;
}

// A run that an error cuts short is finished as at its end: its Finally assignments, the screenshot and
// the save are done, the summary is printed with every file written, the steps it cut off are told,
// and the program ends with 1.
TEST(HostRun, ARunAnErrorCutsShortIsFinishedAndReported) {
    RunDir dir;
    std::string out;
    EXPECT_EQ(Host("run " + dir.File("road.qvx") + " --seconds 60 --set Source1.Trouble=3 --at 0.1 --set "
                       "Source1.Actions=Start --at 0.3 --set Source1.BlockSize=20 --finally Source1.BlockSize=30 "
                       "--snapshot " + dir.File("shot.png") + " --save " + dir.File("out.qvx"),
                   out),
              1 << 8)
        << out;
    EXPECT_TRUE(Has(out, "qvhost: \"Source1.Actions=Start\" was refused: no clock\n")) << out;
    EXPECT_TRUE(Has(out, "\nerror: \"Source1.Actions=Start\" was refused: no clock\n")) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex(R"(qvhost: warning: "set Source1\.BlockSize=20" at 0\.30 s was not )"
                                                  R"(done: an error ended the run at \d+\.\d\d s\n)")))
        << out;
    EXPECT_TRUE(Has(out, "\nwrote " + dir.File("shot.png") + "\nwrote " + dir.File("out.qvx") + "\n")) << out;
    EXPECT_TRUE(Has(ReadText(dir.File("out.qvx")), "BlockSize = 30")) << ReadText(dir.File("out.qvx"));
    // Cut short: before its 60 s, however busy the machine.
    const double ran = Seconds(out, R"(\nran (\d+\.\d) s\n)");
    EXPECT_GE(ran, 0.0) << out;
    EXPECT_LT(ran, 60.0) << out;
}

// The steps that a quit of the application cut off are told.
TEST(HostRun, StepsAQuitCutOffAreTold) {
    TRunFolder dir;
    std::ofstream(dir.File("main.qvx"), std::ios::binary) << QuitProject();
    std::string out, errors;
    EXPECT_EQ(RunMain(dir, "--seconds 60 --at 0.1 --set Quit.Actions=Quit --at 50 --set Quit.Actions=None", out, errors), 0)
        << errors;
    EXPECT_TRUE(std::regex_search(errors, std::regex(R"(^qvhost: warning: "set Quit\.Actions=None" at 50\.00 s was not )"
                                                     R"(done: the application quit at \d+\.\d\d s\n$)")))
        << errors;
}

// A skipped stretch of blocks (lost data) ends the run with an exit code of its own, after the other
// kinds of trouble.
TEST(HostRun, LostDataEndsTheRunWithFive) {
    RunDir dir;
    std::string out;
    EXPECT_EQ(Host("run " + dir.File("road.qvx") + " --seconds 60 --set Source1.Trouble=Skipped "
                       "--set Source1.TroubleAfter=2 --set Source1.QuitAfter=3 --set Source1.Actions=Start",
                   out),
              5 << 8)
        << out;
    EXPECT_TRUE(std::regex_search(out, std::regex(R"(\nlost data: Source1: at \d+\.\d\d s: skipped 1\.50 s of blocks after a stall\n)")))
        << out;
    EXPECT_TRUE(std::regex_search(out, std::regex(R"((^|\n)qvhost: lost data: Source1: at \d+\.\d\d s: skipped 1\.50 s)"))) << out;
    TQvRunSummary summary;
    summary.Lost.push_back("Source1: skipped");
    EXPECT_EQ(RunExitCode(summary), RunExitLostData);
    summary.Messages.push_back({"Scope1", "Cannot create file"});
    EXPECT_EQ(RunExitCode(summary), RunExitPanelMessage);
    summary.Signal = SIGTERM;
    EXPECT_EQ(RunExitCode(summary), 143);
    summary.Errors.push_back("refused");
    EXPECT_EQ(RunExitCode(summary), RunExitError);
}

namespace {
// The host program started on the folder's main worksheet with these arguments, its outputs into the
// folder's out.txt and errors.txt; its pid.
pid_t StartMain(const TRunFolder& Dir, const std::vector<std::string>& Arguments) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (chdir(Dir.Path.c_str()) != 0 || !std::freopen("out.txt", "w", stdout) || !std::freopen("errors.txt", "w", stderr))
        _exit(127);
    std::vector<std::string> words{QV_HOST_PROGRAM, "run", "main.qvx", "--plugins", QV_PLUGIN_DIR};
    words.insert(words.end(), Arguments.begin(), Arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}
}  // namespace

// A first SIGINT or SIGTERM ends the run as its time running out would: the Finally assignments, the
// screenshot, the summary with the files written so far, and the exit code 128 + the signal.
TEST(HostRun, AnInterruptedRunIsFinishedAndReported) {
    for (const int signal : {SIGINT, SIGTERM}) {
        TRunFolder dir;
        std::string text = ReadText(dir.File("main.qvx"));
        const std::string name = "      FileName = 'MainRoad'";
        ASSERT_TRUE(Has(text, name));
        text.insert(text.find(name), "      SaveMethod = hvkSaveUseName\n");
        std::ofstream(dir.File("main.qvx"), std::ios::binary) << text;
        const pid_t pid = StartMain(dir, {"--seconds", "600", "--set", "AnalogIn.ClockFrequency=5000", "--set",
                                          "AnalogIn.Actions=Start", "--at", "2", "--set", "Scope.Actions=Save buffer",
                                          "--finally", "AnalogIn.Actions=Stop", "--snapshot", "shot.png"});
        ASSERT_GT(pid, 0);
        // The capture is saved inside the run's loop, whose signals are the run's own; a run that never
        // saves is ended and fails the case.
        for (int i = 0; i < 3000 && !std::filesystem::exists(dir.File("MainRoad.rvx")); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!std::filesystem::exists(dir.File("MainRoad.rvx"))) kill(pid, SIGKILL);
        ASSERT_TRUE(std::filesystem::exists(dir.File("MainRoad.rvx"))) << ReadText(dir.File("errors.txt"));
        ASSERT_EQ(kill(pid, signal), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << signal;
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
        const std::string out = ReadText(dir.File("out.txt")), errors = ReadText(dir.File("errors.txt"));
        const std::string named = signal == SIGINT ? "SIGINT" : "SIGTERM";
        EXPECT_TRUE(Has(errors, "qvhost: " + named + " at ")) << errors;
        EXPECT_TRUE(Has(out, "\nwrote " + dir.File("MainRoad.rvx") + "\n")) << out;
        EXPECT_TRUE(Has(out, "\nwrote " + dir.File("shot.png") + "\n")) << out;
        EXPECT_TRUE(std::regex_search(out, std::regex(R"(\nAnalogIn: \d+ blocks)"))) << out;
    }
}

// A first SIGINT, SIGTERM or SIGHUP at any moment ends the run as in its loop: while the project loads
// (the run's time never begins), during the run, during a Finally assignment (the later ones are still
// done) and during the save. The summary tells the signal and when it came and lists every file
// written, and the program ends with 128 + the signal. The test source raises each signal itself, at
// its moment.
TEST(HostRun, ASignalAtAnyMomentEndsTheRunAsInItsLoopAndIsTold) {
    const struct {
        const char* Source;  // the test source's stored lines besides its block size
        const char* Arguments;
        int Signal;
        const char* Told;  // after "NAME", the rest of the line
    } moments[] = {
        {"RaiseOnLoad = 15", "--seconds 600 --set Source1.Actions=Start", SIGTERM,
         " before the run began: the run ended before its time, and was finished as at its end"},
        {"", "--seconds 600 --set Source1.Actions=Start --at 0.1 --set Source1.Raise=1", SIGHUP,
         R"( at \d+\.\d\d s: the run ended before its time, and was finished as at its end)"},
        {"", "--seconds 0 --finally Source1.Raise=2 --finally Source1.BlockSize=30", SIGINT,
         R"( at \d+\.\d\d s, while the run was finished: its finish went on to its end)"},
        {"RaiseOnSave = 15", "--seconds 0 --set Source1.BlockSize=30", SIGTERM,
         R"( at \d+\.\d\d s, while the run was finished: its finish went on to its end)"},
    };
    for (const auto& m : moments) {
        SCOPED_TRACE(m.Arguments);
        RunDir dir;
        std::vector<std::string> source{"BlockSize = 50"};
        if (*m.Source) source.push_back(m.Source);
        std::ofstream(dir.File("road.qvx"), std::ios::binary)
            << WorksheetText({{"Source1", "TQvTestSource", source},
                              {"Scope1", "TQvTestScope",
                               {"Left = 10", "Top = 10", "Width = 100", "Height = 80", "MeasureSource = Source1"}}});
        std::string out;
        const int status = Host("run " + dir.File("road.qvx") + " " + m.Arguments + " --snapshot " + dir.File("shot.png") +
                                    " --save " + dir.File("out.qvx"),
                                out);
        ASSERT_TRUE(WIFEXITED(status)) << out;
        EXPECT_EQ(WEXITSTATUS(status), 128 + m.Signal) << out;
        const std::string name = m.Signal == SIGINT ? "SIGINT" : m.Signal == SIGTERM ? "SIGTERM" : "SIGHUP";
        EXPECT_TRUE(std::regex_search(out, std::regex("(^|\n)qvhost: " + name + m.Told + "\n"))) << out;
        EXPECT_TRUE(std::regex_search(out, std::regex("\n" + name + m.Told + "\n"))) << out;
        EXPECT_TRUE(Has(out, "\nwrote " + dir.File("shot.png") + "\nwrote " + dir.File("out.qvx") + "\n")) << out;
        EXPECT_TRUE(std::regex_search(out, std::regex(R"(\nSource1: \d+ blocks)"))) << out;
        if (Has(m.Arguments, "BlockSize=30")) {
            EXPECT_TRUE(Has(ReadText(dir.File("out.qvx")), "BlockSize = 30"));
        }
    }
}

// An action that a disabled panel ignores is taken without effect, and the run tells so.
TEST(HostRun, AnActionADisabledPanelIgnoresIsTold) {
    TRunFolder dir;
    std::ofstream(dir.File("main.qvx"), std::ios::binary)
        << WorksheetText({{"Init", "TQvInitializePanel", {"PanelEnabled = False"}}});
    std::string out, errors;
    EXPECT_EQ(RunMain(dir, "--seconds 0 --set Init.Actions=DoInitialize", out, errors), 0) << errors;
    EXPECT_EQ(errors, "qvhost: warning: \"Init.Actions=DoInitialize\" was taken: Init is disabled and ignores its action\n");
}
