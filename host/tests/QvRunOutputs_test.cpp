#include "host/QvRunOutputs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "framework/XqHostConnection.h"
#include "host/tests/MainRun.h"

namespace {

const char* const BoardText = "[Board:Other]\nDriver=OTH\nAD=1\n";

}  // namespace

// Each file the oscilloscope saves under its own name (the data file, its side-car, its text copy) is
// kept apart from the screenshot, the prints and the saved project before anything runs: the refusal
// names both, and nothing is written.
TEST(RunOutputs, AnOutputOverAFileAPanelSavesUnderItsOwnNameIsRefusedBeforeTheRun) {
    TRunFolder dir;
    // The oscilloscope saves a text copy too (a setting the project stores, no property).
    std::string text = ReadText(dir.File("main.qvx"));
    const std::string name = "      FileName = 'MainRoad'";
    ASSERT_TRUE(Has(text, name));
    text.insert(text.find(name), "      SaveAsAscii = True\n");
    std::ofstream(dir.File("main.qvx"), std::ios::binary) << text;
    const std::string useName = "--set 'Scope.SaveMethod=Use name' ";
    const std::string warned = "--set 'Scope.SaveMethod=Use name with overwrite warning' ";
    const struct {
        std::string Arguments;
        std::string Refusal;
    } cases[] = {
        {useName + "--snapshot MainRoad.rvx",
         "the screenshot MainRoad.rvx would overwrite Scope's save " + dir.File("MainRoad.rvx")},
        {useName + "--save MainRoad.rvx.Description",
         "the saved project MainRoad.rvx.Description would overwrite Scope's save " + dir.File("MainRoad.rvx.Description")},
        {warned + "--print MainRoad.txt",
         "the print " + dir.File("MainRoad.txt") + " would overwrite Scope's save " + dir.File("MainRoad.txt")},
        {useName + "--save MainRoad.rvx",
         "the saved project MainRoad.rvx would overwrite Scope's save " + dir.File("MainRoad.rvx")},
    };
    for (const auto& c : cases) {
        std::string out, errors;
        EXPECT_EQ(RunMain(dir, "--seconds 0 " + c.Arguments, out, errors), 1) << c.Arguments;
        EXPECT_TRUE(Has(errors, "qvhost: " + c.Refusal)) << c.Arguments << "\n" << errors;
        EXPECT_FALSE(Has(out, "ran ")) << out;
        for (const char* file : {"MainRoad.rvx", "MainRoad.rvx.Description", "MainRoad.txt"})
            EXPECT_FALSE(std::filesystem::exists(dir.File(file))) << c.Arguments << ": " << file;
    }
}

// A name decided during the run (a file dialog's answer) is checked when it is decided: a capture over
// the open project, the board file, an output the run is to write or one it wrote is refused with both
// names, and that file stays as it was. The question about replacing a file the run runs on says what
// it is.
TEST(RunOutputs, ACaptureNamedDuringTheRunIsRefusedOverWhatTheRunRunsOnOrWrites) {
    TRunFolder dir;
    const TBoardFileScope boards(dir, BoardText);
    const std::string start = "--seconds 1 --set AnalogIn.Actions=Start ";
    const std::string save = "--finally 'Scope.Actions=Save buffer' ";
    const struct {
        std::string Arguments;
        std::string File;      // the file that stays as it was
        std::string Refusal;   // what the oscilloscope's message says of it
        std::string Question;  // what the overwrite question says, if it asks
    } cases[] = {
        {start + save + "--file main.qvx --answer Yes", "main.qvx",
         "it would overwrite the open project " + dir.File("main.qvx"), "The file already exists. It is the open project."},
        {start + save + "--file boards.ini --answer Yes", "boards.ini",
         "it would overwrite the board file " + dir.File("boards.ini"), "The file already exists. It is the board file."},
        {start + save + "--file shot.png --snapshot shot.png", "", "it would overwrite the screenshot shot.png", ""},
        {start + "--set 'Scope.SaveMethod=Use name' " + save + save, "MainRoad.rvx",
         "it would overwrite " + dir.File("MainRoad.rvx") + ", which this run wrote", ""},
    };
    for (const auto& c : cases) {
        const std::string before = c.File.empty() ? "" : ReadText(dir.File(c.File));
        std::string out, errors;
        EXPECT_EQ(RunMain(dir, c.Arguments, out, errors), 4) << c.Arguments << "\n" << errors;
        EXPECT_TRUE(Has(errors, "Scope: Cannot create file: ")) << errors;
        EXPECT_TRUE(Has(errors, c.Refusal)) << c.Arguments << "\n" << errors;
        if (!c.Question.empty()) EXPECT_TRUE(Has(out, c.Question)) << out;
        // The file kept is the one the run had before the refused save, whatever the run wrote first.
        if (c.File == "MainRoad.rvx") EXPECT_EQ(Occurrences(out, "wrote " + dir.File("MainRoad.rvx") + "\n"), 1u) << out;
        else if (!c.File.empty()) EXPECT_EQ(ReadText(dir.File(c.File)), before) << c.Arguments;
        std::filesystem::remove(dir.File("MainRoad.rvx"));
        std::filesystem::remove(dir.File("MainRoad.rvx.Description"));
    }
}

// The roles the rules give: what the run runs on is named by what it is, any other file has none; a
// headless run's rules refuse, a shown run's leave the choice to the person.
TEST(RunOutputs, TheRulesNameWhatTheRunRunsOnAndRefuseOnlyWhenHeadless) {
    TRunFolder dir;
    const TBoardFileScope boards(dir, BoardText);
    const std::string project = FCurrentProjectPath;
    FCurrentProjectPath = dir.File("main.qvx");
    {
        const TQvOutputRulesScope shown(RunOutputRules({{"the screenshot", dir.File("shot.png")}}, [] {
            return std::vector<std::string>{};
        }, false));
        EXPECT_EQ(OutputFileRole(dir.File("main.qvx")), "the open project");
        EXPECT_EQ(OutputFileRole(dir.File("./boards.ini")), "the board file");
        EXPECT_EQ(OutputFileRole(dir.File("other.rvx")), "");
        EXPECT_EQ(OutputRefusal(dir.File("main.qvx")), "");
        {
            const TQvOutputRulesScope headless(RunOutputRules({{"the screenshot", dir.File("shot.png")}}, [&] {
                return std::vector<std::string>{dir.File("main.qvx")};
            }, true));
            EXPECT_EQ(OutputRefusal(dir.File("shot.png")), "it would overwrite the screenshot " + dir.File("shot.png"));
            EXPECT_EQ(OutputRefusal(dir.File("other.rvx")), "");
        }
        EXPECT_EQ(OutputRefusal(dir.File("shot.png")), "");
    }
    EXPECT_EQ(OutputFileRole(dir.File("main.qvx")), "");
    FCurrentProjectPath = project;
}
