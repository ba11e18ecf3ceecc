#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chart/UHVKDataObjects.h"
#include "chart/UHVKDrawSurface.h"
#include "chart/XqYAxis.h"
#include "framework/ULineRecorderConfirmDlg.h"
#include "framework/XqHostConnection.h"
#include "platform/core/inifiles.h"
#include "platform/core/registry.h"
#include "platform/core/sysutils.h"
#include "platform/core/tests/children.h"
#include "platform/core/tests/scratchfile.h"
#include "platform/core/tests/unprivileged.h"
#include "platform/stream/filer.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/forms.h"
#include "plugins/scope/UQvGrafyx.h"
#include "plugins/scope/UQvGrafyxSideCar.h"
#include "plugins/scope/tests/scopetest.h"
#include "toolkit/HVKDialogBackGroundPanel.h"
#include "toolkit/HVKTransparentControl.h"
#include "toolkit/UHVKTransparentMessageBox.h"
#include "toolkit/UQvOutputGuard.h"
#include "toolkit/UQvZmFolderNotExist.h"

// A save's installs are renames. A test sets the one at which a save stops (At, counted from then on):
// that rename fails, or (in a test's child) the process is killed right after it, as a kill or a power
// loss may stop a save between two installs.
struct {
    int At = 0;
    bool Kill = false;
} RenameStop;

extern "C" int renameat(int FromDir, const char* From, int ToDir, const char* To) noexcept {
    using TRenameAt = int (*)(int, const char*, int, const char*);
    static const auto real = reinterpret_cast<TRenameAt>(dlsym(RTLD_NEXT, "renameat"));
    const bool stop = RenameStop.At > 0 && --RenameStop.At == 0;
    if (stop && !RenameStop.Kill) {
        errno = EIO;
        return -1;
    }
    const int result = real(FromDir, From, ToDir, To);
    if (stop) raise(SIGKILL);
    return result;
}

namespace {
namespace fs = std::filesystem;

// A project folder of its own; FileName values are relative to it.
struct TProject {
    fs::path Dir;
    explicit TProject(const std::string& Name) {
        Dir = ScratchFile("scopefiles_" + Name);
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        fs::permissions(Dir, fs::perms::all);
        FCurrentProjectPath = (Dir / "project.qvx").string();
    }
    ~TProject() {
        FCurrentProjectPath.clear();
        std::error_code e;
        fs::permissions(Dir, fs::perms::all, e);
        fs::remove_all(Dir, e);
    }
    std::string operator/(const std::string& Name) const { return (Dir / Name).string(); }
};

// Answers every message box with its "Ok" and records "caption|text"; a confirmation gets Answer.
struct TBoxes {
    std::vector<std::string> Shown;
    bool Yes = false;
    TModalResponderScope Scope{[this](TCustomForm& form) {
        if (auto* box = dynamic_cast<THVKTransparentMessageBox*>(&form)) {
            Shown.push_back(box->HVKDialogBackGroundPanel1->Caption() + "|" + box->MessageLine1->Caption());
            box->SecondButton->Click();
        } else if (auto* confirm = dynamic_cast<TLineRecorderConfirmDlg*>(&form)) {
            Shown.push_back(confirm->Label1->Caption() + "|" + confirm->Label2->Caption());
            (Yes ? confirm->YesButton : confirm->NoButton)->Click();
        } else {
            form.SetModalResult(mrCancel);
        }
    }};
};

double Ramp(int c, int i) { return 0.5 * c + 0.001 * i; }

// A panel showing channels 1 and 3 with one block of 200 samples shown.
void ShowBlock(TScope& s) {
    s.Scope->SetBypassTrigger(true);
    s.Source->Send({200, 200, 200, 200}, 0, 0.2, Ramp);
}

// A block of other samples than ShowBlock's, so that a save of it makes another data file.
void ShowOtherBlock(TScope& s) {
    s.Source->Send({200, 200, 200, 200}, 0, 0.2, [](int c, int i) { return Ramp(c, i) + 1.0; });
}

std::vector<double> Samples(THVKDataObject* o, size_t n) {
    std::vector<double> v;
    const void* p = nullptr;
    uint32_t from = 0, to = 0;
    int type = 0;
    bool more = false;
    for (uint32_t i = 0; i < n; ++i) {
        o->NeedData(nullptr, i, i, p, from, to, type, more);
        EXPECT_EQ(type, 5);
        v.push_back(static_cast<const double*>(p)[i - from]);
    }
    return v;
}

std::string Read(const std::string& File) {
    std::ifstream in(File);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every file of a folder, hidden ones too, with its content.
std::map<std::string, std::string> Contents(const fs::path& Dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(Dir)) files[e.path().filename().string()] = Read(e.path().string());
    return files;
}

bool Saves(TScope& s) {
    s.Set("Actions", Variant(std::string("SaveBuffer")));
    return true;
}

// A block shown and saved as Name, then that file played.
void PlaySaved(TScope& s, const std::string& Name) {
    ShowBlock(s);
    s.Scope->SetSaveMethod(hvkSaveUseName);
    s.Scope->SetFileName(Name);
    Saves(s);
    s.Set("Actions", Variant(std::string("PLayADataFile")));
}
}  // namespace

