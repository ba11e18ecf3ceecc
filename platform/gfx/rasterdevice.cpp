#include "platform/gfx/rasterdevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/core/exception.h"
#include "platform/gfx/lineraster.h"

namespace {
// cairo's limit for image surfaces.
constexpr int kMaxSide = 32767;

int PixelCoord(double v) {
    if (!(v > -2147483648.0)) return -2147483647 - 1;  // also NaN
    if (v >= 2147483647.0) return 2147483647;
    return static_cast<int>(std::floor(v));
}

std::vector<TRect> ClipRects(const TDrawState& state, const TRect& bounds) {
    std::vector<TRect> rects;
    if (!state.Clip) {
        if (!bounds.IsEmpty()) rects.push_back(bounds);
        return rects;
    }
    for (const TRect& r : state.Clip->Rects()) {
        const TRect c = IntersectRect(r, bounds);
        if (!c.IsEmpty()) rects.push_back(c);
    }
    return rects;
}
}  // namespace

cairo_surface_t* TRasterDevice::CreateSurface(int width, int height, bool alpha) {
    if (width > kMaxSide || height > kMaxSide) throw EOutOfMemory("Out of system resources");
    cairo_surface_t* s =
        cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, std::max(width, 0), std::max(height, 0));
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        throw EOutOfMemory("Out of system resources");
    }
    cairo_surface_flush(s);
    if (unsigned char* data = cairo_image_surface_get_data(s)) {
        std::memset(data, 0xFF, static_cast<size_t>(cairo_image_surface_get_stride(s)) * std::max(height, 0));
    }
    cairo_surface_mark_dirty(s);
    return s;
}

TRasterDevice::TRasterDevice(int width, int height, bool alpha)
    : TCairoDevice(CreateSurface(width, height, alpha)),
      FWidth(std::max(width, 0)),
      FHeight(std::max(height, 0)),
      FAlpha(alpha) {}

void TRasterDevice::SetSize(int width, int height, bool alpha) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == FWidth && height == FHeight && alpha == FAlpha) return;
    cairo_surface_t* s = CreateSurface(width, height, alpha);
    const TPixelBuffer old = Pixels();
    auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
    const int stride = cairo_image_surface_get_stride(s) / 4;
    const int shared = old.Data ? std::min(width, FWidth) : 0;
    for (int y = 0; shared > 0 && y < std::min(height, FHeight); ++y) {
        std::memcpy(data + static_cast<ptrdiff_t>(y) * stride, old.Row(y), sizeof(uint32_t) * shared);
    }
    cairo_surface_mark_dirty(s);
    ResetSurface(s);
    FWidth = width;
    FHeight = height;
    FAlpha = alpha;
}

TPixelBuffer TRasterDevice::Pixels() {
    cairo_surface_flush(Surface());
    TPixelBuffer b;
    b.Data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(Surface()));
    b.Width = b.Data ? FWidth : 0;
    b.Height = b.Data ? FHeight : 0;
    b.Stride = cairo_image_surface_get_stride(Surface()) / 4;
    return b;
}

void TRasterDevice::PolyPolyline(const TPoint* points, const int* counts, int lines, const TDrawState& state) {
    if (!ThinPen(state)) {
        TCairoDevice::PolyPolyline(points, counts, lines, state);
        return;
    }
    const TPixelBuffer target = Pixels();
    const uint32_t color = PixelOf(ColorToRGB(state.Pen.Color));
    for (int k = 0; k < lines; ++k) {
        TLineRasterizer raster(target, state.Clip, color, state.Pen.Mode, state.Pen.Style);
        raster.Polyline(points, counts[k]);
        if (counts[k] > 0) points += counts[k];
    }
    cairo_surface_mark_dirty(Surface());
}

