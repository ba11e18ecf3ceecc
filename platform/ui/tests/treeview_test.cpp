#include "platform/ui/treeview.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/graphics.h"
#include "platform/gfx/rasterdevice.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/imglist.h"
#include "platform/ui/input.h"
#include "platform/ui/stdctrls.h"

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

namespace {
// An image list of W x H images in the given colours.
std::unique_ptr<TImageList> ColorList(int W, int H, std::initializer_list<TColor> Colors) {
    auto list = std::make_unique<TImageList>(nullptr);
    list->SetSize(W, H);
    for (TColor c : Colors) {
        TBitmap b;
        b.SetSize(W, H);
        b.Canvas()->Brush()->SetColor(c);
        b.Canvas()->FillRect(Bounds(0, 0, W, H));
        list->Add(b);
    }
    return list;
}

TColor Pixel(TForm& Form, TControl* Control, int X, int Y) {
    const TPoint p = Control->ClientToScreen(TPoint{X, Y});
    return Form.WindowImage()->GetPixel(p.X, p.Y);
}
}  // namespace

TEST_F(TreeFixture, StateImageAndImageComeBeforeTheText) {
    const auto images = ColorList(16, 16, {clRed, clGreen});
    const auto states = ColorList(12, 12, {clBlue});
    tree->FullExpand();
    leaf->SetImageIndex(1);
    leaf->SetStateIndex(0);
    top->SetImageIndex(7);  // no such image: its room stays empty
    tree->SetImages(images.get());
    tree->SetStateImages(states.get());
    const int h = tree->ItemHeight();
    const int left = 2 * TTreeView::Indent;  // after the leaf's level and button
    EXPECT_EQ(leaf->DisplayRect(true).Left, left + 12 + 16);
    EXPECT_EQ(folder->DisplayRect(true).Left, TTreeView::Indent + 16);  // no state image, no room for one
    Application->ProcessMessages();
    EXPECT_EQ(ColorToRGB(Pixel(form, tree, left + 6, h + h / 2)), ColorToRGB(clBlue));
    EXPECT_EQ(ColorToRGB(Pixel(form, tree, left + 12 + 8, h + h / 2)), ColorToRGB(clGreen));
    EXPECT_EQ(ColorToRGB(Pixel(form, tree, TTreeView::Indent + 8, h / 2)), ColorToRGB(clRed));  // image 0
    EXPECT_EQ(ColorToRGB(Pixel(form, tree, TTreeView::Indent + 8, 2 * h + h / 2)), ColorToRGB(clWindow));

    // A handler may leave the images out.
    tree->OnAdvancedCustomDrawItem = [](TTreeView*, TTreeNode*, TCustomDrawState, TCustomDrawStage, bool& PaintImages,
                                        bool&) { PaintImages = false; };
    tree->Repaint();
    EXPECT_EQ(ColorToRGB(Pixel(form, tree, left + 12 + 8, h + h / 2)), ColorToRGB(clWindow));
    EXPECT_EQ(leaf->DisplayRect(true).Left, left + 12 + 16);
}

TEST_F(TreeFixture, RowsAreAsHighAsTheImagesOrTheNodeHeightSetWithTheImagesCentred) {
    const int fontHeight = tree->ItemHeight();
    const auto icons = ColorList(32, 32, {clNavy});
    tree->SetImages(icons.get());
    EXPECT_EQ(tree->ItemHeight(), std::max(fontHeight, 32));
    tree->SetItemHeight(40);
    EXPECT_EQ(tree->ItemHeight(), 40);
    EXPECT_EQ(top->DisplayRect(false), TRect(0, 40, 200, 80));
    Application->ProcessMessages();
    const int x = TTreeView::Indent + 16;
    EXPECT_EQ(ColorToRGB(Pixel(form, tree, x, 43)), ColorToRGB(clWindow));
    EXPECT_EQ(ColorToRGB(Pixel(form, tree, x, 44)), ColorToRGB(clNavy));
    EXPECT_EQ(ColorToRGB(Pixel(form, tree, x, 75)), ColorToRGB(clNavy));
    EXPECT_EQ(ColorToRGB(Pixel(form, tree, x, 76)), ColorToRGB(clWindow));
    tree->SetItemHeight(0);
    EXPECT_EQ(tree->ItemHeight(), std::max(fontHeight, 32));
}

TEST_F(TreeFixture, AFreedImageListIsForgotten) {
    auto images = ColorList(16, 16, {clRed});
    tree->SetImages(images.get());
    tree->SetStateImages(images.get());
    images.reset();
    EXPECT_EQ(tree->Images(), nullptr);
    EXPECT_EQ(tree->StateImages(), nullptr);
    EXPECT_EQ(folder->DisplayRect(true).Left, TTreeView::Indent);
    tree->Repaint();
}

