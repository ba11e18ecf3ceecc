#pragma once
// Gauges fed by the measure-link graph: each owns a single-value link and shows the first sample of
// channel 0 of every block that arrives; the meter and the bar graph can also take their scale
// range from the source's settings.
#include <memory>

#include "signal/XqLedInt.h"
#include "signal/XqPMeterInt.h"
#include "signal/xqMeasIntf.h"
#include "signal/xqbargraphint.h"
#include "signal/xqmeterInt.h"

// The single-value input that every sink adds to its gauge. The link accepts only a continuous
// single-value source of one channel.
template <class TGauge>
class TXqSingleValueSink : public TGauge {
public:
    explicit TXqSingleValueSink(TComponent* AOwner)
        : TGauge(AOwner), FLink(std::make_unique<TXqMeasureLinkSingleValue>(this)) {
        FLink->OnNewData = [this](TObject* Link, TXqDescArraySingle& Data) { MLOnNewData(Link, Data); };
    }

    TXqMeasureSource* GetMeasureSource() const { return FLink->Source(); }
    void SetMeasureSource(TXqMeasureSource* Value) {
        if (Value != FLink->Source()) {
            FLink->SeTXqMeasureSource(Value);
        }
    }
    TXqMeasureLinkSingleValue* MeasureLink() const { return FLink.get(); }

protected:
    void MLOnNewData(TObject* Link, TXqDescArraySingle& Data) {
        const TXqChannelData& channel = Data.ChannelData[0];
        if (channel.HasSamples()) {
            NewValue(channel.Data[0]);
        }
    }
    virtual void NewValue(float x) = 0;

    std::unique_ptr<TXqMeasureLinkSingleValue> FLink;
};

class TXqLed : public TXqSingleValueSink<TXqLedInt> {
    QV_CLASS(TXqLed, TXqLedInt)
public:
    explicit TXqLed(TComponent* AOwner) : TXqSingleValueSink(AOwner) {}

    TXqLEDCompare Compare() const { return FCompare; }
    void SetCompare(TXqLEDCompare Value);
    float Limit() const { return FLimit; }
    void SetLimit(float Value);
    float RangeLower() const { return FRangeLower; }
    void SetRangeLower(float Value);
    float RangeUpper() const { return FRangeUpper; }
    void SetRangeUpper(float Value);
    float LastValue() const { return FLastValue; }

    // Switches the lamp by the sink's own Compare, Limit and range.
    void UpdateValue(float x);

protected:
    void NewValue(float x) override;

private:
    TXqLEDCompare FCompare = cmpOver;
    float FLimit = 0;
    float FRangeLower = 0;
    float FRangeUpper = 0;
    float FLastValue = 0;
};

class TXqPanelMeter : public TXqSingleValueSink<TXqPanelMeterInt> {
    QV_CLASS(TXqPanelMeter, TXqPanelMeterInt)
public:
    explicit TXqPanelMeter(TComponent* AOwner) : TXqSingleValueSink(AOwner) {}

protected:
    void NewValue(float x) override { SetValue(x); }
};

// A sink that can also take its scale from the value range in the source's settings.
template <class TGauge>
class TXqAutoConfigSink : public TXqSingleValueSink<TGauge> {
public:
    explicit TXqAutoConfigSink(TComponent* AOwner) : TXqSingleValueSink<TGauge>(AOwner) {
        this->FLink->OnSettingsChanged = [this](TObject* Sender) { MLOnUpdateSettings(Sender); };
    }

    bool AutoConfig() const { return FAutoConfig; }
    void SetAutoConfig(bool Value) { FAutoConfig = Value; }

protected:
    void NewValue(float x) override { this->SetValue(x); }
    void MLOnUpdateSettings(TObject* Sender) {
        TXqMeasureSource* source = this->GetMeasureSource();
        if (!FAutoConfig || source == nullptr) {
            return;
        }
        TXqMeasureSourceSettings settings;
        source->GetSettings(settings);
        ApplyValueRange(settings.ValueRangeMin, settings.ValueRangeMax);
    }
    virtual void ApplyValueRange(double Min, double Max) = 0;

private:
    bool FAutoConfig = true;
};

class TXqMeter : public TXqAutoConfigSink<TXqMeterInt> {
    QV_CLASS(TXqMeter, TXqMeterInt)
public:
    explicit TXqMeter(TComponent* AOwner) : TXqAutoConfigSink(AOwner) {}

protected:
    // The scale keeps its number of gaps.
    void ApplyValueRange(double Min, double Max) override;
};

class TXqBarGraph : public TXqAutoConfigSink<TXqBarGraphInt> {
    QV_CLASS(TXqBarGraph, TXqBarGraphInt)
public:
    explicit TXqBarGraph(TComponent* AOwner) : TXqAutoConfigSink(AOwner) {}

protected:
    void ApplyValueRange(double Min, double Max) override;
};
