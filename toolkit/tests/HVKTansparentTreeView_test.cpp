/*
 * Drives the channel tree inside a borderless form with simulated mouse clicks and checks nodes,
 * item states, events and painted marks. The tests fill the tree from dotted channel names, click
 * nodes found by their text, and compare a shared text log that the event handlers append to.
 * Events and state changes are thus checked together: a log entry carries the id and state
 * reported, while the item list shows what was stored.
 */
#include "toolkit/HVKTansparentTreeView.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/gfx/rasterdevice.h"
#include "platform/stream/filer.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/input.h"

namespace {

// Ids start at 100, so an id can't be mistaken for a list position: "click 102 0" in the log means
// the third name. A name without a matching state starts as tvisOff.
std::vector<THVKTreeViewItem> Channels(const std::vector<std::string>& names,
                                       const std::vector<THVKTreeViewItemStates>& states = {}) {
    std::vector<THVKTreeViewItem> items;
    for (size_t i = 0; i < names.size(); ++i) {
        items.push_back({names[i], i < states.size() ? states[i] : tvisOff, static_cast<int32_t>(100 + i)});
    }
    return items;
}

// The tree as text: "AD(Ch0 Ch1) Calc(Sum)".
std::string Describe(const TTreeNode* first) {
    std::string out;
    for (const TTreeNode* n = first; n; n = n->GetNextSibling()) {
        if (!out.empty()) out += ' ';
        out += n->Text();
        // Recursing on the first child is enough, because the loop walks its siblings. X holding A
        // holding v gives "X(A(v))".
        if (n->HasChildren()) out += "(" + Describe(n->Item(0)) + ")";
    }
    return out;
}

// The form is the owner passed to the tree, so the raw pointer is not deleted here. All three
// handlers write to one log, which keeps the order of different events visible.
struct ChannelTree : ::testing::Test {
    TForm form{nullptr};
    THVKTansparentTreeView* tree = nullptr;
    std::vector<std::string> log;

    void SetUp() override {
        form.SetBorderStyle(bsNone);
        form.SetBounds(0, 0, 220, 160);
        tree = new THVKTansparentTreeView(&form);
        tree->SetParent(&form);
        tree->SetBounds(0, 0, 220, 160);
        // States are logged as numbers. In the expectations below 0 goes with off, 1 with on, and
        // 2 with a folder, whose id is -1.
        tree->OnItemClick = [this](TObject*, int id, THVKTreeViewItemStates s) {
            log.push_back("click " + std::to_string(id) + " " + std::to_string(s));
        };
        tree->OnItemDblClick = [this](TObject*, int id, THVKTreeViewItemStates s) {
            log.push_back("dblclick " + std::to_string(id) + " " + std::to_string(s));
        };
        tree->OnToMuchChannelsOn = [this](TObject*) { log.push_back("too many"); };
        form.Show();
    }
    void Fill(const std::vector<std::string>& names, const std::vector<THVKTreeViewItemStates>& states = {}) {
        const std::vector<THVKTreeViewItem> items = Channels(names, states);
        // The second argument is the highest index, not the count, so an empty list passes -1.
        tree->AddItemList(items.data(), static_cast<int>(items.size()) - 1);
    }
    // Walks the flat node list, which includes nested nodes, and returns the first match. At()
    // uses the result unchecked, so the text must belong to an existing node.
    TTreeNode* Node(const std::string& text) const {
        for (int i = 0; i < tree->Items()->Count(); ++i) {
            if (tree->Items()->Item(i)->Text() == text) return tree->Items()->Item(i);
        }
        return nullptr;
    }
    TPoint At(const std::string& text) const {
        // The rectangle is in the tree's own coordinates, which SimulateClick on the tree expects.
        // Two pixels in from the corner lands inside it.
        const TRect r = Node(text)->DisplayRect(true);
        return TPoint{r.Left + 2, r.Top + 2};
    }
    void Click(const std::string& text) {
        const TPoint p = At(text);
        SimulateClick(tree, mbLeft, TShiftState{}, p.X, p.Y);
    }
    std::vector<THVKTreeViewItemStates> States() const {
        std::vector<THVKTreeViewItemStates> s;
        for (const THVKTreeViewItem& i : tree->ItemList()) s.push_back(i.State);
        return s;
    }
};

}  // namespace

