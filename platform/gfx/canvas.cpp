/*
 * Turns drawing calls in logical coordinates into device primitives: a call shifts its geometry by
 * the origin, takes a snapshot of pen, brush, font, clip and modes from State, and hands both to
 * the device. Text layout, scrolling and clip arithmetic are worked out here, while putting down
 * pixels is left to the device. The clip region is held in device coordinates, so moving the
 * origin later does not move it. SaveDC and RestoreDC keep a stack of part of this state; pen,
 * brush and font are not in it. Without a device the drawing is skipped, but the pen position and
 * text measuring still work.
 */
#include "platform/gfx/canvas.h"

#include <algorithm>
#include <string_view>

#include "platform/core/sysutils.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/fontmap.h"

namespace {

// One output line of DrawText after the prefix characters are taken out, so Underline counts bytes
// of the text as drawn: "Save &As" becomes "Save As" with Underline 5.
struct TextLine {
    std::string Text;
    size_t Underline = std::string::npos;  // byte index of the prefixed character
};
}  // namespace

TCanvas::TCanvas(TCanvasDevice* device)
    : FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()), FFont(std::make_unique<TFont>()) {
    // The link between brush style and background mode lives in this handler alone; giving the
    // brush another OnChange would cut it.
    FBrush->OnChange = [this](TObject*) { FBkMode = FBrush->Style() == bsSolid ? bkOpaque : bkTransparent; };
    SetDevice(device);
}

TCanvas::~TCanvas() = default;

// A null device, or one of the same resolution, leaves the font as it is. SetDevice also runs from
// the constructor, so it may rely only on members that are already initialised there.
void TCanvas::SetDevice(TCanvasDevice* device) {
    FDevice = device;
    if (!device || device->PixelsPerInch() == FFont->PixelsPerInch()) return;
    // The scaled font is built in a temporary that already has the new resolution when it takes
    // over FFont; its data is then written back once FFont has that resolution too.
    TFont sized;
    sized.SetPixelsPerInch(device->PixelsPerInch());
    sized.Assign(FFont.get());
    FFont->SetPixelsPerInch(device->PixelsPerInch());
    FFont->SetData(sized.Data());
}

TDrawState TCanvas::State() const {
    TDrawState s;
    s.Pen = FPen->Data();
    s.Brush = FBrush->Data();
    s.Font = FFont->Data();
    // The state points into FClip rather than copying it, so it must be used up before the clip
    // changes. Null means unclipped, which is different from an empty region.
    s.Clip = FClip ? &*FClip : nullptr;
    s.Opaque = FBkMode == bkOpaque;
    s.FillMode = FFillMode;
    s.AntiAlias = FAntiAlias;
    return s;
}

// The result is either the caller's own array or FDevicePoints, which the next call overwrites, so
// it is good for one primitive only.
const TPoint* TCanvas::ToDevice(const TPoint* points, int count) {
    if (FOrigin.X == 0 && FOrigin.Y == 0) return points;
    // A negative count would turn into a huge size_t; it is taken as 0, and the loop below then
    // does nothing.
    FDevicePoints.resize(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) FDevicePoints[i] = LPtoDP(points[i]);
    return FDevicePoints.data();
}

TRect TCanvas::LPtoDP(const TRect& r) const { return OffsetRect(r, FOrigin); }
TRect TCanvas::DPtoLP(const TRect& r) const {
    const TPoint a = DPtoLP(TPoint{r.Left, r.Top});
    const TPoint b = DPtoLP(TPoint{r.Right, r.Bottom});
    return TRect{a.X, a.Y, b.X, b.Y};
}

// ---- lines and shapes

void TCanvas::MoveTo(int x, int y) { FPenPos = TPoint{x, y}; }

// The pen position advances even without a device, so later LineTo calls start at the right place.
// Both end points are computed first, because FPenPos is overwritten before drawing.
void TCanvas::LineTo(int x, int y) {
    const TPoint pts[2] = {LPtoDP(FPenPos), LPtoDP(TPoint{x, y})};
    FPenPos = TPoint{x, y};
    if (Drawing()) FDevice->Polyline(pts, 2, State());
}

void TCanvas::Polyline(const TPoint* points, int count) {
    if (!Drawing() || count < 2) return;
    FDevice->Polyline(ToDevice(points, count), count, State());
}

