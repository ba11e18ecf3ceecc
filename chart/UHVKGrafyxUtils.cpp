#include "chart/UHVKGrafyxUtils.h"

#include <algorithm>
#include <cmath>

#include "platform/core/debugout.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/canvas.h"

namespace {
constexpr double CLogFloor = 1e-30;
constexpr int CCoordinateLimit = 2000000;
// Lines of a grid direction drawn one by one: more would only come from a gap far too small for
// the range, and each would be drawn on the same few pixels.
constexpr int CUnbufferedLineLimit = 100000;
constexpr int CGridBufferLines = 250;
}  // namespace

double SaverLog10(double X) {
    if (X <= CLogFloor) X = CLogFloor;
    return std::log10(X);
}

void GrafyxDebugOutputString(const std::string& Text) { OutputDebugString(Text); }

// ---------------------------------------------------------------------------------------------
// Shared mappings and steps

int HVKLogPixel(double Value, double Scale, double Offset, int FailValue) {
    if (Value <= CLogFloor) Value = CLogFloor;
    const double w = std::log(Value) * Scale + Offset;
    if (!std::isfinite(w) || std::fabs(w) >= 9.2e18) return FailValue;
    return TruncClamp(w, -HVKLogPixelLimit, HVKLogPixelLimit, FailValue);
}

bool HVKLogMapping(double Min, double Max, double Pixels, double Origin, double& Scale, double& Offset) {
    if (!(Min > 0.0 && Max > 0.0)) return false;
    const double l1 = std::log(Min), l2 = std::log(Max);
    if (l1 == l2) return false;
    Scale = Pixels / (l2 - l1);
    Offset = Origin - l1 * Scale;
    return true;
}

bool HVKIsLogX(THVKGridScale Scale) { return Scale == hvkgsLogLin || Scale == hvkgsLogLog || Scale == hvkgsLogdB; }

bool HVKIsLinY(THVKGridScale Scale) { return Scale == hvkgsLinLin || Scale == hvkgsLogLin; }

double HVKLinearOffset(int Left, double Min, double Scale) { return Left - std::trunc(Min * Scale); }

int HVKPixel(double Value) { return TruncClamp(Value, -CCoordinateLimit, CCoordinateLimit, -CCoordinateLimit); }

double HVKStepAbove(double Raw) {
    const double p = std::pow(10.0, Floor(SaverLog10(Raw)));
    const double m = std::trunc(Raw / p);
    return (m < 2.0 ? 2.0 : m < 5.0 ? 5.0 : 10.0) * p;
}

void HVKDivideDecade(int& N, int& Divisions, int& Shift) {
    switch (N) {
    case 0:
        Divisions = 1;
        Shift = 0;
        N = 1;
        break;
    case 1:
    case 5:
        Divisions = 10;
        Shift = 1;
        break;
    case 2:
        Divisions = 8;
        Shift = 2;
        break;
    case 3:
        Divisions = 6;
        Shift = 1;
        break;
    case 4:
        Divisions = 8;
        Shift = 1;
        break;
    default:
        Divisions = N;
        Shift = 0;
        break;
    }
}

bool HVKdBStep(double Span, int& E, int& N, int& Shift, double& Step) {
    if (!(Span > 0.0) || !std::isfinite(Span)) return false;
    E = Floor(SaverLog10(Span));
    const double p = std::pow(10.0, E);
    N = static_cast<int>(Round(Span / p));
    int divisions = 1;
    HVKDivideDecade(N, divisions, Shift);
    Step = p * N / divisions;
    return true;
}

std::string HVKDecimalPicture(int Decimals) {
    return FixedDecimalsPicture(Decimals);
}

std::string HVKEngUnitString(int Decade) {
    switch (Decade) {
    case 0: return "";
    case 3: return "k";
    case 6: return "M";
    case 9: return "G";
    case 12: return "T";
    case 15: return "P";
    case -3: return "m";
    case -6: return "\u00b5";
    case -9: return "n";
    case -12: return "p";
    case -15: return "f";
    case -18: return "a";
    default: return "x";
    }
}