TEST(QvOscilloscopeFiles, ASavedCaptureIsReadBackAndReplayedWithItsColours) {
    TProject p("roundtrip");
    TScope s({1, 3});
    s.Scope->SetUseTimeChannel(true);
    ShowBlock(s);
    s.Scope->SetSaveMethod(hvkSaveUseName);
    s.Scope->SetFileName("run");
    s.Scope->SetRVXFileDescription("bench run");
    s.Scope->SetSaveAsAscii(true);
    FormatSettings.DecimalSeparator = ',';
    TBoxes boxes;
    Saves(s);
    EXPECT_EQ(FormatSettings.DecimalSeparator, ',');
    FormatSettings.DecimalSeparator = '.';
    EXPECT_TRUE(boxes.Shown.empty());
    ASSERT_TRUE(fs::exists(p / "run.rvx"));
    EXPECT_EQ(s.Scope->LastFile(), p / "run.rvx");
    for (const char* gone : {"run#0", "run#1", "run#2", "run.rvx.partial", "run.txt.partial"}) {
        EXPECT_FALSE(fs::exists(p / gone)) << gone;
    }
    {
        // The time channel first; the channels refer to it.
        const std::unique_ptr<THVKDataObjectsRVX> file(New<THVKDataObjectsRVX>(p / "run.rvx"));
        ASSERT_EQ(file->GetDataObjectCount(), 3);
        EXPECT_TRUE(file->GetDataObject(0)->IsXChannel);
        for (int k = 0; k < 2; ++k) {
            THVKDataObject* o = file->GetDataObject(static_cast<uint32_t>(k + 1));
            EXPECT_EQ(o->XChannelIndex, 0);
            EXPECT_EQ(o->Name, k == 0 ? "Channel1" : "Channel3");
            const std::vector<double>& shown = s.Scope->DataCopies()[static_cast<size_t>(k)];
            const std::vector<double> read = Samples(o, shown.size());
            ASSERT_EQ(read.size(), shown.size());
            for (size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i], shown[i]) << i;
        }
    }
    const TIniFile sideCar(p / "run.rvx.Description");
    EXPECT_EQ(sideCar.ReadString("Description", "Text", ""), "bench run");
    EXPECT_EQ(sideCar.ReadInteger("Channel Colors", "Number of channels", 0), 2);
    EXPECT_EQ(sideCar.ReadInteger("Channel Colors", "Channel1", 0), static_cast<int>(clPurple));
    const std::string text = Read(p / "run.txt");
    EXPECT_NE(text.find("0.199"), std::string::npos);
    EXPECT_EQ(text.find("0,199"), std::string::npos);

    // Replay: the file's curves in the side-car's colours, until the next live block.
    s.Set("Actions", Variant(std::string("PLayADataFile")));
    ASSERT_TRUE(s.Scope->PlayedFileShown());
    EXPECT_EQ(s.Scope->Chart()->DataObjectCount(), 3);
    EXPECT_EQ(s.Scope->Chart()->DataObjectGet(1)->LineColor, clBlue);
    EXPECT_EQ(s.Scope->Chart()->DataObjectGet(2)->LineColor, clPurple);
    EXPECT_TRUE(s.Has("YAxisVisible3"));
    // Saving what is shown copies the file; onto itself it leaves it whole.
    const auto size = fs::file_size(p / "run.rvx");
    Saves(s);
    EXPECT_EQ(fs::file_size(p / "run.rvx"), size);
    s.Scope->SetFileName("copy");
    Saves(s);
    EXPECT_EQ(fs::file_size(p / "copy.rvx"), size);
    ShowBlock(s);
    EXPECT_FALSE(s.Scope->PlayedFileShown());
    EXPECT_EQ(s.Scope->PlayedFile(), nullptr);
    EXPECT_EQ(s.Scope->ChannelDataObjectCount(), 2);
    EXPECT_TRUE(boxes.Shown.empty());
}

TEST(QvOscilloscopeFiles, NamesFollowTheSaveMethod) {
    TProject p("names");
    TScope s({0, 1});
    ShowBlock(s);
    TBoxes boxes;
    // Created names carry the time; a second save in the same second takes an index.
    s.Scope->SetSaveMethod(hvkSaveCreateName);
    s.Scope->SetFileName("data\\run.rvx");
    const std::time_t before = std::time(nullptr);
    Saves(s);
    Saves(s);
    const bool sameSecond = std::time(nullptr) == before;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(p.Dir / "data")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 4u);
    const std::string first = names[0].substr(0, names[0].size() - 4);
    EXPECT_EQ(first.substr(0, 4), "run_");
    EXPECT_EQ(first.find(':'), std::string::npos);
    // Two saves that straddle a second take two time-stamped names, so only one second pins the index.
    const std::string second = sameSecond ? first + "_1" : names[2].substr(0, names[2].size() - 4);
    EXPECT_EQ(names, (std::vector<std::string>{first + ".rvx", first + ".rvx.Description", second + ".rvx",
                                               second + ".rvx.Description"}));
    EXPECT_NE(second, first);
    // A taken name asks; No writes nothing, not even the description.
    s.Scope->SetSaveMethod(hvkSaveUseNameWarning);
    s.Scope->SetFileName("taken");
    std::ofstream(p / "taken.rvx") << "old";
    Saves(s);
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(boxes.Shown[0], "File '" + p / "taken.rvx" + " ' already exists!|Overwrite existing file?");
    EXPECT_EQ(Read(p / "taken.rvx"), "old");
    EXPECT_FALSE(fs::exists(p / "taken.rvx.Description"));
    boxes.Yes = true;
    Saves(s);
    EXPECT_GT(fs::file_size(p / "taken.rvx"), 3u) << "BOX " << boxes.Shown.back();
    // The writer's own temporaries go; a file that only looks alike stays.
    std::ofstream(p / "odd.#0") << "keep";
    s.Scope->SaveBuffer(p / "odd.data");
    EXPECT_TRUE(fs::exists(p / "odd.data"));
    EXPECT_FALSE(fs::exists(p / "odd#0"));
    EXPECT_FALSE(fs::exists(p / "odd#1"));
    EXPECT_TRUE(fs::exists(p / "odd.#0"));
    EXPECT_EQ(boxes.Shown.size(), 2u) << boxes.Shown.back();
}

// A name is checked as the save decides it: where the rules in force refuse the data file, its side-car
// or its text copy, the save writes none of them and its message gives the refusal. Without a refusal
// the files it names are its own saved files under "Use name".
TEST(QvOscilloscopeFiles, ASaveTheRulesRefuseForAnyOfItsFilesWritesNone) {
    TProject p("refused");
    TBoxes boxes;
    TScope s({0, 1});
    ShowBlock(s);
    s.Scope->SetSaveMethod(hvkSaveUseName);
    s.Scope->SetFileName("cap");
    s.Scope->SetSaveAsAscii(true);
    const std::vector<std::string> files{p / "cap.rvx", p / "cap.rvx.Description", p / "cap.txt"};
    EXPECT_EQ(s.Scope->OwnSavedFiles(), files);
    for (const std::string& refused : files) {
        TQvOutputRules rules;
        rules.Refusal = [&](const std::string& File) { return File == refused ? "it is kept" : std::string(); };
        const TQvOutputRulesScope scope(rules);
        boxes.Shown.clear();
        Saves(s);
        EXPECT_EQ(Contents(p.Dir), (std::map<std::string, std::string>{})) << refused;
        ASSERT_EQ(boxes.Shown.size(), 1u) << refused;
        EXPECT_EQ(boxes.Shown[0], "Scope1 : Cannot create file|" + refused + ": it is kept");
    }
    boxes.Shown.clear();
    Saves(s);
    EXPECT_TRUE(boxes.Shown.empty()) << boxes.Shown.front();
    EXPECT_EQ(Contents(p.Dir).size(), 3u);
    // The dialog's name is none of its own.
    s.Scope->SetSaveMethod(hvkSaveShowDialog);
    EXPECT_TRUE(s.Scope->OwnSavedFiles().empty());
}

