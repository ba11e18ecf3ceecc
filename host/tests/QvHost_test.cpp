/*
 * Checks that worksheets load, save and run through the host form, and that bad ones are refused
 * without harm to the one already open. Most cases write a small project text into a folder of
 * their own, load it into a TFormMain in this process and compare what comes back with exact
 * texts. The HostProgram cases start the built program through a shell instead and read its output
 * and exit code. Plug-ins, the QV_BOARD_FILE variable, the modal responder and FCurrentProjectPath
 * belong to the whole process, so a test that sets the variable or the responder puts it back for
 * those after it. The last test needs no form: it feeds three texts to TQvStartUpWrites.
 */
#include "host/QvHost.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "framework/UQvMSSink.h"
#include "framework/XqHostConnection.h"
#include "host/QvRun.h"
#include "host/tests/WorksheetText.h"
#include "platform/core/classes.h"
#include "platform/core/sysutils.h"
#include "platform/core/tests/filesizelimit.h"
#include "platform/core/tests/notregularfiles.h"
#include "platform/core/tests/scratchfile.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/menus.h"
#include "toolkit/UQVXReader.h"
#include "toolkit/UQvPageControl.h"

namespace {

// The folder lives as long as the object. Tests declare it before the host, so the host is
// destroyed first, while its files are still there. Hand it on by reference: a copy's destructor
// would remove the folder under the first object.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        path = ScratchFile("host_test");
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string File(const std::string& name) const { return (path / name).string(); }
};

// Replaces what the file held. Binary mode keeps line ends byte for byte, and the temporary stream
// closes at the end of the statement, so the file is complete when a load or a child program opens
// it next.
void WriteFile(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }

// A file that cannot be opened reads as an empty text, not as an error, so a save that wrote
// nothing shows up as a failed comparison with the expected text.
std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A worksheet with project information, two pages and a panel on each.
const char* const TwoPanelProject =
    "object Worksheet: TQvPageControl\n"
    "  Left = 0\n"
    "  Top = 0\n"
    "  Width = 800\n"
    "  Height = 600\n"
    "  GridSizeX = 8\n"
    "  ProjectName = 'It''s a rig'\n"
    "  ProjectDescription = 'Test rig 2'#13#10'Line two'\n"
    "  Author = \n"
    "    'A very long value is cut into pieces of at most 64 characters, each on' +\n"
    "    ' a line of its own'\n"
    "  ActivePageIndex = 1\n"
    "  VersionMajor = 2\n"
    "  Dependencies.Strings = (\n"
    "    'framekit.bpl'\n"
    "    'qvtestpanel.so')\n"
    "  object Page1: TQvPanelTabPage\n"
    "    Caption = 'Measure'\n"
    "    object Panel1: TQvTestPanel\n"
    "      Left = 8\n"
    "      Top = 16\n"
    "      Width = 120\n"
    "      Height = 80\n"
    "      Caption = 'First'\n"
    "      Level = 3\n"
    "    end\n"
    "  end\n"
    "  object Page2: TQvPanelTabPage\n"
    "    Caption = 'Show'\n"
    "    object Panel2: TQvTestPanel\n"
    "      Left = 40\n"
    "      Top = 24\n"
    "      Width = 100\n"
    "      Height = 60\n"
    "      Caption = 'It''s second'\n"
    "    end\n"
    "  end\n"
    "end\n";

// The line (from 1) on which Needle starts.
int LineOf(const std::string& text, const std::string& needle) {
    // The needle must occur in the text, as the count runs up to where it was found. The line is
    // one more than the line ends before it: a needle on the first line has none before it and
    // gives 1.
    const size_t at = text.find(needle);
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// Loads the test plug-in once for the whole suite, before its first test, so that TQvTestPanel is
// known when a project names it. The 1 is the count of plug-ins expected from that folder.
struct HostFixture : ::testing::Test {
    static void SetUpTestSuite() { ASSERT_EQ(LoadPlugins(QV_TEST_PLUGINS), 1); }
};

}  // namespace

TEST_F(HostFixture, PluginClassIsListed) {
    const std::vector<std::string> lines = ListPanelClasses();
    ASSERT_EQ(lines.size(), 1u);
    // A listed line is class, description and dependencies parted by tabs, so the text before the
    // first tab is the class name alone.
    EXPECT_EQ(lines[0].substr(0, lines[0].find('\t')), "TQvTestPanel");
    EXPECT_NE(lines[0].find("\tTest panel\t"), std::string::npos);
    EXPECT_NE(lines[0].find("framekit.bpl"), std::string::npos);
    // The comma in front shows that the plug-in's own file follows another name in the list of
    // dependencies.
    EXPECT_NE(lines[0].find(",qvtestpanel.so"), std::string::npos);
}

// The project as the host writes it: the hand-written project, loaded and saved once.
std::string CanonicalProject(const TempDir& dir) {
    // The file hand.qvx stays in the folder, and several tests load it again after this call. The
    // host used here is gone on return; what is handed back is a text of its own.
    WriteFile(dir.File("hand.qvx"), TwoPanelProject);
    TFormMain host(nullptr);
    LoadProject(&host, dir.File("hand.qvx"));
    return ProjectText(&host);
}

