#include "signal/xqmeterInt.h"

#include <cmath>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/stream/filer.h"
#include "signal/xqGaugeUtils.h"
#include "signal/xqVersion.h"

namespace {

constexpr double Radians = M_PI / 180;

}  // namespace

TXqMeterInt::TXqMeterInt(TComponent* AOwner) : TCustomPanel(AOwner) {
    ControlStyle.Include(csOpaque);
    CalcPolygons();
    SetWidth(133);
    SetHeight(133);
    FBitmap = std::make_unique<TBitmap>();
    FBitmap->SetSize(Width(), Height());
}

TXqMeterInt::~TXqMeterInt() = default;

std::string TXqMeterInt::Version() const { return XqVersionText; }

std::string TXqMeterInt::Copyright() const { return XqCopyrightText; }

void TXqMeterInt::Report(int Code) {
    if (OnRangeCheck && Code != FLastRange) {
        FLastRange = Code;
        OnRangeCheck(this, Code);
    }
}

void TXqMeterInt::ClampNeedleHigh() {
    const double high = FValueMax + Overshoot();
    if (FNeedleValue > high) {
        FNeedleValue = high;
        Report(-2);
    }
}

void TXqMeterInt::ClampNeedleLow() {
    const double low = FValueMin - Overshoot();
    if (FNeedleValue < low) {
        FNeedleValue = low;
        Report(-1);
    }
}

void TXqMeterInt::SetValue(double Value) {
    if (Value == FValue || std::isnan(Value)) {
        return;
    }
    FValue = Value;
    const double needle = XqLimit(Value, FValueMin - Overshoot(), FValueMax + Overshoot());
    if (needle != FNeedleValue) {
        MoveNeedle(needle);
    }
    if (!OnRangeCheck) {
        return;
    }
    int code = 0;
    if (FValue < FValueMin) {
        code = -1;
    } else if (FValue > FValueMax) {
        code = -2;
    } else {
        for (int i = 0; i < FRangeNumber; ++i) {
            const double start = i == 0 ? FValueMin : FRanges[static_cast<size_t>(i - 1)].Limit;
            const TRange& range = FRanges[static_cast<size_t>(i)];
            if (range.Check && FNeedleValue >= start && FValue <= range.Limit) {
                code = i + 1;
                break;
            }
        }
    }
    Report(code);
}

void TXqMeterInt::SetValueMax(double Value) {
    if (std::isnan(Value) || !XqStore(FValueMax, Value)) {
        return;
    }
    if (!(Value > FValueMin)) {
        FValueMin = Value - 1;
    }
    ClampNeedleHigh();
    ClampNeedleLow();
    CheckLimits();
    Layout();
    if (!FScaleUnusable) {
        Invalidate();
    }
}

void TXqMeterInt::SetValueMin(double Value) {
    if (std::isnan(Value) || !XqStore(FValueMin, Value)) {
        return;
    }
    if (!(Value < FValueMax)) {
        FValueMax = Value + 1;
    }
    ClampNeedleLow();
    ClampNeedleHigh();
    CheckLimits();
    Layout();
    Invalidate();
}

void TXqMeterInt::SetMeterAngle1(double Value) {
    if (Value < FMeterAngle2 && Value >= -360 && Value <= 360 && XqStore(FMeterAngle1, Value)) {
        Layout();
        Invalidate();
    }
}

void TXqMeterInt::SetMeterAngle2(double Value) {
    if (Value > FMeterAngle1 && Value >= -360 && Value <= 360 && XqStore(FMeterAngle2, Value)) {
        Layout();
        Invalidate();
    }
}

void TXqMeterInt::SetValueGap(double Value) {
    if (Value > 0 && XqStore(FValueGap, Value)) {
        Layout();
        Invalidate();
    }
}

void TXqMeterInt::SetIndicatorScale(int Value) {
    if (XqStore(FIndicatorScale, std::clamp(Value, 0, 200))) Invalidate();
}

void TXqMeterInt::SetMeterScaleWidth(int Value) {
    if (XqStore(FMeterScaleWidth, std::clamp(Value, 0, 100))) {
        Layout();
        Invalidate();
    }
}

