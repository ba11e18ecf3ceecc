#pragma once
// TRegion: a set of pixels held as non-overlapping rectangles in bands (sorted by top, then left;
// rectangles of one band share top and bottom). Used for clipping and for the shape of windows.
#include <vector>

#include "platform/core/types.h"

enum TFillMode { fmAlternate, fmWinding };  // even-odd; non-zero
enum TRegionOp { rgnAnd, rgnOr, rgnXor, rgnDiff, rgnCopy };

class TRegion {
public:
    TRegion() = default;
    explicit TRegion(const TRect& rect);
    // Pixels whose centre lies inside the polygon(s) by the fill rule; right and bottom edges excluded.
    static TRegion FromPolygon(const TPoint* points, int count, TFillMode mode);
    static TRegion FromPolyPolygon(const TPoint* points, const int* counts, int polygons, TFillMode mode);
    // The pixels of an ellipse inscribed in the box (right and bottom exclusive).
    static TRegion FromEllipse(const TRect& box);

    bool IsEmpty() const { return FRects.empty(); }
    TRect Bounds() const;  // empty rectangle for an empty region
    bool Contains(int x, int y) const;
    bool Contains(const TPoint& p) const { return Contains(p.X, p.Y); }
    bool Intersects(const TRect& rect) const;
    const std::vector<TRect>& Rects() const { return FRects; }

    void Offset(int dx, int dy);
    // This region combined with other: rgnAnd both, rgnOr either, rgnXor one of them, rgnDiff this
    // without other, rgnCopy this one.
    TRegion Combine(const TRegion& other, TRegionOp op) const;
    TRegion Intersected(const TRect& rect) const { return Combine(TRegion(rect), rgnAnd); }

    friend bool operator==(const TRegion&, const TRegion&) = default;

private:
    friend class TRegionBuilder;
    std::vector<TRect> FRects;
};

// Rectangle arithmetic shared by the canvas, its devices and the controls.
// The overlap of a and b; TRect{} when they do not overlap.
TRect IntersectRect(const TRect& a, const TRect& b);
TRect OffsetRect(const TRect& r, TPoint by);
// r moved in by `by` on every side (out for a negative value), limited to the int range.
TRect DeflateRect(const TRect& r, int by);