// The hand-written text need not match what the host writes, so it is put into the host's form
// first. From then on a load and a save must give back the same bytes.
TEST_F(HostFixture, ProjectSurvivesLoadAndSaveUnchanged) {
    TempDir dir;
    const std::string canonical = CanonicalProject(dir);
    // Guards against a canonical text that lost its contents and would still survive the round
    // trip. The doubled quote of the hand-written caption comes back as #39, which is why that
    // entry is spelled differently from the source text.
    for (const char* kept : {"Width = 120", "Level = 3", "GridSizeX = 8", "VersionMajor = 2", "ActivePageIndex = 1",
                             "'qvtestpanel.so')", "Caption = 'It'#39's second'", "object Page2: TQvPanelTabPage"}) {
        EXPECT_NE(canonical.find(kept), std::string::npos) << kept;
    }
    WriteFile(dir.File("in.qvx"), canonical);
    TFormMain host(nullptr);
    LoadProject(&host, dir.File("in.qvx"));
    // The panels come in page order, so index 1 is the panel on the second page.
    const std::vector<TQvMSSink*> panels = PanelsOf(host.Worksheet());
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(panels[1]->Caption(), "It's second");
    EXPECT_EQ(panels[1]->Width(), 100);
    EXPECT_EQ(host.Worksheet()->PageCount(), 2);
    EXPECT_EQ(host.Worksheet()->ActivePageIndex(), 1);
    EXPECT_EQ(host.Worksheet()->ProjectName(), "It's a rig");
    SaveProject(&host, dir.File("out.qvx"));
    EXPECT_EQ(ReadFile(dir.File("out.qvx")), canonical);
}

TEST_F(HostFixture, ASaveThatFailsLeavesTheEarlierProjectWhole) {
    TempDir dir;
    WriteFile(dir.File("in.qvx"), TwoPanelProject);
    TFormMain host(nullptr);
    LoadProject(&host, dir.File("in.qvx"));
    // A filler unlike any project text and longer than the limit below, so that a file cut short
    // or partly overwritten would differ from it.
    const std::string earlier(20000, 'e');
    WriteFile(dir.File("out.qvx"), earlier);
    // The project must be larger than the 1024 bytes allowed below, or the save would fit and
    // nothing would fail.
    ASSERT_GT(ProjectText(&host).size(), 1024u);
    try {
        // The limit holds for this block only. It has ended by the time the handler runs, so the
        // later save in this test can write the whole project.
        const TFileSizeLimit full(1024);
        SaveProject(&host, dir.File("out.qvx"));
        ADD_FAILURE() << "saved";
    } catch (const EQvHostError& e) {
        EXPECT_EQ(e.Message(), "Cannot write project " + dir.File("out.qvx") + ": File too large");
    }
    EXPECT_EQ(ReadFile(dir.File("out.qvx")), earlier);
    // Nothing is left beside it; a save that can write replaces it whole.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), std::filesystem::directory_iterator()), 2);
    // The same host saves again after its failure, so a failed save must leave it able to write.
    // The folder still holds two files after it, in.qvx and out.qvx.
    SaveProject(&host, dir.File("out.qvx"));
    EXPECT_EQ(ReadFile(dir.File("out.qvx")), ProjectText(&host));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), std::filesystem::directory_iterator()), 2);
}

TEST_F(HostFixture, ARunShowsEveryPageInItsRunTimeLook) {
    TempDir dir;
    WriteFile(dir.File("in.qvx"), TwoPanelProject);
    TFormMain host(nullptr);
    LoadProject(&host, dir.File("in.qvx"));
    ASSERT_EQ(host.Worksheet()->PageCount(), 2);
    // Gives null for a page of another class. The project makes the second page the active one, so
    // index 0 checks a page that is not in front.
    const auto page = [&](int i) { return dynamic_cast<TQvPanelTabPage*>(host.Worksheet()->Pages(i)); };
    EXPECT_TRUE(page(0)->IsDesigning());
    TQvRunOptions run;
    // With no running time the run ends at once, yet it must still have switched the pages from
    // their design look.
    run.Seconds = 0;
    RunProject(&host, run, nullptr);
    EXPECT_FALSE(page(0)->IsDesigning());
    EXPECT_FALSE(page(1)->IsDesigning());
}

TEST_F(HostFixture, ProjectInformationIsReadWithoutLoadingThePanels) {
    TempDir dir;
    WriteFile(dir.File("in.qvx"), CanonicalProject(dir));
    const TQVXReader reader(dir.File("in.qvx"));
    // Each row is a property and the text the reader must give for the worksheet itself. The
    // #13#10 in the file comes back as a real line end, and the pieces of the long author text are
    // joined into one. VersionMajor stands in the file as a bare number and is expected to read as
    // empty.
    const struct {
        const char* Name;
        const char* Value;
    } cases[] = {
        {"ProjectName", "It's a rig"},
        {"ProjectDescription", "Test rig 2\r\nLine two"},
        {"Author", "A very long value is cut into pieces of at most 64 characters, each on a line of its own"},
        {"Caption", ""},  // the pages' and panels' captions are not the worksheet's
        {"VersionMajor", ""},
    };
    for (const auto& c : cases) {
        // A fresh text for each row, so that a value from the row before cannot pass for an
        // answer.
        std::string value;
        reader.GetValueByName(c.Name, olRoot, value);
        EXPECT_EQ(value, c.Value) << c.Name;
    }
}

