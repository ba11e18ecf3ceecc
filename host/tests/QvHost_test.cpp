#include "host/QvHost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "framework/UQvMSSink.h"
#include "framework/XqHostConnection.h"
#include "platform/core/classes.h"
#include "platform/core/sysutils.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/menus.h"

namespace {

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        path = std::filesystem::temp_directory_path() / ("qvhost_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string File(const std::string& name) const { return (path / name).string(); }
};

void WriteFile(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }

std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

const char* const TwoPanelProject =
    "object Worksheet: TPageControl\n"
    "  Left = 0\n"
    "  Top = 0\n"
    "  Width = 800\n"
    "  Height = 600\n"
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

struct HostFixture : ::testing::Test {
    static void SetUpTestSuite() { ASSERT_EQ(LoadPlugins(QV_TEST_PLUGINS), 1); }
};

}  // namespace

TEST_F(HostFixture, PluginClassIsListed) {
    const std::vector<std::string> lines = ListPanelClasses();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, lines[0].find('\t')), "TQvTestPanel");
    EXPECT_NE(lines[0].find("\tTest panel\t"), std::string::npos);
    EXPECT_NE(lines[0].find("framekit.bpl"), std::string::npos);
    EXPECT_NE(lines[0].find(",qvtestpanel.so"), std::string::npos);
}

// The project as the host writes it: the hand-written project, loaded and saved once.
std::string CanonicalProject(const TempDir& dir) {
    WriteFile(dir.File("hand.qvx"), TwoPanelProject);
    TFormMain host(nullptr);
    LoadProject(&host, dir.File("hand.qvx"));
    return ProjectText(&host);
}

TEST_F(HostFixture, ProjectSurvivesLoadAndSaveUnchanged) {
    TempDir dir;
    const std::string canonical = CanonicalProject(dir);
    for (const char* kept : {"Width = 120", "Level = 3", "Caption = 'It''s second'", "object Page2: TQvPanelTabPage"}) {
        EXPECT_NE(canonical.find(kept), std::string::npos) << kept;
    }
    WriteFile(dir.File("in.qvx"), canonical);
    TFormMain host(nullptr);
    LoadProject(&host, dir.File("in.qvx"));
    const std::vector<TQvMSSink*> panels = PanelsOf(host.Worksheet());
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(panels[1]->Caption(), "It's second");
    EXPECT_EQ(panels[1]->Width(), 100);
    SaveProject(&host, dir.File("out.qvx"));
    EXPECT_EQ(ReadFile(dir.File("out.qvx")), canonical);
}

TEST_F(HostFixture, CorruptProjectIsRefusedAndTheOldOneKept) {
    TempDir dir;
    WriteFile(dir.File("good.qvx"), TwoPanelProject);
    std::string broken = TwoPanelProject;
    broken.replace(broken.find("Level = 3"), 9, "Level = 'x");
    WriteFile(dir.File("bad.qvx"), broken);
    TFormMain host(nullptr);
    LoadProject(&host, dir.File("good.qvx"));
    TPageControl* before = host.Worksheet();
    try {
        LoadProject(&host, dir.File("bad.qvx"));
        FAIL() << "a corrupt project was read";
    } catch (const EQvHostError& e) {
        EXPECT_NE(e.Message().find("Line 14"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(host.Worksheet(), before);
    EXPECT_EQ(PanelsOf(host.Worksheet()).size(), 2u);
}

TEST_F(HostFixture, HostMessageAnswersEveryCode) {
    TFormMain host(nullptr);
    auto* page = new TQvPanelTabPage(&host);
    page->SetParent(&host);
    auto* worksheet = new TPageControl(nullptr);
    host.SetWorksheet(worksheet);
    TControl* probe = new TPanel(&host);
    probe->SetParent(&host);

    EXPECT_EQ(SendQvMIMessage(probe, QvMICodeGetPanelOwner, 0), reinterpret_cast<intptr_t>(static_cast<TComponent*>(worksheet)));
    // A user-menu panel's menu lives inside the worksheet; a value that names no live main menu
    // adds nothing and is never followed.
    TMainMenu* menu = New<TMainMenu>(worksheet);
    const auto value = reinterpret_cast<intptr_t>(menu);
    EXPECT_EQ(SendQvMIMessage(probe, QvMICodeAddMenu, 12345), 0);
    EXPECT_EQ(SendQvMIMessage(probe, QvMICodeAddMenu, reinterpret_cast<intptr_t>(static_cast<TComponent*>(probe))), 0);
    EXPECT_TRUE(host.MenuBranches().empty());
    EXPECT_EQ(SendQvMIMessage(probe, QvMICodeAddMenu, value), 1);
    EXPECT_EQ(SendQvMIMessage(probe, QvMICodeAddMenu, value), 0);
    EXPECT_EQ(host.MenuBranches(), (std::vector<TMainMenu*>{menu}));
    EXPECT_EQ(SendQvMIMessage(probe, QvMICodeGetMenuItem, value), reinterpret_cast<intptr_t>(menu->Items()));
    EXPECT_EQ(SendQvMIMessage(probe, QvMICodeRemoveMenu, value), 1);
    EXPECT_EQ(SendQvMIMessage(probe, QvMICodeGetMenuItem, value), 0);
    EXPECT_EQ(SendQvMIMessage(probe, QvMICodeGetMenuItem, 12345), 0);
    EXPECT_EQ(SendQvMIMessage(probe, QvMICodeQuit, 0), 1);
    EXPECT_TRUE(host.QuitRequested());
}

TEST_F(HostFixture, PropertyPagesAreAcceptedOrRefused) {
    TFormMain host(nullptr);
    bool can = false;
    int applied = 0;
    TForm page(nullptr);
    AspectFactoryConnection->ConnectPropertyPage(nullptr, &page, can, [&](TObject*) { ++applied; }, nullptr, nullptr);
    EXPECT_TRUE(can);
    EXPECT_EQ(host.CurrentPage(), &page);
    AspectFactoryConnection->Apply();
    EXPECT_EQ(applied, 1);
    AspectFactoryConnection->PropertyPageHasClosed();
    EXPECT_EQ(host.CurrentPage(), nullptr);
    AspectFactoryConnection->Apply();
    EXPECT_EQ(applied, 1);

    host.RefusePropertyPages = true;
    AspectFactoryConnection->ConnectPropertyPage(nullptr, &page, can, nullptr, nullptr, nullptr);
    EXPECT_FALSE(can);
}

TEST(HostProgram, ClassesAndResaveFromTheCommandLine) {
    TempDir dir;
    const std::string canonical = CanonicalProject(dir);
    WriteFile(dir.File("in.qvx"), canonical);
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
    EXPECT_EQ(out.substr(0, 13), "TQvTestPanel\t");
    out.clear();
    EXPECT_EQ(run(program + " resave " + dir.File("in.qvx") + " " + dir.File("out.qvx") + plugins, out), 0);
    EXPECT_EQ(ReadFile(dir.File("out.qvx")), canonical);
    out.clear();
    WriteFile(dir.File("bad.qvx"), "object Worksheet: TPageControl\n  Left = 0\n");
    EXPECT_NE(run(program + " resave " + dir.File("bad.qvx") + " " + dir.File("x.qvx") + plugins + " 2>&1", out), 0);
    EXPECT_NE(out.find("Line"), std::string::npos) << out;
}