// The points of all lines lie one after another in a single array, so they are converted in one go
// and counts is passed on unchanged.
void TCanvas::PolyPolyline(const TPoint* points, const int* counts, int lines) {
    if (!Drawing() || lines <= 0) return;
    FDevice->PolyPolyline(ToDevice(points, PointCount(counts, lines)), counts, lines, State());
}

// A single polygon is the case of one count, so the device needs no separate primitive for it.
void TCanvas::Polygon(const TPoint* points, int count) { PolyPolygon(points, &count, 1); }

void TCanvas::PolyPolygon(const TPoint* points, const int* counts, int polygons) {
    if (!Drawing() || polygons <= 0) return;
    FDevice->PolyPolygon(ToDevice(points, PointCount(counts, polygons)), counts, polygons, State());
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
    if (Drawing()) FDevice->Rectangle(LPtoDP(TRect{left, top, right, bottom}), State());
}

void TCanvas::RoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
    if (Drawing()) FDevice->RoundRect(LPtoDP(TRect{left, top, right, bottom}), ellipseWidth, ellipseHeight, State());
}

void TCanvas::Ellipse(int left, int top, int right, int bottom) {
    if (Drawing()) FDevice->Ellipse(LPtoDP(TRect{left, top, right, bottom}), State());
}

void TCanvas::ArcShape(TArcKind kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    if (!Drawing()) return;
    FDevice->Arc(kind, LPtoDP(TRect{x1, y1, x2, y2}), LPtoDP(TPoint{x3, y3}), LPtoDP(TPoint{x4, y4}), State());
}

void TCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    ArcShape(akArc, x1, y1, x2, y2, x3, y3, x4, y4);
}

void TCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    ArcShape(akPie, x1, y1, x2, y2, x3, y3, x4, y4);
}

void TCanvas::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    ArcShape(akChord, x1, y1, x2, y2, x3, y3, x4, y4);
}

void TCanvas::FillRect(const TRect& rect) {
    if (Drawing()) FDevice->FillRect(LPtoDP(rect), State());
}

void TCanvas::FrameRect(const TRect& rect) {
    if (Drawing()) FDevice->FrameRect(LPtoDP(rect), State());
}

// ---- text

TSize TCanvas::TextExtent(const std::string& text) const {
    // Without a device the text is measured by MeasureText, which lets layout such as DT_CALCRECT
    // run before a device is set.
    return FDevice ? FDevice->TextExtent(text, FFont->Data()) : MeasureText(text, FFont->Data());
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    if (Drawing()) {
        const TPoint d = LPtoDP(TPoint{x, y});
        FDevice->TextOut(d.X, d.Y, text, State());
    }
    FPenPos = TPoint{AddCoord(x, TextWidth(text)), y};
}

// Unlike TextOut, this leaves the pen position where it was.
void TCanvas::TextRect(const TRect& rect, int x, int y, const std::string& text) {
    if (!Drawing()) return;
    const TRect d = LPtoDP(rect);
    TDrawState s = State();
    // The narrowed clip is a local that s.Clip points to, so it has to live until the last device
    // call below.
    const TRegion clip = FClip ? FClip->Intersected(d) : TRegion(d);
    s.Clip = &clip;
    if (s.Opaque) FDevice->FillRect(d, s);
    // The background has just been filled over the whole rect, so the text is drawn transparent on
    // top of it.
    s.Opaque = false;
    const TPoint p = LPtoDP(TPoint{x, y});
    FDevice->TextOut(p.X, p.Y, text, s);
}

