#pragma once
// The analog-input module of a board: it opens one analog-input subsystem, offers its settings as
// keyed module properties, keeps the channel-gain list and the channel descriptions made from it,
// and runs continuous acquisition, turning each filled driver buffer into a block of volts with
// one header per channel and a time channel, or single-value read-out, one value per channel.
//
// Also the pieces the simulated module shares with it: the channel-gain text, block headers and
// time channels, the rebuild of channel descriptions and the registration of module properties.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "daq/UQvRkReadout.h"
#include "daq/xqTrellion.h"
#include "framework/UQvRkModule.h"
#include "platform/ui/messages.h"

// Thousandths, as ranges are compared and given to channels.
double RoundThousandths(double Value);
// A timer interval in whole milliseconds, limited to 0 .. the integer range (NaN gives 0).
int32_t TimerIntervalMs(double Milliseconds);

// What the buffers of a module may hold, so that no setting makes it allocate gigabytes: a buffer at
// most MaxBufferSamples samples, a queue at most MaxBufferCount buffers and MaxQueueSamples samples
// in all.
constexpr int32_t MaxBufferSamples = 1 << 20;
constexpr int32_t MaxBufferCount = 1 << 16;
constexpr int64_t MaxQueueSamples = int64_t{1} << 26;
// Whether Count buffers of Size samples each are within those bounds (both at least 1).
bool BufferQueueFits(int64_t Count, int64_t Size);
// Why Count buffers of Size samples each are beyond those bounds; empty when they are within.
std::string BufferQueueFault(int64_t Count, int64_t Size);
// A buffer size as written for a channel-gain list of ListSize entries: rounded down to whole
// scans, 0 giving one scan; without a list the value itself.
int32_t WholeScans(int32_t Value, int32_t ListSize);

// The header of one channel in a block of an acquisition module.
TRkShortdef MakeBlockHeader(int32_t Channel, double XEnd, int64_t TimeStamp, int32_t BlockCounter, double TimeSkew);
// The time channel of a block: Count values, value m (0 .. Count - 1) at
// (PerBlock * BlockCounter + m + 1) * Duration / PerBlock seconds since the start, where PerBlock
// is what a whole block of Duration seconds holds (Count, unless the block is a part of one).
TRkDataDouble MakeTimeChannel(int32_t Count, int32_t BlockCounter, double Duration, double PerBlock);
inline TRkDataDouble MakeTimeChannel(int32_t Count, int32_t BlockCounter, double Duration) {
    return MakeTimeChannel(Count, BlockCounter, Duration, Count);
}

// The module's channel descriptions after a rebuild take back what the user set in the description
// of the same OrigName before it (name, unit, range, colour, scaling, input; with WithGain also the
// auto-range flag and the gain); then names are made unique: every other description with the name
// of an earlier one gets "_" and a running number appended.
void KeepChannelSettings(TQvRkModule& Module, const std::vector<TXqMSExChannelInformation*>& Kept, bool WithGain);

// The channel and gain of a channel-gain text; false when the text has no number for either.
bool ParseCglText(const std::string& Text, uint32_t& Channel, double& Gain);
// The channel-gain texts a list write is given, with the digital input's entry (channel Channel,
// gain 1) after them when ReadDigitalIn is set and none of them names it already: a list that was
// read back from the module and written again keeps the digital input once.
std::vector<std::string> WithDigitalInEntry(std::vector<std::string> Texts, bool ReadDigitalIn, uint32_t Channel);
// What a module tells when ReadDigitalIn is set: the digital input's channel comes with the next list
// written, not before.
extern const char* const DigitalInPendingWarning;

// Registers a module property whose item list is the handler's answer to a want-list read.
void RegisterModuleProperty(TQvRkModule& Module, const std::string& Key, const std::string& Description,
                            uint16_t VarType, TXqPropertyGetSet Handler);

// How single values are delivered: a block on each "Get data", values read on a worker each time
// "Get data" asks for the next, or values read and sent on a timer at the clock.
enum TQvSynchonizerMode : uint8_t { smWaitForData, smTriggeredAcquisition, smAutoRefresh };

// Texts shared by the analog-input modules.
Variant FalseTrueList();
Variant DioPositionList();
// The "SyncMode" property around the module's mode: a read answers it, a write of one of the modes
// goes to Set, any other value fails.
int32_t SyncModeProperty(TQvSynchonizerMode Current, bool get, bool enumList, Variant& value,
                         const std::function<void(TQvSynchonizerMode)>& Set);

// A written value as a switch: "True" (any case) for a text, else a number other than 0.
bool VariantIsTrue(const Variant& Value);

