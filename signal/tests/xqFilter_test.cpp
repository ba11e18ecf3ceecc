/*
 * Checks the filter components against closed formulas and small hand sums, both called directly
 * and as stages between a source and a recorder. Frequency responses come from driving a filter
 * with a sine, projecting its output onto sine and cosine, and comparing the dB value with the
 * bilinear Butterworth formula. Constant inputs check settling and stability, short sequences the
 * FIR arithmetic. In the stage tests a test source pushes blocks through the filter into a
 * recorder, whose stored channels are then compared. Filters carry state from sample to sample, so
 * a new measurement on a used object starts with Reset.
 */
#include "signal/xqFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "platform/core/classes.h"
#include "platform/core/sysutils.h"
#include "platform/stream/filer.h"
#include "signal/tests/testsource.h"

namespace {


// The gain in dB of a filter at f, measured from its steady-state answer to a unit sine: the
// amplitude is the projection onto sine and cosine over the last `measure` samples.
double MeasuredGainDb(TXqMLSFilterBase& filter, double f, double fs, int settle = 20000, int measure = 100000) {
    // Reset removes the state of an earlier measurement, and the first `settle` samples are left
    // out of the sums so that the transient has died away.
    filter.Reset();
    double s = 0, c = 0;
    for (int n = 0; n < settle + measure; ++n) {
        const double phase = 2 * std::numbers::pi * f * n / fs;
        const double y = filter.Filter(static_cast<float>(std::sin(phase)));
        if (n >= settle) {
            s += y * std::sin(phase);
            c += y * std::cos(phase);
        }
    }
    // Over whole periods sin² averages 1/2, so an output of amplitude A gives hypot(s, c) =
    // A·measure/2; the factor 2/measure brings back A. At fs = 1000 the 100000 samples hold 100·f
    // periods, a whole number for the round frequencies used below.
    return 20 * std::log10(2 * std::hypot(s, c) / measure);
}

// Butterworth through the bilinear transform: |H|² = 1/(1 + r^(2n)), r the ratio of prewarped
// frequencies (f over fc for the low pass, fc over f for the high pass).
double ButterworthDb(double r, int order) { return -10 * std::log10(1 + std::pow(r, 2 * order)); }

// Prewarps f for the bilinear transform. The constant factor is left out because it cancels in the
// ratios the callers form. f must stay below fs/2, where the tangent has its pole.
double Warp(double f, double fs) { return std::tan(std::numbers::pi * f / fs); }

}  // namespace

TEST(XqIIRFilter, LowAndHighPassFollowTheButterworthResponse) {
    TXqIIRFilter filter(nullptr);
    filter.SetSampleFrequency(1000);
    filter.SetCutoffFrequency(100);
    filter.SetOrder(4);
    // At the cutoff r is 1 whatever the order, so the gain is −10·log10(2) = −3.0103 dB.
    EXPECT_NEAR(MeasuredGainDb(filter, 100, 1000), -3.0103, 0.005);
    // Warp gives 0.7265 for 200 Hz and 0.3249 for 100 Hz, so r = √5 and r^8 = 625; −10·log10(626)
    // is −27.97 dB.
    EXPECT_NEAR(MeasuredGainDb(filter, 200, 1000), -27.97, 0.01);
    for (double f : {20.0, 50.0, 150.0, 300.0}) {
        EXPECT_NEAR(MeasuredGainDb(filter, f, 1000), ButterworthDb(Warp(f, 1000) / Warp(100, 1000), 4), 0.01) << f;
    }
    // The same object changes over to high pass, so its coefficients must follow the new output
    // kind while cutoff and order stay.
    filter.SetFilterOutput(iirHighPass);
    EXPECT_NEAR(MeasuredGainDb(filter, 100, 1000), -3.0103, 0.005);
    for (double f : {30.0, 50.0, 200.0}) {
        EXPECT_NEAR(MeasuredGainDb(filter, f, 1000), ButterworthDb(Warp(100, 1000) / Warp(f, 1000), 4), 0.01) << f;
    }
}