TEST_F(ChannelTree, DottedNamesBecomeFoldersAndLeaves) {
    // Count includes folders: AD, Ch0, Ch1, Calc and Sum make 5. In the third case the A under X
    // and the A at the top stay separate nodes. In the fourth only two folder levels are made, so
    // the rest of the name, "C.y", is one leaf.
    const struct {
        std::vector<std::string> Names;
        int Count;
        const char* Tree;
    } cases[] = {
        {{"AD.Ch0", "AD.Ch1", "Calc.Sum"}, 5, "AD(Ch0 Ch1) Calc(Sum)"},
        {{"Solo"}, 1, "Solo"},
        {{"X.A.v", "A.w"}, 5, "X(A(v)) A(w)"},
        {{"A.B.x", "A.B.C.y"}, 4, "A(B(x C.y))"},
        {{}, 0, ""},
    };
    // All cases run on the same tree, so each call has to replace the previous content; the last
    // one must leave it empty.
    for (const auto& c : cases) {
        const std::vector<THVKTreeViewItem> items = Channels(c.Names);
        EXPECT_EQ(tree->AddItemList(items.data(), static_cast<int>(items.size()) - 1), c.Count) << c.Tree;
        EXPECT_EQ(Describe(tree->Items()->GetFirstNode()), c.Tree);
        EXPECT_EQ(tree->Items()->Count(), c.Count);
    }
    Fill({"AD.Ch0", "AD.Ch1"});
    TTreeNode* folder = tree->GetThisNode(nullptr, "AD");
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(folder->Expanded());
    EXPECT_EQ(folder->ImageIndex(), -1);
    EXPECT_EQ(tree->GetThisNode(folder, "Ch1")->ImageIndex(), 1);
    // Data matches the position in the list, not the id, which is 101 here.
    EXPECT_EQ(tree->GetThisNode(folder, "Ch1")->Data(), 1);
    // The lookup is case-sensitive and covers only direct children of the given node; a null
    // parent means the top level, where Ch1 is not found.
    EXPECT_EQ(tree->GetThisNode(folder, "ch1"), nullptr);
    EXPECT_EQ(tree->GetThisNode(nullptr, "Ch1"), nullptr);
    EXPECT_NE(ComponentToText(tree).find("MaximalActiveChannel = 0"), std::string::npos);  // always stored
}

TEST_F(ChannelTree, ClicksSwitchChannelsWithinTheLimit) {
    Fill({"AD.Ch0", "AD.Ch1", "AD.Ch2"}, {tvisOn, tvisOn, tvisOff});
    tree->SetMaximalActiveChannel(2);
    Click("Ch2");
    // Two channels are already on, so the limit of 2 refuses the third. The click event still
    // follows, with the unchanged state 0, and the node still becomes the selected one.
    EXPECT_EQ(log, (std::vector<std::string>{"too many", "click 102 0"}));
    EXPECT_EQ(tree->Selected(), Node("Ch2"));
    log.clear();
    // Turning Ch0 off brings the number of active channels down to one, so Ch2 now fits within the
    // limit.
    Click("Ch0");
    Click("Ch2");
    EXPECT_EQ(log, (std::vector<std::string>{"click 100 0", "click 102 1"}));
    EXPECT_EQ(States(), (std::vector<THVKTreeViewItemStates>{tvisOff, tvisOn, tvisOn}));
    log.clear();
    Click("AD");
    EXPECT_EQ(log, (std::vector<std::string>{"click -1 2"}));

    // Radio buttons: the one that was on goes off without an event of its own.
    tree->SetMaximalActiveChannel(1);
    log.clear();
    Click("Ch0");
    EXPECT_EQ(log, (std::vector<std::string>{"click 100 1"}));
    // Ch1 and Ch2 were both on before the limit dropped to 1, so a single click can clear more
    // than one channel.
    EXPECT_EQ(States(), (std::vector<THVKTreeViewItemStates>{tvisOn, tvisOff, tvisOff}));
    EXPECT_EQ(tree->OnCount(), 1);

    // Nothing can be turned on with a limit of 0.
    tree->SetMaximalActiveChannel(0);
    log.clear();
    Click("Ch1");
    EXPECT_EQ(log, (std::vector<std::string>{"too many", "click 101 0"}));
}

