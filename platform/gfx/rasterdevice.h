#pragma once
// The raster device: a cairo image surface (RGB24, or ARGB32 with alpha) in memory. One-pixel
// pens are drawn by our own rasterizer straight into the pixels (exact end-point rule, fast for
// long poly-lines); raster operations other than copy are applied to the 24-bit RGB values.
#include "platform/gfx/cairodevice.h"

class TRasterDevice : public TCairoDevice {
public:
    // A new image is white.
    TRasterDevice(int width, int height, bool alpha = false);

    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    bool HasAlpha() const { return FAlpha; }
    // Keeps the pixels that both sizes share; new pixels are white. Sizes below 0 count as 0.
    void SetSize(int width, int height, bool alpha);

    void PolyPolyline(const TPoint* points, const int* counts, int lines, const TDrawState& state) override;
    void DrawImage(const TRect& dest, const TPixelBuffer& src, const TRect& srcRect, TCopyMode mode,
                   TColor transparent, const TDrawState& state) override;
    TColor GetPixel(int x, int y) override;
    void SetPixel(int x, int y, TColor color, const TDrawState& state) override;
    TPixelBuffer Pixels() override;
    cairo_surface_t* CairoSurface() const { return Surface(); }

protected:
    void StrokeOutline(const TDrawState& state) override;
    void Ink(TColor rgb, TPenMode mode, const TDrawState& state, bool stroke) override;

private:
    static cairo_surface_t* CreateSurface(int width, int height, bool alpha);
    bool ThinPen(const TDrawState& state) const { return state.Pen.Width <= 1; }

    int FWidth = 0;
    int FHeight = 0;
    bool FAlpha = false;
};
