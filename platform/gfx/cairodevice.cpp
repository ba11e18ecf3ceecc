/*
 * Draws canvas primitives on a cairo surface through one context, FCr, that lasts as long as the
 * surface does. A drawing method opens with BeginClip, builds a path with the helpers above the
 * class code, hands it to FillWithBrush or StrokeOutline, and closes with EndClip, which restores
 * the context. The path is shared state: filling and stroking consume it, so a shape with both an
 * interior and an outline builds it twice, and a skipped step must clear it. Interiors are laid on
 * whole pixel edges and outlines on pixel centres, half a pixel further in.
 */
#include "platform/gfx/cairodevice.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/fileutils.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/fontmap.h"

namespace {
constexpr double kPi = 3.14159265358979323846;

// A one-pixel line along v + 0.5 covers exactly the span v to v + 1; along v itself it would
// straddle two pixels.
double C(int v) { return v + 0.5; }  // the centre of pixel v

// Swaps reversed edges so that width and height are never negative: {10, 5, 2, 8} becomes {2, 5,
// 10, 8}.
TRect Normalized(const TRect& r) {
    return TRect{std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
                 std::max(r.Top, r.Bottom)};
}

// Expects a plain RGB value, so callers resolve other colours with ColorToRGB first; cairo wants
// channels from 0 to 1.
void SetSource(cairo_t* cr, TColor rgb) {
    cairo_set_source_rgb(cr, GetRValue(rgb) / 255.0, GetGValue(rgb) / 255.0, GetBValue(rgb) / 255.0);
}

// Looks at the mode as well as the style, while BrushVisible looks at the style alone: a fill
// under pmNop is dropped later, in Ink.
bool PenVisible(const TDrawState& s) { return s.Pen.Style != psClear && s.Pen.Mode != pmNop; }
bool BrushVisible(const TDrawState& s) { return s.Brush.Style != bsClear; }

// Draws an arc of the unit circle under a scaled matrix. The matrix is restored before anyone
// strokes, so the pen keeps an even width instead of being stretched with the ellipse. Both radii
// must be above 0, since a zero scale puts the context into an error state.
void AddEllipsePath(cairo_t* cr, double cx, double cy, double rx, double ry, double a1, double a2, bool full) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    if (full) {
        cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    } else {
        // Runs from a1 to a2 with falling angles, which is counter-clockwise on screen because y
        // grows downwards. From 0 (right) to -pi/2 (top) it draws the upper right quarter. If a
        // current point exists, cairo first joins it to the arc's start.
        cairo_arc_negative(cr, 0, 0, 1, a1, a2);
    }
    cairo_restore(cr);
}

