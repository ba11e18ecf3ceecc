// One curve of the chart, THVKSurface, in these sections (each starts at a marker line of its name):
//   (the start)                 the point buffer, the gatherer and the pull of samples it draws from
//   Construction, geometry, change tracking
//   Scales                      the value-to-pixel scales of the linear and logarithmic axes
//   Value/pixel conversions
//   Drawing                     a redraw: clip and pen, the visible samples, pulling and drawing them
//   Line families               y(t) curves, one point per sample or a min/max pair per column
//   Markers and marker texts    markers, their texts, connections and end labels
//   Line-marker positions and hit test  where line markers stand, the nearest point to the mouse
//   x/y pairs                   curves of an x and a y data object
//   Symbols                     symbols stamped at the samples
// The reduction of samples to pixel columns is UHVKColumnReduce.h.
#include "chart/UHVKDrawSurface.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <optional>
#include <tuple>

#include "chart/UAkimaInterpol.h"
#include "chart/UBSplineInterpol.h"
#include "chart/UHVKColumnReduce.h"
#include "chart/UHVKDataObjects.h"
#include "chart/UHVKGrafyxUtils.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/region.h"

namespace {

using hvkcolumns::GatherSamples;
using hvkcolumns::ReduceColumns;

// Every surface and every drawing family gathers its points here; chart drawing is single-threaded.
TPoint PointBuffer[HVKPointBufferSize];
// The vertices and vertex counts of one run of symbols; kept between runs, so steady drawing
// allocates nothing.
std::vector<TPoint> SymbolVertices;
// StampSlots grows both vectors when a run needs more room and does not shrink them, so only the
// entries of the current run are meaningful; older ones may follow them.
std::vector<int> SymbolVertexCounts;

// Slot 0 may hold a carried point, so the new points of a full chunk end in slot
// HVKPointBufferSize - 2, still inside the buffer.
constexpr int CPairChunk = HVKPointBufferSize - 2;  // new points per chunk, after one carried point
constexpr int CSymbolRun = HVKPointBufferSize - 1;  // points stamped at once
// DrawConnection writes up to 10001 points straight into PointBuffer without the gatherer, so
// HVKPointBufferSize must not fall below this value plus one.
constexpr int CMaxConnection = 10000;                // markers a connection joins, and one more point
// Points of a drawn spline. They lie at xmin + i x (xmax - xmin) / 600 for i = 0 .. 599, so a
// spline over 0 .. 300 is drawn in steps of 0.5.
constexpr int CSplinePoints = 600;
// Upper index of a request for everything from a start index on; the From and To of the answer
// tell what was really delivered.
constexpr uint32_t CAllSamples = 2147483647;
// Bound of rows and columns of curves drawn point by point. A value far outside the view stays off
// the screen but cannot overflow an integer coordinate.
constexpr int CPlainRowLimit = 1000000;
constexpr int CMinMaxRowLimit = 3000000;
constexpr int CKooLimit = 2000000;
// Samples asked for beyond the edges of the view, so lines that cross an edge have their outer end
// point. Visible indexes 100 and 200 become a request for 90 .. 210.
constexpr int CWindowMargin = 10;

// A scale or step the mappings can divide and multiply by.
bool IsUsableFactor(double v) { return v != 0.0 && std::isfinite(v); }

// Trunc(ln v x scale + offset) limited to +-30000; 0 where the original's arithmetic would fail.
int LogPixel(double v, double scale, double offset) { return HVKLogPixel(v, scale, offset, 0); }

// Collects up to capacity points in PointBuffer and hands them to draw(count); a full buffer is drawn
// and restarts with its last point, so the curve stays continuous.
template <class Draw>
class TPointGatherer {
public:
    // An X of -1 in LastPoint means that there is no earlier point. Otherwise the last point of
    // the previous block becomes the first of this one, which joins blocks pushed one after the
    // other in transparent mode.
    TPointGatherer(const THVKSurface& surface, int capacity, Draw draw) : FCapacity(capacity), FDraw(draw) {
        if (surface.TransparentMode && surface.LastPoint.X != -1) PointBuffer[FCount++] = surface.LastPoint;
    }
    void Add(int x, int y) {
        if (FCount == FCapacity) Restart();
        PointBuffer[FCount++] = TPoint{x, y};
    }
    // Both points of a pair go into the same run. With a capacity of 5 and 4 points held, 4 + 2
    // exceeds 5: the 4 are drawn, the last moves to slot 0 and the pair takes slots 1 and 2.
    void AddPair(int x, int y1, int y2) {
        if (FCount + 2 > FCapacity) Restart();
        PointBuffer[FCount++] = TPoint{x, y1};
        PointBuffer[FCount++] = TPoint{x, y2};
    }
    // Draws what is left, all points or all but the last, and keeps the last point in transparent mode.
    void Finish(THVKSurface& surface, bool dropLast) {
        // With nothing gathered dropLast hands -1 to the draw functor, so a functor has to accept
        // counts below 1, as TPolylineDraw and StampSlots do.
        FDraw(dropLast ? FCount - 1 : FCount);
        // The last point is remembered even when dropLast has just left it undrawn, so the next
        // block starts from it and the gap is closed there.
        if (surface.TransparentMode && FCount > 0) surface.LastPoint = PointBuffer[FCount - 1];
    }

private:
    // Needs at least one gathered point, since the last one is copied to slot 0. Drawing has to
    // come before the copy, which overwrites the first point of the run.
    void Restart() {
        FDraw(FCount);
        PointBuffer[0] = PointBuffer[FCount - 1];
        FCount = 1;
    }