TEST_F(HostFixture, CorruptProjectIsRefusedAndTheOldOneKept) {
    TempDir dir;
    const std::string canonical = CanonicalProject(dir);
    // Changes the first place where the text occurs, in a copy. The text must be in the canonical
    // project: when it is not found, std::string::replace throws and the test fails instead of
    // loading an unspoiled project.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = canonical;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const struct {
        const char* What;
        std::string Text;
        int Line;
    } cases[] = {
        {"cut short", canonical.substr(0, canonical.find("      Caption = 'It")), LineOf(canonical, "object Panel2")},
        {"wrong header", replaced("object Worksheet", "objekt Worksheet"), 1},
        {"unknown class", replaced("Panel2: TQvTestPanel", "Panel2: TQvNoSuchPanel"), LineOf(canonical, "object Panel2")},
        {"unterminated string", replaced("Level = 3", "Level = 'x"), LineOf(canonical, "Level = 3")},
        {"no worksheet", "\r\nobject Info: TQvProjectInfo\r\nend\r\n", 2},
        // Read as its lines give it back: the value missing at the end is missing on the line after.
        {"cut after '=' without a line end", canonical.substr(0, canonical.find("Level = 3") + 7),
         LineOf(canonical, "Level = 3") + 1},
    };
    TFormMain host(nullptr);
    LoadProject(&host, dir.File("hand.qvx"));
    // The address is kept to show that the very same worksheet object survives, not an equal one
    // built again.
    TQvPageControl* before = host.Worksheet();
    for (const auto& c : cases) {
        WriteFile(dir.File("bad.qvx"), c.Text);
        try {
            LoadProject(&host, dir.File("bad.qvx"));
            ADD_FAILURE() << c.What << ": a corrupt project was read";
        } catch (const EQvHostError& e) {
            // Compares just the file name and line in front; the reason that follows is left open
            // and is printed if the check fails.
            const std::string expected = dir.File("bad.qvx") + ": Line " + std::to_string(c.Line) + ": ";
            EXPECT_EQ(e.Message().substr(0, expected.size()), expected) << c.What << ": " << e.Message();
        }
        EXPECT_EQ(host.Worksheet(), before) << c.What;
        EXPECT_EQ(PanelsOf(host.Worksheet()).size(), 2u) << c.What;
        EXPECT_EQ(ProjectText(&host), canonical) << c.What;
        // The path has to be put back as well: a load sets it while the panels are read, so a
        // refusal halfway could leave the bad file's name there.
        EXPECT_EQ(FCurrentProjectPath, dir.File("hand.qvx")) << c.What;
    }
}

// A project is read only from a regular file of at most MaxTextFileSize bytes: a pipe is not waited
// for, a link to a device and a bigger file are not read, each refused by name and why, and the
// worksheet before stays. The project-description reader refuses them alike.
TEST_F(HostFixture, AProjectThatIsNoRegularFileIsRefusedByNameAndTheOldOneKept) {
    TempDir dir;
    const std::string canonical = CanonicalProject(dir);
    TFormMain host(nullptr);
    LoadProject(&host, dir.File("hand.qvx"));
    TQvPageControl* before = host.Worksheet();
    for (const TNotRegularFile& c : NotRegularFiles(dir.File("project"), MaxTextFileSize)) {
        // Without a file to load, the checks below would say nothing about pipes, devices or size,
        // so the test stops here.
        ASSERT_FALSE(c.File.empty());
        const std::string refusal = RefusalOf(c);
        EXPECT_EQ(OpenRefusal([&] { LoadProject(&host, c.File); }), refusal);
        // Checked after each refusal, so the first file that disturbs the open worksheet is the
        // one reported.
        EXPECT_EQ(host.Worksheet(), before);
        EXPECT_EQ(ProjectText(&host), canonical);
        EXPECT_EQ(OpenRefusal([&] { TQVXReader reader(c.File); }), refusal);
    }
    try {
        LoadProject(&host, dir.File("none.qvx"));
        ADD_FAILURE() << "a missing project was read";
    } catch (const EQvHostError& e) {
        EXPECT_EQ(e.Message(), "Cannot open project " + dir.File("none.qvx") + ": No such file or directory");
    }
    // The link's target is relative and resolves beside the link, where no such file exists. The
    // refusal quotes the target as the link holds it, without the folder.
    ASSERT_EQ(::symlink("none.qvx", dir.File("dangling.qvx").c_str()), 0);
    try {
        LoadProject(&host, dir.File("dangling.qvx"));
        ADD_FAILURE() << "a project behind a dangling link was read";
    } catch (const EQvHostError& e) {
        EXPECT_EQ(e.Message(), "Cannot open project " + dir.File("dangling.qvx") +
                                   ": No such file or directory (a symbolic link to \"none.qvx\")");
    }
}

// The panels are read with the project's own path: an oscilloscope that saves under a relative name
// makes its data folder beside the project as it is read, not in the working folder.
TEST_F(HostFixture, PanelsAreReadWithTheProjectsPath) {
    // RTLD_GLOBAL lets libraries loaded later use this one's symbols. The handle is not closed, so
    // the plug-in stays for the rest of the process; opening it again merely raises its reference
    // count.
    ASSERT_NE(dlopen(QV_SCOPE_PLUGIN, RTLD_NOW | RTLD_GLOBAL), nullptr) << dlerror();
    TempDir dir;
    // The process number keeps the name apart from other runs, as the check below looks for this
    // folder in the shared working folder and must not find one left by somebody else.
    const std::string folder = "scope_data_" + std::to_string(::getpid());
    WriteFile(dir.File("scope.qvx"),
              WorksheetText({{"Scope1", "TQvOscilloscope",
                              {"SaveMethod = hvkSaveUseName", "FileName = '" + folder + "\\run'",
                               "FakeQvOscilloscopeProperties = (", "  0)"}}}));
    TFormMain host(nullptr);
    FCurrentProjectPath.clear();  // no project open before
    LoadProject(&host, dir.File("scope.qvx"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path / folder));
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(FCurrentProjectPath, dir.File("scope.qvx"));
    // Removes the folder from the working folder in case the test failed and it was made there;
    // the one beside the project goes with the TempDir.
    std::filesystem::remove_all(folder);
}

