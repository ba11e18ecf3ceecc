/*
 * Generates waveform blocks in software and delivers them in the way an analog-input board would.
 * In continuous form a timer calls DeliverDueBlocks, which works out from elapsed time how many
 * blocks are owed; each passes from MakeBlock through OnData to ConvertBuffer, which adds headers
 * and a time channel and sends it on. In single-value form the generator's timer stays off and the
 * read-out asks for values through GetData. The generator's settings and wave state lie in one
 * slot per channel behind a recursive lock, and its per-channel setters act on the channel chosen
 * with SetChannel. FStarted remembers that acquisition is wanted, Sampling that it runs; setters
 * use the first to start again after an abort.
 */
#include "daq/UQvRkSubsysSample.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <set>

#include "daq/UQvRkAnalogInProperties.h"
#include "daq/UQvRkSubsysAD.h"
#include "platform/core/sysutils.h"
#include "toolkit/UMMTimer.h"

// ---------------------------------------------------------------------------------------------
// Function generator

namespace {
using TGeneratorLock = std::lock_guard<std::recursive_mutex>;
}

TQvZmFunctionGenerator::TQvZmFunctionGenerator(TComponent* AOwner) : TComponent(AOwner) {
    FTimer = New<TMMTimer>(this);
    FTimer->SetEnabled(false);
    FTimer->OnTimer = [this](TObject*) { DeliverDueBlocks(); };
    FTimer->SetInterval(10);
    // All slots get their steps here, not only those in use, so a channel added later can run at
    // its initial frequency.
    for (TSlot& slot : FSlots) CalcSteps(slot);
}

TQvZmFunctionGenerator::~TQvZmFunctionGenerator() {
    *FRun = 0;  // no run's number: a delivery that freed the generator sends no more
    // The timer's handler captures this generator, so the timer goes first, while the lock and the
    // slots still exist.
    delete FTimer;
}

void TQvZmFunctionGenerator::CalcSteps(TSlot& Slot) const {
    // Steps are per sample: 256 samples in 0.256 s are 1000 samples a second, so 10 Hz turns the
    // sine by 2 pi * 10 / 1000 = 0.063 radians and moves the sawtooth phase by 0.01 a sample. They
    // have to be worked out again whenever frequency, sample count or time length changes.
    const long double rate = FSamplesPerChannel / FTimeLength;
    const long double w = 2.0L * std::numbers::pi_v<long double> * Slot.Frequency / rate;
    Slot.CosineStep = std::cos(w);
    Slot.SineStep = std::sin(w);
    Slot.PhaseStep = Slot.Frequency / rate;
}

void TQvZmFunctionGenerator::CalcAllSteps() {
    for (int i = 0; i < FChannels; ++i) CalcSteps(FSlots[static_cast<size_t>(i)]);
}

template <class T>
T TQvZmFunctionGenerator::Current(T TSlot::*Field) const {
    // The field is named by a member pointer and read from the slot of the current channel, so one
    // template serves the plain getters.
    TGeneratorLock g(FLock);
    return FSlots[static_cast<size_t>(FChannel)].*Field;
}

template <class T>
void TQvZmFunctionGenerator::SetCurrent(T TSlot::*Field, T Value) {
    TGeneratorLock g(FLock);
    FSlots[static_cast<size_t>(FChannel)].*Field = Value;
}

int TQvZmFunctionGenerator::Channels() const {
    TGeneratorLock g(FLock);
    return FChannels;
}

void TQvZmFunctionGenerator::SetChannels(int Value) {
    TGeneratorLock g(FLock);
    // A count of 0, a negative one or one above the 32 slots is ignored, and the old count stays.
    if (Value == FChannels || Value <= 0 || Value > 32) return;
    FChannels = Value;
    // The current channel must stay below the count: with channel 5 current, a change to 3
    // channels moves it to 2.
    if (FChannel >= Value) FChannel = Value - 1;
}

int TQvZmFunctionGenerator::channel() const {
    TGeneratorLock g(FLock);
    return FChannel;
}

void TQvZmFunctionGenerator::SetChannel(int Value) {
    TGeneratorLock g(FLock);
    if (Value >= 0 && Value < FChannels) FChannel = Value;
}

double TQvZmFunctionGenerator::TimeLength() const {
    TGeneratorLock g(FLock);
    return static_cast<double>(FTimeLength);
}

void TQvZmFunctionGenerator::ApplyTimeLength(long double Value) {
    if (Value == FTimeLength || Value == 0.0L || !std::isfinite(Value)) return;
    // The blocks owed so far keep the length they had.
    FAccounted += FDelivered * FTimeLength;
    // Three delivered blocks of 0.25 s move 0.75 s into FAccounted. Counting then starts at 0 in
    // the new length, so the change neither repeats nor loses time.
    FDelivered = 0.0L;
    FTimeLength = Value;
    // The sample rate is the sample count over the time length, so the steps no longer fit the new
    // length.
    CalcAllSteps();
}

void TQvZmFunctionGenerator::SetTimeLength(double Value) {
    TGeneratorLock g(FLock);
    ApplyTimeLength(Value);
}

double TQvZmFunctionGenerator::RangeMin() const {
    TGeneratorLock g(FLock);
    return FRangeMin;
}

void TQvZmFunctionGenerator::SetRangeMin(double Value) {
    TGeneratorLock g(FLock);
    FRangeMin = Value;
}

double TQvZmFunctionGenerator::RangeMax() const {
    TGeneratorLock g(FLock);
    return FRangeMax;
}

void TQvZmFunctionGenerator::SetRangeMax(double Value) {
    TGeneratorLock g(FLock);
    FRangeMax = Value;
}

int TQvZmFunctionGenerator::SamplesPerChannel() const {
    TGeneratorLock g(FLock);
    return FSamplesPerChannel;
}

void TQvZmFunctionGenerator::SetSamplesPerChannel(int Value) {
    TGeneratorLock g(FLock);
    // A block of one sample a channel is what a buffer of one sample needs.
    if (Value == FSamplesPerChannel || Value < 1) return;
    FSamplesPerChannel = Value;
    // Needed although ApplyTimeLength recalculates too, because that one returns early when the
    // length stays the same.
    CalcAllSteps();
    // The length goes back to the timer's interval in whole milliseconds. A caller with an exact
    // block time has to set it afterwards, as ApplyBlockTiming does.
    ApplyTimeLength(FTimer->Interval() / 1000.0L);
}

double TQvZmFunctionGenerator::GetFrequency() const { return Current(&TSlot::Frequency); }

void TQvZmFunctionGenerator::SetFrequency(double Value) {
    TGeneratorLock g(FLock);
    TSlot& slot = FSlots[static_cast<size_t>(FChannel)];
    if (Value == slot.Frequency) return;
    slot.Frequency = Value;
    CalcSteps(slot);
}

double TQvZmFunctionGenerator::GetAmplitude() const { return Current(&TSlot::Amplitude); }