// Works in stages: split into lines, wrap, shorten with an ellipsis, measure, then draw. The later
// stages see only the lines vector, so DT_CALCRECT measures the same lines that would be drawn.
int TCanvas::DrawText(const std::string& text, TRect& rect, unsigned format) {
    const bool singleLine = format & DT_SINGLELINE;
    const bool prefix = !(format & DT_NOPREFIX);
    const int width = rect.Width();

    // Split into lines; the prefix character "&" underlines the next one, "&&" is one "&".
    std::vector<TextLine> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            // On a single line the break characters vanish without a blank in their place: "a",
            // CR, LF, "b" gives "ab".
            if (singleLine) continue;
            // CR LF counts as one break; a lone CR or LF is a break as well.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines.emplace_back();
            continue;
        }
        // An "&" at the very end has nothing to underline and stays as an ordinary character. With
        // several prefixes on one line, the last one sets the underline.
        if (prefix && c == '&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != '&') lines.back().Underline = lines.back().Text.size();
        }
        if (c == '\t' && (format & DT_EXPANDTABS)) {
            // Tab stops are every 8 bytes of the line's text, not measured widths: after "ab" 6
            // blanks are added, after 8 bytes another 8.
            lines.back().Text.append(8 - lines.back().Text.size() % 8, ' ');
            continue;
        }
        lines.back().Text += text[i];
    }

    // Word breaks: cut lines at blanks where they would pass the rectangle's width.
    if ((format & DT_WORDBREAK) && !singleLine) {
        std::vector<TextLine> wrapped;
        for (const TextLine& line : lines) {
            std::string rest = line.Text;
            // Byte offset of rest within line.Text, needed to carry the underline index over to
            // the piece that holds it.
            size_t base = 0;
            while (TextWidth(rest) > width) {
                size_t cut = std::string::npos;
                // Finds the last blank whose preceding text still fits. With a width of 5 and
                // characters 1 wide, "aa bb cc" fits up to the blanks at 2 and 5, so it is cut at
                // 5 into "aa bb" and "cc".
                for (size_t k = rest.find(' '); k != std::string::npos; k = rest.find(' ', k + 1)) {
                    if (TextWidth(rest.substr(0, k)) > width) break;
                    cut = k;
                }
                if (cut == std::string::npos) {
                    // A word wider than the rectangle stands alone on its line.
                    cut = rest.find(' ');
                    if (cut == std::string::npos) break;
                }
                TextLine part{rest.substr(0, cut)};
                if (line.Underline != std::string::npos && line.Underline >= base && line.Underline < base + cut)
                    part.Underline = line.Underline - base;
                wrapped.push_back(part);
                // The blanks at the cut belong to neither line. As cut is the position of a blank,
                // at least one byte is skipped, so rest gets shorter on each pass and the loop
                // ends.
                size_t next = cut;
                while (next < rest.size() && rest[next] == ' ') ++next;
                base += next;
                rest = rest.substr(next);
            }
            TextLine last{rest};
            if (line.Underline != std::string::npos && line.Underline >= base) last.Underline = line.Underline - base;
            wrapped.push_back(last);
        }
        lines = std::move(wrapped);
    }

    // Characters are dropped from the end until the text and its dots fit; if even the dots are
    // too wide, they remain alone.
    if (format & DT_END_ELLIPSIS) {
        for (TextLine& line : lines) {
            if (TextWidth(line.Text) <= width) continue;
            std::string s = line.Text;
            while (!s.empty() && TextWidth(s + "...") > width) s = DropLastUtf8Char(s);
            line.Text = s + "...";
            // An underline past the kept text would land on the dots, so it is removed: "Filename"
            // cut to "File..." loses one at byte 5. The test also holds for npos, which stays
            // npos.
            if (line.Underline >= s.size()) line.Underline = std::string::npos;
        }
    }

    // The height of an empty string serves for every line, so blank lines take up as much room as
    // the others.
    const int lineHeight = TextHeight("");
    const int total = lineHeight * static_cast<int>(lines.size());
    int textWidth = 0;
    for (const TextLine& line : lines) textWidth = std::max(textWidth, TextWidth(line.Text));
    // This comes before the device check, so measuring works on a canvas without a device.
    if (format & DT_CALCRECT) {
        rect.Right = AddCoord(rect.Left, textWidth);
        rect.Bottom = AddCoord(rect.Top, total);
        return total;
    }
    if (!Drawing()) return total;

    int y = rect.Top;
    if (singleLine && (format & DT_VCENTER)) y = AddCoord(rect.Top, SubCoord(rect.Height(), lineHeight) / 2);
    if (singleLine && (format & DT_BOTTOM)) y = SubCoord(rect.Bottom, lineHeight);
    TDrawState s = State();
    // Declared outside the if because s.Clip points into it during the drawing loop. With
    // DT_NOCLIP the canvas's own clip from State still applies.
    std::optional<TRegion> clip;
    if (!(format & DT_NOCLIP)) {
        const TRect d = LPtoDP(rect);
        clip = FClip ? FClip->Intersected(d) : TRegion(d);
        s.Clip = &*clip;
    }
    for (const TextLine& line : lines) {
        const int w = TextWidth(line.Text);
        int x = rect.Left;
        // Each line is aligned by its own width; DT_RIGHT wins if DT_CENTER is set too.
        if (format & DT_CENTER) x = AddCoord(rect.Left, SubCoord(width, w) / 2);
        if (format & DT_RIGHT) x = SubCoord(rect.Right, w);
        const TPoint p = LPtoDP(TPoint{x, y});
        FDevice->TextOut(p.X, p.Y, line.Text, s);
        if (line.Underline != std::string::npos && line.Underline < line.Text.size()) {
            // The prefixed character may take several bytes in UTF-8, so its full length is
            // measured, not one byte.
            const size_t len = Utf8CharsPrefix(std::string_view(line.Text).substr(line.Underline), 1);
            const int ux = AddCoord(p.X, TextWidth(line.Text.substr(0, line.Underline)));
            const int uw = TextWidth(line.Text.substr(line.Underline, len));
            TDrawState u = s;
            u.Brush = TBrushData{FFont->Color(), bsSolid};
            // The stroke sits an eighth of the line height above the bottom, at least 1: a height
            // of 16 puts it at 14, a height of 5 at 4.
            const int uy = AddCoord(p.Y, lineHeight - std::max(1, lineHeight / 8));
            FDevice->FillRect(Bounds(ux, uy, uw, 1), u);
        }
        y = AddCoord(y, lineHeight);
    }
    return total;
}

