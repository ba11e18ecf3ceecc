#include "platform/gfx/region.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// Regions are limited to this many pixels either side of the origin, so a wild coordinate can
// neither overflow nor make a polygon's scan take forever.
constexpr int kLimit = 1 << 20;

struct Span {
    int L, R;
    friend bool operator==(const Span&, const Span&) = default;
};

int ClampCoord(double v) {
    if (!(v > -kLimit)) return -kLimit;  // also NaN
    if (v > kLimit) return kLimit;
    return static_cast<int>(v);
}

// Spans of one band of a region starting at index i (rectangles of equal top).
std::vector<Span> BandSpans(const std::vector<TRect>& rects, size_t begin, size_t end) {
    std::vector<Span> spans;
    spans.reserve(end - begin);
    for (size_t i = begin; i < end; ++i) spans.push_back({rects[i].Left, rects[i].Right});
    return spans;
}

std::vector<Span> CombineSpans(const std::vector<Span>& a, const std::vector<Span>& b, TRegionOp op) {
    // Sweep over the edges of both span lists, tracking whether x is inside a and inside b.
    std::vector<std::pair<int, int>> edges;  // x, bit toggled (1 = a, 2 = b)
    edges.reserve(2 * (a.size() + b.size()));
    for (const Span& s : a) {
        edges.push_back({s.L, 1});
        edges.push_back({s.R, 1});
    }
    for (const Span& s : b) {
        edges.push_back({s.L, 2});
        edges.push_back({s.R, 2});
    }
    std::sort(edges.begin(), edges.end());
    std::vector<Span> out;
    int state = 0;
    auto inside = [op](int st) {
        const bool ia = st & 1, ib = st & 2;
        switch (op) {
            case rgnAnd: return ia && ib;
            case rgnOr: return ia || ib;
            case rgnXor: return ia != ib;
            case rgnDiff: return ia && !ib;
            case rgnCopy: return ia;
        }
        return false;
    };
    size_t i = 0;
    while (i < edges.size()) {
        const int x = edges[i].first;
        const bool before = inside(state);
        while (i < edges.size() && edges[i].first == x) state ^= edges[i++].second;
        const bool after = inside(state);
        if (!before && after) out.push_back({x, x});
        if (before && !after) out.back().R = x;
    }
    return out;
}
}  // namespace

// Appends bands in top-to-bottom order, merging a band into the one above when they touch and
// have the same spans.
class TRegionBuilder {
public:
    explicit TRegionBuilder(TRegion& r) : FRegion(r) {}
    void AddBand(int top, int bottom, const std::vector<Span>& spans) {
        if (bottom <= top || spans.empty()) return;
        std::vector<TRect>& rects = FRegion.FRects;
        if (FLastBottom == top && spans == FLastSpans) {
            for (size_t i = FLastBegin; i < rects.size(); ++i) rects[i].Bottom = bottom;
        } else {
            FLastBegin = rects.size();
            for (const Span& s : spans) rects.push_back({s.L, top, s.R, bottom});
            FLastSpans = spans;
        }
        FLastBottom = bottom;
    }

private:
    TRegion& FRegion;
    size_t FLastBegin = 0;
    int FLastBottom = 0;
    std::vector<Span> FLastSpans;
};

TRect IntersectRect(const TRect& a, const TRect& b) {
    const TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                  std::min(a.Bottom, b.Bottom)};
    return r.IsEmpty() ? TRect{} : r;
}

TRect OffsetRect(const TRect& r, TPoint by) {
    return TRect{AddCoord(r.Left, by.X), AddCoord(r.Top, by.Y), AddCoord(r.Right, by.X), AddCoord(r.Bottom, by.Y)};
}

TRect DeflateRect(const TRect& r, int by) {
    return TRect{AddCoord(r.Left, by), AddCoord(r.Top, by), SubCoord(r.Right, by), SubCoord(r.Bottom, by)};
}

TRegion::TRegion(const TRect& rect) {
    if (!rect.IsEmpty()) FRects.push_back(rect);
}

TRegion TRegion::FromPolygon(const TPoint* points, int count, TFillMode mode) {
    return FromPolyPolygon(points, &count, 1, mode);
}

