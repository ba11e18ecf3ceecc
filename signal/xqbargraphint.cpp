#include "signal/xqbargraphint.h"

#include <cmath>

#include "platform/gfx/canvas.h"
#include "platform/gfx/graphics.h"
#include "platform/gfx/picture.h"
#include "platform/stream/filer.h"
#include "signal/XqLinearScale.h"
#include "signal/xqGaugeUtils.h"
#include "signal/xqVersion.h"

TXqBarGraphInt::TXqBarGraphInt(TComponent* AOwner)
    : TCustomPanel(AOwner),
      FPictureBackground(std::make_unique<TPicture>()),
      FLabelingFont(std::make_unique<TFont>()) {
    ControlStyle.Include(csOpaque);
    SetBevelOuter(bvNone);
    SetBevelInner(bvNone);
    FRanges.Items[0] = TXqColorRange{clBlack, 100};
    FLabelingFont->SetName("Arial");
    FLabelingFont->SetSize(8);
    FLabelingFont->SetColor(clBlack);
    SetColor(clBtnFace);
    SetWidth(45);
    SetHeight(145);
}

TXqBarGraphInt::~TXqBarGraphInt() = default;

std::string TXqBarGraphInt::Version() const { return XqVersionText; }

std::string TXqBarGraphInt::Copyright() const { return XqCopyrightText; }

void TXqBarGraphInt::SetValue(double Value) {
    if (Value == FValue || std::isnan(Value)) {
        return;
    }
    Value = XqLimit(Value, FValueMin, FValueMax);
    const double old = FValue;
    if (XqStore(FValue, Value) && RangeDrawable()) {
        PaintNewValue(Canvas(), old);
    }
}

void TXqBarGraphInt::SetValueMin(double Value) {
    if (Value == FValueMin || !(Value < FValueMax)) {
        return;
    }
    FValueMin = Value;
    CheckLimits();
    Invalidate();
}

void TXqBarGraphInt::SetValueMax(double Value) {
    if (Value == FValueMax || !(Value > FValueMin)) {
        return;
    }
    FValueMax = Value;
    CheckLimits();
    Invalidate();
}

void TXqBarGraphInt::SetValueParams(double Min, double Max) {
    FValueMin = Min;
    FValueMax = Max;
    CheckLimits();
    Invalidate();
}

void TXqBarGraphInt::SetLabelingGap(double Value) {
    if (Value > 0 && XqStore(FLabelingGap, Value)) {
        Invalidate();
    }
}

void TXqBarGraphInt::SetLabelingFont(const TFont* Value) {
    if (Value != FLabelingFont.get()) {
        FLabelingFont->Assign(Value);
    }
    Canvas()->Font()->Assign(FLabelingFont.get());
    Invalidate();
}

void TXqBarGraphInt::SetKind(TScrollBarKind Value) {
    if (!XqStore(FKind, Value)) {
        return;
    }
    if (ComponentState().Contains(csDesigning) && !ComponentState().Contains(csLoading)) {
        SetBounds(Left(), Top(), Height(), Width());
    }
    Invalidate();
}

void TXqBarGraphInt::SetBevelWidth(int Value) {
    if (XqStoreSize(FBevelWidth, Value)) Invalidate();
}

void TXqBarGraphInt::SetSliderWidth(int Value) {
    if (XqStoreSize(FBarWidth, Value)) Invalidate();
}

void TXqBarGraphInt::SetOffsetLower(int Value) {
    if (XqStoreSize(FOffsetLower, Value)) Invalidate();
}

void TXqBarGraphInt::SetOffsetUpper(int Value) {
    if (XqStoreSize(FOffsetUpper, Value)) Invalidate();
}

void TXqBarGraphInt::SetBevelColor1(TColor Value) {
    if (XqStore(FBevelColor1, Value)) Invalidate();
}

void TXqBarGraphInt::SetBevelColor2(TColor Value) {
    if (XqStore(FBevelColor2, Value)) Invalidate();
}

void TXqBarGraphInt::SetBarColor(TColor Value) {
    if (XqStore(FBarColor, Value)) Invalidate();
}

void TXqBarGraphInt::SetLabelingOrientation(xqbargraphint::TXqLabelingOrientation Value) {
    if (XqStore(FLabelingOrientation, Value)) Invalidate();
}

void TXqBarGraphInt::SetLabelingStyle(xqbargraphint::TXqLabelingStyle Value) {
    if (XqStore(FLabelingStyle, Value)) Invalidate();
}

void TXqBarGraphInt::SetLabelingDecimals(int Value) {
    if (XqStore(FLabelingDecimals, Value)) Invalidate();
}

void TXqBarGraphInt::SetPictureBackground(const TPicture* Value) {
    if (Value != FPictureBackground.get()) {
        FPictureBackground->SetGraphic(Value != nullptr ? Value->Graphic() : nullptr);
    }
    Invalidate();
}

double TXqBarGraphInt::GetRangeLimit() const {
    const TXqColorRange* range = FRanges.Addressed();
    return range != nullptr ? range->Limit : 0;
}