// ---- images

void TCanvas::Draw(int x, int y, TGraphic* graphic) {
    if (!graphic || graphic->Empty()) return;
    StretchDraw(Bounds(x, y, graphic->Width(), graphic->Height()), graphic);
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic* graphic) {
    if (graphic && !graphic->Empty()) graphic->Draw(this, rect);
}

// Each rectangle is shifted by the origin of its own canvas. A source whose device offers no
// pixels copies nothing.
void TCanvas::CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect) {
    if (!Drawing() || !source || !source->FDevice) return;
    const TPixelBuffer pixels = source->FDevice->Pixels();
    if (!pixels.Data) return;
    FDevice->DrawImage(LPtoDP(dest), pixels, source->LPtoDP(sourceRect), FCopyMode, clNone, State());
}

TRect TCanvas::ScrollDC(int dx, int dy, const TRect& scroll, const TRect& clip) {
    const TRect area = IntersectRect(LPtoDP(scroll), LPtoDP(clip));
    // Pixels land where their source lies inside the scrolled area and the device.
    TRect source = area;
    if (FDevice) source = IntersectRect(source, TRect{0, 0, FDevice->Width(), FDevice->Height()});
    // For a 100 by 100 area moved by dy = -10, source shifts to -10..90 and dest becomes rows
    // 0..90, read from rows 10..100. Rows 90..100 are then reported as uncovered.
    const TRect dest = IntersectRect(OffsetRect(source, TPoint{dx, dy}), area);
    const TPixelBuffer pixels = FDevice && !dest.IsEmpty() ? FDevice->Pixels() : TPixelBuffer{};
    if (pixels.Data) {
        TDrawState state = State();
        // The canvas's clip region is left out on purpose here; dest already lies inside both
        // scroll and clip, which bounds the change.
        state.Clip = nullptr;
        FDevice->DrawImage(dest, pixels, OffsetRect(dest, TPoint{-dx, -dy}), cmSrcCopy, clNone, state);
    }
    const TRegion uncovered = TRegion(area).Combine(TRegion(dest), rgnDiff);
    // A diagonal move uncovers an L shape, whose bounds can be the whole area, so a caller may
    // repaint more than was strictly uncovered.
    return uncovered.IsEmpty() ? TRect{} : DPtoLP(uncovered.Bounds());
}

void TCanvas::DrawPixels(const TRect& dest, const TPixelBuffer& pixels, const TRect& sourceRect, TColor transparent) {
    if (Drawing()) FDevice->DrawImage(LPtoDP(dest), pixels, sourceRect, FCopyMode, transparent, State());
}

TColor TCanvas::Pixels(int x, int y) const {
    if (!FDevice) return clNone;
    const TPoint d = LPtoDP(TPoint{x, y});
    return FDevice->GetPixel(d.X, d.Y);
}

void TCanvas::SetPixels(int x, int y, TColor color) {
    if (!Drawing()) return;
    const TPoint d = LPtoDP(TPoint{x, y});
    FDevice->SetPixel(d.X, d.Y, color, State());
}

// ---- clipping and saved states