TEST(XqIIRFilter, BandPassEdgesAndCentre) {
    TXqIIRFilter filter(nullptr);
    filter.SetSampleFrequency(1000);
    filter.SetCutoffFrequency(100);
    filter.SetCutoffHighFrequency(200);
    filter.SetFilterOutput(iirBandPass);
    // the prewarped edges have their geometric centre at the frequency whose tangent is √(Ω1·Ω2)
    const double centre = 1000 / std::numbers::pi * std::atan(std::sqrt(Warp(100, 1000) * Warp(200, 1000)));
    // The centre lies near 144 Hz, not at the plain geometric mean √(100·200) = 141.4 Hz. The next
    // check takes that mean and therefore allows a wider tolerance.
    EXPECT_NEAR(MeasuredGainDb(filter, centre, 1000), 0.0, 0.005);
    EXPECT_NEAR(MeasuredGainDb(filter, 141.4, 1000), 0.0, 0.05);
    EXPECT_NEAR(MeasuredGainDb(filter, 100, 1000), -3.0103, 0.005);
    EXPECT_NEAR(MeasuredGainDb(filter, 200, 1000), -3.0103, 0.005);
}

TEST(XqIIRFilter, Order) {
    TXqIIRFilter filter(nullptr);
    EXPECT_EQ(filter.Order(), 2);
    filter.SetOrder(7);
    // An odd order comes back as the even number below it, while the 12 and the 1 that follow
    // leave the 6 standing.
    EXPECT_EQ(filter.Order(), 6);
    filter.SetOrder(12);
    EXPECT_EQ(filter.Order(), 6);
    filter.SetOrder(1);
    EXPECT_EQ(filter.Order(), 6);
    filter.SetSampleFrequency(1000);
    filter.SetCutoffFrequency(100);
    // Shows that the reported order is also the one in effect: r = √5 gives r^12 = 15625, about
    // −41.9 dB, where order 4 would give −27.97 dB.
    EXPECT_NEAR(MeasuredGainDb(filter, 200, 1000), ButterworthDb(Warp(200, 1000) / Warp(100, 1000), 6), 0.01);
}

TEST(XqIIRFilter, CutoffAboveHalfTheSampleRateStaysStable) {
    for (TXqIirFilterOutput output : {iirLowPass, iirHighPass}) {
        TXqIIRFilter filter(nullptr);
        filter.SetSampleFrequency(1000);
        // 600 Hz is above the 500 Hz limit at this rate, where the prewarping tangent turns
        // negative. The long run gives a growing state time to overflow and fail the finiteness
        // check.
        filter.SetCutoffFrequency(600);
        filter.SetFilterOutput(output);
        float y = 0;
        for (int n = 0; n < 100000; ++n) {
            y = filter.Filter(1.0f);
            ASSERT_TRUE(std::isfinite(y)) << n;
        }
        // A constant is frequency zero, which the low pass must hand on in full and the high pass
        // must remove.
        EXPECT_NEAR(y, output == iirLowPass ? 1.0 : 0.0, 1e-4);
        EXPECT_EQ(filter.CutoffFrequency(), 600.0f);  // the stored value stays
    }
    // The default cutoff sits exactly at half the sample rate, on the pole of the tangent.
    TXqIIRFilter defaults(nullptr);  // fs 1, fc 0.5
    for (int n = 0; n < 1000; ++n) {
        ASSERT_TRUE(std::isfinite(defaults.Filter(1.0f)));
    }
}

TEST(XqMLSFilterBase, FrequenciesAboveZeroOnly) {
    TXqIIRFilter filter(nullptr);
    // NAN is in the list because every ordered comparison with it is false: a guard written as
    // "refuse if value <= 0" would let it in.
    for (float bad : {0.0f, -5.0f, NAN}) {
        filter.SetSampleFrequency(bad);
        filter.SetCutoffFrequency(bad);
        filter.SetCutoffHighFrequency(bad);
    }
    EXPECT_EQ(filter.SampleFrequency(), 1.0f);
    EXPECT_EQ(filter.CutoffFrequency(), 0.5f);
    EXPECT_EQ(filter.CutoffHighFrequency(), 0.75f);
}

TEST(XqFIRFilter, MovingAverage) {
    TXqFIRFilter filter(nullptr);
    EXPECT_EQ(filter.CoefficientNumber(), 1);
    EXPECT_EQ(filter.Filter(3.0f), 3.0f);  // the single coefficient 1 passes the input
    const float c[] = {0.5f, 0.5f};
    filter.SetCoefficients(2, c);
    // Clears the 3 fed in above, so the first output is 0.5·1 + 0.5·0 = 0.5 and the second already
    // has both taps filled.
    filter.Reset();
    EXPECT_EQ(filter.Filter(1.0f), 0.5f);
    EXPECT_EQ(filter.Filter(1.0f), 1.0f);
    EXPECT_EQ(filter.Filter(1.0f), 1.0f);
    EXPECT_EQ(filter.GetCoefficients()->Text(), "0.5\r\n0.5\r\n");
}