void TXqBarGraphInt::SetRangeLimit(double Value) {
    if (TXqColorRange* range = FRanges.Addressed(); range != nullptr && XqStore(range->Limit, Value)) {
        CheckLimits();
        Invalidate();
    }
}

TColor TXqBarGraphInt::GetRangeColor() const {
    const TXqColorRange* range = FRanges.Addressed();
    return range != nullptr ? range->Color : 0;
}

void TXqBarGraphInt::SetRangeColor(TColor Value) {
    if (TXqColorRange* range = FRanges.Addressed(); range != nullptr && XqStore(range->Color, Value)) {
        Invalidate();
    }
}

void TXqBarGraphInt::SetRangeNumber(int Value) {
    if (FRanges.SetNumber(Value)) {
        CheckLimits();
        Invalidate();
    }
}

void TXqBarGraphInt::SetRangeCurrent(int Value) {
    if (FRanges.SetCurrent(Value)) Invalidate();
}

void TXqBarGraphInt::CheckLimits() { FRanges.CheckLimits(FValueMin, FValueMax); }

bool TXqBarGraphInt::RangeDrawable() const { return FValueMax > FValueMin && std::isfinite(FValueMax - FValueMin); }

void TXqBarGraphInt::Paint() {
    TCanvas* canvas = Canvas();
    canvas->SetCopyMode(cmSrcCopy);
    const TRect inside{1, 1, Width() - 1, Height() - 1};
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(inside);
    if (TGraphic* picture = FPictureBackground->Graphic(); picture != nullptr && !picture->Empty()) {
        canvas->StretchDraw(inside, picture);
    }
    PaintSlider(canvas);
    PaintLabeling(canvas);
}

void TXqBarGraphInt::PaintSlider(TCanvas* Canvas) {
    const int W = Width();
    const int H = Height();
    if (FKind == sbVertical) {
        const int left = (W - FBarWidth) / 2;
        FBarRect = TRect{left, FOffsetUpper, left + FBarWidth, H - FOffsetLower};
    } else {
        const int top = (H - FBarWidth) / 2;
        FBarRect = TRect{FOffsetLower, top, W - FOffsetUpper, top + FBarWidth};
    }
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(FBarColor);
    Canvas->FillRect(FBarRect);
    TRect inner = FBarRect;
    Frame3D(Canvas, inner, FBevelColor2, FBevelColor1, FBevelWidth);
    if (!RangeDrawable()) {
        return;
    }
    const double range = FValueMax - FValueMin;
    int previous = FKind == sbVertical ? inner.Bottom : inner.Left;
    for (int i = 0; i < FRanges.Number; ++i) {
        const TXqColorRange& r = FRanges.Items[static_cast<size_t>(i)];
        const double share = (std::min(r.Limit, FValue) - FValueMin) / range;
        Canvas->Brush()->SetColor(r.Color);
        if (FKind == sbVertical) {
            const int end = inner.Bottom - XqRoundPx(share * inner.Height());
            Canvas->FillRect(TRect{inner.Left, end, inner.Right, previous});
            previous = end;
        } else {
            const int end = inner.Left + XqRoundPx(share * inner.Width());
            Canvas->FillRect(TRect{previous, inner.Top, end, inner.Bottom});
            previous = end;
        }
        if (r.Limit >= FValue) {
            break;
        }
    }
}

void TXqBarGraphInt::PaintNewValue(TCanvas* Canvas, double OldValue) {
    const bool vertical = FKind == sbVertical;
    const int extent = vertical ? Height() : Width();
    const double span = extent - FOffsetLower - FOffsetUpper;
    const double range = FValueMax - FValueMin;
    const auto end = [&](double v) { return XqRoundPx((v - FValueMin) * span / range); };
    const int lineStart = ((vertical ? Width() : Height()) - FBarWidth) / 2;
    const int a = vertical ? Height() - FOffsetLower - end(FValue) : FOffsetLower + end(FValue);
    const int b = vertical ? Height() - FOffsetLower - end(OldValue) : FOffsetLower + end(OldValue);
    // The end lines, each one pixel wide; the bar's fill may end up to the frame's width away from
    // them, so the strip reaches that far beyond them as well.
    const int reach = 1 + std::max(FBevelWidth, 0);
    const int lo = std::min(a, b) - reach;
    const int hi = std::max(a, b) + 1 + reach;
    const TRect area = vertical ? TRect{lineStart - 1, lo, lineStart + FBarWidth + 1, hi}
                                : TRect{lo, lineStart - 1, hi, lineStart + FBarWidth + 1};
    XqPaintClipped(Canvas, area, [&] { PaintSlider(Canvas); });
}

void TXqBarGraphInt::PaintLabeling(TCanvas* Canvas) {
    const bool vertical = FKind == sbVertical;
    TXqLinearScale scale = XqLinearScaleOf(*this, vertical ? FOffsetUpper : FOffsetLower,
                                           vertical ? Height() - FOffsetLower : Width() - FOffsetUpper, FBarWidth);
    PaintLinearScale(Canvas, scale);
    FLabelingGap = scale.LabelingGap;
    FLabelHeight = scale.LabelHeight;
    FLastLabelWidth = scale.LastLabelWidth;
}

