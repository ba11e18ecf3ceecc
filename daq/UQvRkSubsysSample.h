#pragma once
// The simulated board "SampleSource": an analog-input module with the keys, channel-gain list,
// events and data callback of a board's module, whose samples come from a function generator
// ticking on a multimedia timer, or in its single-value form are single values of the generator.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "daq/UQvRkReadout.h"
#include "daq/UQvRkSubsysAD.h"
#include "framework/UQvRkModule.h"
#include "platform/stream/component.h"
#include "platform/stream/typinfo.h"

class TMMTimer;

enum TQvWaveForm { wfSinus, wfSquare, wfSawtooth, wfDC };
QV_ENUM_IDENTS(TQvWaveForm, wfSinus, wfSquare, wfSawtooth, wfDC)

// A block of the generator: one array per channel, which the receiver owns from then on.
using TQvZmSampleOnData = std::function<void(TObject* Sender, TRkDataDoubleArray& data)>;
// Uniform random numbers in [0, 1).
using TQvRandomSource = std::function<double()>;

// Sine, square, sawtooth or toggling DC waves with noise and random peaks, in blocks of
// SamplesPerChannel values per channel. Running, each timer tick delivers the blocks the time since
// the start owes, one per TimeLength, by the timer service's monotonic clock: ticks that come late
// or rounded to whole milliseconds do not change how many blocks a run delivers. A tick catches up
// at most MaxCatchUpSeconds of blocks (at least one); what a loop stalled longer owes beyond that is
// skipped, so a stall gives no unbounded burst. Settings act on the current channel. One lock
// guards the waves, so that blocks may also be made on a worker thread (GetData).
class TQvZmFunctionGenerator : public TComponent {
    QV_CLASS(TQvZmFunctionGenerator, TComponent)
public:
    explicit TQvZmFunctionGenerator(TComponent* AOwner);
    ~TQvZmFunctionGenerator() override;

    int Channels() const;
    void SetChannels(int Value);  // 1 to 32
    int channel() const;
    void SetChannel(int Value);
    double TimeLength() const;  // seconds of one block
    void SetTimeLength(double Value);
    double RangeMin() const;
    void SetRangeMin(double Value);
    double RangeMax() const;
    void SetRangeMax(double Value);
    int SamplesPerChannel() const;
    void SetSamplesPerChannel(int Value);  // 1 or more
    double GetFrequency() const;
    void SetFrequency(double Value);
    double GetAmplitude() const;
    void SetAmplitude(double Value);
    double GetOffset() const;
    void SetOffset(double Value);
    double GetDutyCycle() const;
    void SetDutyCycle(double Value);  // percent, above 0 and below 100
    double GetNoiseLevel() const;
    void SetNoiseLevel(double Value);
    double GetPeakLevel() const;
    void SetPeakLevel(double Value);
    double GetPeakProbability() const;
    void SetPeakProbability(double Value);  // 0 to 1
    int GetTimerInterval() const;
    void SetTimerInterval(int Value);  // milliseconds; the block time follows
    TQvWaveForm GetWaveForm() const;
    void SetWaveForm(TQvWaveForm Value);
    TQvZmSampleOnData OnData;
    // Told of the seconds of blocks a tick skipped after a stall.
    std::function<void(TObject* Sender, double Seconds)> OnSkipped;

    static constexpr double MaxCatchUpSeconds = 1.0;