void TQvZmFunctionGenerator::SetAmplitude(double Value) { SetCurrent(&TSlot::Amplitude, Value); }

double TQvZmFunctionGenerator::GetOffset() const { return Current(&TSlot::Offset); }

void TQvZmFunctionGenerator::SetOffset(double Value) { SetCurrent(&TSlot::Offset, Value); }

double TQvZmFunctionGenerator::GetDutyCycle() const { return Current(&TSlot::DutyCycle); }

void TQvZmFunctionGenerator::SetDutyCycle(double Value) {
    TGeneratorLock g(FLock);
    TSlot& slot = FSlots[static_cast<size_t>(FChannel)];
    // Written as a negated range test so that NaN is turned away as well; 0 and 100 percent are
    // outside.
    if (!(Value > 0.0 && Value < 100.0) || Value == slot.DutyCycle) return;
    slot.DutyCycle = Value;
    // The sine lies above this threshold for the wanted share of its turn: 50 percent gives sin(0)
    // = 0, 25 percent gives sin(pi / 4) = 0.707, which the sine exceeds from 45 to 135 degrees, a
    // quarter of the turn.
    slot.DutyThreshold = std::sin(std::numbers::pi / 2 - std::numbers::pi * Value / 100.0);
}

double TQvZmFunctionGenerator::GetNoiseLevel() const { return Current(&TSlot::NoiseLevel); }

void TQvZmFunctionGenerator::SetNoiseLevel(double Value) { SetCurrent(&TSlot::NoiseLevel, Value); }

double TQvZmFunctionGenerator::GetPeakLevel() const { return Current(&TSlot::PeakLevel); }

void TQvZmFunctionGenerator::SetPeakLevel(double Value) { SetCurrent(&TSlot::PeakLevel, Value); }

double TQvZmFunctionGenerator::GetPeakProbability() const { return Current(&TSlot::PeakProbability); }

void TQvZmFunctionGenerator::SetPeakProbability(double Value) {
    TGeneratorLock g(FLock);
    // A probability outside 0 to 1, or NaN, is ignored and the old one stays.
    if (Value >= 0.0 && Value <= 1.0) FSlots[static_cast<size_t>(FChannel)].PeakProbability = Value;
}

int TQvZmFunctionGenerator::GetTimerInterval() const { return static_cast<int>(FTimer->Interval()); }

void TQvZmFunctionGenerator::SetTimerInterval(int Value) {
    TGeneratorLock g(FLock);
    FTimer->SetInterval(Value < 0 ? 0u : static_cast<uint32_t>(Value));
    // The interval is read back from the timer, so the block length follows what the timer holds.
    // An interval of 0 leaves the length as it was, since ApplyTimeLength ignores 0.
    ApplyTimeLength(FTimer->Interval() / 1000.0L);
}

TQvWaveForm TQvZmFunctionGenerator::GetWaveForm() const { return Current(&TSlot::WaveForm); }

void TQvZmFunctionGenerator::SetWaveForm(TQvWaveForm Value) { SetCurrent(&TSlot::WaveForm, Value); }

void TQvZmFunctionGenerator::SetRandomSource(TQvRandomSource Source) {
    TGeneratorLock g(FLock);
    FRandom = std::move(Source);
}

double TQvZmFunctionGenerator::Random() {
    // A source that was set replaces the built-in engine, which makes repeatable blocks possible.
    // The callers expect numbers from 0 to 1, as they centre them on 0.5.
    if (FRandom) return FRandom();
    return std::uniform_real_distribution<double>(0.0, 1.0)(FEngine);
}

void TQvZmFunctionGenerator::start() {
    {
        TGeneratorLock g(FLock);
        // Each slot goes back to angle 0, written as cosine 1 and sine 0, and to sawtooth phase 0,
        // so every run begins with the same wave.
        for (TSlot& slot : FSlots) {
            slot.Phase = 0.0L;
            slot.Cosine = 1.0L;
            slot.Sine = 0.0L;
        }
        // A new number ends a delivery loop that still works for the run before.
        ++*FRun;
        // Elapsed time counts from here, and the delivered blocks with it; blocks owed by an
        // earlier run are dropped.
        FLastTime = TMMTimer::GetTime();
        FElapsedMs = 0;
        FAccounted = 0.0L;
        FDelivered = 0.0L;
    }
    // The timer is switched on after the lock is released, as its handler takes the same lock.
    FTimer->SetEnabled(true);
}

void TQvZmFunctionGenerator::Stop() { FTimer->SetEnabled(false); }

bool TQvZmFunctionGenerator::Running() const { return FTimer->Enabled(); }

// Turns the pair of cosine and sine by one step for each sample with the angle-addition formulas,
// so no sine is computed per sample. The pair stays in the slot, and the next block goes on where
// this one ended.
void TQvZmFunctionGenerator::CalcSinus(TSlot& Slot, TRkDataDouble& Out) {
    for (int32_t k = 0; k < Out.Count; ++k) {
        // Both new values come from the old pair, so they are kept in locals until both are known;
        // storing the sine first would spoil the cosine.
        const long double s = Slot.CosineStep * Slot.Sine + Slot.SineStep * Slot.Cosine;
        const long double c = Slot.CosineStep * Slot.Cosine - Slot.SineStep * Slot.Sine;
        Slot.Cosine = c;
        Slot.Sine = s;
        Out.Data[k] = static_cast<double>(Slot.Amplitude * s + Slot.Offset);
    }
}

void TQvZmFunctionGenerator::CalcRect(TSlot& Slot, TRkDataDouble& Out) {
    for (int32_t k = 0; k < Out.Count; ++k) {
        const long double s = Slot.CosineStep * Slot.Sine + Slot.SineStep * Slot.Cosine;
        const long double c = Slot.CosineStep * Slot.Cosine - Slot.SineStep * Slot.Sine;
        Slot.Cosine = c;
        Slot.Sine = s;
        // The same turning sine as in CalcSinus is only compared with the threshold from
        // SetDutyCycle: offset 1 and amplitude 2 give 3 above it and -1 at or below it.
        Out.Data[k] = s > Slot.DutyThreshold ? Slot.Offset + Slot.Amplitude : Slot.Offset - Slot.Amplitude;
    }
}

void TQvZmFunctionGenerator::CalcSawTooth(TSlot& Slot, TRkDataDouble& Out) {
    for (int32_t k = 0; k < Out.Count; ++k) {
        Slot.Phase += Slot.PhaseStep;
        // The value is written before the phase is folded back, so a phase of 1.01 goes out as it
        // is and the wave continues from -0.99. A large phase comes back in one go: 3.5 takes two
        // turns of 2 and becomes -0.5.
        Out.Data[k] = static_cast<double>(Slot.Amplitude * Slot.Phase + Slot.Offset);
        // As many turns as the step took, so the phase stays within (-1, 1] at any step.
        if (!std::isfinite(Slot.Phase))
            Slot.Phase = 0.0L;
        else if (Slot.Phase > 1.0L)
            Slot.Phase -= 2.0L * std::ceil((Slot.Phase - 1.0L) / 2.0L);
    }
}

