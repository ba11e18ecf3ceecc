// The main example worksheet's captures: a run saves the last capture, which rvx2txt reads back with
// the values the chart showed and the oscilloscope replays; a printout is one page, and the cursors
// read the samples under them. Once inside the host as `qvhost run` runs a project, once through the
// host program itself.
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chart/UHVKCursorObject.h"
#include "chart/UHVKDataObjects.h"
#include "chart/UHVKDrawSurface.h"
#include "chart/UHVKGrafyxUtils.h"
#include "chart/XqYAxis.h"
#include "examples/tests/ExampleWorksheet.h"
#include "host/QvRun.h"
#include "platform/core/fileutils.h"
#include "platform/core/sysutils.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/input.h"
#include "platform/ui/stdctrls.h"
#include "plugins/scope/UQvGrafyx.h"

using namespace examples;

namespace {

// The example copied into a folder of its own, so that what it saves stays out of the sources.
std::string ProjectCopy(const std::string& Folder) {
    const std::filesystem::path dir = std::filesystem::path(ScratchFile(Folder));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(MainExample, dir / "main.qvx");
    return (dir / "main.qvx").string();
}

// The sample I of a data object, pulled as the chart pulls it when it paints.
double Sample(THVKDataObject* Object, uint32_t I) {
    const void* p = nullptr;
    uint32_t from = 0, to = 0;
    int type = 0;
    bool more = false;
    Object->NeedData(nullptr, I, I, p, from, to, type, more);
    return type == 5 ? static_cast<const double*>(p)[I - from] : NAN;
}

// A panel's named property, read through its registry.
double ValueOf(TQvMSSink* Panel, const std::string& Name) {
    TXqPropertyHandle h = 0;
    EXPECT_TRUE(Panel->GetPropertyHandle(Name, h)) << Name;
    Variant v;
    Panel->GetPropertyValue(h, v);
    return v.AsDouble();
}

// The rows of a tab-separated text, each cut into its fields.
std::vector<std::vector<std::string>> Rows(const std::string& Text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(Text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> fields;
        size_t from = 0;
        for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', from)) {
            fields.push_back(line.substr(from, tab - from));
            from = tab + 1;
        }
        if (from < line.size()) fields.push_back(line.substr(from));
        rows.push_back(fields);
    }
    return rows;
}

}  // namespace