class TQvRkSubsysAD : public TQvRkModule {
    QV_CLASS(TQvRkSubsysAD, TQvRkModule)
public:
    // The continuous form, or with SingleValue the single-value form. Raises EQvRkTrellion when the
    // subsystem cannot be opened or its lists cannot be read, and in the single-value form when it
    // cannot be set to single values; nothing stays open then.
    TQvRkSubsysAD(const std::string& Name, uint32_t Driver, int32_t UniqueNo, int32_t Element,
                  bool SingleValue = false);
    ~TQvRkSubsysAD() override;

    uint32_t SubsystemHandle = 0;
    // Clocks below 60 Hz still run as continuous acquisition.
    bool AllowSlowContinuous = false;

    void CreateItemDefinitions(uint32_t& FirstChannelNo) override;
    void InstallWnd() override;

    void GetMaxChannels(uint32_t& SingleEnded, uint32_t& Differential) const;
    void GetNumChannels(uint32_t& Count) const;
    // The channel number of the digital input, the first after the analog channels (single-ended,
    // or differential on a board that has only those); counter halves follow it.
    uint32_t DigitalInChannel() const;
    uint32_t IsSupported(uint32_t Capability) const;
    // "channel gain word": the word "false" (any case) is 0, any other -1. A channel or gain that
    // is no number raises EConvertError.
    static void ConvStrToCgl(const std::string& Text, uint32_t& Channel, int32_t& Inhibit, double& Gain);
    std::string Prefix() const;
    bool GetSignalRange(int Channel, double& Low, double& High) const { return true; }

    // Handlers the owner calls directly.
    int32_t CSRCGL(TXqPropertyItem* Item, bool get, bool enumList, Variant& value);
    int32_t CSRChannelGain(TXqPropertyItem* Item, bool get, bool enumList, Variant& value);
    // The gains the board's list takes.
    std::vector<double> BoardGains() const;
    int32_t CSRReTriggerSource(TXqPropertyItem* Item, bool get, bool enumList, Variant& value);
    int32_t CSRReadDigitalINwithCGL(TXqPropertyItem* Item, bool get, bool enumList, Variant& value);
    int32_t CSRClockFrequency(TXqPropertyItem* Item, bool get, bool enumList, Variant& value);

    // The 1-2-5 clock rates the board realises, from its maximum down; FindFreqIndex: the highest
    // index whose rounded rate is at least the rounded frequency, -1 when none.
    void GetSampleRateList(std::vector<float>& List);
    int FindFreqIndex(double Frequency) const;

    // Acquisition.
    bool IsRunning();  // the driver says it runs (this also applies pending settings)
    void ActionStartSampling();
    void ActionStopSampling();
    void ActionAbort();
    void PrepareConvert();
    void ConvertBuffer(HBUF Buffer);
    void AnalyzeCGL();
    int GetChannelCount() const;
    void SetOnStarted(TNotifyEvent Event) { FOnStarted = std::move(Event); }
    void SetOnStopped(TNotifyEvent Event) { FOnStopped = std::move(Event); }
    void SetOnQueueDone(TNotifyEvent Event) { FOnQueueDone = std::move(Event); }
    void SetOnQueueStopped(TNotifyEvent Event) { FOnQueueStopped = std::move(Event); }
    void SetOnBufferOverrun(TNotifyEvent Event) { FOnBufferOverrun = std::move(Event); }
    // Why the buffers overran, for the stop's reason: the buffering in force and the time it holds at
    // the board's clock, against what a second at that clock needs.
    std::string OverrunReason();
    void SetOnBufferDone(TNotifyEvent Event) { FOnBufferDone = std::move(Event); }

    HWND WindowHandle() const { return FWnd; }

    // Single-value read-out.
    bool SingleValue() const { return FSingleValue; }
    // One value in volts of the channel at the gain, scaled; 0 volts unless the subsystem reads single
    // values. A failed read raises EQvRkTrellion.
    float GetSingleValue(int32_t Channel, double Gain, double Scale, double Offset);
    // Reads every active channel (on the worker, and at once on the user-interface thread here);
    // nothing unless the read-out runs.
    void ReadSingleValueData();
    void DoSendData();        // the last values as a block
    void DoOnReadoutTimer();  // send, then the worker reads the next values
    void StopADSingle();
    void SetSynchonizerMode(TQvSynchonizerMode Mode);  // single-value form only
    TQvSynchonizerMode SynchonizerMode() const { return FSyncMode; }
    TQvDataFlow DataFlow() const { return FDataFlow; }
    const TQvRkReadout& Readout() const { return *FReadout; }

private:
    struct TConvertEntry {
        int32_t Channel = 0;
        double Gain = 1.0;
        int32_t Inhibit = 0;
        float Factor = 1.0f;
        float Offset = 0.0f;
    };