void TQvZmFunctionGenerator::CalcDc(TRkDataDouble& Out) {
    // A whole block is either 255 or 0, alternating from call to call. The flag belongs to the
    // generator and not to a slot, and amplitude and offset have no part in it.
    const double value = FDcToggle ? 255.0 : 0.0;
    for (int32_t k = 0; k < Out.Count; ++k) Out.Data[k] = value;
    FDcToggle = !FDcToggle;
}

void TQvZmFunctionGenerator::AddNoise(const TSlot& Slot, TRkDataDouble& Out) {
    // The random number is spread evenly around 0: 0.75 at a level of 0.1 adds 0.05, and nothing
    // goes beyond the level either way.
    for (int32_t k = 0; k < Out.Count; ++k) Out.Data[k] += (Random() - 0.5) * 2.0 * Slot.NoiseLevel;
}

void TQvZmFunctionGenerator::AddPeaks(const TSlot& Slot, TRkDataDouble& Out) {
    // The first draw decides whether the sample gets a peak, a second one how high it is and in
    // which direction. A probability of 0.01 hits about one sample in a hundred.
    for (int32_t k = 0; k < Out.Count; ++k)
        if (Random() < Slot.PeakProbability) Out.Data[k] += (Random() - 0.5) * 2.0 * Slot.PeakLevel;
}

// Makes the next block of all channels, in slot order, and moves every channel's wave on by that
// many samples. The lock is held throughout, so no setting changes halfway. The caller owns the
// block and has to pass it on or free it.
TRkDataDoubleArray TQvZmFunctionGenerator::MakeBlock() {
    TGeneratorLock g(FLock);
    TRkDataDoubleArray block(static_cast<size_t>(FChannels));
    for (int i = 0; i < FChannels; ++i) {
        TSlot& slot = FSlots[static_cast<size_t>(i)];
        TRkDataDouble& out = block[static_cast<size_t>(i)];
        out = AllocDataDouble(FSamplesPerChannel);
        switch (slot.WaveForm) {
            case wfSinus:
                CalcSinus(slot, out);
                break;
            case wfSquare:
                CalcRect(slot, out);
                break;
            case wfSawtooth:
                CalcSawTooth(slot, out);
                break;
            case wfDC:
                CalcDc(out);
                break;
        }
        // Level 0 skips the pass, so a channel without noise also draws no random numbers.
        if (slot.NoiseLevel != 0.0) AddNoise(slot, out);
        if (slot.PeakLevel != 0.0 && slot.PeakProbability > 0.0) AddPeaks(slot, out);
    }
    return block;
}

void TQvZmFunctionGenerator::TimerEvent(TObject*) {
    TRkDataDoubleArray block = MakeBlock();
    // MakeBlock has given up its lock by now, so the receiver runs without it and may call back
    // into the generator.
    SendData(block);
}

// Ticks of the timer do not match blocks one to one, so the number due comes from the clock. With
// blocks of 0.256 s, 600 ms after the start floor(0.6 / 0.256) = 2 are owed; if one went out
// before, one goes out now.
void TQvZmFunctionGenerator::DeliverDueBlocks() {
    uint64_t count = 0;
    double skipped = 0.0;
    {
        TGeneratorLock g(FLock);
        const uint32_t now = TMMTimer::GetTime();
        // The subtraction is unsigned, so it stays right across the wrap: from 4294967290 to 4 is
        // 10 ms. The sum is kept apart from the clock and does not wrap with it.
        FElapsedMs += static_cast<uint32_t>(now - FLastTime);  // the clock wraps after 49 days
        FLastTime = now;
        if (!(FTimeLength > 0.0L)) return;
        // A block is owed once its time is up; the margin keeps a block whose end falls on the
        // millisecond from being owed a tick late for the rounding of the division.
        const long double owed = std::floor((FElapsedMs / 1000.0L - FAccounted) / FTimeLength + 1e-9L);
        long double pending = owed - FDelivered;
        // Most ticks of a long block end here. The negated comparison also ends the call for NaN.
        if (!(pending >= 1.0L)) return;
        // At least one block is let through, even when a single block is longer than the catch-up
        // time.
        const long double bound = std::max(1.0L, std::floor(MaxCatchUpSeconds / FTimeLength));
        if (pending > bound) {
            // The blocks left out count as delivered; otherwise the next tick would owe them
            // again.
            FDelivered += pending - bound;
            skipped = static_cast<double>((pending - bound) * FTimeLength);
            pending = bound;
        }
        // The upper limit keeps the count within what a 64-bit integer can hold before it is
        // converted.
        count = static_cast<uint64_t>(std::min(pending, 1e18L));
    }
    // Called once the lock is released, like the block receiver.
    if (skipped > 0.0 && OnSkipped) OnSkipped(this, skipped);
    // A receiver may stop, restart or free the generator in between: then this run's blocks end.
    const std::shared_ptr<uint64_t> run = FRun;
    // The local shared pointer keeps the run number alive even when the generator itself is freed
    // by a receiver.
    const uint64_t mine = *run;
    // The order of the conditions matters: the run number is read through the local pointer first,
    // and Running(), which touches the generator, is asked only when the number still matches.
    for (uint64_t i = 0; i < count && *run == mine && Running(); ++i) {
        {
            TGeneratorLock g(FLock);
            // Counted before the block is sent, because the receiver may change the time length,
            // which books the delivered blocks at the old length, or may free the generator.
            FDelivered += 1.0L;
        }
        TimerEvent(nullptr);
    }
}

// Makes a whole block of all channels, returns the first sample of one and frees the rest, so each
// call moves every channel on by a full block. A channel outside the block gives 0.
double TQvZmFunctionGenerator::GetData(int Channel) {
    TRkDataDoubleArray block = MakeBlock();
    const bool inside =
        Channel >= 0 && Channel < static_cast<int>(block.size()) && block[static_cast<size_t>(Channel)].Count > 0;
    const double value = inside ? block[static_cast<size_t>(Channel)].Data[0] : 0.0;
    FreeDataDoubleArray(block);
    return value;
}

void TQvZmFunctionGenerator::SendData(TRkDataDoubleArray& Data) {
    if (OnData) {
        // The receiver becomes the owner of the block and has to free it; only without a receiver
        // is it freed here.
        OnData(this, Data);
        return;
    }
    FreeDataDoubleArray(Data);
}

// ---------------------------------------------------------------------------------------------
// Simulated board module