// The question before a save replaces a file that the program runs on says what the file is.
TEST(QvOscilloscopeFiles, TheOverwriteQuestionNamesAFileTheProgramRunsOn) {
    TProject p("role");
    TBoxes boxes;
    TScope s({0});
    ShowBlock(s);
    s.Scope->SetSaveMethod(hvkSaveUseNameWarning);
    s.Scope->SetFileName("kept");
    std::ofstream(p / "kept.rvx") << "old";
    TQvOutputRules rules;
    rules.Role = [&](const std::string& File) { return File == p / "kept.rvx" ? "the board file" : std::string(); };
    const TQvOutputRulesScope scope(rules);
    Saves(s);
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(boxes.Shown[0],
              "File '" + p / "kept.rvx" + " ' already exists!|It is the board file. Overwrite existing file?");
    EXPECT_EQ(Read(p / "kept.rvx"), "old");
}

TEST(QvOscilloscopeFiles, AFailedSaveShowsItsMessageAndKeepsTheCapture) {
    TProject p("fail");
    TBoxes boxes;
    {
        // Nothing shown yet: nothing to write.
        TScope s({0, 1});
        s.Scope->SetSaveMethod(hvkSaveUseName);
        s.Scope->SetFileName("empty");
        s.Scope->SetObjectDescription("Inlet pressure");
        Saves(s);
        EXPECT_EQ(boxes.Shown, (std::vector<std::string>{"Inlet pressure : Cannot create file|" + p / "empty.rvx" + ": no capture covers every curve yet"}));
        EXPECT_FALSE(fs::exists(p / "empty.rvx"));
        EXPECT_FALSE(fs::exists(p / "empty.rvx.Description"));
    }
    TScope s({0, 1});
    ShowBlock(s);
    s.Scope->SetSaveMethod(hvkSaveUseName);
    // A name taken by a folder.
    fs::create_directories(p.Dir / "busy.rvx");
    boxes.Shown.clear();
    s.Scope->SetFileName("busy");
    s.Scope->SetObjectDescription("Inlet pressure");
    Saves(s);
    EXPECT_EQ(boxes.Shown,
              (std::vector<std::string>{"Inlet pressure : Cannot create file|" + p / "busy.rvx" + ": Is a directory"}));
    EXPECT_FALSE(fs::exists(p / "busy.rvx.partial"));
    // A folder that cannot be made.
    fs::create_directories(p.Dir / "locked");
    fs::permissions(p.Dir / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
    fs::permissions(p.Dir, fs::perms::all);
    s.Scope->SetFileName("locked\\sub\\run");
    s.Events.clear();
    EXPECT_TRUE(AsUnprivilegedUser([&] {
        Saves(s);
        return s.Count("CantWrite") == 1 && !fs::exists(p.Dir / "locked" / "sub");
    }));
    // A folder that refuses the file, and a disk that fills up: the message, no file, and the
    // capture can still be saved afterwards.
    s.Scope->SetFileName("locked\\run");
    EXPECT_TRUE(AsUnprivilegedUser([&] {
        boxes.Shown.clear();
        Saves(s);
        return boxes.Shown.size() == 1 && !fs::exists(p.Dir / "locked" / "run.rvx");
    }));
    s.Scope->SetFileName("full");
    EXPECT_TRUE(AsUnprivilegedUser([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        boxes.Shown.clear();
        Saves(s);
        return boxes.Shown.size() == 1 && !fs::exists(p / "full.rvx") && !fs::exists(p / "full.rvx.partial");
    }));
    boxes.Shown.clear();
    Saves(s);
    EXPECT_TRUE(boxes.Shown.empty());
    EXPECT_TRUE(fs::exists(p / "full.rvx"));
}

// A channel that came without samples (a collector's missing source, an inhibited entry) is left out
// of the data file, whose chunks each hold a sample, and of its side-car's colours, and the save tells
// it; a capture without any sample is no data file: nothing is written, and the save says why.
TEST(QvOscilloscopeFiles, ChannelsWithoutSamplesAreLeftOutAndACaptureOfNoneIsNotSaved) {
    TProject p("nosamples");
    const struct {
        std::vector<int> Counts;  // of the source's channels 0 to 3; channels 0, 1 and 2 shown
        bool TimeChannel;
        std::vector<std::string> Chunks;  // none: no file
        std::vector<TColor> Colors;
        std::string Box;
    } cases[] = {
        {{200, 0, 200, 200}, false, {"Channel0", "Channel2"}, {clRed, clGreen},
         "Scope1 : Channels without samples|" + p / "c.rvx" + ": \"Channel1\" came without samples and are not in it"},
        {{200, 0, 0, 200}, true, {"Time channel", "Channel0"}, {clRed},
         "Scope1 : Channels without samples|" + p / "c.rvx" + ": \"Channel1\", \"Channel2\" came without samples and "
                                                              "are not in it"},
        {{0, 0, 0, 200}, false, {}, {}, "Scope1 : Cannot create file|" + p / "c.rvx" + ": the capture holds no sample"},
        {{200, 200, 200, 200}, false, {"Channel0", "Channel1", "Channel2"}, {clRed, clBlue, clGreen}, ""},
    };
    for (const auto& c : cases) {
        fs::remove(p / "c.rvx");
        fs::remove(p / "c.rvx.Description");
        TBoxes boxes;
        TScope s({0, 1, 2});
        s.Scope->SetUseTimeChannel(c.TimeChannel);
        s.Scope->SetBypassTrigger(true);
        s.Source->Send(c.Counts, 0, 0.2, Ramp);
        s.Scope->SetSaveMethod(hvkSaveUseName);
        s.Scope->SetFileName("c");
        Saves(s);
        EXPECT_EQ(boxes.Shown, c.Box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Box});
        if (c.Chunks.empty()) {
            EXPECT_FALSE(fs::exists(p / "c.rvx"));
            EXPECT_FALSE(fs::exists(p / "c.rvx.Description"));
            continue;
        }
        const std::unique_ptr<THVKDataObjectsRVX> file(New<THVKDataObjectsRVX>(p / "c.rvx"));
        std::vector<std::string> chunks;
        for (int k = 0; k < file->GetDataObjectCount(); ++k) {
            chunks.push_back(file->GetDataObject(static_cast<uint32_t>(k))->Name);
            EXPECT_EQ(file->GetDataObject(static_cast<uint32_t>(k))->SampleCount, 200u);
        }
        EXPECT_EQ(chunks, c.Chunks);
        const TIniFile sideCar(p / "c.rvx.Description");
        ASSERT_EQ(sideCar.ReadInteger("Channel Colors", "Number of channels", 0), static_cast<int>(c.Colors.size()));
        for (size_t k = 0; k < c.Colors.size(); ++k)
            EXPECT_EQ(sideCar.ReadInteger("Channel Colors", "Channel" + std::to_string(k), 0), static_cast<int>(c.Colors[k]));
    }
}