// A capture of the running example is saved, read back by rvx2txt with the values the chart shows,
// replayed, printed on one page, and its cursors read the samples under them.
TEST(MainWorksheet, SavesCapturesThatReadBackReplayPrintAndMatchTheCursors) {
    const std::string project = ProjectCopy("capture");
    const std::string folder = ExtractFilePath(project);
    TFormMain host(nullptr);
    LoadProject(&host, project);
    TQvRunOptions run;
    run.Seconds = 1.0;
    run.Sets = {"AnalogIn.Actions=Start", "Scope.SaveMethod=Use name", "Scope.FileName=capture"};
    run.Finally = {"AnalogIn.Actions=Stop", "Scope.Actions=Save buffer"};
    RunProject(&host, run, nullptr);
    auto* scope = Panel<TQvOscilloscope>(host);
    ASSERT_EQ(scope->ChannelDataObjectCount(), 4);
    const std::string capture = folder + "capture.rvx";
    ASSERT_TRUE(std::filesystem::exists(capture));

    // What the chart shows, curve by curve.
    std::vector<std::vector<double>> shown(4);
    for (int k = 0; k < 4; ++k) {
        THVKDataObjectMemoryArray* o = scope->ChannelDataObject(k);
        ASSERT_EQ(o->SampleCount, 512u);
        for (uint32_t i = 0; i < o->SampleCount; ++i) shown[static_cast<size_t>(k)].push_back(Sample(o, i));
    }

    // rvx2txt reads the file back: four channels of 512 samples with the chart's values.
    std::string out;
    const std::string text = folder + "capture.txt";
    ASSERT_EQ(Shell(std::string("'") + RVX2TXT_PATH + "' '" + capture + "' '" + text + "'", out), 0) << out;
    const auto rows = Rows(ReadFile(text));
    ASSERT_EQ(rows.size(), 513u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"\"Time\"", "\"Channel 0\"", "\"Channel 1\"", "\"Channel 2\"",
                                                 "\"Channel 3\""}));
    const TFormatSettings& point = InvariantFormatSettings();
    size_t differing = 0;
    for (size_t i = 0; i < 512; ++i) {
        ASSERT_EQ(rows[i + 1].size(), 5u) << i;
        EXPECT_EQ(rows[i + 1][0], FloatToStr(i * 0.001, point)) << i;
        for (size_t k = 0; k < 4; ++k) differing += rows[i + 1][k + 1] != FloatToStr(shown[k][i], point);
    }
    EXPECT_EQ(differing, 0u);

    // The cursor read-out of cursor 1 is the sample under it.
    host.Show();
    Application->ProcessMessages();
    SimulateClick(scope->Toolbar()->BCursorPanel, mbLeft, TShiftState{ssLeft}, 3, 3);
    Application->ProcessMessages();
    TQvGrafyxUI* chart = scope->Chart();
    const TRect band = chart->BandGet(chart->BandCount() - 1)->BoundingRect;
    const int x = band.Left + band.Width() / 3;
    SimulateMouseDown(chart, mbLeft, TShiftState{ssLeft}, x, band.Bottom + 4);
    SimulateMouseUp(chart, mbLeft, TShiftState{}, x, band.Bottom + 4);
    Application->ProcessMessages();
    THVKCursorObject* cursor = chart->GetCursorObjects(1);
    ASSERT_GE(cursor->SurfaceHandle, 0);
    const THVKSurface* surface = chart->SurfaceGet(cursor->SurfaceHandle);
    THVKDataObject* under = chart->DataObjectGet(surface->DataObjectIndexYt);
    const int index = cursor->CurrentIndex;
    EXPECT_GT(index, 100);
    const double y = Sample(under, static_cast<uint32_t>(index));
    EXPECT_DOUBLE_EQ(ValueOf(scope, "Cursor1YPos"), y);
    EXPECT_DOUBLE_EQ(ValueOf(scope, "Cursor1XPos"), under->XStart + index * under->XStep);
    const int exponent = chart->YAxisGet(surface->YAxisNumber)->EngUnitDecade;
    EXPECT_EQ(scope->CursorPanel()->LY1->Caption(),
              "y = " + FloatToStrF(y / std::pow(10.0, exponent), ffFixed, 7, 3) + " " + HVKEngUnitString(exponent) + "V");
    EXPECT_TRUE(TakeScreenshot(&host, TempFile("main_capture.png")));

    // A printout is one page.
    const std::string pdf = folder + "capture.pdf";
    {
        TModalResponderScope print([&](TCustomForm& form) {
            auto& w = dynamic_cast<TPrintDialogWindow&>(form);
            w.FileEdit->SetText(pdf);
            w.OkButton->Click();
        });
        SimulateClick(scope->Toolbar()->BPrint, mbLeft, TShiftState{ssLeft}, 3, 3);
    }
    const std::string printout = ReadFile(pdf);
    ASSERT_EQ(printout.rfind("%PDF", 0), 0u);
    size_t pages = 0;
    for (size_t at = printout.find("/Type /Page"); at != std::string::npos; at = printout.find("/Type /Page", at + 1))
        pages += printout.compare(at, 12, "/Type /Pages") != 0;
    EXPECT_EQ(pages, 1u);

    // The saved capture replays with the values that were shown.
    TQvRunOptions replay;
    replay.Seconds = 0.0;
    replay.Sets = {"Scope.Actions=Load a data file"};
    replay.Snapshot = TempFile("main_replay.png");
    RunProject(&host, replay, nullptr);
    ASSERT_TRUE(scope->PlayedFileShown());
    THVKDataObjectsRVX* played = scope->PlayedFile();
    ASSERT_EQ(played->GetDataObjectCount(), 4);
    differing = 0;
    for (int k = 0; k < 4; ++k) {
        THVKDataObject* o = played->GetDataObject(static_cast<uint32_t>(k));
        ASSERT_EQ(o->SampleCount, 512u);
        for (uint32_t i = 0; i < 512; ++i) differing += Sample(o, i) != shown[static_cast<size_t>(k)][i];
    }
    EXPECT_EQ(differing, 0u);
}

