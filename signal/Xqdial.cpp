#include "signal/Xqdial.h"

#include <cmath>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/stream/filer.h"
#include "signal/xqGaugeUtils.h"
#include "signal/xqVersion.h"

namespace {

constexpr double Radians = M_PI / 180;

}  // namespace

TXqDial::TXqDial(TComponent* AOwner) : TCustomPanel(AOwner), FKnob(std::make_unique<TBitmap>()) {
    ControlStyle.Include(csOpaque);
    FKnobColor = Color();
    SetWidth(100);
    SetHeight(100);
}

TXqDial::~TXqDial() = default;

std::string TXqDial::Version() const { return XqVersionText; }

std::string TXqDial::Copyright() const { return XqCopyrightText; }

// ---- geometry

bool TXqDial::ScaleDefined() const {
    return FValueMax > FValueMin && std::isfinite(FValueMax - FValueMin) && FValueGap > 0 &&
           std::isfinite(FValueGap) && FScaleAngle2 > FScaleAngle1 && std::isfinite(FScaleAngle2 - FScaleAngle1);
}

double TXqDial::Theta(double Value) const {
    return FScaleAngle1 + (FScaleAngle2 - FScaleAngle1) * (Value - FValueMin) / (FValueMax - FValueMin);
}

TPoint TXqDial::PolarPoint(double Rho, double Degrees) const {
    return XqPolarPoint(Rho, Degrees, FCenterX, Height() - FCenterY);
}

double TXqDial::ArcLength() const { return FRadius * 2 * M_PI * (FScaleAngle2 - FScaleAngle1) / 360; }

TRect TXqDial::KnobRect() const {
    const int x = Width() / 2;
    const int y = Height() / 2;
    return TRect{x - FRadius, y - FRadius, x + FRadius, y + FRadius};
}

int TXqDial::IndicatorHalf() const {
    return XqRoundPx((int64_t{FIndicatorOuter} - FIndicatorInner) * FRadius / 200.0);
}

TRect TXqDial::IndicatorBounds() const {
    const int s = IndicatorHalf();
    const TPoint c = PolarPoint((int64_t{FIndicatorOuter} + FIndicatorInner) * FRadius / 200.0, Theta(FValue));
    return TRect{c.X - s, c.Y - s, c.X + s, c.Y + s};
}

TSize TXqDial::TextSize(const std::string& Text) const { return ScreenTextExtent(Font(), Text); }

// ---- layout

