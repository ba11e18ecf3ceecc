/*
 * Plays the debug viewer for the functions that send debug output. The fixture opens a window with
 * the class and title the sender looks for and copies each WM_COPYDATA record into FReceived,
 * which the tests then compare. Sending is synchronous, so records are there as soon as a call
 * returns, with no message loop needed.
 */
#include "toolkit/UDebugTools.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/ui/application.h"

namespace {

// Holds copies, since the block behind WM_COPYDATA may be read only while the message is being
// handled.
struct Received {
    uintptr_t Code;
    uint32_t Size;
    std::string Module;
    std::string Text;
    bool Terminated;  // both fields end with a zero byte inside their 256 bytes
};

class DebugViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        FViewer = CreateWindowHandle("TDebugOutputWindow", "DebugOutput Window", nullptr, [this](TMessage& m) {
            if (m.Msg != WM_COPYDATA) return;
            const auto* data = reinterpret_cast<const TCopyDataStruct*>(m.LParam);
            // A block is 512 bytes: the module name in the first 256, the text in the second.
            const char* block = static_cast<const char*>(data->lpData);
            FReceived.push_back({data->dwData, data->cbData, block, block + 256,
                                 std::memchr(block, 0, 256) && std::memchr(block + 256, 0, 256)});
        });
    }
    void TearDown() override { DestroyWindowHandle(FViewer); }

    HWND FViewer = nullptr;
    std::vector<Received> FReceived;
};

}  // namespace

TEST_F(DebugViewerTest, EachOperationSendsOneRecordWithItsCode) {
    DebugOutput("Scope", "line 1");
    ClearDebugOutput("Scope");
    RemoveModul("Scope");
    DebugOutputIncIndent("Scope", "enter");
    DebugOutputDecIndent("Scope", "leave");
    ASSERT_EQ(FReceived.size(), 5u);
    // The codes follow the order of the calls above, from output to indent and unindent.
    const uintptr_t codes[] = {0, 1, 2, 3, 4};
    const char* texts[] = {"line 1", "", "", "enter", "leave"};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(FReceived[i].Code, codes[i]);
        EXPECT_EQ(FReceived[i].Size, 512u);
        EXPECT_EQ(FReceived[i].Module, "Scope");
        EXPECT_EQ(FReceived[i].Text, texts[i]);
        EXPECT_TRUE(FReceived[i].Terminated);
    }
}

TEST_F(DebugViewerTest, LongStringsAreCutTo255) {
    // Each field keeps 255 characters, leaving the last of its 256 bytes for the zero.
    DebugOutput(std::string(300, 'm'), std::string(1000, 't'));
    ASSERT_EQ(FReceived.size(), 1u);
    EXPECT_EQ(FReceived[0].Module, std::string(255, 'm'));
    EXPECT_EQ(FReceived[0].Text, std::string(255, 't'));
    EXPECT_TRUE(FReceived[0].Terminated);
}

TEST_F(DebugViewerTest, TextGoesAsSingleByteCharactersCutTo255) {
    // 300 two-byte characters are 255 bytes 0xE4; the euro sign is 0x80, a CJK sign is not there.
    std::string umlauts;
    // The cut has to come after the conversion: 255 bytes of UTF-8 would hold only 127 whole
    // umlauts.
    for (int i = 0; i < 300; ++i) umlauts += "\xC3\xA4";
    DebugOutput("\xE2\x82\xAC \xE4\xB8\xAD", umlauts);
    ASSERT_EQ(FReceived.size(), 1u);
    EXPECT_EQ(FReceived[0].Module, "\x80 ?");
    EXPECT_EQ(FReceived[0].Text, std::string(255, '\xE4'));
    EXPECT_TRUE(FReceived[0].Terminated);
}

TEST_F(DebugViewerTest, OnlyTheViewerWithThatTitleIsUsed) {
    DestroyWindowHandle(FViewer);
    std::vector<Received> other;
    // The class matches but the title does not, so nothing may arrive here, and the call must
    // simply return.
    HWND wrongTitle = CreateWindowHandle("TDebugOutputWindow", "Another Window", nullptr,
                                         [&](TMessage& m) { other.push_back({}); });
    DebugOutput("Scope", "nobody listens");
    EXPECT_TRUE(other.empty());
    DestroyWindowHandle(wrongTitle);
    // TearDown destroys FViewer, so it needs a live handle again.
    FViewer = CreateWindowHandle("TDebugOutputWindow", "DebugOutput Window", nullptr, [](TMessage&) {});
}