void TXqMeterInt::SetMeterScale(int Value) {
    if (XqStore(FMeterScale, std::clamp(Value, 50, 210))) {
        Layout();
        Invalidate();
    }
}

void TXqMeterInt::SetMeterShiftX(int Value) {
    if (XqStore(FMeterShiftX, std::clamp(Value, -60, 60))) {
        Layout();
        Invalidate();
    }
}

void TXqMeterInt::SetMeterShiftY(int Value) {
    if (XqStore(FMeterShiftY, std::clamp(Value, -60, 60))) {
        Layout();
        Invalidate();
    }
}

void TXqMeterInt::SetValueDecimals(int Value) {
    if (XqStore(FValueDecimals, Value)) {
        Layout();
        Invalidate();
    }
}

void TXqMeterInt::SetTickStyle(TXqTickStyle Value) {
    if (XqStore(FTickStyle, Value)) {
        Layout();
        Invalidate();
    }
}

void TXqMeterInt::SetLabelingStyle(xqmeterInt::TXqLabelingStyle Value) {
    if (XqStore(FLabelingStyle, Value)) {
        CalcLabel();
        CalcPolygons();
        CalcLabel();
        Invalidate();
    }
}

void TXqMeterInt::SetLegendPosition(TXqLegendPosition Value) {
    if (XqStore(FLegendPosition, Value)) {
        CalcLabel();
        Invalidate();
    }
}

void TXqMeterInt::SetLegend1(const std::string& Value) {
    if (XqStore(FLegend1, Value)) {
        CalcLabel();
        Invalidate();
    }
}

void TXqMeterInt::SetLegend2(const std::string& Value) {
    if (XqStore(FLegend2, Value)) {
        CalcLabel();
        Invalidate();
    }
}

void TXqMeterInt::SetBevelOuterWidth(int Value) {
    // The radii follow the frame's width, so the ticks and labels are laid out again with the band.
    if (Value >= 0 && XqStore(FBevelOuterWidth, Value)) {
        Layout();
        Invalidate();
    }
}

void TXqMeterInt::SetReduceFlicker(bool Value) {
    if (XqStore(FReduceFlicker, Value)) Invalidate();
}

void TXqMeterInt::SetIndicatorStyle(TXqIndicatorStyle Value) {
    if (XqStore(FIndicatorStyle, Value)) Invalidate();
}

void TXqMeterInt::SetIndicatorColor(TColor Value) {
    if (XqStore(FIndicatorColor, Value)) Invalidate();
}

void TXqMeterInt::SetRangeNumber(int Value) {
    if (Value < 1 || Value > MaxRanges || !XqStore(FRangeNumber, Value)) {
        return;
    }
    CheckLimits();
    CalcPolygons();
    Invalidate();
}

void TXqMeterInt::SetRangeCurrent(int Value) {
    if (Value >= 1 && Value <= MaxRanges && XqStore(FRangeCurrent, Value)) {
        Invalidate();
    }
}

bool TXqMeterInt::RangeAddressable() const { return XqRangeInUse(FRangeCurrent, FRangeNumber); }

double TXqMeterInt::GetRangeLimit() const { return RangeAddressable() ? CurrentRange().Limit : 0; }

void TXqMeterInt::SetRangeLimit(double Value) {
    if (RangeAddressable() && XqStore(CurrentRange().Limit, Value)) {
        CheckLimits();
        CalcPolygons();
        Invalidate();
    }
}

TColor TXqMeterInt::GetRangeColor() const { return RangeAddressable() ? CurrentRange().Color : 0; }

void TXqMeterInt::SetRangeColor(TColor Value) {
    if (RangeAddressable() && XqStore(CurrentRange().Color, Value)) Invalidate();
}

bool TXqMeterInt::GetRangeCheck() const { return RangeAddressable() && CurrentRange().Check; }

void TXqMeterInt::SetRangeCheck(bool Value) {
    if (RangeAddressable() && XqStore(CurrentRange().Check, Value)) Invalidate();
}

void TXqMeterInt::CheckLimits() { XqCheckLimits(FRanges, FRangeNumber, FValueMin, FValueMax); }

// ---- layout

bool TXqMeterInt::ScaleDefined() const { return FValueMax > FValueMin && std::isfinite(FValueMax - FValueMin); }