namespace {

// Sorted from the highest down. The position in the list is the value of the clock property, and
// the first rate is the limit for a clock given in Hz.
const float SampleRates[] = {50000, 20000, 10000, 5000, 2000, 1000, 500, 200, 150, 100, 50, 20, 10, 5, 1};

// The highest channel the generator has a slot for, and its channel count.
constexpr int32_t MaxChannelSlot = 32;
constexpr int32_t MaxGeneratorChannels = 32;

// The first value of the channel at that position in the next generated block, scaled.
float GeneratorValue(TQvZmFunctionGenerator& Generator, int32_t ChannelIndex, double Scale, double Offset) {
    return ToSingle(Generator.GetData(ChannelIndex) * Scale + Offset);
}

Variant SampleTriggerList() {
    return VarArrayOfTexts({"Software", "External digital", "Positive threshold", "Negative threshold", "Analog event",
                            "Digital event", "Timer event", "Extra1", "Extra2", "Extra3", "Extra4"});
}

}  // namespace

TQvRkSubsysSample::TQvRkSubsysSample(const std::string& Name, uint32_t, int32_t UniqueNo, bool SingleValue)
    : FSingleValue(SingleValue), FReadout(std::make_unique<TQvRkReadout>([this](const std::string& Text) {
          // The error is told before the stop, so the listener hears the reason before the
          // queue-done event that StopADSingle raises.
          if (OnError) OnError(this, Text);
          StopADSingle();
      })) {
    if (SingleValue) FSyncMode = smAutoRefresh;
    FGenerator = New<TQvZmFunctionGenerator>(nullptr);
    FGenerator->OnData = [this](TObject* Sender, TRkDataDoubleArray& Data) { ConvertBuffer(Sender, Data); };
    FGenerator->OnSkipped = [this](TObject*, double Seconds) {
        if (OnWarning) OnWarning(this, QvSkippedBlocksWarning(Seconds));
    };
    // Needs the generator from above, whose timing it sets; the read-out's timer interval is set
    // with it.
    SetClockFrequency(SingleValue ? 1.0 : 1000.0);
    FDigitalInEntry = -1;
    DeliversData = true;
    SubSystemType = rksusAd;
    FResolution = 12;
    FEncoding = 0;
    FBoardName = Name;
    this->UniqueNo = UniqueNo;
    Element = 0;
    // Through the setter, so that the generator makes blocks of that many samples from the start.
    SetBufferSize(256);
    FBufferCount = 30;
    FChannelType = 1;
    FResolutions = {12};
    // A new module reads channel 0 at gain 1 until a channel-gain list is written.
    SetChannelListSize(1);
    SetChannelListEntry(0, 0, 1.0, 0.0, 0);
    FActionList = SingleValue ? VarArrayOfTexts({"None", "Start A/D", "Stop A/D", "Get data"})
                              : VarArrayOfTexts({"None", "start A/D sampling", "start sine", "start sawtooth",
                                                 "start square", "stop A/D sampling", "abort A/D sampling"});

    using T = TQvRkSubsysSample;
    // No input filter and no multiscan count.
    RegisterAnalogInProperties<T>(
        *this, SingleValue,
        {&T::OnAction, &T::CSRChannelType, &T::CSRBufferCount, &T::CSRBufferSize, &T::CSRChannelRange,
         &T::CSRClockFrequency, &T::CSRClockFrequencyReal, &T::CSRExternalClockDivider, &T::CSRClockSource,
         &T::CSRResolution, &T::CSREncoding, &T::CSRDMAUsage, &T::CSRReadDigitalIn, &T::CSRNrOfDigitalInput,
         &T::CSRDIOPosition, &T::CSRTriggerMode, &T::CSRTriggeredScanMode, nullptr, &T::CSRReTriggerMode,
         &T::CSRReTriggerFreq, &T::CSRNrOfCGLChannels, &T::CSRSyncMode},
        {});
    // Done after the list has its one entry, so the size stays 1 and GetData makes a single sample
    // per channel.
    if (SingleValue) SetBufferSize(1);
}

TQvRkSubsysSample::~TQvRkSubsysSample() {
    // Stops the read-out and the generator without telling any listener. It comes before the
    // delete because the reader given to the read-out holds a plain pointer to the generator.
    StopSampling(false);
    delete FGenerator;
}

void TQvRkSubsysSample::GetMaxChannels(uint32_t& SingleEnded, uint32_t& Differential) const {
    // Channel 16, the first after the single-ended ones, is the one CSRCGL uses for the digital
    // input.
    SingleEnded = 16;
    Differential = 8;
}

// ---------------------------------------------------------------------------------------------
// Channel-gain list

void TQvRkSubsysSample::ConvStrToCgl(const std::string& Text, int32_t& Channel, int32_t& Inhibit, double& Gain) {
    uint32_t channel = 0;
    TQvRkSubsysAD::ConvStrToCgl(Text, channel, Inhibit, Gain);
    // A number above the signed range turns negative here, and CSRCGL refuses negative channels.
    Channel = static_cast<int32_t>(channel);
}

void TQvRkSubsysSample::SetChannelListSize(int32_t Count) {
    const size_t n = static_cast<size_t>(std::max(0, Count));
    // Every entry gets the range -10 to 10 anew, while the entries that remain keep their channel,
    // gain and inhibit flag.
    FRanges.assign(n, {-10.0, 10.0});
    FEntries.resize(n);
    // The generator ignores 0, so an empty list leaves its channel count as it was.
    FGenerator->SetChannels(Count);
}

void TQvRkSubsysSample::SetChannelListEntry(int32_t Index, int32_t Channel, double Gain, double, int32_t Inhibit) {
    if (Index < 0 || Index >= static_cast<int32_t>(FEntries.size())) return;
    FEntries[static_cast<size_t>(Index)] = TEntry{Channel, Gain, Inhibit};
}

void TQvRkSubsysSample::GetChannelListEntry(int32_t Index, int32_t& Channel, double& Gain, double&) const {
    // An index outside the list leaves the caller's variables untouched.
    if (Index < 0 || Index >= static_cast<int32_t>(FEntries.size())) return;
    Channel = FEntries[static_cast<size_t>(Index)].Channel;
    Gain = FEntries[static_cast<size_t>(Index)].Gain;
}

// Counts how often the list names each channel. Descriptions, block headers and the single-value
// reader go by these counts, so they must be taken again after a change of the list.
void TQvRkSubsysSample::AnalyzeCGL() {
    FUsage.fill(0);
    for (const TEntry& e : FEntries)
        if (e.Channel >= 0 && e.Channel <= MaxChannelSlot) ++FUsage[static_cast<size_t>(e.Channel)];
}

int TQvRkSubsysSample::UsedChannelCount() const {
    return static_cast<int>(std::count_if(FUsage.begin(), FUsage.end(), [](int32_t n) { return n != 0; }));
}

void TQvRkSubsysSample::GetChannelRanges(Variant& List) const {
    List = VarArrayCreate({0, static_cast<int>(FEntries.size()) - 1}, varInteger);
}

