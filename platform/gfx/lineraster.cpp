#include "platform/gfx/lineraster.h"

#include <algorithm>

namespace {
struct DashPattern {
    uint32_t Mask;
    int Length;
};

DashPattern PatternOf(TPenStyle style) {
    DashPattern d{0, 0};
    bool on = true;
    for (int run : PenDashPattern(style)) {
        for (int k = 0; k < run && d.Length < 32; ++k, ++d.Length) {
            if (on) d.Mask |= uint32_t{1} << d.Length;
        }
        on = !on;
    }
    return d;
}

int Sign(int64_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// The smallest step i >= 0 whose minor offset floor((2im + n) / 2n) reaches k (m > 0), at most n.
int64_t FirstIndex(int64_t k, int64_t n, int64_t m) {
    if (k <= 0) return 0;
    const __int128 num = static_cast<__int128>(2) * n * k - n;
    const __int128 den = static_cast<__int128>(2) * m;
    const __int128 i = (num + den - 1) / den;
    return i > n ? n : static_cast<int64_t>(i);
}
}  // namespace

TLineRasterizer::TLineRasterizer(const TPixelBuffer& target, const TRegion* clip, uint32_t rgb, TPenMode mode,
                                 TPenStyle style)
    : FTarget(target), FColor(rgb & 0x00FFFFFF), FMode(mode) {
    const TRect bounds{0, 0, target.Width, target.Height};
    if (!clip) {
        FOne = bounds;
    } else if (clip->Rects().size() == 1) {
        FOne = IntersectRect(clip->Rects().front(), bounds);
    } else {
        for (const TRect& r : clip->Rects()) {
            const TRect c = IntersectRect(r, bounds);
            if (!c.IsEmpty()) FMany.push_back(c);
        }
    }
    if (!FMany.empty()) {
        FClip = FMany.data();
        FClipCount = FMany.size();
    } else if (!FOne.IsEmpty() && (!clip || clip->Rects().size() == 1)) {
        FClip = &FOne;
        FClipCount = 1;
    }
    FVisible = style != psClear && mode != pmNop && target.Data != nullptr;
    const DashPattern d = PatternOf(style);
    FDashMask = d.Mask;
    FDashLength = d.Length;
    FSolidCopy = FVisible && FClipCount == 1 && FDashLength == 0 && mode == pmCopy;
}

template <bool Dashed, class Plot>
void TLineRasterizer::Run(uint32_t* p, int64_t first, int64_t last, int64_t r, int64_t n, int64_t m,
                          int64_t stepMajor, int64_t stepMinor, Plot plot) {
    int64_t off = 0;
    const int64_t n2 = 2 * n, m2 = 2 * m;
    int pos = Dashed ? static_cast<int>((FPhase + first) % FDashLength) : 0;  // place in the dash pattern
    for (int64_t i = first; i <= last; ++i) {
        if (!Dashed || ((FDashMask >> pos) & 1u)) plot(p[off]);
        if (Dashed && ++pos == FDashLength) pos = 0;
        off += stepMajor;
        r += m2;
        if (r >= n2) {
            r -= n2;
            off += stepMinor;
        }
    }
}

template <bool Dashed>
void TLineRasterizer::Draw(uint32_t* p, int64_t first, int64_t last, int64_t r, int64_t n, int64_t m,
                           int64_t stepMajor, int64_t stepMinor) {
    const uint32_t color = FColor;
    switch (FMode) {
        case pmCopy:
            Run<Dashed>(p, first, last, r, n, m, stepMajor, stepMinor,
                        [c = color | 0xFF000000u](uint32_t& px) { px = c; });
            break;
        case pmXor:
            Run<Dashed>(p, first, last, r, n, m, stepMajor, stepMinor, [color](uint32_t& px) { px ^= color; });
            break;
        default: {
            const TPenMode mode = FMode;
            Run<Dashed>(p, first, last, r, n, m, stepMajor, stepMinor, [color, mode](uint32_t& px) {
                px = (px & 0xFF000000u) | ApplyPenMode(mode, color, px);
            });
            break;
        }
    }
}

bool TLineRasterizer::Inside(TPoint from, TPoint to) {
    const int64_t dx = int64_t{to.X} - from.X, dy = int64_t{to.Y} - from.Y;
    const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const int64_t n = std::max(adx, ady);
    if (n == 0) return true;
    if (!FSolidCopy || !FClip->Contains(from) || !FClip->Contains(to)) return false;
    // The usual short segment of a curve: all of it inside, so it is stepped without clipping.
    const int64_t stride = FTarget.Stride;
    const bool xMajor = adx >= ady;
    const int64_t stepX = dx < 0 ? -1 : 1, stepY = dy < 0 ? -stride : stride;
    const int64_t stepMajor = xMajor ? stepX : stepY, m = xMajor ? ady : adx;
    uint32_t* p = FTarget.Row(from.Y) + from.X;
    const uint32_t c = FColor | 0xFF000000u;
    if (m == 0) {
        // Straight along an axis: no minor steps to track.
        for (int64_t i = 0; i < n; ++i) p[i * stepMajor] = c;
    } else {
        Run<false>(p, 0, n - 1, n, n, m, stepMajor, xMajor ? stepY : stepX, [c](uint32_t& px) { px = c; });
    }
    FPhase += n;
    return true;
}

void TLineRasterizer::Polyline(const TPoint* points, int count) {
    for (int i = 0; i + 1 < count; ++i) {
        if (!Inside(points[i], points[i + 1])) Clipped(points[i], points[i + 1]);
    }
}

void TLineRasterizer::Line(TPoint from, TPoint to) {
    if (!Inside(from, to)) Clipped(from, to);
}

void TLineRasterizer::Clipped(TPoint from, TPoint to) {
    const int64_t dx = int64_t{to.X} - from.X, dy = int64_t{to.Y} - from.Y;
    const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const int64_t n = std::max(adx, ady);
    if (FVisible) {
        const bool xMajor = adx >= ady;
        const int sa = xMajor ? Sign(dx) : Sign(dy);
        const int sb = xMajor ? Sign(dy) : Sign(dx);
        const int64_t m = xMajor ? ady : adx;
        const int64_t a0 = xMajor ? from.X : from.Y, b0 = xMajor ? from.Y : from.X;
        const int64_t stride = FTarget.Stride;
        // The steps lo..hi of the segment that lie in rectangle c; false when there are none.
        auto stepsIn = [&](const TRect& c, int64_t& lo, int64_t& hi) {
            lo = 0;
            hi = n - 1;
            if (c.Contains(from) && c.Contains(to)) return true;
            const int64_t aLo = xMajor ? c.Left : c.Top, aHi = int64_t{xMajor ? c.Right : c.Bottom} - 1;
            const int64_t bLo = xMajor ? c.Top : c.Left, bHi = int64_t{xMajor ? c.Bottom : c.Right} - 1;
            // The major coordinate a0 + sa * i lies in the rectangle ...
            if (sa > 0) {
                lo = std::max(lo, aLo - a0);
                hi = std::min(hi, aHi - a0);
            } else {
                lo = std::max(lo, a0 - aHi);
                hi = std::min(hi, a0 - aLo);
            }
            if (lo > hi) return false;
            // ... and the minor offset q, which never decreases with i, keeps b0 + sb * q in it.
            const int64_t qLo = sb >= 0 ? bLo - b0 : b0 - bHi;
            const int64_t qHi = sb >= 0 ? bHi - b0 : b0 - bLo;
            if (m == 0) return qLo <= 0 && qHi >= 0;
            lo = std::max(lo, FirstIndex(qLo, n, m));
            hi = std::min(hi, FirstIndex(qHi + 1, n, m) - 1);
            return lo <= hi;
        };
        for (size_t k = 0; k < FClipCount; ++k) {
            int64_t lo, hi;
            if (!stepsIn(FClip[k], lo, hi)) continue;
            // The minor offset and remainder at step lo; a segment drawn from its start (the usual
            // case) needs no division.
            int64_t q = 0, r = n;
            if (lo > 0) {
                const __int128 num = static_cast<__int128>(2) * lo * m + n;
                q = static_cast<int64_t>(num / (2 * n));
                r = static_cast<int64_t>(num % (2 * n));
            }
            const int64_t major = a0 + sa * lo, minor = b0 + sb * q;
            const int64_t x = xMajor ? major : minor, y = xMajor ? minor : major;
            uint32_t* p = FTarget.Row(static_cast<int>(y)) + x;
            const int64_t stepMajor = xMajor ? sa : sa * stride;
            const int64_t stepMinor = xMajor ? sb * stride : sb;
            if (FDashLength) {
                Draw<true>(p, lo, hi, r, n, m, stepMajor, stepMinor);
            } else {
                Draw<false>(p, lo, hi, r, n, m, stepMajor, stepMinor);
            }
        }
    }
    FPhase += n;
}
