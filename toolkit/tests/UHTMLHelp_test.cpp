/*
 * Checks how help keys become topic addresses and which commands then go to the help viewer. The
 * fixture hooks the viewer and records its calls in FCalls, so no help opens. InitHelpTopicList
 * loads the index files of a folder, lookups work on that list, and ExitHelpTopicList drops it
 * again.
 */
#include "toolkit/UHTMLHelp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "platform/core/tests/scratchfile.h"
#include "platform/os/helpviewer.h"

namespace {

namespace fs = std::filesystem;

using Calls = std::vector<std::pair<int, std::string>>;

class HTMLHelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetHelpViewerHook([this](int command, const std::string& address) { FCalls.emplace_back(command, address); });
    }
    void TearDown() override {
        // The list goes before the hook, because dropping it sends a close command that must still
        // be caught by the hook.
        ExitHelpTopicList();
        SetHelpViewerHook(nullptr);
    }

    const std::string FFolder = std::string(QV_TEST_DATA) + "/help/";
    Calls FCalls;
};

}  // namespace

TEST_F(HTMLHelpTest, WithoutATopicListNothingIsShown) {
    EXPECT_FALSE(CallHTMLHelp("TQvScopePanel"));
    std::string key = "TQvScopePanel";
    // The key is replaced by the address on success and stays untouched on failure.
    EXPECT_FALSE(GetHTMLTopicPath(key));
    EXPECT_EQ(key, "TQvScopePanel");
    EXPECT_TRUE(FCalls.empty());
}

// One lookup makes three calls in this order: the help file's introduction, the topic itself, then
// a sync to the same page.
TEST_F(HTMLHelpTest, AListedKeyOpensItsTopic) {
    InitHelpTopicList(FFolder);
    EXPECT_TRUE(CallHTMLHelp("TQvScopePanel"));
    const std::string page = FFolder + "Scope.chm::/Scope/Overview.htm";
    const Calls expected = {{HH_DISPLAY_TOPIC, FFolder + "Scope.chm::/Introduction.htm"},
                            {HH_DISPLAY_TOPIC, page},
                            {HH_SYNC, page}};
    EXPECT_EQ(FCalls, expected);
}

TEST_F(HTMLHelpTest, KeysCompareExactly) {
    InitHelpTopicList(FFolder);
    EXPECT_FALSE(CallHTMLHelp("tqvscopepanel"));
}

// False means that the key was not listed, yet the viewer is still opened. A plain key is appended
// to the address of Scope.chm, while a key that already names a help file is passed on unchanged.
// No sync follows in either case.
TEST_F(HTMLHelpTest, AnUnknownKeyOpensTheFirstFilesIntroductionThenTheKey) {
    InitHelpTopicList(FFolder);
    EXPECT_FALSE(CallHTMLHelp("TUnknownPanel"));
    EXPECT_FALSE(CallHTMLHelp("Other.chm::/Page.htm"));
    const std::string intro = FFolder + "Scope.chm::/Introduction.htm";
    const Calls expected = {{HH_DISPLAY_TOPIC, intro},
                            {HH_DISPLAY_TOPIC, FFolder + "Scope.chm::/TUnknownPanel"},
                            {HH_DISPLAY_TOPIC, intro},
                            {HH_DISPLAY_TOPIC, "Other.chm::/Page.htm"}};
    EXPECT_EQ(FCalls, expected);
}

TEST_F(HTMLHelpTest, FilesInNameOrderAndTheFirstListedWins) {
    InitHelpTopicList(FFolder);
    std::string shared = "TShared", main = "TFormMain", ignored = "TIgnored";
    EXPECT_TRUE(GetHTMLTopicPath(shared));
    EXPECT_EQ(shared, FFolder + "Alpha.chm::/shared.htm");
    EXPECT_TRUE(GetHTMLTopicPath(main));
    EXPECT_EQ(main, FFolder + "Beta.chm::/Main.htm");
    EXPECT_FALSE(GetHTMLTopicPath(ignored));
    EXPECT_EQ(ignored, "TIgnored");
}

TEST_F(HTMLHelpTest, AnEmptyFolderGivesAnEmptyList) {
    const fs::path empty = ScratchFile("qv_help");
    fs::create_directories(empty);
    InitHelpTopicList(empty.string());
    EXPECT_FALSE(CallHTMLHelp("TFormMain"));
    EXPECT_TRUE(FCalls.empty());
    fs::remove_all(empty);
}

// Loading again sends nothing to the viewer; only dropping the list does, with HH_CLOSE_ALL. A
// second exit finds no list and stays silent, so the count remains 1.
TEST_F(HTMLHelpTest, InitAgainReplacesTheListAndExitClosesTheViewer) {
    InitHelpTopicList(FFolder);
    InitHelpTopicList(FFolder);
    std::string key = "TShared";
    EXPECT_TRUE(GetHTMLTopicPath(key));
    ExitHelpTopicList();
    EXPECT_EQ(FCalls, (Calls{{HH_CLOSE_ALL, ""}}));
    EXPECT_FALSE(CallHTMLHelp("TShared"));
    ExitHelpTopicList();
    EXPECT_EQ(FCalls.size(), 1u);
}

TEST_F(HTMLHelpTest, DefaultFolderIsTheExecutables) {
    const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path();
    // The process id keeps test programs running side by side from sharing an index file.
    const fs::path index = folder / ("qv_help_test_" + std::to_string(getpid()) + ".qvh");
    std::ofstream(index) << "[TBesideTheProgram]\nhelpfile=Here.chm\ntopic=here.htm\n";
    InitHelpTopicList();
    // The index can go at once, as its entries are held in memory after loading; the lookup below
    // relies on that.
    fs::remove(index);
    std::string key = "TBesideTheProgram";
    EXPECT_TRUE(GetHTMLTopicPath(key));
    EXPECT_EQ(key, folder.string() + "/Here.chm::/here.htm");
}