void AddRoundRectPath(cairo_t* cr, double l, double t, double r, double b, double rx, double ry) {
    // A radius is at most half its side, so opposite corners never overlap: a box 10 wide asked
    // for a radius of 8 gets 5.
    rx = std::min(rx, (r - l) / 2);
    ry = std::min(ry, (b - t) / 2);
    // Square corners, and boxes without extent, cannot go through the scaling below, which needs
    // radii above 0.
    if (rx <= 0 || ry <= 0) {
        cairo_rectangle(cr, l, t, r - l, b - t);
        return;
    }
    // Without a new sub-path cairo would draw a line from an earlier current point to the first
    // corner.
    cairo_new_sub_path(cr);
    auto corner = [&](double cx, double cy, double a1, double a2) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        cairo_arc(cr, 0, 0, 1, a1, a2);
        cairo_restore(cr);
    };
    // The corners go clockwise from the top right; cairo_arc joins each to the end of the one
    // before, and those joining lines are the straight sides.
    corner(r - rx, t + ry, -kPi / 2, 0);
    corner(r - rx, b - ry, 0, kPi / 2);
    corner(l + rx, b - ry, kPi / 2, kPi);
    corner(l + rx, t + ry, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

struct PointF {
    double X, Y;
};

// Paths are cut to a box a little larger than the device before cairo sees them: cairo's fixed-point
// coordinates would overflow for the far-away points callers may pass.
struct Box {
    double L, T, R, B;
};

Box PathBox(const TCanvasDevice& device, int penWidth) {
    // The margin exceeds the pen width, so the cut ends, their round caps and edges running along
    // the box stay out of sight. A pen of 5 gives 21, so a device 100 wide has a box from -21 to
    // 121.
    const double margin = 16.0 + std::max(penWidth, 1);
    return Box{-margin, -margin, device.Width() + margin, device.Height() + margin};
}

// The part of segment a-b inside the box (Liang-Barsky); false when none.
bool ClipSegment(PointF& a, PointF& b, const Box& box) {
    // The visible part is a + t * (b - a) for t from t0 to t1; each side of the box can only
    // narrow that range.
    double t0 = 0, t1 = 1;
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    // One entry per side: left, right, top, bottom. A negative p means the segment enters across
    // that side, a positive one that it leaves, and a negative q means that a lies outside it.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.X - box.L, box.R - a.X, a.Y - box.T, box.B - a.Y};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this side: the segment is wholly outside it or not limited by it, and
        // dividing by p must be avoided.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        // With a.X = -10, b.X = 30 and the left side at 0, t is -10 / -40 = 0.25, so the segment
        // starts a quarter of the way along, at X = 0.
        const double t = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    // Both ends are computed from the original a, which the next line overwrites.
    const PointF a0 = a;
    a = PointF{a0.X + t0 * dx, a0.Y + t0 * dy};
    b = PointF{a0.X + t1 * dx, a0.Y + t1 * dy};
    return true;
}

// Adds an open poly-line, each point shifted by d, cut to the box.
void AddPolylinePath(cairo_t* cr, const TPoint* points, int count, double d, const Box& box) {
    // True while the path's current point is the uncut end of the previous segment. The next
    // segment then continues the same sub-path and gets a join and a running dash pattern instead
    // of two separate ends.
    bool open = false;
    for (int i = 0; i + 1 < count; ++i) {
        PointF a{points[i].X + d, points[i].Y + d}, b{points[i + 1].X + d, points[i + 1].Y + d};
        const PointF start = a;
        if (!ClipSegment(a, b, box)) {
            open = false;
            continue;
        }
        if (!open || a.X != start.X || a.Y != start.Y) cairo_move_to(cr, a.X, a.Y);
        cairo_line_to(cr, b.X, b.Y);
        // The exact comparison works because an uncut end comes back unchanged: t1 stays 1, and
        // coordinates of this size add without rounding in a double.
        open = b.X == points[i + 1].X + d && b.Y == points[i + 1].Y + d;
    }
    if (count == 1) cairo_move_to(cr, points[0].X + d, points[0].Y + d);
}

// Adds a closed polygon, each point shifted by d, cut to the box (Sutherland-Hodgman, which keeps
// the winding number of every point inside the box, so both fill rules fill as before).
void AddPolygonPath(cairo_t* cr, const TPoint* points, int count, double d, const Box& box) {
    std::vector<PointF> poly;
    poly.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) poly.push_back(PointF{points[i].X + d, points[i].Y + d});
    // Each pass cuts the result of the previous one along one side; a polygon wholly outside
    // becomes empty and ends the loop.
    for (int side = 0; side < 4 && !poly.empty(); ++side) {
        auto inside = [&](const PointF& p) {
            switch (side) {
                case 0: return p.X >= box.L;
                case 1: return p.X <= box.R;
                case 2: return p.Y >= box.T;
                default: return p.Y <= box.B;
            }
        };
        // Called only for two points on opposite sides of the edge, so the divisor is never 0. For
        // a right edge at 100, (90, 0) and (110, 20) give t = 0.5 and the point (100, 10).
        auto cross = [&](const PointF& a, const PointF& b) {
            const double edge = side == 0 ? box.L : side == 1 ? box.R : side == 2 ? box.T : box.B;
            const double t = side < 2 ? (edge - a.X) / (b.X - a.X) : (edge - a.Y) / (b.Y - a.Y);
            return PointF{a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y)};
        };
        std::vector<PointF> out;
        for (size_t i = 0; i < poly.size(); ++i) {
            const PointF& cur = poly[i];
            // For the first point this wraps round to the last one, so the closing edge is cut
            // too.
            const PointF& prev = poly[(i + poly.size() - 1) % poly.size()];
            // An edge coming in adds the crossing before its end point, an edge going out adds the
            // crossing alone. This order keeps the outline connected along the side of the box.
            if (inside(cur)) {
                if (!inside(prev)) out.push_back(cross(prev, cur));
                out.push_back(cur);
            } else if (inside(prev)) {
                out.push_back(cross(prev, cur));
            }
        }
        poly = std::move(out);
    }
    for (size_t i = 0; i < poly.size(); ++i) {
        if (i == 0) {
            cairo_move_to(cr, poly[i].X, poly[i].Y);
        } else {
            cairo_line_to(cr, poly[i].X, poly[i].Y);
        }
    }
    if (!poly.empty()) cairo_close_path(cr);
}