TRegion TRegion::FromPolyPolygon(const TPoint* points, const int* counts, int polygons, TFillMode mode) {
    struct Edge {
        double X0, Y0, X1, Y1;
        int Dir;
    };
    std::vector<Edge> edges;
    double ymin = kLimit, ymax = -kLimit;
    const TPoint* p = points;
    for (int k = 0; k < polygons; ++k) {
        const int n = counts[k];
        for (int i = 0; i < n; ++i) {
            const TPoint a = p[i], b = p[(i + 1) % n];
            if (a.Y == b.Y) continue;
            const bool down = b.Y > a.Y;
            edges.push_back({double(a.X), double(a.Y), double(b.X), double(b.Y), down ? 1 : -1});
            ymin = std::min({ymin, double(a.Y), double(b.Y)});
            ymax = std::max({ymax, double(a.Y), double(b.Y)});
        }
        if (n > 0) p += n;
    }
    TRegion region;
    if (edges.empty()) return region;
    TRegionBuilder builder(region);
    const int top = ClampCoord(ymin), bottom = ClampCoord(ymax);
    std::vector<std::pair<double, int>> crossings;
    std::vector<Span> spans;
    for (int y = top; y < bottom; ++y) {
        const double yc = y + 0.5;
        crossings.clear();
        for (const Edge& e : edges) {
            const double lo = std::min(e.Y0, e.Y1), hi = std::max(e.Y0, e.Y1);
            if (yc < lo || yc >= hi) continue;
            crossings.push_back({e.X0 + (yc - e.Y0) * (e.X1 - e.X0) / (e.Y1 - e.Y0), e.Dir});
        }
        std::sort(crossings.begin(), crossings.end());
        spans.clear();
        int winding = 0;
        for (size_t i = 0; i + 1 < crossings.size(); ++i) {
            winding += mode == fmWinding ? crossings[i].second : 1;
            const bool in = mode == fmWinding ? winding != 0 : (winding & 1) != 0;
            if (!in) continue;
            // Pixels whose centre x + 0.5 lies in [xa, xb).
            const int l = ClampCoord(std::ceil(crossings[i].first - 0.5));
            const int r = ClampCoord(std::ceil(crossings[i + 1].first - 0.5));
            if (r <= l) continue;
            if (!spans.empty() && spans.back().R >= l) {
                spans.back().R = std::max(spans.back().R, r);
            } else {
                spans.push_back({l, r});
            }
        }
        builder.AddBand(y, y + 1, spans);
    }
    return region;
}

TRegion TRegion::FromEllipse(const TRect& box) {
    TRegion region;
    if (box.IsEmpty()) return region;
    TRegionBuilder builder(region);
    const double cx = (double(box.Left) + box.Right) / 2, cy = (double(box.Top) + box.Bottom) / 2;
    const double rx = (double(box.Right) - box.Left) / 2, ry = (double(box.Bottom) - box.Top) / 2;
    for (int y = std::max(box.Top, -kLimit); y < std::min(box.Bottom, kLimit); ++y) {
        const double dy = (y + 0.5 - cy) / ry;
        const double w = dy * dy < 1 ? rx * std::sqrt(1 - dy * dy) : 0;
        const int l = ClampCoord(std::ceil(cx - w - 0.5)), r = ClampCoord(std::ceil(cx + w - 0.5));
        if (r > l) builder.AddBand(y, y + 1, {{l, r}});
    }
    return region;
}

TRect TRegion::Bounds() const {
    if (FRects.empty()) return TRect{};
    TRect b = FRects.front();
    b.Bottom = FRects.back().Bottom;
    for (const TRect& r : FRects) {
        b.Left = std::min(b.Left, r.Left);
        b.Right = std::max(b.Right, r.Right);
    }
    return b;
}

bool TRegion::Contains(int x, int y) const {
    // First rectangle whose bottom is below y: the band that may hold row y.
    auto it = std::upper_bound(FRects.begin(), FRects.end(), y,
                               [](int yy, const TRect& r) { return yy < r.Bottom; });
    for (; it != FRects.end() && it->Top <= y; ++it) {
        if (x >= it->Left && x < it->Right) return true;
        if (x < it->Left) return false;
    }
    return false;
}

bool TRegion::Intersects(const TRect& rect) const {
    for (const TRect& r : FRects) {
        if (r.Left < rect.Right && rect.Left < r.Right && r.Top < rect.Bottom && rect.Top < r.Bottom) return true;
    }
    return false;
}

void TRegion::Offset(int dx, int dy) {
    for (TRect& r : FRects) r = OffsetRect(r, TPoint{dx, dy});
}

TRegion TRegion::Combine(const TRegion& other, TRegionOp op) const {
    if (op == rgnCopy) return *this;
    std::vector<int> ys;
    for (const TRect& r : FRects) ys.insert(ys.end(), {r.Top, r.Bottom});
    for (const TRect& r : other.FRects) ys.insert(ys.end(), {r.Top, r.Bottom});
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    TRegion result;
    TRegionBuilder builder(result);
    size_t ia = 0, ib = 0;
    auto spansAt = [](const std::vector<TRect>& rects, size_t& i, int y) {
        while (i < rects.size() && rects[i].Bottom <= y) ++i;
        if (i >= rects.size() || rects[i].Top > y) return std::vector<Span>{};
        size_t end = i;
        while (end < rects.size() && rects[end].Top == rects[i].Top) ++end;
        return BandSpans(rects, i, end);
    };
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
        const std::vector<Span> a = spansAt(FRects, ia, ys[k]);
        const std::vector<Span> b = spansAt(other.FRects, ib, ys[k]);
        builder.AddBand(ys[k], ys[k + 1], CombineSpans(a, b, op));
    }
    return result;
}
