#pragma once
// The recording device: logs every primitive with its pen, brush, font and clip, in device
// coordinates, and measures text with fixed metrics (each character ceil(0.6 em) pixels wide, a
// line ceil(1.2 em) high, em = the font's pixel height), so geometry tests are exact.
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/device.h"

struct TDrawRecord {
    std::string Kind;  // "Polyline", "PolyPolyline", "PolyPolygon", "Rectangle", "RoundRect", "Ellipse",
                       // "Arc", "Pie", "Chord", "FillRect", "FrameRect", "TextOut", "DrawImage", "SetPixel"
    std::vector<TPoint> Points;  // vertices; arcs: start, end; RoundRect: (ellipse width, height); text: (x, y)
    std::vector<int> Counts;     // poly-lines and poly-polygons
    TRect Rect;                  // box of the shapes; DrawImage: the destination
    TRect Source;                // DrawImage: the source rectangle
    std::string Text;
    TColor Color = clNone;       // SetPixel
    TCopyMode CopyMode = cmSrcCopy;
    TColor Transparent = clNone;
    TPenData Pen;
    TBrushData Brush;
    TFontData Font;
    std::optional<TRegion> Clip;
    bool Opaque = true;
    TFillMode FillMode = fmAlternate;
};

class TRecordingDevice : public TCanvasDevice {
public:
    explicit TRecordingDevice(int width = 1000, int height = 1000, int pixelsPerInch = 96);

    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    int PixelsPerInch() const override { return FPixelsPerInch; }

    const std::vector<TDrawRecord>& Records() const { return FRecords; }
    void Clear() { FRecords.clear(); }
    // Makes text measurement raise EInvalidOperation (to test callers' clean-up on errors).
    void SetFailTextExtent(bool value) { FFailTextExtent = value; }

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
    void SetPixel(int x, int y, TColor color, const TDrawState& state) override;

private:
    TDrawRecord& Add(const char* kind, const TDrawState& state);

    int FWidth;
    int FHeight;
    int FPixelsPerInch;
    bool FFailTextExtent = false;
    std::vector<TDrawRecord> FRecords;
};