namespace {
// A tree of 40 top-level nodes "n0".."n39", the fifth with two children, in a window 10 rows high.
struct ScrollFixture : ::testing::Test {
    TForm form{nullptr};
    TTreeView* tree = nullptr;
    std::vector<TTreeNode*> nodes;  // in display order once expanded
    int h = 0;
    void SetUp() override {
        form.SetBorderStyle(bsNone);
        form.SetBounds(0, 0, 300, 400);
        tree = new TTreeView(&form);
        tree->SetParent(&form);
        h = tree->ItemHeight();
        tree->SetBounds(0, 0, 200, 10 * h + h / 2);
        tree->Items()->BeginUpdate();
        for (int i = 0; i < 40; ++i) {
            nodes.push_back(tree->Items()->AddChild(nullptr, std::string("n").append(std::to_string(i))));
            if (i == 4) {
                nodes.push_back(tree->Items()->AddChild(nodes.back(), "c0"));
                nodes.push_back(tree->Items()->AddChild(nodes[4], "c1"));
            }
        }
        tree->Items()->EndUpdate();
        tree->FullExpand();
        form.Show();
        Application->ProcessMessages();
    }
    TScrollBar* Bar() const { return dynamic_cast<TScrollBar*>(tree->Controls(0)); }
    int TopRow() const {
        const auto it = std::find(nodes.begin(), nodes.end(), tree->TopItem());
        return it == nodes.end() ? -1 : static_cast<int>(it - nodes.begin());
    }
    int SelectedRow() const {
        const auto it = std::find(nodes.begin(), nodes.end(), tree->Selected());
        return it == nodes.end() ? -1 : static_cast<int>(it - nodes.begin());
    }
    // The selected node lies whole inside the window.
    bool SelectedInView() const {
        const TRect r = tree->Selected()->DisplayRect(false);
        return r.Top >= 0 && r.Bottom <= tree->ClientHeight();
    }
};
}  // namespace

TEST_F(ScrollFixture, AScrollBarShowsWhileRowsDoNotFitAndScrollsThem) {
    ASSERT_NE(Bar(), nullptr);
    EXPECT_TRUE(Bar()->Visible());
    EXPECT_EQ(Bar()->Max(), 42 - 10);
    EXPECT_EQ(nodes[0]->DisplayRect(false).Right, 200 - Bar()->Width());
    EXPECT_EQ(tree->GetNodeAt(200 - Bar()->Width() + 2, 5), nullptr);  // on the bar, no node's row
    // The bar's lower arrow moves one row, its track below the thumb a page.
    SimulateClick(Bar(), mbLeft, {}, 5, Bar()->ClientHeight() - 5);
    EXPECT_EQ(TopRow(), 1);
    EXPECT_EQ(tree->GetNodeAt(5, 1), nodes[1]);
    EXPECT_EQ(nodes[1]->DisplayRect(false).Top, 0);
    EXPECT_EQ(nodes[0]->DisplayRect(false).Top, -h);
    SimulateClick(Bar(), mbLeft, {}, 5, Bar()->ClientHeight() - 30);
    EXPECT_EQ(TopRow(), 11);
    Application->ProcessMessages();
    // The rows painted are the scrolled ones: the node at the top is drawn there.
    std::vector<std::string> drawn;
    tree->OnAdvancedCustomDrawItem = [&](TTreeView*, TTreeNode* n, TCustomDrawState, TCustomDrawStage stage, bool&, bool&) {
        if (stage == cdPrePaint) drawn.push_back(n->Text());
    };
    tree->Repaint();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.front(), nodes[11]->Text());
    EXPECT_LE(drawn.size(), 11u);

    // Fewer rows: the top row stays inside them and the bar goes once all fit.
    nodes[4]->SetExpanded(false);
    EXPECT_EQ(Bar()->Max(), 40 - 10);
    tree->SetBounds(0, 0, 200, 41 * h);
    EXPECT_FALSE(Bar()->Visible());
    EXPECT_EQ(TopRow(), 0);
    EXPECT_EQ(nodes[0]->DisplayRect(false).Right, 200);
}

TEST_F(ScrollFixture, TheWheelScrollsThreeRowsANotchWithinTheRows) {
    EXPECT_TRUE(SimulateMouseWheel(tree, {}, -120, 20, 20));
    EXPECT_EQ(TopRow(), 3);
    EXPECT_TRUE(SimulateMouseWheel(Bar(), {}, -240, 5, 40));  // over the bar as well
    EXPECT_EQ(TopRow(), 9);
    EXPECT_TRUE(SimulateMouseWheel(tree, {}, 120, 20, 20));
    EXPECT_EQ(TopRow(), 6);
    SimulateMouseWheel(tree, {}, -120 * 100, 20, 20);
    EXPECT_EQ(TopRow(), 32);
    SimulateMouseWheel(tree, {}, 120 * 100, 20, 20);
    EXPECT_EQ(TopRow(), 0);
    tree->SetBounds(0, 0, 200, 50 * h);  // nothing to scroll: the wheel goes on to the parent
    EXPECT_FALSE(SimulateMouseWheel(tree, {}, -120, 20, 20));
}