TEST(QvOscilloscopeFiles, AFileThatCannotBePlayedGivesItsMessageAndTheLiveDisplay) {
    TProject p("play");
    TScope s({0, 1});
    std::ofstream(p / "junk.rvx") << "not a data file";
    std::vector<std::string> shown;
    TModalResponderScope scope([&](TCustomForm& form) {
        if (auto* box = dynamic_cast<THVKTransparentMessageBox*>(&form)) {
            shown.push_back(box->HVKDialogBackGroundPanel1->Caption() + "|" + box->MessageLine1->Caption());
            box->SecondButton->Click();
        } else if (auto* w = dynamic_cast<TFileDialogWindow*>(&form)) {
            shown.push_back(w->Caption());
            w->FileNameEdit->SetText(p / "junk.rvx");
            w->Accept();
        }
    });
    s.Set("Actions", Variant(std::string("PLayADataFile")));
    EXPECT_EQ(shown, (std::vector<std::string>{"Oscilloscope load file",
                                               "Invalid File Format|" + p / "junk.rvx" + " is not a valid RVX file."}));
    EXPECT_FALSE(s.Scope->PlayedFileShown());
    EXPECT_NE(s.Scope->LastFile(), p / "junk.rvx");
    EXPECT_EQ(s.Scope->ChannelDataObjectCount(), 2);
}

TEST(QvOscilloscopeFiles, TheDefaultDataFolderComesFromTheActiveInstallation) {
    const fs::path reg = ScratchFile("scope_registry.reg");
    const std::string description = "[HKEY_LOCAL_MACHINE\\Software\\Orvandis\\MeasureVentrello\\Description]\r\n";
    const std::string main = "[HKEY_LOCAL_MACHINE\\Software\\Orvandis\\MeasureVentrello\\Main\\]\r\n"
                             "\"ApplicationDirectory\"=\"/srv/qv/\"\r\n";
    const std::string unnamed = "[HKEY_LOCAL_MACHINE\\Software\\Orvandis\\MeasureVentrello\\\\]\r\n"
                                "\"ApplicationDirectory\"=\"/srv/unnamed/\"\r\n";
    struct Case {
        std::string Registry;
        std::string Folder;
    };
    for (const Case& c : {Case{description + "\"ActiveQvZm\"=\"Main\"\r\n" + main, "/srv/qv/"},
                          Case{description + "\"ActiveQvZm\"=\"\"\r\n" + unnamed, "/srv/unnamed/"},
                          Case{description + "\"ActiveQvZm\"=\"Other\"\r\n" + main, ""}, Case{main, ""}}) {
        std::ofstream(reg, std::ios::binary) << c.Registry;
        setenv(RegistryFileVariable, reg.c_str(), 1);
        EXPECT_EQ(TQvOscilloscope::GetDefaultDataDir(), c.Folder) << c.Registry;
    }

    // A project whose stored data folder is missing asks; the default folder is then taken.
    std::ofstream(reg, std::ios::binary) << description + "\"ActiveQvZm\"=\"Main\"\r\n" + main;
    TProject p("folder");
    std::string text;
    {
        TScope s({0});
        s.Scope->SetSaveMethod(hvkSaveUseName);
        s.Scope->SetFileName("gone_" + std::to_string(getpid()) + "\\run");
        text = ComponentToText(&s.Form);
    }
    std::vector<std::string> asked;
    TModalResponderScope scope([&](TCustomForm& form) {
        auto& f = dynamic_cast<TNotAValidPathForm&>(form);
        asked.push_back(f.PanelName + "|" + f.PanelType);
        f.OkButton->Click();
    });
    TForm copy(nullptr);
    ReadComponentTextInto(text, &copy);
    auto* scope1 = dynamic_cast<TQvOscilloscope*>(copy.FindComponent("Scope1"));
    ASSERT_NE(scope1, nullptr);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(scope1->FileName(), "/srv/qv/run");
    EXPECT_TRUE(fs::is_directory(p.Dir / ("gone_" + std::to_string(getpid()))));
    unsetenv(RegistryFileVariable);
    fs::remove(reg);
}

// A disk that fills up at the header of a channel file, among the samples, or in the join: the
// earlier data file keeps its own description, and nothing of the failed save stays on the disk.
TEST(QvOscilloscopeFiles, AFailedSaveLeavesTheEarlierFileWithItsDescriptionAndNothingElse) {
    TProject p("pair");
    TBoxes boxes;
    TScope s({0, 1});
    ShowBlock(s);
    s.Scope->SetSaveMethod(hvkSaveUseName);
    s.Scope->SetFileName("run");
    s.Scope->SetRVXFileDescription("earlier");
    Saves(s);
    ASSERT_TRUE(boxes.Shown.empty());
    const std::string data = Read(p / "run.rvx");
    const std::string sideCar = Read(p / "run.rvx.Description");
    s.Scope->SetRVXFileDescription("failed");
    // Two channels of 200 samples: 1712 bytes a channel file, 3432 the data file.
    for (const rlim_t limit : {rlim_t{50}, rlim_t{1000}, rlim_t{3000}}) {
        EXPECT_TRUE(AsUnprivilegedUser([&] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit full{limit, limit};
            setrlimit(RLIMIT_FSIZE, &full);
            Saves(s);
            std::vector<std::string> names;
            for (const auto& e : fs::directory_iterator(p.Dir)) names.push_back(e.path().filename().string());
            std::sort(names.begin(), names.end());
            return boxes.Shown.size() == 1 && Read(p / "run.rvx") == data &&
                   Read(p / "run.rvx.Description") == sideCar &&
                   names == std::vector<std::string>{"run.rvx", "run.rvx.Description"};
        })) << limit;
    }
    Saves(s);
    EXPECT_TRUE(boxes.Shown.empty());
    EXPECT_EQ(TIniFile(p / "run.rvx.Description").ReadString("Description", "Text", ""), "failed");
}

