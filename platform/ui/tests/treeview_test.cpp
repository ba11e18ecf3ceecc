#include "platform/ui/treeview.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/gfx/graphics.h"
#include "platform/ui/forms.h"
#include "platform/ui/input.h"

namespace {
struct TreeFixture : ::testing::Test {
    TForm form{nullptr};
    TTreeView* tree = nullptr;
    TTreeNode* folder = nullptr;
    TTreeNode* leaf = nullptr;
    TTreeNode* top = nullptr;
    void SetUp() override {
        form.SetBorderStyle(bsNone);
        form.SetBounds(0, 0, 200, 200);
        tree = new TTreeView(&form);
        tree->SetParent(&form);
        tree->SetBounds(0, 0, 200, 200);
        folder = tree->Items()->AddChild(nullptr, "AD");
        leaf = tree->Items()->AddChildObject(folder, "Ch0", 7);
        top = tree->Items()->AddChild(nullptr, "Sum");
        form.Show();
    }
};
}  // namespace

TEST_F(TreeFixture, NodesInDisplayOrderAndRowsOfTheShownOnes) {
    EXPECT_EQ(tree->Items()->Count(), 3);
    EXPECT_EQ(tree->Items()->Item(1), leaf);
    EXPECT_EQ(leaf->Parent(), folder);
    EXPECT_EQ(leaf->Level(), 1);
    EXPECT_EQ(leaf->Data(), 7);
    EXPECT_EQ(folder->GetNextSibling(), top);
    const int h = tree->ItemHeight();
    // collapsed: the leaf is not shown, the second row is the top-level node
    EXPECT_TRUE(leaf->DisplayRect(false).IsEmpty());
    EXPECT_EQ(tree->GetNodeAt(5, h + 1), top);
    tree->FullExpand();
    EXPECT_EQ(tree->GetNodeAt(5, h + 1), leaf);
    EXPECT_EQ(tree->GetNodeAt(5, 3 * h + 1), nullptr);
    const TRect text = leaf->DisplayRect(true);
    EXPECT_EQ(text.Left, 2 * TTreeView::Indent);
    EXPECT_EQ(text.Top, h);
    EXPECT_EQ(text.Height(), h);
}

TEST_F(TreeFixture, MouseDownSelectsOrToggles) {
    const int h = tree->ItemHeight();
    SimulateClick(tree, mbLeft, TShiftState{}, TTreeView::Indent / 2, h / 2);  // the folder's button
    EXPECT_TRUE(folder->Expanded());
    EXPECT_EQ(tree->Selected(), nullptr);
    SimulateClick(tree, mbLeft, TShiftState{}, 60, h + h / 2);
    EXPECT_EQ(tree->Selected(), leaf);
    EXPECT_EQ(GetCursorPos(), tree->ClientToScreen(TPoint{60, h + h / 2}));
    tree->Items()->Clear();  // the selection goes with the nodes
    EXPECT_EQ(tree->Selected(), nullptr);
    EXPECT_EQ(tree->Items()->Count(), 0);
}

TEST_F(TreeFixture, AutoExpandOpensTheSelectedNode) {
    const int h = tree->ItemHeight();
    SimulateClick(tree, mbLeft, TShiftState{}, 60, h / 2);
    EXPECT_EQ(tree->Selected(), folder);
    EXPECT_FALSE(folder->Expanded());
    tree->SetAutoExpand(true);
    SimulateClick(tree, mbLeft, TShiftState{}, 60, h + h / 2);
    SimulateClick(tree, mbLeft, TShiftState{}, 60, h / 2);
    EXPECT_TRUE(folder->Expanded());
}

TEST_F(TreeFixture, EveryNodeIsDrawnInTwoStages) {
    std::vector<std::pair<std::string, TCustomDrawStage>> calls;
    tree->FullExpand();
    tree->OnAdvancedCustomDrawItem = [&](TTreeView*, TTreeNode* n, TCustomDrawState, TCustomDrawStage stage, bool&,
                                         bool& defaultDraw) {
        calls.emplace_back(n->Text(), stage);
        defaultDraw = false;
    };
    tree->Repaint();
    const std::vector<std::pair<std::string, TCustomDrawStage>> expected = {
        {"AD", cdPrePaint}, {"AD", cdPostPaint}, {"Ch0", cdPrePaint}, {"Ch0", cdPostPaint},
        {"Sum", cdPrePaint}, {"Sum", cdPostPaint}};
    EXPECT_EQ(calls, expected);
}

TEST_F(TreeFixture, AFontOfAnyHeightKeepsRowsInsideTheIntRange) {
    tree->Font()->SetHeight(std::numeric_limits<int>::max());
    const int h = tree->ItemHeight();
    EXPECT_GT(h, 16);
    EXPECT_LT(h, 100000);
    TTreeNode* last = nullptr;
    tree->Items()->BeginUpdate();
    for (int i = 0; i < 30000; ++i) last = tree->Items()->AddChild(nullptr, "n");
    tree->Items()->EndUpdate();
    const TRect r = last->DisplayRect(false);
    EXPECT_EQ(r.Top, std::numeric_limits<int>::max());
    EXPECT_GE(r.Bottom, r.Top);
    EXPECT_EQ(top->DisplayRect(true).Top, h);
}
