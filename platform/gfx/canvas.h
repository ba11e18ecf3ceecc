#pragma once
// TCanvas: pen, brush and font over a device, with the pixel rules of the original platform
// (right and bottom edges exclusive, a line leaves its end point out). Coordinates are logical:
// device = logical + Origin. A canvas without a device draws nothing.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/types.h"
#include "platform/gfx/device.h"
#include "platform/gfx/graphics.h"
#include "platform/gfx/region.h"

class TGraphic;

// DrawText formats.
enum : unsigned {
    DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8,
    DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40, DT_NOCLIP = 0x100,
    DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800, DT_END_ELLIPSIS = 0x8000
};

enum TBkMode { bkTransparent, bkOpaque };

class TCanvas : public TPersistent {
    QV_CLASS(TCanvas, TPersistent)
public:
    explicit TCanvas(TCanvasDevice* device = nullptr);
    ~TCanvas() override;

    // The device is not owned; setting one gives the font the device's resolution, its height scaled
    // so that its size in points stays: text on a printer's page is as large as on the screen.
    TCanvasDevice* Device() const { return FDevice; }
    void SetDevice(TCanvasDevice* device);

    TPen* Pen() const { return FPen.get(); }
    TBrush* Brush() const { return FBrush.get(); }
    TFont* Font() const { return FFont.get(); }
    void SetPen(const TPen* value) { FPen->Assign(value); }
    void SetBrush(const TBrush* value) { FBrush->Assign(value); }
    void SetFont(const TFont* value) { FFont->Assign(value); }
    TCopyMode CopyMode() const { return FCopyMode; }
    void SetCopyMode(TCopyMode value) { FCopyMode = value; }
    TFillMode FillMode() const { return FFillMode; }
    void SetFillMode(TFillMode value) { FFillMode = value; }
    // Follows the brush (opaque for a solid brush) until set explicitly; a brush change resets it.
    TBkMode BkMode() const { return FBkMode; }
    void SetBkMode(TBkMode value) { FBkMode = value; }
    bool AntiAlias() const { return FAntiAlias; }
    void SetAntiAlias(bool value) { FAntiAlias = value; }