TEST_F(HostFixture, HostMessageAnswersEveryCode) {
    TFormMain host(nullptr);
    auto* page = new TQvPanelTabPage(&host);
    page->SetParent(&host);
    auto* worksheet = New<TQvPageControl>(nullptr);
    host.SetWorksheet(worksheet);
    TControl* probe = new TPanel(&host);
    probe->SetParent(&host);

    // The answer is the address of the worksheet's TComponent part, so the expected pointer is
    // converted to that base before it becomes a number; the addresses of a class and its base
    // need not be equal.
    EXPECT_EQ(SendQvMIMessage(probe, QvMICodeGetPanelOwner, 0), reinterpret_cast<intptr_t>(static_cast<TComponent*>(worksheet)));
    // A user-menu panel's menu lives inside the worksheet; a value that names no live main menu
    // adds nothing and is never followed.
    TMainMenu* menu = New<TMainMenu>(worksheet);
    // Here the number is the TMainMenu pointer itself, with no conversion to a base, and the same
    // number is used to add, look up and remove the menu.
    const auto value = reinterpret_cast<intptr_t>(menu);
    // Two kinds of wrong value: a number that is no object's address, and the address of a live
    // component that is not a menu. Both must give 0 and leave the list of branches empty.
    EXPECT_EQ(SendQvMIMessage(probe, QvMICodeAddMenu, 12345), 0);
    EXPECT_EQ(SendQvMIMessage(probe, QvMICodeAddMenu, reinterpret_cast<intptr_t>(static_cast<TComponent*>(probe))), 0);
    EXPECT_TRUE(host.MenuBranches().empty());
    EXPECT_EQ(SendQvMIMessage(probe, QvMICodeAddMenu, value), 1);
    // A menu is taken once: adding it again answers 0, and the list checked next still has one
    // entry.
    EXPECT_EQ(SendQvMIMessage(probe, QvMICodeAddMenu, value), 0);
    EXPECT_EQ(host.MenuBranches(), (std::vector<TMainMenu*>{menu}));
    EXPECT_EQ(SendQvMIMessage(probe, QvMICodeGetMenuItem, value), reinterpret_cast<intptr_t>(menu->Items()));
    EXPECT_EQ(SendQvMIMessage(probe, QvMICodeRemoveMenu, value), 1);
    // The menu itself still lives in the worksheet, so the 0 comes from its removal from the host
    // and not from its end.
    EXPECT_EQ(SendQvMIMessage(probe, QvMICodeGetMenuItem, value), 0);
    EXPECT_EQ(SendQvMIMessage(probe, QvMICodeGetMenuItem, 12345), 0);
    // Quitting is a request that the host notes; the message returns and the form can still be
    // asked about it.
    EXPECT_EQ(SendQvMIMessage(probe, QvMICodeQuit, 0), 1);
    EXPECT_TRUE(host.QuitRequested());
}

TEST_F(HostFixture, AWorksheetTheHostCannotTakeIsFreedAndNoneIsShown) {
    TFormMain host(nullptr);
    auto* own = new TPanel(&host);
    // An owner refuses two components of one name, so this panel makes the host's taking of the
    // second "Sheet" fail. It has to be still found under the name afterwards.
    own->SetName("Sheet");
    auto* worksheet = New<TQvPageControl>(nullptr);
    worksheet->SetName("Sheet");
    EXPECT_THROW(host.SetWorksheet(worksheet), EComponentError);  // the sanitizer sees it freed
    EXPECT_EQ(host.Worksheet(), nullptr);
    EXPECT_EQ(host.FindComponent("Sheet"), own);
}

TEST_F(HostFixture, PropertyPagesAreAcceptedOrRefused) {
    TFormMain host(nullptr);
    bool can = false;
    int applied = 0;
    TForm page(nullptr);
    // The host answers through the fourth argument, can, and the callback is what a later Apply
    // runs. The connection is a global, and the host form must exist before it is used.
    AspectFactoryConnection->ConnectPropertyPage(nullptr, &page, can, [&](TObject*) { ++applied; }, nullptr, nullptr);
    EXPECT_TRUE(can);
    EXPECT_EQ(host.CurrentPage(), &page);
    AspectFactoryConnection->Apply();
    EXPECT_EQ(applied, 1);
    AspectFactoryConnection->PropertyPageHasClosed();
    EXPECT_EQ(host.CurrentPage(), nullptr);
    // With the page closed, Apply has nothing to call, and the count stays at 1.
    AspectFactoryConnection->Apply();
    EXPECT_EQ(applied, 1);

    host.RefusePropertyPages = true;
    // The flag is still true from the first page, so the false below must have been written by
    // this refusal.
    AspectFactoryConnection->ConnectPropertyPage(nullptr, &page, can, nullptr, nullptr, nullptr);
    EXPECT_FALSE(can);
}