double TXqMeterInt::Theta(double Value) const {
    return FMeterAngle1 + (FMeterAngle2 - FMeterAngle1) * (Value - FValueMin) / (FValueMax - FValueMin);
}

TPoint TXqMeterInt::Pivot() const { return TPoint{FPivotX, Height() - FPivotBottom}; }

TPoint TXqMeterInt::PolarPoint(double Rho, double Degrees, bool Rounded) const {
    return XqPolarPoint(Rho, Degrees, FPivotX, Height() - FPivotBottom, Rounded);
}

TSize TXqMeterInt::TextSize(const std::string& Text) const { return ScreenTextExtent(Font(), Text); }

void TXqMeterInt::CalcRadii() {
    const double R = FPivotBottom + FMarginV < FPivotX + FMarginH
                         ? (Height() / 2.0 - FBevelOuterWidth - FMarginV) * FMeterScale / 100
                         : (Width() / 2.0 - FBevelOuterWidth - FMarginH) * FMeterScale / 100;
    FOuterRadius = std::max(R, 1.0);
    FInnerRadius = (1 - FMeterScaleWidth / 100.0) * FOuterRadius;
}

void TXqMeterInt::Layout() {
    CalcLabel();
    CalcPolygons();
}

void TXqMeterInt::CalcLabel() {
    const int W = Width();
    const int H = Height();
    FPivotX = XqTruncPx(FMeterShiftX * W / 100.0) + W / 2;
    FPivotBottom = H / 2 - XqTruncPx(FMeterShiftY * H / 100.0);
    if (!ScaleDefined() || !(FValueGap > 0 && std::isfinite(FValueGap))) {
        FScaleUnusable = true;
        return;
    }
    const std::string format = XqCircularLabelFormat(FValueMin, FValueMax, FValueDecimals);
    const double range = FValueMax - FValueMin;
    const double span = FMeterAngle2 - FMeterAngle1;
    const double a =
        std::max(TextSize(FormatFloat(format, FValueMin)).cx, TextSize(FormatFloat(format, FValueMax)).cx) + 10;
    const double b = TextSize("08").cy + 10;
    const int d = XqTruncPx(std::sqrt(a * a + b * b));
    const bool inside = FLabelingStyle == xqmeterInt::labInside;
    int g = 0;
    switch (FLabelingStyle) {
        case xqmeterInt::labNone:
            FMarginH = FMarginV = 5;
            CalcRadii();
            CalcTicks();
            break;
        case xqmeterInt::labInside: {
            FMarginH = FMarginV = 5;
            CalcRadii();
            FLabelRadius = std::trunc(FInnerRadius - d);
            CalcTicks();
            const double A = FLabelRadius * 2 * M_PI * span / 360;
            g = XqTruncPx((A - 1) * FValueGap / range);
            break;
        }
        case xqmeterInt::labOutside: {
            FMarginH = FMarginV = d;
            CalcRadii();
            CalcTicks();
            const double A = FOuterRadius * 2 * M_PI * span / 360;
            g = range * W < FValueGap ? W : XqTruncPx(FValueGap * (A - 1) / range);
            break;
        }
    }
    if (FLabelingStyle != xqmeterInt::labNone) {
        if (g < 1) {
            FScaleUnusable = true;
            return;
        }
        FScaleUnusable = false;
        const double widest = std::fabs(FValueMin) >= std::fabs(FValueMax) ? FValueMin : FValueMax;
        const int k = XqStride(TextSize(FormatFloat(format, widest) + "-").cx, g);
        const double labelStep = k * FValueGap;
        const int n = XqListEntries(range / labelStep);
        XqGrowList(FLabelTexts, FLabelCapacity, n, static_cast<size_t>(n));
        FLabelPositions.resize(FLabelTexts.size());
        const double R = FOuterRadius;
        const double Ri = FInnerRadius;
        // How far the labelled ticks reach towards their label.
        const double labelledEnd = inside ? (FTickStyle == ticHalf ? Ri : FTickStyle == ticFull ? Ri - 5 : Ri - 10)
                                          : (FTickStyle == ticHalf ? R : FTickStyle == ticFull ? R + 5 : R + 8);
        int count = 0;
        const double first = XqFirstTick(FValueMin, FValueGap);
        for (double t = first; t <= FValueMax && count < FLabelCapacity; t += labelStep, ++count) {
            const std::string text = FormatFloat(format, t).substr(0, 20);
            const TSize size = TextSize(text);
            const double e = std::trunc(std::sqrt(double(size.cx) * size.cx + double(size.cy) * size.cy) / 2 + 5);
            const double rho = inside ? Ri - e : R + e;
            const double theta = Theta(t) * Radians;
            FLabelTexts[static_cast<size_t>(count)] = text;
            FLabelPositions[static_cast<size_t>(count)] =
                TPoint{XqTruncPx(rho * std::sin(theta) + FPivotX - size.cx / 2.0),
                       XqTruncPx(H - rho * std::cos(theta) - FPivotBottom - size.cy / 2.0)};
            const int64_t tick = 2 * int64_t(count) * k + (inside ? 0 : 1);
            if (FTickStyle != ticNone && tick < FTickPoints) {
                FTickList[static_cast<size_t>(tick)] = PolarPoint(labelledEnd, Theta(t));
            }
        }
        FLabelCount = count;
        if (!inside) {
            FLabelRadius = R;
        }
    }
    CalcLegends();
}