// A shown data file saved under another name takes its own side-car along, never the one that name
// had before.
TEST(QvOscilloscopeFiles, APlayedFileIsCopiedWithItsOwnSideCar) {
    TProject p("copy");
    TBoxes boxes;
    TScope s({0, 1});
    ShowBlock(s);
    s.Scope->SetSaveMethod(hvkSaveUseName);
    for (const char* name : {"other", "shown"}) {
        s.Scope->SetFileName(name);
        s.Scope->SetRVXFileDescription(name);
        Saves(s);
    }
    s.Set("Actions", Variant(std::string("PLayADataFile")));
    ASSERT_TRUE(s.Scope->PlayedFileShown());
    s.Scope->SetFileName("other");
    Saves(s);
    EXPECT_EQ(Read(p / "other.rvx"), Read(p / "shown.rvx"));
    EXPECT_EQ(Read(p / "other.rvx.Description"), Read(p / "shown.rvx.Description"));
    // A shown file without a side-car leaves none behind its copy.
    fs::remove(p / "other.rvx.Description");
    s.Set("Actions", Variant(std::string("PLayADataFile")));
    s.Scope->SetFileName("shown");
    Saves(s);
    EXPECT_EQ(Read(p / "shown.rvx"), Read(p / "other.rvx"));
    EXPECT_FALSE(fs::exists(p / "shown.rvx.Description"));
    EXPECT_TRUE(boxes.Shown.empty());
}

// The side-car's channel count comes from outside: the colours stop at the channels of the file.
TEST(QvOscilloscopeFiles, AReplayTakesOnlyTheColoursOfTheFilesChannels) {
    TProject p("colours");
    TBoxes boxes;
    TScope s({0, 1});
    PlaySaved(s, "run");
    std::ofstream(p / "run.rvx.Description", std::ios::binary)
        << "[Channel Colors]\r\nNumber of channels=2000000000\r\nChannel0=255\r\nChannel1=65280\r\n";
    s.Set("Actions", Variant(std::string("PLayADataFile")));
    ASSERT_TRUE(s.Scope->PlayedFileShown());
    ASSERT_EQ(s.Scope->Chart()->DataObjectCount(), 2);
    EXPECT_EQ(s.Scope->Chart()->DataObjectGet(0)->LineColor, 255);
    EXPECT_EQ(s.Scope->Chart()->DataObjectGet(1)->LineColor, 65280);
    EXPECT_TRUE(boxes.Shown.empty());
}

// A replay shows a file's curves as the file has them: the live curves' stored visibilities stay, for the
// project saved meanwhile and for the live display after it.
TEST(QvOscilloscopeFiles, AReplayKeepsTheLiveCurvesStoredVisibilities) {
    TProject p("visibilities");
    TBoxes boxes;
    TScope s({0, 1});
    s.Set("YAxisVisible1", false);
    PlaySaved(s, "run");
    ASSERT_TRUE(s.Scope->PlayedFileShown());
    EXPECT_EQ(s.Scope->VisibilityOverrides(), (std::vector<bool>{false, true}));
    const std::string text = ComponentToText(&s.Form);
    EXPECT_NE(text.find("'Visible.0=0'"), std::string::npos) << text;
    ShowOtherBlock(s);
    ASSERT_FALSE(s.Scope->PlayedFileShown());
    EXPECT_FALSE(s.Object(0)->Visible);
    EXPECT_TRUE(s.Object(1)->Visible);
    EXPECT_TRUE(boxes.Shown.empty());
}

// While a data file is shown, its curves have their own dB settings and the channel choice lists them.
TEST(QvOscilloscopeFiles, AReplayedFilesCurvesHaveTheirOwnDecibelsAndVisibility) {
    TProject p("replayed");
    TBoxes boxes;
    TScope s({0, 1});
    PlaySaved(s, "run");
    ASSERT_TRUE(s.Scope->PlayedFileShown());
    s.Set("DisplayStyle", 1);
    s.Set("YAxisScale", 2);
    s.Set("dBReference1", 3.0);
    s.Set("dBReference2", 7.0);
    s.Set("dBType2", 1);
    TQvGrafyxUI* chart = s.Scope->Chart();
    ASSERT_EQ(chart->SurfaceCount(), 2);
    for (int k = 0; k < 2; ++k) {
        const THVKSurface* surface = chart->SurfaceGet(k);
        const THVKYAxis* axis = chart->YAxisGet(surface->YAxisNumber);
        ASSERT_NE(axis, nullptr);
        EXPECT_EQ(chart->DataObjectGet(surface->DataObjectIndexYt), s.Scope->PlayedFile()->GetDataObject(k));
        EXPECT_EQ(axis->dBReference, k == 0 ? 3.0 : 7.0) << k;
        EXPECT_EQ(axis->dBScale, k == 0 ? 20.0 : 10.0) << k;
    }

    TXqPropertyHandle h = 0;
    ASSERT_TRUE(s.Scope->GetPropertyHandle("YAxisVisible", h));
    EXPECT_EQ(VarArrayTexts(s.Scope->FindProperty(h)->Items),
              (std::vector<std::string>{"None", "All", "Channel0", "Channel1"}));
    s.Set("YAxisVisible", 3);
    EXPECT_FALSE(s.Scope->PlayedFile()->GetDataObject(0)->Visible);
    EXPECT_TRUE(s.Scope->PlayedFile()->GetDataObject(1)->Visible);
    EXPECT_EQ(chart->SurfaceCount(), 1);
    EXPECT_TRUE(boxes.Shown.empty());
}