    int FCapacity;
    Draw FDraw;
    int FCount = 0;
};

// Draws the gathered points as one poly-line.
struct TPolylineDraw {
    TCanvas* Canvas;
    void operator()(int count) const {
        if (count >= 2) Canvas->Polyline(PointBuffer, count);
    }
};

// The gatherer of the line families.
TPointGatherer<TPolylineDraw> LineGatherer(TCanvas* canvas, const THVKSurface& surface) {
    return TPointGatherer<TPolylineDraw>(surface, HVKPointBufferSize, TPolylineDraw{canvas});
}

// Runs f between the curve's data lock and unlock handlers; the unlock runs also when f raises.
template <class F>
void UnderDataLock(THVKSurface& s, F&& f) {
    // The lock stands before the try, so a lock handler that raises is not followed by an unlock.
    if (s.OnNeedDataLock) s.OnNeedDataLock(&s);
    try {
        f();
    } catch (...) {
        if (s.OnNeedDataUnlock) s.OnNeedDataUnlock(&s);
        throw;
    }
    // Outside the try, so an unlock handler that raises here is not called a second time by the
    // catch above.
    if (s.OnNeedDataUnlock) s.OnNeedDataUnlock(&s);
}

// One answer of a pull callback.
struct TPulledWindow {
    const void* Data = nullptr;
    uint32_t From = 0;
    uint32_t To = 0;
    int Type = 0;
    bool More = false;
    // A window without samples is not read.
    bool Valid() const { return Data && To >= From; }
};

// The fields start as nil, 0 and false, so a handler that sets nothing leaves a window that
// Valid() refuses. The callers check that the callback is assigned before they come here.
TPulledWindow Pull(THVKSurface& s, const THVKOnNeedData& pull, uint32_t from, uint32_t to) {
    TPulledWindow w;
    pull(&s, from, to, w.Data, w.From, w.To, w.Type, w.More);
    return w;
}

// The samples From .. To of a valid window; no memory kind holds more than the int range of them.
int WindowCount(uint32_t From, uint32_t To) {
    // Both ends belong to the window: samples 3 .. 7 give 7 - 3 + 1 = 5.
    return static_cast<int>(std::min<uint32_t>(To - From + 1, std::numeric_limits<int>::max()));
}

int WindowCount(const TPulledWindow& w) { return WindowCount(w.From, w.To); }

// The x/y pairs that an x and a y window both hold: sample i of one goes with sample i of the
// other, so only the indexes that lie in both windows make pairs, however each window starts.
struct TPairWindow {
    const void* XData = nullptr;  // at sample From of each window
    const void* YData = nullptr;
    uint32_t From = 0;
    uint32_t To = 0;
    int Count() const { return WindowCount(From, To); }
};

// With x samples 10 .. 50 and y samples 20 .. 60 the pairs are 20 .. 50: the x pointer moves on by
// 10 elements, the y pointer stays, and Count() is 31. Windows that do not overlap give no result.
std::optional<TPairWindow> SharedPairs(const TPulledWindow& x, const TPulledWindow& y) {
    const uint32_t from = std::max(x.From, y.From), to = std::min(x.To, y.To);
    if (from > to) return std::nullopt;
    // Moves in bytes because the element type is known only as a code. The difference cannot be
    // negative, since from is the larger of the two starts.
    auto at = [from](const TPulledWindow& w) {
        return static_cast<const unsigned char*>(w.Data) + size_t{from - w.From} * size_t(HVKElementSize(w.Type));
    };
    return TPairWindow{at(x), at(y), from, to};
}

// Exactly sample p through a pull callback; nil when the answer is not that sample.
const void* PullSample(THVKSurface& s, const THVKOnNeedData& pull, uint32_t p, int& type) {
    // Data points at sample From of the answer, so a wider window that starts before p would
    // deliver the wrong sample; hence the comparison of From with p. The type is stored even when
    // nil is returned.
    const TPulledWindow w = Pull(s, pull, p, p);
    type = w.Type;
    return w.Valid() && w.From == p ? w.Data : nullptr;
}

// Index limits of a family's setup, computed and limited to 0 .. Count - 1 in floating point.
bool LimitIndexes(double first, double last, int count, int& iFirst, int& iLast) {
    // Clamping before the cast keeps huge indexes from overflowing int. With count 100 the limits
    // -5 and 250 become 0 and 99, while 500 and 900 both become 99, and equal limits mean that
    // there is nothing to draw.
    if (std::isnan(first) || std::isnan(last) || count <= 0) return false;
    const double hi = count - 1.0;
    iFirst = static_cast<int>(std::clamp(first, 0.0, hi));
    iLast = static_cast<int>(std::clamp(last, 0.0, hi));
    if (iFirst > iLast) std::swap(iFirst, iLast);  // a negative increment runs right to left
    return iFirst != iLast;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction, geometry, change tracking

THVKSurface::THVKSurface(TObject* AOwner)
    : Owner(AOwner), SymbolBitmap(std::make_unique<TBitmap>()), MarkerFont(std::make_unique<TFont>()) {
    SymbolBitmap->SetSize(8, 8);
    SymbolBitmap->Canvas()->Brush()->SetColor(clBlack);
    SymbolBitmap->Canvas()->FillRect(TRect{0, 0, 7, 7});
    SymbolBitmap->SetTransparentMode(tmAuto);
    SymbolBitmap->SetTransparent(true);
    CalcXScaleLin();
    CalcYScaleLin();
    // The default symbol: a square closed by repeating its first vertex.
    Variant square = VarArrayCreate({1, 2, 1, 5}, varSingle);
    const float corners[5][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}, {1, 1}};
    // Row 1 holds the x and row 2 the y of a vertex, both counted from 1; ScaledSymbol reads the
    // array in this layout.
    for (int j = 0; j < 5; ++j) {
        VarArrayPut(square, corners[j][0], {1, j + 1});
        VarArrayPut(square, corners[j][1], {2, j + 1});
    }
    SetSymbol(square);
}

THVKSurface::~THVKSurface() = default;

void THVKSurface::Resize(const TRect& Rect) {
    DrawRect = Rect;
    // Has to be set before CalcScales, because several of the scale calculations return at once
    // while Changed is false.
    Changed = true;
    CalcScales();
}

// Reading the flag also clears it, so a second call returns false until something changes again.
// After that, calculations that test Changed keep their scales until a setter stores a different
// value or SetChanged runs.
bool THVKSurface::GetChanged() {
    bool result = Changed;
    Changed = false;
    return result;
}

// Marks the curve as changed whatever Value is. The marker positions are renewed before OnChanged,
// so a handler that redraws at once already finds the new ones.
void THVKSurface::SetChanged(bool Value) {
    Changed = true;
    CalcLineMarkerPositions();
    if (OnChanged) OnChanged(this);
}

void THVKSurface::DataHasChanged(TObject* Sender) { SetChanged(true); }

// Sets the flag for a different value but never clears it, so a change made earlier is not lost
// when the same value is set again. NaN differs from itself and therefore counts as a change each
// time.
template <class T>
void THVKSurface::StoreChanged(T& field, const T& value) {
    if (field != value) Changed = true;
    field = value;
}

// The new grid scale has to be stored before CalcScales, which chooses the axes to calculate by
// it, and the scales have to stand before OnChanged can start a redraw.
void THVKSurface::SetGridScale(THVKGridScale Value) {
    StoreChanged(GridScale, Value);
    CalcScales();
    SetChanged(true);
}

void THVKSurface::SetLineColor(TColor Value) {
    StoreChanged(LineColor, Value);
    SetChanged(true);
}

void THVKSurface::SetLineStyle(TPenStyle Value) {
    StoreChanged(LineStyle, Value);
    SetChanged(true);
}

void THVKSurface::SetLineWidth(int Value) {
    StoreChanged(LineWidth, Value);
    SetChanged(true);
}

// Neither this setter nor those of the axis ranges call OnChanged, so several of them can be set
// in a row without a notification for each.
void THVKSurface::SetTransparentMode(bool Value) { StoreChanged(TransparentMode, Value); }

// Storing first and calculating second matters: CalcScales reads the field, and the linear scales
// move only when StoreChanged has seen a difference or Changed was already set.
void THVKSurface::SetXCurrentMax(double Value) {
    StoreChanged(XCurrentMax, Value);
    CalcScales();
}

void THVKSurface::SetXCurrentMin(double Value) {
    StoreChanged(XCurrentMin, Value);
    CalcScales();
}

void THVKSurface::SetXNominalIncrement(double Value) {
    StoreChanged(XNominalIncrement, Value);
    // Kept as a reciprocal for XValToXKoo, which multiplies by it; an increment of 0.5 gives 2. An
    // increment of 0 gives 0 here instead of a division by zero.
    XNominalRate = Value == 0.0 ? 0.0 : 1.0 / Value;
    CalcScales();
}

void THVKSurface::SetXNominalMin(double Value) {
    StoreChanged(XNominalMin, Value);
    CalcScales();
}

void THVKSurface::SetYMax(double Value) {
    StoreChanged(YMax, Value);
    CalcScales();
}

void THVKSurface::SetYMin(double Value) {
    StoreChanged(YMin, Value);
    CalcScales();
}

// The kind of data decides the unit of XScale, pixels per sample or pixels per x unit, so the
// scales cannot be kept across the switch.
void THVKSurface::SetYtData(bool Value) {
    StoreChanged(YtData, Value);
    CalcScales();
}

void THVKSurface::SetDescription(const std::string& Value) {
    Description = Value;
    SetChanged(true);
}

// ---------------------------------------------------------------------------------------------
// Scales

bool THVKSurface::HasUsableIncrement() const {
    return IsUsableFactor(XNominalIncrement);
}

// For y(t) data XScale is in pixels per sample. With columns 0 .. 999, an x range of 10 .. 20 and
// an increment of 0.5, XScale is 1000 / 10 x 0.5 = 50 and XOffset is -trunc(10 x 50 / 0.5) =
// -1000; x = 12 then lies at 12 x 50 / 0.5 - 1000 = 200.
void THVKSurface::CalcXScaleLin() {
    // An empty or reversed range keeps the previous scales. The negated comparison also catches a
    // NaN bound.
    if (!Changed || !(XCurrentMax > XCurrentMin)) return;
    const double w1 = DrawRect.Right - DrawRect.Left + 1.0;
    if (YtData) {
        if (!HasUsableIncrement()) return;
        XScale = w1 / (XCurrentMax - XCurrentMin) * XNominalIncrement;
        XOffset = DrawRect.Left - std::trunc(XCurrentMin * XScale / XNominalIncrement);
    } else {
        // For x/y pairs XScale is in pixels per x unit: the same range of 10 .. 20 over 1000
        // columns gives 100, with an offset of -1000.
        XScale = w1 / (XCurrentMax - XCurrentMin);
        XOffset = DrawRect.Left - XCurrentMin * XScale;
    }
}

// Folds three steps into one scale and offset: raw to physical value, the extra scale and offset,
// and value to row. With rows 0 .. 400, YMin -10, YMax 10 and conversions that change nothing,
// YScale is -20 and YOffset 400 - 200 = 200, so 0 lies on row 200 and 10 on row 0. The sign is
// negative because rows grow downwards.
void THVKSurface::CalcYScaleLin() {
    if (!Changed || YMax == YMin) return;
    const double h = DrawRect.Bottom - DrawRect.Top;
    const double d = YMax - YMin;
    YScale = -YRawToPhysScale * YExtraScale * h / d;
    YOffset = -YRawToPhysOffset * YExtraScale * h / d - YExtraOffset * h / d + DrawRect.Bottom + h * YMin / d;
}

// YMin comes to lie on row Bottom - 1 and YMax on row Top. With Top 0, Bottom 401 and a range of 1
// .. 100 the values 1, 10 and 100 get the rows 400, 200 and 0. Bounds at or below zero, or equal
// ones, keep the previous scale.
void THVKSurface::CalcYScaleLog() {
    if (!(YMin > 0.0 && YMax > 0.0) || YMin == YMax) return;
    const double h = DrawRect.Bottom - DrawRect.Top;
    YLogScale = (1.0 - h) / (std::log(YMax) - std::log(YMin));
    YLogOffset = DrawRect.Bottom - 1.0 - YLogScale * std::log(YMin);
    // The logarithm is taken of the displayed value, so the raw-to-display conversion cannot be
    // folded into YLogScale as in the linear case; Y2Log applies it first.
    YDisplayScale = YRawToPhysScale * YExtraScale;
    YDisplayOffset = YExtraScale * YRawToPhysOffset + YExtraOffset;
}

// Maps XCurrentMin to Left and XCurrentMax to Right. For columns 0 .. 300 and a range of 1 .. 1000
// each decade takes 100 columns, so x = 10 lies at 100.
void THVKSurface::CalcXScaleLog() {
    if (!Changed || !(XCurrentMin > 0.0 && XCurrentMax > 0.0)) return;
    const double lnMin = std::log(XCurrentMin), lnMax = std::log(XCurrentMax);
    if (lnMin == lnMax) return;
    XLogScale = (DrawRect.Right - DrawRect.Left) / (lnMax - lnMin);
    XLogOffset = DrawRect.Left - XLogScale * lnMin;
}

// The linear x scale is calculated for all grid scales; the logarithmic one is added where the
// axis needs it. A new grid scale needs a case here as well as a place in IsLogX and IsLinY, which
// choose the mapping later.
void THVKSurface::CalcScales() {
    CalcXScaleLin();
    switch (GridScale) {
    case hvkgsLinLin: CalcYScaleLin(); break;
    case hvkgsLinLog:
    case hvkgsLindB: CalcYScaleLog(); break;
    case hvkgsLogLin:
        CalcXScaleLog();
        CalcYScaleLin();
        break;
    case hvkgsLogLog:
    case hvkgsLogdB:
        CalcXScaleLog();
        CalcYScaleLog();
        break;
    }
    // Comes last because the marker positions are derived from the scales calculated above.
    CalcLineMarkerPositions();
}

// Y is a raw sample value; it is turned into the displayed value before the logarithm. With a
// display scale of 2 and an offset of 1 a raw 4.5 is placed as 10.
int THVKSurface::Y2Log(double Y) const {
    return LogPixel(Y * YDisplayScale + YDisplayOffset, YLogScale, YLogOffset);
}

int THVKSurface::X2Log(double X) const { return LogPixel(X, XLogScale, XLogOffset); }

// ---------------------------------------------------------------------------------------------
// Value/pixel conversions

static bool IsLogX(THVKGridScale s) { return s == hvkgsLogLin || s == hvkgsLogLog || s == hvkgsLogdB; }
// Both dB scales count as logarithmic, matching the choice made in CalcScales.
static bool IsLinY(THVKGridScale s) { return s == hvkgsLinLin || s == hvkgsLogLin; }

// XScale counts per sample for y(t) data, so X is first turned into samples by XNominalRate: with
// XScale 50, rate 2 and offset -1000 an X of 12 gives 12 x 50 x 2 - 1000 = 200. On a linear axis
// NaN gives column 0.
int THVKSurface::XValToXKoo(double X) const {
    if (IsLogX(GridScale)) return X2Log(X);
    double k = YtData ? XOffset + X * XScale * XNominalRate : XOffset + X * XScale;
    return TruncClamp(k, -CKooLimit, CKooLimit, 0);
}

// The inverse of XValToXKoo apart from truncation and limits: column 200 with the same scales
// gives (200 + 1000) / (50 x 2) = 12.
double THVKSurface::XKooToXVal(int Column) const {
    if (IsLogX(GridScale)) return std::exp((Column - XLogOffset) / XLogScale);
    return YtData ? (Column - XOffset) / (XScale * XNominalRate) : (Column - XOffset) / XScale;
}

// Takes the raw sample value on both kinds of axis, since the display conversion is contained in
// YScale and YOffset and is done by Y2Log otherwise.
int THVKSurface::YValToYKoo(double Y) const {
    if (!IsLinY(GridScale)) return Y2Log(Y);
    return TruncClamp(Y * YScale + YOffset, -CKooLimit, CKooLimit, 0);
}

double THVKSurface::ConvertValueToDouble(const void* Data, int DataType) { return HVKElementValue(Data, DataType); }

// ---------------------------------------------------------------------------------------------
// Drawing

void THVKSurface::SetPenAndClip(TCanvas* Canvas, const TRect* R, TColor Color, int Width) {
    TPen* pen = Canvas->Pen();
    pen->SetColor(Color);
    pen->SetStyle(LineStyle);
    pen->SetWidth(Width);
    pen->SetMode(pmCopy);
    // Without a rectangle only the pen is set and the clip stays as the previous step left it.
    if (!R) return;
    // The clip is usually R already from the last pass; building a region only when it differs keeps
    // a steady redraw free of allocations.
    const TRect device = Canvas->LPtoDP(*R);
    const TRegion* clip = Canvas->ClipRegion();
    if (!clip || clip->Rects().size() != 1 || !(clip->Rects()[0] == device)) {
        TRegion region(device);
        Canvas->SelectClipRgn(&region);
    }
}

void THVKSurface::Redraw(TCanvas* Canvas) {
    if (!Visible) return;
    TRect R = DrawRect;
    // The linear y scale puts YMin on row Bottom itself, so the drawing area is taken one row
    // further down.
    R.Bottom += 1;
    R = IntersectRect(R, Canvas->ClipRect());
    if (R.IsEmpty()) return;
    // Pen and clip have to be set before the samples are drawn, because the line families use the
    // canvas as it stands.
    SetPenAndClip(Canvas, &R, ForceBlackAndWhite ? clBlack : LineColor, IsPrinting ? PrintLineWidth : LineWidth);
    // In transparent mode a redraw does not pull samples; the curve then consists of the blocks
    // pushed through AddData and AddDataXY. Markers are drawn in both modes.
    if (!TransparentMode) {
        CalcLineMarkerPositions();
        if (YtData) {
            // When the visible range shrinks to one sample index the whole redraw ends here,
            // markers included.
            if (!PullAndDraw(Canvas, R)) return;
        } else {
            DrawXYPass(Canvas);
        }
    }
    DrawMarkers(Canvas);
    if (IsPrinting && ShowLineMarkers) DrawLineMarkers(Canvas);
}

void THVKSurface::DrawMarkers(TCanvas* Canvas) {
    // The connections are drawn first, so the markers and texts lie on top of them.
    // DrawMarkerTextConnection relies on the clip that DrawMarkerConnection has set just before.
    if (ConnectMarkers) {
        DrawMarkerConnection(Canvas);
        DrawMarkerTextConnection(Canvas);
    }
    for (const auto& marker : Markers) DrawMarker(Canvas, marker.get());
    for (const auto& text : MarkerTexts) DrawMarkerText(Canvas, text.get());
}

// Gives unlimited indexes, which may be negative or lie far beyond the data; the callers limit
// them with SampleIndex. With XScale 50, XOffset -1000, increment 0.5 and XNominalMin 0, the
// columns 0 and 999 stand for x = 10 and 19.99, hence the samples 20 and 39. From exceeds To when
// the increment is negative.
bool THVKSurface::VisibleIndexes(int Left, int Right, double& From, double& To) const {
    if (!HasUsableIncrement()) return false;
    double xl, xr;
    if (GridScale == hvkgsLinLin || GridScale == hvkgsLinLog) {
        xl = (Left - XOffset) / XScale * XNominalIncrement;
        xr = (Right - XOffset) / XScale * XNominalIncrement;
    } else {
        xl = XKooToXVal(Left);
        xr = XKooToXVal(Right);
    }
    From = std::trunc((xl - XNominalMin) / XNominalIncrement);
    To = std::trunc((xr - XNominalMin) / XNominalIncrement);
    return !std::isnan(From) && !std::isnan(To);
}

namespace {
// A sample index limited in floating point, so a view far from the data cannot wrap.
uint32_t SampleIndex(double i) { return static_cast<uint32_t>(std::clamp(i, 0.0, 4294967295.0)); }
}  // namespace

// The result tells Redraw whether to go on. It is false only when the limited range is a single
// index; a missing handler or an unusable increment draws nothing but still returns true.
bool THVKSurface::PullAndDraw(TCanvas* Canvas, const TRect& R) {
    double from, to;
    if (!OnNeedData || !VisibleIndexes(R.Left, R.Right, from, to)) return true;
    from -= CWindowMargin;
    to += CWindowMargin;
    if (from > to) std::swap(from, to);  // a negative increment
    // SampleIndex turns negative indexes into 0, so a view that begins before the data asks from
    // the first sample on.
    uint32_t needindexfrom = SampleIndex(from);
    uint32_t needindexto = SampleIndex(to);
    // Both limits also meet when the view lies wholly before the data, since both are then limited
    // to 0.
    if (needindexfrom == needindexto) return false;

    UnderDataLock(*this, [&] {
        while (OnNeedData) {
            const TPulledWindow w = Pull(*this, OnNeedData, needindexfrom, needindexto);
            // The first argument is the x value of sample From, so a handler may start its window
            // elsewhere than requested and the samples still land at their proper x.
            if (w.Valid()) DrawYt(Canvas, w.From * XNominalIncrement + XNominalMin, w.Data, WindowCount(w), w.Type);
            // A window that does not move on would repeat for ever.
            if (!w.More || w.To <= needindexfrom) break;
            // The next request begins with the last sample received, not the one after it. The
            // blocks share that sample and the line runs on without a gap: after 90 .. 150 the
            // next request is 150 .. 210.
            needindexfrom = w.To;
        }
    });
    return true;
}

void THVKSurface::DrawLineMarkers(TCanvas* Canvas) {
    Canvas->Font()->Assign(MarkerFont.get());
    UnderDataLock(*this, [&] {
        const int th = Canvas->TextHeight("0789,");
        // The dot's radius is a tenth of the text height, so it grows with the printer's
        // resolution: a text height of 20 gives 2.
        const int r = static_cast<int>(Round(th * 0.1));
        for (uint32_t p : LineMarkerPositions) {
            if (!OnNeedData) continue;
            const void* xptr = nullptr;
            int xtype = 0;
            // Pair curves take x from the x object; otherwise x follows from the sample index as
            // for y(t) data.
            const bool pairs = !YtData && OnNeedXData;
            if (pairs && !(xptr = PullSample(*this, OnNeedXData, p, xtype))) continue;
            int ytype = 0;
            // The x sample is read only after this pull, so its memory has to stay valid while the
            // y handler answers. The lock around the loop spans both.
            const void* yptr = PullSample(*this, OnNeedData, p, ytype);
            if (!yptr) continue;
            const int y = YValToYKoo(ConvertValueToDouble(yptr, ytype));
            const int x = pairs ? XValToXKoo(ConvertValueToDouble(xptr, xtype))
                                : XValToXKoo(p * XNominalIncrement + XNominalMin);
            DrawNumberedPoint(Canvas, x, y, r, th);
        }
    });
}

// The brush is solid for the dot and then cleared, so the number is written without a filled box
// behind it. The text stands one text height above the point.
void THVKSurface::DrawNumberedPoint(TCanvas* Canvas, int x, int y, int radius, int th) {
    Canvas->Brush()->SetColor(clBlack);
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Ellipse(x - radius, y - radius, x + radius, y + radius);
    Canvas->Brush()->SetStyle(bsClear);
    Canvas->TextOut(x, y - th, IntToStr(OwnLabel ? LabelNumber : LineNumber + 1));
}

void THVKSurface::DrawYt(TCanvas* Canvas, double X0, const void* Data, int Count, int DataType) {
    // Symbols are stamped at the samples without reduction to columns, whatever the density.
    if (DrawStyle != hvkdsLine) {
        switch (GridScale) {
        case hvkgsLinLin: DrawYtSymbolLinLin(Canvas, X0, Data, Count, DataType); break;
        case hvkgsLinLog:
        case hvkgsLindB: DrawYtSymbolLinLog(Canvas, X0, Data, Count, DataType); break;
        case hvkgsLogLin: DrawYtSymbolLogLin(Canvas, X0, Data, Count, DataType); break;
        case hvkgsLogLog:
        case hvkgsLogdB: DrawYtSymbolLogLog(Canvas, X0, Data, Count, DataType); break;
        }
        return;
    }
    // True when the view holds more than two samples per pixel column. For a width of 500, a range
    // of 10 and an increment of 0.005 that is 1000 < 2000, and the min/max family is used. A
    // negative increment makes the right side negative, so such data is drawn point by point.
    const bool dense = 2.0 * (DrawRect.Right - DrawRect.Left) < (XCurrentMax - XCurrentMin) / XNominalIncrement;
    switch (GridScale) {
    case hvkgsLinLin:
        dense ? DrawYtLinLinMinMax(Canvas, X0, Data, Count, DataType) : DrawYtLinLin(Canvas, X0, Data, Count, DataType);
        break;
    case hvkgsLinLog:
    case hvkgsLindB:
        dense ? DrawYtLinLogMinMax(Canvas, X0, Data, Count, DataType) : DrawYtLinLog(Canvas, X0, Data, Count, DataType);
        break;
    // On a logarithmic x axis the samples crowd towards the right, so one density figure does not
    // describe the view; these two families reduce to columns in all cases.
    case hvkgsLogLin: DrawYtLogLin(Canvas, X0, Data, Count, DataType); break;
    case hvkgsLogLog:
    case hvkgsLogdB: DrawYtLogLog(Canvas, X0, Data, Count, DataType); break;
    }
}

// ---------------------------------------------------------------------------------------------
// Line families

namespace {
// x0, first and last of the linear-x families; false when nothing is to be drawn.
bool LinearSetup(const THVKSurface& s, double X0, int Count, double& x0, int& first, int& last) {
    if (!IsUsableFactor(s.XScale) || !IsUsableFactor(s.XNominalIncrement)) return false;
    // Column of the block's first sample; sample i then lies at x0 + i x XScale.
    x0 = X0 * s.XScale / s.XNominalIncrement + s.XOffset;
    if (!std::isfinite(x0)) return false;
    // One sample past the right edge is taken, so the line reaches the edge. With x0 0, XScale 50
    // and columns 0 .. 999, first is 0 and last is trunc(999 / 50) + 1 = 20, whose column 1000 is
    // just outside. LimitIndexes then cuts this to the samples present.
    return LimitIndexes(std::trunc((s.DrawRect.Left - x0) / s.XScale),
                        std::trunc((s.DrawRect.Right - x0) / s.XScale) + 1.0, Count, first, last);
}

// first and last of the logarithmic-x families, whose range reaches lastExtra samples past the sample
// at the right edge; false when nothing is to be drawn.
bool LogSetup(const THVKSurface& s, double X0, int Count, double lastExtra, int& first, int& last) {
    const double inc = s.XNominalIncrement;
    if (!IsUsableFactor(s.XLogScale) || !std::isfinite(s.XLogOffset) || !IsUsableFactor(inc) || Count <= 0) return false;
    auto x = [X0, inc](double i) { return X0 + i * inc; };
    // The exponential undoes the axis mapping and gives the x value at the left edge, from which
    // the sample index follows.
    double f = std::trunc((std::exp((s.DrawRect.Left - s.XLogOffset) / s.XLogScale) - X0) / inc);
    double l = std::trunc((std::exp((s.DrawRect.Right - s.XLogOffset) / s.XLogScale) - X0) / inc) + lastExtra;
    if (std::isnan(f) || std::isnan(l)) return false;
    // Limited to just outside the chunk first, which leaves the result of the limits below unchanged.
    f = std::clamp(f, -1.0, double(Count));
    l = std::clamp(l, -1.0, double(Count));
    // Samples at x <= 0 have no place on a logarithmic axis: first moves to the first one above 0.
    if (x(f) <= 0.0 && f < l) {
        // With X0 -3, an increment of 1 and the left edge at x = 0.5, f is trunc(3.5) = 3, whose x
        // is 0. For l = 10 the search tests 6 and 4, both above 0, and stops with f = 4 at x = 1.
        // Halving keeps this short for long blocks.
        if (inc > 0.0 && x(l) > 0.0) {
            double lo = f, hi = l;  // x(lo) <= 0 < x(hi)
            while (hi - lo > 1.0) {
                double mid = std::floor((lo + hi) / 2.0);
                (x(mid) > 0.0 ? hi : lo) = mid;
            }
            f = hi;
        } else {
            // With no sample above 0 to move to, both limits become equal and LimitIndexes reports
            // that there is nothing to draw.
            f = l;
        }
    }
    return LimitIndexes(f, l, Count, first, last);
}

// The row of the linear-y families: beyond +-limit the bound, NaN the lower bound.
struct TLinearRow {
    double scale, offset;
    int limit;
    int operator()(double v) const { return TruncClamp(v * scale + offset, -limit, limit, -limit); }
};

// Reads the logarithmic scales through the surface at each call, so it must not outlive the
// surface; the drawing methods use it only within one call.
struct TLogRow {
    const THVKSurface* s;
    int operator()(double v) const { return s->Y2Log(v); }
};
}  // namespace

// One point per sample: the setup finds the visible indexes, the gatherer collects and draws, and
// Finish draws the rest including the last point. Each column is calculated from the index and not
// by adding XScale up, so rounding errors do not pile up along a long block.
template <class T, class Row, class Draw>
void THVKSurface::LinPoints(double X0, const T* Data, int Count, const Row& row, int Capacity, Draw draw) {
    double x0;
    int first, last;
    if (!LinearSetup(*this, X0, Count, x0, first, last)) return;
    const double xs = XScale;
    TPointGatherer points(*this, Capacity, draw);
    GatherSamples(points, Data, first, last, [x0, xs](int i) { return std::trunc(x0 + i * xs); }, row);
    points.Finish(*this, false);
}

// The logarithmic counterpart of LinPoints. It relies on LogSetup having moved first past samples
// at x <= 0, which have no logarithm.
template <class T, class Row, class Draw>
void THVKSurface::LogPoints(double X0, const T* Data, int Count, const Row& row, int Capacity, Draw draw) {
    int first, last;
    if (!LogSetup(*this, X0, Count, 1.0, first, last)) return;
    const double inc = XNominalIncrement, ls = XLogScale, lo = XLogOffset;
    TPointGatherer points(*this, Capacity, draw);
    GatherSamples(points, Data, first, last, [&](int i) { return std::trunc(std::log(X0 + i * inc) * ls + lo); }, row);
    points.Finish(*this, false);
}

// ReduceColumns replaces the one-point-per-sample gathering of LinPoints, so the number of points
// follows the width and not the number of samples. Finish leaves the last gathered point undrawn
// but still keeps it for the next block in transparent mode.
template <class T, class Row>
void THVKSurface::LinMinMax(TCanvas* Canvas, double X0, const T* Data, int Count, const Row& row) {
    double x0;
    int first, last;
    if (!LinearSetup(*this, X0, Count, x0, first, last)) return;
    const double xs = XScale;
    auto points = LineGatherer(Canvas, *this);
    ReduceColumns(points, Data, first, last, [x0, xs](int i) { return std::trunc(x0 + i * xs); }, row);
    points.Finish(*this, true);
}

// Reaches two samples past the right edge instead of one, since the last gathered point is not
// drawn by Finish.
template <class T, class Row>
void THVKSurface::LogMinMax(TCanvas* Canvas, double X0, const T* Data, int Count, const Row& row) {
    int first, last;
    if (!LogSetup(*this, X0, Count, 2.0, first, last)) return;
    const double inc = XNominalIncrement, ls = XLogScale, lo = XLogOffset;
    auto points = LineGatherer(Canvas, *this);
    ReduceColumns(points, Data, first, last, [&](int i) { return std::trunc(std::log(X0 + i * inc) * ls + lo); }, row);
    points.Finish(*this, true);
}

// Keeps a pushed block one pixel inside DrawRect on each side. When this returns false nothing is
// drawn and LastPoint stays as it is, because the callers stop before they gather points.
bool THVKSurface::PreparePush(TCanvas* Canvas) {
    TRect R{DrawRect.Left + 1, DrawRect.Top + 1, DrawRect.Right - 1, DrawRect.Bottom - 1};
    R = IntersectRect(R, Canvas->ClipRect());
    if (R.IsEmpty()) return false;
    SetPenAndClip(Canvas, &R, LineColor, LineWidth);
    return true;
}

// Maps with the linear scales on both axes. In transparent mode LastPoint joins this block to the
// one before; otherwise each block stands alone.
template <class T>
void THVKSurface::PushBlock(TCanvas* Canvas, double X0, const T* Data, uint32_t Count) {
    if (!PreparePush(Canvas)) return;
    LinPoints(X0, Data, static_cast<int>(std::min<uint32_t>(Count, std::numeric_limits<int>::max())),
              TLinearRow{YScale, YOffset, CPlainRowLimit}, HVKPointBufferSize, TPolylineDraw{Canvas});
}

void THVKSurface::AddData(TCanvas* Canvas, double X0, const float* Data, uint32_t Count) { PushBlock(Canvas, X0, Data, Count); }
void THVKSurface::AddData(TCanvas* Canvas, double X0, const double* Data, uint32_t Count) { PushBlock(Canvas, X0, Data, Count); }
void THVKSurface::AddData(TCanvas* Canvas, double X0, const long double* Data, uint32_t Count) { PushBlock(Canvas, X0, Data, Count); }
void THVKSurface::AddData(TCanvas* Canvas, double X0, const int32_t* Data, uint32_t Count) { PushBlock(Canvas, X0, Data, Count); }
void THVKSurface::AddData(TCanvas* Canvas, double X0, const int16_t* Data, uint32_t Count) { PushBlock(Canvas, X0, Data, Count); }

// The element type is resolved once per block, so the loop over the samples runs on a fixed type
// without a test for each value.
void THVKSurface::DrawYtLinLin(TCanvas* Canvas, double X0, const void* Data, int Count, int DataType) {
    TLinearRow row{YScale, YOffset, CPlainRowLimit};
    HVKWithElementType(DataType, [&]<class T>() {
        LinPoints(X0, static_cast<const T*>(Data), Count, row, HVKPointBufferSize, TPolylineDraw{Canvas});
    });
}

void THVKSurface::DrawYtLinLinMinMax(TCanvas* Canvas, double X0, const void* Data, int Count, int DataType) {
    if (!IsUsableFactor(YScale)) return;  // the bound rows cannot be computed
    // Uses the wider of the two row limits, the same as DrawYtLogLin.
    TLinearRow row{YScale, YOffset, CMinMaxRowLimit};
    HVKWithElementType(DataType, [&]<class T>() { LinMinMax(Canvas, X0, static_cast<const T*>(Data), Count, row); });
}

void THVKSurface::DrawYtLinLog(TCanvas* Canvas, double X0, const void* Data, int Count, int DataType) {
    TLogRow row{this};
    HVKWithElementType(DataType, [&]<class T>() {
        LinPoints(X0, static_cast<const T*>(Data), Count, row, HVKPointBufferSize, TPolylineDraw{Canvas});
    });
}

void THVKSurface::DrawYtLinLogMinMax(TCanvas* Canvas, double X0, const void* Data, int Count, int DataType) {
    TLogRow row{this};
    HVKWithElementType(DataType, [&]<class T>() { LinMinMax(Canvas, X0, static_cast<const T*>(Data), Count, row); });
}

void THVKSurface::DrawYtLogLin(TCanvas* Canvas, double X0, const void* Data, int Count, int DataType) {
    if (!IsUsableFactor(YScale)) return;
    TLinearRow row{YScale, YOffset, CMinMaxRowLimit};
    HVKWithElementType(DataType, [&]<class T>() { LogMinMax(Canvas, X0, static_cast<const T*>(Data), Count, row); });
}

void THVKSurface::DrawYtLogLog(TCanvas* Canvas, double X0, const void* Data, int Count, int DataType) {
    TLogRow row{this};
    HVKWithElementType(DataType, [&]<class T>() { LogMinMax(Canvas, X0, static_cast<const T*>(Data), Count, row); });
}

// ---------------------------------------------------------------------------------------------
// Markers and marker texts

void THVKSurface::MarkerCreate(double X, double Y, const std::string& TextUpperLeft, const std::string& TextUpperRight,
                               const std::string& TextLowerLeft, const std::string& TextLowerRight) {
    // X is in axis units and Y a raw sample value, since MarkerPosition applies the display
    // conversion to Y. The list owns the marker. This overload with four texts makes a cross, the
    // one with six a star.
    auto marker = std::make_unique<THVKMarker>();
    marker->Kind = hvkCross;
    marker->X = X;
    marker->Y = Y;
    marker->TextUpperLeft = TextUpperLeft;
    marker->TextUpperRight = TextUpperRight;
    marker->TextLowerLeft = TextLowerLeft;
    marker->TextLowerRight = TextLowerRight;
    Markers.push_back(std::move(marker));
    SetChanged(true);
}

void THVKSurface::MarkerCreate(double X, double Y, const std::string& TextUpperLeft, const std::string& TextTop,
                               const std::string& TextUpperRight, const std::string& TextLowerLeft,
                               const std::string& TextBottom, const std::string& TextLowerRight) {
    // The texts come row by row: upper left, top and upper right, then lower left, bottom and
    // lower right.
    auto marker = std::make_unique<THVKMarker>();
    marker->Kind = hvkStar;
    marker->X = X;
    marker->Y = Y;
    marker->TextUpperLeft = TextUpperLeft;
    marker->TextTop = TextTop;
    marker->TextUpperRight = TextUpperRight;
    marker->TextLowerLeft = TextLowerLeft;
    marker->TextBottom = TextBottom;
    marker->TextLowerRight = TextLowerRight;
    Markers.push_back(std::move(marker));
    SetChanged(true);
}

// Destroys the markers, so a pointer to one of them is no longer valid afterwards.
void THVKSurface::MarkerClear() {
    Markers.clear();
    SetChanged(true);
}

void THVKSurface::MarkerTextCreate(double X, double Y, const std::string& Text) {
    auto text = std::make_unique<THVKMarkerText>();
    text->X = X;
    text->Y = Y;
    text->Text = Text;
    MarkerTexts.push_back(std::move(text));
    SetChanged(true);
}

void THVKSurface::MarkerTextClear() {
    MarkerTexts.clear();
    SetChanged(true);
}

void THVKSurface::SetMarkerFont(const TFont* Font) {
    MarkerFont->Assign(Font);
    SetChanged(true);
}

void THVKSurface::SetMarkerLineColor(TColor Value) {
    MarkerLineColor = Value;
    SetChanged(true);
}

void THVKSurface::SetConnectMarkers(bool Value) {
    ConnectMarkers = Value;
    SetChanged(true);
}

void THVKSurface::SetConnectMarkerType(THVKConnectMarkerLineType Value) {
    ConnectMarkerType = Value;
    SetChanged(true);
}

void THVKSurface::SetVisible(bool Value) {
    Visible = Value;
    SetChanged(true);
}

// An index of -1 stands for no data object; y(t) curves then get no line markers. OnChanged is not
// called here.
void THVKSurface::SetDataObjectIndexYt(int Index) {
    DataObjectIndexYt = Index;
    CalcLineMarkerPositions();
}

void THVKSurface::SetDataObjectIndexX(int Index) {
    DataObjectIndexX = Index;
    CalcLineMarkerPositions();
}

// The inverse of YValToYKoo, giving a raw value. On the logarithmic axis the steps are undone in
// reverse order: first the logarithm, then the display offset and last the display scale.
double THVKSurface::YKooToYVal(int Row) const {
    if (IsLinY(GridScale)) return (Row - YOffset) / YScale;
    return (std::exp((Row - YLogOffset) / YLogScale) - YDisplayOffset) / YDisplayScale;
}

// Works out the linear column from the current range itself, because XScale counts per sample for
// y(t) data while a marker's X is in axis units. For columns 0 .. 999 and a range of 10 .. 20, k
// is 100 and b is -1000, so X = 12 gives 200. The callers rule out an empty range, which would
// divide by zero.
bool THVKSurface::MarkerPosition(double X, double Y, int& Column, int& Row) const {
    const double k = (DrawRect.Right - DrawRect.Left + 1.0) / (XCurrentMax - XCurrentMin);
    const double b = DrawRect.Left - XCurrentMin * k;
    const double c = b + k * X, r = Y * YScale + YOffset;
    if (IsLogX(GridScale)) {
        Column = X2Log(X);
    } else if (std::isnan(c)) {
        // A position that is not a number has no place on a linear axis, and the marker is left
        // out. Infinite positions are limited instead and end up far outside the view.
        return false;
    } else {
        Column = TruncClamp(c, -CKooLimit, CKooLimit, 0);
    }
    if (!IsLinY(GridScale)) {
        Row = Y2Log(Y);
    } else if (std::isnan(r)) {
        return false;
    } else {
        Row = TruncClamp(r, -CKooLimit, CKooLimit, 0);
    }
    return true;
}

void THVKSurface::DrawMarker(TCanvas* Canvas, const THVKMarker* Marker) {
    int c, r;
    if (!Canvas || !Marker || XCurrentMin == XCurrentMax || !MarkerPosition(Marker->X, Marker->Y, c, r)) return;
    TPen* pen = Canvas->Pen();
    pen->SetColor(ForceBlackAndWhite ? clBlack : MarkerLineColor);
    pen->SetMode(pmCopy);
    pen->SetStyle(psSolid);
    pen->SetWidth(IsPrinting ? 3 : 0);
    Canvas->Font()->Assign(MarkerFont.get());
    Canvas->SetBkMode(bkTransparent);
    // Marker sizes follow the font: the text height gives the length of the arms and the width of
    // a digit the distance of the texts.
    const int h = Canvas->TextHeight("0789");
    const int z = Canvas->TextWidth("0");
    // The added digit leaves a gap of one character between the end of a left-hand text and the
    // centre line.
    auto width = [Canvas](const std::string& t) { return Canvas->TextWidth(t + "0"); };
    auto line = [Canvas](int x1, int y1, int x2, int y2) {
        Canvas->MoveTo(x1, y1);
        Canvas->LineTo(x2, y2);
    };
    const THVKMarker& m = *Marker;
    if (m.Kind == hvkCross) {
        line(c, r - h, c, r + h);
        line(c - h, r, c + h, r);
        Canvas->TextOut(c - width(m.TextUpperLeft), r - h, m.TextUpperLeft);
        Canvas->TextOut(c - width(m.TextLowerLeft), r + 1, m.TextLowerLeft);
        Canvas->TextOut(c + z, r + 1, m.TextLowerRight);
        Canvas->TextOut(c + z, r - h, m.TextUpperRight);
        return;
    }
    // With a text height of 16 and a digit width of 8, o is 4 and a is 10: the diagonals run from
    // (-10, -20) to (10, 20) and from (10, -20) to (-10, 20) around the centre, and the horizontal
    // reaches 20 to each side. The top text starts 24 above the centre and the bottom text 8 below
    // it.
    const int o = z / 2, a = z + 2;
    line(c - a, r - h - o, c + a, r + h + o);
    line(c + a, r - h - o, c - a, r + h + o);
    line(c - h - o, r, c + h + o, r);
    Canvas->TextOut(c - width(m.TextUpperLeft) - 1, r - h, m.TextUpperLeft);
    Canvas->TextOut(c - width(m.TextLowerLeft) - 1, r + 1, m.TextLowerLeft);
    Canvas->TextOut(c - o, r - h - h / 2, m.TextTop);
    Canvas->TextOut(c - o, r + h / 2, m.TextBottom);
    Canvas->TextOut(c + z + 1, r + 1, m.TextLowerRight);
    Canvas->TextOut(c + z + 1, r - h, m.TextUpperRight);
}

void THVKSurface::DrawMarkerText(TCanvas* Canvas, const THVKMarkerText* MarkerText) {
    int c, r;
    if (!Canvas || !MarkerText || XCurrentMin == XCurrentMax || !MarkerPosition(MarkerText->X, MarkerText->Y, c, r))
        return;
    Canvas->Font()->Assign(MarkerFont.get());
    Canvas->SetBkMode(bkTransparent);
    const int h = Canvas->TextHeight("0789");
    // Half the width and half the height are taken off, so the text is centred on its position.
    Canvas->TextOut(c - Canvas->TextWidth(MarkerText->Text) / 2, r - h / 2, MarkerText->Text);
}

namespace {
// Ascending x; a position without a number goes last, so the order stays a strict one.
template <class P>
void SortByX(std::vector<std::unique_ptr<P>>& list) {
    // The sort is not stable, so entries with the same x may end up in either order.
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        return a->X < b->X || (!std::isnan(a->X) && std::isnan(b->X));
    });
}
}  // namespace