std::string HVKEngMultiplier(int Decade) {
    const int e3 = 3 * (Decade >= 0 ? Decade / 3 : -((-Decade + 2) / 3));
    return IntToStr(Round(std::pow(10.0, Decade - e3))) + HVKEngUnitString(e3);
}

double HVKEngFactor(bool UseEngineeringUnits, int Decade) {
    return UseEngineeringUnits ? std::pow(10.0, -Decade) : 1.0;
}

std::string HVKEngPrefix(bool UseEngineeringUnits, int Decade) {
    return UseEngineeringUnits ? HVKEngUnitString(Decade) : std::string();
}

std::string HVKAxisLabel(const std::string& Picture, const std::string& Prefix, double Value) {
    std::string number = FormatFloat(Picture, Value);
    if (number.find_first_of("123456789") != std::string::npos) return number + Prefix;
    if (!number.empty() && number[0] == '-') number.erase(0, 1);
    return number;
}

void HVKSetAxisPen(TCanvas* Canvas, TColor Color) {
    TPen* pen = Canvas->Pen();
    pen->SetColor(Color);
    pen->SetStyle(psSolid);
    pen->SetMode(pmCopy);
    pen->SetWidth(1);
}

void HVKForLogDecades(double Min, double Max, const std::function<void(int, int, double)>& visit) {
    if (!(Min > 0.0) || !std::isfinite(Max) || !(Max > Min)) return;
    const int d2 = Floor(SaverLog10(Max));
    const int d1 = Floor(SaverLog10(Min));
    // A leading digit computed from a rounded logarithm may come out as 10 (or 0) at a decade's edge.
    const int top = TruncClamp(Max / std::pow(10.0, d2), 0, 10, 0);
    const int bottom = TruncClamp(Min / std::pow(10.0, d1), 1, 9, 1);
    for (int d = d2; d >= d1; --d) {
        const double p = std::pow(10.0, d);
        const int hi = d == d2 ? top : 9;
        const int lo = d == d1 ? bottom : 1;
        for (int i = hi; i >= lo; --i) {
            const double value = i * p;
            if (value >= Min) visit(d, i, value);
        }
    }
}

namespace {
// Trunc of a quotient that should be whole but carries the rounding of its operands (3 / 0.1 is
// 29.999999999999996): a value within 1e-9 of a whole number counts as that number.
double SnappedTrunc(double q) {
    const double whole = std::nearbyint(q);
    return std::fabs(q - whole) <= 1e-9 * std::max(1.0, std::fabs(q)) ? whole : std::trunc(q);
}
}  // namespace

void HVKForSpanValues(double Min, double Max, const std::function<void(double)>& visit) {
    const double s = Max - Min;
    if (!(s > 0.0) || !std::isfinite(s)) return;
    double step = std::pow(10.0, Floor(SaverLog10(s)));
    int n = static_cast<int>(Round(s / step));
    if (n < 3) {
        step /= 10.0;
        n *= 10;
    }
    const double top = SnappedTrunc(Max / step);
    for (int k = 0; k <= n; ++k) {
        const double value = (top - k) * step;
        if (value < Min) return;
        visit(value);
    }
}

void HVKFordBValues(double D1, double D2, int E, int Shift, double Step, const std::function<bool(double)>& visit) {
    const double p = std::pow(10.0, E - Shift);
    // Values are whole multiples m x Step; a multiple too large to step down from ends the walk.
    double m = SnappedTrunc(SnappedTrunc(D2 / p) * p / Step);
    while (m * Step > D2) {
        if (m - 1.0 == m) return;
        m -= 1.0;
    }
    for (; m * Step >= D1; m -= 1.0) {
        if (!visit(m * Step)) return;
        if (m - 1.0 == m) return;
    }
}

bool THVKLineBatch::Add(TPoint From, TPoint To) {
    if (FLimit >= 0 && Count() >= FLimit) return false;
    FPoints.push_back(From);
    FPoints.push_back(To);
    FCounts.push_back(2);
    return true;
}