namespace {
// A data file of Chunks chunks of Samples Double samples each, as the writer makes them.
std::string CaptureBytes(int Chunks, int Samples) {
    std::string bytes("HVKH\x01\0\0\0", 8);
    for (int c = 0; c < Chunks; ++c) {
        std::string chunk(112 + 8 * static_cast<size_t>(Samples), '\0');
        std::memcpy(chunk.data(), "HVKD", 4);
        const uint32_t size = static_cast<uint32_t>(chunk.size());
        const uint16_t type = 5;
        const int32_t x = -1;
        const double step = 0.001, scale = 1.0, ymax = 10.0;
        std::memcpy(chunk.data() + 4, &size, 4);
        std::memcpy(chunk.data() + 8, &type, 2);
        std::memcpy(chunk.data() + 12, &x, 4);
        std::memcpy(chunk.data() + 24, &step, 8);
        std::memcpy(chunk.data() + 32, &scale, 8);
        std::memcpy(chunk.data() + 56, &ymax, 8);
        for (int i = 0; i < Samples; ++i) {
            const double v = c + 0.5 * i;
            std::memcpy(chunk.data() + 112 + 8 * i, &v, 8);
        }
        bytes += chunk;
    }
    return bytes;
}

// Plays the file Name through the action's file dialog; the message boxes go to Shown.
// What a replay of the data file Name says of a side-car saved with another data file.
std::string DescriptionIgnored(const std::string& Name) {
    return "Description ignored|" + Name + ".Description was saved with another data file; " + Name +
           " is shown without it.";
}

void PlayThroughTheDialog(TScope& s, const std::string& Name, std::vector<std::string>& Shown) {
    TModalResponderScope scope([&](TCustomForm& form) {
        if (auto* box = dynamic_cast<THVKTransparentMessageBox*>(&form)) {
            Shown.push_back(box->HVKDialogBackGroundPanel1->Caption() + "|" + box->MessageLine1->Caption());
            box->SecondButton->Click();
        } else if (auto* w = dynamic_cast<TFileDialogWindow*>(&form)) {
            w->FileNameEdit->SetText(Name);
            w->Accept();
        }
    });
    s.Set("Actions", Variant(std::string("PLayADataFile")));
}
}  // namespace

// A file with the magic that the reader refuses gives the reader's reason and leaves the live curves
// with their data and no replay: a save that follows writes the live capture, never the refused file.
TEST(QvOscilloscopeFiles, ARefusedFileGivesTheReadersReasonAndLeavesTheLiveDisplay) {
    TProject p("refused");
    TScope s({0, 1});
    ShowBlock(s);
    const std::vector<double> shown = s.Scope->DataCopies()[0];
    std::string unknownType = CaptureBytes(1, 4);
    unknownType[8 + 8] = 99;  // the type field of the first chunk
    const struct {
        const char* What;
        std::string Bytes;
        std::string Reason;
    } cases[] = {{"the magic alone", "HVKH", "Fileheader corrupted"},
                 {"version 2", std::string("HVKH\x02\0\0\0", 8) + CaptureBytes(1, 4).substr(8), "Unknown Fileversion"},
                 {"an unknown sample type", unknownType, "Unknown sample type 99"},
                 {"more channels than a writer makes", CaptureBytes(HVKMaxChannels + 1, 1), "More than 256 channels"},
                 // no chunk: the reader takes the file, there is nothing to show
                 {"a header alone", CaptureBytes(0, 0), RVXHoldsNoData},
                 {"a file cut inside its first chunk header", CaptureBytes(1, 4).substr(0, 8 + 50), RVXHoldsNoData}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        std::ofstream(p / "bad.rvx", std::ios::binary) << c.Bytes;
        std::vector<std::string> boxes;
        PlayThroughTheDialog(s, p / "bad.rvx", boxes);
        EXPECT_EQ(boxes, (std::vector<std::string>{"Invalid File Format|" + p / "bad.rvx" + ": " + c.Reason}));
        EXPECT_FALSE(s.Scope->PlayedFileShown());
        EXPECT_EQ(s.Scope->PlayedFile(), nullptr);
        EXPECT_NE(s.Scope->LastFile(), p / "bad.rvx");
        ASSERT_EQ(s.Scope->ChannelDataObjectCount(), 2);
        EXPECT_EQ(s.Sample(0, 10), shown[10]);
    }
    TBoxes boxes;
    s.Scope->SetSaveMethod(hvkSaveUseName);
    s.Scope->SetFileName("live");
    Saves(s);
    EXPECT_TRUE(boxes.Shown.empty());
    const std::unique_ptr<THVKDataObjectsRVX> saved(New<THVKDataObjectsRVX>(p / "live.rvx"));
    ASSERT_EQ(saved->GetDataObjectCount(), 2);
    EXPECT_EQ(Samples(saved->GetDataObject(0), 200), shown);
}

// A file that is not there gives the system's reason; a cut capture is shown as far as it goes, and
// what it lacks is told.
TEST(QvOscilloscopeFiles, AMissingOrCutFileSaysWhatIsWrong) {
    TProject p("missingcut");
    TScope s({0, 1});
    std::vector<std::string> boxes;
    PlayThroughTheDialog(s, p / "nonexist.rvx", boxes);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Can't open file|" + p / "nonexist.rvx" + ": No such file or directory"}));
    EXPECT_FALSE(s.Scope->PlayedFileShown());
    const std::string whole = CaptureBytes(2, 10);
    std::ofstream(p / "cut.rvx", std::ios::binary) << whole.substr(0, whole.size() - 5 * 8);
    boxes.clear();
    PlayThroughTheDialog(s, p / "cut.rvx", boxes);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Incomplete file|" + p / "cut.rvx" +
                                               ": the file ends inside chunk 1 \"\", which lacks 5 of its 10 samples; it is shown as far as it goes."}));
    EXPECT_TRUE(s.Scope->PlayedFileShown());
}

// A file of as many channels as a writer makes is replayed whole, each curve on the chart.
TEST(QvOscilloscopeFiles, AFileOfManyChannelsIsReplayed) {
    TProject p("many");
    TScope s({0, 1});
    std::ofstream(p / "many.rvx", std::ios::binary) << CaptureBytes(HVKMaxChannels, 512);
    std::vector<std::string> boxes;
    PlayThroughTheDialog(s, p / "many.rvx", boxes);
    EXPECT_TRUE(boxes.empty());
    ASSERT_TRUE(s.Scope->PlayedFileShown());
    TQvGrafyxUI* chart = s.Scope->Chart();
    ASSERT_EQ(chart->DataObjectCount(), HVKMaxChannels);
    EXPECT_EQ(chart->SurfaceCount(), HVKMaxChannels);
    for (int k : {0, 100, HVKMaxChannels - 1}) {
        THVKDataObject* o = chart->DataObjectGet(k);
        EXPECT_EQ(o->SampleCount, 512u);
        EXPECT_EQ(Samples(o, 3), (std::vector<double>{double(k), k + 0.5, k + 1.0}));
    }
    EXPECT_EQ(chart->LegendGet()->LegendCount(), HVKMaxChannels + 1);  // the x axis and every curve
}

