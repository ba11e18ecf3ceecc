#include "platform/os/helpviewer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/debugout.h"
#include "platform/core/tests/scratchfile.h"

namespace {

namespace fs = std::filesystem;

class HelpViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        FDir = ScratchFile("qv_helpviewer");
        fs::create_directories(FDir);
        FSavedProgram = HelpViewerProgram();
        SetHelpViewerProgram("");
        SetDebugOutputListener([this](const std::string& text) { FDebug += text; });
    }
    void TearDown() override {
        SetDebugOutputListener(nullptr);
        SetHelpViewerHook(nullptr);
        SetHelpViewerProgram(FSavedProgram);
        fs::remove_all(FDir);
    }

    fs::path FDir;
    std::string FSavedProgram;
    std::string FDebug;
};

std::string WaitForFile(const fs::path& path) {
    for (int i = 0; i < 500 && !fs::exists(path.string() + ".done"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST_F(HelpViewerTest, HookReceivesEveryCommand) {
    std::vector<std::pair<int, std::string>> calls;
    SetHelpViewerHook([&](int command, const std::string& address) { calls.emplace_back(command, address); });
    HtmlHelp(HH_DISPLAY_TOPIC, "a.chm::/x.htm");
    HtmlHelp(HH_SYNC, "a.chm::/x.htm");
    HtmlHelp(HH_CLOSE_ALL, "");
    const std::vector<std::pair<int, std::string>> expected = {
        {0, "a.chm::/x.htm"}, {9, "a.chm::/x.htm"}, {18, ""}};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(FDebug, "");
}

TEST_F(HelpViewerTest, WithoutHookOrProgramTheCommandGoesToTheDebuggerOutput) {
    HtmlHelp(HH_DISPLAY_TOPIC, "a.chm::/x.htm");
    HtmlHelp(HH_CLOSE_ALL, "");
    EXPECT_EQ(FDebug, "HtmlHelp 0 a.chm::/x.htm\nHtmlHelp 18 \n");
}

TEST_F(HelpViewerTest, ViewerProgramGetsTheAddressAsOneArgumentWithoutAShell) {
    const fs::path script = FDir / "viewer.sh";
    const fs::path out = FDir / "args.txt";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << out.string() << "'\ntouch '"
                          << out.string() << ".done'\n";
    fs::permissions(script, fs::perms::owner_all);
    SetHelpViewerProgram(script.string());
    const std::string address = "my help.chm::/a;$(touch " + (FDir / "pwned").string() + ")`id`.htm";
    HtmlHelp(HH_DISPLAY_TOPIC, address);
    EXPECT_EQ(WaitForFile(out), "1|" + address + "|");
    EXPECT_FALSE(fs::exists(FDir / "pwned"));
    EXPECT_EQ(FDebug, "");
}

TEST_F(HelpViewerTest, AMissingViewerProgramFallsBackToTheDebuggerOutput) {
    SetHelpViewerProgram((FDir / "no-such-viewer").string());
    HtmlHelp(HH_DISPLAY_TOPIC, "a.chm::/x.htm");
    EXPECT_EQ(FDebug, "HtmlHelp 0 a.chm::/x.htm\n");
}