// The same through the host program: a run that saves, and rvx2txt listing the four channels. A band
// in dB still saves the channels' volts, under their own unit.
TEST(MainWorksheet, TheHostProgramSavesACaptureThatRvx2txtLists) {
    for (const std::string scale : {"", " --set Scope.YAxisScale=dB"}) {
        const std::string project = ProjectCopy("program");
        const std::string folder = ExtractFilePath(project);
        std::string out;
        ASSERT_EQ(Shell(std::string("'") + QV_HOST_PROGRAM + "' run '" + project + "' --plugins '" + QV_PLUGIN_DIR +
                            "' --seconds 1 --set AnalogIn.Actions=Start --set 'Scope.SaveMethod=Use name'"
                            " --set Scope.FileName=capture" + scale + " --finally AnalogIn.Actions=Stop"
                            " --finally 'Scope.Actions=Save buffer' --snapshot '" +
                            folder + "run.png'",
                        out),
                  0)
            << out;
        ASSERT_EQ(Shell(std::string("'") + RVX2TXT_PATH + "' '" + folder + "capture.rvx'", out), 0) << out;
        const auto rows = Rows(out);
        ASSERT_EQ(rows.size(), 5u) << out;
        EXPECT_EQ(rows[0], (std::vector<std::string>{"chunk", "name", "unit", "type", "xchannel", "xindex", "samples",
                                                     "xstart", "xstep", "scale", "offset", "ymin", "ymax"}));
        for (size_t k = 0; k < 4; ++k) {
            const std::vector<std::string>& row = rows[k + 1];
            ASSERT_GE(row.size(), 9u) << out;
            EXPECT_EQ(row[1], "Channel " + std::to_string(k));
            EXPECT_EQ(row[2], "V") << scale;
            EXPECT_EQ(row[4], "0");   // no x channel
            EXPECT_EQ(row[6], "512");  // samples
            EXPECT_EQ(row[8], "0.001");
        }
    }
}

// A save that fails through the host program: the oscilloscope's message goes to the error output and
// the program ends with 4; the folder in the way of the file stays as it was.
TEST(MainWorksheet, TheHostProgramTellsOfAFailedSave) {
    const std::string project = ProjectCopy("failed");
    const std::string folder = ExtractFilePath(project);
    std::filesystem::create_directory(folder + "capture.rvx");
    std::string out;
    EXPECT_EQ(Shell(std::string("'") + QV_HOST_PROGRAM + "' run '" + project + "' --plugins '" + QV_PLUGIN_DIR +
                        "' --seconds 0.5 --set AnalogIn.Actions=Start --set 'Scope.SaveMethod=Use name'"
                        " --set Scope.FileName=capture --finally AnalogIn.Actions=Stop"
                        " --finally 'Scope.Actions=Save buffer'",
                    out),
              4)
        << out;
    // The message names the panel, the file and why (the folder in the way, or no capture yet when the
    // half second held none).
    EXPECT_NE(out.find("qvhost: Scope: Cannot create file: " + folder + "capture.rvx: "), std::string::npos) << out;
    EXPECT_NE(out.find("Scope: "), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::is_directory(folder + "capture.rvx"));
}

