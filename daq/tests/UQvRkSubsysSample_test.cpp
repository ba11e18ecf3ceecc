/*
 * Exercises a simulated sample source at two levels: the function generator on its own, ticked by
 * hand, and the module that presents it as a board with a channel-gain list, buffers, a clock and
 * actions. Module tests write properties, build channel descriptions where needed, start sampling
 * and then compare the blocks delivered to OnData. A manual timer service lets them decide how
 * much time passes and when a tick comes; a few use the real timer instead. The module has two
 * forms, a continuous one that sends blocks of samples and one that reads single values, partly
 * through a worker thread.
 */
#include "daq/UQvRkSubsysSample.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <thread>

#include "daq/tests/daqtest.h"
#include "platform/core/sysutils.h"

using namespace daqtest;

namespace {

const double Pi = std::numbers::pi;

// A generator of one channel: Samples values per block of Milliseconds.
std::unique_ptr<TQvZmFunctionGenerator> Generator(int Samples, int Milliseconds, double Frequency,
                                                  TQvWaveForm Wave = wfSinus) {
    std::unique_ptr<TQvZmFunctionGenerator> g(New<TQvZmFunctionGenerator>(nullptr));
    // A new generator has no channels, and frequency, amplitude and wave belong to the selected
    // channel, so the channel is made before they are set.
    g->SetChannels(1);
    g->SetTimerInterval(Milliseconds);
    // Together with the interval this fixes the sample rate: 100 samples per 100 ms make 1000 Hz.
    g->SetSamplesPerChannel(Samples);
    g->SetFrequency(Frequency);
    g->SetAmplitude(1.0);
    g->SetWaveForm(Wave);
    return g;
}

// The blocks of the next Count ticks.
std::vector<std::vector<std::vector<double>>> Blocks(TQvZmFunctionGenerator& g, int Count) {
    std::vector<std::vector<std::vector<double>>> blocks;
    // The handler owns the array it is given: it copies the samples out and then frees the array.
    // The handler refers to the local list of blocks, so it is taken off again before the function
    // returns.
    g.OnData = [&](TObject*, TRkDataDoubleArray& data) {
        std::vector<std::vector<double>> block;
        for (const auto& d : data) block.emplace_back(d.Data, d.Data + d.Count);
        blocks.push_back(block);
        FreeDataDoubleArray(data);
    };
    // TimerEvent is called directly and delivers within the call, so a generator need not be
    // started to give its blocks.
    for (int i = 0; i < Count; ++i) g.TimerEvent(nullptr);
    g.OnData = nullptr;
    return blocks;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Function generator

TEST(FunctionGenerator, OneBlockOfASineHoldsOnePeriod) {
    auto g = Generator(100, 100, 10.0);  // rate 1000
    EXPECT_DOUBLE_EQ(g->TimeLength(), 0.1);
    g->start();
    const auto v = Blocks(*g, 1)[0][0];
    ASSERT_EQ(v.size(), 100u);
    // The first sample lies one step into the period and not at phase 0, so sample k counted from
    // 1 is sin(2*Pi*k/100). The 25th, v[24], is then the crest, and the 100th closes the period.
    EXPECT_NEAR(v[0], std::sin(2 * Pi / 100), 1e-12);
    EXPECT_NEAR(v[24], 1.0, 1e-12);
    EXPECT_NEAR(v[99], 0.0, 1e-12);
    g->Stop();
    EXPECT_FALSE(g->Running());
}

// The phase rises by frequency over rate, 10/1000 = 0.01 a sample, but runs through a span of 2,
// from -1 to 1. A full period thus takes 200 samples and not 100, and the third block repeats the
// first.
TEST(FunctionGenerator, SawtoothRisesAndWrapsAtHalfTheFrequency) {
    auto g = Generator(100, 100, 10.0, wfSawtooth);
    g->start();
    const auto blocks = Blocks(*g, 3);
    const auto& first = blocks[0][0];
    for (int k = 0; k < 99; ++k) EXPECT_NEAR(first[static_cast<size_t>(k)], 0.01 * (k + 1), 1e-9) << k;
    EXPECT_NEAR(first[99], 1.0, 0.011);
    // This is sample 102: 1.02 lies beyond the top and comes back 2 lower, at -0.98. The tolerance
    // of just over one step allows for the rounding of the added steps at the wrap.
    EXPECT_NEAR(blocks[1][0][1], -0.98, 0.011);
    for (size_t k = 0; k < 100; ++k) EXPECT_NEAR(blocks[2][0][k], first[k], 1e-9);  // period 200 samples
}

TEST(FunctionGenerator, SawtoothPhaseStaysBoundedAtAnyStep) {
    auto g = Generator(10, 10000, 10.0, wfSawtooth);  // rate 1, a phase step of 10
    g->start();
    for (const auto& block : Blocks(*g, 100))
        for (double v : block[0]) {
            // Taking the step of 10 off a value leaves the wrapped phase, which has to stay above
            // -1 and at most 1 over 1000 samples. Taking a single 2 off after each step would not
            // do: the phase would grow by 8 a sample.
            EXPECT_GT(v - 10.0, -1.0);
            EXPECT_LE(v - 10.0, 1.0);
        }
}

TEST(FunctionGenerator, SquareIsHighForTheDutyCycle) {
    auto g = Generator(1000, 1000, 1.0, wfSquare);
    g->SetDutyCycle(25.0);
    g->SetOffset(1.0);
    g->start();
    const auto v = Blocks(*g, 1)[0][0];
    const auto high = std::count(v.begin(), v.end(), 2.0);
    // A duty cycle of 25 percent of 1000 samples is 250, give or take one at the edge. Offset 1
    // and amplitude 1 put the levels at exactly 2 and 0, and the two counts together must make up
    // the whole block.
    EXPECT_NEAR(static_cast<double>(high), 250.0, 1.0);
    EXPECT_EQ(std::count(v.begin(), v.end(), 0.0), 1000 - high);
}

TEST(FunctionGenerator, SettersIgnoreValuesOutsideTheirLimits) {
    std::unique_ptr<TQvZmFunctionGenerator> g(New<TQvZmFunctionGenerator>(nullptr));
    EXPECT_EQ(g->Channels(), 0);
    EXPECT_EQ(g->SamplesPerChannel(), 1024);
    EXPECT_EQ(g->GetTimerInterval(), 10);
    EXPECT_EQ(g->GetAmplitude(), 5.0);
    // Both ends are outside the limits: a duty cycle of 0 or 100 percent is refused like any value
    // beyond, and the default of 50 stays.
    g->SetDutyCycle(100.0);
    g->SetDutyCycle(0.0);
    EXPECT_EQ(g->GetDutyCycle(), 50.0);
    g->SetPeakProbability(1.5);
    EXPECT_EQ(g->GetPeakProbability(), 0.0);
    g->SetChannels(33);
    g->SetChannels(0);
    EXPECT_EQ(g->Channels(), 0);
    // Valid channel indexes run from 0 to one less than the channel count, so with six channels 5
    // is taken and 6 is ignored.
    g->SetChannels(6);
    g->SetChannel(5);
    g->SetChannel(6);
    EXPECT_EQ(g->channel(), 5);
    // Shrinking the count pulls the selection along: channel 5 no longer exists, so the last
    // remaining one, 1, becomes the selected one.
    g->SetChannels(2);
    EXPECT_EQ(g->channel(), 1);
    // An interval that is too short is not ignored but raised to 5 ms, and the length of a block
    // follows it.
    g->SetTimerInterval(2);
    EXPECT_EQ(g->GetTimerInterval(), 5);
    EXPECT_DOUBLE_EQ(g->TimeLength(), 0.005);
    for (int refused : {0, -1}) {
        g->SetSamplesPerChannel(refused);
        EXPECT_EQ(g->SamplesPerChannel(), 1024);
    }
    g->SetSamplesPerChannel(1);
    EXPECT_EQ(g->SamplesPerChannel(), 1);
}

TEST(FunctionGenerator, DcChannelsToggleFromCallToCall) {
    auto g = Generator(4, 100, 1.0, wfDC);
    g->SetChannels(2);
    g->SetChannel(1);
    // Generator gave the wave to channel 0 only; the second channel needs it set while it is the
    // selected one.
    g->SetWaveForm(wfDC);
    g->start();
    const auto blocks = Blocks(*g, 3);
    for (const auto& b : blocks) {
        // One channel is at 0 whenever the other is at 255. If each started from a 0 of its own,
        // the first block would add up to 0.
        EXPECT_EQ(b[0][0] + b[1][0], 255.0);
        EXPECT_EQ(b[0], std::vector<double>(4, b[0][0]));
    }
    EXPECT_EQ(blocks[0][0][0], 0.0);

    auto single = Generator(4, 100, 1.0, wfDC);
    // With a single channel the level changes from block to block, 0, 255, 0, while within a block
    // it stays constant.
    const auto alternating = Blocks(*single, 3);
    EXPECT_EQ(alternating[0][0][0], 0.0);
    EXPECT_EQ(alternating[1][0][0], 255.0);
    EXPECT_EQ(alternating[2][0][0], 0.0);
}

TEST(FunctionGenerator, NoiseAndPeaksFromTheRandomSource) {
    auto g = Generator(8, 100, 1.0, wfSinus);
    g->SetAmplitude(0.0);
    g->SetOffset(3.0);
    g->SetNoiseLevel(0.2);
    // A fixed draw makes the result exact. The draw of 0.75 adds half the noise level, 0.2 / 2 =
    // 0.1, to the offset of 3, and a peak then adds half the peak level, 0.5, for 3.6. A draw of
    // 0.5 adds no noise, which later tests use to switch it off.
    g->SetRandomSource([] { return 0.75; });
    EXPECT_NEAR(Blocks(*g, 1)[0][0][5], 3.1, 1e-12);
    g->SetPeakLevel(1.0);
    g->SetPeakProbability(0.8);
    EXPECT_NEAR(Blocks(*g, 1)[0][0][5], 3.6, 1e-12);
    g->SetPeakProbability(0.7);  // the draw of 0.75 is not below it
    EXPECT_NEAR(Blocks(*g, 1)[0][0][5], 3.1, 1e-12);
    EXPECT_NEAR(g->GetData(0), 3.1, 1e-12);
    EXPECT_EQ(g->GetData(1), 0.0);  // no such channel
}

TEST(FunctionGenerator, BlocksOnAWorkerWhileSettingsChange) {
    auto g = Generator(64, 100, 5.0, wfSinus);
    g->SetChannels(4);
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    // The worker keeps asking for channels 0 to 3 while the main thread moves the count between 1
    // and 4. A channel that does not exist at that moment reads 0, so a missing one does not count
    // as bad.
    std::thread worker([&] {
        while (!done) {
            for (int c = 0; c < 4; ++c)
                if (!std::isfinite(g->GetData(c))) ++bad;
        }
    });
    for (int i = 0; i < 2000; ++i) {
        g->SetChannels(1 + i % 4);
        // The index i % 4 is the last of the 1 + i % 4 channels just set, so the selection is
        // always taken.
        g->SetChannel(i % 4);
        g->SetFrequency(1.0 + i % 17);
        g->SetWaveForm(static_cast<TQvWaveForm>(i % 4));
        g->SetSamplesPerChannel(32 + i % 64);
    }
    done = true;
    // Joining comes before the count is read and before the generator goes out of scope, as the
    // worker uses both.
    worker.join();
    EXPECT_EQ(bad, 0);
}

// ---------------------------------------------------------------------------------------------
// Simulated board module

namespace {

// Holds a module on the manual timer service together with the blocks it sends. SetUp builds the
// continuous form with its default settings; a test that needs the other form or a fresh run
// replaces Module and must attach its handlers again.
class SubsysSample : public ::testing::Test {
protected:
    void SetUp() override {
        // The service is in place before the module is made, and TearDown removes the module
        // before taking the service away, so the module does not live on with timers of a service
        // that is gone.
        SetMMTimerService(&Timers);
        Module.reset(New<TQvRkSubsysSample>("SampleSource", 1111, 1));
        Module->OnData = Collect(BlocksSeen);
        Module->InstallWnd();
    }
    void TearDown() override {
        Module.reset();
        SetMMTimerService(nullptr);
    }
    // Each text is one list entry: channel, gain and an inhibit flag, as in "3 10 true". The
    // result is 0 for an accepted list and E_FAIL for a refused one; a text that cannot be read as
    // an entry raises instead.
    int32_t WriteCGL(const std::vector<std::string>& texts) {
        Variant v = VarArrayOfTexts(texts);
        return Module->CSRCGL(nullptr, false, false, v);
    }
    std::vector<std::string> ReadCGL() {
        Variant v;
        Module->CSRCGL(nullptr, true, false, v);
        return VarArrayTexts(v);
    }
    // Builds the channel descriptions from the list in force. Writing a list does not do this by
    // itself, and descriptions present at the start of sampling are what sets the generator's
    // waves.
    void Define() {
        uint32_t next = 0;
        Module->CreateItemDefinitions(next);
    }
    // The single-value form in place of the continuous one; its noise has no effect.
    TQvRkSubsysSample& MakeSingle() {
        // The last argument selects the single-value form. Handlers set on the earlier module are
        // lost with it, so RecordEvents has to be called after this.
        Module.reset(New<TQvRkSubsysSample>("SampleSource", 1111, 1, true));
        Module->OnData = Collect(BlocksSeen);
        Module->Generator()->SetRandomSource([] { return 0.5; });
        return *Module;
    }
    // The events of the module, by name.
    std::vector<std::string> Events;
    void RecordEvents() {
        Module->SetOnStarted([this](TObject*) { Events.push_back("started"); });
        Module->SetOnQueueDone([this](TObject*) { Events.push_back("queue done"); });
    }
    // Ticks the read-out timer and waits until the worker has read the next values.
    void TickAndRead() {
        // The count is taken before the tick. Taken afterwards, it could already include the
        // worker's read, and the wait would be for one more that no tick has asked for.
        const int reads = Module->Readout().Reads();
        Timers.Tick();
        ASSERT_TRUE(PumpUntil([&] { return Module->Readout().Reads() > reads; }));
    }

    TManualTimerService Timers;
    std::unique_ptr<TQvRkSubsysSample> Module;
    std::vector<TBlock> BlocksSeen;
};

}  // namespace

TEST_F(SubsysSample, DefaultSettingsGiveBlocksOf256SamplesEvery256Milliseconds) {
    TQvRkSubsysSample& m = *Module;
    EXPECT_TRUE(m.WndInstalled);
    ASSERT_EQ(Write(m, "A/D Actions", "StartSampling"), 0);
    EXPECT_TRUE(m.Sampling);
    // The interval is the time a buffer takes to fill: 256 samples at the default clock of 1000 Hz
    // are 256 ms.
    EXPECT_EQ(Timers.Delay(), 256u);
    Timers.Tick();
    Timers.Tick();
    ASSERT_EQ(BlocksSeen.size(), 2u);
    for (int b = 0; b < 2; ++b) {
        const TBlock& block = BlocksSeen[static_cast<size_t>(b)];
        ASSERT_EQ(block.Headers.size(), 1u);
        EXPECT_EQ(block.Headers[0].Kind, 192);
        // The header describes each block on its own, from 0 to 0.256 s, while the time channel
        // runs on through the run: the second block starts at 0.257 s. Times count from one sample
        // period, not from 0.
        EXPECT_EQ(block.Headers[0].XStart, 0.0);
        EXPECT_DOUBLE_EQ(block.Headers[0].XEnd, 0.256);
        EXPECT_EQ(block.Headers[0].BlockCounter, b);
        EXPECT_EQ(block.Headers[0].TimeSkew, 0.0);
        ASSERT_EQ(block.Data.size(), 1u);
        EXPECT_EQ(block.Data[0].size(), 256u);
        ASSERT_EQ(block.Time.size(), 256u);
        EXPECT_DOUBLE_EQ(block.Time.front(), 0.001 + b * 0.256);
        EXPECT_DOUBLE_EQ(block.Time.back(), 0.256 * (b + 1));
    }
    // Started before any channel descriptions: the generator keeps its default wave.
    m.Generator()->SetChannel(0);
    EXPECT_EQ(m.Generator()->GetAmplitude(), 5.0);
    EXPECT_EQ(m.Generator()->GetOffset(), 0.0);
}

TEST(SubsysSampleTiming, BlocksComeEvery256MillisecondsOnTheRealTimer) {
    std::unique_ptr<TQvRkSubsysSample> m(New<TQvRkSubsysSample>("SampleSource", 1111, 1));
    std::vector<TBlock> blocks;
    m->OnData = Collect(blocks);
    // Taken before the start, so the measured time cannot be shorter than the run; four blocks
    // then need at least 1.024 s.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Write(*m, "A/D Actions", 1), 0);
    ASSERT_TRUE(PumpUntil([&] { return blocks.size() >= 4; }));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // No block comes before its clock owes it; how late they come is the machine's business.
    EXPECT_LE(static_cast<double>(blocks.size()), seconds / 0.256);
    EXPECT_EQ(blocks[3].Data[0].size(), 256u);
}

TEST_F(SubsysSample, OneChannelIsATenHertzSineOfTheDescriptionsAmplitude) {
    TQvRkSubsysSample& m = *Module;
    ASSERT_EQ(WriteCGL({"0 1 false"}), 0);
    // With a description in place the start gives the generator the description's amplitude of 1;
    // without one it would keep its default of 5.
    Define();
    m.Generator()->SetRandomSource([] { return 0.5; });  // noise without effect
    ASSERT_EQ(Write(m, "A/D Actions", "StartSampling"), 0);
    m.Generator()->SetChannel(0);
    EXPECT_EQ(m.Generator()->GetNoiseLevel(), 0.1);
    Timers.Tick();
    ASSERT_EQ(BlocksSeen.size(), 1u);
    const auto& v = BlocksSeen[0].Data[0];
    ASSERT_EQ(v.size(), 256u);
    // At 1000 Hz a period of the 10 Hz sine has 100 samples, so the block covers 2.56 periods,
    // with the first crest at k = 24.
    for (size_t k = 0; k < v.size(); ++k) ASSERT_NEAR(v[k], std::sin(2 * Pi * 10 * (k + 1) / 1000.0), 1e-9) << k;
    EXPECT_DOUBLE_EQ(BlocksSeen[0].Headers[0].XEnd, 0.256);
}

TEST_F(SubsysSample, TheDigitalInputIsAToggledFourthChannel) {
    TQvRkSubsysSample& m = *Module;
    // Taken, but not in force until the list is written next, which the module tells once, as a board's does.
    std::vector<std::string> warnings;
    m.OnWarning = [&](TObject*, const std::string& w) { warnings.push_back(w); };
    ASSERT_EQ(Write(m, "ReadDigitalIn", 1), 0);
    ASSERT_EQ(Write(m, "ReadDigitalIn", 1), 0);
    EXPECT_EQ(warnings, std::vector<std::string>{DigitalInPendingWarning});
    EXPECT_EQ(Read(m, "NrOfDigitalInputAD").AsInteger(), 16);
    // The digital input has no place in the list yet, so the position reads 0; after the list is
    // written it is 3, behind the three analog entries.
    EXPECT_EQ(Read(m, "DIOPositionAD").AsInteger(), 0);
    ASSERT_EQ(WriteCGL({"0 1 false", "1 1 false", "2 1 false"}), 0);
    // The module adds the digital input to the three entries written and gives the generator a
    // channel for it.
    EXPECT_EQ(m.Generator()->Channels(), 4);
    EXPECT_EQ(ReadCGL().back(), "16 1 false ");
    // The list read back and written again keeps the digital input once.
    ASSERT_EQ(WriteCGL(ReadCGL()), 0);
    EXPECT_EQ(m.Generator()->Channels(), 4);
    Define();
    ASSERT_EQ(m.GetChannelListCount(), 4);
    const TXqMSExChannelInformation& d = *m.GetChannelList(3);
    EXPECT_EQ(d.Name, "SampleSource.A/D0. Digital In ");
    EXPECT_EQ(d.OrigName, "SampleSource.A/D0.Ch 16");
    EXPECT_EQ(d.Unit, "I/O");
    EXPECT_TRUE(d.Flags.Contains(msexDIGINData));
    EXPECT_EQ(m.GetChannelList(0)->Name, "SampleSource.A/D0. Ch 0");
    EXPECT_TRUE(m.GetChannelList(0)->Flags.Contains(msexADChannel));
    ASSERT_EQ(Write(m, "A/D Actions", 1), 0);
    Timers.Tick();
    Timers.Tick();
    ASSERT_EQ(BlocksSeen.size(), 2u);
    EXPECT_EQ(BlocksSeen[0].Headers.size(), 4u);
    // The digital channel is a DC wave whose level changes from block to block, so the whole first
    // block is 0 and the whole second one 255.
    EXPECT_EQ(BlocksSeen[0].Data[3], std::vector<double>(256, 0.0));
    EXPECT_EQ(BlocksSeen[1].Data[3], std::vector<double>(256, 255.0));
    // Turning it off waits for the next list as well: the list in force still holds the input, at
    // position 3.
    ASSERT_EQ(Write(m, "ReadDigitalIn", 0), 0);
    EXPECT_EQ(Read(m, "DIOPositionAD").AsInteger(), 3);
}

TEST_F(SubsysSample, TheChannelGainListReadsBackGainOneNotInhibited) {
    ASSERT_EQ(WriteCGL({"3 10 true"}), 0);
    // Reading the list back gives a fixed gain of 1 and no inhibit, whatever was written, while
    // GetChannelListEntry still knows the gain of 10.
    EXPECT_EQ(ReadCGL(), std::vector<std::string>{"3 1 false "});
    int32_t channel = -1;
    double gain = 0, unused = 0;
    Module->GetChannelListEntry(0, channel, gain, unused);
    EXPECT_EQ(channel, 3);
    EXPECT_EQ(gain, 10.0);
}

TEST_F(SubsysSample, AListTheGeneratorCannotServeChangesNothing) {
    ASSERT_EQ(WriteCGL({"1 1 false", "2 1 false"}), 0);
    std::vector<std::string> many;
    // There are only 32 valid channel numbers, so a list of 33 has to repeat some; i % 30 keeps
    // each number valid and makes 0, 1 and 2 come twice.
    for (int i = 0; i < 33; ++i) many.push_back(IntToStr(i % 30) + " 1 false");
    const std::vector<std::vector<std::string>> refused = {
        many, {"32 1 false"}, {"-1 1 false"}, {"1 1 false", "1 1 false"}};
    for (const auto& list : refused) {
        EXPECT_EQ(WriteCGL(list), E_FAIL) << list[0];
        EXPECT_EQ(ReadCGL().size(), 2u);
        EXPECT_EQ(Module->Generator()->Channels(), 2);
    }
    // The first entry is readable and the second is not. The exception comes before anything is
    // taken over, so the old list of two stands.
    EXPECT_THROW(WriteCGL({"1 1 false", "x 1 false"}), EConvertError);
    EXPECT_EQ(ReadCGL().size(), 2u);

    // The largest list the generator serves: channels 0 to 31, each once.
    std::vector<std::string> all;
    for (int i = 0; i < 32; ++i) all.push_back(IntToStr(i) + " 1 false");
    ASSERT_EQ(WriteCGL(all), 0);
    Define();
    EXPECT_EQ(Module->GetChannelListCount(), 32);
    ASSERT_EQ(Write(*Module, "A/D Actions", 1), 0);
    Timers.Tick();
    ASSERT_EQ(BlocksSeen.size(), 1u);
    EXPECT_EQ(BlocksSeen[0].Headers.size(), 32u);
    EXPECT_EQ(BlocksSeen[0].Data.size(), 32u);
}

TEST_F(SubsysSample, BufferSizeAndClock) {
    TQvRkSubsysSample& m = *Module;
    ASSERT_EQ(WriteCGL({"0 1 false", "1 1 false", "2 1 false"}), 0);
    // The size is kept to a multiple of the number of entries: with three of them 1000 goes down
    // to 999, and 2 or 0 comes up to one whole scan of 3. A negative size is refused instead of
    // being adjusted.
    const std::pair<int, int> sizes[] = {{1000, 999}, {2, 3}, {0, 3}};
    for (const auto& [written, stored] : sizes) {
        EXPECT_EQ(Write(m, "BufferSize", written), 0);
        EXPECT_EQ(Read(m, "BufferSize").AsInteger(), stored);
    }
    EXPECT_EQ(Write(m, "BufferSize", -5), E_FAIL);
    EXPECT_EQ(Read(m, "BufferSize").AsInteger(), 3);
    ASSERT_EQ(Write(m, "BufferSize", 768), 0);
    EXPECT_EQ(m.Generator()->SamplesPerChannel(), 768);  // samples per channel

    int changed = 0;
    m.OnChangedItems = [&](TObject*) { ++changed; };
    EXPECT_EQ(Texts(Read(m, "ClockFrequency", true)).size(), 15u);
    // The clock can be written by its index in the list of 15 rates or as a frequency, and the two
    // properties follow each other: index 8 is 150 Hz, and 1000 Hz reads back as index 5.
    EXPECT_EQ(Write(m, "ClockFrequency", 8), 0);
    EXPECT_EQ(Read(m, "ClockFrequencyReal").AsDouble(), 150.0);
    EXPECT_EQ(Read(m, "ClockFrequency").AsInteger(), 8);
    // 768 samples at 150 Hz take 5.12 s.
    EXPECT_EQ(m.Generator()->GetTimerInterval(), 5120);
    for (int refused : {15, -1}) EXPECT_EQ(Write(m, "ClockFrequency", refused), E_FAIL);
    EXPECT_EQ(Write(m, "ClockFrequencyReal", 1000.0), 0);
    for (double refused : {0.0, -1.0, std::nan("")}) EXPECT_EQ(Write(m, "ClockFrequencyReal", refused), E_FAIL);
    // Two clock writes were accepted, index 8 and 1000 Hz; the refused ones report no change.
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(Read(m, "ClockFrequency").AsInteger(), 5);
    ASSERT_EQ(Write(m, "A/D Actions", 1), 0);
    Timers.Tick();
    ASSERT_EQ(BlocksSeen.size(), 1u);
    EXPECT_DOUBLE_EQ(BlocksSeen[0].Headers[0].XEnd, 0.768);
    // A clock written during a run leaves the generator running.
    ASSERT_EQ(Write(m, "ClockFrequencyReal", 10000.0), 0);
    EXPECT_TRUE(m.Generator()->Running());
    EXPECT_EQ(Write(m, "ClockFrequencyReal", 12345.6), 0);
    // A frequency that is not in the list is still accepted; the index then reads -1, as no entry
    // matches.
    EXPECT_EQ(Read(m, "ClockFrequency").AsInteger(), -1);
}

// Each write the module refuses leaves its reason for the panel to tell.
TEST_F(SubsysSample, ARefusedWriteGivesItsReason) {
    TQvRkSubsysSample& m = *Module;
    struct Case {
        const char* Key;
        Variant Value;
        const char* Reason;
    };
    const Case cases[] = {
        {"ClockFrequencyReal", 60000.0, "a clock of 60000 Hz is above the sample source's top of 50000 Hz"},
        {"ClockFrequencyReal", 0.0, "a clock of 0 Hz is none above 0 Hz"},
        {"ClockFrequency", 15, "the sample source offers 15 clock rates, none of index 15"},
        {"BufferCount", 0, "a count of 0 buffers is below 1"},
        {"BufferSize", -5, "a buffer of -5 samples is below 1"},
    };
    for (const Case& c : cases) {
        // Any reason still held is taken away first, so the text compared below can only come from
        // the write of this case.
        m.TakeRefusal();
        EXPECT_EQ(Write(m, c.Key, c.Value), E_FAIL) << c.Key;
        EXPECT_EQ(m.TakeRefusal(), c.Reason) << c.Key;
    }
    const std::pair<std::vector<std::string>, const char*> lists[] = {
        {{"32 1 false"}, "channel 32 is none of the generator's channels 0 to 31"},
        {{"1 1 false", "1 1 false"}, "channel 1 is listed twice"},
    };
    for (const auto& [list, reason] : lists) {
        EXPECT_EQ(WriteCGL(list), E_FAIL) << reason;
        EXPECT_EQ(m.TakeRefusal(), reason);
    }
}

// A clock beyond the top of the list is one the generator cannot keep: refused in both forms, the
// clock as it was.
TEST_F(SubsysSample, AClockBeyondTheTopOfTheListIsRefused) {
    for (bool single : {false, true}) {
        TQvRkSubsysSample& m = single ? MakeSingle() : *Module;
        // The top itself is accepted. The refused values go from just above it to infinity, and
        // none of them may disturb the 50000 already set.
        ASSERT_EQ(Write(m, "ClockFrequencyReal", 50000.0), 0) << single;
        for (double refused : {50000.5, 1e6, 1e300, std::numeric_limits<double>::infinity()}) {
            EXPECT_EQ(Write(m, "ClockFrequencyReal", refused), E_FAIL) << refused;
            EXPECT_EQ(Read(m, "ClockFrequencyReal").AsDouble(), 50000.0);
        }
    }
}

namespace {

// Starts the simulated board at Clock with blocks of Samples, then moves the timer service's clock on
// by each step, the timers ticking after each.
void RunFor(TQvRkSubsysSample& m, TManualTimerService& timers, double Clock, int Samples,
            const std::vector<uint32_t>& Steps) {
    EXPECT_EQ(Write(m, "BufferSize", Samples), 0);
    EXPECT_EQ(Write(m, "ClockFrequencyReal", Clock), 0);
    EXPECT_EQ(Write(m, "A/D Actions", "StartSampling"), 0);
    // Advance alone lets time pass without a tick, so a step longer than the timer's interval
    // arrives as one late tick that owes several blocks.
    for (uint32_t step : Steps) {
        timers.Advance(step);
        timers.Fire();
    }
}

}  // namespace

// The blocks follow the clock whatever the ticks do: at 50,000 Hz in blocks of 256 (5.12 ms, ticks
// every 5 ms) six seconds deliver the 1171 whole blocks they owe, whether the ticks come on time,
// late or in bursts; each block's counter and time channel go on from the one before.
TEST_F(SubsysSample, TheBlocksOfARunFollowItsClock) {
    // 1200 ticks of 5 ms make the six seconds; 6000 / 5.12 is 1171.875, and the unfinished block
    // is not delivered.
    const std::vector<uint32_t> onTime(1200, 5);
    std::vector<uint32_t> uneven;
    for (uint32_t t = 0; t < 6000;) {
        // The formula gives steps that vary but are the same on each run. The minimum trims the
        // last one, so the sum is exactly 6000 ms and both runs owe the same number of blocks.
        const uint32_t step = std::min<uint32_t>(6000 - t, 1 + (t * 7919) % 23);  // 1 to 23 ms
        uneven.push_back(step);
        t += step;
    }
    for (const auto& steps : {onTime, uneven}) {
        // A fresh module for each series, so that block counter and time channel start over.
        Module.reset(New<TQvRkSubsysSample>("SampleSource", 1111, 1));
        BlocksSeen.clear();
        Module->OnData = Collect(BlocksSeen);
        ASSERT_EQ(WriteCGL({"0 1 false"}), 0);
        Define();
        RunFor(*Module, Timers, 50000.0, 256, steps);
        // The 5.12 ms of a block become a timer interval of whole milliseconds. Ticks thus come a
        // little faster than blocks, and now and then a tick has none to deliver.
        EXPECT_EQ(Timers.Delay(), 5u);
        ASSERT_EQ(BlocksSeen.size(), 1171u);
        for (size_t b = 0; b < BlocksSeen.size(); ++b) {
            ASSERT_EQ(BlocksSeen[b].Headers[0].BlockCounter, static_cast<int32_t>(b));
            ASSERT_EQ(BlocksSeen[b].Data[0].size(), 256u);
        }
        // The last sample lies at the end of the last whole block, 5.99552 s, and not at 6 s.
        EXPECT_NEAR(BlocksSeen.back().Time.back(), 1171 * 0.00512, 1e-9);
        Module->ActionStopSampling();
    }
}

// A tick after a stall delivers what the stall owes, up to a second's blocks; what is owed beyond
// that is skipped, told as a warning with the seconds skipped, and the run goes on at its clock from
// there.
TEST_F(SubsysSample, AStalledLoopCatchesUpAtMostOneSecond) {
    std::vector<std::string> warnings;
    Module->OnWarning = [&](TObject*, const std::string& w) { warnings.push_back(w); };
    ASSERT_EQ(WriteCGL({"0 1 false"}), 0);
    Define();
    RunFor(*Module, Timers, 50000.0, 256, {5, 100});
    EXPECT_EQ(BlocksSeen.size(), 20u);  // 105 ms: 20 blocks of 5.12 ms at once
    EXPECT_TRUE(warnings.empty());
    BlocksSeen.clear();
    // After 10105 ms the clock owes 1973 blocks in all, 1953 beyond the 20 delivered. One second
    // holds 195 of them (1000 / 5.12 = 195.3); the remaining 1758 last 9.00 s, the figure in the
    // warning.
    Timers.Advance(10000);
    Timers.Fire();
    ASSERT_EQ(BlocksSeen.size(), 195u);  // one second of the 1953 blocks owed
    EXPECT_EQ(BlocksSeen.front().Headers[0].BlockCounter, 20);
    // the other 1758 blocks of 5.12 ms
    EXPECT_EQ(warnings, std::vector<std::string>{"skipped 9.00 s of blocks after a stall"});
    BlocksSeen.clear();
    // At 10110 ms 1974 blocks are due, against 1973 delivered or skipped, so exactly one follows.
    // The counter numbers delivered blocks only: 20 + 195 = 215.
    Timers.Advance(5);
    Timers.Fire();
    ASSERT_EQ(BlocksSeen.size(), 1u);  // the clock goes on from the skipped blocks' end
    EXPECT_EQ(BlocksSeen[0].Headers[0].BlockCounter, 215);  // the counter has no gap
    EXPECT_EQ(warnings.size(), 1u);
}

// Whatever buffer size the module takes, one sample a channel and the largest included, the
// generator makes blocks of that many samples, so a run delivers the samples its clock owes: each
// block as long as its samples last, the time channel going on from block to block.
TEST_F(SubsysSample, EveryBufferSizeGivesBlocksOfThatSizeAtTheClock) {
    const std::vector<std::string> one = {"0 1 false"};
    const std::vector<std::string> three = {"0 1 false", "1 1 false", "2 1 false"};
    struct TCase {
        std::vector<std::string> List;
        int32_t Written;
        double Clock;
        uint32_t Step;  // ms between ticks
        uint32_t Ticks;
        int32_t Size;  // samples a channel in a block
    };
    // Sizes below, at and above what falls due between two ticks. With one sample at 1000 Hz a
    // tick of 5 ms owes five blocks, at 50000 Hz it owes 250, and with 256 samples many ticks owe
    // none.
    const TCase cases[] = {
        {one, 1, 1000.0, 5, 600, 1},
        {one, 2, 1000.0, 5, 600, 2},
        {one, 7, 1000.0, 5, 600, 7},
        {one, 256, 1000.0, 5, 600, 256},
        {one, 1, 50000.0, 5, 40, 1},
        {one, 1, 1.0, 1000, 5, 1},
        {three, 1, 1000.0, 5, 600, 3},  // at least one whole scan
        {three, 1000, 1000.0, 5, 600, 999},
        {one, MaxBufferSamples, 1000.0, 1048576, 1, MaxBufferSamples},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.List.size() << " entries, buffer " << c.Written << ", " << c.Clock << " Hz");
        Module.reset(New<TQvRkSubsysSample>("SampleSource", 1111, 1));
        BlocksSeen.clear();
        Module->OnData = Collect(BlocksSeen);
        ASSERT_EQ(WriteCGL(c.List), 0);
        Define();
        RunFor(*Module, Timers, c.Clock, c.Written, std::vector<uint32_t>(c.Ticks, c.Step));
        ASSERT_EQ(Read(*Module, "BufferSize").AsInteger(), c.Size);
        EXPECT_EQ(Module->Generator()->SamplesPerChannel(), c.Size);
        const double duration = c.Size / c.Clock;
        // The samples the clock owes over the whole run, rounded because the product is computed
        // in floating point. The integer division below drops the unfinished block: 3000 samples
        // in blocks of 7 make 428 blocks.
        const int64_t owed = std::llround(c.Step * static_cast<double>(c.Ticks) / 1000.0 * c.Clock);
        ASSERT_EQ(static_cast<int64_t>(BlocksSeen.size()), owed / c.Size);
        for (size_t b = 0; b < BlocksSeen.size(); ++b) {
            const TBlock& block = BlocksSeen[b];
            ASSERT_EQ(block.Data.size(), c.List.size());
            for (const auto& d : block.Data) ASSERT_EQ(static_cast<int32_t>(d.size()), c.Size) << b;
            ASSERT_DOUBLE_EQ(block.Headers[0].XEnd, duration) << b;
            ASSERT_EQ(static_cast<int32_t>(block.Time.size()), c.Size) << b;
            // The tolerance is relative to the time reached, so it is as strict for the first
            // block as for the last.
            ASSERT_NEAR(block.Time.back(), (b + 1) * duration, 1e-9 * (b + 1) * duration) << b;
        }
        Module->ActionStopSampling();
    }
}

TEST_F(SubsysSample, BuffersBeyondTheBoundsOfABoardAreRefusedAndChangeNothing) {
    TQvRkSubsysSample& m = *Module;
    int queueStopped = 0;
    m.SetOnQueueStopped([&](TObject*) { ++queueStopped; });
    ASSERT_EQ(Write(m, "A/D Actions", 1), 0);
    const std::pair<const char*, int> refused[] = {{"BufferSize", MaxBufferSamples + 1},
                                                   {"BufferSize", std::numeric_limits<int32_t>::max()},
                                                   {"BufferSize", -5},
                                                   {"BufferCount", MaxBufferCount + 1},
                                                   {"BufferCount", std::numeric_limits<int32_t>::max()},
                                                   {"BufferCount", 0},
                                                   {"BufferCount", -1}};
    for (const auto& [key, value] : refused) EXPECT_EQ(Write(m, key, value), E_FAIL) << key << " " << value;
    // An accepted buffer change aborts the run and starts it again. A refused one must be turned
    // down before that abort, so the queue handler stays silent and the generator keeps running.
    EXPECT_EQ(queueStopped, 0);  // nothing was aborted
    EXPECT_TRUE(m.Generator()->Running());
    EXPECT_EQ(Read(m, "BufferSize").AsInteger(), 256);
    EXPECT_EQ(m.Generator()->SamplesPerChannel(), 256);
    EXPECT_EQ(Read(m, "BufferCount").AsInteger(), 30);
    ASSERT_EQ(Write(m, "BufferCount", 3000), 0);
    EXPECT_EQ(Write(m, "BufferSize", 1000000), E_FAIL);
    EXPECT_EQ(m.Generator()->SamplesPerChannel(), 256);
}

TEST_F(SubsysSample, StopAbortAndRestart) {
    TQvRkSubsysSample& m = *Module;
    std::vector<std::string> events;
    m.SetOnStarted([&](TObject*) { events.push_back("started"); });
    m.SetOnStopped([&](TObject*) { events.push_back("stopped"); });
    m.SetOnQueueDone([&](TObject*) { events.push_back("queue done"); });
    m.SetOnQueueStopped([&](TObject*) { events.push_back("queue stopped"); });
    // Actions can be written as text or as number and read back as the number: "Startsine" is 2
    // and "ActionAbort" 6.
    ASSERT_EQ(Write(m, "A/D Actions", "Startsine"), 0);
    EXPECT_EQ(Read(m, "A/D Actions").AsInteger(), 2);
    ASSERT_EQ(Write(m, "A/D Actions", "ActionAbort"), 0);
    EXPECT_FALSE(m.Sampling);
    EXPECT_FALSE(m.Generator()->Running());
    EXPECT_EQ(Read(m, "A/D Actions").AsInteger(), 6);
    // The start survives the abort: a new buffer count starts again.
    ASSERT_EQ(Write(m, "BufferCount", 12), 0);
    EXPECT_TRUE(m.Sampling);
    EXPECT_TRUE(m.Generator()->Running());
    ASSERT_EQ(Write(m, "A/D Actions", "StopSampling"), 0);
    EXPECT_FALSE(m.Sampling);
    // The stop has withdrawn the start, so this write still aborts, the last "queue stopped", but
    // nothing starts again.
    ASSERT_EQ(Write(m, "BufferCount", 13), 0);
    EXPECT_FALSE(m.Sampling);  // stopped for good
    EXPECT_EQ(events, (std::vector<std::string>{"started", "queue stopped", "queue stopped", "started", "queue done",
                                                "stopped", "queue stopped"}));
    EXPECT_EQ(Write(m, "A/D Actions", "start"), 0);  // no such keyword: no action
    EXPECT_FALSE(m.Sampling);
    EXPECT_EQ(Read(m, "A/D Actions").AsInteger(), 0);

    std::vector<std::string> errors;
    m.OnError = [&](TObject*, const std::string& text) { errors.push_back(text); };
    // Exceptions from the handlers do not come out of the write, which still returns 0; they end
    // up as texts in OnError.
    m.SetOnQueueDone([](TObject*) { throw Exception("refused"); });
    m.SetOnQueueStopped([](TObject*) { throw Exception("refused"); });
    events.clear();
    ASSERT_EQ(Write(m, "A/D Actions", 1), 0);
    ASSERT_EQ(Write(m, "A/D Actions", 5), 0);
    ASSERT_EQ(Write(m, "A/D Actions", 6), 0);
    // The handler for "stopped" is still set, but the queue-done handler throws before its turn
    // comes, so only the start is recorded.
    EXPECT_EQ(events, std::vector<std::string>{"started"});
    EXPECT_EQ(errors, (std::vector<std::string>{"ERROR: while stop sampling!", "ERROR: while abort sampling!"}));
}

TEST_F(SubsysSample, TwoPointScalingSetsTheWave) {
    TQvRkSubsysSample& m = *Module;
    ASSERT_EQ(WriteCGL({"0 1 false"}), 0);
    Define();
    TXqMSExChannelInformation& d = *m.GetChannelList(0);
    // The points (0, 2) and (1, 7) give a scale of (7 - 2) / (1 - 0) = 5 and an offset of 2. They
    // are worked out at the start, which passes them on as amplitude and offset of the channel's
    // wave.
    d.ScaleX1 = 0;
    d.ScaleX2 = 1;
    d.ScaleY1 = 2;
    d.ScaleY2 = 7;
    d.Name = "Level";
    ASSERT_EQ(Write(m, "A/D Actions", 1), 0);
    EXPECT_EQ(d.Scale, 5.0);
    EXPECT_EQ(d.Offset, 2.0);
    m.Generator()->SetChannel(0);
    EXPECT_EQ(m.Generator()->GetAmplitude(), 5.0);
    EXPECT_EQ(m.Generator()->GetOffset(), 2.0);
    Define();  // a rebuild keeps what the user set
    // The description is fetched again instead of using d, as a rebuild may put another object in
    // its place.
    EXPECT_EQ(m.GetChannelList(0)->Name, "Level");
    EXPECT_EQ(m.GetChannelList(0)->ScaleY2, 7.0);
}

TEST_F(SubsysSample, ADescriptionBeyondTheGeneratorsChannelsSetsNoWave) {
    TQvRkSubsysSample& m = *Module;
    ASSERT_EQ(WriteCGL({"0 1 false", "1 1 false"}), 0);
    Define();
    m.GetChannelList(0)->ScaleY2 = 3.0;
    m.GetChannelList(1)->ScaleY2 = 9.0;
    // The generator now has one channel while two descriptions remain. Its SetChannel ignores an
    // index of 1 and keeps channel 0 selected, so setting the second wave without a check would
    // overwrite the 3 with 9.
    ASSERT_EQ(WriteCGL({"0 1 false"}), 0);  // the descriptions are not made again
    ASSERT_EQ(Write(m, "A/D Actions", 1), 0);
    m.Generator()->SetChannel(0);
    EXPECT_EQ(m.Generator()->GetAmplitude(), 3.0);
}

TEST_F(SubsysSample, KeysAndFixedAnswers) {
    TQvRkSubsysSample& m = *Module;
    EXPECT_EQ(Keys(m), (std::vector<std::string>{
                           "A/D Actions",         "ChannelType",        "BufferCount",        "BufferSize",
                           "ChannelRange",        "ClockFrequency",     "ClockFrequencyReal", "ExternalClockDivider",
                           "ClockSource",         "Resolution",         "Encoding",           "DMAUsage",
                           "ReadDigitalIn",       "NrOfDigitalInputAD", "DIOPositionAD",      "ADTriggerMode",
                           "ADTriggeredScanMode", "ADReTriggerMode",    "ADReTriggerFreq",    "NrOfCGLChannels"}));
    EXPECT_EQ(Texts(Item(m, "A/D Actions")->Items).size(), 7u);
    EXPECT_EQ(Texts(Item(m, "ChannelRange")->Items), std::vector<std::string>{"-10 / 10"});
    EXPECT_EQ(Texts(Item(m, "Resolution")->Items), std::vector<std::string>{"12 Bit"});
    EXPECT_EQ(Read(m, "ChannelType").AsInteger(), 1);
    EXPECT_EQ(VarType(Read(m, "ADReTriggerFreq")), varCurrency);
    EXPECT_EQ(Read(m, "ADReTriggerFreq").AsDouble(), -2.5);
    // Not each answer is fixed: the encoding keeps what is written.
    EXPECT_EQ(Write(m, "Encoding", 1), 0);
    EXPECT_EQ(Read(m, "Encoding").AsInteger(), 1);
    Variant v = 3;
    // The write is answered with 0, but nothing is taken: the variant comes back empty.
    EXPECT_EQ(m.CSRReTriggerSource(nullptr, false, false, v), 0);
    EXPECT_TRUE(VarIsEmpty(v));
    Variant ranges;
    m.GetChannelRanges(ranges);
    // A high bound of 0 means one range, in agreement with the single text "-10 / 10" above.
    EXPECT_EQ(VarArrayHighBound(ranges, 1), 0);
    EXPECT_EQ(VarArrayGet(ranges, {0}).AsInteger(), 0);
    uint32_t se = 0, di = 0;
    m.GetMaxChannels(se, di);
    EXPECT_EQ(se, 16u);
    EXPECT_EQ(di, 8u);
    // An empty list is accepted and sampling can start on it.
    ASSERT_EQ(WriteCGL({}), 0);  // no channel: blocks are dropped
    ASSERT_EQ(Write(m, "A/D Actions", 1), 0);
    Timers.Tick();
    EXPECT_TRUE(BlocksSeen.empty());
}

// ---------------------------------------------------------------------------------------------
// Single-value reading

namespace {

// Sample k (from 1) of the generator's sine of 10 Hz, amplitude 5, at the clock: a single value is a
// block of one sample.
double Sine10(int k, double Clock) { return 5.0 * std::sin(2 * Pi * 10 * k / Clock); }

}  // namespace

TEST_F(SubsysSample, TheSingleValueFormRegistersItsOwnKeys) {
    TQvRkSubsysSample& m = MakeSingle();
    EXPECT_EQ(Keys(m), (std::vector<std::string>{"A/D Actions", "ChannelType", "ChannelRange", "Resolution",
                                                 "Encoding", "SyncMode", "ClockFrequencyReal"}));
    EXPECT_EQ(Texts(Item(m, "A/D Actions")->Items),
              (std::vector<std::string>{"None", "Start A/D", "Stop A/D", "Get data"}));
    EXPECT_EQ(Texts(Item(m, "SyncMode")->Items),
              (std::vector<std::string>{"Wait for data", "Triggered acquisition", "Auto refresh"}));
    // Mode 2, "Auto refresh", is the default, at a clock of 1 Hz.
    EXPECT_EQ(Read(m, "SyncMode").AsInteger(), 2);
    EXPECT_EQ(Read(m, "ClockFrequencyReal").AsDouble(), 1.0);
    EXPECT_EQ(m.Generator()->SamplesPerChannel(), 1);
    EXPECT_EQ(m.Generator()->GetTimerInterval(), 1000);  // a buffer of one sample at 1 Hz
    for (double refused : {0.0, -1.0}) EXPECT_EQ(Write(m, "ClockFrequencyReal", refused), E_FAIL);
    EXPECT_EQ(Write(m, "SyncMode", 3), E_FAIL);
}

TEST_F(SubsysSample, WaitForDataGivesTheNextGeneratedValueOnEachGetData) {
    TQvRkSubsysSample& m = MakeSingle();
    ASSERT_EQ(WriteCGL({"0 1 false"}), 0);
    Define();
    ASSERT_EQ(Write(m, "ClockFrequencyReal", 256.0), 0);
    // In this mode nothing runs between requests: each "Get data" reads in the calling thread, so
    // the block is there when the write returns, and no worker, timer or running generator is left
    // behind.
    ASSERT_EQ(Write(m, "SyncMode", 0), 0);
    ASSERT_EQ(Write(m, "A/D Actions", "Get data"), 0);  // starts, reads and sends at once
    EXPECT_TRUE(m.Sampling);
    ASSERT_EQ(BlocksSeen.size(), 1u);
    ASSERT_EQ(BlocksSeen[0].Headers.size(), 1u);
    // The exact comparison works because 1/256 has an exact binary form.
    EXPECT_EQ(BlocksSeen[0].Headers[0].XEnd, 1.0 / 256);
    EXPECT_EQ(BlocksSeen[0].Headers[0].Kind, 192);
    // The values pass through single precision on their way, so the expected one is narrowed the
    // same way to compare exactly; the next block is compared with a tolerance of 1e-5 instead.
    ASSERT_EQ(BlocksSeen[0].Data, (std::vector<std::vector<double>>{{static_cast<float>(Sine10(1, 256))}}));
    EXPECT_EQ(BlocksSeen[0].Time.size(), 1u);
    ASSERT_EQ(Write(m, "A/D Actions", "Get data"), 0);
    ASSERT_EQ(BlocksSeen.size(), 2u);
    EXPECT_NEAR(BlocksSeen[1].Data[0][0], Sine10(2, 256), 1e-5);  // one sample of the generator later
    EXPECT_EQ(Read(m, "A/D Actions").AsInteger(), 3);
    EXPECT_FALSE(m.Readout().HasWorker());
    EXPECT_TRUE(Timers.Events.empty());
    EXPECT_FALSE(m.Generator()->Running());
}

TEST_F(SubsysSample, AutoRefreshSendsWhatThePreviousWakeUpRead) {
    TQvRkSubsysSample& m = MakeSingle();
    ASSERT_EQ(WriteCGL({"0 1 false"}), 0);
    Define();
    // At the default clock of 1 Hz each sample would fall on a zero of the 10 Hz sine. At 3 Hz the
    // first two are about 4.33 and -4.33, so a block sent one wake-up early or late shows. The
    // interval becomes 1000 / 3, cut to 333 ms.
    ASSERT_EQ(Write(m, "ClockFrequencyReal", 3.0), 0);  // samples of the 10 Hz sine that differ
    RecordEvents();
    ASSERT_EQ(Write(m, "A/D Actions", "Start A/D"), 0);
    EXPECT_TRUE(m.Readout().HasWorker());
    EXPECT_EQ(Timers.Delay(), 333u);
    EXPECT_FALSE(m.Generator()->Running());
    // A wake-up sends the values at hand and has the worker read the next ones. The first
    // therefore sends a 0, and the sample read then goes out with the second.
    TickAndRead();
    ASSERT_EQ(BlocksSeen.size(), 1u);
    EXPECT_EQ(BlocksSeen[0].Data, std::vector<std::vector<double>>{{0.0}});  // nothing read yet
    for (int wake = 0; wake < 2; ++wake) {
        TickAndRead();
        const TBlock& b = BlocksSeen.back();
        ASSERT_EQ(b.Data.size(), 1u);
        ASSERT_EQ(b.Headers.size(), 1u);
        EXPECT_NEAR(b.Data[0][0], Sine10(1 + wake, 3), 1e-5) << wake;
    }
    ASSERT_EQ(Write(m, "A/D Actions", "Stop A/D"), 0);
    EXPECT_FALSE(m.Sampling);
    Timers.Tick();
    // One block of the first wake-up and two of the loop; the tick after the stop adds none, as
    // its timer is gone.
    EXPECT_EQ(BlocksSeen.size(), 3u);
    EXPECT_TRUE(Timers.Events.empty());
    EXPECT_EQ(Events, (std::vector<std::string>{"started", "queue done"}));
}

TEST_F(SubsysSample, TheSyncModeWrittenWhileReadingStartsAgainInThatMode) {
    TQvRkSubsysSample& m = MakeSingle();
    RecordEvents();
    ASSERT_EQ(Write(m, "A/D Actions", 1), 0);
    // Changing the mode during reading ends the run and begins a new one, which gives a "queue
    // done" and a "started" each time. Waiting for data needs neither worker nor timer, triggered
    // acquisition a worker alone, and auto refresh both.
    ASSERT_EQ(Write(m, "SyncMode", 0), 0);
    EXPECT_TRUE(m.Sampling);
    EXPECT_FALSE(m.Readout().HasWorker());
    EXPECT_TRUE(Timers.Events.empty());
    ASSERT_EQ(Write(m, "SyncMode", 1), 0);
    EXPECT_TRUE(m.Readout().HasWorker());
    EXPECT_TRUE(Timers.Events.empty());
    ASSERT_EQ(Write(m, "A/D Actions", 2), 0);
    ASSERT_EQ(Write(m, "SyncMode", 2), 0);  // stopped: only stored
    EXPECT_FALSE(m.Sampling);
    EXPECT_EQ(Read(m, "SyncMode").AsInteger(), 2);
    EXPECT_EQ(Events, (std::vector<std::string>{"started", "queue done", "started", "queue done", "started",
                                                "queue done"}));
}

TEST_F(SubsysSample, AClockWrittenWhileReadingOnlyMovesTheReadoutTimer) {
    TQvRkSubsysSample& m = MakeSingle();
    ASSERT_EQ(WriteCGL({"0 1 false"}), 0);
    Define();
    ASSERT_EQ(Write(m, "A/D Actions", 1), 0);
    ASSERT_EQ(Write(m, "ClockFrequencyReal", 2.0), 0);
    EXPECT_EQ(Timers.Delay(), 500u);
    EXPECT_FALSE(m.Generator()->Running());
    // The same timer goes on with a new interval; there is no second one beside it.
    EXPECT_EQ(Timers.Events.size(), 1u);
    TickAndRead();
    TickAndRead();
    ASSERT_EQ(BlocksSeen.size(), 2u);
    for (const TBlock& b : BlocksSeen) {
        ASSERT_EQ(b.Data.size(), 1u);
        EXPECT_EQ(b.Data[0].size(), 1u);
    }
    // The second block is the one to check, as the first goes out before any value was read. One
    // sample at 2 Hz lasts 0.5 s.
    EXPECT_DOUBLE_EQ(BlocksSeen[1].Headers[0].XEnd, 0.5);  // read at the new clock
}

TEST_F(SubsysSample, AutoRefreshAt200HzWhileTheGeneratorChanges) {
    // Comes before MakeSingle, so that the new module is built on the real timer; the module made
    // by SetUp still used the manual one.
    SetMMTimerService(nullptr);  // the real timer
    TQvRkSubsysSample& m = MakeSingle();
    ASSERT_EQ(WriteCGL({"0 1 false", "1 1 false", "2 1 false"}), 0);
    Define();
    ASSERT_EQ(Write(m, "ClockFrequencyReal", 200.0), 0);
    ASSERT_EQ(Write(m, "A/D Actions", 1), 0);
    TQvZmFunctionGenerator& g = *m.Generator();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (int round = 0; std::chrono::steady_clock::now() < end; ++round) {
        // The generator switches between two and three channels while the worker reads for a list
        // of three. Each block must still carry three values, since its shape follows the list; a
        // channel missing at that moment reads 0.
        g.SetChannels(round % 2 ? 3 : 2);
        for (int c = 0; c < g.Channels(); ++c) {
            g.SetChannel(c);
            g.SetFrequency(5.0 + round % 7 + c);
        }
        // The condition never holds, so this simply handles pending events until its limit of 2
        // runs out, which lets blocks arrive between two changes.
        PumpUntil([] { return false; }, 2);
    }
    ASSERT_EQ(Write(m, "A/D Actions", 2), 0);
    // One second at 200 Hz would ideally bring about 200 blocks; the low bound leaves room for a
    // busy machine.
    EXPECT_GT(BlocksSeen.size(), 50u);
    for (const TBlock& b : BlocksSeen) {
        ASSERT_EQ(b.Data.size(), 3u);
        ASSERT_EQ(b.Headers.size(), 3u);
        for (const auto& d : b.Data) {
            ASSERT_EQ(d.size(), 1u);
            ASSERT_TRUE(std::isfinite(d[0]));
        }
    }
}