void THVKSurface::DrawMarkerConnection(TCanvas* Canvas) {
    // Sorts the list itself and not a copy, so after this the markers are no longer in the order
    // of their creation; the indexes used by pos refer to the sorted list.
    SortByX(Markers);
    SetPenAndClip(Canvas, &DrawRect, IsPrinting ? clBlack : LineColor, IsPrinting ? MarkerPrintLineWidth : MarkerLineWidth);
    const int n = static_cast<int>(Markers.size());
    bool spline = false;
    switch (ConnectMarkerType) {
    case hvkMarkerLine: break;
    case hvkMarkerSpline:
    case hvkMarkerBSpline:
    // With fewer than five markers the spline types fall back to straight lines if
    // FewMarkersAsPolyline is set.
    case hvkMarkerSplineAuto: spline = !(n < 5 && FewMarkersAsPolyline); break;
    default: return;
    }
    // The automatic type takes the Akima spline from five markers on and the B-spline below. With
    // four markers and FewMarkersAsPolyline off it is therefore a B-spline.
    const bool akima = ConnectMarkerType == hvkMarkerSpline || (ConnectMarkerType == hvkMarkerSplineAuto && n >= 5);
    auto pos = [this](int i) { return std::pair{Markers[i]->X, Markers[i]->Y}; };
    DrawConnection(Canvas, n, pos, spline, akima, true);
}