// A FileName that cannot name a data file of the project (empty, dots alone before the extension, or
// leading out of the project's folder) is refused with the reason before anything is written; one
// whose ".." parts stay inside is taken.
TEST(MainWorksheet, TheHostProgramRefusesAFileNameThatIsEmptyOrLeadsOutOfTheProjectsFolder) {
    const struct {
        const char* FileName;
        const char* Reason;
    } refused[] = {
        {"", "the FileName is empty; a data file needs a name"},
        {"../outside", "the FileName \"..-outside\" leaves no name before its extension"},  // "/" is kept as "-"
        {".rvx", "the FileName \".rvx\" leaves no name before its extension"},
        {"..\\outside", "the FileName \"..\\outside\" leads out of the project's folder, which holds the data files"},
        {"\\outside", "the FileName \"\\outside\" leads out of the project's folder, which holds the data files"},
        {"data\\..\\..\\outside",
         "the FileName \"data\\..\\..\\outside\" leads out of the project's folder, which holds the data files"},
    };
    for (const auto& c : refused) {
        const std::string project = ProjectCopy("names/project");
        std::string out;
        EXPECT_EQ(Shell(std::string("'") + QV_HOST_PROGRAM + "' run '" + project + "' --plugins '" + QV_PLUGIN_DIR +
                            "' --seconds 0.5 --set AnalogIn.Actions=Start --set 'Scope.SaveMethod=Use name'"
                            " --set 'Scope.FileName=" + c.FileName + "' --finally 'Scope.Actions=Save buffer'",
                        out),
                  4)
            << out;
        EXPECT_NE(out.find(std::string(": ") + c.Reason + "\n"), std::string::npos) << out;
        // Nothing beside the project's folder, and in it nothing but the project.
        std::vector<std::string> written;
        for (const auto& e : std::filesystem::recursive_directory_iterator(ScratchFile("names")))
            written.push_back(e.path().lexically_relative(ScratchFile("names")).string());
        EXPECT_EQ(written, (std::vector<std::string>{"project", "project/main.qvx"})) << c.FileName;
    }
    const std::string project = ProjectCopy("names/project");
    const std::string folder = ExtractFilePath(project);
    std::string out;
    EXPECT_EQ(Shell(std::string("'") + QV_HOST_PROGRAM + "' run '" + project + "' --plugins '" + QV_PLUGIN_DIR +
                        "' --seconds 1 --set AnalogIn.Actions=Start --set 'Scope.SaveMethod=Use name'"
                        " --set 'Scope.FileName=data\\..\\inside' --finally AnalogIn.Actions=Stop"
                        " --finally 'Scope.Actions=Save buffer'",
                    out),
              0)
        << out;
    EXPECT_TRUE(std::filesystem::exists(folder + "inside.rvx")) << out;
}

// The save dialog's answer is the data file's name as it stands: the dialog adds ".rvx" only to a name
// without an extension. A ".txt" answer holds the data file, so its text copy, which would replace it,
// is refused.
TEST(MainWorksheet, TheSaveDialogsAnswerNamesTheDataFileAndNoTextCopyReplacesIt) {
    const struct {
        const char* Answer;
        bool Ascii;
        const char* DataFile;
        int Exit;
    } cases[] = {{"cap", false, "cap.rvx", 0}, {"cap.txt", false, "cap.txt", 0}, {"cap.txt", true, "cap.txt", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Answer) + (c.Ascii ? " with a text copy" : ""));
        const std::string project = ProjectCopy("dialog");
        const std::string folder = ExtractFilePath(project);
        if (c.Ascii) {
            std::string text = ReadFile(project);
            const std::string name = "      FileName = 'MainRoad'";
            ASSERT_NE(text.find(name), std::string::npos);
            text.insert(text.find(name), "      SaveAsAscii = True\n");
            std::ofstream(project, std::ios::binary) << text;
        }
        std::string out;
        EXPECT_EQ(Shell("cd '" + folder + "' && '" + QV_HOST_PROGRAM + "' run main.qvx --plugins '" + QV_PLUGIN_DIR +
                            "' --seconds 1 --set AnalogIn.Actions=Start --finally AnalogIn.Actions=Stop"
                            " --finally 'Scope.Actions=Save buffer' --file " + c.Answer,
                        out),
                  c.Exit)
            << out;
        if (c.Ascii) {
            EXPECT_NE(out.find("qvhost: Scope: Cannot create file: " + folder + "cap.txt: the text copy would "
                               "replace the data file of that name\n"),
                      std::string::npos)
                << out;
        }
        EXPECT_EQ(Shell(std::string("'") + RVX2TXT_PATH + "' '" + folder + c.DataFile + "'", out), 0) << out;
    }
}
