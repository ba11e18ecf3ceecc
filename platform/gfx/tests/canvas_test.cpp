/*
 * Draws on small in-memory devices through the canvas and reads the pixels back, comparing them
 * with exact sets, counts or chosen points. Most tests start from a fixture of a white 40 x 40
 * raster device and a canvas with a black pen, so what is not white counts as drawn. Font scaling
 * is checked through a device that records calls, and a canvas without a device serves for
 * measuring. Pens, brushes, clip and origin are state of the canvas, so the order of the setting
 * calls matters and separate cases mostly take a fresh fixture.
 */
#include "platform/gfx/canvas.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <thread>
#include <utility>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/rasterdevice.h"
#include "platform/gfx/recordingdevice.h"

namespace {
using Pixel = std::pair<int, int>;

// The pixels of the canvas that are not white.
std::set<Pixel> Inked(TCanvas& c, int w, int h) {
    // Drawing in white goes unnoticed here, so tests that use this paint in other colours. Being a
    // set, the result does not depend on the order of drawing.
    std::set<Pixel> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (c.Pixels(x, y) != clWhite) out.insert({x, y});
    return out;
}

// The device has to be declared before the canvas: members are built in this order and destroyed
// in reverse, so the device outlives the canvas that points to it.
struct Fixture {
    TRasterDevice device{40, 40};
    TCanvas canvas{&device};
    Fixture() { canvas.Pen()->SetColor(clBlack); }
};
}  // namespace

// A canvas's font keeps its size in points on a device of another resolution: text on a printer's
// page comes out as large as on the screen, its default font too.
TEST(Canvas, TheFontKeepsItsPointSizeOnADeviceOfAnotherResolution) {
    TRecordingDevice printer(2480, 3507, 300), finer(100, 100, 600), screen(100, 100, 96);
    TCanvas canvas(&printer);
    EXPECT_EQ(canvas.Font()->PixelsPerInch(), 300);
    EXPECT_EQ(canvas.Font()->Size(), 8);
    canvas.TextOut(10, 10, "Header");
    // 8.25 points at 300 pixels per inch are 8.25 * 300 / 72 = 34.4, rounded to 34. Scaling the
    // rounded size of 8 points would give 33.
    EXPECT_EQ(printer.Records().back().Font.Height, -34);  // 8.25 pt, as -11 pixels on the screen
    canvas.Font()->SetSize(12);
    const struct {
        TRecordingDevice* Device;
        int Height;
    } steps[] = {{&finer, -100}, {nullptr, -100}, {&screen, -16}, {&printer, -50}};
    // 12 points are 12 * 600 / 72 = 100 pixels, then 16 at 96 and 50 at 300 per inch. Without a
    // device there is no resolution to convert to, so the height stays at -100 until the next
    // device is set.
    for (const auto& s : steps) {
        canvas.SetDevice(s.Device);
        EXPECT_EQ(canvas.Font()->Height(), s.Height);
        EXPECT_EQ(canvas.Font()->Size(), 12);
    }
}

TEST(Canvas, FillRectRightAndBottomExclusive) {
    Fixture f;
    f.canvas.Brush()->SetColor(clRed);
    f.canvas.FillRect(Rect(2, 3, 6, 5));
    std::set<Pixel> expected;
    for (int y = 3; y < 5; ++y)
        for (int x = 2; x < 6; ++x) expected.insert({x, y});
    EXPECT_EQ(Inked(f.canvas, 40, 40), expected);
    EXPECT_EQ(f.canvas.Pixels(2, 3), clRed);
    f.canvas.Brush()->SetColor(clBlue);
    f.canvas.FillRect(Rect(10, 10, 10, 20));  // empty: nothing
    f.canvas.FillRect(Rect(10, 10, 5, 20));   // reversed edges are put in order
    // The reversed rectangle covers x from 5 to 9, so (10, 10) is outside it and would be blue
    // only if the empty rectangle had drawn something.
    EXPECT_EQ(f.canvas.Pixels(5, 10), clBlue);
    EXPECT_EQ(f.canvas.Pixels(10, 10), clWhite);
}