    void start();  // the waves start from phase 0, and the time the blocks are owed by
    void Stop();
    bool Running() const;
    // One block, sent.
    void TimerEvent(TObject* Sender);
    // The timer's tick: the blocks owed by now, sent one by one while running.
    void DeliverDueBlocks();
    // A block made as on a tick, not sent; the first value of the channel (0.0 outside the channels).
    double GetData(int Channel);
    void SendData(TRkDataDoubleArray& Data);
    // nullptr: the generator's own source.
    void SetRandomSource(TQvRandomSource Source);

private:
    struct TSlot {
        double Frequency = 1.23e-7;
        double Amplitude = 5.0;
        double DutyCycle = 50.0;
        double DutyThreshold = 0.0;
        double Offset = 0.0;
        double NoiseLevel = 0.0;
        double PeakLevel = 0.0;
        double PeakProbability = 0.0;
        TQvWaveForm WaveForm = wfSinus;
        long double Cosine = 1.0L;
        long double Sine = 0.0L;
        long double CosineStep = 1.0L;
        long double SineStep = 0.0L;
        long double Phase = 0.0L;
        long double PhaseStep = 0.0L;
    };

    // A setting of the current channel.
    template <class T>
    T Current(T TSlot::*Field) const;
    template <class T>
    void SetCurrent(T TSlot::*Field, T Value);
    void CalcSteps(TSlot& Slot) const;
    void CalcAllSteps();
    void ApplyTimeLength(long double Value);
    TRkDataDoubleArray MakeBlock();
    void CalcSinus(TSlot& Slot, TRkDataDouble& Out);
    void CalcRect(TSlot& Slot, TRkDataDouble& Out);
    void CalcSawTooth(TSlot& Slot, TRkDataDouble& Out);
    void CalcDc(TRkDataDouble& Out);
    void AddNoise(const TSlot& Slot, TRkDataDouble& Out);
    void AddPeaks(const TSlot& Slot, TRkDataDouble& Out);
    double Random();

    mutable std::recursive_mutex FLock;
    int FChannels = 0;
    int FChannel = 0;
    long double FTimeLength = 1.0L;
    double FRangeMin = -10.0;
    double FRangeMax = 10.0;
    int FSamplesPerChannel = 1024;
    TMMTimer* FTimer = nullptr;
    bool FDcToggle = false;
    std::array<TSlot, 33> FSlots;
    TQvRandomSource FRandom;
    std::mt19937 FEngine;
    // The run's time by the timer service's clock, in milliseconds since the start, followed across
    // the clock's wrap; the seconds the blocks delivered before the last change of the block time
    // stand for, and the blocks delivered (or skipped) since.
    uint32_t FLastTime = 0;
    uint64_t FElapsedMs = 0;
    long double FAccounted = 0.0L;
    long double FDelivered = 0.0L;
    std::shared_ptr<uint64_t> FRun = std::make_shared<uint64_t>(1);  // the number of the run, 0 once freed
};

PUBLISHED(TQvZmFunctionGenerator, TComponent,
    PROPERTY("Channels", &TQvZmFunctionGenerator::Channels, &TQvZmFunctionGenerator::SetChannels),
    PROPERTY("channel", &TQvZmFunctionGenerator::channel, &TQvZmFunctionGenerator::SetChannel),
    PROPERTY("TimeLength", &TQvZmFunctionGenerator::TimeLength, &TQvZmFunctionGenerator::SetTimeLength),
    PROPERTY("RangeMin", &TQvZmFunctionGenerator::RangeMin, &TQvZmFunctionGenerator::SetRangeMin),
    PROPERTY("RangeMax", &TQvZmFunctionGenerator::RangeMax, &TQvZmFunctionGenerator::SetRangeMax),
    PROPERTY("SamplesPerChannel", &TQvZmFunctionGenerator::SamplesPerChannel,
             &TQvZmFunctionGenerator::SetSamplesPerChannel),
    PROPERTY("ChFrequency", &TQvZmFunctionGenerator::GetFrequency, &TQvZmFunctionGenerator::SetFrequency),
    PROPERTY("ChAmplitude", &TQvZmFunctionGenerator::GetAmplitude, &TQvZmFunctionGenerator::SetAmplitude),
    PROPERTY("ChOffset", &TQvZmFunctionGenerator::GetOffset, &TQvZmFunctionGenerator::SetOffset),
    PROPERTY("ChDutyCycle", &TQvZmFunctionGenerator::GetDutyCycle, &TQvZmFunctionGenerator::SetDutyCycle),
    PROPERTY("ChNoiseLevel", &TQvZmFunctionGenerator::GetNoiseLevel, &TQvZmFunctionGenerator::SetNoiseLevel),
    PROPERTY("ChPeakLevel", &TQvZmFunctionGenerator::GetPeakLevel, &TQvZmFunctionGenerator::SetPeakLevel),
    PROPERTY("ChPeakProbability", &TQvZmFunctionGenerator::GetPeakProbability,
             &TQvZmFunctionGenerator::SetPeakProbability),
    PROPERTY("Interval", &TQvZmFunctionGenerator::GetTimerInterval, &TQvZmFunctionGenerator::SetTimerInterval),
    PROPERTY("ChWaveForm", &TQvZmFunctionGenerator::GetWaveForm, &TQvZmFunctionGenerator::SetWaveForm));