TEST(HostProgram, ClassesAndResaveFromTheCommandLine) {
    TempDir dir;
    const std::string canonical = CanonicalProject(dir);
    WriteFile(dir.File("in.qvx"), canonical);
    // Returns the raw status from pclose, which is 0 just when the command ended with exit code 0;
    // otherwise the code must be unpacked first. Output is appended, so callers clear the text
    // between commands. Error output is not caught unless the command itself redirects it.
    auto run = [](const std::string& command, std::string& out) {
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return -1;
        char buffer[512];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        return pclose(pipe);
    };
    const std::string program = QV_HOST_PROGRAM;
    const std::string plugins = std::string(" --plugins ") + QV_TEST_PLUGINS;
    std::string out;
    EXPECT_EQ(run(program + " classes" + plugins, out), 0);
    // A search from the end that may start no later than position 0 finds a match at the very
    // front alone, so this asks whether the output begins with the header and the test panel's
    // row.
    EXPECT_EQ(out.rfind("class\tdescription\tdependencies\nTQvTestPanel\t", 0), 0u) << out;
    out.clear();
    EXPECT_EQ(run(program + " resave " + dir.File("in.qvx") + " " + dir.File("out.qvx") + plugins, out), 0);
    EXPECT_EQ(ReadFile(dir.File("out.qvx")), canonical);
    out.clear();
    WriteFile(dir.File("bad.qvx"), "object Worksheet: TQvPageControl\n  Left = 0\n");
    EXPECT_NE(run(program + " resave " + dir.File("bad.qvx") + " " + dir.File("x.qvx") + plugins + " 2>&1", out), 0);
    EXPECT_NE(out.find(dir.File("bad.qvx") + ": Line 1: "), std::string::npos) << out;
}

// resave, run and props refuse a project that is a pipe or a link to a device at once, with exit 1 and
// the project's name and why on the error output.
TEST(HostProgram, AProjectThatIsNoRegularFileEndsEveryCommandWithItsName) {
    TempDir dir;
    const std::string pipe = MakePipe(dir.File("pipe.qvx"));
    const std::string device = MakeDeviceLink(dir.File("zero.qvx"));
    // Both names are needed: an empty one would leave the commands below without their project
    // argument.
    ASSERT_FALSE(pipe.empty() || device.empty());
    const std::string program = QV_HOST_PROGRAM;
    const std::string plugins = std::string(" --plugins ") + QV_TEST_PLUGINS;
    for (const std::string& project : {pipe, device}) {
        for (const std::string& command : {" resave " + project + " " + dir.File("out.qvx"), " run " + project,
                                           " props " + project + " Panel1"}) {
            std::string out;
            // A program that waited on the pipe or read on from the device would keep its output
            // open, and the loop below would not end; that the test finishes at all is part of the
            // check.
            FILE* child = popen((program + command + plugins + " 2>&1").c_str(), "r");
            ASSERT_NE(child, nullptr);
            char buffer[512];
            while (size_t n = fread(buffer, 1, sizeof buffer, child)) out.append(buffer, n);
            const int status = pclose(child);
            ASSERT_TRUE(WIFEXITED(status)) << command;
            EXPECT_EQ(WEXITSTATUS(status), 1) << command;
            // The whole output is compared, both streams together, so the command may print
            // nothing besides the one refusal.
            EXPECT_EQ(out, "qvhost: Cannot open file \"" + project + "\". It is no regular file\n") << command;
        }
    }
    // Every resave named this target, and none may have created it before finding its source
    // unusable.
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.qvx")));
}