// The side-car carries the stamp of its data file: one of another save of that name (a kill between the
// two installs leaves such a pair) is not used, nor one that cannot be read, and the replay says so.
TEST(QvOscilloscopeFiles, AReplayUsesOnlyTheSideCarSavedWithItsDataFile) {
    TProject p("stamp");
    TBoxes saves;
    TScope s({0, 1});
    ShowBlock(s);
    s.Scope->SetSaveMethod(hvkSaveUseName);
    s.Scope->SetFileName("run");
    Saves(s);
    const std::string own = Read(p / "run.rvx.Description");
    EXPECT_NE(own.find("\r\nData file=" + std::to_string(fs::file_size(p / "run.rvx")) + " "), std::string::npos)
        << own;
    std::vector<std::string> boxes;
    PlayThroughTheDialog(s, p / "run.rvx", boxes);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(s.Scope->Chart()->DataObjectGet(1)->LineColor, clBlue);

    std::ofstream(p / "run.rvx.Description", std::ios::binary)
        << "[Description]\r\nText=\r\nData file=3432 00000000\r\n\r\n[Channel Colors]\r\nNumber of channels=2\r\n"
           "Channel0=255\r\nChannel1=255\r\n";
    PlayThroughTheDialog(s, p / "run.rvx", boxes);
    EXPECT_EQ(boxes, std::vector<std::string>{DescriptionIgnored(p / "run.rvx")});
    ASSERT_TRUE(s.Scope->PlayedFileShown());
    EXPECT_NE(s.Scope->Chart()->DataObjectGet(1)->LineColor, 255);
    // A copy of what is shown does not take the foreign side-car along.
    s.Scope->SetFileName("copy");
    Saves(s);
    EXPECT_EQ(Read(p / "copy.rvx"), Read(p / "run.rvx"));
    EXPECT_FALSE(fs::exists(p / "copy.rvx.Description"));

    // A side-car that is no regular file: the capture is shown without it. (The copy is the last file,
    // which the save method plays without asking.)
    ASSERT_EQ(mkfifo((p / "copy.rvx.Description").c_str(), 0600), 0);
    boxes.clear();
    PlayThroughTheDialog(s, p / "copy.rvx", boxes);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Can't open file|", 0), 0u) << boxes[0];
    EXPECT_NE(boxes[0].find("copy.rvx.Description"), std::string::npos) << boxes[0];
    EXPECT_TRUE(s.Scope->PlayedFileShown());
    EXPECT_EQ(s.Scope->Chart()->DataObjectCount(), 2);
    EXPECT_TRUE(saves.Shown.empty());
}

// The writer's channel files have no name: user's files or links under the names they once had, and
// what killed saves once left under them and their alternatives (NAME~1#i to NAME~9#i), are left as
// they were and never make a save fail.
TEST(QvOscilloscopeFiles, TakenChannelFileNamesAreLeftAlone) {
    TProject p("taken");
    TBoxes boxes;
    TScope s({0, 1});
    ShowBlock(s);
    std::ofstream(p / "run#0") << "user's";
    std::ofstream(p / "target") << "linked";
    fs::create_symlink(p / "target", p / "run#1");
    for (int k = 1; k <= 9; ++k) {
        for (const char* channel : {"#0", "#1"}) std::ofstream(p / ("run~" + std::to_string(k) + channel)) << "left";
    }
    const std::map<std::string, std::string> before = Contents(p.Dir);
    s.Scope->SetSaveMethod(hvkSaveUseName);
    s.Scope->SetFileName("run");
    Saves(s);
    EXPECT_TRUE(boxes.Shown.empty()) << boxes.Shown.front();
    EXPECT_TRUE(fs::is_symlink(p / "run#1"));
    std::map<std::string, std::string> after = Contents(p.Dir);
    EXPECT_EQ(after.erase("run.rvx") + after.erase("run.rvx.Description"), 2u);
    EXPECT_EQ(after, before);
    const std::unique_ptr<THVKDataObjectsRVX> saved(New<THVKDataObjectsRVX>(p / "run.rvx"));
    EXPECT_EQ(saved->GetDataObjectCount(), 2);
}