// The 8 x 8 hatch of a brush style, anchored at the device origin.
cairo_pattern_t* HatchPattern(TBrushStyle style, TColor rgb) {
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    // Cairo requires a flush before its pixels are touched directly, and mark_dirty afterwards so
    // that it notices the change.
    cairo_surface_flush(tile);
    auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(tile));
    // Cairo gives the stride in bytes; the index below counts 32-bit pixels.
    const int stride = cairo_image_surface_get_stride(tile) / 4;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            bool on = false;
            switch (style) {
                case bsHorizontal: on = y == 0; break;
                case bsVertical: on = x == 0; break;
                case bsFDiagonal: on = x == y; break;
                case bsBDiagonal: on = x + y == 7; break;
                case bsCross: on = x == 0 || y == 0; break;
                case bsDiagCross: on = x == y || x + y == 7; break;
                default: on = true; break;
            }
            // Pixels are either opaque or fully transparent, so the premultiplied format needs no
            // scaling of the channels, and the gaps of a hatch let the background show.
            data[y * stride + x] = on ? 0xFF000000u | PixelOf(rgb) : 0;
        }
    }
    cairo_surface_mark_dirty(tile);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
    // The pattern holds its own reference to the tile. The caller owns the returned pattern and
    // must destroy it.
    cairo_surface_destroy(tile);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    return pattern;
}
}  // namespace

// Takes over the caller's reference to the surface, which the destructor or ResetSurface releases;
// the context holds one of its own.
TCairoDevice::TCairoDevice(cairo_surface_t* surface) : FSurface(surface), FCr(cairo_create(surface)) {
    cairo_set_antialias(FCr, CAIRO_ANTIALIAS_NONE);
}

TCairoDevice::~TCairoDevice() {
    cairo_destroy(FCr);
    cairo_surface_destroy(FSurface);
}

// Takes ownership of the new surface as the constructor does. Not to be called between BeginClip
// and EndClip: the saved state goes with the old context, and EndClip would restore one that was
// never saved.
void TCairoDevice::ResetSurface(cairo_surface_t* surface) {
    cairo_destroy(FCr);
    cairo_surface_destroy(FSurface);
    FSurface = surface;
    FCr = cairo_create(surface);
    cairo_set_antialias(FCr, CAIRO_ANTIALIAS_NONE);
}

