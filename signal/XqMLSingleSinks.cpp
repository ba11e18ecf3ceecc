#include "signal/XqMLSingleSinks.h"

#include <climits>

#include "platform/core/sysutils.h"

void TXqLed::NewValue(float x) {
    FLastValue = x;
    UpdateValue(x);
}

void TXqLed::UpdateValue(float x) { TXqLedInt::SetValue(XqLedCompare<float>(FCompare, x, FLimit, FRangeLower, FRangeUpper)); }

void TXqLed::SetCompare(TXqLEDCompare Value) {
    if (Value == FCompare) {
        return;
    }
    FCompare = Value;
    UpdateValue(FLastValue);
}

void TXqLed::SetLimit(float Value) {
    if (Value == FLimit) {
        return;
    }
    FLimit = Value;
    UpdateValue(FLastValue);
}

void TXqLed::SetRangeLower(float Value) {
    if (Value == FRangeLower) {
        return;
    }
    FRangeLower = Value;
    UpdateValue(FLastValue);
}

void TXqLed::SetRangeUpper(float Value) {
    if (Value == FRangeUpper) {
        return;
    }
    FRangeUpper = Value;
    UpdateValue(FLastValue);
}

TXqMeter::TXqMeter(TComponent* AOwner) : TXqSingleValueSink(AOwner) {
    FLink->OnSettingsChanged = [this](TObject* Sender) { MLOnUpdateSettings(Sender); };
}

void TXqMeter::MLOnUpdateSettings(TObject* Sender) {
    TXqMeasureSource* source = GetMeasureSource();
    if (!FAutoConfig || source == nullptr) {
        return;
    }
    TXqMeasureSourceSettings settings;
    source->GetSettings(settings);
    int gaps = RoundClamp((ValueMax() - ValueMin()) / ValueGap(), INT_MIN, INT_MAX, 0);
    if (gaps == 0) {
        gaps = 1;
    }
    SetValueMin(settings.ValueRangeMin);
    SetValueMax(settings.ValueRangeMax);
    SetValueGap((ValueMax() - ValueMin()) / gaps);
}

TXqBarGraph::TXqBarGraph(TComponent* AOwner) : TXqSingleValueSink(AOwner) {
    FLink->OnSettingsChanged = [this](TObject* Sender) { MLOnUpdateSettings(Sender); };
}

// A range lying wholly above the current one takes its maximum first, which the minimum must stay
// below.
void TXqBarGraph::MLOnUpdateSettings(TObject* Sender) {
    TXqMeasureSource* source = GetMeasureSource();
    if (!FAutoConfig || source == nullptr) {
        return;
    }
    TXqMeasureSourceSettings settings;
    source->GetSettings(settings);
    if (settings.ValueRangeMin < ValueMax()) {
        SetValueMin(settings.ValueRangeMin);
        SetValueMax(settings.ValueRangeMax);
    } else {
        SetValueMax(settings.ValueRangeMax);
        SetValueMin(settings.ValueRangeMin);
    }
}

PUBLISHED(TXqLed, TXqLedInt,
    PROPERTY("MeasureSource", &TXqLed::GetMeasureSource, &TXqLed::SetMeasureSource),
    PROPERTY("Compare", &TXqLed::Compare, &TXqLed::SetCompare),
    PROPERTY("Limit", &TXqLed::Limit, &TXqLed::SetLimit),
    PROPERTY("RangeLower", &TXqLed::RangeLower, &TXqLed::SetRangeLower),
    PROPERTY("RangeUpper", &TXqLed::RangeUpper, &TXqLed::SetRangeUpper));

PUBLISHED(TXqPanelMeter, TXqPanelMeterInt,
    PROPERTY("MeasureSource", &TXqPanelMeter::GetMeasureSource, &TXqPanelMeter::SetMeasureSource));

PUBLISHED(TXqMeter, TXqMeterInt,
    PROPERTY("MeasureSource", &TXqMeter::GetMeasureSource, &TXqMeter::SetMeasureSource),
    PROPERTY("AutoConfig", &TXqMeter::AutoConfig, &TXqMeter::SetAutoConfig, Default(true)));

PUBLISHED(TXqBarGraph, TXqBarGraphInt,
    PROPERTY("MeasureSource", &TXqBarGraph::GetMeasureSource, &TXqBarGraph::SetMeasureSource),
    PROPERTY("AutoConfig", &TXqBarGraph::AutoConfig, &TXqBarGraph::SetAutoConfig, Default(true)));

namespace {
const bool SinksRegistered = [] {
    RegisterClass(TXqLed::StaticClass());
    RegisterClass(TXqPanelMeter::StaticClass());
    RegisterClass(TXqMeter::StaticClass());
    RegisterClass(TXqBarGraph::StaticClass());
    return true;
}();
}  // namespace