TEST(XqFIRFilter, NewestSampleMeetsTheFirstCoefficient) {
    TXqFIRFilter filter(nullptr);
    // Powers of ten make the order readable in the digits: the third output 123 is 3 + 10·2 +
    // 100·1. Reversed coefficients would give 321 there.
    const float c[] = {1.0f, 10.0f, 100.0f};
    filter.SetCoefficients(3, c);
    float data[] = {1, 2, 3, 4, 5};
    // Filters in place, so an input sample must be taken into the history before its slot is
    // overwritten.
    filter.FilterArray(data, 5);
    // y[n] = x[n] + 10·x[n−1] + 100·x[n−2]
    EXPECT_EQ(std::vector<float>(data, data + 5), (std::vector<float>{1, 12, 123, 234, 345}));
}

TEST(XqFIRFilter, CoefficientNumberAndLists) {
    TXqFIRFilter filter(nullptr);
    const float c[] = {1, 2, 3};
    filter.SetCoefficients(3, c);
    // Growing the number keeps the three values and fills the new places with zero. Coefficient()
    // counts from 1, whereas Strings() counts from 0, so Coefficient(4) and Strings(3) are the
    // same entry.
    filter.SetCoefficientNumber(5);
    EXPECT_EQ(filter.Coefficient(4), 0.0f);
    EXPECT_EQ(filter.Coefficient(5), 0.0f);
    ASSERT_EQ(filter.GetCoefficients()->Count(), 5);
    EXPECT_EQ(filter.GetCoefficients()->Strings(3), "0");
    EXPECT_EQ(filter.GetCoefficients()->Strings(4), "0");
    filter.SetCoefficientNumber(2);
    EXPECT_EQ(filter.GetCoefficients()->Count(), 2);
    // Out of range numbers are ignored here without an exception, unlike the two setters that take
    // a whole set, which throw at the end of this test.
    filter.SetCoefficientNumber(0);
    filter.SetCoefficientNumber(513);
    EXPECT_EQ(filter.CoefficientNumber(), 2);

    TStringList list;
    list.Add("0.25");
    list.Add("-1.5");
    list.Add("4");
    filter.SetCoefficientsSL(&list);
    EXPECT_EQ(filter.CoefficientNumber(), 3);
    EXPECT_EQ(filter.Coefficient(2), -1.5f);
    EXPECT_EQ(filter.GetCoefficients()->Strings(0), "0.25");

    TStringList bad;
    bad.Add("1");
    bad.Add("x");
    // The first entry converts and the second does not. The old set must survive whole, so no
    // value may be stored before the entire list has been read.
    EXPECT_THROW(filter.SetCoefficientsSL(&bad), EConvertError);
    EXPECT_EQ(filter.CoefficientNumber(), 3);  // unchanged
    EXPECT_EQ(filter.Coefficient(2), -1.5f);

    TStringList empty;
    // One below and one above the permitted range, through the list setter and the array setter,
    // which have to report the same message.
    for (int count : {0, 513}) {
        try {
            if (count == 0) {
                filter.SetCoefficientsSL(&empty);
            } else {
                std::vector<float> many(513, 1.0f);
                filter.SetCoefficients(513, many.data());
            }
            ADD_FAILURE() << count;
        } catch (const ERangeError& e) {
            EXPECT_EQ(e.Message(), "FIRFilter: The number of coefficients must amount to between 1 and 512");
        }
    }
}

TEST(XqFIRFilter, FloatsStreamRoundTrip) {
    TXqFIRFilter filter(nullptr);
    // 0.1 has no exact binary form, so the exact comparison after reading demands that the text
    // carries enough digits to restore the same float.
    const float c[] = {0.125f, -2.0f, 0.1f};
    filter.SetCoefficients(3, c);
    const std::string text = ComponentToText(&filter);
    EXPECT_NE(text.find("Floats"), std::string::npos);
    std::unique_ptr<TComponent> read(ReadComponentFromText(text, nullptr));
    auto* copy = dynamic_cast<TXqFIRFilter*>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->CoefficientNumber(), 3);
    EXPECT_EQ(copy->Coefficient(1), 0.125f);
    EXPECT_EQ(copy->Coefficient(2), -2.0f);
    EXPECT_EQ(copy->Coefficient(3), 0.1f);
}

