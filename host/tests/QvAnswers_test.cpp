// The panels' dialogs in a headless run, through the host program over the built plug-ins: the main
// worksheet's simulated board and oscilloscope, whose saves, replays and prints go through dialogs.
#include "host/QvAnswers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "host/tests/MainRun.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/graphics.h"
#include "platform/gfx/pngimage.h"

namespace {

// The pixels of a picture in the colour of the main worksheet's first curve.
int RedPixels(const std::string& Png) {
    TPngImage image;
    image.LoadFromFile(Png);
    int red = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) red += image.Canvas()->Pixels(x, y) == clRed;
    return red;
}

// A capture: a second of the simulated board, stopped, then the buffer saved as the arguments say.
const std::string Capture = "--seconds 1 --set AnalogIn.Actions=Start --finally AnalogIn.Actions=Stop"
                            " --finally 'Scope.Actions=Save buffer'";

}  // namespace

// "Show Dialog", the oscilloscope's first save method, saves where the path given answers its dialog;
// a second run replays that capture through the dialog of "Load a data file" and shows its curves.
TEST(HostDialogs, ACaptureSavedThroughTheDialogIsReplayedInASecondRun) {
    TRunFolder dir;
    std::string out, errors;
    // the path given relative to the working folder
    ASSERT_EQ(RunMain(dir, Capture + " --file taken.rvx", out, errors), 0) << errors;
    EXPECT_TRUE(Has(out, ": Scope: \"Oscilloscope save file\" answered with " + dir.File("taken.rvx") + "\n")) << out;
    EXPECT_TRUE(Has(out, "\nwrote " + dir.File("taken.rvx.Description") + "\nwrote " + dir.File("taken.rvx") + "\n"))
        << out;
    EXPECT_EQ(ReadText(dir.File("taken.rvx")).substr(0, 4), "HVKH");

    ASSERT_EQ(RunMain(dir, "--seconds 0.2 --set 'Scope.Actions=Load a data file' --file taken.rvx --snapshot replay.png", out,
                  errors),
              0)
        << errors;
    EXPECT_TRUE(Has(out, ": Scope: \"Oscilloscope load file\" answered with " + dir.File("taken.rvx") + "\n")) << out;
    EXPECT_TRUE(Has(out, "\nwrote " + dir.File("replay.png") + "\n")) << out;
    // the same worksheet without the replay shows no curve, only the legend's line in that colour
    ASSERT_EQ(RunMain(dir, "--seconds 0.2 --snapshot plain.png", out, errors), 0) << errors;
    const int replayed = RedPixels(dir.File("replay.png")), plain = RedPixels(dir.File("plain.png"));
    EXPECT_LT(plain, 100);
    EXPECT_GT(replayed, 500) << plain;
}

// The oscilloscope's print button, pressed as a person would press it, prints its chart into the PDF
// file that answers the print dialog, under a header of the name its page gave it, " - " and the date
// and time.
TEST(HostDialogs, ThePrintButtonPrintsIntoThePdfGiven) {
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "no pdftotext to read the PDF";
    TRunFolder dir;
    std::string project = ReadText(dir.File("main.qvx"));
    const size_t at = project.find("      Caption = 'SampleSource'", project.find("object Scope: TQvOscilloscope"));
    ASSERT_NE(at, std::string::npos);
    project.insert(at, "      ObjectDescription = 'Pressure scope'\r\n");
    std::ofstream(dir.File("main.qvx"), std::ios::binary) << project;
    std::string out, errors;
    // The board stops first: a print holds the loop for as long as the machine takes to draw it, and a
    // board that runs meanwhile may lose blocks.
    ASSERT_EQ(RunMain(dir, "--seconds 1 --set AnalogIn.Actions=Start --at 0.9 --set AnalogIn.Actions=Stop --press "
                           "'Scope|Print' --print chart.pdf",
                      out, errors),
              0)
        << errors;
    EXPECT_TRUE(Has(out, " s: press Scope|Print\n")) << out;
    EXPECT_TRUE(Has(out, ": Scope: \"Print\" answered with " + dir.File("chart.pdf") + "\n")) << out;
    EXPECT_TRUE(Has(out, "\nwrote " + dir.File("chart.pdf") + "\n")) << out;
    ASSERT_EQ(std::system(("pdftotext -layout '" + dir.File("chart.pdf") + "' '" + dir.File("chart.txt") + "'").c_str()), 0);
    const std::string text = ReadText(dir.File("chart.txt"));
    for (const char* legend : {"X: t [s]", "1: Channel 0 [V]", "4: Channel 3 [V]"}) EXPECT_TRUE(Has(text, legend)) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("^Pressure scope - [0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]+:[0-9]{2}")))
        << text;
}

