#pragma once
// The raster device's own line rasterizer for one-pixel pens: integer Bresenham steps written
// straight into the image, each segment leaving its end point out, clipped exactly (segments are
// cut to the clip rectangles by index, so any 32-bit coordinates draw the same pixels as unclipped).
#include <cstdint>
#include <vector>

#include "platform/core/types.h"
#include "platform/gfx/device.h"

class TLineRasterizer {
public:
    // clip: nullptr for the whole image. style psClear draws nothing.
    TLineRasterizer(const TPixelBuffer& target, const TRegion* clip, uint32_t rgb, TPenMode mode, TPenStyle style);

    // Segments between consecutive points; the dash pattern runs on across them.
    void Polyline(const TPoint* points, int count);
    void Line(TPoint from, TPoint to);

private:
    // Draws a segment that needs no clipping (or has no steps) and answers true; false leaves it to
    // Clipped.
    inline bool Inside(TPoint from, TPoint to);
    void Clipped(TPoint from, TPoint to);
    // Steps first..last of a segment of n major steps and m minor ones; p is the pixel of step
    // first and r the remainder of its minor offset.
    template <bool Dashed, class Plot>
    void Run(uint32_t* p, int64_t first, int64_t last, int64_t r, int64_t n, int64_t m, int64_t stepMajor,
             int64_t stepMinor, Plot plot);
    template <bool Dashed>
    void Draw(uint32_t* p, int64_t first, int64_t last, int64_t r, int64_t n, int64_t m, int64_t stepMajor,
              int64_t stepMinor);

    TPixelBuffer FTarget;
    // Clip rectangles within the image: one (the usual case) held inline, more in FMany.
    TRect FOne;
    std::vector<TRect> FMany;
    const TRect* FClip = nullptr;
    size_t FClipCount = 0;
    uint32_t FColor;
    TPenMode FMode;
    bool FVisible = true;
    uint32_t FDashMask = 0;  // bit k set: pixel k of the pattern is drawn
    int FDashLength = 0;     // 0 for a solid pen
    bool FSolidCopy = false;  // a solid pen in copy mode within one clip rectangle
    int64_t FPhase = 0;  // pixels stepped so far along the poly-line
};
