#include "plugins/datasource/QvChannelTableTree.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/gfx/rasterdevice.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/imglist.h"
#include "platform/ui/input.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/treeview.h"
#include "plugins/datasource/tests/LanekitTest.h"

using namespace lanetest;
using conntest::NodeNamed;

namespace {

// A channel table as the pages have it, on a form of its own.
struct TTableForm {
    TForm Form{nullptr};
    TTreeView* Tree = new TTreeView(&Form);
    TTestSource Source{nullptr};
    TTableForm() {
        Form.SetBorderStyle(bsNone);
        Form.SetBounds(0, 0, 394, 300);
        Tree->SetParent(&Form);
        Tree->SetBounds(0, 0, 394, 300);
        Tree->SetColor(clWhite);
    }
    void Fill(TQvChannelTreeStyle Style) {
        FillChannelTableTree(Tree, Source, Style);
        DrawChannelColorSquares(Tree, &Source);
        Form.Show();
        Application->ProcessMessages();
    }
    // A pixel of a node's image (image coordinates), as the window shows it.
    TColor ImagePixel(TTreeNode* Node, int X, int Y) const {
        const TRect text = Node->DisplayRect(true);
        const int top = text.Top + (text.Height() - Tree->Images()->Height()) / 2;
        const TPoint p = Tree->ClientToScreen(TPoint{text.Left - Tree->Images()->Width() + X, top + Y});
        return Form.WindowImage()->GetPixel(p.X, p.Y);
    }
};

}  // namespace

TEST(ChannelTableTree, EveryNodeShowsTheImageOfItsKind) {
    TTableForm t;
    t.Source.ChannelListAdd("Board.A/D0.Ch 0", "Board.A/D0.Ch 0", "V", -10, 10, {msexArrayData, msexADChannel}, clRed, 0u, false);
    t.Source.ChannelListAdd("Board.A/D0.Temp", "Board.A/D0.Temp", "V", -10, 10, {msexArrayData, msexTANDRIXChannel}, clRed, 1u,
                            false);
    t.Source.ChannelListAdd("Board.Sum", "Board.Sum", "V", -10, 10, {msexArrayData, msexVirtualChannel}, clRed, 2u, false);
    t.Source.ChannelListAdd("Board.Count", "Board.Count", "V", -10, 10, {msexArrayData}, clRed, 3u, false);
    t.Fill(ctsJoined);
    TTreeNode* board = NodeNamed(t.Tree, "Board");
    ASSERT_NE(board, nullptr);
    TTreeNode* ad = NodeNamed(t.Tree, "A/D0", board);
    ASSERT_NE(ad, nullptr);
    ASSERT_EQ(ad->Count(), 2);
    ASSERT_EQ(board->Count(), 3);
    struct TCase {
        TTreeNode* Node;
        int Image;
        TColor Pixel;  // at (6, 8) of the image
    };
    const TCase cases[] = {{board, 1, clGray},      {ad, 2, clYellow},        {ad->Item(0), 3, clWhite},
                           {ad->Item(1), 4, clWhite}, {board->Item(1), 5, clWhite}, {board->Item(2), 3, clWhite}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Node->Text());
        EXPECT_EQ(c.Node->ImageIndex(), c.Image);
        EXPECT_EQ(ColorToRGB(t.ImagePixel(c.Node, 6, 8)), ColorToRGB(c.Pixel));
        EXPECT_EQ(ColorToRGB(t.ImagePixel(c.Node, 15, 0)), ColorToRGB(clWhite));  // the transparent ground
    }
    // The traces tell the channel kinds apart: at (5, 5) each image's trace turns.
    EXPECT_EQ(ColorToRGB(t.ImagePixel(ad->Item(0), 5, 5)), ColorToRGB(clNavy));
    EXPECT_EQ(ColorToRGB(t.ImagePixel(ad->Item(1), 5, 5)), ColorToRGB(clRed));
    EXPECT_EQ(ColorToRGB(t.ImagePixel(board->Item(1), 5, 5)), ColorToRGB(clPurple));
    // A second fill keeps the tree's images.
    TImageList* images = t.Tree->Images();
    t.Fill(ctsJoined);
    EXPECT_EQ(t.Tree->Images(), images);
}

TEST(ChannelTableTree, TheTableOfA64ChannelBoardScrollsWithItsImages) {
    TTableForm t;
    t.Source.AddChannels(64, "Sim.A/D0.Ch ");
    t.Fill(ctsPlain);
    TTreeNode* ad = NodeNamed(t.Tree, "A/D0", NodeNamed(t.Tree, "Sim"));
    ASSERT_NE(ad, nullptr);
    ASSERT_EQ(ad->Count(), 64);
    const int rows = t.Tree->ClientHeight() / t.Tree->ItemHeight();
    ASSERT_LT(rows, 66);
    auto* bar = dynamic_cast<TScrollBar*>(t.Tree->Controls(0));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->Visible());

    // The user selects the board's node, goes to the end and a page back up.
    SimulateClick(t.Tree, mbLeft, {}, 60, t.Tree->ItemHeight() / 2);
    SimulateKeyDown(t.Tree, VK_END, {});
    EXPECT_EQ(t.Tree->Selected(), ad->Item(63));
    EXPECT_EQ(t.Tree->TopItem(), ad->Item(63 - rows + 1));
    SimulateMouseWheel(t.Tree, {}, 120, 60, 60);  // and three rows back with the wheel
    EXPECT_EQ(t.Tree->TopItem(), ad->Item(63 - rows - 2));
    Application->ProcessMessages();
    ASSERT_TRUE(TakeScreenshot(&t.Form, PicturePath("channel_table_64_scrolled.png")));

    // The top row shows a channel, with its image and its colour square; the folders are scrolled off.
    TTreeNode* first = t.Tree->TopItem();
    EXPECT_EQ(first->DisplayRect(false).Top, 0);
    EXPECT_EQ(ColorToRGB(t.ImagePixel(first, 5, 5)), ColorToRGB(clNavy));
    EXPECT_EQ(ColorToRGB(t.ImagePixel(first, 3, 12)), ColorToRGB(clWhite));
    const TRect text = first->DisplayRect(true);
    const TPoint square = t.Tree->ClientToScreen(TPoint{text.Left + 2, text.Top + text.Height() / 2});
    const TXqMSExChannelInformation& c = *t.Source.GetChannelList(static_cast<int>(first->Data() - 1));
    EXPECT_EQ(t.Form.WindowImage()->GetPixel(square.X, square.Y), ColorToRGB(c.Color));
    EXPECT_TRUE(NodeNamed(t.Tree, "Sim")->DisplayRect(false).Bottom <= 0);
    // The bar shows where the rows are.
    EXPECT_EQ(bar->Position(), 66 - rows - 3);
    EXPECT_EQ(bar->Max(), 66 - rows);
}