// A dialog that nothing answers, or that does not take its answer, is cancelled and told on the
// error output with its title and panel; the save or replay that did nothing ends the run with 4, as
// one that the oscilloscope tells of by its event does.
TEST(HostDialogs, WhatADialogLeftUndoneIsToldAndEndsTheRunWithFour) {
    TRunFolder dir;
    std::ofstream(dir.File("capture.rvx"), std::ios::binary) << "earlier";
    const std::string useNameWarning =
        Capture + " --set 'Scope.SaveMethod=Use name with overwrite warning' --set Scope.FileName=capture";
    const struct {
        std::string Arguments;
        std::string Error;
    } cases[] = {
        {Capture, "qvhost: Scope: \"Oscilloscope save file\" was not answered and counts as cancelled; --file PATH "
                  "answers it\n"},
        {"--seconds 0 --set 'Scope.Actions=Load a data file'",
         "qvhost: Scope: \"Oscilloscope load file\" was not answered and counts as cancelled; --file PATH answers it\n"},
        // a question with what it asks (the file's path as the question shortens it) and its buttons
        {useNameWarning, "capture.rvx ' already exists! Overwrite existing file?\") was not answered and counts as "
                         "cancelled; --answer BUTTON answers it (\"Yes\", \"No\")\n"},
        {useNameWarning + " --answer Overwrite", "capture.rvx ' already exists! Overwrite existing file?\") has no button "
                                                 "\"Overwrite\" (\"Yes\", \"No\") and counts as cancelled\n"},
        {Capture + " --file nowhere/taken.rvx", "qvhost: Scope: \"Oscilloscope save file\" did not take " +
                                                    dir.File("nowhere/taken.rvx") + ": " + dir.File("nowhere") +
                                                    ": The path does not exist. Check the path and try again.\n"},
        {"--seconds 0 --press 'Scope|Print'",
         "qvhost: Scope: \"Print\" was not answered and counts as cancelled; --print FILE.pdf answers it\n"},
        // no dialog: a data folder that cannot be made, under a file
        {Capture + " --set 'Scope.SaveMethod=Use name' --set 'Scope.FileName=capture.rvx\\sub\\run'",
         "qvhost: Scope: Cannot create directory \"" + dir.File("capture.rvx/sub/") + "\": Not a directory\n"},
        // a folder where a file goes
        {Capture + " --file " + dir.Path.string(),
         "qvhost: Scope: \"Oscilloscope save file\" did not take " + dir.Path.string() + ": it is a folder\n"},
    };
    for (const auto& c : cases) {
        std::string out, errors;
        EXPECT_EQ(RunMain(dir, c.Arguments, out, errors), 4) << c.Arguments << "\n" << errors;
        EXPECT_TRUE(Has(errors, c.Error)) << c.Arguments << "\n" << errors;
        EXPECT_FALSE(Has(out, "\nwrote ")) << out;
        EXPECT_EQ(ReadText(dir.File("capture.rvx")), "earlier");
    }
    // Answered, the question lets the save replace the earlier file, or keeps it as the answer says.
    std::string out, errors;
    ASSERT_EQ(RunMain(dir, useNameWarning + " --answer No", out, errors), 0) << errors;
    EXPECT_TRUE(Has(out, ": Scope: \"Confirm\" (\"File '")) << out;
    EXPECT_TRUE(Has(out, "capture.rvx ' already exists! Overwrite existing file?\") answered No\n")) << out;
    EXPECT_EQ(ReadText(dir.File("capture.rvx")), "earlier");
    ASSERT_EQ(RunMain(dir, useNameWarning + " --answer Yes", out, errors), 0) << errors;
    EXPECT_TRUE(Has(out, "\nwrote " + dir.File("capture.rvx") + "\n")) << out;
    EXPECT_EQ(ReadText(dir.File("capture.rvx")).substr(0, 4), "HVKH");
}

// A press names a button of the panel by its caption or hint; one that is not there ends the program
// before the run, one that a person cannot press (hidden with the toolbar) when its time comes.
TEST(HostDialogs, APressIsOfAButtonAPersonCanPress) {
    TRunFolder dir;
    const std::string project = "--seconds 0.2 ";
    const struct {
        std::string Arguments;
        std::string Error;
    } cases[] = {
        // told with the names that press its buttons
        {"--press 'Scope|Printer'", "qvhost: panel \"Scope\" has no button \"Printer\"; its buttons: \"Axis setup\", "
                                    "\"Autoscale\", \"Capture scale\", \"Default scale\", \"Cursor panel\", \"Print\", "
                                    "\"Hold\", \"Channel visibilities\", \"Scroll forward\", \"Scroll backward\"\n"},
        {"--press Scope", "qvhost: \"Scope\" is not PANEL|BUTTON\n"},
        {"--press 'Nobody|Print'", "qvhost: no panel \"Nobody\" in the project\n"},
        {"--set Scope.ShowToolbar=False --press 'Scope|Hold'", "qvhost: button \"Scope|Hold\" cannot be pressed: it is hidden\n"},
    };
    for (const auto& c : cases) {
        std::string out, errors;
        EXPECT_EQ(RunMain(dir, project + c.Arguments, out, errors), 1) << c.Arguments << "\n" << errors;
        EXPECT_TRUE(Has(errors, c.Error)) << c.Arguments << "\n" << errors;
    }
    // The hold button by its hint: the display holds, and the run goes on.
    std::string out, errors;
    EXPECT_EQ(RunMain(dir, project + "--at 0.1 --press 'Scope|Hold'", out, errors), 0) << errors;
    EXPECT_TRUE(Has(out, " s: press Scope|Hold\n")) << out;
}
