#include "chart/UHVKDrawSurface.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/sysutils.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/region.h"

namespace {

// Every surface and every drawing family gathers its points here; chart drawing is single-threaded.
TPoint PointBuffer[HVKPointBufferSize];

constexpr int CPlainRowLimit = 1000000;
constexpr int CMinMaxRowLimit = 3000000;
constexpr int CLogLimit = 30000;
constexpr int CKooLimit = 2000000;
constexpr double CLogFloor = 1e-30;
constexpr int CWindowMargin = 10;

// A scale or step the mappings can divide and multiply by.
bool IsUsableFactor(double v) { return v != 0.0 && std::isfinite(v); }

bool IsIntColumn(double c) {
    return c >= std::numeric_limits<int>::min() && c <= std::numeric_limits<int>::max();
}

// Trunc(ln v x scale + offset) limited to +-30000; 0 where the original's arithmetic would fail.
int LogPixel(double v, double scale, double offset) {
    if (!(v > CLogFloor)) v = std::isnan(v) ? v : CLogFloor;
    double w = std::log(v) * scale + offset;
    if (!std::isfinite(w) || std::fabs(w) >= 9.2e18) return 0;
    return TruncClamp(w, -CLogLimit, CLogLimit, 0);
}

// Collects points in PointBuffer and draws them as poly-lines; a full buffer is drawn and restarts
// with its last point, so the curve stays continuous.
class TPointGatherer {
public:
    TPointGatherer(TCanvas* canvas, const THVKSurface& surface) : FCanvas(canvas) {
        if (surface.TransparentMode && surface.LastPoint.X != -1) PointBuffer[FCount++] = surface.LastPoint;
    }
    void Add(int x, int y) {
        if (FCount == HVKPointBufferSize) Restart();
        PointBuffer[FCount++] = TPoint{x, y};
    }
    void AddPair(int x, int y1, int y2) {
        if (FCount + 2 > HVKPointBufferSize) Restart();
        PointBuffer[FCount++] = TPoint{x, y1};
        PointBuffer[FCount++] = TPoint{x, y2};
    }
    // Draws what is left, all points or all but the last, and keeps the last point in transparent mode.
    void Finish(THVKSurface& surface, bool dropLast) {
        Draw(dropLast ? FCount - 1 : FCount);
        if (surface.TransparentMode && FCount > 0) surface.LastPoint = PointBuffer[FCount - 1];
    }

private:
    void Draw(int count) {
        if (count >= 2) FCanvas->Polyline(PointBuffer, count);
    }
    void Restart() {
        Draw(FCount);
        PointBuffer[0] = PointBuffer[FCount - 1];
        FCount = 1;
    }