int32_t TQvRkSubsysSample::CSRCGL(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (get) {
        if (enumList) {
            value = Null();
            return 0;
        }
        std::vector<std::string> texts;
        // Channel 3 reads as "3 1 false ", the form a write parses. Gain and inhibit are given as
        // 1 and false whatever the entry holds.
        for (const TEntry& e : FEntries) texts.push_back(IntToStr(e.Channel) + " " + FloatToStr(1.0) + " false ");
        value = VarArrayOfTexts(texts);
        return 0;
    }
    if (!VarIsArray(value)) {
        if (FStarted) ActionAbort();
        return Refused("a channel-gain list is a list of entries");
    }
    // With the digital input on, its entry is added for channel 16 unless the list names that
    // channel already.
    const std::vector<std::string> texts = WithDigitalInEntry(VarArrayTexts(value), FReadDigitalIn, 16);
    // The generator has 32 channels and one slot per channel: a list it cannot serve changes nothing.
    std::vector<TEntry> entries(texts.size());
    std::set<int32_t> channels;
    // Parsing goes into a local list, so a text without a number raises its error before any
    // member has changed.
    for (size_t i = 0; i < texts.size(); ++i)
        ConvStrToCgl(texts[i], entries[i].Channel, entries[i].Inhibit, entries[i].Gain);
    for (const TEntry& e : entries) {
        if (e.Channel < 0 || e.Channel >= MaxChannelSlot)
            return Refused("channel " + IntToStr(e.Channel) + " is none of the generator's channels 0 to " +
                           IntToStr(MaxChannelSlot - 1));
        if (!channels.insert(e.Channel).second) return Refused("channel " + IntToStr(e.Channel) + " is listed twice");
    }
    if (entries.size() > static_cast<size_t>(MaxGeneratorChannels))
        return Refused(IntToStr(static_cast<int64_t>(entries.size())) + " entries are more than the generator's " +
                       IntToStr(MaxGeneratorChannels) + " channels");

    if (FStarted) ActionAbort();
    // With the digital input on, the last position counts as its entry: three entries give 2.
    // StartSampling gives that slot the alternating DC form.
    FDigitalInEntry = FReadDigitalIn ? static_cast<int32_t>(entries.size()) - 1 : -1;
    SetChannelListSize(static_cast<int32_t>(entries.size()));
    SetClockFrequency(FClock);
    for (size_t i = 0; i < entries.size(); ++i)
        SetChannelListEntry(static_cast<int32_t>(i), entries[i].Channel, entries[i].Gain, 0.0, entries[i].Inhibit);
    // The old size is fitted to the new number of entries, 256 with three entries becoming 255. As
    // ActionAbort leaves FStarted set, this call also starts a running acquisition again once the
    // size is taken, so the entries have to be in place before it.
    SetBufferSize(FBufferSize);
    AnalyzeCGL();
    if (!NoChangeNotify) ChangedItems();
    return 0;
}

int32_t TQvRkSubsysSample::CSRReTriggerSource(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (get)
        value = enumList ? SampleTriggerList() : Variant(0);
    else
        value = Variant();
    return 0;
}

void TQvRkSubsysSample::CreateItemDefinitions(uint32_t& FirstChannelNo) {
    std::vector<std::unique_ptr<TXqMSExChannelInformation>> kept;
    // Copies are taken because the list is emptied next, while the user's settings in it are
    // needed at the end.
    for (int i = 0; i < GetChannelListCount(); ++i)
        kept.push_back(std::make_unique<TXqMSExChannelInformation>(*GetChannelList(i)));
    ChannelListClear();
    // Block headers and single-value headers number their channels from here, so the number must
    // be the one the descriptions start with.
    FFirstChannelNo = FirstChannelNo;
    AnalyzeCGL();
    const std::string prefix = FBoardName + ".A/D" + IntToStr(Element) + ".";
    // Goes by ascending channel number, not by list order. With a first number of 5, channels 0
    // and 3 get the handles 5 and 6, and the caller gets 7 back for the next module. ConvertBuffer
    // numbers its headers in the same order.
    for (int32_t i = 0; i < MaxChannelSlot; ++i) {
        if (FUsage[static_cast<size_t>(i)] == 0) continue;
        const bool digitalIn = FReadDigitalIn && i == GetDigitalInPosition();
        auto c = std::make_unique<TXqMSExChannelInformation>();
        c->OrigName = prefix + "Ch " + IntToStr(i);
        c->Name = digitalIn ? prefix + " Digital In " : prefix + " Ch " + IntToStr(i);
        c->Unit = digitalIn ? "I/O" : "Volt";
        c->Flags = digitalIn ? TXqMSChannelFlags{msexArrayData, msexDIGINData}
                             : TXqMSChannelFlags{msexArrayData, msexADChannel};
        c->Min = -10.0;
        c->Max = 10.0;
        c->Color = 0;
        c->Handle = FirstChannelNo;
        c->Input1 = i;
        // The points (0, 0) and (1, 1) make a line of slope 1 and offset 0, so values stay
        // unscaled until the user's points are taken back below.
        c->ScaleX1 = 0.0;
        c->ScaleX2 = 1.0;
        c->ScaleY1 = 0.0;
        c->ScaleY2 = 1.0;
        c->Scale = 1.0;
        c->Offset = 0.0;
        AddChannel(c.release());
        ++FirstChannelNo;
    }
    std::vector<TXqMSExChannelInformation*> old;
    for (const auto& k : kept) old.push_back(k.get());
    KeepChannelSettings(*this, old, false);
    // Gives the read-out headers for the new channels before anything is read, with time stamp and
    // block counter 0.
    if (FSingleValue) FReadout->SetValues(SingleValueHeaders(UsedChannelCount(), FFirstChannelNo, FClock, 0, 0));
}

// ---------------------------------------------------------------------------------------------
// Settings

std::string TQvRkSubsysSample::SetBufferSize(int32_t Value) {
    // With three entries 256 becomes 255 and 0 becomes 3. A negative size goes to the check below
    // as written, so that it is refused and not rounded into a valid one.
    const int32_t size = WholeScans(Value, static_cast<int32_t>(FEntries.size()));
    // A size the module refuses changes nothing, a running acquisition included.
    if (std::string fault = BufferQueueFault(FBufferCount, Value < 0 ? Value : size); !fault.empty()) return fault;
    if (FStarted) ActionAbort();
    FBufferSize = size;
    FGenerator->SetSamplesPerChannel(size);
    // SetSamplesPerChannel has just taken the block length from the timer's old interval; this
    // puts the length for the new size in its place.
    ApplyBlockTiming();
    // FStarted outlives the abort above, so an acquisition that ran goes on with the new size.
    if (FStarted) ActionStartSampling();
    return "";
}

std::string TQvRkSubsysSample::SetBufferCount(int32_t Value) {
    if (Value == FBufferCount) return "";
    // A count the module refuses changes nothing, a running acquisition included.
    if (std::string fault = BufferQueueFault(Value, FBufferSize); !fault.empty()) return fault;
    ActionAbort();
    FBufferCount = Value;
    if (FStarted) ActionStartSampling();
    return "";
}