void THVKLineBatch::Draw(TCanvas* Canvas) const {
    if (!FCounts.empty()) Canvas->PolyPolyline(FPoints.data(), FCounts.data(), Count());
}

bool THVKZoomMemory::ZoomTo(double& AxisMin, double& AxisMax, double Min, double Max) {
    if (Min == Max) return false;
    if (!Zoomed) {
        UnzoomedMin = AxisMin;
        UnzoomedMax = AxisMax;
        Zoomed = true;
    }
    if ((UnzoomedMax - UnzoomedMin) / (Max - Min) > 1000000.0) return false;
    AxisMin = Min;
    AxisMax = Max;
    return true;
}

bool THVKZoomMemory::UnZoom(double& AxisMin, double& AxisMax) {
    if (!Zoomed) return false;
    AxisMin = UnzoomedMin;
    AxisMax = UnzoomedMax;
    Zoomed = false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Legend

THVKLegend::THVKLegend() : Font(std::make_unique<TFont>()) { Font->SetName("Arial"); }

THVKLegend::~THVKLegend() = default;

void THVKLegend::Clear() { Entries.clear(); }

int THVKLegend::LegendCreate(const std::string& Name, int Value, TColor Color, TPenStyle PenStyle) {
    Entries.push_back(std::make_unique<THVKLegendElement>(Name, Value, Color, PenStyle));
    return LegendCount() - 1;
}

THVKLegendElement* THVKLegend::LegendGet(int Index) const {
    return Index >= 0 && Index < LegendCount() ? Entries[static_cast<size_t>(Index)].get() : nullptr;
}

void THVKLegend::DoChanged() {
    Changed = true;
    if (OnChanged) OnChanged(this);
}

void THVKLegend::Resize(const TRect& Rect) {
    BoundingRect = Rect;
    DoChanged();
}

void THVKLegend::SetFont(const TFont* Value) {
    Font->Assign(Value);
    DoChanged();
}

void THVKLegend::SetLegendStyle(THVKLegendStyle Value) {
    LegendStyle = Value;
    DoChanged();
}

void THVKLegend::SetLineLength(float Value) {
    LineLength = Value;
    DoChanged();
}

void THVKLegend::SetExtraSpace(float Value) {
    ExtraSpace = Value;
    DoChanged();
}

std::string THVKLegend::MeasuredText(int Index) const {
    return IntToStr(Index + 1) + ": " + Entries[static_cast<size_t>(Index)]->Name;
}

int THVKLegend::Indent(int W0) const { return RoundClamp((LineLength + 2.0) * W0, -CCoordinateLimit, CCoordinateLimit, 0); }

template <class Visit>
int THVKLegend::ForHorizontalPlaces(TCanvas* Canvas, int W0, Visit&& visit) const {
    const int indent = Indent(W0);
    int x = BoundingRect.Left;
    int row = 0;
    for (int i = 0; i < LegendCount(); ++i) {
        const int width = Canvas->TextWidth(MeasuredText(i)) + indent;
        if (x + width > BoundingRect.Right) {
            ++row;
            x = BoundingRect.Left;
        }
        visit(i, x, row);
        x += width;
    }
    return row + 1;
}

int THVKLegend::GetNeededHeight(TCanvas* Canvas) {
    Canvas->Font()->Assign(Font.get());
    const int h = Canvas->TextHeight("0789.,");
    const int extra = RoundClamp(ExtraSpace * 2.0 * h, -CCoordinateLimit, CCoordinateLimit, 0);
    if (LegendStyle == hvklsVertical) return extra + h * LegendCount();
    return extra + h * ForHorizontalPlaces(Canvas, Canvas->TextWidth("0"), [](int, int, int) {});
}

int THVKLegend::GetNeededWidth(TCanvas* Canvas) {
    if (LegendStyle == hvklsHorizontal) return BoundingRect.Right - BoundingRect.Left;
    int widest = 0;
    for (int i = 0; i < LegendCount(); ++i) widest = std::max(widest, Canvas->TextWidth(MeasuredText(i)));
    return widest + RoundClamp((LineLength + 3.0) * Canvas->TextWidth("0"), -CCoordinateLimit, CCoordinateLimit, 0);
}

void THVKLegend::Redraw(TCanvas* Canvas) {
    Canvas->Brush()->SetColor(ForceBlackAndWhite || IsPrinting ? clWhite : clBtnFace);
    Canvas->Font()->Assign(Font.get());
    const int h = Canvas->TextHeight("0789.,");
    const int w0 = Canvas->TextWidth("0");
    const int indent = Indent(w0);
    const int lineLength = RoundClamp(w0 * LineLength, -CCoordinateLimit, CCoordinateLimit, 0);
    const int firstTop = BoundingRect.Top + RoundClamp(h * ExtraSpace, -CCoordinateLimit, CCoordinateLimit, 0);
    auto drawEntry = [&](int i, int x, int y) {
        const THVKLegendElement& e = *Entries[static_cast<size_t>(i)];
        TPen* pen = Canvas->Pen();
        pen->SetColor(ForceBlackAndWhite ? clBlack : e.Color);
        pen->SetStyle(e.PenStyle);
        pen->SetWidth(0);
        Canvas->MoveTo(x + w0, y + h / 2);
        Canvas->LineTo(x + w0 + lineLength, y + h / 2);
        Canvas->SetBkMode(bkTransparent);
        const std::string number = i == 0 ? std::string("X") : IntToStr(i + LegendBase - 1);
        Canvas->TextOut(x + indent, y, number + ": " + e.Name);
    };
    if (LegendStyle == hvklsVertical) {
        for (int i = 0; i < LegendCount(); ++i) drawEntry(i, BoundingRect.Left, firstTop + i * h);
    } else {
        ForHorizontalPlaces(Canvas, w0, [&](int i, int x, int row) { drawEntry(i, x, firstTop + row * h); });
    }
    Canvas->Pen()->SetStyle(psSolid);
}

// ---------------------------------------------------------------------------------------------
// Grid

void THVKGrid::Resize(const TRect& Rect) {
    BoundingRect = Rect;
    Changed();
}

void THVKGrid::SetGridColor(TColor Value) {
    GridColor = Value;
    Changed();
}

void THVKGrid::SetGridLineStyle(TPenStyle Value) {
    GridLineStyle = Value;
    Changed();
}

void THVKGrid::SetGridLineWidth(int Value) {
    GridLineWidth = Value;
    Changed();
}

void THVKGrid::SetGridScale(THVKGridScale Value) {
    GridScale = Value;
    Changed();
}

void THVKGrid::SetGridVisibility(THVKGridVisibility Value) {
    GridVisibility = Value;
    Changed();
}

void THVKGrid::SetXMin(double Value) {
    XMin = Value;
    Changed();
}

void THVKGrid::SetXMax(double Value) {
    XMax = Value;
    Changed();
}

void THVKGrid::SetXGap(double Value) {
    XGap = Value;
    Changed();
}

void THVKGrid::SetYMin(double Value) {
    YMin = Value;
    Changed();
}

void THVKGrid::SetYMax(double Value) {
    YMax = Value;
    Changed();
}

void THVKGrid::SetYGap(double Value) {
    YGap = Value;
    Changed();
}

void THVKGrid::Changed() {
    if (HVKIsLogX(GridScale)) {
        CalcXScaleLog();
    } else {
        CalcXScaleLin();
    }
    if (HVKIsLinY(GridScale)) {
        CalcYScaleLin();
    } else {
        CalcYScaleLog();
    }
}

void THVKGrid::CalcXScaleLin() {
    if (XMax == XMin) return;
    XScale = (BoundingRect.Right - BoundingRect.Left + 1.0) / (XMax - XMin);
    XOffset = HVKLinearOffset(BoundingRect.Left, XMin, XScale);
}

void THVKGrid::CalcYScaleLin() {
    if (YMax == YMin) return;
    YScale = (BoundingRect.Top - BoundingRect.Bottom) / (YMax - YMin);
    YOffset = BoundingRect.Bottom - YMin * YScale;
}

void THVKGrid::CalcXScaleLog() {
    HVKLogMapping(XMin, XMax, BoundingRect.Right - BoundingRect.Left, BoundingRect.Left, XScale, XOffset);
}

void THVKGrid::CalcYScaleLog() {
    HVKLogMapping(YMin, YMax, BoundingRect.Top - BoundingRect.Bottom, BoundingRect.Bottom, YScale, YOffset);
}

int THVKGrid::X2Log(double Value) const { return HVKLogPixel(Value, XScale, XOffset, 0); }

int THVKGrid::Y2Log(double Value) const { return HVKLogPixel(Value, YScale, YOffset, 0); }

void THVKGrid::Redraw(TCanvas* Canvas) {
    TPen* pen = Canvas->Pen();
    pen->SetColor(GridColor);
    pen->SetStyle(GridLineStyle);
    pen->SetMode(pmCopy);
    pen->SetWidth(IsPrinting ? PrintGridLineWidth : GridLineWidth);
    Canvas->Brush()->SetStyle(bsClear);
    switch (GridScale) {
    case hvkgsLinLin: DrawLinLin(Canvas); break;
    case hvkgsLinLog: DrawLinLog(Canvas); break;
    case hvkgsLogLin: DrawLogLin(Canvas); break;
    case hvkgsLogLog: DrawLogLog(Canvas); break;
    case hvkgsLindB: DrawLindB(Canvas); break;
    case hvkgsLogdB: DrawLogdB(Canvas); break;
    }
}

namespace {
// The values of a linear direction: from the first multiple of Gap at or after Min while not
// above Max; over a reversed range (Min >= Max, when allowed) with a negative gap while not below
// Max. Needs a finite gap of the walk's sign; visit returns false to stop.
void LinearValues(double Min, double Max, double Gap, bool Reversible, const std::function<bool(double)>& visit) {
    const bool reversed = Reversible && Min >= Max;
    if (!std::isfinite(Gap) || !(reversed ? Gap < 0.0 : Gap > 0.0)) return;
    const double s = reversed ? -1.0 : 1.0;
    double value = std::trunc(Min / Gap) * Gap;
    if (s * value < s * Min) value += Gap;
    while (reversed ? value >= Max : value <= Max) {
        if (!visit(value)) return;
        const double next = value + Gap;
        if (next == value) return;
        value = next;
    }
}

// The values of a logarithmic direction over at least one decade, or over any range when
// DigitsOnly: the digits 1 to 9 of each decade from the leading digit of Min, below Max.
void DigitValues(double Min, double Max, const std::function<void(double)>& visit) {
    int decade = Floor(SaverLog10(Min));
    int digit = TruncClamp(Min / std::pow(10.0, decade), 1, 9, 1);
    for (;;) {
        const double value = digit * std::pow(10.0, decade);
        if (!(value < Max)) return;
        if (value >= Min) visit(value);
        if (++digit > 9) {
            digit = 1;
            ++decade;
        }
    }
}

void LogValues(double Min, double Max, bool DigitsOnly, const std::function<void(double)>& visit) {
    if (!(Min > 0.0) || !(Max > Min) || !std::isfinite(Max)) return;
    if (DigitsOnly || SaverLog10(Max) - SaverLog10(Min) >= 1.0) {
        DigitValues(Min, Max, visit);
    } else {
        HVKForSpanValues(Min, Max, visit);
    }
}

}  // namespace

bool THVKGrid::VerticalLine(TCanvas* Canvas, int X, THVKLineBatch* Batch) const {
    return Line(Canvas, TPoint{X, BoundingRect.Top}, TPoint{X, BoundingRect.Bottom}, Batch);
}

bool THVKGrid::HorizontalLine(TCanvas* Canvas, int Y, THVKLineBatch* Batch) const {
    return Line(Canvas, TPoint{BoundingRect.Left, Y}, TPoint{BoundingRect.Right, Y}, Batch);
}

bool THVKGrid::Line(TCanvas* Canvas, TPoint From, TPoint To, THVKLineBatch* Batch) const {
    if (Batch) return Batch->Add(From, To);
    Canvas->MoveTo(From.X, From.Y);
    Canvas->LineTo(To.X, To.Y);
    return true;
}

void THVKGrid::LinearX(TCanvas* Canvas, THVKLineBatch* Batch, bool Reversible) const {
    if (!Vertical()) return;
    int lines = 0;
    LinearValues(XMin, XMax, XGap, Reversible, [&](double v) {
        if (!Batch && ++lines > CUnbufferedLineLimit) return false;
        return VerticalLine(Canvas, HVKPixel(v * XScale + XOffset), Batch);
    });
}

void THVKGrid::LinearY(TCanvas* Canvas, THVKLineBatch* Batch, bool Reversible) const {
    if (!Horizontal()) return;
    int lines = 0;
    LinearValues(YMin, YMax, YGap, Reversible, [&](double v) {
        if (!Batch && ++lines > CUnbufferedLineLimit) return false;
        return HorizontalLine(Canvas, HVKPixel(v * YScale + YOffset), Batch);
    });
}

void THVKGrid::LogX(TCanvas* Canvas, bool DigitsOnly) const {
    if (!Vertical()) return;
    LogValues(XMin, XMax, DigitsOnly, [&](double v) { VerticalLine(Canvas, X2Log(v), nullptr); });
}

void THVKGrid::LogY(TCanvas* Canvas, bool DigitsOnly) const {
    if (!Horizontal()) return;
    LogValues(YMin, YMax, DigitsOnly, [&](double v) { HorizontalLine(Canvas, Y2Log(v), nullptr); });
}

void THVKGrid::DBY(TCanvas* Canvas, THVKLineBatch& Batch, bool HalfStep) const {
    if (!Horizontal() || dBReference == 0.0) return;
    const double d1 = dBScale * SaverLog10(YMin / dBReference);
    const double d2 = dBScale * SaverLog10(YMax / dBReference);
    int e = 0, n = 0, shift = 0;
    double step = 0.0;
    if (!HVKdBStep(d2 - d1, e, n, shift, step)) return;
    if (HalfStep) step /= 2.0;
    HVKFordBValues(d1, d2, e, shift, step, [&](double v) {
        return HorizontalLine(Canvas, Y2Log(dBReference * std::pow(10.0, v / dBScale)), &Batch);
    });
}

void THVKGrid::DrawLinLin(TCanvas* Canvas) {
    THVKLineBatch batch(CGridBufferLines);
    LinearX(Canvas, &batch, true);
    LinearY(Canvas, &batch, true);
    batch.Draw(Canvas);
}

void THVKGrid::DrawLinLog(TCanvas* Canvas) {
    LinearX(Canvas, nullptr, false);
    LogY(Canvas, true);
}

void THVKGrid::DrawLogLin(TCanvas* Canvas) {
    LogX(Canvas, false);
    LinearY(Canvas, nullptr, false);
}

void THVKGrid::DrawLogLog(TCanvas* Canvas) {
    LogX(Canvas, false);
    LogY(Canvas, false);
}

void THVKGrid::DrawLindB(TCanvas* Canvas) {
    THVKLineBatch batch(CGridBufferLines);
    LinearX(Canvas, &batch, false);
    DBY(Canvas, batch, false);
    batch.Draw(Canvas);
}

void THVKGrid::DrawLogdB(TCanvas* Canvas) {
    if (XMax < XMin) return;
    LogX(Canvas, false);
    THVKLineBatch batch(CGridBufferLines);
    DBY(Canvas, batch, true);
    batch.Draw(Canvas);
}