void TXqDial::CalcLabel() {
    const int W = Width();
    const int H = Height();
    FCenterX = W / 2;
    FCenterY = H / 2;
    if (!ScaleDefined()) {
        FScaleUnusable = true;
        return;
    }
    const std::string format = XqCircularLabelFormat(FValueMin, FValueMax, FValueDecimals);
    if (!FLabels) {
        FMarginX = FMarginY = 5;
        FRadius = std::min(XqRoundPx((W / 2) * 100.0 / FTickOuter), XqRoundPx((H / 2) * 100.0 / FTickOuter));
        FScaleUnusable = false;
        if (FTicks) {
            CalcTicks();
        }
        return;
    }
    const double vertical = TextSize("08").cy + 10;
    const double horizontal =
        std::max(TextSize(FormatFloat(format, FValueMin)).cx, TextSize(FormatFloat(format, FValueMax)).cx) + 10;
    const int d = XqTruncPx(std::sqrt(horizontal * horizontal + vertical * vertical));
    FMarginX = FMarginY = d;
    FRadius = std::max(XqTruncPx(H / 2 < W / 2 ? H / 2.0 - d : W / 2.0 - d), 1);
    if (FTicks) {
        CalcTicks();
    }

    const double A = ArcLength();
    const double range = FValueMax - FValueMin;
    const int g = range * W < FValueGap ? W : XqTruncPx(FValueGap * (A - 1) / range);
    if (g <= 0) {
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

    const int64_t r = FRadius;
    const double tickEnd = r * FTickOuter / 100.0;
    int count = 0;
    const double first = XqFirstTick(FValueMin, FValueGap);
    for (double t = first; t <= FValueMax && count < FLabelCapacity; t += labelStep, ++count) {
        const std::string text = FormatFloat(format, t);
        const TSize size = TextSize(text);
        const double e = std::trunc(std::sqrt(double(size.cx) * size.cx + double(size.cy) * size.cy) / 2 + 5);
        const double rho = tickEnd + e;
        const double theta = Theta(t) * Radians;
        FLabelTexts[static_cast<size_t>(count)] = text;
        FLabelPositions[static_cast<size_t>(count)] =
            TPoint{XqTruncPx(rho * std::sin(theta) + FCenterX - size.cx / 2.0),
                   XqTruncPx(H - rho * std::cos(theta) - FCenterY - size.cy / 2.0)};
        // The labelled ticks reach 5 pixels further out.
        const int64_t outer = 2 * int64_t(count) * k + 1;
        if (FTicks && outer < FTickPoints) {
            FTickList[static_cast<size_t>(outer)] = PolarPoint(tickEnd + 5, Theta(t));
        }
    }
    FLabelCount = count;
}

void TXqDial::CalcTicks() {
    const double A = ArcLength();
    if (!ScaleDefined() || !(A > 0) || !std::isfinite(A)) {
        FScaleUnusable = true;
        FTickPoints = 0;
        return;
    }
    FScaleUnusable = false;
    const double range = FValueMax - FValueMin;
    if (4 * range / FValueGap > A) {
        FValueGap = 4 * range / A;
    }
    const int n = XqListEntries(range / FValueGap);
    if (FTicks) {
        XqGrowList(FTickList, FTickCapacity, n, 2 * static_cast<size_t>(n) + 1);
    }
    int points = 0;
    if (FTicks) {
        const int64_t r = FRadius;
        int ticks = 0;
        const double first = XqFirstTick(FValueMin, FValueGap);
        for (double t = first; t <= FValueMax && ticks < FTickCapacity; t += FValueGap, ++ticks) {
            FTickList[static_cast<size_t>(points++)] = PolarPoint(r * FTickInner / 100.0, Theta(t));
            FTickList[static_cast<size_t>(points++)] = PolarPoint(r * FTickOuter / 100.0, Theta(t));
        }
    }
    FTickPoints = points;
}

void TXqDial::BuildKnob() {
    FKnob->SetSize(Width(), Height());
    CalcLabel();
    CalcKnob(FKnob->Canvas(), KnobRect());
    FKnobWidth = Width();
    FKnobHeight = Height();
    FKnobBuilt = true;
}

void TXqDial::RebuildKnob() {
    if (FKnobBuilt) {
        CalcLabel();
        CalcKnob(FKnob->Canvas(), KnobRect());
    }
}

void TXqDial::Layout() {
    CalcLabel();
    if (FKnobBuilt && FRadius != FKnobRadius) {
        CalcKnob(FKnob->Canvas(), KnobRect());
    }
}

// ---- the knob bitmap

void TXqDial::CalcKnob(TCanvas* Canvas, TRect Rect) {
    FKnobRadius = FRadius;
    const auto shrink = [&Rect](int By) { Rect = TRect{Rect.Left + By, Rect.Top + By, Rect.Right - By, Rect.Bottom - By}; };
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(Color());
    Canvas->FillRect(TRect{0, 0, Width(), Height()});

    PaintShadedRing(Canvas, Rect, FBevelOuterWidth >= 0 ? 45 : -135);
    Canvas->Pen()->SetColor(clBtnShadow);
    Canvas->Brush()->SetStyle(bsClear);
    Canvas->Ellipse(Rect);
    shrink(std::abs(FBevelOuterWidth));

    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(FRingColor);
    Canvas->Pen()->SetColor(FRingColor);
    Canvas->Ellipse(Rect);
    shrink(XqTruncPx(FRingWidth * int64_t(FRadius) / 100.0));

    PaintShadedRing(Canvas, Rect, FBevelInnerWidth >= 0 ? -135 : 45);
    shrink(std::abs(FBevelInnerWidth));

    Canvas->Brush()->SetColor(FInnerColor);
    Canvas->Pen()->SetColor(FInnerColor);
    Canvas->Ellipse(Rect);
}

// 40 pie sectors of 9°, each shaded by how much it faces the light.
void TXqDial::PaintShadedRing(TCanvas* Canvas, const TRect& Rect, double LightAngle) {
    const double half = Width() / 2.0;
    const double middleY = Height() / 2.0;
    const auto at = [&](double Degrees) {
        return TPoint{XqRoundPx(half + half * std::sin(Degrees * Radians)),
                      XqRoundPx(middleY - half * std::cos(Degrees * Radians))};
    };
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Pen()->SetStyle(psSolid);
    for (int i = 0; i < 40; ++i) {
        const double a = 9.0 * i;
        const double s = 0.5 + 0.5 * std::cos((LightAngle + a) * Radians);
        const TColor shade = RGB(XqRoundPx(GetRValue(FBevelColor) * s), XqRoundPx(GetGValue(FBevelColor) * s),
                                 XqRoundPx(GetBValue(FBevelColor) * s));
        Canvas->Brush()->SetColor(shade);
        Canvas->Pen()->SetColor(shade);
        const TPoint from = at(a + 9);
        const TPoint to = at(a);
        Canvas->Pie(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom, from.X, from.Y, to.X, to.Y);
    }
}

// ---- painting

void TXqDial::Paint() {
    TCustomPanel::Paint();
    if (Color() != FKnobColor || !FKnobBuilt) {
        FKnobColor = Color();
        BuildKnob();
    }
    TCanvas* canvas = Canvas();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(ClientRect());
    StandardPaint(canvas, canvas->ClipRect());
}

void TXqDial::StandardPaint(TCanvas* Canvas, const TRect&) {
    if (Width() != FKnobWidth || Height() != FKnobHeight) {
        BuildKnob();
    }
    if (FScaleUnusable) {
        return;
    }
    PaintKnob(Canvas);
    PaintTicks(Canvas, true);
    PaintIndicator(Canvas);
    if (!Caption().empty()) {
        Canvas->Font()->Assign(Font());
        Canvas->SetBkMode(bkTransparent);
        const TSize size = Canvas->TextExtent(Caption());
        Canvas->TextOut(FCenterX - size.cx / 2, FCenterY - size.cy / 2, Caption());
    }
}

void TXqDial::PaintKnob(TCanvas* Canvas) {
    Canvas->SetCopyMode(cmSrcCopy);
    Canvas->Draw(0, 0, FKnob.get());
}

void TXqDial::PaintTicks(TCanvas* Canvas, bool Draw) {
    if (!Draw) {
        return;
    }
    if (FTicks) {
        Canvas->Pen()->SetColor(Font()->Color());
        Canvas->Pen()->SetStyle(psSolid);
        Canvas->Pen()->SetWidth(1);
        for (int i = 0; i + 1 < FTickPoints; i += 2) {
            const TPoint inner = FTickList[static_cast<size_t>(i)];
            const TPoint outer = FTickList[static_cast<size_t>(i + 1)];
            Canvas->MoveTo(outer.X, outer.Y);
            Canvas->LineTo(inner.X, inner.Y);
        }
    }
    if (FLabels) {
        Canvas->Font()->Assign(Font());
        Canvas->SetBkMode(bkTransparent);
        for (int i = 0; i < FLabelCount; ++i) {
            const TPoint at = FLabelPositions[static_cast<size_t>(i)];
            Canvas->TextOut(at.X, at.Y, FLabelTexts[static_cast<size_t>(i)]);
        }
    }
}

void TXqDial::PaintIndicator(TCanvas* Canvas) {
    const double theta = Theta(FValue);
    FIndicatorRect = IndicatorBounds();
    const TColor fill = Enabled() ? FIndicatorColor : clBtnShadow;
    const int64_t r = FRadius;
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetWidth(1);
    switch (FIndicatorStyle) {
        case diaCircle:
            Canvas->Brush()->SetColor(fill);
            Canvas->Pen()->SetColor(clBtnShadow);
            Canvas->Ellipse(FIndicatorRect);
            break;
        case diaTriangle: {
            const double s = 1.4 * IndicatorHalf();
            const double a = theta * Radians;
            const TPoint tip = PolarPoint(r * FIndicatorOuter / 100.0, theta);
            const auto corner = [&](double Turn) {
                return TPoint{tip.X + XqTruncPx(s * std::sin(a + Turn)), tip.Y + XqTruncPx(-s * std::cos(a + Turn))};
            };
            Canvas->Brush()->SetColor(fill);
            Canvas->Pen()->SetColor(clBtnShadow);
            Canvas->Polygon({tip, corner(-2.356), corner(2.356)});
            break;
        }
        case diaLine: {
            const TPoint from = PolarPoint(r * FIndicatorInner / 100.0, theta);
            const TPoint to = PolarPoint(r * FIndicatorOuter / 100.0, theta);
            Canvas->Pen()->SetColor(fill);
            Canvas->MoveTo(from.X, from.Y);
            Canvas->LineTo(to.X, to.Y);
            break;
        }
    }
}

// ---- the value

void TXqDial::SetValue(double Value) {
    if (std::isnan(Value)) {
        return;
    }
    Value = XqSnap(Value, FValueStepWidth);
    if (Value == FValue) {
        return;
    }
    Value = XqLimit(Value, FValueMin, FValueMax);
    if (Value == FValue || FScaleUnusable) {
        return;
    }
    FValue = Value;
    if (OnValueChange) {
        OnValueChange(this);
    }
    TCanvas* canvas = Canvas();
    if (canvas->Device() == nullptr) {
        return;  // not on a window yet: the first paint shows the value
    }
    for (const TRect& area : XqRepaintAreas(FIndicatorRect, IndicatorBounds(), 2)) {
        XqPaintClipped(canvas, area, [&] { StandardPaint(canvas, area); });
    }
}

// ---- setters

void TXqDial::SetScaleAngle1(double Value) {
    if (Value != FScaleAngle1 && Value < FScaleAngle2 && Value >= -360) {
        FScaleAngle1 = Value;
        Layout();
        Invalidate();
    }
}

void TXqDial::SetScaleAngle2(double Value) {
    if (Value != FScaleAngle2 && Value > FScaleAngle1 && Value <= 360) {
        FScaleAngle2 = Value;
        Layout();
        Invalidate();
    }
}

void TXqDial::SetValueMin(double Value) {
    if (std::isnan(Value) || !XqStore(FValueMin, Value)) {
        return;
    }
    FValue = std::max(FValue, Value);
    Layout();
    Invalidate();
}

void TXqDial::SetValueMax(double Value) {
    if (std::isnan(Value) || !XqStore(FValueMax, Value)) {
        return;
    }
    FValue = std::min(FValue, Value);
    Layout();
    Invalidate();
}

void TXqDial::SetValueGap(double Value) {
    if (Value > 0 && XqStore(FValueGap, Value)) {
        Layout();
        Invalidate();
    }
}

void TXqDial::SetValueStepWidth(double Value) {
    if (std::isnan(Value) || !XqStore(FValueStepWidth, Value)) {
        return;
    }
    SetValue(FValue);
    Invalidate();
}

void TXqDial::SetBevelOuterWidth(int Value) {
    if (XqStoreSize(FBevelOuterWidth, Value)) {
        RebuildKnob();
        Invalidate();
    }
}

void TXqDial::SetBevelInnerWidth(int Value) {
    if (XqStoreSize(FBevelInnerWidth, Value)) {
        RebuildKnob();
        Invalidate();
    }
}

void TXqDial::SetRingWidth(int Value) {
    if (XqStoreSize(FRingWidth, Value)) {
        RebuildKnob();
        Invalidate();
    }
}

void TXqDial::SetInnerColor(TColor Value) {
    if (XqStore(FInnerColor, Value)) {
        RebuildKnob();
        Invalidate();
    }
}

void TXqDial::SetRingColor(TColor Value) {
    if (XqStore(FRingColor, Value)) {
        RebuildKnob();
        Invalidate();
    }
}

void TXqDial::SetLabels(bool Value) {
    if (XqStore(FLabels, Value)) {
        RebuildKnob();
        Invalidate();
    }
}

void TXqDial::SetBevelColor(TColor Value) {
    if (Value >= 0 && XqStore(FBevelColor, Value)) {
        RebuildKnob();
        Invalidate();
    }
}

void TXqDial::SetValueDecimals(int Value) {
    if (XqStore(FValueDecimals, Value)) {
        CalcLabel();
        CalcKnob(FKnob->Canvas(), KnobRect());
        Invalidate();
    }
}

void TXqDial::SetTicks(bool Value) {
    if (XqStore(FTicks, Value)) {
        Layout();
        Invalidate();
    }
}

void TXqDial::SetTickInner(int Value) {
    if (XqStoreSize(FTickInner, Value)) {
        Layout();
        Invalidate();
    }
}

void TXqDial::SetTickOuter(int Value) {
    if (XqStoreSize(FTickOuter, Value)) {
        Layout();
        Invalidate();
    }
}

void TXqDial::SetIndicatorInner(int Value) {
    if (XqStoreSize(FIndicatorInner, Value)) Invalidate();
}

void TXqDial::SetIndicatorOuter(int Value) {
    if (XqStoreSize(FIndicatorOuter, Value)) Invalidate();
}

void TXqDial::SetIndicatorStyle(TXqDialIndicator Value) {
    if (XqStore(FIndicatorStyle, Value)) Invalidate();
}

void TXqDial::SetIndicatorColor(TColor Value) {
    if (XqStore(FIndicatorColor, Value)) Invalidate();
}

// ---- mouse

bool TXqDial::PointerValue(int X, int Y, double& Value) const {
    if (!ScaleDefined()) {
        return false;
    }
    const double dx = X - FCenterX;
    const double dy = Height() - Y - FCenterY;
    const double dist = std::sqrt(dx * dx + dy * dy);
    if (dist * FCenterY == 0) {
        return false;
    }
    const double c = dy / dist;
    double alpha = c == 0 ? 90 : std::atan(std::sqrt(std::max(0.0, 1 - c * c)) / c) / Radians;
    if (X < FCenterX) {
        alpha = -alpha;
    }
    if (dy < 0) {
        alpha += dx < 0 ? -180 : 180;
    }
    alpha = XqLimit(alpha, FScaleAngle1, FScaleAngle2);
    Value = FValueMin + (alpha - FScaleAngle1) / (FScaleAngle2 - FScaleAngle1) * (FValueMax - FValueMin);
    return true;
}

void TXqDial::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomPanel::MouseDown(Button, Shift, X, Y);
    if (!Enabled() || Button != mbLeft) {
        return;
    }
    if (FIndicatorRect.Contains(TPoint{X, Y})) {
        FDragging = true;
        return;
    }
    const int64_t dx = X - FCenterX;
    const int64_t dy = Y - FCenterY;
    if (dx * dx + dy * dy <= int64_t(FRadius) * FRadius) {
        double value = 0;
        if (PointerValue(X, Y, value)) {
            SetValue(value);
        }
        FDragging = true;
    }
}