TEST(Canvas, LineToLeavesEndPointOut) {
    struct Case {
        TPoint From, To;
        std::set<Pixel> Pixels;
    };
    // The end left out depends on the direction: (5, 1) to (1, 1) draws x = 5 to 2, not the pixels
    // of the opposite line. A line to its own start draws nothing.
    const Case cases[] = {
        {{1, 1}, {5, 1}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {{5, 1}, {1, 1}, {{5, 1}, {4, 1}, {3, 1}, {2, 1}}},
        {{2, 2}, {2, 5}, {{2, 2}, {2, 3}, {2, 4}}},
        {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
        {{3, 3}, {3, 3}, {}},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.canvas.MoveTo(c.From.X, c.From.Y);
        f.canvas.LineTo(c.To.X, c.To.Y);
        EXPECT_EQ(Inked(f.canvas, 40, 40), c.Pixels) << c.From.X << "," << c.From.Y;
        // The pen position moves to the full end point, though that pixel is not drawn, so the
        // next line starts by drawing it.
        EXPECT_EQ(f.canvas.PenPos(), c.To);
    }
}

TEST(Canvas, PolylineJoinsSegmentsWithoutLastPoint) {
    Fixture f;
    const TPoint pts[] = {{1, 1}, {4, 1}, {4, 4}};
    f.canvas.Polyline(pts, 3);
    // The corner (4, 1) is left out by the first segment and drawn as the start of the second; the
    // last point (4, 4) has no segment after it and stays white.
    EXPECT_EQ(Inked(f.canvas, 40, 40), (std::set<Pixel>{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {4, 2}, {4, 3}}));
}

TEST(Canvas, HugeCoordinatesClipToTheSameLine) {
    // A line far outside the image draws the pixels that lie on it inside, and nothing else.
    Fixture f;
    // The line is 4,000,000,000 pixels long, more than a 32-bit int holds, so its extent cannot be
    // worked out in int.
    f.canvas.MoveTo(-2000000000, 10);
    f.canvas.LineTo(2000000000, 10);
    std::set<Pixel> row;
    for (int x = 0; x < 40; ++x) row.insert({x, 10});
    EXPECT_EQ(Inked(f.canvas, 40, 40), row);

    Fixture g;
    g.canvas.MoveTo(-1000000, -1000000);
    g.canvas.LineTo(1000000, 1000000);
    std::set<Pixel> diagonal;
    for (int x = 0; x < 40; ++x) diagonal.insert({x, x});
    EXPECT_EQ(Inked(g.canvas, 40, 40), diagonal);
}

TEST(Canvas, RectangleOutlineAndInterior) {
    Fixture f;
    f.canvas.Brush()->SetColor(clRed);
    f.canvas.Rectangle(2, 2, 7, 6);
    for (int x = 2; x < 7; ++x) {
        EXPECT_EQ(f.canvas.Pixels(x, 2), clBlack);
        EXPECT_EQ(f.canvas.Pixels(x, 5), clBlack);
    }
    for (int y = 2; y < 6; ++y) {
        EXPECT_EQ(f.canvas.Pixels(2, y), clBlack);
        EXPECT_EQ(f.canvas.Pixels(6, y), clBlack);
    }
    EXPECT_EQ(f.canvas.Pixels(3, 3), clRed);
    EXPECT_EQ(f.canvas.Pixels(5, 4), clRed);
    EXPECT_EQ(f.canvas.Pixels(7, 3), clWhite);
    EXPECT_EQ(f.canvas.Pixels(3, 6), clWhite);
    // The box is 5 x 4 = 20 pixels: 14 of outline and 3 * 2 = 6 of interior. With a clear brush
    // below, the 14 alone remain.
    EXPECT_EQ(Inked(f.canvas, 40, 40).size(), 20u);

    Fixture clear;
    clear.canvas.Brush()->SetStyle(bsClear);
    clear.canvas.Rectangle(2, 2, 7, 6);
    EXPECT_EQ(clear.canvas.Pixels(3, 3), clWhite);
    EXPECT_EQ(Inked(clear.canvas, 40, 40).size(), 14u);

    // Without a pen the filled area is one pixel smaller at the right and bottom, as on the original.
    Fixture nopen;
    nopen.canvas.Pen()->SetStyle(psClear);
    nopen.canvas.Brush()->SetColor(clRed);
    nopen.canvas.Rectangle(2, 2, 7, 6);
    // The full box of 5 x 4 shrinks to 4 x 3 = 12, so column 6 and row 5 stay white.
    EXPECT_EQ(Inked(nopen.canvas, 40, 40).size(), 12u);
    EXPECT_EQ(nopen.canvas.Pixels(5, 4), clRed);
    EXPECT_EQ(nopen.canvas.Pixels(6, 4), clWhite);
}

TEST(Canvas, FrameRectBorder) {
    Fixture f;
    f.canvas.Brush()->SetColor(clGreen);
    f.canvas.FrameRect(Rect(1, 1, 5, 4));
    // The box is 4 x 3, and its border one pixel wide takes 12 - 2 = 10. The brush colours it, not
    // the black pen.
    EXPECT_EQ(Inked(f.canvas, 40, 40).size(), 10u);
    EXPECT_EQ(f.canvas.Pixels(4, 3), clGreen);
    EXPECT_EQ(f.canvas.Pixels(2, 2), clWhite);
}

TEST(Canvas, EllipseStaysInItsBox) {
    Fixture f;
    f.canvas.Brush()->SetColor(clRed);
    f.canvas.Ellipse(5, 6, 25, 18);
    const std::set<Pixel> inked = Inked(f.canvas, 40, 40);
    // The starting values lie outside the image on the wrong side, so an ellipse that draws
    // nothing fails the checks below.
    int l = 99, t = 99, r = -1, b = -1;
    for (auto [x, y] : inked) {
        l = std::min(l, x);
        t = std::min(t, y);
        r = std::max(r, x);
        b = std::max(b, y);
    }
    EXPECT_EQ(l, 5);
    EXPECT_EQ(t, 6);
    // The box ends at 25 and 18, both exclusive, so the last column reached is 24 and the last row
    // 17.
    EXPECT_EQ(r, 24);
    EXPECT_EQ(b, 17);
    EXPECT_EQ(f.canvas.Pixels(15, 12), clRed);
    EXPECT_EQ(f.canvas.Pixels(5, 12), clBlack);
}

TEST(Canvas, PolygonFillRulesOnASelfIntersectingStar) {
    // A five-pointed star drawn in one stroke: its centre pentagon is inside by the winding rule
    // and outside by the alternate rule.
    const TPoint star[] = {{20, 2}, {31, 36}, {2, 14}, {38, 14}, {9, 36}};
    for (TFillMode mode : {fmAlternate, fmWinding}) {
        Fixture f;
        // Without an outline, blue pixels come from the fill alone and can be compared one by one
        // with the region.
        f.canvas.Pen()->SetStyle(psClear);
        f.canvas.Brush()->SetColor(clBlue);
        f.canvas.SetFillMode(mode);
        f.canvas.Polygon(star, 5);
        // The stroke goes around the centre twice: 2 is not zero, so it is inside for fmWinding,
        // but it is even, so it is outside for fmAlternate.
        EXPECT_EQ(f.canvas.Pixels(20, 22), mode == fmWinding ? clBlue : clWhite);
        EXPECT_EQ(f.canvas.Pixels(20, 8), clBlue);  // a point of the star
        EXPECT_EQ(f.canvas.Pixels(2, 2), clWhite);
        // The fill covers exactly the pixels of the region of the same polygon.
        const TRegion region = TRegion::FromPolygon(star, 5, mode);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                EXPECT_EQ(f.canvas.Pixels(x, y) == clBlue, region.Contains(x, y)) << x << "," << y;
    }
}

TEST(Canvas, PolygonRightAndBottomEdgesExcluded) {
    Fixture f;
    f.canvas.Pen()->SetStyle(psClear);
    f.canvas.Brush()->SetColor(clBlue);
    const TPoint square[] = {{2, 2}, {6, 2}, {6, 5}, {2, 5}};
    f.canvas.Polygon(square, 4);
    std::set<Pixel> expected;
    for (int y = 2; y < 5; ++y)
        for (int x = 2; x < 6; ++x) expected.insert({x, y});
    // The corners span 2 to 6 and 2 to 5, giving 4 x 3 pixels. Unlike Rectangle, Polygon does not
    // lose a further row and column when the pen is clear.
    EXPECT_EQ(Inked(f.canvas, 40, 40), expected);
}

TEST(Canvas, XorTwiceRestores) {
    Fixture f;
    f.canvas.Brush()->SetColor(clYellow);
    f.canvas.FillRect(Rect(0, 0, 20, 20));
    f.canvas.Pen()->SetMode(pmXor);
    f.canvas.Pen()->SetColor(clRed);
    f.canvas.Brush()->SetColor(clAqua);
    for (int pass = 0; pass < 2; ++pass) {
        const TPoint pts[] = {{1, 1}, {30, 7}, {3, 25}};
        f.canvas.Polyline(pts, 3);
        f.canvas.Rectangle(5, 5, 15, 12);
        f.canvas.Pen()->SetWidth(3);
        f.canvas.MoveTo(0, 30);
        f.canvas.LineTo(35, 20);
        // The width has to go back to 1, or the second pass would draw its polyline and rectangle
        // with a wider pen than the first and not cancel them.
        f.canvas.Pen()->SetWidth(1);
        // Checked after one pass because drawing nothing at all would also pass the final
        // comparison. The pixel at (8, 8) shows that the pen's mode governs the brush's fill too.
        if (pass == 0) {
            EXPECT_EQ(f.canvas.Pixels(1, 1), clYellow ^ clRed);
            EXPECT_EQ(f.canvas.Pixels(8, 8), clYellow ^ clAqua);
        }
    }
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(f.canvas.Pixels(x, y), x < 20 && y < 20 ? clYellow : clWhite) << x << "," << y;
}

TEST(Canvas, PenModesActOnRgb) {
    struct Case {
        TPenMode Mode;
        TColor Expected;  // pen clRed (0x0000FF) over 0x00FF00FF... as RGB
    };
    // The two colours differ in some bits and agree in others, which keeps the modes apart: pmMask
    // gives RGB(0x0F, 0, 0) and pmXor RGB(0xF0, 0xFF, 0x55). The mask 0xFFFFFF in the cases clears
    // the top byte that ~ sets, which is no part of the colour.
    const TColor dest = RGB(0x0F, 0xF0, 0x55), pen = RGB(0xFF, 0x0F, 0x00);
    const Case cases[] = {
        {pmCopy, pen}, {pmXor, dest ^ pen}, {pmNotXor, ~(dest ^ pen) & 0xFFFFFF}, {pmNot, ~dest & 0xFFFFFF},
        {pmBlack, clBlack}, {pmWhite, clWhite}, {pmMask, dest & pen}, {pmMerge, dest | pen}, {pmNop, dest},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.canvas.SetPixels(3, 0, dest);
        f.canvas.Pen()->SetColor(pen);
        f.canvas.Pen()->SetMode(c.Mode);
        f.canvas.MoveTo(3, 0);
        f.canvas.LineTo(3, 2);
        EXPECT_EQ(f.canvas.Pixels(3, 0), c.Expected) << c.Mode;
    }
}

TEST(Canvas, DashPatterns) {
    struct Case {
        TPenStyle Style;
        const char* Pattern;  // one period, # drawn
    };
    const Case cases[] = {
        {psDash, "##################......"},
        {psDot, "###..."},
        {psDashDot, "#########......###......"},
        {psDashDotDot, "#########...###...###..."},
    };
    for (const Case& c : cases) {
        // 100 pixels hold more than four periods of the longest patterns, which are 24 pixels, so
        // a drift from one period to the next would show.
        TRasterDevice device(100, 3);
        TCanvas canvas(&device);
        canvas.Pen()->SetStyle(c.Style);
        canvas.MoveTo(0, 1);
        canvas.LineTo(100, 1);
        const std::string pattern = c.Pattern;
        for (int x = 0; x < 100; ++x) {
            const bool on = pattern[x % pattern.size()] == '#';
            EXPECT_EQ(canvas.Pixels(x, 1) == clBlack, on) << c.Style << " x=" << x;
        }
    }
}

TEST(Canvas, DashRunsOnAcrossSegments) {
    TRasterDevice device(40, 3);
    TCanvas canvas(&device);
    canvas.Pen()->SetStyle(psDot);
    const TPoint pts[] = {{0, 1}, {4, 1}, {20, 1}};
    canvas.Polyline(pts, 3);
    // The second segment starts at x = 4, inside a gap, so 4 and 5 stay white and ink resumes at
    // 6. A pattern starting afresh at the corner would blacken 4 to 6.
    for (int x = 0; x < 20; ++x) EXPECT_EQ(canvas.Pixels(x, 1) == clBlack, x % 6 < 3) << x;
}

TEST(Canvas, ClipRegionSaveAndRestore) {
    Fixture f;
    f.canvas.Brush()->SetColor(clRed);
    EXPECT_EQ(f.canvas.ClipRect(), Rect(0, 0, 40, 40));
    const int level = f.canvas.SaveDC();
    f.canvas.IntersectClipRect(Rect(5, 5, 10, 10));
    EXPECT_EQ(f.canvas.ClipRect(), Rect(5, 5, 10, 10));
    f.canvas.SaveDC();
    f.canvas.ExcludeClipRect(Rect(5, 5, 7, 10));
    EXPECT_EQ(f.canvas.ClipRect(), Rect(7, 5, 10, 10));
    f.canvas.FillRect(Rect(0, 0, 40, 40));
    // What is left of the clip is 3 wide and 5 high, hence 15 pixels of a fill that asked for the
    // whole image.
    EXPECT_EQ(Inked(f.canvas, 40, 40).size(), 15u);
    EXPECT_TRUE(f.canvas.RestoreDC(-1));
    EXPECT_EQ(f.canvas.ClipRect(), Rect(5, 5, 10, 10));
    // -1 undid the latest save; the number returned by the first SaveDC goes back to that one,
    // when there was no clip region. Nothing is saved after that, so a further restore reports
    // false.
    EXPECT_TRUE(f.canvas.RestoreDC(level));
    EXPECT_FALSE(f.canvas.HasClipRegion());
    EXPECT_FALSE(f.canvas.RestoreDC(-1));
    f.canvas.Brush()->SetColor(clBlue);
    f.canvas.FillRect(Rect(0, 0, 40, 40));
    EXPECT_EQ(Inked(f.canvas, 40, 40).size(), 1600u);
}

TEST(Canvas, ClipAppliesToLinesAndShapes) {
    Fixture f;
    // Two separate strips, x from 0 to 9 and 20 to 29, so clipping to the region's bounding
    // rectangle would wrongly ink the columns between them.
    const TRegion clip = TRegion(Rect(0, 0, 10, 40)).Combine(TRegion(Rect(20, 0, 30, 40)), rgnOr);
    f.canvas.SelectClipRgn(&clip);
    f.canvas.MoveTo(0, 5);
    f.canvas.LineTo(40, 5);
    f.canvas.Brush()->SetColor(clRed);
    f.canvas.Ellipse(0, 10, 40, 30);
    for (int x = 0; x < 40; ++x) {
        const bool inside = x < 10 || (x >= 20 && x < 30);
        EXPECT_EQ(f.canvas.Pixels(x, 5) == clBlack, inside) << x;
        // Row 20 is the middle of the ellipse, where it spans the full width, so the clip alone
        // decides which columns are inked.
        EXPECT_EQ(f.canvas.Pixels(x, 20) != clWhite, inside) << x;
    }
}

TEST(Canvas, OriginShiftsDrawingButNotTheClip) {
    Fixture f;
    f.canvas.SetOrigin(Point(10, 20));
    f.canvas.Brush()->SetColor(clRed);
    f.canvas.FillRect(Rect(0, 0, 2, 2));
    EXPECT_EQ(f.canvas.Pixels(0, 0), clRed);
    EXPECT_EQ(f.device.GetPixel(10, 20), clRed);
    // ClipRect answers in the canvas's coordinates: the device's 0 to 40 less the origin gives -10
    // to 30 and -20 to 20. The region itself is kept in device coordinates, so the rectangle added
    // next appears there moved by (10, 20).
    EXPECT_EQ(f.canvas.ClipRect(), Rect(-10, -20, 30, 20));
    f.canvas.IntersectClipRect(Rect(0, 0, 5, 5));
    EXPECT_EQ(f.canvas.ClipRegion()->Bounds(), Rect(10, 20, 15, 25));
}

TEST(Canvas, Frame3DLeavesTheInnerRectangle) {
    Fixture f;
    TRect r = Rect(2, 2, 12, 10);
    // The rectangle is passed by reference and comes back smaller by the width of 2 on each side.
    // clWhite - 1 tells painted pixels from the untouched white ones.
    Frame3D(&f.canvas, r, clWhite - 1, clGray, 2);
    EXPECT_EQ(r, Rect(4, 4, 10, 8));
    EXPECT_EQ(f.canvas.Pixels(2, 2), clWhite - 1);
    EXPECT_EQ(f.canvas.Pixels(2, 9), clGray);  // bottom-left belongs to the bottom colour
    EXPECT_EQ(f.canvas.Pixels(11, 2), clGray);
    EXPECT_EQ(f.canvas.Pixels(11, 9), clGray);
    EXPECT_EQ(f.canvas.Pixels(3, 3), clWhite - 1);
    EXPECT_EQ(f.canvas.Pixels(4, 4), clWhite);
}

TEST(Canvas, CopyRectWithModes) {
    TBitmap source;
    source.SetSize(4, 4);
    source.Canvas()->Brush()->SetColor(clRed);
    source.Canvas()->FillRect(Rect(0, 0, 4, 4));
    struct Case {
        TCopyMode Mode;
        TColor Expected;
    };
    const TColor dest = clLime;
    const Case cases[] = {{cmSrcCopy, clRed}, {cmSrcInvert, clRed ^ dest}, {cmSrcAnd, clRed & dest},
                          {cmSrcPaint, clRed | dest}, {cmDstInvert, ~dest & 0xFFFFFF}, {cmBlackness, clBlack},
                          {cmNotSrcCopy, ~clRed & 0xFFFFFF}, {cmMergePaint, (~clRed & 0xFFFFFF) | dest}};
    for (const Case& c : cases) {
        Fixture f;
        f.canvas.Brush()->SetColor(dest);
        f.canvas.FillRect(Rect(0, 0, 40, 40));
        f.canvas.SetCopyMode(c.Mode);
        // A 4 x 4 source goes to an 8 x 8 target; being all red, it leaves the result to the copy
        // mode. For example cmSrcInvert gives 0x0000FF ^ 0x00FF00 = 0x00FFFF. The target ends
        // before (10, 10), which keeps its colour.
        f.canvas.CopyRect(Rect(2, 2, 10, 10), source.Canvas(), Rect(0, 0, 4, 4));
        EXPECT_EQ(f.canvas.Pixels(5, 5), c.Expected) << std::hex << c.Mode;
        EXPECT_EQ(f.canvas.Pixels(10, 10), dest);
    }
}

TEST(Canvas, StretchDrawAndTransparentBitmap) {
    TBitmap b;
    b.SetSize(2, 2);
    b.Canvas()->SetPixels(0, 0, clRed);
    b.Canvas()->SetPixels(1, 1, clBlue);
    Fixture f;
    // Each source pixel becomes a 4 x 4 block: (3, 3) is the last of the red one, (4, 4) the first
    // of the blue, and (5, 2) lies in the top-right block, which was not set and is white.
    f.canvas.StretchDraw(Rect(0, 0, 8, 8), &b);
    EXPECT_EQ(f.canvas.Pixels(3, 3), clRed);
    EXPECT_EQ(f.canvas.Pixels(4, 4), clBlue);
    EXPECT_EQ(f.canvas.Pixels(5, 2), clWhite);
    // Transparent with the automatic colour: the bottom-left pixel (white) is left out.
    Fixture g;
    g.canvas.Brush()->SetColor(clLime);
    g.canvas.FillRect(Rect(0, 0, 40, 40));
    b.SetTransparent(true);
    EXPECT_EQ(b.TransparentColor(), clWhite);
    // Both pixels that were not set are white and so left out, which lets the lime show through at
    // (11, 10).
    g.canvas.Draw(10, 10, &b);
    EXPECT_EQ(g.canvas.Pixels(10, 10), clRed);
    EXPECT_EQ(g.canvas.Pixels(11, 10), clLime);
    EXPECT_EQ(g.canvas.Pixels(11, 11), clBlue);
}

TEST(Canvas, CopyRectWithinOneImageOverlapping) {
    Fixture f;
    for (int x = 0; x < 10; ++x) f.canvas.SetPixels(x, 0, RGB(x, 0, 0));
    // Source and target share columns 2 to 9. A plain copy from left to right would overwrite
    // column 2 before reading it, and column 4 would get the value of column 0 instead of 2.
    f.canvas.CopyRect(Rect(2, 0, 12, 1), &f.canvas, Rect(0, 0, 10, 1));
    for (int x = 0; x < 10; ++x) EXPECT_EQ(f.canvas.Pixels(x + 2, 0), RGB(x, 0, 0));
}

TEST(Canvas, DrawOneToOneKeepsToClipAndSource) {
    TBitmap b;
    b.SetSize(6, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) b.Canvas()->SetPixels(x, y, RGB(10 * x, 10 * y, 1));
    }
    Fixture f;
    f.canvas.Brush()->SetColor(clLime);
    f.canvas.FillRect(Rect(0, 0, 40, 40));
    f.canvas.IntersectClipRect(Rect(0, 0, 7, 40));
    f.canvas.Draw(3, 2, &b);
    EXPECT_EQ(f.canvas.Pixels(3, 2), RGB(0, 0, 1));
    // Drawn at (3, 2), the picture's pixel (3, 3) lands on (6, 5), the last column inside the clip
    // and the last row of the picture.
    EXPECT_EQ(f.canvas.Pixels(6, 5), RGB(30, 30, 1));
    EXPECT_EQ(f.canvas.Pixels(7, 2), clLime);  // clipped
    EXPECT_EQ(f.canvas.Pixels(3, 6), clLime);  // below the picture
    f.canvas.SelectClipRgn(nullptr);
    // Target (20, 20) corresponds to source (-2, 1), so the picture's first column arrives at x =
    // 22. Source row 4 does not exist, and the target row 23 that asks for it keeps its lime.
    f.canvas.CopyRect(Rect(20, 20, 26, 24), b.Canvas(), Rect(-2, 1, 4, 5));  // partly outside the source
    EXPECT_EQ(f.canvas.Pixels(21, 20), clLime);
    EXPECT_EQ(f.canvas.Pixels(22, 20), RGB(0, 10, 1));
    EXPECT_EQ(f.canvas.Pixels(25, 22), RGB(30, 30, 1));
    EXPECT_EQ(f.canvas.Pixels(22, 23), clLime);
}

TEST(Canvas, ScrollDCMovesPixelsAndAnswersTheUncoveredStrip) {
    Fixture f;
    f.canvas.SetOrigin(Point(1, 0));
    f.canvas.SetPixels(5, 1, clRed);
    f.canvas.SetPixels(0, 1, clBlue);  // outside the scrolled rectangle: stays
    // Columns 4 to 8 move to 1 to 5, which uncovers 6 to 8. With the origin at (1, 0), the answer
    // shows that it is given in canvas coordinates like the arguments.
    EXPECT_EQ(f.canvas.ScrollDC(-3, 0, Rect(1, 0, 9, 4), Rect(1, 0, 9, 4)), Rect(6, 0, 9, 4));
    EXPECT_EQ(Inked(f.canvas, 20, 5), (std::set<Pixel>{{0, 1}, {2, 1}}));
    EXPECT_EQ(f.canvas.Pixels(2, 1), clRed);
    EXPECT_EQ(f.canvas.ScrollDC(2, 0, Rect(1, 0, 9, 4), Rect(1, 0, 9, 4)), Rect(1, 0, 3, 4));
    EXPECT_EQ(f.canvas.Pixels(4, 1), clRed);
    // a move by the whole width uncovers everything; nothing moves without a device's pixels
    EXPECT_EQ(f.canvas.ScrollDC(8, 0, Rect(1, 0, 9, 4), Rect(1, 0, 9, 4)), Rect(1, 0, 9, 4));
    TCanvas none;
    // Moving up by 2 uncovers the rows 3 and 4. The strip is worked out from the rectangles, so a
    // canvas without a device answers it as well; no movement gives an empty rectangle.
    EXPECT_EQ(none.ScrollDC(0, -2, Rect(0, 0, 5, 5), Rect(0, 0, 5, 5)), Rect(0, 3, 5, 5));
    EXPECT_EQ(none.ScrollDC(0, 0, Rect(0, 0, 5, 5), Rect(0, 0, 5, 5)), TRect{});
}

TEST(Canvas, TextOutOpaqueAndTransparent) {
    Fixture f;
    f.canvas.Font()->SetColor(clBlack);
    f.canvas.Brush()->SetColor(clYellow);
    const TSize e = f.canvas.TextExtent("Hg");
    EXPECT_GT(e.cx, 5);
    EXPECT_GE(e.cy, 11);
    f.canvas.TextOut(2, 3, "Hg");
    // Drawing text moves the pen position right by the width of the text, at the same height.
    EXPECT_EQ(f.canvas.PenPos(), Point(2 + e.cx, 3));
    int black = 0;
    for (int y = 3; y < 3 + e.cy; ++y)
        for (int x = 2; x < 2 + e.cx; ++x) {
            const TColor c = f.canvas.Pixels(x, y);
            // Pixels of the text's cell are either text or background colour, so the glyphs have
            // no blended edges.
            EXPECT_TRUE(c == clYellow || c == clBlack);
            black += c == clBlack;
        }
    EXPECT_GT(black, 5);
    EXPECT_EQ(f.canvas.Pixels(2 + e.cx, 3), clWhite);

    Fixture t;
    t.canvas.Brush()->SetStyle(bsClear);
    EXPECT_EQ(t.canvas.BkMode(), bkTransparent);
    t.canvas.TextOut(2, 3, "Hg");
    for (auto [x, y] : Inked(t.canvas, 40, 40)) EXPECT_EQ(t.canvas.Pixels(x, y), clBlack);
}

TEST(Canvas, MalformedTextShowsItsBytesAsLatin1AndSpoilsNothingAfter) {
    TCanvas measuring;
    const int abc = measuring.TextWidth("abc");
    // 0xE9 on its own is not valid UTF-8 but is the Latin-1 code of the letter that UTF-8 writes
    // as C3 A9, so both strings must measure the same. The width of "abc" is then taken again to
    // show that the bad string left nothing behind.
    EXPECT_EQ(measuring.TextWidth("a\xE9"), measuring.TextWidth("a\xC3\xA9"));
    EXPECT_EQ(measuring.TextWidth("abc"), abc);
    Fixture a, b;
    a.canvas.Font()->SetColor(clBlack);
    b.canvas.Font()->SetColor(clBlack);
    a.canvas.TextOut(2, 3, "\xE9t\xE9");
    b.canvas.TextOut(2, 3, "\xC3\xA9t\xC3\xA9");
    a.canvas.TextOut(2, 20, "Hg");
    b.canvas.TextOut(2, 20, "Hg");
    EXPECT_FALSE(Inked(a.canvas, 40, 40).empty());
    EXPECT_EQ(Inked(a.canvas, 40, 40), Inked(b.canvas, 40, 40));
}

TEST(Canvas, FontsOfAnyHeightMeasureAndSpoilNothingAfter) {
    TCanvas measuring;
    const TSize hg = measuring.TextExtent("Hg");
    int lastHeight = 0;
    // The list uses -max and not the lowest int, whose negation does not fit an int. The bounds
    // below show that such heights are limited, not followed.
    for (int height : {-65535, -65536, -std::numeric_limits<int>::max(), 65536, std::numeric_limits<int>::max()}) {
        measuring.Font()->SetHeight(height);
        const TSize big = measuring.TextExtent("Hg");
        EXPECT_GT(big.cy, 60000) << height;
        EXPECT_LT(big.cy, 100000) << height;
        // Among the negative heights a larger request must not give smaller text; the positive
        // ones are left out of this comparison.
        if (height < 0) { EXPECT_GE(big.cy, lastHeight) << height; }
        lastHeight = big.cy;
    }
    measuring.Font()->SetHeight(-11);
    EXPECT_EQ(measuring.TextExtent("Hg"), hg);
}

TEST(Canvas, RotatedTextTurnsAroundTheReferencePoint) {
    TRasterDevice device(120, 120);
    TCanvas canvas(&device);
    canvas.Brush()->SetStyle(bsClear);
    canvas.Font()->SetHeight(-20);
    // The angle is in tenths of a degree, so 900 is a quarter turn.
    canvas.Font()->SetOrientation(900);  // upwards
    // Measured along the text, not on the screen: cx becomes the vertical extent after the turn
    // and cy the horizontal one, which is how the checks below use them.
    const TSize e = canvas.TextExtent("WWWW");
    canvas.TextOut(60, 100, "WWWW");
    int l = 999, t = 999, r = -1, b = -1;
    for (auto [x, y] : Inked(canvas, 120, 120)) {
        l = std::min(l, x);
        t = std::min(t, y);
        r = std::max(r, x);
        b = std::max(b, y);
    }
    // Turned 90 degrees counter-clockwise, the text runs up from (60, 100) with its cell right of x = 60.
    EXPECT_GE(l, 60);
    EXPECT_LE(r, 60 + e.cy);
    EXPECT_LE(b, 100);
    EXPECT_GE(t, 100 - e.cx - 1);
    // Ink more than half the text's length high shows that the text was really turned, since
    // staying within the limits above is not enough.
    EXPECT_GT(b - t, e.cx / 2);
}

TEST(Canvas, DrawTextAlignmentBreaksAndEllipsis) {
    Fixture f;
    const int w = f.canvas.TextWidth("ab");
    const int h = f.canvas.TextHeight("ab");
    TRect calc = Rect(0, 0, 1000, 0);
    // "&&" shows as one "&", while a single "&" before a letter is a mark that takes no width, so
    // "&ab" below is as wide as "ab".
    EXPECT_EQ(f.canvas.DrawText("ab&&c", calc, DT_CALCRECT | DT_SINGLELINE), h);
    EXPECT_EQ(calc.Right, f.canvas.TextWidth("ab&c"));
    TRect prefixed = Rect(0, 0, 1000, 0);
    f.canvas.DrawText("&ab", prefixed, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(prefixed.Right, w);

    TRect lines = Rect(0, 0, f.canvas.TextWidth("ab ab") + 1, 0);
    // The rectangle has room for two of the three words, so the third goes to a second line. In
    // the next call "\r\n" counts as one break, which makes three lines and not four.
    EXPECT_EQ(f.canvas.DrawText("ab ab ab", lines, DT_CALCRECT | DT_WORDBREAK), 2 * h);
    TRect breaks = Rect(0, 0, 1000, 0);
    EXPECT_EQ(f.canvas.DrawText("a\r\nb\nc", breaks, DT_CALCRECT), 3 * h);

    TRect cut = Rect(0, 0, f.canvas.TextWidth("abc..."), 0);
    f.canvas.DrawText("abcdefghij", cut, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
    // The text is cut until it fits together with its three dots, and the rectangle comes back
    // with the width of what would be shown.
    EXPECT_LE(cut.Right, f.canvas.TextWidth("abc..."));
}

TEST(Canvas, TextRectClipsAndFillsTheRectangle) {
    Fixture f;
    f.canvas.Brush()->SetColor(clYellow);
    f.canvas.TextRect(Rect(5, 5, 15, 12), 7, 5, "WWWWWWWW");
    EXPECT_EQ(f.canvas.Pixels(5, 5), clYellow);
    // The last pixel inside may belong to a letter or to the background, but must not be left
    // white.
    EXPECT_EQ(f.canvas.Pixels(14, 11), f.canvas.Pixels(14, 11) == clBlack ? clBlack : clYellow);
    for (auto [x, y] : Inked(f.canvas, 40, 40)) {
        EXPECT_TRUE(x >= 5 && x < 15 && y >= 5 && y < 12) << x << "," << y;
    }
}

TEST(Canvas, NoDeviceDrawsNothingButMeasures) {
    TCanvas canvas;
    canvas.Rectangle(0, 0, 10, 10);
    canvas.TextOut(0, 0, "x");
    // Outside a device there is no pixel to read, and clNone says so; measuring text needs no
    // device.
    EXPECT_EQ(canvas.Pixels(0, 0), clNone);
    EXPECT_GT(canvas.TextWidth("abc"), 0);
    EXPECT_EQ(canvas.ClipRect(), TRect{});
}

TEST(Canvas, LockIsReentrantAndExcludesOtherThreads) {
    TCanvas canvas;
    canvas.Lock();
    canvas.Lock();
    EXPECT_EQ(canvas.LockCount(), 2);
    bool other = true;
    // The attempt has to come from another thread, because the owner may lock again and would
    // succeed. The result is read after join, so the two threads do not touch it at once.
    std::thread t([&] { other = canvas.TryLock(); });
    t.join();
    EXPECT_FALSE(other);
    canvas.Unlock();
    canvas.Unlock();
    // Two locks need two unlocks before another thread gets in; this one unlocks again itself, as
    // a lock is released by the thread that took it.
    std::thread u([&] {
        other = canvas.TryLock();
        if (other) canvas.Unlock();
    });
    u.join();
    EXPECT_TRUE(other);
}

TEST(Canvas, ArcPieAndChord) {
    Fixture f;
    f.canvas.Brush()->SetColor(clRed);
    // Pie from the radial at 3 o'clock counter-clockwise to 12 o'clock: the top-right quarter.
    f.canvas.Pie(0, 0, 40, 40, 40, 20, 20, 0);
    // The centre is (20, 20) and y grows downwards, so (28, 12) is in the top-right quarter; the
    // two white points lie in the quarters beside it.
    EXPECT_EQ(f.canvas.Pixels(28, 12), clRed);
    EXPECT_EQ(f.canvas.Pixels(12, 12), clWhite);
    EXPECT_EQ(f.canvas.Pixels(28, 28), clWhite);
    Fixture g;
    g.canvas.Arc(0, 0, 40, 40, 5, 5, 5, 5);  // equal points: the whole ellipse
    EXPECT_EQ(g.canvas.Pixels(0, 20), clBlack);
    EXPECT_EQ(g.canvas.Pixels(39, 20), clBlack);
    EXPECT_EQ(g.canvas.Pixels(20, 20), clWhite);
}

TEST(Canvas, FarAwayPointsOfWidePensAndPolygons) {
    Fixture f;
    f.canvas.Pen()->SetWidth(3);
    f.canvas.MoveTo(-2000000000, 20);
    f.canvas.LineTo(2000000000, 20);
    for (int x = 0; x < 40; ++x) {
        EXPECT_EQ(f.canvas.Pixels(x, 20), clBlack) << x;
        EXPECT_EQ(f.canvas.Pixels(x, 10), clWhite) << x;
    }
    Fixture g;
    g.canvas.Pen()->SetStyle(psClear);
    g.canvas.Brush()->SetColor(clRed);
    // A huge triangle whose edge crosses the image at the diagonal x = y.
    const TPoint triangle[] = {{-1000000000, -1000000000}, {1000000000, 1000000000}, {1000000000, -1000000000}};
    // The filled side is the one above the diagonal, where x is greater than y. Coordinate
    // differences reach 2,000,000,000 and their products 4e18, far beyond 32 bits, so the edge
    // must be worked out in a wider type to stay on the diagonal.
    g.canvas.Polygon(triangle, 3);
    EXPECT_EQ(g.canvas.Pixels(30, 5), clRed);
    EXPECT_EQ(g.canvas.Pixels(5, 30), clWhite);
}
