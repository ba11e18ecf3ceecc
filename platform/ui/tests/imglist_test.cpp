/*
 * Checks an image list by drawing from it onto a coloured bitmap and reading single pixels back.
 * Filled makes the source images and the target in plain colours, so a pixel tells which image, if
 * any, reached it. Add returns the index that Draw takes, and the size has to be set before images
 * are added, since changing it empties the list.
 */
#include "platform/ui/imglist.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"

namespace {
std::unique_ptr<TBitmap> Filled(int W, int H, TColor Color) {
    auto b = std::make_unique<TBitmap>();
    b->SetSize(W, H);
    b->Canvas()->Brush()->SetColor(Color);
    b->Canvas()->FillRect(Bounds(0, 0, W, H));
    return b;
}
}  // namespace

TEST(ImageList, DrawsCopiesOfItsImagesInItsSizeByIndex) {
    TImageList list(nullptr);
    EXPECT_EQ(list.Width(), 16);
    list.SetSize(8, 6);
    const auto red = Filled(8, 6, clRed);
    EXPECT_EQ(list.Add(*red), 0);
    // The bitmap is a temporary that is gone after this statement, so the list cannot rely on it
    // later.
    EXPECT_EQ(list.Add(*Filled(4, 3, clBlue)), 1);  // drawn stretched to 8 x 6
    red->Canvas()->Brush()->SetColor(clLime);       // the list keeps its own copy
    red->Canvas()->FillRect(Bounds(0, 0, 8, 6));
    ASSERT_EQ(list.Count(), 2);

    const auto target = Filled(30, 10, clWhite);
    TCanvas* c = target->Canvas();
    list.Draw(c, 2, 2, 0);
    list.Draw(c, 12, 2, 1);
    list.Draw(c, 22, 2, 2);   // no such image
    list.Draw(c, 22, 2, -1);
    // Image 0 covers x 2 to 9 and y 2 to 7, image 1 x 12 to 19; the pixels just past them stay
    // white.
    EXPECT_EQ(c->Pixels(2, 2), clRed);
    EXPECT_EQ(c->Pixels(9, 7), clRed);
    EXPECT_EQ(c->Pixels(10, 2), clWhite);
    EXPECT_EQ(c->Pixels(19, 7), clBlue);
    EXPECT_EQ(c->Pixels(20, 8), clWhite);
    EXPECT_EQ(c->Pixels(25, 5), clWhite);

    list.SetSize(8, 6);  // the same size keeps the images
    EXPECT_EQ(list.Count(), 2);
    list.SetSize(100000, 0);  // another size clears the list; sides stay 1 .. 256
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Width(), 256);
    EXPECT_EQ(list.Height(), 1);
}

TEST(ImageList, ATransparentImageLeavesWhatLiesBeneath) {
    TImageList list(nullptr);
    list.SetSize(4, 4);
    const auto mark = Filled(4, 4, clFuchsia);
    mark->Canvas()->Brush()->SetColor(clNavy);
    mark->Canvas()->FillRect(Bounds(1, 1, 2, 2));
    // Transparency is set before Add because the list takes its copy there.
    mark->SetTransparentColor(clFuchsia);
    mark->SetTransparent(true);
    list.Add(*mark);
    const auto target = Filled(4, 4, clYellow);
    list.Draw(target->Canvas(), 0, 0, 0);
    EXPECT_EQ(target->Canvas()->Pixels(0, 0), clYellow);
    EXPECT_EQ(target->Canvas()->Pixels(1, 1), clNavy);
}
