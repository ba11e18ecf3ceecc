#include "signal/xqmeterInt.h"

#include <cmath>

#include "platform/stream/filer.h"
#include "signal/xqGaugeUtils.h"
#include "signal/xqVersion.h"

TXqMeterInt::TXqMeterInt(TComponent* AOwner) : TCustomPanel(AOwner) {
    ControlStyle.Include(csOpaque);
    SetWidth(133);
    SetHeight(133);
}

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
    FNeedleValue = XqLimit(Value, FValueMin - Overshoot(), FValueMax + Overshoot());
    Invalidate();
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
    if (!XqStore(FValueMax, Value)) {
        return;
    }
    if (!(Value > FValueMin)) {
        FValueMin = Value - 1;
    }
    ClampNeedleHigh();
    ClampNeedleLow();
    CheckLimits();
    Invalidate();
}

void TXqMeterInt::SetValueMin(double Value) {
    if (!XqStore(FValueMin, Value)) {
        return;
    }
    if (!(Value < FValueMax)) {
        FValueMax = Value + 1;
    }
    ClampNeedleLow();
    ClampNeedleHigh();
    CheckLimits();
    Invalidate();
}

void TXqMeterInt::SetMeterAngle1(double Value) {
    if (Value < FMeterAngle2 && Value >= -360 && Value <= 360 && XqStore(FMeterAngle1, Value)) {
        Invalidate();
    }
}

void TXqMeterInt::SetMeterAngle2(double Value) {
    if (Value > FMeterAngle1 && Value >= -360 && Value <= 360 && XqStore(FMeterAngle2, Value)) {
        Invalidate();
    }
}

void TXqMeterInt::SetValueGap(double Value) {
    if (Value > 0 && XqStore(FValueGap, Value)) {
        Invalidate();
    }
}

void TXqMeterInt::SetIndicatorScale(int Value) {
    if (XqStore(FIndicatorScale, std::clamp(Value, 0, 200))) Invalidate();
}

void TXqMeterInt::SetMeterScaleWidth(int Value) {
    if (XqStore(FMeterScaleWidth, std::clamp(Value, 0, 100))) Invalidate();
}

void TXqMeterInt::SetMeterScale(int Value) {
    if (XqStore(FMeterScale, std::clamp(Value, 50, 210))) Invalidate();
}

void TXqMeterInt::SetMeterShiftX(int Value) {
    if (XqStore(FMeterShiftX, std::clamp(Value, -60, 60))) Invalidate();
}

void TXqMeterInt::SetMeterShiftY(int Value) {
    if (XqStore(FMeterShiftY, std::clamp(Value, -60, 60))) Invalidate();
}

void TXqMeterInt::SetValueDecimals(int Value) {
    if (XqStore(FValueDecimals, Value)) Invalidate();
}

void TXqMeterInt::SetTickStyle(TXqTickStyle Value) {
    if (XqStore(FTickStyle, Value)) Invalidate();
}

void TXqMeterInt::SetLabelingStyle(xqmeterInt::TXqLabelingStyle Value) {
    if (XqStore(FLabelingStyle, Value)) Invalidate();
}

void TXqMeterInt::SetLegendPosition(TXqLegendPosition Value) {
    if (XqStore(FLegendPosition, Value)) Invalidate();
}

void TXqMeterInt::SetLegend1(const std::string& Value) {
    if (XqStore(FLegend1, Value)) Invalidate();
}

void TXqMeterInt::SetLegend2(const std::string& Value) {
    if (XqStore(FLegend2, Value)) Invalidate();
}

void TXqMeterInt::SetBevelOuterWidth(int Value) {
    if (Value >= 0 && XqStore(FBevelOuterWidth, Value)) Invalidate();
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