void TXqDial::MouseMove(TShiftState Shift, int X, int Y) {
    TCustomPanel::MouseMove(Shift, X, Y);
    double value = 0;
    if (FDragging && PointerValue(X, Y, value)) {
        SetValue(value);
    }
}

void TXqDial::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomPanel::MouseUp(Button, Shift, X, Y);
    if (Button == mbLeft) {
        FDragging = false;
    }
}

// ---- streaming

void TXqDial::DefineProperties(TFiler* Filer) {
    TCustomPanel::DefineProperties(Filer);
    Filer->DefineProperty(
        "Range", [this](TReader& r) { ReadRange(r); }, [this](TWriter& w) { WriteRange(w); }, true);
}

// Stored as read: no checks, no layout, no OnValueChange.
void TXqDial::ReadRange(TReader& Reader) {
    Reader.ReadListBegin();
    XqReadFloats(Reader, {&FValue, &FValueMin, &FValueMax, &FValueStepWidth, &FValueGap, &FScaleAngle1,
                          &FScaleAngle2});
    Reader.ReadListEnd();
}

void TXqDial::WriteRange(TWriter& Writer) {
    Writer.WriteListBegin();
    for (double value : {FValue, FValueMin, FValueMax, FValueStepWidth, FValueGap, FScaleAngle1, FScaleAngle2}) {
        Writer.WriteFloat(value);
    }
    Writer.WriteListEnd();
}

