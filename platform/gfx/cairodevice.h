#pragma once
// The drawing shared by the cairo devices (raster and PDF): shapes as cairo paths, filled without
// anti-aliasing so pixel centres decide (right and bottom edges exclusive), outlines stroked on
// the pixel centres, text through fontconfig fonts. The raster device refines the outline and
// raster-operation hooks; the PDF device uses them as they are.
#include <cairo.h>

#include "platform/gfx/device.h"

class TCairoDevice : public TCanvasDevice {
public:
    ~TCairoDevice() override;

    void Polyline(const TPoint* points, int count, const TDrawState& state) override;
    void PolyPolyline(const TPoint* points, const int* counts, int lines, const TDrawState& state) override;
    void PolyPolygon(const TPoint* points, const int* counts, int polygons, const TDrawState& state) override;
    void Rectangle(const TRect& rect, const TDrawState& state) override;
    void RoundRect(const TRect& rect, int ellipseWidth, int ellipseHeight, const TDrawState& state) override;
    void Ellipse(const TRect& rect, const TDrawState& state) override;
    void Arc(TArcKind kind, const TRect& rect, TPoint start, TPoint end, const TDrawState& state) override;
    void FillRect(const TRect& rect, const TDrawState& state) override;
    void FrameRect(const TRect& rect, const TDrawState& state) override;
    void TextOut(int x, int y, const std::string& text, const TDrawState& state) override;
    TSize TextExtent(const std::string& text, const TFontData& font) override;
    void DrawImage(const TRect& dest, const TPixelBuffer& src, const TRect& srcRect, TCopyMode mode,
                   TColor transparent, const TDrawState& state) override;

protected:
    // Takes over the reference to surface.
    explicit TCairoDevice(cairo_surface_t* surface);
    cairo_t* Cr() const { return FCr; }
    cairo_surface_t* Surface() const { return FSurface; }
    // Replaces the surface (the raster device when it is resized); takes over the reference.
    void ResetSurface(cairo_surface_t* surface);

    // Strokes and clears the current path (in pixel-centre coordinates) with the pen.
    virtual void StrokeOutline(const TDrawState& state);
    // Fills (or strokes) and clears the current path in rgb (a resolved TColor) with a raster operation.
    virtual void Ink(TColor rgb, TPenMode mode, const TDrawState& state, bool stroke);
    // Fills and clears the current path with the brush (nothing for a clear brush).
    void FillWithBrush(const TDrawState& state, TPenMode mode);
    // Between BeginClip and EndClip cairo draws only inside state.Clip.
    void BeginClip(const TDrawState& state);
    void EndClip();
    void SetPenGeometry(const TPenData& pen);

private:
    cairo_surface_t* FSurface = nullptr;
    cairo_t* FCr = nullptr;
};

class TFileAside;
// A cairo stream writer (write_func) into the TFileAside given as closure: a failed write fails the
// stream, and the file keeps its reason and refuses to be installed.
cairo_status_t WriteToFileAside(void* closure, const unsigned char* data, unsigned int length);