void TXqMeterInt::CalcLegends() {
    const int H = Height();
    const int h8 = TextSize("08").cy;
    const double half = FInnerRadius / 2;
    TPoint anchor{FPivotX, H - FPivotBottom};
    switch (FLegendPosition) {
        case legLeft: anchor.X = XqRoundPx(FPivotX - half); break;
        case LegRight: anchor.X = XqRoundPx(FPivotX + half); break;
        case LegTop: anchor.Y = XqRoundPx(H - FPivotBottom - half); break;
        case LegBottom: anchor.Y = XqRoundPx(H - FPivotBottom + half); break;
    }
    const bool both = !FLegend1.empty() && !FLegend2.empty();
    const bool sideways = FLegendPosition == legLeft || FLegendPosition == LegRight;
    const int top1 = !both ? anchor.Y : sideways ? anchor.Y - h8 / 2 : anchor.Y - h8 / 2 - 5;
    const int top2 = !both ? anchor.Y : sideways ? anchor.Y + h8 / 2 : anchor.Y;
    FLegend1Pos = TPoint{anchor.X - TextSize(FLegend1).cx / 2, top1};
    FLegend2Pos = TPoint{anchor.X - TextSize(FLegend2).cx / 2, top2};
}

void TXqMeterInt::CalcTicks() {
    const double span = FMeterAngle2 - FMeterAngle1;
    const double A = FInnerRadius * (FMeterScale / 100.0) * 2 * M_PI * span / 360;
    if (!ScaleDefined() || !(FValueGap > 0) || !(A > 0) || !std::isfinite(A)) {
        FScaleUnusable = true;
        FTickPoints = 0;
        return;
    }
    FScaleUnusable = false;
    const double range = FValueMax - FValueMin;
    if (4 * range / FValueGap > A) {
        FValueGap = 4 * range / A;
    }
    // One tick fewer when the first lies a gap above the truncated multiple.
    int n = XqListEntries(range / FValueGap);
    if (std::trunc(FValueMin / FValueGap) * FValueGap < FValueMin && n > 0) {
        --n;
    }
    const bool inside = FLabelingStyle == xqmeterInt::labInside;
    const double R = FOuterRadius;
    const double Ri = FInnerRadius;
    FTickRadius = Ri;
    if (FTickStyle == ticHalf && !inside) {
        FTickRadius = R - (R - Ri) / 2;
    } else if (FTickStyle == ticLarge && inside) {
        FTickRadius = Ri - 5;
    }
    int points = 0;
    if (FTickStyle != ticNone) {
        XqGrowList(FTickList, FTickCapacity, n, 2 * static_cast<size_t>(n));
        double from = Ri;
        double to = R;
        if (FTickStyle == ticHalf) {
            from = inside ? Ri + (R - Ri) / 2 : Ri;
            to = inside ? R : R - (R - Ri) / 2;
        } else if (FTickStyle == ticLarge) {
            from = inside ? Ri - 5 : Ri;
            to = inside ? R : R + 5;
        }
        const bool rounded = FTickStyle == ticHalf;
        int ticks = 0;
        const double first = XqFirstTick(FValueMin, FValueGap);
        for (double t = first; t <= FValueMax && ticks < FTickCapacity; t += FValueGap, ++ticks) {
            FTickList[static_cast<size_t>(points++)] = PolarPoint(from, Theta(t), rounded);
            FTickList[static_cast<size_t>(points++)] = PolarPoint(to, Theta(t), rounded);
        }
    }
    FTickPoints = points;
}