    // Property handlers, in the order of registration.
    int32_t OnAction(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSRChannelType(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSRBufferCount(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSRBufferSize(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSRCutOffFilter(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSRChannelRange(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSRClockFrequencyReal(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSRExternalClockDivider(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSRClockSource(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSRResolution(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSREncoding(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSRDMAUsage(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSRNrOfDigitalInput(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSRDIOPosition(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSRTriggerMode(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSRTriggeredScanMode(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSRMultiscanCount(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSRReTriggerMode(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSRReTriggerFreq(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSRNrOfCGLChannels(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    int32_t CSRSyncMode(TXqPropertyItem*, bool get, bool enumList, Variant& value);
    // A number the driver keeps: read from it, written with the restart rule; What names it in the
    // refusal of a negative one, and with the number asked and Limit (what the board takes) in the
    // driver's refusal.
    int32_t DriverNumber(const char* What, ECODE (*Get)(HDASS, uint32_t&), ECODE (*Set)(HDASS, uint32_t), bool get,
                         bool enumList, Variant& value, const std::string& Limit);
    // A write handler's answer to the driver's status: 0, or E_FAIL with the driver's text as the reason.
    int32_t DriverAnswer(ECODE Status);
    // Read and write of a trigger choice, through the trigger or the retrigger source.
    int32_t TriggerChoice(bool Retrigger, bool get, bool enumList, Variant& value);

    // Continuous acquisition runs: the driver runs, or a start below 60 Hz reads value by value
    // (which the driver does not count as running).
    bool Active();
    // The restart rule around a setting: abort a running subsystem, apply, start again.
    template <class F>
    auto Restarting(F Apply) -> decltype(Apply());
    // Why the module does not take the clock, or empty when it does: a clock is a finite number of Hz
    // above 0, and the board runs only the clocks within its throughput (QZSSCE_MAXTHROUGHPUT,
    // QZSSCE_MINTHROUGHPUT, where given); values read one by one, in the single-value form or a slow
    // start, are timed by the module at any clock.
    std::string ClockFault(double Value) const;
    bool SetClockFrequency(double Value);
    double GetClockFrequency();
    // Why the module does not take the size, or empty once it took it.
    std::string SetBufferSize(int32_t Value);
    double RetriggerLimit();
    void LimitRetriggerFrequency();
    void RefreshEncoding();
    uint32_t ChannelListSize();
    Variant GetCGL();
    // Tells the error callback that the start failed, and why.
    void StartFailed(const std::string& Reason);
    // What a drain of the buffer queue sends before it frees the buffers: nothing, the first buffer
    // holding samples, or each one holding samples in the order they were filled.
    enum class TDrainSend { None, First, Every };
    // Moves the queued buffers to the filled side and frees every returned buffer, sending what Send
    // says first. After a failed conversion or receiver the rest are only freed, and the failure is
    // raised once every buffer is freed.
    void DrainBuffers(TDrainSend Send);
    void QueueBuffers(uint32_t BytesPerSample);
    // One driver buffer: taken, converted and given back to the queue, also when conversion fails.
    void TakeBuffer();
    void WndProc(TMessage& Message);
    // The read-out after the start's configuration: in the single-value form per the synchronizer
    // mode, in place of a continuous start below 60 Hz at the clock.
    void StartSingleValue();
    // What the worker reads with: the active channels as they stand, with their descriptions.
    TQvRkSingleValueReader MakeReader();
    void ReadFailed(const std::string& Text);

    std::string FBoardName;
    uint32_t FBoard = 0;
    TQvSubsystemCaps FCaps{};
    TQvSubsystemCapsEx FCapsEx{};
    std::vector<std::pair<double, double>> FRanges;  // (low, high)
    std::vector<uint32_t> FResolutions;
    std::array<int32_t, 129> FEntryCounts{};
    int32_t FBufferSize = 1024;
    int32_t FBufferCount = 30;
    double FClock = 500.0;
    uint32_t FFirstChannelNo = 0;
    bool FStarted = false;
    int32_t FEncoding = 0;
    uint32_t FResolution = 0;
    Variant FActionList;
    Variant FFilterList;
    int32_t FLastAction = 0;
    bool FReadDigitalIn = false;
    int32_t FDigitalInBits = 0;
    int32_t FDigitalInPosition = 3;
    std::vector<float> FSampleRates;
    std::vector<TConvertEntry> FConvert;
    double FStartTime = 0.0;
    HWND FWnd = nullptr;
    TNotifyEvent FOnStarted;
    TNotifyEvent FOnStopped;
    TNotifyEvent FOnQueueDone;
    TNotifyEvent FOnQueueStopped;
    TNotifyEvent FOnBufferOverrun;
    TNotifyEvent FOnBufferDone;
    bool FSingleValue = false;
    TQvDataFlow FDataFlow = dafDefault;
    TQvSynchonizerMode FSyncMode = smWaitForData;
    bool FPolling = false;
    // Names the current run in the driver's messages, so that a late message of an earlier run is
    // not taken for one of this run.
    LPARAM FRun = 0;
    std::unique_ptr<TQvRkReadout> FReadout;
};