    // Lines.
    TPoint PenPos() const { return FPenPos; }
    void SetPenPos(TPoint value) { FPenPos = value; }
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Polyline(const TPoint* points, int count);
    void Polyline(const std::vector<TPoint>& points) { Polyline(points.data(), int(points.size())); }
    void PolyPolyline(const TPoint* points, const int* counts, int lines);
    // Closed figures, filled by FillMode.
    void Polygon(const TPoint* points, int count);
    void Polygon(const std::vector<TPoint>& points) { Polygon(points.data(), int(points.size())); }
    void PolyPolygon(const TPoint* points, const int* counts, int polygons);
    void Rectangle(int left, int top, int right, int bottom);
    void Rectangle(const TRect& rect) { Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom); }
    void RoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
    void Ellipse(int left, int top, int right, int bottom);
    void Ellipse(const TRect& rect) { Ellipse(rect.Left, rect.Top, rect.Right, rect.Bottom); }
    // Counter-clockwise from the radial through (x3, y3) to the radial through (x4, y4).
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void FillRect(const TRect& rect);
    void FrameRect(const TRect& rect);

    // Text. A line of text; TextOut moves the pen position to the end of the text.
    void TextOut(int x, int y, const std::string& text);
    // Text at (x, y) clipped to rect; an opaque background fills the whole rect.
    void TextRect(const TRect& rect, int x, int y, const std::string& text);
    // Formatted text in rect (DT_ flags); returns the text's height. With DT_CALCRECT nothing is
    // drawn and rect becomes the text's extent (right and bottom adjusted).
    int DrawText(const std::string& text, TRect& rect, unsigned format);
    TSize TextExtent(const std::string& text) const;
    int TextWidth(const std::string& text) const { return TextExtent(text).cx; }
    int TextHeight(const std::string& text) const { return TextExtent(text).cy; }

    // Images.
    void Draw(int x, int y, TGraphic* graphic);
    void StretchDraw(const TRect& rect, TGraphic* graphic);
    // From another canvas whose device is an image, with CopyMode.
    void CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect);
    // Moves the pixels of scroll by (dx, dy), changing only pixels inside clip (both logical), and
    // answers the part of scroll and clip that the move uncovered (its bounds when it is no
    // rectangle; empty when nothing was uncovered). On a device without pixels nothing moves, and
    // the answer is the same.
    TRect ScrollDC(int dx, int dy, const TRect& scroll, const TRect& clip);
    // Called by graphics to put their pixels on this canvas (dest in logical coordinates).
    void DrawPixels(const TRect& dest, const TPixelBuffer& pixels, const TRect& sourceRect, TColor transparent);

    TColor Pixels(int x, int y) const;  // clNone outside the device or on a device without pixels
    void SetPixels(int x, int y, TColor color);

    // Clipping, in device coordinates (as the original's regions); ClipRect is logical.
    TRect ClipRect() const;
    bool HasClipRegion() const { return FClip.has_value(); }
    const TRegion* ClipRegion() const { return FClip ? &*FClip : nullptr; }
    // nullptr removes the clip region.
    void SelectClipRgn(const TRegion* region);
    void ExtSelectClipRgn(const TRegion* region, TRegionOp op);
    void IntersectClipRect(const TRect& rect);  // logical
    void ExcludeClipRect(const TRect& rect);    // logical
    // Saves clip, origin, fill and background mode and pen position; returns the new depth.
    int SaveDC();
    // level > 0: back to that depth; level < 0: that many saved states back. False when there is none.
    bool RestoreDC(int level = -1);

    TPoint Origin() const { return FOrigin; }
    void SetOrigin(TPoint value) { FOrigin = value; }
    TPoint LPtoDP(TPoint p) const { return OffsetPoint(p, FOrigin); }
    TPoint DPtoLP(TPoint p) const { return TPoint{SubCoord(p.X, FOrigin.X), SubCoord(p.Y, FOrigin.Y)}; }
    TRect LPtoDP(const TRect& r) const;
    TRect DPtoLP(const TRect& r) const;

    // Re-entrant; a canvas may be drawn on from another thread while it is locked there.
    void Lock();
    void Unlock();
    bool TryLock();
    int LockCount() const { return FLockCount.load(); }

    // The state a device receives for the next primitive (logical clip turned into device terms).
    TDrawState State() const;

private:
    struct SavedState {
        std::optional<TRegion> Clip;
        TPoint Origin;
        TFillMode FillMode;
        TBkMode BkMode;
        TPoint PenPos;
    };
    bool Drawing() const { return FDevice != nullptr; }
    // The points in device coordinates: points itself when the origin is 0, else a reused buffer,
    // so drawing long poly-lines allocates nothing.
    const TPoint* ToDevice(const TPoint* points, int count);
    void ArcShape(TArcKind kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void SetClip(std::optional<TRegion> clip);

    TCanvasDevice* FDevice = nullptr;
    std::unique_ptr<TPen> FPen;
    std::unique_ptr<TBrush> FBrush;
    std::unique_ptr<TFont> FFont;
    TCopyMode FCopyMode = cmSrcCopy;
    TFillMode FFillMode = fmAlternate;
    TBkMode FBkMode = bkOpaque;
    bool FAntiAlias = false;
    TPoint FPenPos;
    TPoint FOrigin;
    std::optional<TRegion> FClip;
    std::vector<SavedState> FSaved;
    std::vector<TPoint> FDevicePoints;
    std::recursive_mutex FLock;
    std::atomic<int> FLockCount{0};
};

// Draws a 3D frame of width lines inside rect (top and left in topColor, bottom and right in
// bottomColor) and leaves rect shrunk by width.
void Frame3D(TCanvas* canvas, TRect& rect, TColor topColor, TColor bottomColor, int width);