void TRasterDevice::StrokeOutline(const TDrawState& state) {
    if (!ThinPen(state)) {
        TCairoDevice::StrokeOutline(state);
        return;
    }
    // Flatten the outline and step its pixels ourselves, like the lines.
    cairo_path_t* path = cairo_copy_path_flat(Cr());
    cairo_new_path(Cr());
    const TPixelBuffer target = Pixels();
    TLineRasterizer raster(target, state.Clip, PixelOf(ColorToRGB(state.Pen.Color)), state.Pen.Mode, state.Pen.Style);
    std::vector<TPoint> figure;
    auto add = [&figure](double x, double y) {
        const TPoint p{PixelCoord(x), PixelCoord(y)};
        if (figure.empty() || !(figure.back() == p)) figure.push_back(p);
    };
    auto flushFigure = [&]() {
        raster.Polyline(figure.data(), static_cast<int>(figure.size()));
        figure.clear();
    };
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t& d = path->data[i];
        switch (d.header.type) {
            case CAIRO_PATH_MOVE_TO:
                flushFigure();
                add(path->data[i + 1].point.x, path->data[i + 1].point.y);
                break;
            case CAIRO_PATH_LINE_TO:
                add(path->data[i + 1].point.x, path->data[i + 1].point.y);
                break;
            case CAIRO_PATH_CLOSE_PATH:
                if (!figure.empty()) {
                    const TPoint first = figure.front();
                    if (!(figure.back() == first)) figure.push_back(first);
                }
                flushFigure();
                break;
            case CAIRO_PATH_CURVE_TO:
                break;  // a flat path has none
        }
    }
    flushFigure();
    cairo_path_destroy(path);
    cairo_surface_mark_dirty(Surface());
}

void TRasterDevice::Ink(TColor rgb, TPenMode mode, const TDrawState& state, bool stroke) {
    if (mode == pmCopy) {
        TCairoDevice::Ink(rgb, mode, state, stroke);
        return;
    }
    // Render the shape into a mask, then combine the colour with the pixels it covers.
    cairo_t* cr = Cr();
    double x1, y1, x2, y2;
    if (stroke) {
        cairo_stroke_extents(cr, &x1, &y1, &x2, &y2);
    } else {
        cairo_fill_extents(cr, &x1, &y1, &x2, &y2);
    }
    const TRect inked{PixelCoord(x1) - 1, PixelCoord(y1) - 1, PixelCoord(x2) + 2, PixelCoord(y2) + 2};
    const TRect box = IntersectRect(inked, TRect{0, 0, FWidth, FHeight});
    if (box.IsEmpty() || mode == pmNop) {
        cairo_new_path(cr);
        return;
    }
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_new_path(cr);
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, box.Width(), box.Height());
    cairo_t* mcr = cairo_create(mask);
    cairo_set_antialias(mcr, CAIRO_ANTIALIAS_NONE);
    cairo_translate(mcr, -box.Left, -box.Top);
    if (state.Clip) {
        for (const TRect& r : state.Clip->Rects()) cairo_rectangle(mcr, r.Left, r.Top, r.Width(), r.Height());
        cairo_clip(mcr);
    }
    cairo_set_fill_rule(mcr, cairo_get_fill_rule(cr));
    cairo_set_line_width(mcr, cairo_get_line_width(cr));
    cairo_set_line_cap(mcr, cairo_get_line_cap(cr));
    cairo_set_line_join(mcr, cairo_get_line_join(cr));
    std::vector<double> dashes(static_cast<size_t>(cairo_get_dash_count(cr)));
    double offset = 0;
    cairo_get_dash(cr, dashes.data(), &offset);
    cairo_set_dash(mcr, dashes.data(), static_cast<int>(dashes.size()), offset);
    cairo_append_path(mcr, path);
    if (stroke) {
        cairo_stroke(mcr);
    } else {
        cairo_fill(mcr);
    }
    cairo_destroy(mcr);
    cairo_path_destroy(path);
    cairo_surface_flush(mask);
    const unsigned char* m = cairo_image_surface_get_data(mask);
    const int mstride = cairo_image_surface_get_stride(mask);
    const TPixelBuffer target = Pixels();
    const uint32_t pen = PixelOf(rgb);
    for (int y = 0; y < box.Height(); ++y) {
        uint32_t* row = target.Row(box.Top + y) + box.Left;
        const unsigned char* mrow = m + static_cast<ptrdiff_t>(y) * mstride;
        for (int x = 0; x < box.Width(); ++x) {
            if (mrow[x] >= 0x80) row[x] = (row[x] & 0xFF000000u) | ApplyPenMode(mode, pen, row[x]);
        }
    }
    cairo_surface_destroy(mask);
    cairo_surface_mark_dirty(Surface());
}

