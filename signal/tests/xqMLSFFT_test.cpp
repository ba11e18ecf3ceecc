/*
 * Checks the FFT stages by pushing blocks with a known transform through them and comparing what a
 * recorder receives with closed formulas or a directly computed sum. The announced block length
 * sets the transform size when the source is linked, and a longer block can enlarge it later.
 * Which elements come out depends on the selected output: amplitude and power spectra start at bin
 * 2, the complex spectrum at bin 1 and correlations at lag 1, so expected indices are shifted
 * accordingly. Further tests cover the reported axis, the window choice and the refusal of unfit
 * sources.
 */
#include "signal/xqMLSFFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "signal/XqVector.h"
#include "signal/tests/testsource.h"

namespace {

const TXqMeasureSourceCapabilities Single{mscContinuous, mscSingleChannel};
const TXqMeasureSourceCapabilities Dual{mscContinuous, mscDualChannel};

// A whole number of cycles fits into n samples, so with the rectangular window the energy stays in
// one bin and its mirror, and the other bins can be tested against zero.
std::vector<float> Cosine(int n, double amplitude, int bin) {
    std::vector<float> x(static_cast<size_t>(n));
    for (int m = 0; m < n; ++m) {
        x[static_cast<size_t>(m)] = static_cast<float>(amplitude * std::cos(2 * std::numbers::pi * bin * m / n));
    }
    return x;
}

}  // namespace

TEST(XqFFTSingleSingle, SizesFollowTheBlockLength) {
    TTestSource source;
    source.Configure(1, 1000, Single);
    TXqFFTSingleSingle stage(nullptr);
    stage.SetXqMeasureSource(&source);
    // 1000 is rounded up to 1024 samples. The real spectrum gets by with a complex transform of
    // half that size, while the power spectrum below needs the full 1024.
    EXPECT_EQ(stage.FFT()->Size(), 512);
    EXPECT_EQ(stage.Samples()->Count, 1024);
    // Changing the output on a linked stage must resize the buffers at once, without waiting for a
    // block.
    stage.SetOutput(ssoPowerSpectrum);
    EXPECT_EQ(stage.FFT()->Size(), 1024);
    EXPECT_EQ(stage.Complex()->Count, 1024);
}

TEST(XqFFTSingleSingle, RealSpectrumOfACosine) {
    TTestSource source;
    source.Configure(1, 1024, Single);
    TXqFFTSingleSingle stage(nullptr);
    stage.SetXqMeasureSource(&source);
    TRecorder out(new TXqMeasureLinkSingleChannel(nullptr));
    out.Link->SeTXqMeasureSource(&stage);
    std::vector<std::vector<float>> samples{Cosine(1024, 3.0, 5)};
    auto block = MakeBlock(samples);
    source.Push(block);
    const auto spectrum = out.Channel(0, 0);
    ASSERT_EQ(spectrum.size(), 510u);  // bins 2 .. 511
    for (size_t i = 0; i < spectrum.size(); ++i) {
        // Index 0 is bin 2, so the cosine at bin 5 appears at index 3, scaled to its own amplitude
        // 3.
        ASSERT_NEAR(spectrum[i], i == 3 ? 3.0 : 0.0, 1e-5) << i;
    }
}

TEST(XqFFTSingleSingle, PowerSpectrumAndAutocorrelation) {
    TTestSource source;
    source.Configure(1, 64, Single);
    TXqFFTSingleSingle stage(nullptr);
    stage.SetOutput(ssoPowerSpectrum);
    stage.SetXqMeasureSource(&source);
    TRecorder out(new TXqMeasureLinkSingleChannel(nullptr));
    out.Link->SeTXqMeasureSource(&stage);
    std::vector<std::vector<float>> samples{Cosine(64, 2.0, 4)};
    auto block = MakeBlock(samples);
    source.Push(block);
    // a cosine of amplitude A puts A/2 into bins k and N − k of the complex transform: power A²/4
    const auto power = out.Channel(0, 0);
    ASSERT_EQ(power.size(), 62u);
    for (size_t i = 0; i < power.size(); ++i) {
        // With A = 2 the power A²/4 is 1, at bin 4 and at its mirror 64 − 4 = 60. Leaving out bins
        // 0 and 1 makes 62 values of 64.
        ASSERT_NEAR(power[i], (i + 2 == 4 || i + 2 == 60) ? 1.0 : 0.0, 1e-6) << i;
    }
    stage.SetOutput(ssoAutoCorrelation);
    source.Push(block);
    // (1/N)·Σ x[p+m]·x[p] = (A²/2)·cos(2πkm/N), from lag 1 on
    const auto corr = out.Channel(1, 0);
    ASSERT_EQ(corr.size(), 63u);
    for (size_t i = 0; i < corr.size(); ++i) {
        ASSERT_NEAR(corr[i], 2.0 * std::cos(2 * std::numbers::pi * 4 * static_cast<double>(i + 1) / 64), 1e-5) << i;
    }
}