TEST_F(ScrollFixture, KeysMoveTheSelectionAndKeepItInView) {
    SimulateKeyDown(tree, VK_LEFT, {});  // nothing selected, nothing to go back to
    SimulateKeyDown(tree, VK_RIGHT, {});
    EXPECT_EQ(tree->Selected(), nullptr);
    SimulateClick(tree, mbLeft, {}, 60, h / 2);
    EXPECT_TRUE(tree->Focused());
    struct TStep {
        uint16_t Key;
        int Selected;
        int Top;
    };
    const TStep steps[] = {
        {VK_DOWN, 1, 0},  {VK_NEXT, 10, 1},  {VK_NEXT, 19, 10}, {VK_END, 41, 32},   {VK_UP, 40, 32},
        {VK_PRIOR, 31, 31}, {VK_HOME, 0, 0}, {VK_UP, 0, 0},    {VK_DOWN, 1, 0},
    };
    for (const TStep& s : steps) {
        SimulateKeyDown(nullptr, s.Key, {});
        EXPECT_EQ(SelectedRow(), s.Selected) << "key " << s.Key;
        EXPECT_EQ(TopRow(), s.Top) << "key " << s.Key;
        EXPECT_TRUE(SelectedInView());
    }
    // Left and right: into the children, back to the parent, closing and opening it.
    tree->SetSelected(nodes[4]);
    SimulateKeyDown(tree, VK_RIGHT, {});
    EXPECT_EQ(SelectedRow(), 5);
    SimulateKeyDown(tree, VK_LEFT, {});
    EXPECT_EQ(SelectedRow(), 4);
    SimulateKeyDown(tree, VK_LEFT, {});
    EXPECT_FALSE(nodes[4]->Expanded());
    SimulateKeyDown(tree, VK_DOWN, {});
    EXPECT_EQ(tree->Selected(), nodes[7]);  // the closed node's children are passed over
    SimulateKeyDown(tree, VK_UP, {});
    SimulateKeyDown(tree, VK_RIGHT, {});
    EXPECT_TRUE(nodes[4]->Expanded());
    EXPECT_EQ(tree->Selected(), nodes[4]);
}

TEST_F(ScrollFixture, ANodeClosedOverTheSelectionTakesIt) {
    // n4 holds c0 and c1; c1 gets a child of its own, so a selection two levels down is closed over too.
    TTreeNode* deep = tree->Items()->AddChild(nodes[6], "d0");
    nodes[6]->SetExpanded(true);
    struct TCase {
        const char* What;
        TTreeNode* Selected;
        std::function<void()> Close;
        TTreeNode* Closed;
    };
    const TCase cases[] = {
        {"a child, by the mouse on the button", nodes[5],
         [this] {
             const TRect row = nodes[4]->DisplayRect(false);
             SimulateClick(tree, mbLeft, {}, TTreeView::Indent / 2, row.Top + h / 2);
         },
         nodes[4]},
        {"a grandchild, by the mouse on the button", deep,
         [this] {
             const TRect row = nodes[4]->DisplayRect(false);
             SimulateClick(tree, mbLeft, {}, TTreeView::Indent / 2, row.Top + h / 2);
         },
         nodes[4]},
        {"a grandchild, in code", deep, [this] { nodes[4]->SetExpanded(false); }, nodes[4]},
        {"a child of the inner node, in code", deep, [this] { nodes[6]->SetExpanded(false); }, nodes[6]},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        nodes[4]->SetExpanded(true);
        nodes[6]->SetExpanded(true);
        tree->SetSelected(c.Selected);
        c.Close();
        EXPECT_FALSE(c.Closed->Expanded());
        EXPECT_EQ(tree->Selected(), c.Closed);
    }
    // The keys go on from the closed node, not from the top.
    nodes[4]->SetExpanded(true);
    tree->SetSelected(nodes[5]);
    nodes[4]->SetExpanded(false);
    SimulateKeyDown(tree, VK_DOWN, {});
    EXPECT_EQ(tree->Selected(), nodes[7]);
    SimulateKeyDown(tree, VK_UP, {});
    SimulateKeyDown(tree, VK_UP, {});
    EXPECT_EQ(tree->Selected(), nodes[3]);
    // A node closed elsewhere leaves the selection where it is.
    nodes[4]->SetExpanded(true);
    tree->SetSelected(nodes[9]);
    nodes[4]->SetExpanded(false);
    EXPECT_EQ(tree->Selected(), nodes[9]);
}
