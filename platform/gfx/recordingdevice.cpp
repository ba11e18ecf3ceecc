#include "platform/gfx/recordingdevice.h"

#include "platform/core/exception.h"
#include "platform/core/sysutils.h"

namespace {
// ceil(tenths * em / 10) without floating point.
int CeilTenths(long long em, int tenths) { return static_cast<int>((em * tenths + 9) / 10); }
}  // namespace

TRecordingDevice::TRecordingDevice(int width, int height, int pixelsPerInch)
    : FWidth(width), FHeight(height), FPixelsPerInch(pixelsPerInch) {}

TDrawRecord& TRecordingDevice::Add(const char* kind, const TDrawState& state) {
    TDrawRecord& r = FRecords.emplace_back();
    r.Kind = kind;
    r.Pen = state.Pen;
    r.Brush = state.Brush;
    r.Font = state.Font;
    if (state.Clip) r.Clip = *state.Clip;
    r.Opaque = state.Opaque;
    r.FillMode = state.FillMode;
    return r;
}

void TRecordingDevice::Polyline(const TPoint* points, int count, const TDrawState& state) {
    Add("Polyline", state).Points.assign(points, points + count);
}

void TRecordingDevice::PolyPolyline(const TPoint* points, const int* counts, int lines, const TDrawState& state) {
    TDrawRecord& r = Add("PolyPolyline", state);
    r.Points.assign(points, points + PointCount(counts, lines));
    r.Counts.assign(counts, counts + lines);
}

void TRecordingDevice::PolyPolygon(const TPoint* points, const int* counts, int polygons, const TDrawState& state) {
    TDrawRecord& r = Add("PolyPolygon", state);
    r.Points.assign(points, points + PointCount(counts, polygons));
    r.Counts.assign(counts, counts + polygons);
}

void TRecordingDevice::Rectangle(const TRect& rect, const TDrawState& state) { Add("Rectangle", state).Rect = rect; }

void TRecordingDevice::RoundRect(const TRect& rect, int ellipseWidth, int ellipseHeight, const TDrawState& state) {
    TDrawRecord& r = Add("RoundRect", state);
    r.Rect = rect;
    r.Points = {TPoint{ellipseWidth, ellipseHeight}};
}

void TRecordingDevice::Ellipse(const TRect& rect, const TDrawState& state) { Add("Ellipse", state).Rect = rect; }

void TRecordingDevice::Arc(TArcKind kind, const TRect& rect, TPoint start, TPoint end, const TDrawState& state) {
    TDrawRecord& r = Add(kind == akArc ? "Arc" : kind == akPie ? "Pie" : "Chord", state);
    r.Rect = rect;
    r.Points = {start, end};
}

void TRecordingDevice::FillRect(const TRect& rect, const TDrawState& state) { Add("FillRect", state).Rect = rect; }

void TRecordingDevice::FrameRect(const TRect& rect, const TDrawState& state) { Add("FrameRect", state).Rect = rect; }

void TRecordingDevice::TextOut(int x, int y, const std::string& text, const TDrawState& state) {
    TDrawRecord& r = Add("TextOut", state);
    r.Points = {TPoint{x, y}};
    r.Text = text;
    const TSize e = TextExtent(text, state.Font);
    r.Rect = TRect{x, y, x + e.cx, y + e.cy};
}

TSize TRecordingDevice::TextExtent(const std::string& text, const TFontData& font) {
    if (FFailTextExtent) throw EInvalidOperation("Text measurement failed");
    long long em = font.Height < 0 ? -static_cast<long long>(font.Height) : font.Height;
    if (em == 0) em = 11;
    const long long chars = static_cast<long long>(Utf8CharCount(text));
    const long long width = chars * CeilTenths(em, 6);
    return TSize{width > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(width), CeilTenths(em, 12)};
}

void TRecordingDevice::DrawImage(const TRect& dest, const TPixelBuffer& src, const TRect& srcRect, TCopyMode mode,
                                 TColor transparent, const TDrawState& state) {
    TDrawRecord& r = Add("DrawImage", state);
    r.Rect = dest;
    r.Source = srcRect;
    r.CopyMode = mode;
    r.Transparent = transparent;
}

void TRecordingDevice::SetPixel(int x, int y, TColor color, const TDrawState& state) {
    TDrawRecord& r = Add("SetPixel", state);
    r.Points = {TPoint{x, y}};
    r.Color = color;
}