// Takes the value unchecked; the property handlers refuse clocks that are out of range before they
// call it. A running generator starts anew, with its waves at angle 0 and no blocks owed from the
// old clock, while Sampling and the block counter stay.
void TQvRkSubsysSample::SetClockFrequency(double Value) {
    const bool running = Sampling;
    if (running) FGenerator->Stop();
    FClock = Value;
    ApplyBlockTiming();
    FReadout->SetTimerInterval(FClock);
    // Single values are read on demand: the generator's own blocks never run then.
    if (running && !FSingleValue) FGenerator->start();
}

void TQvRkSubsysSample::ApplyBlockTiming() {
    // A clock of 0, below 0 or NaN has no block duration to work with, so the generator keeps its
    // timing.
    if (!(FClock > 0.0)) return;
    // The order matters: SetTimerInterval also sets the block length, but from whole milliseconds,
    // and SetTimeLength then puts in the exact one. A block of 5.12 ms ends up with 0.00512 s; the
    // other way round the blocks would drift from the clock.
    FGenerator->SetTimerInterval(TimerIntervalMs(BlockDuration() * 1000.0));
    FGenerator->SetTimeLength(BlockDuration());
}

int32_t TQvRkSubsysSample::CSRChannelType(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (get)
        value = enumList ? VarArrayOfTexts({"Single ended", "Differential"}) : Variant(FChannelType);
    else
        FChannelType = value.AsInteger();
    return 0;
}

int32_t TQvRkSubsysSample::CSRBufferCount(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (get) {
        value = enumList ? Null() : Variant(FBufferCount);
        return 0;
    }
    const std::string fault = SetBufferCount(value.AsInteger());
    return fault.empty() ? 0 : Refused(fault);
}

int32_t TQvRkSubsysSample::CSRBufferSize(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (get) {
        value = enumList ? Null() : Variant(FBufferSize);
        return 0;
    }
    const std::string fault = SetBufferSize(value.AsInteger());
    return fault.empty() ? 0 : Refused(fault);
}

int32_t TQvRkSubsysSample::CSRChannelRange(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (!get) return 0;
    if (enumList) {
        std::vector<std::string> items;
        for (const auto& [minimum, maximum] : FRanges)
            items.push_back(FloatToStr(minimum) + " / " + FloatToStr(maximum));
        value = VarArrayOfTexts(items);
        return 0;
    }
    // The ranges are all -10 to 10, so the first one answers index 0. An empty channel list has
    // none and ends in E_FAIL.
    for (size_t i = 0; i < FRanges.size(); ++i) {
        if (FRanges[i] == std::pair<double, double>{-10.0, 10.0}) {
            value = static_cast<int>(i);
            return 0;
        }
    }
    value = 0;
    return E_FAIL;
}

int32_t TQvRkSubsysSample::CSRClockFrequency(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (get && enumList) {
        FSampleRates.assign(std::begin(SampleRates), std::end(SampleRates));
        SetClockFrequency(FClock);
        std::vector<std::string> items;
        for (float r : FSampleRates) items.push_back(FloatToStr(r));
        value = VarArrayOfTexts(items);
        return 0;
    }
    if (get) {
        // A clock beyond the integer range is none of the rates.
        const int clock = RoundClamp(FClock, 0, std::numeric_limits<int>::max(), -1);
        // Compared in whole Hz: 1000.4 is found as 1000 at index 5, while 300 is in no entry and
        // reads -1.
        int index = -1;
        for (size_t i = 0; i < std::size(SampleRates) && index < 0; ++i)
            if (Round(SampleRates[i]) == clock) index = static_cast<int>(i);
        value = index;
        return 0;
    }
    const int index = value.AsInteger();
    if (index < 0 || index >= static_cast<int>(std::size(SampleRates)))
        return Refused("the sample source offers " + IntToStr(static_cast<int64_t>(std::size(SampleRates))) +
                       " clock rates, none of index " + IntToStr(index));
    SetClockFrequency(SampleRates[index]);
    if (!NoChangeNotify) ChangedItems();
    return 0;
}

int32_t TQvRkSubsysSample::CSRClockFrequencyReal(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (get) {
        value = enumList ? Null() : Variant(FClock);
        return 0;
    }
    // Beyond the top of its list the generator cannot keep the clock: refused as a board refuses one.
    const double clock = value.AsDouble();
    if (!std::isfinite(clock) || clock <= 0.0) return Refused("a clock of " + FloatToStr(clock) + " Hz is none above 0 Hz");
    if (clock > SampleRates[0])
        return Refused("a clock of " + FloatToStr(clock) + " Hz is above the sample source's top of " +
                       FloatToStr(SampleRates[0]) + " Hz");
    // A clock between the listed rates is taken as it is, 300 Hz for example; the list property
    // then reads -1.
    SetClockFrequency(clock);
    if (!NoChangeNotify) ChangedItems();
    return 0;
}

int32_t TQvRkSubsysSample::CSRExternalClockDivider(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (get) value = enumList ? Null() : Variant(0);
    return 0;
}

int32_t TQvRkSubsysSample::CSRClockSource(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (get)
        value = enumList ? VarArrayOfTexts({"Internal", "External", "Extra1", "Extra2", "Extra3", "Extra4"})
                         : Variant(FClockSource);
    else
        FClockSource = value.AsInteger();
    return 0;
}

int32_t TQvRkSubsysSample::CSRResolution(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (!get) return 0;
    // There is one resolution, 12 bits, so a read answers index 0 and a write changes nothing.
    FResolution = 12;
    if (enumList) {
        std::vector<std::string> items;
        for (int32_t bits : FResolutions) items.push_back(IntToStr(bits) + " Bit");
        value = VarArrayOfTexts(items);
    } else {
        value = 0;
    }
    return 0;
}

int32_t TQvRkSubsysSample::CSREncoding(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (get)
        value = enumList ? VarArrayOfTexts({"Binary", "2's complement"}) : Variant(FEncoding);
    else
        FEncoding = value.AsInteger();
    return 0;
}

int32_t TQvRkSubsysSample::CSRDMAUsage(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (get)
        value = enumList ? Null() : Variant(FDMAUsage);
    else
        FDMAUsage = value.AsInteger();
    return 0;
}

int32_t TQvRkSubsysSample::CSRReadDigitalIn(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (get) {
        value = enumList ? FalseTrueList() : Variant(FReadDigitalIn ? 1 : 0);
        return 0;
    }
    // As on a board, the channel list takes the digital input when it is written next.
    if (VariantIsTrue(value) && !FReadDigitalIn && OnWarning) OnWarning(this, DigitalInPendingWarning);
    FReadDigitalIn = VariantIsTrue(value);
    // Bit count and position follow from the switch alone; writes to their own properties are
    // ignored.
    FDigitalInBits = FReadDigitalIn ? 16 : 0;
    FDIOPosition = FReadDigitalIn ? 0 : 3;
    return 0;
}