// resave writes through the one writer: a FIFO is refused with its name and left a FIFO; a project
// that is a link is saved through it to its 0600 target, which stays 0600; past the file-size limit
// (whose signal the program ignores) the save says why, ends with 1 and leaves the earlier project and
// nothing beside it.
TEST(HostProgram, ResaveKeepsWhatTheUserSetAndSaysWhyItFails) {
    TempDir dir;
    const std::string canonical = CanonicalProject(dir);
    WriteFile(dir.File("in.qvx"), canonical);
    // The limit further down is "ulimit -f 1", which a POSIX shell counts in blocks of 512 bytes.
    // The project must be larger than one block, or the save would succeed.
    ASSERT_GT(canonical.size(), 512u);
    // The limit is shell text put in front of the program, so it binds the shell started for this
    // one command and its children, not the test process. A death by signal is told as 128 plus
    // its number, as shells do, and so cannot be mistaken for the exit code 1 that the refusals
    // must give.
    const auto resave = [&](const std::string& target, std::string& out, const std::string& limit = "") {
        const std::string command = limit + QV_HOST_PROGRAM + std::string(" resave ") + dir.File("in.qvx") + " " +
                                    target + " --plugins " + QV_TEST_PLUGINS + " 2>&1";
        FILE* child = popen(command.c_str(), "r");
        if (!child) return -1;
        char buffer[512];
        while (size_t n = fread(buffer, 1, sizeof buffer, child)) out.append(buffer, n);
        const int status = pclose(child);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    };
    // Lists the top folder alone and does not go into "real"; what lies beside the link's target
    // is counted separately at the end.
    const auto names = [&] {
        std::set<std::string> all;
        for (const auto& e : std::filesystem::directory_iterator(dir.path)) all.insert(e.path().filename().string());
        return all;
    };
    ASSERT_EQ(::mkfifo(dir.File("fifo.qvx").c_str(), 0644), 0);
    std::string out;
    EXPECT_EQ(resave(dir.File("fifo.qvx"), out), 1);
    EXPECT_EQ(out, "qvhost: Cannot write project " + dir.File("fifo.qvx") + ": Not a regular file\n");
    struct stat st {};
    // lstat looks at the name itself without following a link, so a FIFO swapped for a link or a
    // plain file would be noticed.
    ASSERT_EQ(::lstat(dir.File("fifo.qvx").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    std::filesystem::create_directories(dir.path / "real");
    WriteFile(dir.File("real/out.qvx"), "earlier");
    // The mode is set after the file is written, because the stream creates it with the process's
    // default permissions. A save that put a new file in its place without copying the mode would
    // lose the 0600.
    ASSERT_EQ(::chmod(dir.File("real/out.qvx").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("real/out.qvx", dir.File("out.qvx").c_str()), 0);
    out.clear();
    EXPECT_EQ(resave(dir.File("out.qvx"), out), 0) << out;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("out.qvx")));
    EXPECT_EQ(ReadFile(dir.File("real/out.qvx")), canonical);
    EXPECT_EQ(std::filesystem::status(dir.File("real/out.qvx")).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // Writes into the existing target again, so the failing save has a known short text to leave
    // alone.
    WriteFile(dir.File("real/out.qvx"), "earlier");
    const std::set<std::string> before = names();
    out.clear();
    EXPECT_EQ(resave(dir.File("out.qvx"), out, "ulimit -f 1 && "), 1);
    EXPECT_EQ(out, "qvhost: Cannot write project " + dir.File("out.qvx") + ": File too large\n");
    EXPECT_EQ(ReadFile(dir.File("real/out.qvx")), "earlier");
    EXPECT_EQ(names(), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path / "real"), std::filesystem::directory_iterator()),
              1);
}

namespace {
// A project whose analog-input panels AD1, AD2, ... name these boards.
std::string BoardsProject(int Method, const std::vector<std::string>& Boards) {
    // The names count from 1: the boards "SampleSource" and "Missing-Board" become panels AD1 and
    // AD2, each with its own data source block naming its board. The method goes into the
    // worksheet's DeviceExchangeMethod, which decides between a message box (1) and the exchange
    // dialog (0 and 2) when a board is missing.
    std::vector<TPanelText> panels;
    for (size_t i = 0; i < Boards.size(); ++i)
        panels.push_back({"AD" + std::to_string(i + 1), "TQvRkADPanel",
                          {"QvDataSourcePropertiesEx = (", "  '[QVDEVICESECTION]'",
                           "  'QvDeviceName=" + Boards[i] + "'", "  '')"}});
    return WorksheetText(panels, {"DeviceExchangeMethod = " + std::to_string(Method)});
}

// A project whose analog-input panel names a board that no board file lists, or the given one.
std::string MissingBoardProject(int Method, const std::string& Board = "Missing-Board") {
    return BoardsProject(Method, {Board});
}
}  // namespace

// A board file that cannot be used leaves no board installed, not even "SampleSource": the refusal of
// a project on it names the board file, the line and what is wrong with it.
TEST_F(HostFixture, AProjectRefusedForABoardFileThatCannotBeUsedNamesTheBoardFile) {
    ASSERT_NE(dlopen(QV_EXCHANGE_PLUGIN, RTLD_NOW | RTLD_GLOBAL), nullptr) << dlerror();
    TempDir dir;
    // This board would be found if the board file could be used, so the refusal comes from the
    // file and not from the name in the project.
    WriteFile(dir.File("sample.qvx"), MissingBoardProject(1, "SampleSource"));
    const std::string boards = dir.File("boards.ini");
    const std::string pipe = dir.File("pipe.ini");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        std::string File;
        std::string Content;  // written when not empty
        std::string Reason;
    } cases[] = {
        {boards, "[Board:X]\n", "Board file is not valid: " + boards + ", line 1: [Board:X]: a board without Driver"},
        {boards, "[Board:X]\nDriver=D\nAD=4294967295\n",
         "Board file is not valid: " + boards + ", line 3: AD: more than 64 elements of a type on a board"},
        {dir.File("none.ini"), "", "Board file cannot be read: Cannot open file \"" + dir.File("none.ini") + "\". No such file"},
        {pipe, "", "Board file cannot be read: Cannot open file \"" + pipe + "\". It is no regular file"},
    };
    TFormMain host(nullptr);
    // Returns without setting a result, so whatever form a refusal shows is left unanswered and
    // the test does not wait for a person.
    SetModalResponder([](TCustomForm&) {});
    for (const auto& c : cases) {
        // The rows without content must stay as they are: writing would create the file meant to
        // be missing, and opening the pipe for writing would block with no reader.
        if (!c.Content.empty()) WriteFile(c.File, c.Content);
        // Set anew for each row while the host stays the same, so each load has to look at the
        // board file again and not answer from the row before.
        setenv("QV_BOARD_FILE", c.File.c_str(), 1);
        try {
            LoadProject(&host, dir.File("sample.qvx"));
            ADD_FAILURE() << c.Reason << ": opened";
        } catch (const EQvHostError& e) {
            EXPECT_EQ(e.Message(), dir.File("sample.qvx") + ": not opened: " + c.Reason);
        }
    }
    // A later test expects the refusal that says no board file is set, which it would not get if
    // the variable stayed.
    unsetenv("QV_BOARD_FILE");
    SetModalResponder(nullptr);
}