TEST(XqFIRFilter, StreamWrittenWithCommaLoadsUnderPoint) {
    std::string text;
    {
        TFormatSettingsGuard comma(',');
        TXqFIRFilter filter(nullptr);
        const float c[] = {0.5f, 0.5f};
        filter.SetCoefficients(2, c);
        EXPECT_EQ(filter.GetCoefficients()->Strings(0), "0,5");
        text = ComponentToText(&filter);
    }
    TFormatSettingsGuard point('.');
    std::unique_ptr<TComponent> read(ReadComponentFromText(text, nullptr));
    auto* filter = dynamic_cast<TXqFIRFilter*>(read.get());
    ASSERT_NE(filter, nullptr);
    // Reading must not depend on the separator in force when the text was written; the string list
    // is then shown with the present one.
    EXPECT_EQ(filter->Coefficient(1), 0.5f);
    EXPECT_EQ(filter->Coefficient(2), 0.5f);
    EXPECT_EQ(filter->GetCoefficients()->Text(), "0.5\r\n0.5\r\n");
}

TEST(XqRCFilters, StepResponses) {
    // low pass y[n] = 1 − e^n, high pass y[n] = e^n, e = exp(−2π·fc/fs)
    TXqRCLowpass low(nullptr);
    TXqRCHighpass high(nullptr);
    for (TXqMLSFilterBase* f : {static_cast<TXqMLSFilterBase*>(&low), static_cast<TXqMLSFilterBase*>(&high)}) {
        f->SetSampleFrequency(1000);
        f->SetCutoffFrequency(10);
    }
    // Here e is about 0.9391, so the low pass starts at 0 and reaches 0.0609 one sample later.
    // Both outputs add up to 1 at each step.
    const double e = std::exp(-2 * std::numbers::pi * 10 / 1000);
    for (int n = 0; n < 2000; ++n) {
        ASSERT_NEAR(low.Filter(1.0f), 1 - std::pow(e, n), 1e-5) << n;
        ASSERT_NEAR(high.Filter(1.0f), std::pow(e, n), 1e-5) << n;
    }
    low.Reset();
    EXPECT_EQ(low.Filter(1.0f), 0.0f);
}

TEST(XqStateVariableFilter, QAndStability) {
    TXqStateVariableFilter svf(nullptr);
    // 0.4 is itself refused and Q keeps its 1, while 0.41 is taken: the lower limit is exclusive.
    svf.SetQ(0.4f);
    EXPECT_EQ(svf.Q(), 1.0f);
    svf.SetQ(0.41f);
    EXPECT_EQ(svf.Q(), 0.41f);
    svf.SetQ(1.0f);
    svf.SetSampleFrequency(1000);
    svf.SetCutoffFrequency(50);
    EXPECT_FLOAT_EQ(svf.F(), static_cast<float>(2 * std::sin(std::numbers::pi * 0.05)));
    // Cutoffs above half the sample rate, also beyond fs where the sine turns negative, stay stable.
    for (float fc : {400.0f, 1200.0f, 1500.0f, 1900.0f}) {
        // Without a limit, 2·sin(π·fc/fs) would be about 1.90 at 400 Hz, −1.18 at 1200 Hz and −2
        // at 1500 Hz.
        svf.SetCutoffFrequency(fc);
        for (TXqFilterOutput output : {foLowPass, foBandPass, foHighPass, foNotch}) {
            svf.SetFilterOutput(output);
            // Starts each output kind from rest, so a failure belongs to the combination printed
            // with it.
            svf.Reset();
            for (int n = 0; n < 100000; ++n) {
                ASSERT_TRUE(std::isfinite(svf.Filter(static_cast<float>(std::sin(0.3 * n)))))
                    << fc << " " << output << " " << n;
            }
        }
    }
}

TEST(XqStateVariableFilter, LowPassPassesConstantAndNotchStopsCentre) {
    TXqStateVariableFilter svf(nullptr);
    svf.SetSampleFrequency(1000);
    svf.SetCutoffFrequency(50);
    float y = 0;
    for (int n = 0; n < 5000; ++n) {
        y = svf.Filter(1.0f);
    }
    EXPECT_NEAR(y, 1.0, 1e-5);
    svf.SetFilterOutput(foHighPass);
    // Drops the settled state, so the high pass has to bring the step down to 0 from rest.
    svf.Reset();
    for (int n = 0; n < 5000; ++n) {
        y = svf.Filter(1.0f);
    }
    EXPECT_NEAR(y, 0.0, 1e-5);
}