void TXqMeterInt::CalcPolygons() {
    const int W = Width();
    const int H = Height();
    FPivotX = XqTruncPx(FMeterShiftX * W / 100.0) + W / 2;
    FPivotBottom = H / 2 - XqTruncPx(FMeterShiftY * H / 100.0);
    CalcRadii();
    if (!ScaleDefined()) {
        FScaleUnusable = true;
        return;
    }
    const double R = FOuterRadius;
    const double Ri = FInnerRadius;
    const int hI = TruncClamp(std::sqrt(Ri) * 11 + 6, 1, 300, 1);
    const int hO = TruncClamp(std::sqrt(R) * 11 + 4, 1, 300, 1);
    const bool inside = FLabelingStyle == xqmeterInt::labInside;
    const int lineSize = inside ? hO : hI;
    XqGrowList(FScaleLine, FScaleLineCapacity, lineSize, static_cast<size_t>(lineSize));
    int line = 0;
    const double span = FMeterAngle2 - FMeterAngle1;
    const double range = FValueMax - FValueMin;
    double running = FMeterAngle1;
    for (int i = 0; i < FRangeNumber; ++i) {
        const double start = i == 0 ? FValueMin : FRanges[static_cast<size_t>(i - 1)].Limit;
        const double sweep = span * (FRanges[static_cast<size_t>(i)].Limit - start) / range;
        const double end = running + sweep;
        const int v = TruncClamp(hI * sweep / 360, 2, 300, 2);
        const int n = TruncClamp(hO * sweep / 360, 2, 300, 2);
        TBand& band = FBands[static_cast<size_t>(i)];
        XqGrowList(band.Points, band.Capacity, v + n, static_cast<size_t>(v + n));
        for (int j = 0; j < v; ++j) {
            const TPoint p = PolarPoint(Ri, running + sweep * j / (v - 1));
            band.Points[static_cast<size_t>(j)] = p;
            if (!inside && line < FScaleLineCapacity) {
                FScaleLine[static_cast<size_t>(line++)] = p;
            }
        }
        for (int j = 0; j < n; ++j) {
            band.Points[static_cast<size_t>(v + j)] = PolarPoint(R, end - sweep * j / (n - 1));
        }
        if (inside) {
            for (int j = n - 1; j >= 0 && line < FScaleLineCapacity; --j) {
                FScaleLine[static_cast<size_t>(line++)] = band.Points[static_cast<size_t>(v + j)];
            }
        }
        band.Count = v + n;
        running = end;
    }
    FScaleLineCount = line;
}

// ---- painting

void TXqMeterInt::Paint() {
    TCustomPanel::Paint();
    if (!FCalculated) {
        CalcLabel();
        CalcPolygons();
        FCalculated = true;
    }
    TCanvas* canvas = Canvas();
    if (!FReduceFlicker || !FBitmap) {
        StandardPaint(canvas, canvas->ClipRect());
        return;
    }
    if (FBitmap->Width() != Width() || FBitmap->Height() != Height()) {
        FBitmap->SetSize(Width(), Height());
    }
    FBitmap->Canvas()->Font()->Assign(Font());
    StandardPaint(FBitmap->Canvas(), ClientRect());
    canvas->SetCopyMode(cmSrcCopy);
    canvas->Draw(0, 0, FBitmap.get());
}

void TXqMeterInt::StandardPaint(TCanvas* Canvas, const TRect& Rect) {
    if (Width() != FRememberedWidth || Height() != FRememberedHeight) {
        Layout();
        FRememberedWidth = Width();
        FRememberedHeight = Height();
    }
    Canvas->SetCopyMode(cmSrcCopy);
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(Color());
    Canvas->FillRect(Rect);
    if (FBevelOuterWidth > 0) {
        TRect frame = ClientRect();
        Frame3D(Canvas, frame, clBtnHighlight, clBtnShadow, FBevelOuterWidth);
    }
    if (FScaleUnusable) {
        return;
    }
    PaintScale(Canvas, true);
    PaintTicks(Canvas, true);
    PaintLegend(Canvas);
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(FIndicatorColor);
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetColor(FIndicatorColor);
    PaintIndicator(Canvas);
}