// "SampleSource" is there beside any board file: a project on it opens although the exchange offers it
// the board of the file and nobody answers; a refused project names the boards the filter found
// missing, and those alone.
TEST_F(HostFixture, ASampleSourceProjectOpensBesideABoardFileAndARefusalNamesTheMissingBoards) {
    ASSERT_NE(dlopen(QV_EXCHANGE_PLUGIN, RTLD_NOW | RTLD_GLOBAL), nullptr) << dlerror();
    ASSERT_NE(dlopen(QV_ACQPANE_PLUGIN, RTLD_NOW | RTLD_GLOBAL), nullptr) << dlerror();
    TempDir dir;
    WriteFile(dir.File("boards.ini"), "[Board:Other]\nDriver=OTH\nAD=1\n");
    setenv("QV_BOARD_FILE", dir.File("boards.ini").c_str(), 1);
    int shown = 0;
    // Counts the forms shown and answers none of them, so a project that opens does so without any
    // choice being made.
    SetModalResponder([&shown](TCustomForm&) { ++shown; });
    TFormMain host(nullptr);
    for (const int method : {0, 1, 2}) {
        shown = 0;
        WriteFile(dir.File("sample.qvx"), MissingBoardProject(method, "SampleSource"));
        LoadProject(&host, dir.File("sample.qvx"));
        ASSERT_NE(host.Worksheet(), nullptr);
        EXPECT_EQ(PanelsOf(host.Worksheet()).size(), 1u);
        // With method 1 a form appears for a missing board alone, and none is missing here.
        // Methods 0 and 2 offer the exchange once, and leaving it unanswered must not stop the
        // project.
        EXPECT_EQ(shown, method == 1 ? 0 : 1) << method;
    }
    // Beside a source on the simulated board, only the board that is missing is named.
    WriteFile(dir.File("two.qvx"), BoardsProject(0, {"SampleSource", "Missing-Board"}));
    try {
        LoadProject(&host, dir.File("two.qvx"));
        ADD_FAILURE() << "opened";
    } catch (const EQvHostError& e) {
        EXPECT_EQ(e.Message(), dir.File("two.qvx") +
                                   ": not opened: a data source names a board that is not installed: "
                                   "\"Missing-Board\" is not in the board file " + dir.File("boards.ini"));
    }
    host.SetWorksheet(nullptr);
    unsetenv("QV_BOARD_FILE");
    SetModalResponder(nullptr);
}

TEST_F(HostFixture, AProjectNamingAMissingBoardIsOfferedTheExchangeOrRefused) {
    ASSERT_NE(dlopen(QV_EXCHANGE_PLUGIN, RTLD_NOW | RTLD_GLOBAL), nullptr) << dlerror();
    TempDir dir;
    WriteFile(dir.File("good.qvx"), TwoPanelProject);
    TFormMain host(nullptr);
    LoadProject(&host, dir.File("good.qvx"));
    TQvPageControl* before = host.Worksheet();
    std::vector<std::string> shown;
    SetModalResponder([&shown](TCustomForm& Form) {
        // The exchange dialog is cancelled: nothing answers it.
        auto* box = dynamic_cast<TMessageForm*>(&Form);
        // A message box is noted with its text and any other form with its class, so one list
        // tells both which kind appeared and how many.
        shown.push_back(box ? "box: " + box->Message()->Caption() : "dialog: " + Form.ClassName());
    });
    // By the project's method: refused with the missing board's name, or offered the exchange.
    const struct {
        int Method;
        const char* Shown;
    } cases[] = {{1, "box: "}, {0, "dialog: TFormQvDeviceExchangeFilter"}, {2, "dialog: TFormQvDeviceExchangeFilter"}};
    for (const auto& c : cases) {
        shown.clear();
        WriteFile(dir.File("missing.qvx"), MissingBoardProject(c.Method));
        try {
            LoadProject(&host, dir.File("missing.qvx"));
            ADD_FAILURE() << "method " << c.Method << ": opened";
        } catch (const EQvHostError& e) {
            EXPECT_EQ(e.Message(), dir.File("missing.qvx") +
                                       ": not opened: a data source names a board that is not installed: "
                                       "\"Missing-Board\": no board file is set (QV_BOARD_FILE)");
        }
        // The refusal must show a single form, not the dialog followed by a box.
        ASSERT_EQ(shown.size(), 1u) << c.Method;
        // Compares as many characters as the expected text has, since a box's message follows its
        // prefix.
        EXPECT_EQ(shown[0].substr(0, std::string(c.Shown).size()), c.Shown);
        if (c.Method == 1) {
            EXPECT_NE(shown[0].find("could not be found:Missing-Board\r\n"), std::string::npos);
        }
        EXPECT_EQ(host.Worksheet(), before);
    }
    // A board file that lists other boards is named.
    WriteFile(dir.File("boards.ini"), "[Board:Other]\nDriver=D\n");
    // From here the variable names a readable file, so the reason given for the same missing board
    // changes from no file set to not listed in it.
    setenv("QV_BOARD_FILE", dir.File("boards.ini").c_str(), 1);
    WriteFile(dir.File("missing.qvx"), MissingBoardProject(1));
    try {
        LoadProject(&host, dir.File("missing.qvx"));
        ADD_FAILURE() << "opened";
    } catch (const EQvHostError& e) {
        EXPECT_EQ(e.Message(), dir.File("missing.qvx") +
                                   ": not opened: a data source names a board that is not installed: "
                                   "\"Missing-Board\" is not in the board file " + dir.File("boards.ini"));
    }
    unsetenv("QV_BOARD_FILE");
    SetModalResponder(nullptr);
}