TEST(XqFFTSingleSingle, SettingsOfTheFrequencyAxis) {
    TTestSource source;
    source.Configure(1, 1024, Single);
    source.S.ValueRangeMax = 7;
    TXqFFTSingleSingle stage(nullptr);
    stage.SetXqMeasureSource(&source);
    TXqMeasureSourceSettings s;
    stage.GetSettings(s);
    EXPECT_DOUBLE_EQ(static_cast<double>(s.XStart), 2.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(s.XSpan), 510.0);
    // The lower end of the value range is derived from the source's upper end: 7/70000 = 0.0001.
    EXPECT_FLOAT_EQ(s.ValueRangeMin, 7.0f / 70000);
    EXPECT_EQ(s.ChannelCount, 1);
    // A correlation runs over lags, not frequencies, so the axis has to change back with the
    // output kind.
    stage.SetOutput(ssoAutoCorrelation);
    stage.GetSettings(s);
    EXPECT_DOUBLE_EQ(static_cast<double>(s.XSpan), 1.0);  // the input's time axis
}

TEST(XqFFTSingleSingle, LongerBlockThanAnnouncedFindsRoom) {
    TTestSource source;
    source.Configure(1, 100, Single);
    TXqFFTSingleSingle stage(nullptr);
    stage.SetXqMeasureSource(&source);
    // 100 announced samples round up to 128. The 1000 pushed below exceed that, so the stage must
    // grow to 1024 before it copies them.
    EXPECT_EQ(stage.Samples()->Count, 128);
    TRecorder out(new TXqMeasureLinkSingleChannel(nullptr));
    out.Link->SeTXqMeasureSource(&stage);
    std::vector<std::vector<float>> samples{Cosine(1000, 1.0, 7)};
    auto block = MakeBlock(samples);
    source.Push(block);
    EXPECT_EQ(out.Channel(0, 0).size(), 510u);
    EXPECT_EQ(stage.Samples()->Count, 1024);
}

TEST(XqFFTSourceBase, OwnWindowIsIgnoredAndWindowsPassThrough) {
    TXqFFTSingleSingle stage(nullptr);
    // The setter does not take wnOwn, and the rectangle stays; a window function of one's own is
    // handed over through SetMyLeakFunction.
    stage.SetLeakType(wnOwn);
    EXPECT_EQ(stage.GetLeakType(), wnRectangle);
    stage.SetLeakType(wnHanning);
    EXPECT_EQ(stage.FFT()->LeakFunction(), wnHanning);
    int calls = 0;
    stage.SetMyLeakFunction([&calls](TXqVector*) { ++calls; });
    EXPECT_TRUE(static_cast<bool>(stage.FFT()->OwnerLeakFunction()));
}

TEST(XqFFTSourceBase, RefusesSingleValuesAndNonContinuousSources) {
    TTestSource source;
    // Continuous operation and the channel are both present, so mscSingleValue alone causes the
    // refusal. The dual source below is built the same way.
    source.Configure(1, 64, {mscContinuous, mscSingleChannel, mscSingleValue});
    TXqFFTSingleSingle stage(nullptr);
    try {
        stage.SetXqMeasureSource(&source);
        ADD_FAILURE();
    } catch (const EXqMSIncompatibleSource& e) {
        EXPECT_EQ(e.Message(), "Component needs continuous operation, a channel and no individual values.");
    }
    EXPECT_EQ(stage.GetXqMeasureSource(), nullptr);
    TTestSource dual;
    dual.Configure(2, 64, {mscContinuous, mscDualChannel, mscSingleValue});
    TXqFFTDualSingle dualStage(nullptr);
    try {
        dualStage.SetXqMeasureSource(&dual);
        ADD_FAILURE();
    } catch (const EXqMSIncompatibleSource& e) {
        EXPECT_EQ(e.Message(), "Component needs continuous operation, two channels and no individual values.");
    }
}