void TRasterDevice::DrawImage(const TRect& dest, const TPixelBuffer& src, const TRect& srcRect, TCopyMode mode,
                              TColor transparent, const TDrawState& state) {
    if (dest.IsEmpty() || srcRect.IsEmpty() || !src.Data) return;
    const TPixelBuffer target = Pixels();
    if (!target.Data) return;
    // Copying within one image: read from a copy of the source rectangle.
    TPixelBuffer source = src;
    TRect sr = srcRect;
    std::vector<uint32_t> copy;
    if (src.Data == target.Data) {
        const TRect inside = IntersectRect(srcRect, TRect{0, 0, src.Width, src.Height});
        if (inside.IsEmpty()) return;
        // A rectangle that is not empty is at least one pixel wide and high.
        const size_t width = static_cast<size_t>(std::max(inside.Width(), 1));
        const int height = std::max(inside.Height(), 1);
        copy.resize(width * static_cast<size_t>(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(copy.data() + static_cast<size_t>(y) * width, src.Row(inside.Top + y) + inside.Left,
                        sizeof(uint32_t) * width);
        source = TPixelBuffer{copy.data(), inside.Width(), inside.Height(), inside.Width()};
        sr = TRect{srcRect.Left - inside.Left, srcRect.Top - inside.Top, srcRect.Right - inside.Left,
                   srcRect.Bottom - inside.Top};
    }
    const int64_t dw = dest.Width(), dh = dest.Height(), sw = sr.Width(), sh = sr.Height();
    const bool keyed = transparent != clNone;
    if (mode == cmSrcCopy && !keyed && dw == sw && dh == sh) {
        // A plain one-to-one copy (a window showing its off-screen picture) goes row by row.
        const TRect inSource = OffsetRect(TRect{0, 0, source.Width, source.Height},
                                          TPoint{dest.Left - sr.Left, dest.Top - sr.Top});
        for (const TRect& c : ClipRects(state, TRect{0, 0, FWidth, FHeight})) {
            const TRect area = IntersectRect(IntersectRect(c, dest), inSource);
            const int dx = sr.Left - dest.Left;
            for (int y = area.Top; y < area.Bottom; ++y) {
                const uint32_t* srow = source.Row(y - dest.Top + sr.Top);
                uint32_t* drow = target.Row(y);
                for (int x = area.Left; x < area.Right; ++x) drow[x] = 0xFF000000u | srow[x + dx];
            }
        }
        cairo_surface_mark_dirty(Surface());
        return;
    }
    const uint32_t key = keyed ? PixelOf(ColorToRGB(transparent)) : 0;
    const uint32_t pattern = PixelOf(ColorToRGB(state.Brush.Color));
    std::vector<int> columns;
    for (const TRect& c : ClipRects(state, TRect{0, 0, FWidth, FHeight})) {
        const TRect area = IntersectRect(c, dest);
        if (area.IsEmpty()) continue;
        // Nearest source pixel of each destination pixel's centre.
        columns.resize(static_cast<size_t>(area.Width()));
        for (int x = area.Left; x < area.Right; ++x) {
            columns[x - area.Left] = static_cast<int>(sr.Left + ((2 * (int64_t{x} - dest.Left) + 1) * sw) / (2 * dw));
        }
        for (int y = area.Top; y < area.Bottom; ++y) {
            const int64_t sy = sr.Top + ((2 * (int64_t{y} - dest.Top) + 1) * sh) / (2 * dh);
            if (sy < 0 || sy >= source.Height) continue;
            const uint32_t* srow = source.Row(static_cast<int>(sy));
            uint32_t* drow = target.Row(y);
            for (int x = area.Left; x < area.Right; ++x) {
                const int sx = columns[x - area.Left];
                if (sx < 0 || sx >= source.Width) continue;
                const uint32_t s = srow[sx] & 0x00FFFFFFu;
                if (keyed && s == key) continue;
                drow[x] = 0xFF000000u | ApplyCopyMode(mode, pattern, s, drow[x]);
            }
        }
    }
    cairo_surface_mark_dirty(Surface());
}

TColor TRasterDevice::GetPixel(int x, int y) {
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return clNone;
    return ColorOfPixel(Pixels().Row(y)[x]);
}

void TRasterDevice::SetPixel(int x, int y, TColor color, const TDrawState& state) {
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
    if (state.Clip && !state.Clip->Contains(x, y)) return;
    Pixels().Row(y)[x] = 0xFF000000u | PixelOf(ColorToRGB(color));
    cairo_surface_mark_dirty(Surface());
}