// The analog-input module of "SampleSource".
class TQvRkSubsysSample : public TQvRkModule {
    QV_CLASS(TQvRkSubsysSample, TQvRkModule)
public:
    // The continuous form, or with SingleValue the single-value form; the driver handle is not used.
    TQvRkSubsysSample(const std::string& Name, uint32_t Driver, int32_t UniqueNo, bool SingleValue = false);
    ~TQvRkSubsysSample() override;

    void CreateItemDefinitions(uint32_t& FirstChannelNo) override;
    void InstallWnd() override { WndInstalled = true; }

    void GetMaxChannels(uint32_t& SingleEnded, uint32_t& Differential) const;
    int GetDigitalInPosition() const { return 16; }

    // Channel-gain list.
    static void ConvStrToCgl(const std::string& Text, int32_t& Channel, int32_t& Inhibit, double& Gain);
    void GetChannelListSize(int32_t& Count) const { Count = static_cast<int32_t>(FEntries.size()); }
    void SetChannelListSize(int32_t Count);
    void SetChannelListEntry(int32_t Index, int32_t Channel, double Gain, double Unused, int32_t Inhibit);
    void GetChannelListEntry(int32_t Index, int32_t& Channel, double& Gain, double& Unused) const;
    void AnalyzeCGL();
    void GetChannelRanges(Variant& List) const;

    // Actions and events.
    int32_t OnAction(TXqPropertyItem* Item, bool get, bool enumList, Variant& value);
    void GetActionEnumList(Variant& List) const { List = FActionList; }
    void ActionStartSampling();
    void ActionStartSine() { ActionStartSampling(); }
    void ActionStartSquare() { ActionStartSampling(); }
    void ActionStartSaw() { ActionStartSampling(); }
    void ActionStopSampling();
    void ActionAbort();
    void SetOnBufferOverrun(TNotifyEvent Event) { FOnBufferOverrun = std::move(Event); }
    void SetOnBufferDone(TNotifyEvent Event) { FOnBufferDone = std::move(Event); }
    void SetOnQueueDone(TNotifyEvent Event) { FOnQueueDone = std::move(Event); }
    void SetOnQueueStopped(TNotifyEvent Event) { FOnQueueStopped = std::move(Event); }
    void SetOnStarted(TNotifyEvent Event) { FOnStarted = std::move(Event); }
    void SetOnStopped(TNotifyEvent Event) { FOnStopped = std::move(Event); }

    // Handlers the owner calls directly.
    int32_t CSRCGL(TXqPropertyItem* Item, bool get, bool enumList, Variant& value);
    int32_t CSRReTriggerSource(TXqPropertyItem* Item, bool get, bool enumList, Variant& value);

    // The scaling of each channel from its description's two points; a running generator takes it at
    // once, as a board's conversion does, so that no block is in a unit its values are not.
    void PrepareConvert();
    // The generator's block, turned into the module's block.
    void ConvertBuffer(TObject* Sender, TRkDataDoubleArray& Data);
    TQvZmFunctionGenerator* Generator() const { return FGenerator; }

