/*
 * Supplies a form with a data source and an oscilloscope wired together, plus signal shapes to
 * feed it. A test builds TScope, calls Send on its source with a function that computes each
 * sample, and then examines the panel through its properties, its channel data objects or the
 * events recorded in Events. The source class is also registered, so such a form can be written to
 * text and read back.
 */
#pragma once
// The oscilloscope tests' worksheet: a four-channel source whose blocks the test makes, and a panel
// that shows some of its channels.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chart/UHVKDataObjects.h"
#include "framework/XqMeasureLinkEx.h"
#include "framework/XqMeasureSourceEx.h"
#include "platform/ui/forms.h"
#include "plugins/scope/UQvGrafyx.h"

// A data source with four analog channels, its blocks made by the test.
class TScopeTestSource : public TXqMeasureSourceEx {
    QV_CLASS(TScopeTestSource, TXqMeasureSourceEx)
public:
    explicit TScopeTestSource(TComponent* AOwner) : TXqMeasureSourceEx(AOwner) {
        const TColor colors[] = {clRed, clBlue, clGreen, clPurple};
        for (int i = 0; i < 4; ++i) {
            const std::string n = std::to_string(i);
            // Name, unit and the range of -10 to 10 are alike for the four channels apart from the
            // number; each gets its own colour and a fresh handle.
            ChannelListAdd("SampleSource.AI.Channel" + n, "SampleSource.AI.Channel" + n, "V", -10.0, 10.0,
                           TXqMSChannelFlags{msexADChannel}, colors[i], GetNewChannelHandle(), false);
        }
    }
    // A block of Counts[c] samples per channel of value(c, i), from XStart to XEnd, with a time
    // channel of seconds when Time is set.
    void Send(const std::vector<int>& Counts, double XStart, double XEnd,
              const std::function<double(int, int)>& Value, bool Time = true, double StartTime = 0.0,
              double Skew = 0.0) {
        // Entry c of Counts describes channel c, so a shorter list sends only the first channels,
        // and different counts give blocks of unequal length. With Time set, Counts needs at least
        // one entry.
        TRkShortdefs headers(Counts.size());
        TRkDataDoubleArray data(Counts.size());
        for (size_t c = 0; c < Counts.size(); ++c) {
            headers[c].Channel = static_cast<int>(c);
            headers[c].XStart = XStart;
            headers[c].XEnd = XEnd;
            // The skew grows with the channel number: a Skew of 0.1 gives 0, 0.1, 0.2 and 0.3.
            headers[c].TimeSkew = Skew * static_cast<double>(c);
            data[c] = AllocDataDouble(Counts[c]);
            for (int i = 0; i < Counts[c]; ++i) data[c].Data[i] = Value(static_cast<int>(c), i);
        }
        TRkDataDoubleArray time;
        if (Time) {
            time.push_back(AllocDataDouble(Counts.front()));
            for (int i = 0; i < Counts.front(); ++i) {
                // XEnd itself is not reached: four samples from 0 to 1 lie at 0, 0.25, 0.5 and
                // 0.75.
                time[0].Data[i] = XStart + (XEnd - XStart) * i / Counts.front();
            }
        }
        SendData(headers, data, time, StartTime);
    }
};

// Being inline, this is one variable for the whole program, so the class is registered once
// however many files include the header.
inline const bool SourceRegistered = [] {
    RegisterClass(TScopeTestSource::StaticClass());
    return true;
}();

// A period of 100 samples, low for the first 50, so the rising edges fall at 50, 150 and so on,
// equally on each channel.
inline double Square(int, int i) { return i % 100 < 50 ? -1.0 : 1.0; }
// Channel c has amplitude c + 1 and c + 1 cycles in 256 samples; channel 1 first reaches its peak
// of 2 at sample 32.
inline double Sine(int c, int i) { return (c + 1) * std::sin(2 * M_PI * (c + 1) * i / 256.0); }

// A worksheet with a four-channel source and an oscilloscope that shows the given channels.
struct TScope {
    TForm Form{nullptr};
    TScopeTestSource* Source = nullptr;
    TQvOscilloscope* Scope = nullptr;
    std::vector<std::string> Events;

    explicit TScope(const std::vector<int>& Channels = {0, 1, 2, 3}) {
        Form.SetBorderStyle(bsNone);
        Form.SetBounds(0, 0, 640, 420);
        Source = New<TScopeTestSource>(&Form);
        Source->SetName("Source1");
        Source->SetParent(&Form);
        Scope = New<TQvOscilloscope>(&Form);
        Scope->SetName("Scope1");
        Scope->SetParent(&Form);
        Scope->SetBounds(0, 0, 640, 420);
        Scope->ChannelAddMultiple(Channels);
        Scope->SetMeasureSource(Source);
        Link.OnEvent = [this](TObject*, uint32_t handle, TXqEventClass cls, const std::string&) {
            static const char* const names[] = {"BufferDisplayed", "CantWrite", "ChannelDataInconsistent"};
            // The handle serves as index into names, so the bound must grow with the array.
            if (cls == xqecUserEvent && handle < 3) Events.push_back(names[handle]);
        };
        Link.SetEventSource(Scope);
    }
    // Detaches the link while the panel still exists, since the members are destroyed only after
    // this body.
    ~TScope() { Link.SetEventSource(nullptr); }
    int Count(const std::string& Event) const { return static_cast<int>(std::count(Events.begin(), Events.end(), Event)); }

    Variant Get(const std::string& Name) {
        TXqPropertyHandle h = 0;
        // EXPECT is used because ASSERT cannot return from a function that yields a value.
        EXPECT_TRUE(Scope->GetPropertyHandle(Name, h)) << Name;
        Variant v;
        Scope->GetPropertyValue(h, v);
        return v;
    }
    void Set(const std::string& Name, const Variant& Value) {
        TXqPropertyHandle h = 0;
        // A failure leaves only this function, with nothing set; the calling test runs on.
        ASSERT_TRUE(Scope->GetPropertyHandle(Name, h)) << Name;
        Scope->SetPropertyValue(nullptr, h, Value);
    }
    bool Has(const std::string& Name) {
        TXqPropertyHandle h = 0;
        return Scope->GetPropertyHandle(Name, h);
    }
    THVKDataObjectMemoryArray* Object(int k) { return Scope->ChannelDataObject(k); }
    // The sample i of channel data object k, pulled as the chart pulls it.
    double Sample(int k, uint32_t i) {
        const void* p = nullptr;
        uint32_t from = 0, to = 0;
        int type = 0;
        bool more = false;
        Object(k)->NeedData(nullptr, i, i, p, from, to, type, more);
        // The object may hand over a block that begins before i, so the index is relative to it:
        // with from at 100, sample 103 is element 3.
        return static_cast<const double*>(p)[i - from];
    }

private:
    TXqEventLink Link{nullptr};
};