void TXqMeterInt::PaintScale(TCanvas* Canvas, bool Full) {
    if (!Full && NeedleLength() + 1 < FInnerRadius) {
        return;
    }
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetWidth(1);
    if (FMeterScaleWidth > 0) {
        Canvas->Brush()->SetStyle(bsSolid);
        for (int i = 0; i < FRangeNumber; ++i) {
            const TBand& band = FBands[static_cast<size_t>(i)];
            if (band.Count > 2) {
                Canvas->Brush()->SetColor(FRanges[static_cast<size_t>(i)].Color);
                Canvas->Pen()->SetColor(FRanges[static_cast<size_t>(i)].Color);
                Canvas->Polygon(band.Points.data(), band.Count);
            }
        }
    }
    Canvas->Pen()->SetColor(Font()->Color());
    Canvas->Polyline(FScaleLine.data(), FScaleLineCount);
}

void TXqMeterInt::PaintTicks(TCanvas* Canvas, bool Full) {
    const double reach = NeedleLength() + 2;
    if (FTickStyle != ticNone && FTickPoints > 0 && (Full || reach >= FTickRadius)) {
        Canvas->Pen()->SetStyle(psSolid);
        Canvas->Pen()->SetWidth(1);
        Canvas->Pen()->SetColor(Font()->Color());
        for (int i = 0; i + 1 < FTickPoints; i += 2) {
            const TPoint inner = FTickList[static_cast<size_t>(i)];
            const TPoint outer = FTickList[static_cast<size_t>(i + 1)];
            Canvas->MoveTo(outer.X, outer.Y);
            Canvas->LineTo(inner.X, inner.Y);
        }
    }
    if (FLabelingStyle != xqmeterInt::labNone && FLabelCount > 0 && (Full || reach >= FLabelRadius)) {
        Canvas->Font()->Assign(Font());
        Canvas->SetBkMode(bkTransparent);
        for (int i = 0; i < FLabelCount; ++i) {
            const TPoint at = FLabelPositions[static_cast<size_t>(i)];
            Canvas->TextOut(at.X, at.Y, FLabelTexts[static_cast<size_t>(i)]);
        }
    }
}

void TXqMeterInt::PaintLegend(TCanvas* Canvas) {
    Canvas->Font()->Assign(Font());
    Canvas->SetBkMode(bkTransparent);
    if (!FLegend1.empty()) {
        Canvas->TextOut(FLegend1Pos.X, FLegend1Pos.Y, FLegend1);
    }
    if (!FLegend2.empty()) {
        Canvas->TextOut(FLegend2Pos.X, FLegend2Pos.Y, FLegend2);
    }
}

// Brush and pen are the caller's: the indicator colour, or Color to paint a needle over.
void TXqMeterInt::PaintIndicator(TCanvas* Canvas) {
    const double theta = Theta(FNeedleValue) * Radians;
    const double L = NeedleLength();
    const int d = XqRoundPx(L * 0.04);
    const int px = FPivotX;
    const int py = Height() - FPivotBottom;
    const TRect hub{px - d + 1, py - d + 1, px + d + 1, py + d + 1};
    if (FIndicatorStyle == indNeedle) {
        Canvas->MoveTo(px, py);
        Canvas->LineTo(XqTruncPx(std::sin(theta) * L + px), XqTruncPx(py - std::cos(theta) * L));
        Canvas->Ellipse(hub);
        return;
    }
    const auto corner = [&](double Angle, double Length) {
        return TPoint{XqRoundPx(std::sin(Angle) * Length + px), XqRoundPx(py - std::cos(Angle) * Length)};
    };
    Canvas->Polygon({corner(theta - 2.9, 0.3 * L), corner(theta + 2.9, 0.3 * L), corner(theta, L)});
    Canvas->Brush()->SetColor(Color());
    Canvas->Pen()->SetStyle(psClear);
    Canvas->Ellipse(hub);
    Canvas->Pen()->SetStyle(psSolid);
}

