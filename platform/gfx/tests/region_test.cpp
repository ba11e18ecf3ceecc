#include "platform/gfx/region.h"

#include <gtest/gtest.h>

TEST(Region, RectangleContainsAndBounds) {
    const TRegion r(Rect(2, 3, 6, 5));
    EXPECT_TRUE(r.Contains(2, 3));
    EXPECT_TRUE(r.Contains(5, 4));
    EXPECT_FALSE(r.Contains(6, 4));
    EXPECT_FALSE(r.Contains(2, 5));
    EXPECT_EQ(r.Bounds(), Rect(2, 3, 6, 5));
    EXPECT_TRUE(TRegion(Rect(5, 5, 5, 9)).IsEmpty());
}

TEST(Region, CombineOperations) {
    const TRegion a(Rect(0, 0, 10, 10)), b(Rect(5, 5, 15, 15));
    struct Case {
        TRegionOp Op;
        int Pixels;
        TPoint In, Out;
    };
    const Case cases[] = {
        {rgnAnd, 25, {7, 7}, {2, 2}},
        {rgnOr, 175, {12, 12}, {12, 2}},
        {rgnXor, 150, {2, 2}, {7, 7}},
        {rgnDiff, 75, {2, 2}, {12, 12}},
        {rgnCopy, 100, {2, 2}, {12, 12}},
    };
    for (const Case& c : cases) {
        const TRegion r = a.Combine(b, c.Op);
        int n = 0;
        for (const TRect& rect : r.Rects()) n += rect.Width() * rect.Height();
        EXPECT_EQ(n, c.Pixels) << c.Op;
        EXPECT_TRUE(r.Contains(c.In)) << c.Op;
        EXPECT_FALSE(r.Contains(c.Out)) << c.Op;
        for (int y = -1; y < 16; ++y)
            for (int x = -1; x < 16; ++x) {
                const bool ia = a.Contains(x, y), ib = b.Contains(x, y);
                const bool want = c.Op == rgnAnd ? ia && ib : c.Op == rgnOr ? ia || ib : c.Op == rgnXor ? ia != ib
                                  : c.Op == rgnDiff ? ia && !ib : ia;
                EXPECT_EQ(r.Contains(x, y), want) << c.Op << " " << x << "," << y;
            }
    }
    // Bands with equal spans merge: the union of two stacked equal rectangles is one rectangle.
    EXPECT_EQ(TRegion(Rect(0, 0, 4, 2)).Combine(TRegion(Rect(0, 2, 4, 5)), rgnOr).Rects().size(), 1u);
}

TEST(Region, PolygonByPixelCentres) {
    const TPoint triangle[] = {{0, 0}, {8, 0}, {0, 8}};
    const TRegion r = TRegion::FromPolygon(triangle, 3, fmAlternate);
    EXPECT_TRUE(r.Contains(0, 0));
    EXPECT_TRUE(r.Contains(6, 0));
    EXPECT_FALSE(r.Contains(7, 1));  // centre (7.5, 1.5) lies beyond the hypotenuse
    EXPECT_FALSE(r.Contains(8, 0));
    EXPECT_FALSE(r.Contains(0, 8));
    // Both fill rules on two nested squares drawn the same way round: a hole only for alternate.
    const TPoint squares[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {3, 3}, {7, 3}, {7, 7}, {3, 7}};
    const int counts[] = {4, 4};
    EXPECT_FALSE(TRegion::FromPolyPolygon(squares, counts, 2, fmAlternate).Contains(5, 5));
    EXPECT_TRUE(TRegion::FromPolyPolygon(squares, counts, 2, fmWinding).Contains(5, 5));
    EXPECT_TRUE(TRegion::FromPolyPolygon(squares, counts, 2, fmAlternate).Contains(1, 1));
}

TEST(Region, EllipseOffsetAndWildCoordinates) {
    TRegion e = TRegion::FromEllipse(Rect(0, 0, 10, 6));
    EXPECT_EQ(e.Bounds(), Rect(0, 0, 10, 6));
    EXPECT_FALSE(e.Contains(0, 0));
    EXPECT_TRUE(e.Contains(5, 3));
    e.Offset(100, 50);
    EXPECT_TRUE(e.Contains(105, 53));
    const TPoint huge[] = {{-2000000000, -2000000000}, {2000000000, -2000000000}, {0, 2000000000}};
    const TRegion h = TRegion::FromPolygon(huge, 3, fmWinding);  // limited, and quick
    EXPECT_TRUE(h.Contains(0, 0));
    TRegion far(Rect(0, 0, 10, 10));
    far.Offset(2147483640, 0);  // limited at the Integer maximum
    EXPECT_EQ(far.Bounds().Right, 2147483647);
}

TEST(Region, RectangleIntersectionAndOffset) {
    struct Case {
        TRect A, B, Want;
    };
    const Case cases[] = {
        {Rect(0, 0, 10, 10), Rect(5, 2, 15, 8), Rect(5, 2, 10, 8)},
        {Rect(0, 0, 10, 10), Rect(2, 2, 4, 4), Rect(2, 2, 4, 4)},
        {Rect(0, 0, 10, 10), Rect(10, 0, 20, 10), TRect{}},  // touching edges share no pixel
        {Rect(0, 0, 10, 10), Rect(20, 20, 30, 30), TRect{}},
        {Rect(0, 0, 10, 10), Rect(3, 3, 3, 8), TRect{}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IntersectRect(c.A, c.B), c.Want);
        EXPECT_EQ(IntersectRect(c.B, c.A), c.Want);
    }
    EXPECT_EQ(OffsetRect(Rect(1, 2, 5, 7), Point(-3, 4)), Rect(-2, 6, 2, 11));
}