TRect TCanvas::ClipRect() const {
    TRect r = FDevice ? TRect{0, 0, FDevice->Width(), FDevice->Height()} : TRect{};
    // Only the bounds of the clip region are given, so points inside the result may still be
    // clipped away.
    if (FClip) r = FDevice ? IntersectRect(r, FClip->Bounds()) : FClip->Bounds();
    return DPtoLP(r);
}

void TCanvas::SetClip(std::optional<TRegion> clip) { FClip = std::move(clip); }

void TCanvas::SelectClipRgn(const TRegion* region) {
    SetClip(region ? std::optional<TRegion>(*region) : std::nullopt);
}

void TCanvas::ExtSelectClipRgn(const TRegion* region, TRegionOp op) {
    if (op == rgnCopy || !region) {
        SelectClipRgn(region);
        return;
    }
    // An unclipped canvas counts as the whole device, so that excluding a rectangle leaves the
    // rest of the device. Without a device the starting region is empty.
    const TRegion current = FClip ? *FClip : TRegion(TRect{0, 0, FDevice ? FDevice->Width() : 0, FDevice ? FDevice->Height() : 0});
    SetClip(current.Combine(*region, op));
}

void TCanvas::IntersectClipRect(const TRect& rect) {
    const TRegion r(LPtoDP(rect));
    ExtSelectClipRgn(&r, rgnAnd);
}

void TCanvas::ExcludeClipRect(const TRect& rect) {
    const TRegion r(LPtoDP(rect));
    ExtSelectClipRgn(&r, rgnDiff);
}

int TCanvas::SaveDC() {
    FSaved.push_back(SavedState{FClip, FOrigin, FFillMode, FBkMode, FPenPos});
    return static_cast<int>(FSaved.size());
}

bool TCanvas::RestoreDC(int level) {
    const int depth = static_cast<int>(FSaved.size());
    // Levels count from 1. With 3 saved states, -1 gives index 2, the latest, and 1 gives index 0,
    // the oldest.
    const int target = level < 0 ? depth + level : level - 1;  // index of the state to restore
    if (level == 0 || target < 0 || target >= depth) return false;
    // Moved out first, because the resize drops this state together with all those saved after it.
    SavedState s = std::move(FSaved[target]);
    FSaved.resize(target);
    FClip = std::move(s.Clip);
    FOrigin = s.Origin;
    FFillMode = s.FillMode;
    FBkMode = s.BkMode;
    FPenPos = s.PenPos;
    return true;
}

// ---- locking

void TCanvas::Lock() {
    // The count changes only while the mutex is held, here and in Unlock, where it drops before
    // the release; being atomic, it can be read without the lock. The thread that locked must also
    // unlock.
    FLock.lock();
    ++FLockCount;
}

void TCanvas::Unlock() {
    --FLockCount;
    FLock.unlock();
}

bool TCanvas::TryLock() {
    if (!FLock.try_lock()) return false;
    ++FLockCount;
    return true;
}

void Frame3D(TCanvas* canvas, TRect& rect, TColor topColor, TColor bottomColor, int width) {
    canvas->Pen()->SetWidth(1);
    // The right and bottom edges are exclusive, so the last pixel column and row lie one inside.
    TRect r{rect.Left, rect.Top, SubCoord(rect.Right, 1), SubCoord(rect.Bottom, 1)};
    // A frame wider than half the rectangle fills it: the rings past its middle are left out (a
    // width near the integer limit would otherwise draw for ever).
    const int rings = std::clamp(std::min(r.Width(), r.Height()) / 2 + 1, 0, std::max(width, 0));
    for (int i = 0; i < rings; ++i) {
        const TPoint top[3] = {{r.Left, r.Bottom}, {r.Left, r.Top}, {r.Right, r.Top}};
        canvas->Pen()->SetColor(topColor);
        canvas->Polyline(top, 3);
        // Starts on the top right pixel, which the first line left out as its end point, and runs
        // one past the left edge so that the bottom left pixel gets bottomColor too.
        const TPoint bottom[3] = {{r.Right, r.Top}, {r.Right, r.Bottom}, {SubCoord(r.Left, 1), r.Bottom}};
        canvas->Pen()->SetColor(bottomColor);
        canvas->Polyline(bottom, 3);
        r = DeflateRect(r, 1);
    }
    // The rect shrinks by the full width even if fewer rings were drawn; a negative width leaves
    // it alone.
    rect = DeflateRect(rect, std::max(width, 0));
}
