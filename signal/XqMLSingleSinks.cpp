/*
 * Connects the gauges to their measure sources: a lamp switched by comparing samples, and a meter
 * and bar graph whose scale follows the source's value range. Samples arrive through NewValue,
 * settings through ApplyValueRange. The classes are published and registered at the end.
 */
#include "signal/XqMLSingleSinks.h"

#include <climits>

#include "platform/core/sysutils.h"
#include "signal/xqGaugeUtils.h"

// Keeps the sample so that the setters below can judge it again when the comparison changes,
// without waiting for new data.
void TXqLed::NewValue(float x) {
    FLastValue = x;
    UpdateValue(x);
}

// Uses this class's own float fields, not the base's doubles. With cmpOver and a limit of 5, 5
// leaves the lamp off.
void TXqLed::UpdateValue(float x) { TXqLedInt::SetValue(XqLedCompare<float>(FCompare, x, FLimit, FRangeLower, FRangeUpper)); }

void TXqLed::SetCompare(TXqLEDCompare Value) {
    if (XqStore(FCompare, Value)) UpdateValue(FLastValue);
}

void TXqLed::SetLimit(float Value) {
    if (XqStore(FLimit, Value)) UpdateValue(FLastValue);
}

void TXqLed::SetRangeLower(float Value) {
    if (XqStore(FRangeLower, Value)) UpdateValue(FLastValue);
}

void TXqLed::SetRangeUpper(float Value) {
    if (XqStore(FRangeUpper, Value)) UpdateValue(FLastValue);
}

void TXqMeter::ApplyValueRange(double Min, double Max) {
    // Must be counted before the ends change: 0 to 100 with a gap of 10 has 10 gaps, so a new
    // range of 0 to 50 gets a gap of 5.
    int gaps = RoundClamp((ValueMax() - ValueMin()) / ValueGap(), INT_MIN, INT_MAX, 0);
    // Avoids a division by zero below.
    if (gaps == 0) {
        gaps = 1;
    }
    SetValueMin(Min);
    SetValueMax(Max);
    SetValueGap((ValueMax() - ValueMin()) / gaps);
}

// A range lying wholly above the current one takes its maximum first, which the minimum must stay
// below.
void TXqBarGraph::ApplyValueRange(double Min, double Max) {
    if (Min < ValueMax()) {
        SetValueMin(Min);
        SetValueMax(Max);
    } else {
        SetValueMax(Max);
        SetValueMin(Min);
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
// The lambda registers the classes as a side effect of static initialisation.
const bool SinksRegistered = [] {
    RegisterClass(TXqLed::StaticClass());
    RegisterClass(TXqPanelMeter::StaticClass());
    RegisterClass(TXqMeter::StaticClass());
    RegisterClass(TXqBarGraph::StaticClass());
    return true;
}();
}  // namespace