void THVKSurface::DrawMarkerTextConnection(TCanvas* Canvas) {
    SortByX(MarkerTexts);
    // Passes no rectangle, so the clip set for the marker connection stays in force.
    SetPenAndClip(Canvas, nullptr, IsPrinting ? clBlack : LineColor, IsPrinting ? MarkerPrintLineWidth : MarkerLineWidth);
    const int n = static_cast<int>(MarkerTexts.size());
    auto pos = [this](int i) { return std::pair{MarkerTexts[i]->X, MarkerTexts[i]->Y}; };
    // Only the straight line and the Akima type connect marker texts; the other connection types
    // draw nothing here.
    if (ConnectMarkerType == hvkMarkerLine) {
        DrawConnection(Canvas, n, pos, false, false, false);
    } else if (ConnectMarkerType == hvkMarkerSpline && n >= 1) {
        DrawConnection(Canvas, n, pos, true, true, false);
    }
}

// Joins Count positions, read through pos, by a spline or a poly-line. Both ways build their
// points in PointBuffer, and drawn tells how many are valid; while it is 0 no spline has been
// completed.
template <class Pos>
void THVKSurface::DrawConnection(TCanvas* Canvas, int Count, const Pos& pos, bool Spline, bool Akima, bool Labels) {
    // Fewer than two points join nothing; a spline through them would collapse onto one place.
    if (Count < 2) return;
    int drawn = 0;
    if (Spline) {
        const int c = std::min(Count, CMaxConnection);
        std::vector<double> xs(c), ys(c);
        for (int i = 0; i < c; ++i) std::tie(xs[i], ys[i]) = pos(i);
        THVKDynArrayDouble values;
        double xmin = 0.0, xmax = 0.0;
        // A spline that cannot be fitted (too few points, x values that do not increase) leaves the
        // points to the poly-line below instead of failing the whole paint.
        try {
            if (Akima) {
                THVKAkimaSpline spline;
                spline.CalcKoefficients(xs, ys);
                spline.GetMinMax(xmin, xmax);
                // The values have to belong to the same evenly spaced x positions that the loop
                // below calculates, since only the index connects the two.
                spline.GetYArray(xmin, xmax, CSplinePoints, values);
            } else {
                THVKBSpline spline;
                spline.CalcKoefficients(xs, ys);
                spline.GetMinMax(xmin, xmax);
                spline.GetYArray(CSplinePoints, values);
            }
            for (int i = 0; i < CSplinePoints; ++i)
                PointBuffer[i] = TPoint{XValToXKoo(xmin + i * (xmax - xmin) / CSplinePoints), YValToYKoo(values[i])};
            // Set only after all the points are written, so an error during the fit leaves 0 and
            // the poly-line fills the buffer from its start.
            drawn = CSplinePoints;
        } catch (const EHVKAkima&) {
        } catch (const EHVKBSpline&) {
        }
    }
    if (drawn == 0) {
        drawn = std::min(Count, CMaxConnection + 1);
        for (int i = 0; i < drawn; ++i) {
            const auto [x, y] = pos(i);
            PointBuffer[i] = TPoint{XValToXKoo(x), YValToYKoo(y)};
        }
    }
    Canvas->Polyline(PointBuffer, drawn);
    // The labels read the drawn points back from PointBuffer, so this has to run before anything
    // else fills the buffer.
    if (Labels) DrawEndLabels(Canvas, drawn);
}