// A capture that cannot be replaced whole (its folder takes no new file, or a sticky folder keeps the
// saver from replacing the folder owner's files there) is refused with the system's reason before
// anything is written, as is one over another user's files in a sticky folder open to everyone, which
// are never written: the earlier data file and side-car stay as they were, and nothing else is left.
TEST(QvOscilloscopeFiles, ACaptureThatCannotBeReplacedWholeIsRefusedBeforeAnythingChanges) {
    TProject p("whole");
    TBoxes boxes;
    TScope s({0, 1});
    ShowBlock(s);
    s.Scope->SetSaveMethod(hvkSaveUseName);
    s.Scope->SetFileName("f\\run");
    constexpr uid_t COtherUser = 1234;
    const struct {
        const char* what;
        mode_t folder;
        uid_t owner;
        const char* reason;
    } cases[] = {{"a folder that takes no new file", 0555, CUnprivilegedId, "Permission denied"},
                 {"the folder owner's files in a sticky folder", 01777, 0, "Operation not permitted"},
                 {"another user's files in a sticky folder", 01777, COtherUser, "Permission denied"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only root can give the files away; the first case needs none of it.
        if (c.owner != CUnprivilegedId && geteuid() != 0) continue;
        fs::create_directories(p.Dir / "f");
        s.Scope->SetRVXFileDescription("earlier");
        boxes.Shown.clear();
        Saves(s);
        ASSERT_TRUE(boxes.Shown.empty()) << boxes.Shown.front();
        for (const char* file : {"f/run.rvx", "f/run.rvx.Description"}) {
            ASSERT_EQ(chmod((p / file).c_str(), 0666), 0);
            ASSERT_EQ(chown((p / file).c_str(), c.owner, static_cast<gid_t>(-1)) == 0, geteuid() == 0);
        }
        ASSERT_EQ(chmod((p / "f").c_str(), c.folder), 0);
        const std::map<std::string, std::string> before = Contents(p.Dir / "f");
        s.Scope->SetRVXFileDescription("later");
        EXPECT_TRUE(AsUnprivilegedUser([&] {
            boxes.Shown.clear();
            Saves(s);
            return boxes.Shown ==
                       std::vector<std::string>{"Scope1 : Cannot create file|" + p / "f/run.rvx" + ": " + c.reason} &&
                   Contents(p.Dir / "f") == before;
        }));
        EXPECT_EQ(Contents(p.Dir / "f"), before);
        fs::permissions(p.Dir / "f", fs::perms::all);
        fs::remove_all(p.Dir / "f");
    }
}

namespace {
// The shown block saved as the data file Name of the project; its content.
std::string SaveAs(TScope& s, const TProject& p, const std::string& Name) {
    s.Scope->SetSaveMethod(hvkSaveUseName);
    s.Scope->SetFileName(Name);
    Saves(s);
    return Read(p / (Name + ".rvx"));
}

// Gives the data file Name a side-car as one saved before there were stamps: the description Text, both
// curves in 255.
void WriteUnstampedSideCar(const std::string& Name, const std::string& Text) {
    std::ofstream(Name + ".Description", std::ios::binary)
        << "[Description]\r\nText=" << Text
        << "\r\n\r\n[Channel Colors]\r\nNumber of channels=2\r\nChannel0=255\r\nChannel1=255\r\n";
}
}  // namespace

// The side-car is installed before its data file, the two back to back: a kill between them leaves the
// earlier data file beside the new side-car, whose stamp a replay finds to be another file's, never an
// earlier side-car (one saved before the stamp has none) beside the new data file. A copy of a shown
// file saves its side-car anew with the copy's stamp, as a fresh save does, also where the shown one was
// saved before there were stamps.
TEST(QvOscilloscopeFiles, AKillBetweenTheInstallsLeavesANewSideCarThatTheReplayIgnores) {
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "a copy of a shown file" : "a fresh save");
        TProject p("killed");
        TBoxes saves;
        TScope s({0, 1});
        ShowBlock(s);
        const std::string earlier = SaveAs(s, p, "run");
        ShowOtherBlock(s);
        std::vector<std::string> boxes;
        if (copy) {
            SaveAs(s, p, "old");
            WriteUnstampedSideCar(p / "old.rvx", "later");
            PlayThroughTheDialog(s, p / "old.rvx", boxes);
            ASSERT_TRUE(s.Scope->PlayedFileShown());
            ASSERT_TRUE(boxes.empty());
            s.Scope->SetFileName("copy");
            Saves(s);
            EXPECT_EQ(Read(p / "copy.rvx"), Read(p / "old.rvx"));
            const int copied = open((p / "copy.rvx").c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(copied, 0);
            EXPECT_EQ(Read(p / "copy.rvx.Description"), SideCarText("later", {255, 255}, DataFileStamp(copied)));
            close(copied);
            s.Scope->SetFileName("run");
        } else {
            WriteUnstampedSideCar(p / "run.rvx", "earlier");
            s.Scope->SetRVXFileDescription("later");
        }
        EXPECT_TRUE(KilledIn([&] {
            RenameStop = {1, true};
            Saves(s);
        }));
        EXPECT_EQ(Read(p / "run.rvx"), earlier);
        EXPECT_EQ(TIniFile(p / "run.rvx.Description").ReadString("Description", "Text", ""), "later");
        s.Scope->SetSaveMethod(hvkSaveUseNameWarning);  // which plays through the dialog, not the last file
        PlayThroughTheDialog(s, p / "run.rvx", boxes);
        EXPECT_EQ(boxes, std::vector<std::string>{DescriptionIgnored(p / "run.rvx")});
        ASSERT_TRUE(s.Scope->PlayedFileShown());
        EXPECT_NE(s.Scope->Chart()->DataObjectGet(1)->LineColor, 255);
        EXPECT_TRUE(saves.Shown.empty());
    }
}

// A data file that cannot be installed after its side-car was (or the earlier side-car removed, for a
// copy of a shown file that has none): the message says what was saved and what was not, and the
// earlier data file stays.
TEST(QvOscilloscopeFiles, AFailureAfterTheFirstInstallSaysWhatWasSaved) {
    TProject p("second");
    TBoxes boxes;
    TScope s({0, 1});
    ShowBlock(s);
    s.Scope->SetSaveMethod(hvkSaveUseName);
    for (const char* name : {"shown", "run"}) {
        s.Scope->SetFileName(name);
        Saves(s);
    }
    const std::string earlier = Read(p / "run.rvx");
    ShowOtherBlock(s);
    RenameStop = {2, false};
    Saves(s);
    EXPECT_EQ(boxes.Shown, (std::vector<std::string>{"Scope1 : Cannot create file|" + p / "run.rvx" +
                                                     ": Input/output error; " + p / "run.rvx.Description" +
                                                     " was saved, " + p / "run.rvx" + " was not"}));
    EXPECT_EQ(Read(p / "run.rvx"), earlier);

    fs::remove(p / "shown.rvx.Description");
    boxes.Shown.clear();
    s.Scope->SetSaveMethod(hvkSaveUseNameWarning);  // which plays through the dialog, not the last file
    PlayThroughTheDialog(s, p / "shown.rvx", boxes.Shown);
    ASSERT_TRUE(s.Scope->PlayedFileShown());
    EXPECT_TRUE(boxes.Shown.empty()) << boxes.Shown.front();
    s.Scope->SetSaveMethod(hvkSaveUseName);
    RenameStop = {1, false};
    Saves(s);
    EXPECT_EQ(boxes.Shown, (std::vector<std::string>{"Scope1 : Cannot create file|" + p / "run.rvx" +
                                                     ": Input/output error; " + p / "run.rvx.Description" +
                                                     " was removed, " + p / "run.rvx" + " was not"}));
    EXPECT_EQ(Read(p / "run.rvx"), earlier);
    EXPECT_FALSE(fs::exists(p / "run.rvx.Description"));
}

// A panel without a description is named by its name in the message of a failed save.
TEST(QvOscilloscopeFiles, AFailedSaveNamesAPanelWithoutDescription) {
    TProject p("nameless");
    TBoxes boxes;
    TScope s({0, 1});
    s.Scope->SetSaveMethod(hvkSaveUseName);
    s.Scope->SetFileName("empty");
    s.Scope->SetObjectDescription("");
    Saves(s);
    EXPECT_EQ(boxes.Shown, (std::vector<std::string>{"Scope1 : Cannot create file|" + p / "empty.rvx" + ": no capture covers every curve yet"}));
}