// Must be paired with EndClip. A clip that is set but holds no rectangles leaves an empty path, so
// nothing is drawn, whereas no clip at all means no limit.
void TCairoDevice::BeginClip(const TDrawState& state) {
    cairo_save(FCr);
    cairo_set_antialias(FCr, state.AntiAlias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    if (state.Clip) {
        cairo_new_path(FCr);
        for (const TRect& r : state.Clip->Rects()) cairo_rectangle(FCr, r.Left, r.Top, r.Width(), r.Height());
        cairo_clip(FCr);
    }
    // Cairo's save and restore do not cover the current path, so it is cleared by hand here and in
    // EndClip; otherwise leftovers would join the next shape.
    cairo_new_path(FCr);
}

void TCairoDevice::EndClip() {
    cairo_new_path(FCr);
    cairo_restore(FCr);
}

void TCairoDevice::SetPenGeometry(const TPenData& pen) {
    // Widths of 0 and below draw as one pixel.
    const int width = std::max(1, pen.Width);
    cairo_set_line_width(FCr, width);
    if (width > 1) {
        // Geometric pens: round ends and joins; styles apply only to one-pixel pens.
        cairo_set_line_cap(FCr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(FCr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_dash(FCr, nullptr, 0, 0);
    } else {
        cairo_set_line_cap(FCr, CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(FCr, CAIRO_LINE_JOIN_MITER);
        std::vector<double> dashes;
        for (int run : PenDashPattern(pen.Style)) dashes.push_back(run);
        // An empty pattern passes a count of 0, which cairo takes as a solid line.
        cairo_set_dash(FCr, dashes.data(), static_cast<int>(dashes.size()), 0);
    }
}

void TCairoDevice::StrokeOutline(const TDrawState& state) {
    SetPenGeometry(state.Pen);
    Ink(ColorToRGB(state.Pen.Color), state.Pen.Mode, state, true);
}

// Consumes the current path in each case: pmNop discards it, the other modes stroke or fill it.
// pmBlack and pmWhite replace the given colour.
void TCairoDevice::Ink(TColor rgb, TPenMode mode, const TDrawState& state, bool stroke) {
    // A document has no destination pixels to combine with: every visible mode paints the colour.
    if (mode == pmNop) {
        cairo_new_path(FCr);
        return;
    }
    SetSource(FCr, mode == pmBlack ? clBlack : mode == pmWhite ? clWhite : rgb);
    if (stroke) {
        cairo_stroke(FCr);
    } else {
        cairo_fill(FCr);
    }
}

void TCairoDevice::FillWithBrush(const TDrawState& state, TPenMode mode) {
    if (!BrushVisible(state)) {
        cairo_new_path(FCr);
        return;
    }
    const TColor rgb = ColorToRGB(state.Brush.Color);
    // Hatches are drawn only with pmCopy. In another mode the whole area is filled with one
    // colour, so bsCross with pmBlack comes out solid black.
    if (state.Brush.Style == bsSolid || mode != pmCopy) {
        Ink(rgb, mode, state, false);
        return;
    }
    cairo_pattern_t* pattern = HatchPattern(state.Brush.Style, rgb);
    cairo_set_source(FCr, pattern);
    cairo_fill(FCr);
    // The context keeps its own reference while the pattern is its source.
    cairo_pattern_destroy(pattern);
}

void TCairoDevice::Polyline(const TPoint* points, int count, const TDrawState& state) {
    PolyPolyline(points, &count, 1, state);
}

// The points of all lines follow one another in one array, and counts says how many belong to
// each. A count of 0 or less is skipped without moving the pointer. All lines are stroked together
// as one path.
void TCairoDevice::PolyPolyline(const TPoint* points, const int* counts, int lines, const TDrawState& state) {
    if (!PenVisible(state)) return;
    BeginClip(state);
    const Box box = PathBox(*this, state.Pen.Width);
    for (int k = 0; k < lines; ++k) {
        const int n = counts[k];
        if (n <= 0) continue;
        AddPolylinePath(FCr, points, n, 0.5, box);
        points += n;
    }
    StrokeOutline(state);
    EndClip();
}

void TCairoDevice::PolyPolygon(const TPoint* points, const int* counts, int polygons, const TDrawState& state) {
    BeginClip(state);
    const Box box = PathBox(*this, state.Pen.Width);
    // The interior goes first so that the outline lies on top. The path is built anew for the
    // second pass, because filling consumed it and the outline needs the half-pixel shift.
    for (int pass = 0; pass < 2; ++pass) {
        const bool fill = pass == 0;
        if (fill ? !BrushVisible(state) : !PenVisible(state)) continue;
        const TPoint* p = points;
        for (int k = 0; k < polygons; ++k) {
            const int n = counts[k];
            if (n <= 0) continue;
            // All polygons enter one path before it is filled, so the fill rule works across them:
            // under the even-odd rule the overlap of two polygons stays empty.
            AddPolygonPath(FCr, p, n, fill ? 0 : 0.5, box);
            p += n;
        }
        if (fill) {
            cairo_set_fill_rule(FCr, state.FillMode == fmWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
            FillWithBrush(state, state.Pen.Mode);
            cairo_set_fill_rule(FCr, CAIRO_FILL_RULE_WINDING);
        } else {
            StrokeOutline(state);
        }
    }
    EndClip();
}

void TCairoDevice::Rectangle(const TRect& rect, const TDrawState& state) {
    const TRect r = Normalized(rect);
    BeginClip(state);
    if (state.Pen.Style == psClear) {
        // Without a pen the filled area is one pixel smaller at the right and bottom.
        cairo_rectangle(FCr, r.Left, r.Top, r.Width() - 1, r.Height() - 1);
        FillWithBrush(state, state.Pen.Mode);
    } else {
        // The interior leaves out the one-pixel border that the outline covers: a box from 0 to 10
        // fills pixels 1 to 8 and strokes 0 and 9. Sides of 1 or 2 pixels have no interior.
        if (r.Width() > 2 && r.Height() > 2) {
            cairo_rectangle(FCr, r.Left + 1, r.Top + 1, r.Width() - 2, r.Height() - 2);
            FillWithBrush(state, state.Pen.Mode);
        }
        if (r.Width() > 0 && r.Height() > 0) {
            cairo_move_to(FCr, C(r.Left), C(r.Top));
            cairo_line_to(FCr, C(r.Right - 1), C(r.Top));
            cairo_line_to(FCr, C(r.Right - 1), C(r.Bottom - 1));
            cairo_line_to(FCr, C(r.Left), C(r.Bottom - 1));
            cairo_close_path(FCr);
            StrokeOutline(state);
        }
    }
    EndClip();
}

void TCairoDevice::RoundRect(const TRect& rect, int ellipseWidth, int ellipseHeight, const TDrawState& state) {
    const TRect r = Normalized(rect);
    if (r.IsEmpty()) return;
    BeginClip(state);
    // The arguments are the full axes of the corner ellipse, so a width of 24 gives a radius of
    // 12; the sign is ignored.
    const double rx = std::abs(ellipseWidth) / 2.0, ry = std::abs(ellipseHeight) / 2.0;
    if (BrushVisible(state)) {
        AddRoundRectPath(FCr, r.Left, r.Top, r.Right, r.Bottom, rx, ry);
        FillWithBrush(state, state.Pen.Mode);
    }
    if (PenVisible(state)) {
        AddRoundRectPath(FCr, C(r.Left), C(r.Top), C(r.Right - 1), C(r.Bottom - 1), rx, ry);
        StrokeOutline(state);
    }
    EndClip();
}

void TCairoDevice::Ellipse(const TRect& rect, const TDrawState& state) {
    // Two equal points select Arc's whole-ellipse branch, and akChord makes it filled as well as
    // outlined.
    Arc(akChord, rect, TPoint{0, 0}, TPoint{0, 0}, state);
}

void TCairoDevice::Arc(TArcKind kind, const TRect& rect, TPoint start, TPoint end, const TDrawState& state) {
    const TRect r = Normalized(rect);
    if (r.IsEmpty()) return;
    // The conversion to double comes before the sum, so large coordinates cannot overflow an int.
    const double cx = (double(r.Left) + r.Right) / 2, cy = (double(r.Top) + r.Bottom) / 2;
    const double rx = r.Width() / 2.0, ry = r.Height() / 2.0;
    // Angles of the radials through the start and end points; equal points give the whole ellipse.
    const bool full = start == end;
    // Dividing by the radii maps the point into the unit circle that AddEllipsePath draws. In a
    // box 200 by 100 the corner (200, 100) gives atan2(1, 1), 45 degrees, and after scaling the
    // arc starts on the ray from the centre through that corner.
    const double a1 = std::atan2((start.Y - cy) / ry, (start.X - cx) / rx);
    const double a2 = std::atan2((end.Y - cy) / ry, (end.X - cx) / rx);
    BeginClip(state);
    if (kind != akArc && BrushVisible(state)) {
        // Starting at the centre makes the arc's joining line the first radial; closing the path
        // adds the second.
        if (kind == akPie && !full) cairo_move_to(FCr, cx, cy);
        AddEllipsePath(FCr, cx, cy, rx, ry, a1, a2, full);
        cairo_close_path(FCr);
        FillWithBrush(state, state.Pen.Mode);
    }
    if (PenVisible(state)) {
        // The outline runs through the centres of the box's edge pixels.
        const double orx = rx - 0.5, ory = ry - 0.5;
        // A box one pixel wide or high has an outline radius of 0, which cannot be scaled, so a
        // straight line between the outer pixel centres stands in for it.
        if (orx <= 0 || ory <= 0) {
            cairo_move_to(FCr, C(r.Left), C(r.Top));
            cairo_line_to(FCr, C(r.Right - 1), C(r.Bottom - 1));
            cairo_close_path(FCr);
        } else {
            if (kind == akPie && !full) cairo_move_to(FCr, cx, cy);
            AddEllipsePath(FCr, cx, cy, orx, ory, a1, a2, full);
            if (kind != akArc) cairo_close_path(FCr);
        }
        StrokeOutline(state);
    }
    EndClip();
}

void TCairoDevice::FillRect(const TRect& rect, const TDrawState& state) {
    const TRect r = Normalized(rect);
    if (r.IsEmpty()) return;
    BeginClip(state);
    cairo_rectangle(FCr, r.Left, r.Top, r.Width(), r.Height());
    // Passes pmCopy instead of the pen's mode, so hatched brushes keep their pattern here.
    FillWithBrush(state, pmCopy);
    EndClip();
}

void TCairoDevice::FrameRect(const TRect& rect, const TDrawState& state) {
    const TRect r = Normalized(rect);
    if (r.IsEmpty()) return;
    BeginClip(state);
    // Under the even-odd rule the inner rectangle cuts a hole in the outer one and leaves a ring
    // one pixel wide; boxes with a side of 1 or 2 are filled whole. EndClip restores the fill
    // rule.
    cairo_set_fill_rule(FCr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(FCr, r.Left, r.Top, r.Width(), r.Height());
    if (r.Width() > 2 && r.Height() > 2) cairo_rectangle(FCr, r.Left + 1, r.Top + 1, r.Width() - 2, r.Height() - 2);
    // Works on a copy with a solid style, so the frame appears even when the brush is clear or
    // hatched.
    TDrawState solid = state;
    solid.Brush.Style = bsSolid;
    FillWithBrush(solid, pmCopy);
    EndClip();
}

void TCairoDevice::TextOut(int x, int y, const std::string& text, const TDrawState& state) {
    if (text.empty()) return;
    BeginClip(state);
    const TCairoFontMetrics m = SelectCairoFont(FCr, state.Font, state.AntiAlias);
    const TSize extent = CairoTextExtent(FCr, m, text);
    cairo_translate(FCr, x, y);
    // Orientation counts tenths of a degree. The minus sign makes positive angles turn
    // counter-clockwise on screen: 900 becomes -pi/2, and the text runs upwards. The translation
    // comes first, so the turn is about (x, y).
    if (state.Font.Orientation % 3600 != 0) cairo_rotate(FCr, -state.Font.Orientation * kPi / 1800.0);
    if (state.Opaque) {
        cairo_rectangle(FCr, 0, 0, extent.cx, extent.cy);
        Ink(ColorToRGB(state.Brush.Color), pmCopy, state, false);
    }
    // Set after the background, because Ink leaves the brush colour as the source. The lines below
    // use this colour too.
    SetSource(FCr, ColorToRGB(state.Font.Color));
    // Cairo places text by its baseline, while y is the top of the line, hence the step down by
    // the ascent.
    cairo_move_to(FCr, 0, std::round(m.Ascent));
    {
        const TFontCacheScope scope;
        cairo_show_text(FCr, ValidUtf8(text).c_str());
    }
    cairo_new_path(FCr);
    // With an em of 42 pixels and an ascent of 34 the lines are 3 thick, the underline starts at
    // 34 + 4 = 38 and the strike-out at 21. Small fonts get at least one pixel.
    const double thickness = std::max(1.0, std::round(m.EmPixels / 14));
    if (state.Font.Style.Contains(fsUnderline)) {
        cairo_rectangle(FCr, 0, std::round(m.Ascent) + std::max(1.0, std::round(m.EmPixels / 10)), extent.cx, thickness);
        cairo_fill(FCr);
    }
    if (state.Font.Style.Contains(fsStrikeOut)) {
        cairo_rectangle(FCr, 0, std::round(m.Ascent - m.EmPixels * 0.3), extent.cx, thickness);
        cairo_fill(FCr);
    }
    EndClip();
}

TSize TCairoDevice::TextExtent(const std::string& text, const TFontData& font) {
    // Selecting a font changes the context, so the state is saved and measuring has no effect on
    // later drawing.
    cairo_save(FCr);
    const TCairoFontMetrics m = SelectCairoFont(FCr, font, false);
    const TSize extent = CairoTextExtent(FCr, m, text);
    cairo_restore(FCr);
    return extent;
}

void TCairoDevice::DrawImage(const TRect& dest, const TPixelBuffer& src, const TRect& srcRect, TCopyMode mode,
                             TColor transparent, const TDrawState& state) {
    // Only the part of srcRect that lies inside the source is copied, which keeps the row reads
    // below within the buffer.
    const TRect s = IntersectRect(srcRect, TRect{0, 0, src.Width, src.Height});
    if (s.IsEmpty() || dest.IsEmpty() || !src.Data || srcRect.IsEmpty()) return;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, s.Width(), s.Height());
    cairo_surface_flush(image);
    auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(image));
    const int stride = cairo_image_surface_get_stride(image) / 4;
    // Pixels are compared with their top byte cleared, so 0xFFFFFFFF can match none of them and
    // clNone makes nothing transparent.
    const uint32_t key = transparent == clNone ? 0xFFFFFFFFu : PixelOf(ColorToRGB(transparent));
    for (int y = 0; y < s.Height(); ++y) {
        const uint32_t* row = src.Row(s.Top + y) + s.Left;
        for (int x = 0; x < s.Width(); ++x) {
            const uint32_t px = row[x] & 0x00FFFFFFu;
            // The source's own alpha is ignored: a pixel is either the key colour and transparent,
            // or fully opaque.
            data[y * stride + x] = px == key ? 0 : 0xFF000000u | px;
        }
    }
    cairo_surface_mark_dirty(image);
    // A document has no destination pixels: every copy mode puts the source as it is.
    BeginClip(state);
    cairo_rectangle(FCr, dest.Left, dest.Top, dest.Width(), dest.Height());
    cairo_clip(FCr);
    cairo_translate(FCr, dest.Left, dest.Top);
    // The whole source rectangle maps to dest, also where it reaches beyond the source.
    cairo_scale(FCr, double(dest.Width()) / srcRect.Width(), double(dest.Height()) / srcRect.Height());
    // Puts the cut-out back at its place within srcRect. If srcRect starts at -2 and the scale is
    // 2, the image begins 2 units, or 4 device pixels, inside dest and the strip before it stays
    // unpainted.
    cairo_set_source_surface(FCr, image, s.Left - srcRect.Left, s.Top - srcRect.Top);
    // The filter belongs to the source pattern, so it can only be set once the image is the
    // source; nearest keeps enlarged pixels sharp and keyed edges free of blending.
    cairo_pattern_set_filter(cairo_get_source(FCr), CAIRO_FILTER_NEAREST);
    cairo_paint(FCr);
    EndClip();
    cairo_surface_destroy(image);
}

// A write callback for cairo's stream output; closure must point to a live TFileAside. Returning
// the error status is how a failed write reaches cairo.
cairo_status_t WriteToFileAside(void* closure, const unsigned char* data, unsigned int length) {
    return static_cast<TFileAside*>(closure)->Write(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}