TCanvas* TXqMeterInt::NeedleCanvas() {
    if (!FReduceFlicker || !FBitmap) {
        return Canvas();
    }
    if (FBitmap->Width() != Width() || FBitmap->Height() != Height()) {
        FBitmap->SetSize(Width(), Height());
    }
    FBitmap->Canvas()->Font()->Assign(Font());
    return FBitmap->Canvas();
}

// Paints the needle over in the background colour, repaints what of the scale it covered, and
// paints it at its new place.
void TXqMeterInt::MoveNeedle(double NeedleValue) {
    TCanvas* canvas = NeedleCanvas();
    // Nothing to paint on before the first paint, without a window, or without a scale.
    if (!FCalculated || FScaleUnusable || Canvas()->Device() == nullptr) {
        FNeedleValue = NeedleValue;
        return;
    }
    const double L = NeedleLength();
    const double r0 = std::min({std::trunc(FInnerRadius), std::trunc(FTickRadius), std::trunc(FLabelRadius)});
    const bool covers = r0 <= L;
    TRect area;
    if (covers) {
        const double oldAngle = Theta(FNeedleValue);
        const double newAngle = Theta(NeedleValue);
        const TPoint corners[] = {PolarPoint(r0, oldAngle), PolarPoint(L, oldAngle), PolarPoint(r0, newAngle),
                                  PolarPoint(L, newAngle)};
        area = TRect{corners[0].X, corners[0].Y, corners[0].X, corners[0].Y};
        for (const TPoint& p : corners) {
            area = XqUnion(area, TRect{p.X, p.Y, p.X, p.Y});
        }
        area = XqGrow(area, XqRoundPx((1.29 * L - r0) * 0.06) + 2);
    }
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Pen()->SetStyle(psSolid);
    canvas->Pen()->SetWidth(1);
    canvas->Brush()->SetColor(Color());
    canvas->Pen()->SetColor(Color());
    PaintIndicator(canvas);
    FNeedleValue = NeedleValue;
    if (covers) {
        XqPaintClipped(canvas, area, [&] {
            PaintScale(canvas, false);
            PaintTicks(canvas, false);
        });
    }
    PaintLegend(canvas);
    canvas->Brush()->SetColor(FIndicatorColor);
    canvas->Pen()->SetColor(FIndicatorColor);
    PaintIndicator(canvas);
    if (canvas != Canvas()) {
        Canvas()->SetCopyMode(cmSrcCopy);
        Canvas()->Draw(0, 0, FBitmap.get());
    }
}


void TXqMeterInt::DefineProperties(TFiler* Filer) {
    TCustomPanel::DefineProperties(Filer);
    Filer->DefineProperty(
        "Range", [this](TReader& r) { ReadRange(r); }, [this](TWriter& w) { WriteRange(w); }, FRangeNumber > 0);
}

// Stored as read, without checks; entries beyond the 16th are dropped, and RangeNumber counts the
// entries read within 1..16.
void TXqMeterInt::ReadRange(TReader& Reader) {
    Reader.ReadListBegin();
    const int count = XqReadRangeEntries(Reader, [this, &Reader](int Index) {
        TRange range;
        range.Color = static_cast<TColor>(Reader.ReadInteger());
        range.Check = Reader.ReadBoolean();
        range.Limit = Reader.ReadFloat();
        if (Index < MaxRanges) {
            FRanges[static_cast<size_t>(Index)] = range;
        }
    });
    FRangeNumber = std::clamp(count, 1, MaxRanges);
    XqReadFloats(Reader, {&FMeterAngle1, &FMeterAngle2, &FInnerRadius, &FOuterRadius, &FNeedleValue, &FValueMin,
                          &FValueMax, &FValueGap});
    Reader.ReadListEnd();
}

void TXqMeterInt::WriteRange(TWriter& Writer) {
    Writer.WriteListBegin();
    Writer.WriteListBegin();
    for (int i = 0; i < FRangeNumber; ++i) {
        const TRange& range = FRanges[static_cast<size_t>(i)];
        Writer.WriteInteger(static_cast<int>(range.Color));
        Writer.WriteBoolean(range.Check);
        Writer.WriteFloat(range.Limit);
    }
    Writer.WriteListEnd();
    for (double value : {FMeterAngle1, FMeterAngle2, FInnerRadius, FOuterRadius, FNeedleValue, FValueMin, FValueMax,
                         FValueGap}) {
        Writer.WriteFloat(value);
    }
    Writer.WriteListEnd();
}