// The first save over a project whose boards the exchange dialog changed keeps the file as it was as
// NAME.old, as the dialog promises; a save to another file, and the saves after the first, write none.
TEST_F(HostFixture, TheFirstSaveOverAnExchangedProjectKeepsTheOriginalAsOld) {
    ASSERT_NE(dlopen(QV_EXCHANGE_PLUGIN, RTLD_NOW | RTLD_GLOBAL), nullptr) << dlerror();
    ASSERT_NE(dlopen(QV_ACQPANE_PLUGIN, RTLD_NOW | RTLD_GLOBAL), nullptr) << dlerror();
    TempDir dir;
    WriteFile(dir.File("boards.ini"), "[Board:Other]\nDriver=D\nAD=1\n");
    setenv("QV_BOARD_FILE", dir.File("boards.ini").c_str(), 1);
    struct TUndo {  // what the case set is undone however it ends
        // Locals are destroyed in reverse order, and this object is declared before the host, so
        // the host and its worksheet go first, while the board file and the responder are still
        // set.
        ~TUndo() {
            unsetenv("QV_BOARD_FILE");
            SetModalResponder(nullptr);
        }
    } undo;
    // Accepts the exchange dialog alone; any other form stays unanswered. Accepting it makes the
    // load replace the missing board with "Other", the one the board file lists.
    SetModalResponder([](TCustomForm& Form) {
        if (Form.ClassName() == "TFormQvDeviceExchangeFilter") Form.SetModalResult(mrOk);
    });
    const std::string original = MissingBoardProject(0);
    WriteFile(dir.File("p.qvx"), original);
    TFormMain host(nullptr);
    LoadProject(&host, dir.File("p.qvx"));
    // Saving elsewhere must neither write an old copy nor use up the one still owed: the next
    // save, over the project itself, has to make it.
    SaveProject(&host, dir.File("copy.qvx"));
    EXPECT_FALSE(std::filesystem::exists(dir.File("p.old")));
    SaveProject(&host, dir.File("p.qvx"));
    EXPECT_EQ(ReadFile(dir.File("p.old")), original);
    EXPECT_NE(ReadFile(dir.File("p.qvx")).find("QvDeviceName=Other'"), std::string::npos);
    // A marker in place of the old copy: the second save would overwrite it if it kept a copy
    // again.
    WriteFile(dir.File("p.old"), "kept");
    SaveProject(&host, dir.File("p.qvx"));
    EXPECT_EQ(ReadFile(dir.File("p.old")), "kept");
    // A project that no filter changed keeps no copy.
    WriteFile(dir.File("q.qvx"), BoardsProject(0, {"Other"}));
    host.SetWorksheet(nullptr);  // the board takes one project at a time
    LoadProject(&host, dir.File("q.qvx"));
    SaveProject(&host, dir.File("q.qvx"));
    EXPECT_FALSE(std::filesystem::exists(dir.File("q.old")));
    host.SetWorksheet(nullptr);
}

// A save stores the project without what its start-up actions wrote: each line they changed and
// nothing changed since reads as before them; where the lines no longer pair up, as the project is.
TEST(StartUpWrites, ASaveStoresTheProjectWithoutTheStartUpWrites) {
    // Before and After are the texts around the start-up actions, Now the text at the save. A line
    // changed from 500 to 2000 and still 2000 is stored as 500; set to 1000 since, it stays 1000.
    // An edit on another line, "a" to "x", is kept while the clock still goes back. With a fourth
    // line added the texts no longer pair up, and Now is stored whole, 2000 included.
    const struct {
        const char* Before;
        const char* After;
        const char* Now;
        const char* Saved;
    } cases[] = {
        {"a\nclock=500\nb\n", "a\nclock=2000\nb\n", "a\nclock=2000\nb\n", "a\nclock=500\nb\n"},
        {"a\nclock=500\nb\n", "a\nclock=2000\nb\n", "a\nclock=1000\nb\n", "a\nclock=1000\nb\n"},
        {"a\nclock=500\nb\n", "a\nclock=2000\nb\n", "x\nclock=2000\nb\n", "x\nclock=500\nb\n"},
        {"a\nclock=500\nb\n", "a\nclock=2000\nb\n", "a\nclock=2000\nb\nc\n", "a\nclock=2000\nb\nc\n"},
        {"a\nb", "a\nb", "a\nc", "a\nc"},
        {"", "", "a\n", "a\n"},
    };
    for (const auto& c : cases) {
        TQvStartUpWrites writes;
        // Take has to come before ToSave, which compares the text it is given with the two kept
        // here.
        writes.Take(c.Before, c.After);
        EXPECT_EQ(writes.ToSave(c.Now), c.Saved) << c.Now;
        // Once cleared, nothing is held to take back, so even a line that still has its start-up
        // value is stored as it stands.
        writes.Clear();
        EXPECT_EQ(writes.ToSave(c.Now), c.Now);
    }
}