PUBLISHED(TXqDial, TCustomPanel,
    PROPERTY("Version", &TXqDial::Version, &TXqDial::SetNothing),
    PROPERTY("Copyright", &TXqDial::Copyright, &TXqDial::SetNothing),
    PROPERTY("ScaleAngle1", &TXqDial::ScaleAngle1, &TXqDial::SetScaleAngle1),
    PROPERTY("ScaleAngle2", &TXqDial::ScaleAngle2, &TXqDial::SetScaleAngle2),
    PROPERTY("ValueMin", &TXqDial::ValueMin, &TXqDial::SetValueMin),
    PROPERTY("ValueMax", &TXqDial::ValueMax, &TXqDial::SetValueMax),
    PROPERTY("Value", &TXqDial::Value, &TXqDial::SetValue),
    PROPERTY("ValueGap", &TXqDial::ValueGap, &TXqDial::SetValueGap),
    PROPERTY("ValueStepWidth", &TXqDial::ValueStepWidth, &TXqDial::SetValueStepWidth),
    PROPERTY("BevelOuterWidth", &TXqDial::BevelOuterWidth, &TXqDial::SetBevelOuterWidth, Default(4)),
    PROPERTY("BevelInnerWidth", &TXqDial::BevelInnerWidth, &TXqDial::SetBevelInnerWidth, Default(4)),
    PROPERTY("RingWidth", &TXqDial::RingWidth, &TXqDial::SetRingWidth, Default(40)),
    PROPERTY("ValueDecimals", &TXqDial::ValueDecimals, &TXqDial::SetValueDecimals, Default(0)),
    PROPERTY("TickInner", &TXqDial::TickInner, &TXqDial::SetTickInner, Default(100)),
    PROPERTY("TickOuter", &TXqDial::TickOuter, &TXqDial::SetTickOuter, Default(110)),
    PROPERTY("IndicatorInner", &TXqDial::IndicatorInner, &TXqDial::SetIndicatorInner, Default(70)),
    PROPERTY("IndicatorOuter", &TXqDial::IndicatorOuter, &TXqDial::SetIndicatorOuter, Default(85)),
    PROPERTY("BevelColor", &TXqDial::BevelColor, &TXqDial::SetBevelColor, Idents("TColor"), Default(0xFFFFFF)),
    PROPERTY("InnerColor", &TXqDial::InnerColor, &TXqDial::SetInnerColor, Idents("TColor"), Default(clBtnFace)),
    PROPERTY("RingColor", &TXqDial::RingColor, &TXqDial::SetRingColor, Idents("TColor"), Default(clBtnFace)),
    PROPERTY("IndicatorColor", &TXqDial::IndicatorColor, &TXqDial::SetIndicatorColor, Idents("TColor"),
             Default(clRed)),
    PROPERTY("Ticks", &TXqDial::Ticks, &TXqDial::SetTicks, Default(false)),
    PROPERTY("Labels", &TXqDial::Labels, &TXqDial::SetLabels, Default(false)),
    PROPERTY("IndicatorStyle", &TXqDial::IndicatorStyle, &TXqDial::SetIndicatorStyle, Default(diaCircle)));

namespace {
const bool DialClassRegistered = (RegisterClass(TXqDial::StaticClass()), true);
}  // namespace