    TCanvas* FCanvas;
    int FCount = 0;
};

// Runs f between the curve's data lock and unlock handlers; the unlock runs also when f raises.
template <class F>
void UnderDataLock(THVKSurface& s, F&& f) {
    if (s.OnNeedDataLock) s.OnNeedDataLock(&s);
    try {
        f();
    } catch (...) {
        if (s.OnNeedDataUnlock) s.OnNeedDataUnlock(&s);
        throw;
    }
    if (s.OnNeedDataUnlock) s.OnNeedDataUnlock(&s);
}

// Index limits of a family's setup, computed and limited to 0 .. Count - 1 in floating point.
bool LimitIndexes(double first, double last, int count, int& iFirst, int& iLast) {
    if (std::isnan(first) || std::isnan(last) || count <= 0) return false;
    const double hi = count - 1.0;
    iFirst = static_cast<int>(std::clamp(first, 0.0, hi));
    iLast = static_cast<int>(std::clamp(last, 0.0, hi));
    if (iFirst > iLast) std::swap(iFirst, iLast);  // a negative increment runs right to left
    return iFirst != iLast;
}

// The per-column reduction over samples first .. last. col(i) gives the column of sample i as a whole
// number in double; row(v) the row of a value. Columns are monotone in i, so the samples of one column
// form a run that is found by a few column evaluations, and the run itself is a plain min/max scan.
template <class T, class Col, class Row>
void ReduceColumns(TPointGatherer& points, const T* data, int first, int last, const Col& col, const Row& row) {
    int open = first;  // the sample that opened the current column
    double c = col(open);
    if (!IsIntColumn(c)) return;
    double mn = static_cast<double>(data[open]);
    double mx = mn;
    double start = mn;
    int runLength = 1;
    for (;;) {
        // j: the last sample of the run that shares column c (exponential, then binary search).
        int lo = static_cast<int>(std::min<long>(last, static_cast<long>(open) + std::max(0, runLength - 1)));
        int hi;
        if (col(lo) == c) {
            int step = 1;
            for (;;) {
                long t = static_cast<long>(lo) + step;
                if (t > last) {
                    hi = last + 1;
                    break;
                }
                if (col(static_cast<int>(t)) != c) {
                    hi = static_cast<int>(t);
                    break;
                }
                lo = static_cast<int>(t);
                step *= 2;
            }
        } else {
            hi = lo;
            lo = open;
        }
        while (hi - lo > 1) {
            int mid = lo + (hi - lo) / 2;
            (col(mid) == c ? lo : hi) = mid;
        }
        const int j = lo;
        // Both comparisons of "if v < Min ... else if v > Max" as one branch-free scan: a value below
        // Min is never above Max, and a column opened by NaN keeps it.
        for (int k = open + 1; k <= j; ++k) {
            double v = static_cast<double>(data[k]);
            mn = v < mn ? v : mn;
            mx = v > mx ? v : mx;
        }
        int rMin = row(mn), rMax = row(mx);
        if (start > mn) std::swap(rMin, rMax);
        points.AddPair(static_cast<int>(c), rMin, rMax);
        if (j >= last - 1) return;  // the sample last, when it opens a column, is not drawn
        runLength = j - open + 1;
        open = j + 1;
        c = col(open);
        if (!IsIntColumn(c)) return;
        mn = mx = start = static_cast<double>(data[open]);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction, geometry, change tracking

THVKSurface::THVKSurface(TObject* AOwner) : Owner(AOwner), MarkerFont(std::make_unique<TFont>()) {
    CalcXScaleLin();
    CalcYScaleLin();
}

THVKSurface::~THVKSurface() = default;

void THVKSurface::Resize(const TRect& Rect) {
    DrawRect = Rect;
    Changed = true;
    CalcScales();
}

bool THVKSurface::GetChanged() {
    bool result = Changed;
    Changed = false;
    return result;
}

void THVKSurface::SetChanged(bool Value) {
    Changed = true;
    CalcLineMarkerPositions();
    if (OnChanged) OnChanged(this);
}

void THVKSurface::DataHasChanged(TObject* Sender) { SetChanged(true); }

template <class T>
void THVKSurface::StoreChanged(T& field, const T& value) {
    if (field != value) Changed = true;
    field = value;
}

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

void THVKSurface::SetTransparentMode(bool Value) { StoreChanged(TransparentMode, Value); }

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

void THVKSurface::CalcXScaleLin() {
    if (!Changed || !(XCurrentMax > XCurrentMin)) return;
    const double w1 = DrawRect.Right - DrawRect.Left + 1.0;
    if (YtData) {
        if (!HasUsableIncrement()) return;
        XScale = w1 / (XCurrentMax - XCurrentMin) * XNominalIncrement;
        XOffset = DrawRect.Left - std::trunc(XCurrentMin * XScale / XNominalIncrement);
    } else {
        XScale = w1 / (XCurrentMax - XCurrentMin);
        XOffset = DrawRect.Left - XCurrentMin * XScale;
    }
}

void THVKSurface::CalcYScaleLin() {
    if (!Changed || YMax == YMin) return;
    const double h = DrawRect.Bottom - DrawRect.Top;
    const double d = YMax - YMin;
    YScale = -YRawToPhysScale * YExtraScale * h / d;
    YOffset = -YRawToPhysOffset * YExtraScale * h / d - YExtraOffset * h / d + DrawRect.Bottom + h * YMin / d;
}

void THVKSurface::CalcYScaleLog() {
    if (!(YMin > 0.0 && YMax > 0.0) || YMin == YMax) return;
    const double h = DrawRect.Bottom - DrawRect.Top;
    YLogScale = (1.0 - h) / (std::log(YMax) - std::log(YMin));
    YLogOffset = DrawRect.Bottom - 1.0 - YLogScale * std::log(YMin);
    YDisplayScale = YRawToPhysScale * YExtraScale;
    YDisplayOffset = YExtraScale * YRawToPhysOffset + YExtraOffset;
}

void THVKSurface::CalcXScaleLog() {
    if (!Changed || !(XCurrentMin > 0.0 && XCurrentMax > 0.0)) return;
    const double lnMin = std::log(XCurrentMin), lnMax = std::log(XCurrentMax);
    if (lnMin == lnMax) return;
    XLogScale = (DrawRect.Right - DrawRect.Left) / (lnMax - lnMin);
    XLogOffset = DrawRect.Left - XLogScale * lnMin;
}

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
    CalcLineMarkerPositions();
}

int THVKSurface::Y2Log(double Y) const {
    return LogPixel(Y * YDisplayScale + YDisplayOffset, YLogScale, YLogOffset);
}

int THVKSurface::X2Log(double X) const { return LogPixel(X, XLogScale, XLogOffset); }

// ---------------------------------------------------------------------------------------------
// Value/pixel conversions

static bool IsLogX(THVKGridScale s) { return s == hvkgsLogLin || s == hvkgsLogLog || s == hvkgsLogdB; }
static bool IsLinY(THVKGridScale s) { return s == hvkgsLinLin || s == hvkgsLogLin; }

int THVKSurface::XValToXKoo(double X) const {
    if (IsLogX(GridScale)) return X2Log(X);
    double k = YtData ? XOffset + X * XScale * XNominalRate : XOffset + X * XScale;
    return TruncClamp(k, -CKooLimit, CKooLimit, 0);
}

double THVKSurface::XKooToXVal(int Column) const {
    if (IsLogX(GridScale)) return std::exp((Column - XLogOffset) / XLogScale);
    return YtData ? (Column - XOffset) / (XScale * XNominalRate) : (Column - XOffset) / XScale;
}

int THVKSurface::YValToYKoo(double Y) const {
    if (!IsLinY(GridScale)) return Y2Log(Y);
    return TruncClamp(Y * YScale + YOffset, -CKooLimit, CKooLimit, 0);
}

double THVKSurface::ConvertValueToDouble(const void* Data, int DataType) { return HVKElementValue(Data, DataType); }

// ---------------------------------------------------------------------------------------------
// Drawing

void THVKSurface::SetPenAndClip(TCanvas* Canvas, const TRect& R, TColor Color, int Width) {
    TPen* pen = Canvas->Pen();
    pen->SetColor(Color);
    pen->SetStyle(LineStyle);
    pen->SetWidth(Width);
    pen->SetMode(pmCopy);
    // The clip is usually R already from the last pass; building a region only when it differs keeps
    // a steady redraw free of allocations.
    const TRect device = Canvas->LPtoDP(R);
    const TRegion* clip = Canvas->ClipRegion();
    if (!clip || clip->Rects().size() != 1 || !(clip->Rects()[0] == device)) {
        TRegion region(device);
        Canvas->SelectClipRgn(&region);
    }
}

void THVKSurface::Redraw(TCanvas* Canvas) {
    if (!Visible) return;
    TRect R = DrawRect;
    R.Bottom += 1;
    R = IntersectRect(R, Canvas->ClipRect());
    if (R.IsEmpty()) return;
    SetPenAndClip(Canvas, R, ForceBlackAndWhite ? clBlack : LineColor, IsPrinting ? PrintLineWidth : LineWidth);
    if (!TransparentMode) {
        CalcLineMarkerPositions();
        if (YtData) {
            if (!PullAndDraw(Canvas, R)) return;
        } else {
            DrawXYPass(Canvas);
        }
    }
    DrawMarkerLayer(Canvas);
    if (IsPrinting && ShowLineMarkers) DrawLineMarkers(Canvas);
}

bool THVKSurface::PullAndDraw(TCanvas* Canvas, const TRect& R) {
    if (!OnNeedData || !HasUsableIncrement()) return true;
    double xl, xr;
    if (GridScale == hvkgsLinLin || GridScale == hvkgsLinLog) {
        xl = (R.Left - XOffset) / XScale * XNominalIncrement;
        xr = (R.Right - XOffset) / XScale * XNominalIncrement;
    } else {
        xl = XKooToXVal(R.Left);
        xr = XKooToXVal(R.Right);
    }
    double from = std::trunc((xl - XNominalMin) / XNominalIncrement) - CWindowMargin;
    double to = std::trunc((xr - XNominalMin) / XNominalIncrement) + CWindowMargin;
    if (std::isnan(from) || std::isnan(to)) return true;
    if (from > to) std::swap(from, to);  // a negative increment
    // Limited in floating point, so a view far from the data pulls nothing instead of wrapping.
    constexpr double maxIndex = 4294967295.0;
    uint32_t needindexfrom = static_cast<uint32_t>(std::clamp(from, 0.0, maxIndex));
    uint32_t needindexto = static_cast<uint32_t>(std::clamp(to, 0.0, maxIndex));
    if (needindexfrom == needindexto) return false;

    UnderDataLock(*this, [&] {
        while (OnNeedData) {
            const void* dataptr = nullptr;
            uint32_t gotindexfrom = 0, gotindexto = 0;
            int mydatatype = 0;
            bool havemoredata = false;
            OnNeedData(this, needindexfrom, needindexto, dataptr, gotindexfrom, gotindexto, mydatatype, havemoredata);
            if (dataptr && gotindexto >= gotindexfrom) {
                double X0 = gotindexfrom * XNominalIncrement + XNominalMin;
                // no memory kind holds more than the int range of samples
                uint32_t count = std::min<uint32_t>(gotindexto - gotindexfrom + 1, std::numeric_limits<int>::max());
                DrawYt(Canvas, X0, dataptr, static_cast<int>(count), mydatatype);
            }
            // A window that does not move on would repeat for ever.
            if (!havemoredata || gotindexto <= needindexfrom) break;
            needindexfrom = gotindexto;
        }
    });
    return true;
}

void THVKSurface::DrawLineMarkers(TCanvas* Canvas) {
    Canvas->Font()->Assign(MarkerFont.get());
    UnderDataLock(*this, [&] {
        const int th = Canvas->TextHeight("0789,");
        const int r = static_cast<int>(Round(th * 0.1));
        for (uint32_t p : LineMarkerPositions) {
            Canvas->Brush()->SetColor(clBlack);
            Canvas->Brush()->SetStyle(bsSolid);
            if (!OnNeedData) continue;
            const void* xptr = nullptr;
            uint32_t xfrom = 0, xto = 0;
            int xtype = 0;
            bool more = false;
            const bool pairs = !YtData && OnNeedXData;
            if (pairs) {
                OnNeedXData(this, p, p, xptr, xfrom, xto, xtype, more);
                if (!xptr || xfrom != p) continue;
            }
            const void* yptr = nullptr;
            uint32_t yfrom = 0, yto = 0;
            int ytype = 0;
            OnNeedData(this, p, p, yptr, yfrom, yto, ytype, more);
            if (!yptr || yfrom != p) continue;
            const int y = YValToYKoo(ConvertValueToDouble(yptr, ytype));
            const int x = pairs ? XValToXKoo(ConvertValueToDouble(xptr, xtype))
                                : XValToXKoo(yfrom * XNominalIncrement + XNominalMin);
            Canvas->Ellipse(x - r, y - r, x + r, y + r);
            Canvas->Brush()->SetStyle(bsClear);
            Canvas->TextOut(x, y - th, IntToStr(OwnLabel ? LabelNumber : LineNumber + 1));
        }
    });
}

void THVKSurface::DrawYt(TCanvas* Canvas, double X0, const void* Data, int Count, int DataType) {
    if (DrawStyle != hvkdsLine) {
        DrawYtSymbols(Canvas, X0, Data, Count, DataType);
        return;
    }
    const bool dense = 2.0 * (DrawRect.Right - DrawRect.Left) < (XCurrentMax - XCurrentMin) / XNominalIncrement;
    switch (GridScale) {
    case hvkgsLinLin:
        dense ? DrawYtLinLinMinMax(Canvas, X0, Data, Count, DataType) : DrawYtLinLin(Canvas, X0, Data, Count, DataType);
        break;
    case hvkgsLinLog:
    case hvkgsLindB:
        dense ? DrawYtLinLogMinMax(Canvas, X0, Data, Count, DataType) : DrawYtLinLog(Canvas, X0, Data, Count, DataType);
        break;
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
    x0 = X0 * s.XScale / s.XNominalIncrement + s.XOffset;
    if (!std::isfinite(x0)) return false;
    return LimitIndexes(std::trunc((s.DrawRect.Left - x0) / s.XScale),
                        std::trunc((s.DrawRect.Right - x0) / s.XScale) + 1.0, Count, first, last);
}

// The row of the linear-y families: beyond +-limit the bound, NaN the lower bound.
struct TLinearRow {
    double scale, offset;
    int limit;
    int operator()(double v) const { return TruncClamp(v * scale + offset, -limit, limit, -limit); }
};

struct TLogRow {
    const THVKSurface* s;
    int operator()(double v) const { return s->Y2Log(v); }
};
}  // namespace

template <class T, class Row>
void THVKSurface::LinPoints(TCanvas* Canvas, double X0, const T* Data, int Count, const Row& row) {
    double x0;
    int first, last;
    if (!LinearSetup(*this, X0, Count, x0, first, last)) return;
    TPointGatherer points(Canvas, *this);
    for (int i = first; i <= last; ++i) {
        double col = std::trunc(x0 + i * XScale);
        if (!IsIntColumn(col)) break;  // the gathered points are still drawn
        points.Add(static_cast<int>(col), row(static_cast<double>(Data[i])));
    }
    points.Finish(*this, false);
}

template <class T, class Row>
void THVKSurface::LinMinMax(TCanvas* Canvas, double X0, const T* Data, int Count, const Row& row) {
    double x0;
    int first, last;
    if (!LinearSetup(*this, X0, Count, x0, first, last)) return;
    const double xs = XScale;
    TPointGatherer points(Canvas, *this);
    ReduceColumns(points, Data, first, last, [x0, xs](int i) { return std::trunc(x0 + i * xs); }, row);
    points.Finish(*this, true);
}

template <class T, class Row>
void THVKSurface::LogMinMax(TCanvas* Canvas, double X0, const T* Data, int Count, const Row& row) {
    const double inc = XNominalIncrement;
    if (!IsUsableFactor(XLogScale) || !std::isfinite(XLogOffset) || !IsUsableFactor(inc) || Count <= 0) return;
    auto x = [X0, inc](double i) { return X0 + i * inc; };
    double f = std::trunc((std::exp((DrawRect.Left - XLogOffset) / XLogScale) - X0) / inc);
    double l = std::trunc((std::exp((DrawRect.Right - XLogOffset) / XLogScale) - X0) / inc) + 2.0;
    if (std::isnan(f) || std::isnan(l)) return;
    // Limited to just outside the chunk first, which leaves the result of the limits below unchanged.
    f = std::clamp(f, -1.0, double(Count));
    l = std::clamp(l, -1.0, double(Count));
    // Samples at x <= 0 have no place on a logarithmic axis: first moves to the first one above 0.
    if (x(f) <= 0.0 && f < l) {
        if (inc > 0.0 && x(l) > 0.0) {
            double lo = f, hi = l;  // x(lo) <= 0 < x(hi)
            while (hi - lo > 1.0) {
                double mid = std::floor((lo + hi) / 2.0);
                (x(mid) > 0.0 ? hi : lo) = mid;
            }
            f = hi;
        } else {
            f = l;
        }
    }
    int first, last;
    if (!LimitIndexes(f, l, Count, first, last)) return;
    const double ls = XLogScale, lo = XLogOffset;
    TPointGatherer points(Canvas, *this);
    ReduceColumns(points, Data, first, last, [&](int i) { return std::trunc(std::log(x(i)) * ls + lo); }, row);
    points.Finish(*this, true);
}

template <class T>
void THVKSurface::PushBlock(TCanvas* Canvas, double X0, const T* Data, uint32_t Count) {
    TRect R{DrawRect.Left + 1, DrawRect.Top + 1, DrawRect.Right - 1, DrawRect.Bottom - 1};
    R = IntersectRect(R, Canvas->ClipRect());
    if (R.IsEmpty()) return;
    SetPenAndClip(Canvas, R, LineColor, LineWidth);
    LinPoints(Canvas, X0, Data, static_cast<int>(std::min<uint32_t>(Count, std::numeric_limits<int>::max())),
              TLinearRow{YScale, YOffset, CPlainRowLimit});
}

void THVKSurface::AddData(TCanvas* Canvas, double X0, const float* Data, uint32_t Count) { PushBlock(Canvas, X0, Data, Count); }
void THVKSurface::AddData(TCanvas* Canvas, double X0, const double* Data, uint32_t Count) { PushBlock(Canvas, X0, Data, Count); }
void THVKSurface::AddData(TCanvas* Canvas, double X0, const long double* Data, uint32_t Count) { PushBlock(Canvas, X0, Data, Count); }
void THVKSurface::AddData(TCanvas* Canvas, double X0, const int32_t* Data, uint32_t Count) { PushBlock(Canvas, X0, Data, Count); }
void THVKSurface::AddData(TCanvas* Canvas, double X0, const int16_t* Data, uint32_t Count) { PushBlock(Canvas, X0, Data, Count); }

void THVKSurface::DrawYtLinLin(TCanvas* Canvas, double X0, const void* Data, int Count, int DataType) {
    TLinearRow row{YScale, YOffset, CPlainRowLimit};
    HVKWithElementType(DataType, [&]<class T>() { LinPoints(Canvas, X0, static_cast<const T*>(Data), Count, row); });
}

void THVKSurface::DrawYtLinLinMinMax(TCanvas* Canvas, double X0, const void* Data, int Count, int DataType) {
    if (!IsUsableFactor(YScale)) return;  // the bound rows cannot be computed
    TLinearRow row{YScale, YOffset, CMinMaxRowLimit};
    HVKWithElementType(DataType, [&]<class T>() { LinMinMax(Canvas, X0, static_cast<const T*>(Data), Count, row); });
}

void THVKSurface::DrawYtLinLog(TCanvas* Canvas, double X0, const void* Data, int Count, int DataType) {
    TLogRow row{this};
    HVKWithElementType(DataType, [&]<class T>() { LinPoints(Canvas, X0, static_cast<const T*>(Data), Count, row); });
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