TEST_F(ChannelTree, TheLastChannelTurnedOnReportsAllSelected) {
    Fill({"A", "B"}, {tvisOn, tvisOff});
    tree->SetMaximalActiveChannel(2);
    int all = 0;
    tree->OnAllNotesSelected = [&](TObject*) { ++all; };
    Click("A");
    EXPECT_EQ(all, 0);
    // A goes on again here, but B is still off, so nothing is reported. Only the click on B
    // completes the set.
    Click("A");
    EXPECT_EQ(all, 0);
    Click("B");
    EXPECT_EQ(all, 1);
}

TEST_F(ChannelTree, DoubleClickSwitchesTheSelectedChannelAgain) {
    Fill({"AD.Ch0", "AD.Ch1"});
    tree->SetMaximalActiveChannel(2);
    const TPoint p = At("Ch1");
    SimulateDoubleClick(tree, mbLeft, TShiftState{}, p.X, p.Y);
    // The first press toggles Ch1 on and the double click toggles it off again, so the channel
    // ends as it began. A folder gets both events too, but has no state to switch.
    EXPECT_EQ(log, (std::vector<std::string>{"click 101 1", "dblclick 101 0"}));
    EXPECT_EQ(tree->QuerySeletedNodesCount(), 0);
    log.clear();
    const TPoint f = At("AD");
    SimulateDoubleClick(tree, mbLeft, TShiftState{}, f.X, f.Y);
    EXPECT_EQ(log, (std::vector<std::string>{"click -1 2", "dblclick -1 2"}));
}

TEST_F(ChannelTree, AllOnAllOffAndTheSelectedCopy) {
    Fill({"AD.Ch0", "AD.Ch1", "Calc.Sum"});
    tree->SetMaximalActiveChannel(1);
    EXPECT_FALSE(tree->QueryAllNodesSelected());
    tree->SetSelectAllNodes();
    // Turning everything on ignores the limit of 1: three channels go on, each with its own click
    // event and without "too many".
    EXPECT_EQ(log, (std::vector<std::string>{"click 100 1", "click 101 1", "click 102 1"}));
    EXPECT_EQ(tree->OnCount(), 3);
    EXPECT_TRUE(tree->QueryAllNodesSelected());

    THVKTreeViewItem out[3];
    // The second argument is the highest index of the output array. An index of 1 leaves room for
    // two of the three active channels, so the call returns -1 and leaves the array untouched;
    // with 2 all three fit and the count comes back.
    EXPECT_EQ(tree->GetAllSelectedNodes(out, 1), -1);
    EXPECT_EQ(out[0].Name, "");
    EXPECT_EQ(tree->GetAllSelectedNodes(out, 2), 3);
    EXPECT_EQ(out[2].Name, "Calc.Sum");
    EXPECT_EQ(out[2].Id, 102);

    tree->UnSelectAllNodes();
    EXPECT_EQ(tree->OnCount(), 0);
    EXPECT_EQ(tree->GetAllSelectedNodes(nullptr, -1), 0);
    tree->AddItemList(nullptr, -1);
    // With no items at all, the query counts as fulfilled.
    EXPECT_TRUE(tree->QueryAllNodesSelected());
}

TEST_F(ChannelTree, LeavesShowTheirMark) {
    Fill({"AD.Ch0", "AD.Ch1"}, {tvisOn, tvisOff});
    const std::filesystem::path pictures = QV_TEST_PICTURES;
    std::filesystem::create_directories(pictures);
    ASSERT_TRUE(TakeScreenshot(&form, (pictures / "channel_tree.png").string()));
    TRasterDevice* image = form.WindowImage();
    ASSERT_NE(image, nullptr);
    const TPoint origin = form.ClientOffset();
    auto markCentre = [&](const std::string& text) {
        const TRect r = Node(text)->DisplayRect(true);
        // The window image starts at the form's outer corner, so the client offset is added. The
        // tree sits at 0,0 of the client area and needs no further offset.
        return image->GetPixel(origin.X + r.Left + 6, origin.Y + r.Top + 2 + 6);
    };
    // Green marks a channel that is on, grey one that is off.
    EXPECT_EQ(markCentre("Ch0"), RGB(0x00, 0xA0, 0x00));
    EXPECT_EQ(markCentre("Ch1"), RGB(0x90, 0x90, 0x90));
}