PUBLISHED(TXqMeterInt, TCustomPanel,
    PROPERTY("Version", &TXqMeterInt::Version, &TXqMeterInt::SetNothing),
    PROPERTY("Copyright", &TXqMeterInt::Copyright, &TXqMeterInt::SetNothing),
    PROPERTY("MeterAngle1", &TXqMeterInt::MeterAngle1, &TXqMeterInt::SetMeterAngle1),
    PROPERTY("MeterAngle2", &TXqMeterInt::MeterAngle2, &TXqMeterInt::SetMeterAngle2),
    PROPERTY("ValueMin", &TXqMeterInt::ValueMin, &TXqMeterInt::SetValueMin),
    PROPERTY("ValueMax", &TXqMeterInt::ValueMax, &TXqMeterInt::SetValueMax),
    PROPERTY("Value", &TXqMeterInt::Value, &TXqMeterInt::SetValue),
    PROPERTY("RangeLimit", &TXqMeterInt::GetRangeLimit, &TXqMeterInt::SetRangeLimit),
    PROPERTY("ValueGap", &TXqMeterInt::ValueGap, &TXqMeterInt::SetValueGap),
    PROPERTY("IndicatorScale", &TXqMeterInt::IndicatorScale, &TXqMeterInt::SetIndicatorScale),
    PROPERTY("MeterScaleWidth", &TXqMeterInt::MeterScaleWidth, &TXqMeterInt::SetMeterScaleWidth),
    PROPERTY("MeterScale", &TXqMeterInt::MeterScale, &TXqMeterInt::SetMeterScale),
    PROPERTY("RangeNumber", &TXqMeterInt::RangeNumber, &TXqMeterInt::SetRangeNumber),
    PROPERTY("RangeCurrent", &TXqMeterInt::RangeCurrent, &TXqMeterInt::SetRangeCurrent),
    PROPERTY("BevelOuterWidth", &TXqMeterInt::BevelOuterWidth, &TXqMeterInt::SetBevelOuterWidth, Default(1)),
    PROPERTY("ValueDecimals", &TXqMeterInt::ValueDecimals, &TXqMeterInt::SetValueDecimals, Default(0)),
    PROPERTY("MeterShiftX", &TXqMeterInt::MeterShiftX, &TXqMeterInt::SetMeterShiftX, Default(0)),
    PROPERTY("MeterShiftY", &TXqMeterInt::MeterShiftY, &TXqMeterInt::SetMeterShiftY, Default(0)),
    PROPERTY("RangeColor", &TXqMeterInt::GetRangeColor, &TXqMeterInt::SetRangeColor, Idents("TColor")),
    PROPERTY("IndicatorColor", &TXqMeterInt::IndicatorColor, &TXqMeterInt::SetIndicatorColor, Idents("TColor")),
    PROPERTY("RangeCheck", &TXqMeterInt::GetRangeCheck, &TXqMeterInt::SetRangeCheck),
    PROPERTY("ReduceFlicker", &TXqMeterInt::ReduceFlicker, &TXqMeterInt::SetReduceFlicker, Default(false)),
    PROPERTY("Legend1", &TXqMeterInt::Legend1, &TXqMeterInt::SetLegend1),
    PROPERTY("Legend2", &TXqMeterInt::Legend2, &TXqMeterInt::SetLegend2),
    PROPERTY("IndicatorStyle", &TXqMeterInt::IndicatorStyle, &TXqMeterInt::SetIndicatorStyle),
    PROPERTY("LabelingStyle", &TXqMeterInt::LabelingStyle, &TXqMeterInt::SetLabelingStyle),
    PROPERTY("TickStyle", &TXqMeterInt::TickStyle, &TXqMeterInt::SetTickStyle),
    PROPERTY("LegendPosition", &TXqMeterInt::LegendPosition, &TXqMeterInt::SetLegendPosition, Default(LegBottom)));