TEST(XqFFTSingleDual, TwoChannelsOut) {
    TTestSource source;
    source.Configure(1, 64, Single);
    TXqFFTSingleDual stage(nullptr);
    stage.SetXqMeasureSource(&source);
    TXqMeasureSourceSettings s;
    stage.GetSettings(s);
    EXPECT_EQ(s.ChannelCount, 2);
    EXPECT_TRUE(stage.Capabilities().Contains(mscDualChannel));
    EXPECT_FALSE(stage.Capabilities().Contains(mscSingleChannel));

    TRecorder out(new TXqMeasureLinkDualChannel(nullptr));
    out.Link->SeTXqMeasureSource(&stage);
    // Linking the recorder already delivers the settings once, before any block arrives.
    EXPECT_EQ(out.SettingsCalls, 1);
    // −sin at bin 3 of 64: coefficient (1/N)·Σ x·e^(+iθ) = −i·A/2·... amplitude A, phase −π/2
    std::vector<float> x(64);
    for (int m = 0; m < 64; ++m) {
        x[static_cast<size_t>(m)] = static_cast<float>(1.5 * std::sin(2 * std::numbers::pi * 3 * m / 64));
    }
    std::vector<std::vector<float>> samples{x};
    auto block = MakeBlock(samples);
    source.Push(block);
    const auto amplitude = out.Channel(0, 0);
    const auto phase = out.Channel(0, 1);
    ASSERT_EQ(amplitude.size(), 30u);
    // Amplitudes start at bin 2, so bin 3 is at index 1; 32 bins less the first two leave 30.
    EXPECT_NEAR(amplitude[1], 1.5, 1e-5);  // bin 3
    // The sign follows from the positive exponent: a sine gives +i·A/2 and so +π/2. With e^(−iθ)
    // it would be −π/2.
    EXPECT_NEAR(phase[1], std::numbers::pi / 2, 1e-4);

    stage.SetOutput(sdoComplexFFT);
    source.Push(block);
    const auto re = out.Channel(1, 0);
    const auto im = out.Channel(1, 1);
    ASSERT_EQ(re.size(), 63u);
    // complex transform of 64 real samples: bin 3 = (1/64)·Σ 1.5·sin(θm)·e^(+iθm) = 0.75·i
    EXPECT_NEAR(re[2], 0.0, 1e-6);
    EXPECT_NEAR(im[2], 0.75, 1e-6);
    // This output starts at bin 1, so index 60 is bin 61 = 64 − 3, the conjugate of bin 3, as for
    // any real input.
    EXPECT_NEAR(im[60], -0.75, 1e-6);  // bin 61
}

TEST(XqFFTDualSingle, CrossCorrelationAndRepeatability) {
    TTestSource source;
    source.Configure(2, 32, Dual);
    TXqFFTDualSingle stage(nullptr);
    stage.SetXqMeasureSource(&source);
    TRecorder out(new TXqMeasureLink(nullptr));  // the stage keeps its input's dual capabilities
    out.Link->SeTXqMeasureSource(&stage);
    std::vector<float> a(32), b(32);
    for (int m = 0; m < 32; ++m) {
        // The ramp and the unrelated frequencies give neither symmetry nor a period of 32, so
        // swapped channels or a missing wrap would show in the sums.
        a[static_cast<size_t>(m)] = static_cast<float>(std::sin(0.7 * m) + 0.1 * m);
        b[static_cast<size_t>(m)] = static_cast<float>(std::cos(0.3 * m));
    }
    std::vector<std::vector<float>> samples{a, b};
    auto block = MakeBlock(samples);
    source.Push(block);
    source.Push(block);
    ASSERT_EQ(out.Blocks.size(), 2u);
    // Exact equality: the second pass must start from freshly filled buffers, with nothing left
    // from the first.
    EXPECT_EQ(out.Channel(0, 0), out.Channel(1, 0));
    const auto r = out.Channel(0, 0);
    ASSERT_EQ(r.size(), 31u);
    for (int lag = 1; lag < 32; ++lag) {
        double sum = 0;
        for (int p = 0; p < 32; ++p) {
            // The index wraps, since a product of transforms gives a circular correlation: at lag
            // 3, p = 30 meets a[1].
            sum += a[static_cast<size_t>((p + lag) % 32)] * b[static_cast<size_t>(p)];
        }
        ASSERT_NEAR(r[static_cast<size_t>(lag - 1)], sum / 32, 1e-5) << lag;
    }
}

TEST(XqFFTDualSingle, LongerSecondChannelIsCut) {
    TTestSource source;
    source.Configure(2, 16, Dual);
    TXqFFTDualSingle stage(nullptr);
    stage.SetOutput(dsoCrossPowerSpectrum);
    stage.SetXqMeasureSource(&source);
    TRecorder out(new TXqMeasureLink(nullptr));  // the stage keeps its input's dual capabilities
    out.Link->SeTXqMeasureSource(&stage);
    // The first channel sets the length at 16; the other 84 values of the second must not be
    // written past buffers of that size.
    std::vector<std::vector<float>> samples{std::vector<float>(16, 1.0f), std::vector<float>(100, 1.0f)};
    auto block = MakeBlock(samples);
    source.Push(block);
    ASSERT_EQ(out.Blocks.size(), 1u);
    EXPECT_EQ(out.Channel(0, 0).size(), 7u);  // (16 − 1) div 2 from element 2
}