void TXqBarGraphInt::DefineProperties(TFiler* Filer) {
    TCustomPanel::DefineProperties(Filer);
    Filer->DefineProperty(
        "Range", [this](TReader& r) { ReadRange(r); }, [this](TWriter& w) { WriteRange(w); }, FRanges.Number > 0);
}

// Stored as read, without checks.
void TXqBarGraphInt::ReadRange(TReader& Reader) {
    Reader.ReadListBegin();
    FRanges.Read(Reader);
    XqReadFloats(Reader, {&FValue, &FValueMin, &FValueMax, &FLabelingGap});
    Reader.ReadListEnd();
}

void TXqBarGraphInt::WriteRange(TWriter& Writer) {
    Writer.WriteListBegin();
    FRanges.Write(Writer);
    for (double value : {FValue, FValueMin, FValueMax, FLabelingGap}) {
        Writer.WriteFloat(value);
    }
    Writer.WriteListEnd();
}

PUBLISHED(TXqBarGraphInt, TCustomPanel,
    PROPERTY("Version", &TXqBarGraphInt::Version, &TXqBarGraphInt::SetNothing),
    PROPERTY("Copyright", &TXqBarGraphInt::Copyright, &TXqBarGraphInt::SetNothing),
    PROPERTY("BevelWidth", &TXqBarGraphInt::BevelWidth, &TXqBarGraphInt::SetBevelWidth, Default(1)),
    PROPERTY("BarWidth", &TXqBarGraphInt::BarWidth, &TXqBarGraphInt::SetSliderWidth, Default(10)),
    PROPERTY("RangeNumber", &TXqBarGraphInt::RangeNumber, &TXqBarGraphInt::SetRangeNumber, Default(1)),
    PROPERTY("RangeCurrent", &TXqBarGraphInt::RangeCurrent, &TXqBarGraphInt::SetRangeCurrent),
    PROPERTY("LabelingDecimals", &TXqBarGraphInt::LabelingDecimals, &TXqBarGraphInt::SetLabelingDecimals),
    PROPERTY("OffsetLower", &TXqBarGraphInt::OffsetLower, &TXqBarGraphInt::SetOffsetLower, Default(8)),
    PROPERTY("OffsetUpper", &TXqBarGraphInt::OffsetUpper, &TXqBarGraphInt::SetOffsetUpper, Default(8)),
    PROPERTY("Value", &TXqBarGraphInt::Value, &TXqBarGraphInt::SetValue),
    PROPERTY("ValueMin", &TXqBarGraphInt::ValueMin, &TXqBarGraphInt::SetValueMin),
    PROPERTY("ValueMax", &TXqBarGraphInt::ValueMax, &TXqBarGraphInt::SetValueMax),
    PROPERTY("RangeLimit", &TXqBarGraphInt::GetRangeLimit, &TXqBarGraphInt::SetRangeLimit),
    PROPERTY("LabelingGap", &TXqBarGraphInt::LabelingGap, &TXqBarGraphInt::SetLabelingGap),
    PROPERTY("LabelScientificUnitPosfix", &TXqBarGraphInt::LabelScientificUnitPosfix,
             &TXqBarGraphInt::SetLabelScientificUnitPosfix),
    PROPERTY("LabelTextPosfix", &TXqBarGraphInt::LabelTextPosfix, &TXqBarGraphInt::SetLabelTextPosfix),
    PROPERTY("BevelColor1", &TXqBarGraphInt::BevelColor1, &TXqBarGraphInt::SetBevelColor1, Idents("TColor"),
             Default(clBtnHighlight)),
    PROPERTY("BevelColor2", &TXqBarGraphInt::BevelColor2, &TXqBarGraphInt::SetBevelColor2, Idents("TColor"),
             Default(clBtnShadow)),
    PROPERTY("BarColor", &TXqBarGraphInt::BarColor, &TXqBarGraphInt::SetBarColor, Idents("TColor"),
             Default(clBtnFace)),
    PROPERTY("RangeColor", &TXqBarGraphInt::GetRangeColor, &TXqBarGraphInt::SetRangeColor, Idents("TColor")),
    PROPERTY("PictureBackground", &TXqBarGraphInt::PictureBackground, &TXqBarGraphInt::SetPictureBackground),
    PROPERTY("Kind", &TXqBarGraphInt::Kind, &TXqBarGraphInt::SetKind),
    PROPERTY("LabelingFont", &TXqBarGraphInt::LabelingFont, &TXqBarGraphInt::SetLabelingFont),
    PROPERTY("LabelingOrientation", &TXqBarGraphInt::LabelingOrientation, &TXqBarGraphInt::SetLabelingOrientation,
             Default(xqbargraphint::lboLeft)),
    PROPERTY("LabelingStyle", &TXqBarGraphInt::LabelingStyle, &TXqBarGraphInt::SetLabelingStyle,
             Default(xqbargraphint::lbsNone)));