int32_t TQvRkSubsysSample::CSRNrOfDigitalInput(TXqPropertyItem*, bool get, bool, Variant& value) {
    if (get) value = FDigitalInBits;
    return 0;
}

int32_t TQvRkSubsysSample::CSRDIOPosition(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (get) value = enumList ? DioPositionList() : Variant(FDIOPosition);
    return 0;
}

int32_t TQvRkSubsysSample::IgnoredTriggerSetting(const char* Key, const Variant& Written, const Variant& Reads) {
    // The value it reads anyway (a stored one) changes nothing and goes without a word.
    if (OnWarning && VarToStr(Written) != VarToStr(Reads))
        OnWarning(this, std::string("SampleSource has no trigger: ") + Key + " is ignored");
    return 0;
}

int32_t TQvRkSubsysSample::CSRTriggerMode(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (!get) return IgnoredTriggerSetting("ADTriggerMode", value, 0);
    value = enumList ? SampleTriggerList() : Variant(0);
    return 0;
}

int32_t TQvRkSubsysSample::CSRTriggeredScanMode(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (!get) return IgnoredTriggerSetting("ADTriggeredScanMode", value, 0);
    value = enumList ? FalseTrueList() : Variant(0);
    return 0;
}

int32_t TQvRkSubsysSample::CSRReTriggerMode(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (!get) return IgnoredTriggerSetting("ADReTriggerMode", value, 0);
    value = enumList ? VarArrayOfTexts({"Internal", "Scan per trigger"}) : Variant(0);
    return 0;
}

int32_t TQvRkSubsysSample::CSRReTriggerFreq(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (!get) return IgnoredTriggerSetting("ADReTriggerFreq", value, Variant::FromCurrency(-2.5));
    value = enumList ? Null() : Variant::FromCurrency(-2.5);
    return 0;
}

int32_t TQvRkSubsysSample::CSRNrOfCGLChannels(TXqPropertyItem*, bool get, bool, Variant& value) {
    if (get) value = static_cast<int>(FEntries.size());
    return 0;
}

int32_t TQvRkSubsysSample::CSRSyncMode(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    return SyncModeProperty(FSyncMode, get, enumList, value, [this](TQvSynchonizerMode m) { SetSynchonizerMode(m); });
}

// ---------------------------------------------------------------------------------------------
// Actions and blocks

int32_t TQvRkSubsysSample::OnAction(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (get) {
        value = enumList ? FActionList : Variant(FLastAction);
        return 0;
    }
    // The two forms number their actions differently: 2 stops in the single-value form and starts
    // a sine in the continuous one. The numbers are the positions in FActionList.
    const int action =
        FSingleValue ? ActionNumber(value, {{"Start A/D", 1}, {"Stop A/D", 2}, {"Get data", 3}})
                     : ActionNumber(value, {{"StartSampling", 1}, {"Startsine", 2}, {"Startsawtooth", 3},
                                            {"Startsquare", 4}, {"StopSampling", 5}, {"ActionAbort", 6}});
    if (FSingleValue) {
        if (action == 1) ActionStartSampling();
        if (action == 2) StopADSingle();
        if (action == 3) {
            ActionStartSampling();  // nothing while reading
            // While waiting for data, the values are read here and sent at once. In triggered mode
            // the values at hand are sent and the worker is woken for the next ones. With
            // auto-refresh the timer does the sending, so nothing more is needed.
            if (FSyncMode == smWaitForData) {
                ReadSingleValueData();
                DoSendData();
            } else if (FSyncMode == smTriggeredAcquisition) {
                DoOnReadoutTimer();
            }
        }
        FLastAction = action;
        return 0;
    }
    switch (action) {
        case 1:
            ActionStartSampling();
            break;
        case 2:
            ActionStartSine();
            break;
        case 3:
            ActionStartSaw();
            break;
        case 4:
            ActionStartSquare();
            break;
        case 5:
            ActionStopSampling();
            break;
        case 6:
            ActionAbort();
            break;
        default:
            break;
    }
    FLastAction = action;
    // A start answers whether it started.
    return action >= 1 && action <= 4 && !Sampling ? E_FAIL : 0;
}

// Turns the two scaling points of each description into slope and offset, using the first
// description whose input is the entry's channel. X from 0 to 10 and Y from 5 to 25 give a slope
// of 2 and an offset of 25 - 2 * 10 = 5.
void TQvRkSubsysSample::PrepareConvert() {
    for (TEntry& e : FEntries) {
        e.Inhibit = 0;
        for (int d = 0; d < GetChannelListCount(); ++d) {
            TXqMSExChannelInformation& c = *GetChannelList(d);
            if (c.Input1 != e.Channel) continue;
            // Equal X values would divide by zero; scale and offset then stay as they are.
            if (c.ScaleX2 != c.ScaleX1) {
                const double k = (c.ScaleY2 - c.ScaleY1) / (c.ScaleX2 - c.ScaleX1);
                c.Scale = k;
                c.Offset = c.ScaleY2 - k * c.ScaleX2;
            }
            break;
        }
    }
    FResolution = 12;
    // Only a running continuous form needs the new scaling at once; a start applies it itself, and
    // single values are scaled as they are read.
    if (Sampling && !FSingleValue) ApplyScaling();
}

// The generator does the scaling: its waves run about from -1 to 1, so scale as amplitude and
// offset as offset give scaled samples, and ConvertBuffer passes them on unchanged. Description j
// belongs to generator channel j. The last channel set stays the current one.
void TQvRkSubsysSample::ApplyScaling() {
    for (int j = 0; j < GetChannelListCount() && j < FGenerator->Channels(); ++j) {
        FGenerator->SetChannel(j);
        FGenerator->SetAmplitude(GetChannelList(j)->Scale);
        FGenerator->SetOffset(GetChannelList(j)->Offset);
    }
}

void TQvRkSubsysSample::ActionStartSampling() {
    if (Sampling) return;
    // The counts and the scaling must be up to date before StartSampling, which builds the reader
    // and the amplitudes from them.
    AnalyzeCGL();
    PrepareConvert();
    FStarted = true;
    StartSampling();
    if (FOnStarted) FOnStarted(this);
}