    // Single-value reading.
    bool SingleValue() const { return FSingleValue; }
    // Reads one value per used channel (on the worker, and at once on the user-interface thread
    // here); nothing unless reading runs.
    void ReadSingleValueData();
    // The first value of the next generated block of the channel at that position, scaled.
    float GetSingleValue(int32_t ChannelIndex, double Gain, double Scale, double Offset);
    void DoSendData();        // the last values as a block
    void DoOnReadoutTimer();  // send, then the worker reads the next values
    void StopADSingle();
    void SetSynchonizerMode(TQvSynchonizerMode Mode);
    TQvSynchonizerMode SynchonizerMode() const { return FSyncMode; }
    const TQvRkReadout& Readout() const { return *FReadout; }

private:
    struct TEntry {
        int32_t Channel = 0;
        double Gain = 1.0;
        int32_t Inhibit = 0;
    };

    int32_t CSRChannelType(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSRBufferCount(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSRBufferSize(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSRChannelRange(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSRClockFrequency(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSRClockFrequencyReal(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSRExternalClockDivider(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSRClockSource(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSRResolution(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSREncoding(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSRDMAUsage(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSRReadDigitalIn(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSRNrOfDigitalInput(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSRDIOPosition(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    // A write of a trigger setting, which the generator has not: accepted without effect, and told as a
    // warning unless it is of the value the setting reads.
    int32_t IgnoredTriggerSetting(const char* Key, const Variant& Written, const Variant& Reads);
    int32_t CSRTriggerMode(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSRTriggeredScanMode(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSRReTriggerMode(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSRReTriggerFreq(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSRNrOfCGLChannels(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSRSyncMode(TXqPropertyItem*, bool get, bool enumList, Variant& value);

    // Why the module refuses the size or count ("" when it takes it).
    std::string SetBufferSize(int32_t Value);
    std::string SetBufferCount(int32_t Value);
    void SetClockFrequency(double Value);
    // Each generator channel's amplitude and offset from its description's scale and offset.
    void ApplyScaling();
    void StartSampling();
    // Ends generation and reading; with Notify the end of a worker is told through OnQueueDone.
    void StopSampling(bool Notify = true);
    TQvRkSingleValueReader MakeReader();
    int UsedChannelCount() const;
    double BlockDuration() const { return FBufferSize / FClock; }
    // The generator ticks about once a block, and its blocks last the clock's own block time.
    void ApplyBlockTiming();

    TNotifyEvent FOnQueueDone;
    TNotifyEvent FOnQueueStopped;
    TNotifyEvent FOnBufferOverrun;
    TNotifyEvent FOnBufferDone;
    TNotifyEvent FOnStarted;
    TNotifyEvent FOnStopped;
    TQvZmFunctionGenerator* FGenerator = nullptr;
    std::string FBoardName;
    int32_t FBufferSize = 256;
    int32_t FBufferCount = 30;
    std::vector<std::pair<double, double>> FRanges;  // per entry: (minimum, maximum)
    std::vector<int32_t> FResolutions;
    std::array<int32_t, 33> FUsage{};
    std::vector<TEntry> FEntries;
    uint32_t FFirstChannelNo = 0;
    bool FStarted = false;
    double FClock = 1000.0;
    int32_t FDMAUsage = 0;
    int32_t FClockSource = 0;
    int32_t FChannelType = 1;
    int32_t FEncoding = 0;
    uint8_t FResolution = 12;
    bool FReadDigitalIn = false;
    int32_t FDigitalInBits = 0;
    int32_t FDIOPosition = 3;
    int32_t FDigitalInEntry = -1;
    std::vector<float> FSampleRates;
    Variant FActionList;
    int32_t FLastAction = 0;
    double FStartTime = 0.0;
    bool FSingleValue = false;
    TQvSynchonizerMode FSyncMode = smWaitForData;
    std::unique_ptr<TQvRkReadout> FReadout;
};
