#pragma once
// The device under a TCanvas. A canvas turns its calls into device coordinates and hands each
// primitive, with a snapshot of its drawing state, to the device: the raster device (an image),
// the PDF device (a printed document) or the recording device (a log for tests).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/types.h"
#include "platform/gfx/graphics.h"
#include "platform/gfx/region.h"

// Ternary raster operations of the image copies (pattern = brush, source, destination).
using TCopyMode = int32_t;
constexpr TCopyMode cmBlackness = 0x00000042;
constexpr TCopyMode cmDstInvert = 0x00550009;
constexpr TCopyMode cmMergeCopy = 0x00C000CA;
constexpr TCopyMode cmMergePaint = 0x00BB0226;
constexpr TCopyMode cmNotSrcCopy = 0x00330008;
constexpr TCopyMode cmNotSrcErase = 0x001100A6;
constexpr TCopyMode cmPatCopy = 0x00F00021;
constexpr TCopyMode cmPatInvert = 0x005A0049;
constexpr TCopyMode cmPatPaint = 0x00FB0A09;
constexpr TCopyMode cmSrcAnd = 0x008800C6;
constexpr TCopyMode cmSrcCopy = 0x00CC0020;
constexpr TCopyMode cmSrcErase = 0x00440328;
constexpr TCopyMode cmSrcInvert = 0x00660046;
constexpr TCopyMode cmSrcPaint = 0x00EE0086;
constexpr TCopyMode cmWhiteness = 0x00FF0062;

// Applies a ternary raster operation to 24-bit RGB values.
uint32_t ApplyCopyMode(TCopyMode mode, uint32_t pattern, uint32_t source, uint32_t dest);

enum TArcKind { akArc, akPie, akChord };

// The points of n poly-lines or polygons of counts[k] points each; a negative count counts 0.
int PointCount(const int* counts, int n);

// Pixel values (0x00RRGGBB) of resolved colours and back.
inline uint32_t PixelOf(TColor rgb) {
    return (uint32_t(GetRValue(rgb)) << 16) | (uint32_t(GetGValue(rgb)) << 8) | uint32_t(GetBValue(rgb));
}
inline TColor ColorOfPixel(uint32_t px) { return RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF); }

// 32-bit pixels 0xAARRGGBB in memory order of the host, Stride in pixels.
struct TPixelBuffer {
    uint32_t* Data = nullptr;
    int Width = 0;
    int Height = 0;
    int Stride = 0;
    uint32_t* Row(int y) const { return Data + static_cast<ptrdiff_t>(y) * Stride; }
};

// What a primitive is drawn with. Colours are as the caller set them; devices resolve them with
// ColorToRGB. Clip is in device coordinates; nullptr means the whole device.
struct TDrawState {
    TPenData Pen;
    TBrushData Brush;
    TFontData Font;          // Height already in device pixels
    const TRegion* Clip = nullptr;
    bool Opaque = true;      // text and hatch background filled with Brush.Color
    TFillMode FillMode = fmAlternate;
    bool AntiAlias = false;
};

class TCanvasDevice {
public:
    virtual ~TCanvasDevice() = default;

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual int PixelsPerInch() const { return 96; }

    // Open lines: each segment leaves its end point out; a dashed pen's pattern runs on across
    // the segments of one poly-line.
    virtual void Polyline(const TPoint* points, int count, const TDrawState& state) = 0;
    virtual void PolyPolyline(const TPoint* points, const int* counts, int lines, const TDrawState& state) = 0;
    // Closed figures: interior with the brush by the fill rule, outline with the pen.
    virtual void PolyPolygon(const TPoint* points, const int* counts, int polygons, const TDrawState& state) = 0;
    virtual void Rectangle(const TRect& rect, const TDrawState& state) = 0;
    virtual void RoundRect(const TRect& rect, int ellipseWidth, int ellipseHeight, const TDrawState& state) = 0;
    virtual void Ellipse(const TRect& rect, const TDrawState& state) = 0;
    virtual void Arc(TArcKind kind, const TRect& rect, TPoint start, TPoint end, const TDrawState& state) = 0;
    // Brush only.
    virtual void FillRect(const TRect& rect, const TDrawState& state) = 0;
    virtual void FrameRect(const TRect& rect, const TDrawState& state) = 0;
    // The text cell's top-left corner at (x, y), turned by Font.Orientation around it.
    virtual void TextOut(int x, int y, const std::string& text, const TDrawState& state) = 0;
    // Width and height of the text's cell (a line of text; no line breaks are interpreted).
    virtual TSize TextExtent(const std::string& text, const TFontData& font) = 0;
    // Copies src's rectangle into dest, stretched, with a copy mode or, when transparent is not
    // clNone, leaving out source pixels of that colour.
    virtual void DrawImage(const TRect& dest, const TPixelBuffer& src, const TRect& srcRect, TCopyMode mode,
                           TColor transparent, const TDrawState& state) = 0;
    virtual TColor GetPixel(int x, int y) { return clNone; }
    virtual void SetPixel(int x, int y, TColor color, const TDrawState& state) {}
    // The pixels when the device is an image (so another canvas can copy from it), else empty.
    virtual TPixelBuffer Pixels() { return TPixelBuffer{}; }
};