void TQvRkSubsysSample::StartSampling() {
    if (Sampling) return;
    FStartTime = Now();
    BlockCounter = 0;
    // The generator has one channel per entry; a setting for a channel beyond them is skipped, as
    // the generator would otherwise apply it to its current channel.
    const int channels = FGenerator->Channels();
    for (int i = 0; i < static_cast<int>(FEntries.size()) && i < channels; ++i) {
        FGenerator->SetChannel(i);
        if (i == FDigitalInEntry) {
            // The digital input's slot gets whole blocks of 255 or 0 without noise or peaks, and
            // is left out of the pattern below.
            FGenerator->SetWaveForm(wfDC);
            FGenerator->SetNoiseLevel(0.0);
            FGenerator->SetPeakProbability(0.0);
            FGenerator->SetOffset(0.0);
            continue;
        }
        // Gives neighbouring channels different waves, repeating after six: entry 7 takes position
        // 1, a square with noise 0.1, at 17 Hz.
        static const std::pair<TQvWaveForm, double> pattern[] = {{wfSinus, 0.1}, {wfSquare, 0.1}, {wfSawtooth, 0.2},
                                                                 {wfSinus, 0.0}, {wfSquare, 0.0}, {wfSawtooth, 0.0}};
        FGenerator->SetFrequency(i + 10.0);
        FGenerator->SetWaveForm(pattern[i % 6].first);
        FGenerator->SetNoiseLevel(pattern[i % 6].second);
    }
    if (FSingleValue) {
        if (FSyncMode != smWaitForData) {
            // The worker needs its reader before it starts. When waiting for data there is no
            // worker, because each request reads for itself.
            FReadout->SetReader(MakeReader());
            FReadout->StartWorker();
        }
        if (FSyncMode == smAutoRefresh) FReadout->StartTimer(FClock, [this](TObject*) { DoOnReadoutTimer(); });
        FStarted = true;
    } else {
        // The generator must have its amplitudes before the first block is made.
        ApplyScaling();
        FGenerator->start();
    }
    Sampling = true;
}

void TQvRkSubsysSample::StopSampling(bool Notify) {
    // The read-out is stopped whatever Notify says, since that call stands first in the condition;
    // the event follows only when it answers true.
    if (FReadout->Stop() && Notify && FOnQueueDone) FOnQueueDone(this);
    FGenerator->Stop();
    Sampling = false;
}

// Builds the function that reads one value per used channel. It carries copies of scaling, first
// number, clock and block counter, so the worker does not look into the module while settings
// change; only the generator is shared, behind its own lock. A reader goes stale with the next
// change and is then made again.
TQvRkSingleValueReader TQvRkSubsysSample::MakeReader() {
    // A used channel without a description of its own (the list changed since they were made) reads
    // unscaled.
    std::vector<std::pair<double, double>> scaling;
    for (int j = 0; j < UsedChannelCount(); ++j) {
        if (j < GetChannelListCount())
            scaling.emplace_back(GetChannelList(j)->Scale, GetChannelList(j)->Offset);
        else
            scaling.emplace_back(1.0, 0.0);
    }
    return [generator = FGenerator, scaling, first = FFirstChannelNo, clock = FClock, counter = BlockCounter](
               TRkShortdefs& Headers, TRkDataDoubleArraySingleValue& Values) {
        // Without a used channel there is nothing to read, and false says so.
        if (scaling.empty()) return false;
        Headers = SingleValueHeaders(static_cast<int32_t>(scaling.size()), first, clock, CurrentFileTime(), counter);
        Values.clear();
        // Each value comes from a GetData call of its own, so with several channels the generator
        // moves on by one block per channel.
        for (size_t j = 0; j < scaling.size(); ++j)
            Values.push_back(
                GeneratorValue(*generator, static_cast<int32_t>(j), scaling[j].first, scaling[j].second));
        return true;
    };
}

void TQvRkSubsysSample::ReadSingleValueData() {
    if (Sampling) FReadout->ReadNow(MakeReader());
}

float TQvRkSubsysSample::GetSingleValue(int32_t ChannelIndex, double, double Scale, double Offset) {
    return GeneratorValue(*FGenerator, ChannelIndex, Scale, Offset);
}

void TQvRkSubsysSample::DoSendData() {
    if (Sampling) SendSingleValues(*this, *FReadout, FStartTime);
}

void TQvRkSubsysSample::DoOnReadoutTimer() {
    // A function that makes readers is handed over, not a reader, so the next read can use the
    // channels and the counter as they stand then.
    FReadout->SendAndWake(*this, FStartTime, [this] { return MakeReader(); });
}

// Also serves as the way out after a failed read. It tells queue-done even when nothing was
// running.
void TQvRkSubsysSample::StopADSingle() {
    FStarted = false;
    FGenerator->Stop();
    FReadout->Stop();
    Sampling = false;
    if (FOnQueueDone) FOnQueueDone(this);
}

void TQvRkSubsysSample::SetSynchonizerMode(TQvSynchonizerMode Mode) {
    if (!FStarted) {
        FSyncMode = Mode;
        return;
    }
    // The mode decides at the start whether a worker and a timer run, so it may only change
    // between a stop and a new start.
    StopADSingle();
    FSyncMode = Mode;
    ActionStartSampling();
}

// FStarted is cleared and FOnStopped told only when the stop went through. An exception goes to
// OnError as text and leaves FStarted set.
void TQvRkSubsysSample::ActionStopSampling() {
    try {
        StopSampling();
        if (FOnQueueDone) FOnQueueDone(this);
    } catch (const Exception&) {
        if (OnError) OnError(this, "ERROR: while stop sampling!");
        return;
    }
    FStarted = false;
    if (FOnStopped) FOnStopped(this);
}

// Unlike ActionStopSampling, this leaves FStarted set; the setters for buffer size and count rely
// on it to start again after their change.
void TQvRkSubsysSample::ActionAbort() {
    try {
        StopSampling();
        if (FOnQueueStopped) FOnQueueStopped(this);
    } catch (const Exception&) {
        if (OnError) OnError(this, "ERROR: while abort sampling!");
        return;
    }
    Sampling = false;
}

void TQvRkSubsysSample::ConvertBuffer(TObject*, TRkDataDoubleArray& Data) {
    const int64_t timeStamp = CurrentFileTime();
    if (UsedChannelCount() == 0) {
        // The block belongs to this method, so it has to be freed when it is not sent on.
        FreeDataDoubleArray(Data);  // nobody takes it
        return;
    }
    TRkShortdefs headers;
    // Numbers the used channels one after another in ascending order: with a first number of 5,
    // channels 0 and 3 get 5 and 6, the handles their descriptions have.
    int32_t position = 0;
    for (int32_t i = 0; i <= MaxChannelSlot; ++i)
        if (FUsage[static_cast<size_t>(i)] != 0)
            headers.push_back(MakeBlockHeader(static_cast<int32_t>(FFirstChannelNo) + position++, BlockDuration(),
                                              timeStamp, BlockCounter, 0.0));
    // With 256 values in 0.256 s, block 1 begins at (256 + 1) * 0.001 = 0.257 s.
    TRkDataDoubleArray time{MakeTimeChannel(Data.empty() ? 0 : Data[0].Count, BlockCounter, BlockDuration())};
    // Counted up only after headers and time channel are made, so both carry the same block
    // number.
    ++BlockCounter;
    SendData(headers, Data, time, FStartTime);
}