TEST(XqMLSFilterBase, StageTakesSampleRateAndFiltersBlocks) {
    TTestSource source;
    source.Configure(1, 1000, {mscContinuous, mscSingleChannel});
    source.S.XSpan = 2.0L;
    TXqFIRFilter filter(nullptr);
    const float c[] = {0.5f, 0.5f};
    filter.SetCoefficients(2, c);
    filter.SetXqMeasureSource(&source);
    // The rate is block length over block duration: 1000 samples in 2 seconds make 500 per second.
    EXPECT_EQ(filter.SampleFrequency(), 500.0f);
    EXPECT_EQ(filter.Capabilities(), (TXqMeasureSourceCapabilities{mscContinuous, mscSingleChannel}));
    TRecorder out(new TXqMeasureLinkSingleChannel(nullptr));
    out.Link->SeTXqMeasureSource(&filter);
    EXPECT_EQ(out.SettingsCalls, 1);
    TXqMeasureSourceSettings s;
    filter.GetSettings(s);
    EXPECT_EQ(s.ChannelCount, 1);

    // The second channel is there to be ignored: the filter hands on channel 0 and leaves channel
    // 1 empty.
    std::vector<std::vector<float>> samples{{2, 2}, {7, 7, 7}};
    auto block = MakeBlock(samples);
    source.Push(block);
    source.Push(block);  // the state carries over
    ASSERT_EQ(out.Blocks.size(), 2u);
    // From rest the averages are (2 + 0)/2 = 1 and (2 + 2)/2 = 2. The second block starts at 2
    // because the last sample of the first is still in the history.
    EXPECT_EQ(out.Channel(0, 0), (std::vector<float>{1, 2}));
    EXPECT_EQ(out.Channel(1, 0), (std::vector<float>{2, 2}));
    EXPECT_TRUE(out.Channel(0, 1).empty());
    EXPECT_EQ(samples[0], (std::vector<float>{2, 2}));  // the input is not touched

    source.State(mssRun);  // reset, and the state goes on
    EXPECT_EQ(out.States, (std::vector<TXqMeasureSourceState>{mssRun}));
    source.Push(block);
    EXPECT_EQ(out.Channel(2, 0), (std::vector<float>{1, 2}));
}

TEST(XqMLSFilterBase, HarmonizedBlockSizeGivesTheRate) {
    TTestSource source;
    source.Configure(1, 1000, {mscContinuous, mscSingleChannel});
    source.S.HarmonizedBlockSize = 250;
    TXqRCLowpass filter(nullptr);
    filter.SetXqMeasureSource(&source);
    EXPECT_EQ(filter.SampleFrequency(), 1000.0f);
    // The harmonized size counts once the input link agrees to harmonize and the source announces
    // a change; 250 samples over a span of 1 then give 250.
    ASSERT_TRUE(filter.InputLink()->SetHarmonize(true));
    source.Changed();
    EXPECT_EQ(filter.SampleFrequency(), 250.0f);
}

TEST(XqMLSFilterBase, EmptyChannelZeroPassesTheBufferUnfiltered) {
    TTestSource source;
    source.Configure(1, 3, {mscContinuous, mscSingleChannel});
    TXqIIRFilter filter(nullptr);
    filter.SetXqMeasureSource(&source);
    TRecorder out(new TXqMeasureLink(nullptr));
    out.Link->SeTXqMeasureSource(&filter);
    TXqDescArraySingle empty;
    empty.ChannelData[0].Count = 5;  // no samples behind the count
    source.Push(empty);
    ASSERT_EQ(out.Blocks.size(), 1u);
    EXPECT_EQ(out.Counts[0], 0);  // nothing to hand on yet
    std::vector<std::vector<float>> samples{{1, 1, 1}};
    auto block = MakeBlock(samples);
    source.Push(block);
    const std::vector<float> filtered = out.Channel(1, 0);
    TXqDescArraySingle countOnly;
    countOnly.ChannelData[0].Count = 2;
    // A count without samples hands on the first two values of the last filtered block, with no
    // filtering step in between.
    source.Push(countOnly);
    EXPECT_EQ(out.Channel(2, 0), std::vector<float>(filtered.begin(), filtered.begin() + 2));
}

TEST(XqMLSFilterBase, RefusesUnfitSources) {
    TTestSource source;
    // A single channel alone is not enough, and the refusal must leave the stage without a source.
    source.Configure(1, 100, {mscSingleChannel});  // not continuous
    TXqIIRFilter filter(nullptr);
    try {
        filter.SetXqMeasureSource(&source);
        ADD_FAILURE();
    } catch (const EXqMSIncompatibleSource& e) {
        EXPECT_EQ(e.Message(), "Component can process only values from channel 0!");
    }
    EXPECT_EQ(filter.GetXqMeasureSource(), nullptr);
}