// Numbers the first and the last point that lie well inside the rectangle. If only one point does,
// both loops find the same one.
void THVKSurface::DrawEndLabels(TCanvas* Canvas, int Count) {
    if (!IsPrinting || !ShowLineMarkers) return;
    Canvas->Font()->Assign(MarkerFont.get());
    const int h = Canvas->TextHeight("0789,");
    // The margin of two text heights leaves room for the number beside the point: a height of 15
    // narrows a width of 0 .. 400 to 30 .. 370.
    const TRect inner{DrawRect.Left + 2 * h, DrawRect.Top + 2 * h, DrawRect.Right - 2 * h, DrawRect.Bottom - 2 * h};
    const int radius = static_cast<int>(Round(h * 0.1));
    for (int i = 0; i < Count; ++i) {
        if (inner.Contains(PointBuffer[i])) {
            DrawNumberedPoint(Canvas, PointBuffer[i].X, PointBuffer[i].Y, radius, h);
            break;
        }
    }
    for (int i = Count - 1; i >= 0; --i) {
        if (inner.Contains(PointBuffer[i])) {
            DrawNumberedPoint(Canvas, PointBuffer[i].X, PointBuffer[i].Y, radius, h);
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Line-marker positions and hit test

void THVKSurface::CalcLineMarkerPositions() {
    if (!IsPrinting || !ShowLineMarkers) return;
    if (YtData) {
        // Cleared before the checks, so a y(t) curve without a usable view ends up without markers
        // and does not keep old ones.
        LineMarkerPositions.clear();
        double from, to;
        if (!VisibleIndexes(DrawRect.Left, DrawRect.Right, from, to)) return;
        const uint32_t i0 = SampleIndex(from), i1 = SampleIndex(to);
        if (i0 == i1 || DataObjectIndexYt == -1) return;
        // The markers are 80 % of the visible samples apart and start a tenth of that distance in.
        // For samples 100 .. 200 d is 80 and e is 8, which gives 108 and 188.
        const int64_t d = Round((double(i1) - i0) * 0.8);
        // A negative increment puts i1 below i0; the distance is then negative and no markers are
        // set.
        if (d < 0) return;
        const int64_t e = Round(d * 0.1);
        LineMarkerPositions = {static_cast<uint32_t>(i0 + e), static_cast<uint32_t>(i0 + e + d)};
        return;
    }
    const int width = DrawRect.Right - DrawRect.Left;
    if (!OnNeedXData || !OnNeedData || width <= 0 || DrawRect.Height() <= 0) return;
    // The gap is a fraction of the width: 0.1 of 1000 columns keeps the markers 100 columns off
    // each side, while the top is lowered by 2 % of the width, here 20 rows.
    const int gap = RoundClamp(width * static_cast<double>(LineMarkerGap), -width, width, 0);
    const TRect r{DrawRect.Left + gap, DrawRect.Top + static_cast<int>(Round(width * 0.02)), DrawRect.Right - gap,
                  DrawRect.Bottom};
    UnderDataLock(*this, [&] {
        const TPulledWindow x = Pull(*this, OnNeedXData, 0, CAllSamples);
        const TPulledWindow y = Pull(*this, OnNeedData, 0, CAllSamples);
        // This return leaves only the lambda, so the unlock handler still runs.
        if (!x.Valid() || !y.Valid() || x.To - x.From != y.To - y.From) return;
        const std::optional<TPairWindow> pairs = SharedPairs(x, y);
        int first, last;
        // First and last count from the start of the shared window; adding its From turns them
        // into the sample indexes that DrawLineMarkers pulls.
        if (pairs && GetFirstLastPtInRectXY(pairs->XData, pairs->Count(), x.Type, pairs->YData, y.Type, r, first, last))
            LineMarkerPositions = {pairs->From + static_cast<uint32_t>(first), pairs->From + static_cast<uint32_t>(last)};
    });
}

// A y(t) curve needs no search, since the sample follows from the mouse column, and Dist is then
// in axis units. A pair curve compares all its points, and Dist is in pixels. Curves in
// transparent mode or invisible ones are never hit.
bool THVKSurface::GetNearestPoint(const TPoint& Pt, TPoint& NearestPt, double& Dist, int& Index, double& X, double& Y) {
    if (TransparentMode || !Visible) return false;
    bool found = false;
    if (YtData) {
        if (!OnNeedData || !HasUsableIncrement() || !IsUsableFactor(XScale) || !IsUsableFactor(YScale)) return false;
        const double xv = (Pt.X - XOffset) / XScale * XNominalIncrement;
        const double yv = (Pt.Y - YOffset) / YScale;
        // Truncation picks the sample at or before the mouse. With XScale 50, XOffset -1000,
        // increment 0.5 and XNominalMin 0, column 230 stands for x = 12.3; 12.3 / 0.5 = 24.6 gives
        // sample 24 at x = 12.
        const double index = std::trunc((xv - XNominalMin) / XNominalIncrement);
        // Written as a negated condition so that NaN is refused too; the upper limit keeps the
        // casts below in range.
        if (!(index >= 0.0 && index <= std::numeric_limits<int>::max())) return false;
        // The same conversion that CalcYScaleLin folds into its scale. Applying it to the sample
        // and to the mouse value gives a distance in the units shown on the axis.
        auto displayed = [this](double raw) {
            return YExtraOffset + YExtraScale * (YRawToPhysOffset + YRawToPhysScale * raw);
        };
        UnderDataLock(*this, [&] {
            int type = 0;
            const void* sample = PullSample(*this, OnNeedData, static_cast<uint32_t>(index), type);
            if (!sample) return;
            Index = static_cast<int>(index);
            X = index * XNominalIncrement + XNominalMin;
            Y = displayed(ConvertValueToDouble(sample, type));
            const double dy = Y - displayed(yv), dx = X - xv;
            Dist = std::sqrt(dy * dy + dx * dx);
            found = true;
        });
        return found;
    }
    if (!OnNeedXData || !OnNeedData) return false;
    bool matched = false;
    UnderDataLock(*this, [&] {
        // Larger than any distance between two integer points, so the first point examined is
        // taken.
        Dist = 1e38;
        matched = ForEachPairWindow([&](const void* xd, int xt, const void* yd, int yt, int n, uint32_t from) {
            // GetNearestXY returns true whenever it has scanned a window, even without a nearer
            // point, so an improvement is recognised by comparing Dist with its earlier value.
            const double before = Dist;
            int inWindow = -1;
            if (GetNearestXY(xd, n, xt, yd, yt, Pt, Dist, NearestPt, inWindow, X, Y)) found = true;
            // inWindow counts from the start of the window and is set only when a nearer point was
            // found; without the test the -1 could replace a good index from an earlier window.
            if (Dist < before)
                Index = static_cast<int>(std::min<int64_t>(int64_t{from} + inWindow, std::numeric_limits<int>::max()));
        });
    });
    // Windows that do not match make the whole search fail, even if an earlier window already had
    // a hit.
    return matched && found;
}

// Converts the pairs in portions that fit PointBuffer, each starting at slot 0, and calls
// visit(offset, n): slot i then holds pair offset + i. With five pairs more than CPairChunk the
// visits are (0, CPairChunk) and (CPairChunk, 5). The visitor must not fill the buffer itself
// while it reads.
template <class Visit>
void THVKSurface::ScanPairChunks(const void* XData, int XType, const void* YData, int YType, int Count, Visit&& visit) {
    for (int done = 0; done < Count;) {
        const int n = std::min(Count - done, CPairChunk);
        FillPairSlots(XData, XType, YData, YType, done, n, 0);
        visit(done, n);
        done += n;
    }
}

namespace {
// The lambda does nothing; only the answer whether the code stands for a known element type is
// used.
bool IsDrawableType(int code) { return HVKWithElementType(code, []<class T>() {}); }
}  // namespace

// Dist is input and output: only a point nearer than the value passed in replaces the result,
// which lets one search run over several windows. Of points at the same distance the first one
// stays.
bool THVKSurface::GetNearestXY(const void* XData, int Count, int XType, const void* YData, int YType, const TPoint& Pt,
                               double& Dist, TPoint& NearestPt, int& Index, double& X, double& Y) {
    if (Count <= 0 || TransparentMode || !IsDrawableType(XType) || !IsDrawableType(YType)) return false;
    ScanPairChunks(XData, XType, YData, YType, Count, [&](int offset, int n) {
        for (int i = 0; i < n; ++i) {
            const TPoint& p = PointBuffer[i];
            // Coordinates reach +-1,000,000 and the mouse any integer: the squares need 64 bits.
            const int64_t dx = int64_t{p.X} - Pt.X, dy = int64_t{p.Y} - Pt.Y;
            // Summed without sign: with a difference of 2,148,483,648 in both directions each
            // square is about 4.616e18 and fits a signed number, but the sum of about 9.232e18
            // exceeds the signed limit of about 9.223e18.
            const double d = std::sqrt(static_cast<double>(uint64_t(dx * dx) + uint64_t(dy * dy)));
            if (d < Dist) {
                Dist = d;
                Index = offset + i;
                NearestPt = p;
            }
        }
    });
    return true;
}

// First and last mean the order of the data, not the position from left to right. First also
// serves as the mark for nothing found, and Last is set only together with it.
bool THVKSurface::GetFirstLastPtInRectXY(const void* XData, int Count, int XType, const void* YData, int YType,
                                         const TRect& Rect, int& First, int& Last) {
    First = -1;
    if (Count <= 0 || TransparentMode || !IsDrawableType(XType) || !IsDrawableType(YType)) return false;
    ScanPairChunks(XData, XType, YData, YType, Count, [&](int offset, int n) {
        for (int i = 0; i < n; ++i) {
            if (!Rect.Contains(PointBuffer[i])) continue;
            if (First == -1) First = offset + i;
            Last = offset + i;
        }
    });
    return First != -1;
}

// ---------------------------------------------------------------------------------------------
// x/y pairs

template <class Visit>
bool THVKSurface::ForEachPairWindow(Visit&& visit) {
    // Pulls x and y windows from the same start and visits the pairs they share, until one has no
    // more. Returns false as soon as the two answers cannot be matched; windows visited before
    // that have already been handled.
    uint32_t from = 0;
    for (;;) {
        const TPulledWindow x = Pull(*this, OnNeedXData, from, CAllSamples);
        const TPulledWindow y = Pull(*this, OnNeedData, from, CAllSamples);
        if (!x.Valid() || !y.Valid()) return false;
        bool more;
        if (x.To - x.From == y.To - y.From) {
            // Windows of equal length end together, so going on makes sense only if both objects
            // have more.
            more = x.More && y.More;
        } else if (x.From == y.From && (x.To < y.To ? x.More : y.More)) {
            // Objects that answer windows of different size: the common part now, the rest from its end.
            more = true;
        } else {
            return false;
        }
        const std::optional<TPairWindow> pairs = SharedPairs(x, y);
        if (!pairs) return false;
        visit(pairs->XData, x.Type, pairs->YData, y.Type, pairs->Count(), pairs->From);
        // A pair of windows that does not move on would repeat for ever.
        if (!more || pairs->To <= from) return true;
        // The last shared pair is delivered again as the first of the next window, so lines drawn
        // window by window join. After x 0 .. 99 and y 0 .. 249 the next request starts at 99.
        from = pairs->To;
    }
}

void THVKSurface::DrawXYPass(TCanvas* Canvas) {
    if (!OnNeedXData || !OnNeedData) return;
    // The result of the walk is not used: windows drawn before a mismatch stay on the canvas.
    UnderDataLock(*this, [&] {
        ForEachPairWindow([&](const void* xd, int xt, const void* yd, int yt, int n, uint32_t) {
            DrawXY(Canvas, xd, n, xt, yd, n, yt);
        });
    });
}

void THVKSurface::DrawXY(TCanvas* Canvas, const void* XData, int XCount, int XType, const void* YData, int YCount,
                         int YType) {
    if (XCount != YCount || XCount < 1 || !IsDrawableType(XType) || !IsDrawableType(YType)) return;
    // Slot 0 is reserved for a carried point: at first the end of the previous pushed block, later
    // the end of the previous chunk.
    bool carried = TransparentMode && LastPoint.X != -1;
    if (carried) PointBuffer[0] = LastPoint;
    for (int done = 0; done < XCount;) {
        const int n = std::min(XCount - done, CPairChunk);
        // With five pairs more than CPairChunk and no carried point, the first chunk fills the
        // slots from 0. The second starts at slot 1 behind the carried point and draws 1 + 5 = 6
        // points.
        const int k = carried ? 1 : 0;
        FillPairSlots(XData, XType, YData, YType, done, n, k);
        if (DrawStyle == hvkdsLine)
            TPolylineDraw{Canvas}(k + n);
        else
            StampSlots(Canvas, k + n);
        // The next chunk starts at this one's last point, so the chunks join.
        PointBuffer[0] = PointBuffer[k + n - 1];
        carried = true;
        // Updated after each chunk, so the value left at the end is the last point of the whole
        // block.
        if (TransparentMode) LastPoint = PointBuffer[0];
        done += n;
    }
}

void THVKSurface::AddDataXY(TCanvas* Canvas, const void* XData, int XCount, int XType, const void* YData, int YCount,
                            int YType) {
    if (PreparePush(Canvas)) DrawXY(Canvas, XData, XCount, XType, YData, YCount, YType);
}

// The x and y values are written in two passes, each touching only its own coordinate, because
// their element types may differ, such as 16-bit integers against doubles. FirstSlot + Count must
// not exceed the size of PointBuffer.
void THVKSurface::FillPairSlots(const void* XData, int XType, const void* YData, int YType, int Offset, int Count,
                                int FirstSlot) {
    const bool logX = IsLogX(GridScale), logY = !IsLinY(GridScale);
    HVKWithElementType(XType, [&]<class T>() {
        const T* data = static_cast<const T*>(XData) + Offset;
        logX ? DrawXYLogX(data, Count, FirstSlot) : DrawXYLinX(data, Count, FirstSlot);
    });
    HVKWithElementType(YType, [&]<class T>() {
        const T* data = static_cast<const T*>(YData) + Offset;
        logY ? DrawXYLogY(data, Count, FirstSlot) : DrawXYLinY(data, Count, FirstSlot);
    });
}

template <class T>
void THVKSurface::DrawXYLinX(const T* Data, int Count, int FirstSlot) {
    // The row mapping serves for columns as well; with its rules a NaN x value lands at the lower
    // bound, far left of the view.
    const TLinearRow map{XScale, XOffset, CPlainRowLimit};
    TPoint* slot = PointBuffer + FirstSlot;
    for (int i = 0; i < Count; ++i) slot[i].X = map(static_cast<double>(Data[i]));
}

template <class T>
void THVKSurface::DrawXYLinY(const T* Data, int Count, int FirstSlot) {
    const TLinearRow map{YScale, YOffset, CPlainRowLimit};
    TPoint* slot = PointBuffer + FirstSlot;
    for (int i = 0; i < Count; ++i) slot[i].Y = map(static_cast<double>(Data[i]));
}

template <class T>
void THVKSurface::DrawXYLogX(const T* Data, int Count, int FirstSlot) {
    TPoint* slot = PointBuffer + FirstSlot;
    // The logarithmic mapping limits columns to +-30000, a narrower range than that of the linear
    // fillers.
    for (int i = 0; i < Count; ++i) slot[i].X = X2Log(static_cast<double>(Data[i]));
}

template <class T>
void THVKSurface::DrawXYLogY(const T* Data, int Count, int FirstSlot) {
    TPoint* slot = PointBuffer + FirstSlot;
    for (int i = 0; i < Count; ++i) slot[i].Y = Y2Log(static_cast<double>(Data[i]));
}

// Creates the four filler templates for each listed element type in this translation unit, so code
// that sees only their declarations can link to them. The macro is removed again after the list.
#define HVK_XY_FILLERS(T)                                                 \
    template void THVKSurface::DrawXYLinX<T>(const T*, int, int);         \
    template void THVKSurface::DrawXYLinY<T>(const T*, int, int);         \
    template void THVKSurface::DrawXYLogX<T>(const T*, int, int);         \
    template void THVKSurface::DrawXYLogY<T>(const T*, int, int);
HVK_XY_FILLERS(int16_t)
HVK_XY_FILLERS(int32_t)
HVK_XY_FILLERS(float)
HVK_XY_FILLERS(double)
HVK_XY_FILLERS(uint16_t)
HVK_XY_FILLERS(uint32_t)
HVK_XY_FILLERS(int8_t)
HVK_XY_FILLERS(uint8_t)
#undef HVK_XY_FILLERS

void THVKSurface::DataHasChangedX(TObject* Sender) {
    // Does the work of SetChanged by hand, because SetChanged would recalculate the marker
    // positions from the view, while here they are set from the sample count.
    Changed = true;
    LineMarkerPositions.clear();
    if (DataObjectIndexYt != -1) {
        const auto* object = dynamic_cast<const THVKDataObject*>(Sender);
        // Also reached when Sender is nil, as the cast then gives nil too. The flag is set and the
        // old positions are cleared by that time, and OnChanged does not run.
        if (!object) throw EInvalidCast("Invalid class typecast");
        const double n = object->SampleCount;
        // The two positions lie at 50 % and 90 % of the samples: for 1000 samples 400 + 100 = 500
        // and 800 + 100 = 900.
        for (int i = 1; i <= 2; ++i) LineMarkerPositions.push_back(static_cast<uint32_t>(Round(n * 0.8 / 2 * i + n * 0.1)));
    }
    if (OnChanged) OnChanged(this);
}

// ---------------------------------------------------------------------------------------------
// Symbols

namespace {
// The vertices of a symbol value as pixel offsets at size pixels per unit, y pointing down. Raises the
// variant error for a value that is not a 2 x n array with numbers in rows 1 and 2.
std::vector<TPoint> ScaledSymbol(const Variant& symbol, int size) {
    if (!VarIsArray(symbol)) throw EVariantInvalidArgError("Invalid argument");
    if (VarArrayDimCount(symbol) != 2 || VarArrayLowBound(symbol, 1) > 1 || VarArrayHighBound(symbol, 1) < 2)
        throw EVariantBadIndexError("Variant or safe array index out of bounds");
    const int lo = VarArrayLowBound(symbol, 2), hi = VarArrayHighBound(symbol, 2);
    // The limits are symmetric, so the negation of y cannot overflow; the smallest integer has no
    // positive counterpart.
    constexpr int limit = std::numeric_limits<int>::max();
    auto pixel = [size](const Variant& v) { return RoundClamp(size * v.AsDouble(), -limit, limit, 0); };
    std::vector<TPoint> points;
    // The loop counter has 64 bits, so an upper bound at the integer maximum still ends the loop.
    for (int64_t j = lo; j <= hi; ++j) {
        const int index = static_cast<int>(j);
        // At a size of 4 the vertex (1, -0.5) becomes the offset (4, 2): the sign of y is turned
        // because rows grow downwards.
        points.push_back(TPoint{pixel(VarArrayGet(symbol, {1, index})), -pixel(VarArrayGet(symbol, {2, index}))});
    }
    return points;
}

// a + b within the integer range.
int Offset(int a, int b) {
    return static_cast<int>(std::clamp<int64_t>(int64_t{a} + b, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}
}  // namespace

void THVKSurface::SetSymbol(const Variant& Value) {
    // Scaled before anything is stored, so a value that raises leaves the previous symbol
    // complete.
    std::vector<TPoint> points = ScaledSymbol(Value, SymbolSize);
    Symbol = Value;
    SymbolPoints = std::move(points);
    SymbolPointCount = static_cast<int>(SymbolPoints.size());
    SetChanged(true);
}

void THVKSurface::ScaleSymbol() {
    // Starts from the stored symbol and not from the scaled points, so rounding errors do not add
    // up over several changes of size.
    SymbolPoints = ScaledSymbol(Symbol, SymbolSize);
    SymbolPointCount = static_cast<int>(SymbolPoints.size());
}

void THVKSurface::SetSymbolSize(int Value) {
    // Stored first, because ScaleSymbol reads the size from the field.
    SymbolSize = Value;
    ScaleSymbol();
    SetChanged(true);
}

void THVKSurface::SetDrawStyle(THVKDrawStyle Value) {
    DrawStyle = Value;
    SetChanged(true);
}

void THVKSurface::SetSymbolFillColor(TColor Value) {
    SymbolFillColor = Value;
    SetChanged(true);
}

void THVKSurface::SetSymbolFilled(bool Value) {
    SymbolFilled = Value;
    SetChanged(true);
}

void THVKSurface::SetSymbolFillWinding(bool Value) {
    SymbolFillWinding = Value;
    SetChanged(true);
}

void THVKSurface::SetSymbolBitmap(const TBitmap* Value) {
    SymbolBitmap->Assign(Value);
    SymbolBitmap->SetTransparent(true);
    SetChanged(true);
}

// Stamps the points in slots 0 .. Count - 1, either as the vertex symbol, with one canvas call for
// the whole run, or as a bitmap for each point. A symbol without vertices draws nothing.
void THVKSurface::StampSlots(TCanvas* Canvas, int Count) {
    if (Count <= 0) return;
    if (DrawStyle == hvkdsSymbol) {
        const int k = SymbolPointCount;
        if (k <= 0) return;
        // Multiplied as size_t, since many points with many vertices could exceed the int range.
        // 100 points with the default square of 5 vertices need 500 entries.
        const size_t total = static_cast<size_t>(Count) * static_cast<size_t>(k);
        try {
            if (SymbolVertices.size() < total) SymbolVertices.resize(total);
            if (SymbolVertexCounts.size() < static_cast<size_t>(Count)) SymbolVertexCounts.resize(Count);
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory("Out of memory");
        }
        // The vertices of one stamp lie next to each other, in the order of the points; the counts
        // filled in below tell the canvas where each stamp ends.
        TPoint* v = SymbolVertices.data();
        for (int s = 0; s < Count; ++s) {
            const TPoint p = PointBuffer[s];
            for (const TPoint& d : SymbolPoints) *v++ = TPoint{Offset(p.X, d.X), Offset(p.Y, d.Y)};
        }
        std::fill_n(SymbolVertexCounts.begin(), Count, k);
        if (!SymbolFilled) {
            // The outline is drawn through the vertices exactly as given, so a symbol is closed
            // only if it repeats its first vertex, as the default square does.
            Canvas->PolyPolyline(SymbolVertices.data(), SymbolVertexCounts.data(), Count);
            return;
        }
        Canvas->Brush()->SetColor(SymbolFillColor);
        Canvas->Brush()->SetStyle(bsSolid);
        Canvas->Pen()->SetMode(pmCopy);
        // The fill mode matters only for symbols whose outline crosses or encloses itself:
        // alternate leaves doubly enclosed areas open, winding can fill them.
        Canvas->SetFillMode(SymbolFillWinding ? fmWinding : fmAlternate);
        Canvas->PolyPolygon(SymbolVertices.data(), SymbolVertexCounts.data(), Count);
        return;
    }
    // Half the size is taken off, so the bitmap is centred on the point: an 8 x 8 bitmap is drawn
    // 4 pixels to the left and 4 above.
    const int hw = SymbolBitmap->Width() / 2, hh = SymbolBitmap->Height() / 2;
    for (int s = 0; s < Count; ++s) Canvas->Draw(Offset(PointBuffer[s].X, -hw), Offset(PointBuffer[s].Y, -hh), SymbolBitmap.get());
}

void THVKSurface::DrawYtSymbolLinLin(TCanvas* Canvas, double X0, const void* Data, int Count, int DataType) {
    TLinearRow row{YScale, YOffset, CPlainRowLimit};
    HVKWithElementType(DataType, [&]<class T>() {
        // The symbol families share the point gathering of the line families and differ in what
        // happens to a run: StampSlots takes the place of the poly-line, with CSymbolRun as the
        // capacity.
        LinPoints(X0, static_cast<const T*>(Data), Count, row, CSymbolRun, [this, Canvas](int n) { StampSlots(Canvas, n); });
    });
}

void THVKSurface::DrawYtSymbolLinLog(TCanvas* Canvas, double X0, const void* Data, int Count, int DataType) {
    TLogRow row{this};
    HVKWithElementType(DataType, [&]<class T>() {
        LinPoints(X0, static_cast<const T*>(Data), Count, row, CSymbolRun, [this, Canvas](int n) { StampSlots(Canvas, n); });
    });
}

void THVKSurface::DrawYtSymbolLogLin(TCanvas* Canvas, double X0, const void* Data, int Count, int DataType) {
    TLinearRow row{YScale, YOffset, CPlainRowLimit};
    HVKWithElementType(DataType, [&]<class T>() {
        // Gathers with LogPoints and not with the column reduction that DrawYtLogLin uses, so the
        // visible samples get their symbols even where they crowd together.
        LogPoints(X0, static_cast<const T*>(Data), Count, row, CSymbolRun, [this, Canvas](int n) { StampSlots(Canvas, n); });
    });
}

void THVKSurface::DrawYtSymbolLogLog(TCanvas* Canvas, double X0, const void* Data, int Count, int DataType) {
    TLogRow row{this};
    HVKWithElementType(DataType, [&]<class T>() {
        LogPoints(X0, static_cast<const T*>(Data), Count, row, CSymbolRun, [this, Canvas](int n) { StampSlots(Canvas, n); });
    });
}
