/*
 * Loads the toolkit's bitmaps by resource name and samples single pixels to check size,
 * transparency and shape, without comparing whole pictures. A second test covers names that are
 * not found.
 */
#include "toolkit/ToolcrateResources.h"

#include <gtest/gtest.h>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"

TEST(ToolcrateResourcesTest, OurImagesByName) {
    const struct {
        const char* Name;
        int Size;
        TColor Background;
        // A point on the drawn figure, which must differ from the background.
        TPoint Inside;
    } cases[] = {
        {"BACKWARDGLYPH", 16, clFuchsia, {5, 7}},
        {"FORWARDGLYPH", 16, clFuchsia, {10, 7}},
        {"WIZARDTOPICDOT", 8, clWhite, {3, 3}},
        {"CHANNEL_ON", 12, clWhite, {6, 6}},
        {"CHANNEL_OFF", 12, clWhite, {6, 6}},
    };
    for (const auto& c : cases) {
        TBitmap bitmap;
        // A missing image ends the test here, because the checks below would only read an empty
        // bitmap.
        ASSERT_TRUE(LoadBitmapResource(bitmap, c.Name)) << c.Name;
        EXPECT_EQ(bitmap.Width(), c.Size) << c.Name;
        EXPECT_EQ(bitmap.Height(), c.Size) << c.Name;
        EXPECT_TRUE(bitmap.Transparent()) << c.Name;
        EXPECT_EQ(bitmap.Canvas()->Pixels(0, 0), c.Background) << c.Name;
        EXPECT_EQ(bitmap.TransparentColor(), c.Background) << c.Name;  // the bottom-left pixel
        EXPECT_NE(bitmap.Canvas()->Pixels(c.Inside.X, c.Inside.Y), c.Background) << c.Name;
    }
    // The arrows point opposite ways: the tip column is filled only on its own side.
    TBitmap back, forward;
    LoadBitmapResource(back, "BACKWARDGLYPH");
    LoadBitmapResource(forward, "FORWARDGLYPH");
    // Row 7 crosses the tip and row 2 passes above it. Column 11 is the mirror of column 4 in a 16
    // pixel image: 15 - 4 = 11.
    EXPECT_NE(back.Canvas()->Pixels(4, 7), clFuchsia);
    EXPECT_EQ(back.Canvas()->Pixels(4, 2), clFuchsia);
    EXPECT_EQ(forward.Canvas()->Pixels(11, 2), clFuchsia);
    EXPECT_NE(forward.Canvas()->Pixels(11, 7), clFuchsia);
    TBitmap on, off;
    LoadBitmapResource(on, "CHANNEL_ON");
    LoadBitmapResource(off, "CHANNEL_OFF");
    EXPECT_NE(on.Canvas()->Pixels(6, 6), off.Canvas()->Pixels(6, 6));
}

// Names compare with their case, so the lower-case spelling of an existing image fails too.
TEST(ToolcrateResourcesTest, UnknownNamesLeaveTheBitmapAlone) {
    TBitmap bitmap;
    EXPECT_FALSE(LoadBitmapResource(bitmap, "NOSUCHGLYPH"));
    EXPECT_FALSE(LoadBitmapResource(bitmap, "backwardglyph"));
    EXPECT_TRUE(bitmap.Empty());
}
