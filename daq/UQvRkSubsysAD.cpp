/*
 * Runs one analog-input element of a board, either in blocks through a queue of driver buffers or
 * value by value through TQvRkReadout. The property handlers read and set the driver's
 * configuration and stop a running acquisition around changes that need it. A start reads the
 * channel-gain list, builds the conversion table and queues buffers; the driver's window messages
 * then lead through TakeBuffer to ConvertBuffer, which scales the samples and sends a block per
 * channel. The channel descriptions, the conversion table and the single-value reader share one
 * order, ascending channel number, and must be changed together.
 */
#include "daq/UQvRkSubsysAD.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <memory>

#include "daq/UQvRkAnalogInProperties.h"
#include "daq/UQvRkDioIni.h"
#include "platform/core/classes.h"
#include "platform/core/fileutils.h"
#include "platform/core/sysutils.h"
#include "platform/ui/application.h"

using namespace std::placeholders;

namespace {

const char* const rsNotSupported = "not supported";
const char* const rsStartError = "ERROR: while start sampling!";
const char* const rsStopError = "ERROR: while stop sampling!";
const char* const rsAbortError = "ERROR: while abort sampling!";

// The highest channel number a channel-gain list may name.
constexpr uint32_t MaxListChannel = 128;

// The message that asks the module to read its single values.
constexpr UINT WM_READSINGLEVALUES = 1224;

// Turns a success flag into the answer of a property handler: 0 or E_FAIL.
constexpr int32_t Result(bool ok) { return ok ? 0 : E_FAIL; }

struct TTriggerChoice {
    const char* Text;
    uint32_t Capability;
    uint32_t Code;
};

// The row number is the index that the trigger properties show and take. TriggerIndexOfCode and
// TriggerChoice::supported compute with these positions, so a row that moves or is added must be
// followed there and in TriggerChoiceCount.
const TTriggerChoice TriggerChoices[] = {
    {"Software", QZSSC_SUP_SOFTTRIG, QZ_TRG_SOFT},
    {"External digital", QZSSC_SUP_EXTERNTRIG, QZ_TRG_EXTERN},
    {"Analog event", QZSSC_SUP_ANALOGEVENTTRIG, QZ_TRG_ANALOGEVENT},
    {"Digital event", QZSSC_SUP_DIGITALEVENTTRIG, QZ_TRG_DIGITALEVENT},
    {"Timer event", QZSSC_SUP_TIMEREVENTTRIG, QZ_TRG_TIMEREVENT},
    {"Positive threshold", QZSSC_SUP_THRESHTRIGPOS, QZ_TRG_THRESHPOS},
    {"Negative threshold", QZSSC_SUP_THRESHTRIGNEG, QZ_TRG_THRESHNEG},
    {"Extra", QZSSC_NUMEXTRATRIGGERS, QZ_TRG_EXTRA},
    {"Extra1", QZSSC_NUMEXTRATRIGGERS, QZ_TRG_EXTRA + 1},
    {"Extra2", QZSSC_NUMEXTRATRIGGERS, QZ_TRG_EXTRA + 2},
    {"Extra3", QZSSC_NUMEXTRATRIGGERS, QZ_TRG_EXTRA + 3},
};
constexpr int TriggerChoiceCount = 11;

// The reverse of the table: two codes from row 0, the event codes from row 2, the thresholds from
// row 5. It relies on the codes of a group being consecutive. A code of no group answers 0, which
// is also the row "Software".
int TriggerIndexOfCode(uint32_t Code) {
    if (Code == QZ_TRG_SOFT || Code == QZ_TRG_EXTERN) return static_cast<int>(Code - QZ_TRG_SOFT);
    if (Code >= QZ_TRG_ANALOGEVENT && Code <= QZ_TRG_TIMEREVENT) return static_cast<int>(Code - QZ_TRG_ANALOGEVENT) + 2;
    if (Code == QZ_TRG_THRESHPOS || Code == QZ_TRG_THRESHNEG) return static_cast<int>(Code - QZ_TRG_THRESHPOS) + 5;
    if (Code >= QZ_TRG_EXTRA && Code <= QZ_TRG_EXTRA + 3) return static_cast<int>(Code - 299);
    return 0;
}

// The number of codes of a resolution: 16 bits give 65536. The exponent is capped at 64.
double Pow2(uint32_t Bits) { return std::ldexp(1.0, static_cast<int>(std::min<uint32_t>(Bits, 64))); }

// What a single value is read from: the subsystem and how its codes are encoded.
struct TSingleValueSource {
    uint32_t Subsystem = 0;
    // Without single-value data flow Read asks the driver nothing and takes 0 volts, so the result
    // is Offset.
    bool SingleFlow = false;
    uint32_t Bits = 0;
    bool TwosComplement = false;
    // Chooses between the channel's own range and the one range of the subsystem.
    bool RangePerChannel = false;

    // Example: a range of -10 to 10 V at gain 1 with 16 bits binary makes a step of 20 / 65536 V,
    // so code 32768 is read as 0 V. Scale and Offset are applied after that. It uses nothing but
    // its own fields and the driver, which lets the worker thread call it.
    float Read(uint32_t Channel, double Gain, double Scale, double Offset) const {
        double volts = 0.0;
        if (SingleFlow && Subsystem != 0) {
            int32_t raw = 0;
            CheckError(qzDaGetSingleValue(Subsystem, raw, Channel, Gain));
            double high = 0.0, low = 0.0;
            if (RangePerChannel)
                qzDaGetChannelRange(Subsystem, Channel, high, low);
            else
                qzDaGetRange(Subsystem, high, low);
            // The input is amplified before conversion, so the range at the terminals shrinks by
            // the gain: -10 to 10 V at gain 2 is -5 to 5 V. A gain of 0 leaves the range
            // undivided.
            if (Gain != 0.0) {
                low /= Gain;
                high /= Gain;
            }
            const uint32_t bits = std::min<uint32_t>(Bits, 32);
            // Taken as unsigned first, so that a 32-bit code with its top bit set does not become
            // negative when widened.
            uint64_t code = static_cast<uint32_t>(raw);
            // Flipping the sign bit turns two's complement into a code that counts up from the low
            // end, and the mask drops the sign extension. With 16 bits, -32768 becomes 0 (the low
            // end), 0 becomes 32768 and -1 becomes 32767.
            if (TwosComplement && bits > 0) code = (code ^ (uint64_t{1} << (bits - 1))) & ((uint64_t{1} << bits) - 1);
            volts = low + (high - low) / Pow2(bits) * static_cast<double>(code);
        }
        return ToSingle(Offset + Scale * volts);
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared pieces

double RoundThousandths(double Value) {
    // Values that cannot be multiplied by 1000 and held in 64 bits are returned unrounded, as are
    // infinities and NaN. Others go to three decimals: 4.9996 becomes 5.
    if (!std::isfinite(Value) || std::fabs(Value) > 1e15) return Value;
    return static_cast<double>(Round(Value * 1000.0)) / 1000.0;
}

int32_t TimerIntervalMs(double Milliseconds) {
    return RoundClamp(Milliseconds, 0, std::numeric_limits<int32_t>::max(), 0);
}

bool BufferQueueFits(int64_t Count, int64_t Size) { return BufferQueueFault(Count, Size).empty(); }

// Answers the reason a queue is refused, empty when it fits. The product is formed after both
// factors have passed their own limits, so it is a product of bounded numbers.
std::string BufferQueueFault(int64_t Count, int64_t Size) {
    if (Count < 1) return "a count of " + IntToStr(Count) + " buffers is below 1";
    if (Size < 1) return "a buffer of " + IntToStr(Size) + " samples is below 1";
    if (Count > MaxBufferCount)
        return IntToStr(Count) + " buffers are more than " + IntToStr(int64_t{MaxBufferCount});
    if (Size > MaxBufferSamples)
        return "a buffer of " + IntToStr(Size) + " samples is more than " + IntToStr(int64_t{MaxBufferSamples});
    if (Count * Size > MaxQueueSamples)
        return IntToStr(Count) + " buffers of " + IntToStr(Size) + " samples are " + IntToStr(Count * Size) +
               " samples, more than " + IntToStr(MaxQueueSamples);
    return "";
}

// Rounds down to a multiple of the list size, but not to 0: 1000 with 3 entries gives 999, and 2
// with 3 entries gives 3. Without a list the value stands.
int32_t WholeScans(int32_t Value, int32_t ListSize) {
    if (ListSize <= 0) return Value;
    const int32_t size = Value / ListSize * ListSize;
    return size == 0 ? ListSize : size;
}

TRkShortdef MakeBlockHeader(int32_t Channel, double XEnd, int64_t TimeStamp, int32_t BlockCounter, double TimeSkew) {
    TRkShortdef h;
    h.Channel = Channel;
    h.XStart = 0.0;
    h.XEnd = XEnd;
    h.TimeStamp = TimeStamp;
    h.BlockCounter = BlockCounter;
    h.Kind = 192;
    // Factor 1 and offset 0, because the values that go with these headers are scaled already.
    h.Factor = 1.0;
    h.Offset = 0.0;
    h.TimeSkew = TimeSkew;
    return h;
}

// Times count on from the start of the run, and the first value lies one step after 0. With 100
// values per block, 0.5 s per block and block counter 2, the step is 0.005 s, so the values run
// from 1.005 to 1.5 s. PerBlock is the count of a full block, which lets a short last block keep
// the same step.
TRkDataDouble MakeTimeChannel(int32_t Count, int32_t BlockCounter, double Duration, double PerBlock) {
    TRkDataDouble time = AllocDataDouble(Count);
    // The negated comparison also turns away a NaN, which would pass a test for less than or
    // equal.
    if (Count <= 0 || !(PerBlock > 0.0)) return time;
    const double step = Duration / PerBlock;
    const double first = PerBlock * BlockCounter;
    for (int32_t m = 0; m < Count; ++m) time.Data[m] = (first + m + 1) * step;
    return time;
}

// Carries the user's settings from the old descriptions over to the new ones with the same
// OrigName. An old channel that is gone is dropped, and a new one without a match keeps its
// defaults. The pointers in Kept stay the caller's.
void KeepChannelSettings(TQvRkModule& Module, const std::vector<TXqMSExChannelInformation*>& Kept, bool WithGain) {
    const int count = Module.GetChannelListCount();
    for (const TXqMSExChannelInformation* old : Kept) {
        for (int i = 0; i < count; ++i) {
            TXqMSExChannelInformation& c = *Module.GetChannelList(i);
            if (c.OrigName != old->OrigName) continue;
            c.Name = old->Name;
            c.Unit = old->Unit;
            c.Min = old->Min;
            c.Max = old->Max;
            c.Color = old->Color;
            c.ScaleX1 = old->ScaleX1;
            c.ScaleX2 = old->ScaleX2;
            c.ScaleY1 = old->ScaleY1;
            c.ScaleY2 = old->ScaleY2;
            c.Input1 = old->Input1;
            c.Scale = old->Scale;
            c.Offset = old->Offset;
            if (WithGain) {
                c.AutoRange = old->AutoRange;
                c.Gain = old->Gain;
            }
            break;
        }
    }
    // Carried-over names may clash with each other or with a new default. The channel being looked
    // at keeps its name and the others of that name get a number: three channels called "Temp"
    // become "Temp", "Temp_1" and "Temp_2".
    for (int i = 0; i < count; ++i) {
        const std::string name = Module.GetChannelList(i)->Name;
        int number = 1;
        for (int j = 0; j < count; ++j) {
            TXqMSExChannelInformation& other = *Module.GetChannelList(j);
            if (j != i && other.Name == name) other.Name = name + "_" + IntToStr(number++);
        }
    }
}

void RegisterModuleProperty(TQvRkModule& Module, const std::string& Key, const std::string& Description,
                            uint16_t VarType, TXqPropertyGetSet Handler) {
    Variant list;
    // The handler is asked for its choices once, at registration, with a null item. So a handler
    // must cope without an item, and the data its list is built from must be there before it is
    // registered.
    Handler(nullptr, true, true, list);
    Module.AddProperty(Description, Key, VarType, list, std::move(Handler));
}

// Answers false instead of raising, for callers that want to look at a text without refusing it.
bool ParseCglText(const std::string& Text, uint32_t& Channel, double& Gain) {
    int32_t inhibit = 0;
    try {
        TQvRkSubsysAD::ConvStrToCgl(Text, Channel, inhibit, Gain);
    } catch (const Exception&) {
        return false;
    }
    return true;
}

std::vector<std::string> WithDigitalInEntry(std::vector<std::string> Texts, bool ReadDigitalIn, uint32_t Channel) {
    // A text that cannot be read names no channel here; it stays in the list for CSRCGL to judge.
    const bool named = std::any_of(Texts.begin(), Texts.end(), [Channel](const std::string& Text) {
        uint32_t channel = 0;
        double gain = 1.0;
        return ParseCglText(Text, channel, gain) && channel == Channel;
    });
    // With 16 as the digital channel, the entry added is "16 1 false": gain 1, not inhibited.
    if (ReadDigitalIn && !named) Texts.push_back(IntToStr(int64_t{Channel}) + " 1 false");
    return Texts;
}

const char* const DigitalInPendingWarning =
    "ReadDigitalIn: the digital input joins the channel list when the list is written next (the property page's OK)";

Variant FalseTrueList() { return VarArrayOfTexts({"False", "True"}); }

Variant DioPositionList() { return VarArrayOfTexts({"high and low", "low byte", "high byte", "unknown"}); }

namespace {
// Why a choice of a list is refused: its index is none of the list's.
std::string ChoiceFault(const char* What, int Index, size_t Count) {
    // Example: index 7 of 4 ranges reads "no range 7: the board has 4 (0 to 3)".
    const int64_t count = static_cast<int64_t>(Count);
    return std::string("no ") + What + " " + IntToStr(Index) + ": the board has " + IntToStr(count) +
           (count == 0 ? "" : count == 1 ? " (0)" : std::string(" (0 to ") + IntToStr(count - 1) + ")");
}
}  // namespace

// The value is the mode's number, which is also the position of its text in the list, so the texts
// must stay in the order of the enumeration. A number outside it answers E_FAIL and Set is not
// called.
int32_t SyncModeProperty(TQvSynchonizerMode Current, bool get, bool enumList, Variant& value,
                         const std::function<void(TQvSynchonizerMode)>& Set) {
    if (get) {
        value = enumList ? VarArrayOfTexts({"Wait for data", "Triggered acquisition", "Auto refresh"})
                         : Variant(static_cast<int>(Current));
        return 0;
    }
    const int mode = value.AsInteger();
    if (mode < smWaitForData || mode > smAutoRefresh) return E_FAIL;
    Set(static_cast<TQvSynchonizerMode>(mode));
    return 0;
}

bool VariantIsTrue(const Variant& Value) {
    // As text just "True" counts, in upper or lower case, so the text "1" is false while the
    // number 1 is true.
    if (VarIsStr(Value)) return SameText(Value.AsString(), "True");
    return Value.AsDouble() != 0.0;
}

// ---------------------------------------------------------------------------------------------
// Construction

TQvRkSubsysAD::TQvRkSubsysAD(const std::string& Name, uint32_t Driver, int32_t UniqueNo, int32_t Element,
                             bool SingleValue)
    : FSingleValue(SingleValue),
      FReadout(std::make_unique<TQvRkReadout>([this](const std::string& Text) { ReadFailed(Text); })) {
    DeliversData = true;
    SubSystemType = rksusAd;
    FBoardName = Name;
    FBoard = Driver;
    this->UniqueNo = UniqueNo;
    this->Element = Element;
    try {
        // Raises when the element cannot be had; from here on the handle must be given back, which
        // the catch block below does.
        CheckError(qzDaGetDASS(Driver, QZSS_AD, static_cast<uint32_t>(Element), SubsystemHandle));
        GetSubSystemCapabilities(Driver, SubsystemHandle, FCaps);
        GetExtendedSubsystemCapabilities(Driver, SubsystemHandle, FCapsEx);
        TStringList lines;
        GetSSCaps(SubsystemHandle, lines, QZENUM_RANGES);
        for (int i = 0; i < lines.Count(); ++i) {
            const std::string line = lines[i];
            // A line holds two numbers, the low end before the blank and the high end after it:
            // "-10 10" is kept as the pair (-10, 10). The driver's range calls take them the other
            // way round, high first.
            const int blank = Pos(" ", line);
            FRanges.emplace_back(StrToFloat(Trim(Copy(line, 1, blank - 1))),
                                 StrToFloat(Trim(Copy(line, blank + 1, static_cast<int>(line.size())))));
        }
        GetSSCaps(SubsystemHandle, lines, QZENUM_RESOLUTIONS);
        for (int i = 0; i < lines.Count(); ++i)
            FResolutions.push_back(static_cast<uint32_t>(std::max<int64_t>(0, Round(StrToFloat(lines[i])))));
        // A single-value module fixes its data flow here; its clock of 1 Hz paces the read-out
        // timer, not the board.
        if (SingleValue) {
            FBufferSize = 256;
            FClock = 1.0;
            FDataFlow = dafSingleValue;
            FSyncMode = smAutoRefresh;
            CheckError(qzDaSetDataFlow(SubsystemHandle, QZ_DF_SINGLEVALUE));
            CheckError(qzDaConfig(SubsystemHandle));
        }
        // The list starts with one entry for channel 0, so the first CreateItemDefinitions finds a
        // channel to describe.
        qzDaSetChannelListSize(SubsystemHandle, 1);
        qzDaSetChannelListEntry(SubsystemHandle, 0, 0);
        FActionList =
            SingleValue
                ? VarArrayOfTexts({"No A/D action", "Start A/D", "Stop A/D", "Get data"})
                : VarArrayOfTexts({"No A/D action", "start A/D sampling", "stop A/D sampling", "abort A/D sampling"});
        if (FCaps[QZSSC_NUMFILTERS] != 0) {
            GetSSCaps(SubsystemHandle, lines, QZENUM_FILTERS);
            std::vector<std::string> filters;
            for (int i = 0; i < lines.Count(); ++i) filters.push_back(lines[i]);
            if (!filters.empty()) FFilterList = VarArrayOfTexts(filters);
        }

        using T = TQvRkSubsysAD;
        // Comes last because registering asks the handlers for their lists, which are made from
        // the capabilities, ranges, resolutions, actions and filters read above. The handlers are
        // matched by position to the fields of TAnalogInHandlers and share one type, so two that
        // are swapped would still compile.
        RegisterAnalogInProperties<T>(
            *this, SingleValue,
            {&T::OnAction, &T::CSRChannelType, &T::CSRBufferCount, &T::CSRBufferSize, &T::CSRChannelRange,
             &T::CSRClockFrequency, &T::CSRClockFrequencyReal, &T::CSRExternalClockDivider, &T::CSRClockSource,
             &T::CSRResolution, &T::CSREncoding, &T::CSRDMAUsage, &T::CSRReadDigitalINwithCGL, &T::CSRNrOfDigitalInput,
             &T::CSRDIOPosition, &T::CSRTriggerMode, &T::CSRTriggeredScanMode, &T::CSRMultiscanCount,
             &T::CSRReTriggerMode, &T::CSRReTriggerFreq, &T::CSRNrOfCGLChannels, &T::CSRSyncMode},
            [this] {
                if (FCaps[QZSSC_NUMFILTERS] != 0 && VarIsArray(FFilterList))
                    AddProperty("Cut off filter frequency", "CutOffInputFilter", xqvtEnumeration, FFilterList,
                                std::bind(&TQvRkSubsysAD::CSRCutOffFilter, this, _1, _2, _3, _4));
            });
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the element is
        // released here.
        if (SubsystemHandle != 0) qzDaReleaseDASS(SubsystemHandle);
        throw;
    }
}

TQvRkSubsysAD::~TQvRkSubsysAD() {
    // The worker reads through the subsystem handle and so has to end before that is aborted and
    // released.
    FReadout->Stop();
    if (SubsystemHandle != 0) {
        qzDaAbort(SubsystemHandle);
        try {
            // Frees the buffers still queued without sending them. Errors end here, since an
            // exception must not leave a destructor.
            DrainBuffers(TDrainSend::None);
        } catch (...) {
        }
        qzDaReleaseDASS(SubsystemHandle);
    }
    // Freed after the subsystem, which posts its messages to this window.
    if (FWnd) DeallocateHWnd(FWnd);
}

void TQvRkSubsysAD::GetMaxChannels(uint32_t& SingleEnded, uint32_t& Differential) const {
    SingleEnded = FCaps[QZSSC_MAXSECHANS];
    Differential = FCaps[QZSSC_MAXDICHANS];
}

void TQvRkSubsysAD::GetNumChannels(uint32_t& Count) const { Count = FCaps[QZSSC_NUMCHANNELS]; }

// The digital input takes the number after the analog channels: with 16 single-ended and 8
// differential channels, which count from 0, it is 16.
uint32_t TQvRkSubsysAD::DigitalInChannel() const {
    return std::max(FCaps[QZSSC_MAXSECHANS], FCaps[QZSSC_MAXDICHANS]);
}

uint32_t TQvRkSubsysAD::IsSupported(uint32_t Capability) const {
    // The analog event trigger is reported as not there whatever the board says, in keeping with
    // TriggerChoice, which refuses row 2. A capability outside the table answers 0 too.
    if (Capability == QZSSC_SUP_ANALOGEVENTTRIG || Capability >= FCaps.size()) return 0;
    return FCaps[Capability];
}

std::string TQvRkSubsysAD::Prefix() const { return FBoardName + ".A/D" + IntToStr(Element) + "."; }

// ---------------------------------------------------------------------------------------------
// Settings

bool TQvRkSubsysAD::Active() { return IsRunning() || (FPolling && Sampling); }

// Applies a setting with the acquisition stopped and starts it again if it was running. Apply must
// return a value, which is passed on. If Apply raises, the acquisition stays stopped.
template <class F>
auto TQvRkSubsysAD::Restarting(F Apply) -> decltype(Apply()) {
    // Cleared before the abort, so that ActionAbort, which reports its failure just while FStarted
    // is set, stays silent here; afterwards the flag remembers whether to start again.
    FStarted = false;
    if (Active()) {
        ActionAbort();
        FStarted = true;
    }
    const auto result = Apply();
    if (FStarted) ActionStartSampling();
    return result;
}

int32_t TQvRkSubsysAD::DriverAnswer(ECODE Status) { return Status == QZNOERROR ? 0 : Refused(DriverErrorText(Status)); }

int32_t TQvRkSubsysAD::OnAction(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (get) {
        value = enumList ? FActionList : Variant(FLastAction);
        return 0;
    }
    // The texts belong to the action numbers 1 to 3, and these are the positions in FActionList,
    // where 0 is no action.
    const int action = FSingleValue ? ActionNumber(value, {{"Start A/D", 1}, {"Stop A/D", 2}, {"Get data", 3}})
                                    : ActionNumber(value, {{"StartSampling", 1}, {"StopSampling", 2}, {"ActionAbort", 3}});
    if (FSingleValue) {
        if (action == 1) ActionStartSampling();
        if (action == 2) StopADSingle();
        if (action == 3) {
            // When waiting for data, the request itself reads and sends on the calling thread. In
            // triggered mode it acts like a timer tick: the values read last are sent and the
            // worker fetches the next ones.
            if (FSyncMode == smWaitForData) {
                ReadSingleValueData();
                DoSendData();
            } else if (FSyncMode == smTriggeredAcquisition) {
                DoOnReadoutTimer();
            } else if (!IsRunning()) {
                ActionStartSampling();
            }
        }
    } else {
        // Stop and abort do nothing unless the module samples, so repeating them raises no driver
        // error.
        if (action == 1) ActionStartSampling();
        if (action == 2 && Sampling) ActionStopSampling();
        if (action == 3 && Sampling) ActionAbort();
    }
    FLastAction = action;
    // A start answers whether it started: the error callback has been told why it did not.
    return Result(action != 1 || Sampling);
}

int32_t TQvRkSubsysAD::CSRChannelType(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    const bool singleEnded = FCaps[QZSSC_MAXSECHANS] != 0;
    const bool differential = FCaps[QZSSC_MAXDICHANS] != 0;
    // Choices count from the first type the board has. On a board with differential inputs alone,
    // index 0 is differential; on one with both, index 0 is single ended and index 1 the type
    // after it.
    const uint32_t base = singleEnded ? QZ_CHANNELTYPE_SINGLEENDED : QZ_CHANNELTYPE_DIFFERENTIAL;
    if (get && enumList) {
        std::vector<std::string> items;
        if (singleEnded) items.push_back("Single ended");
        if (differential) items.push_back("Differential");
        if (items.empty()) {
            value = Null();
            // With neither type there is nothing to choose, and the list is Null.
            return E_FAIL;
        }
        value = VarArrayOfTexts(items);
        return 0;
    }
    if (get) {
        uint32_t type = base;
        qzDaGetChannelType(SubsystemHandle, type);
        value = static_cast<int>(type) - static_cast<int>(base);
        return 0;
    }
    const int index = value.AsInteger();
    return DriverAnswer(Restarting([&] { return qzDaSetChannelType(SubsystemHandle, base + index); }));
}

int32_t TQvRkSubsysAD::CSRBufferCount(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (get) {
        value = enumList ? Null() : Variant(FBufferCount);
        return 0;
    }
    const int count = value.AsInteger();
    // The same count again causes no stop and restart.
    if (count == FBufferCount) return 0;
    // A count the module refuses changes nothing, a running acquisition included.
    if (const std::string fault = BufferQueueFault(count, FBufferSize); !fault.empty()) return Refused(fault);
    return Result(Restarting([&] {
        // The new count is used when the next start queues its buffers, which is why a running
        // acquisition is restarted.
        FBufferCount = count;
        return true;
    }));
}

// Used by CSRBufferSize and again by CSRCGL, because a new list can break the old size: 1024
// samples with 3 entries become 1023. Answers the reason of a refusal, empty when the size was
// taken.
std::string TQvRkSubsysAD::SetBufferSize(int32_t Value) {
    // Whole scans of the channel-gain list; a size of none is refused as it was asked for.
    const int32_t size = Value <= 0 ? Value : WholeScans(Value, static_cast<int32_t>(ChannelListSize()));
    // A size the module refuses changes nothing, a running acquisition included; it is named as it was
    // asked for where that is refused too, not as its whole scans.
    std::string fault = BufferQueueFault(FBufferCount, size);
    if (!fault.empty() && size != Value) {
        if (std::string asked = BufferQueueFault(FBufferCount, Value); !asked.empty()) fault = std::move(asked);
    }
    if (fault.empty()) {
        Restarting([&] {
            FBufferSize = size;
            return true;
        });
    }
    return fault;
}

int32_t TQvRkSubsysAD::CSRBufferSize(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (get) {
        value = enumList ? Null() : Variant(FBufferSize);
        return 0;
    }
    const std::string fault = SetBufferSize(value.AsInteger());
    return fault.empty() ? 0 : Refused(fault);
}

int32_t TQvRkSubsysAD::CSRCutOffFilter(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (get && enumList) {
        // Without a filter list the choices are Null, and that is not an error.
        if (!VarIsArray(FFilterList)) {
            value = Null();
            return 0;
        }
        const std::vector<std::string> texts = VarArrayTexts(FFilterList);
        value = VarArrayCreate({0, static_cast<int>(texts.size()) - 1}, varDouble);
        for (size_t i = 0; i < texts.size(); ++i) VarArrayPut(value, StrToFloat(texts[i]), {static_cast<int>(i)});
        return 0;
    }
    double current = 0.0;
    // Channel 0 stands for the subsystem: its filter is read here and the chosen one is written to
    // it below.
    CheckError(qzDaGetChannelFilter(SubsystemHandle, 0, current));
    if (get) {
        const std::vector<std::string> texts =
            VarIsArray(FFilterList) ? VarArrayTexts(FFilterList) : std::vector<std::string>{};
        // The driver's number is compared as text with the list's texts; a frequency the list does
        // not have is shown as index 0.
        const auto it = std::find(texts.begin(), texts.end(), FloatToStr(current));
        value = it == texts.end() ? 0 : static_cast<int>(it - texts.begin());
        return 0;
    }
    const double frequency = StrToFloat(VarArrayGet(FFilterList, {value.AsInteger()}).AsString());
    if (frequency == current) return 0;
    Restarting([&] {
        // A refusal raises out of Restarting, which then does not start the acquisition again.
        CheckError(qzDaSetChannelFilter(SubsystemHandle, 0, frequency));
        qzDaConfig(SubsystemHandle);
        return true;
    });
    return 0;
}

int32_t TQvRkSubsysAD::CSRChannelRange(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    // Compared to three decimals, as the driver's number may differ from the listed one in its
    // last digits. -1 says the range is not in the list.
    auto indexOf = [this](double low, double high) {
        for (size_t i = 0; i < FRanges.size(); ++i)
            if (RoundThousandths(FRanges[i].first) == RoundThousandths(low) &&
                RoundThousandths(FRanges[i].second) == RoundThousandths(high))
                return static_cast<int>(i);
        return -1;
    };
    const bool perChannel = FCaps[QZSSC_SUP_RANGEPERCHANNEL] != 0;
    if (get && enumList) {
        std::vector<std::string> items;
        for (const auto& [low, high] : FRanges) items.push_back(FloatToStr(low) + " / " + FloatToStr(high));
        value = VarArrayOfTexts(items);
        return 0;
    }
    // A board with a range per channel answers an array with one index per channel; a range not in
    // the list is shown as 0.
    if (get && perChannel) {
        const int channels = static_cast<int>(FCaps[QZSSC_NUMCHANNELS]);
        value = VarArrayCreate({0, channels - 1}, varInteger);
        for (int c = 0; c < channels; ++c) {
            double high = 0.0, low = 0.0;
            qzDaGetChannelRange(SubsystemHandle, static_cast<uint32_t>(c), high, low);
            VarArrayPut(value, std::max(0, indexOf(low, high)), {c});
        }
        return 0;
    }
    if (get) {
        double high = 0.0, low = 0.0;
        qzDaGetRange(SubsystemHandle, high, low);
        const int index = indexOf(low, high);
        value = std::max(0, index);
        // The subsystem's range shows index 0 as well when unknown, but the answer then is E_FAIL,
        // so the caller can tell it from a true 0.
        return Result(index >= 0);
    }
    auto valid = [this](int index) { return index >= 0 && index < static_cast<int>(FRanges.size()); };
    if (perChannel && VarIsArray(value)) {
        // The position from the array's low bound is the channel number. An index outside the list
        // skips its channel, which keeps the range it had.
        for (int i = VarArrayLowBound(value, 1); i <= VarArrayHighBound(value, 1); ++i) {
            const int index = VarArrayGet(value, {i}).AsInteger();
            if (valid(index))
                CheckError(qzDaSetChannelRange(SubsystemHandle, static_cast<uint32_t>(i - VarArrayLowBound(value, 1)),
                                               FRanges[index].second, FRanges[index].first));
        }
        return 0;
    }
    const int index = value.AsInteger();
    if (!valid(index)) return Refused(ChoiceFault("range", index, FRanges.size()));
    // High end first, the reverse of the order in FRanges.
    CheckError(qzDaSetRange(SubsystemHandle, FRanges[index].second, FRanges[index].first));
    return 0;
}

double TQvRkSubsysAD::GetClockFrequency() {
    // A read-out paced by the timer does not use the board's clock, so the wanted rate is the true
    // one; otherwise the driver tells what it really runs.
    if (FSingleValue || (FClock < 60.0 && !AllowSlowContinuous)) return FClock;
    double clock = FClock;
    qzDaGetClockFrequency(SubsystemHandle, clock);
    return clock;
}

// Answers why a clock cannot be used, empty when it can. Rates that the timer paces skip the
// throughput limits: 50 Hz passes on a board whose lowest is 100 Hz, unless AllowSlowContinuous is
// set. A limit of 0 or less is taken as none.
std::string TQvRkSubsysAD::ClockFault(double Value) const {
    if (!std::isfinite(Value) || Value <= 0.0) return "a clock of " + FloatToStr(Value) + " Hz is none above 0 Hz";
    if (FSingleValue || (Value < 60.0 && !AllowSlowContinuous)) return "";
    const double high = FCapsEx[0];
    const double low = FCapsEx[1];
    if (high > 0.0 && Value > high)
        return "a clock of " + FloatToStr(Value) + " Hz is above the board's throughput of " + FloatToStr(high) + " Hz";
    if (low > 0.0 && Value < low)
        return "a clock of " + FloatToStr(Value) + " Hz is below the board's throughput of " + FloatToStr(low) + " Hz";
    return "";
}

bool TQvRkSubsysAD::SetClockFrequency(double Value) {
    if (FSingleValue) {
        // A single-value module is stopped and stays stopped; the new clock paces the timer of its
        // next start.
        StopADSingle();
        FClock = Value;
        return true;
    }
    return Restarting([&] {
        FClock = Value;
        // The driver hears just of rates it will run itself; a slower one is kept in FClock for
        // the polled read-out.
        if (Value >= 60.0 || AllowSlowContinuous) return qzDaSetClockFrequency(SubsystemHandle, Value) == QZNOERROR;
        return true;
    });
}

// Builds the rates in steps of 1, 2 and 5 below the board's highest, from fast to slow, and keeps
// those the driver can come close to. FindFreqIndex depends on that order. The clock is changed
// while probing, so the old one is read first and put back at the end.
void TQvRkSubsysAD::GetSampleRateList(std::vector<float>& List) {
    List.clear();
    double current = FClock;
    qzDaGetClockFrequency(SubsystemHandle, current);
    double maximum = 0.0;
    // Asks for the highest throughput and reads back what the board makes of it.
    qzDaSetClockFrequency(SubsystemHandle, FCapsEx[0]);
    qzDaGetClockFrequency(SubsystemHandle, maximum);
    double minimum = FCapsEx[1];
    if (std::isfinite(maximum) && maximum > 0.0) {
        if (!std::isfinite(minimum) || minimum <= 0.0) minimum = maximum;  // no lower end: the maximum alone
        // Finds the first step at or below the maximum. For 250000 Hz the power c is 5 and f is 2,
        // so the maximum itself goes in first, followed by 200000, 100000, 50000, 20000 and so on.
        int c = Floor(std::log10(maximum));
        const int64_t d = Round(maximum / std::pow(10.0, c));
        int f = d < 2 ? 1 : d < 5 ? 2 : 5;
        std::vector<double> rates;
        if (std::pow(10.0, c) * f < maximum) rates.push_back(maximum);
        double g = maximum;
        // The step that reaches or passes the minimum is still added before the loop ends; the
        // probing below decides about it.
        while (g > minimum && g > 0.0) {
            g = std::pow(10.0, c) * f;
            rates.push_back(g);
            // After 1 comes 5 of the next lower power; after 5 comes 2, and after 2 comes 1.
            if (f == 1) {
                f = 5;
                --c;
            } else {
                f = f == 2 ? 1 : 2;
            }
        }
        // From the end, so that erasing a rate does not move those still to be probed.
        for (size_t i = rates.size(); i-- > 0;) {
            // Slow rates are kept without asking the driver, because the timer will pace them.
            if (rates[i] < 60.0 && !AllowSlowContinuous) continue;
            double realised = 0.0;
            qzDaSetClockFrequency(SubsystemHandle, rates[i]);
            qzDaGetClockFrequency(SubsystemHandle, realised);
            // More than 20 percent off drops the rate: 50000 asked and 40000 realised is 0.25 and
            // goes, 45000 is 0.11 and stays.
            if (realised == 0.0 || std::fabs((rates[i] - realised) / realised) > 0.2) rates.erase(rates.begin() + i);
        }
        for (double r : rates) List.push_back(static_cast<float>(r));
    }
    qzDaSetClockFrequency(SubsystemHandle, current);
}

// Finds the slowest listed rate that is not below the frequency. With 100000, 50000 and 20000 in
// the list, 30000 gives index 1. Above the fastest it answers -1, which CSRClockFrequency shows as
// index 0.
int TQvRkSubsysAD::FindFreqIndex(double Frequency) const {
    if (!std::isfinite(Frequency)) return -1;
    const int64_t x = Round(Frequency);
    for (size_t i = FSampleRates.size(); i-- > 0;)
        if (Round(FSampleRates[i]) >= x) return static_cast<int>(i);
    return -1;
}

int32_t TQvRkSubsysAD::CSRClockFrequency(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (get && enumList) {
        // Fills FSampleRates, to which the indices of reading and setting refer; registration does
        // this once, so the list is there before the first set.
        GetSampleRateList(FSampleRates);
        std::vector<std::string> items;
        for (float r : FSampleRates) items.push_back(FloatToStr(r));
        value = VarArrayOfTexts(items);
        return 0;
    }
    if (get) {
        value = std::max(0, FindFreqIndex(GetClockFrequency()));
        return 0;
    }
    const int index = value.AsInteger();
    if (index < 0 || index >= static_cast<int>(FSampleRates.size()))
        return Refused("the board offers " + IntToStr(static_cast<int64_t>(FSampleRates.size())) +
                       " clock rates, none of index " + IntToStr(index));
    const bool ok = SetClockFrequency(FSampleRates[static_cast<size_t>(index)]);
    // The channel owner is told of the new rate unless NoChangeNotify holds notifications back.
    if (!NoChangeNotify) ChangedItems();
    return Result(ok);
}

int32_t TQvRkSubsysAD::CSRClockFrequencyReal(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (get) {
        value = enumList ? Null() : Variant(GetClockFrequency());
        return 0;
    }
    // The driver would quietly run the nearest clock of its throughput instead: refused as it stands.
    const double clock = value.AsDouble();
    if (const std::string fault = ClockFault(clock); !fault.empty()) return Refused(fault);
    const bool ok = SetClockFrequency(clock);
    if (!NoChangeNotify) ChangedItems();
    return Result(ok);
}

// Common handler of the driver's plain whole numbers. What and Limit just word the refusal, which
// names the driver's reason, the number asked for and what the board takes.
int32_t TQvRkSubsysAD::DriverNumber(const char* What, ECODE (*Get)(HDASS, uint32_t&), ECODE (*Set)(HDASS, uint32_t),
                                    bool get, bool enumList, Variant& value, const std::string& Limit) {
    if (get) {
        uint32_t number = 0;
        Get(SubsystemHandle, number);
        value = enumList ? Null() : Variant(static_cast<int>(number));
        return 0;
    }
    const int number = value.AsInteger();
    // The driver's numbers are unsigned: a negative one would reach it as one above 2^31.
    if (number < 0) return Refused(std::string(What) + " of " + IntToStr(number) + " is below 0");
    const ECODE status = Restarting([&] { return Set(SubsystemHandle, static_cast<uint32_t>(number)); });
    if (status == QZNOERROR) return 0;
    return Refused(DriverErrorText(status) + ": " + What + " of " + IntToStr(number) + " asked; " + Limit);
}

int32_t TQvRkSubsysAD::CSRExternalClockDivider(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    return DriverNumber("a clock divider", qzDaGetExternalClockDivider, qzDaSetExternalClockDivider, get, enumList,
                        value, "the board takes 1 or more");
}

int32_t TQvRkSubsysAD::CSRClockSource(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (get && enumList) {
        value = VarArrayOfTexts({"Internal", FCaps[QZSSC_SUP_EXTCLOCK] != 0 ? "External" : rsNotSupported});
        return 0;
    }
    if (get) {
        uint32_t source = QZ_CLK_INTERNAL;
        qzDaGetClockSource(SubsystemHandle, source);
        // The choice is the distance from the driver's code of the internal clock, and setting
        // adds it back.
        value = static_cast<int>(source) - static_cast<int>(QZ_CLK_INTERNAL);
        return 0;
    }
    const int index = value.AsInteger();
    return DriverAnswer(Restarting([&] { return qzDaSetClockSource(SubsystemHandle, QZ_CLK_INTERNAL + index); }));
}

int32_t TQvRkSubsysAD::CSRResolution(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (get && enumList) {
        std::vector<std::string> items;
        for (uint32_t bits : FResolutions) items.push_back(IntToStr(bits) + " Bit");
        value = VarArrayOfTexts(items);
        return 0;
    }
    if (get) {
        // Reading the property also refreshes FResolution, which the conversion of samples uses.
        CheckError(qzDaGetResolution(SubsystemHandle, FResolution));
        const auto it = std::find(FResolutions.begin(), FResolutions.end(), FResolution);
        value = it == FResolutions.end() ? 0 : static_cast<int>(it - FResolutions.begin());
        return Result(it != FResolutions.end());
    }
    const int index = value.AsInteger();
    if (index < 0 || index >= static_cast<int>(FResolutions.size()))
        return Refused(ChoiceFault("resolution", index, FResolutions.size()));
    return DriverAnswer(Restarting([&] {
        const uint32_t bits = FResolutions[static_cast<size_t>(index)];
        const ECODE status = qzDaSetResolution(SubsystemHandle, bits);
        if (status == QZNOERROR)
            FResolution = bits;
        else
            qzDaGetResolution(SubsystemHandle, FResolution);
        return status;
    }));
}

// Sets FEncoding to 1 for two's complement and 0 for binary, which the conversions go by. With one
// encoding on the board the answer is clear without asking the driver for it.
void TQvRkSubsysAD::RefreshEncoding() {
    const bool binary = FCaps[QZSSC_SUP_BINARY] != 0;
    const bool twos = FCaps[QZSSC_SUP_2SCOMP] != 0;
    if (binary && twos) {
        uint32_t encoding = QZ_ENC_BINARY;
        qzDaGetEncoding(SubsystemHandle, encoding);
        FEncoding = encoding == QZ_ENC_2SCOMP ? 1 : 0;
    } else {
        FEncoding = binary ? 0 : 1;
    }
}

int32_t TQvRkSubsysAD::CSREncoding(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    const bool binary = FCaps[QZSSC_SUP_BINARY] != 0;
    const bool twos = FCaps[QZSSC_SUP_2SCOMP] != 0;
    int32_t result = 0;
    if (get && enumList) {
        std::vector<std::string> items;
        if (binary) items.push_back("Binary");
        if (twos) items.push_back("2's complement");
        value = VarArrayOfTexts(items);
    } else if (get) {
        uint32_t encoding = QZ_ENC_BINARY;
        qzDaGetEncoding(SubsystemHandle, encoding);
        value = binary && twos ? static_cast<int>(encoding) - static_cast<int>(QZ_ENC_BINARY) : 0;
    } else {
        const int index = value.AsInteger();
        if (binary && twos)
            result = DriverAnswer(qzDaSetEncoding(SubsystemHandle, QZ_ENC_BINARY + index));
        else
            result = DriverAnswer(index == 0 ? qzDaSetEncoding(SubsystemHandle, binary ? QZ_ENC_BINARY : QZ_ENC_2SCOMP)
                                             : QZBADENCODING);
    }
    // Done after reads as well as writes, so FEncoding follows the driver even when a change was
    // refused.
    RefreshEncoding();
    return result;
}

int32_t TQvRkSubsysAD::CSRDMAUsage(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    return DriverNumber("a DMA channel count", qzDaGetDmaUsage, qzDaSetDmaUsage, get, enumList, value,
                        "the board has " + IntToStr(static_cast<int64_t>(FCaps[QZSSC_NUMDMACHANS])) + " DMA channels");
}

int32_t TQvRkSubsysAD::CSRReadDigitalINwithCGL(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (get) {
        value = enumList ? FalseTrueList() : Variant(FReadDigitalIn ? 1 : 0);
        return 0;
    }
    const std::string dioFile = DioIniPath();
    if (VariantIsTrue(value) && FileExists(dioFile)) {
        TStringList names, drivers;
        // Board names are looked up with regard to letter case; the position found is then used in
        // the list of drivers that belongs to them.
        names.SetCaseSensitive(true);
        GetBoards(names, drivers);
        int board = names.IndexOf(FBoardName);
        TQvDioSection dio;
        std::string fault;
        try {
            // An unknown board and a driver without a section are treated alike: the digital input
            // goes off below without an error.
            if (board < 0 || !ReadDioSection(dioFile, UpperCase(drivers[board]), dio)) board = -1;
        } catch (const EConvertError& e) {
            fault = e.Message();
        }
        if (!fault.empty()) {
            // A value of a file that is not valid is taken as none: the digital input stays off.
            FReadDigitalIn = false;
            FDigitalInBits = 0;
            FDigitalInPosition = 3;
            return Refused(fault);
        }
        if (board >= 0) {
            FDigitalInBits = DigitalInputBitCount(dio.Bits);
            FDigitalInPosition = dio.Position;
            // The channel list takes the digital input when it is written next, and the channels are
            // made from it then: until then no digital channel is read, shown or saved.
            if (!FReadDigitalIn && OnWarning) OnWarning(this, DigitalInPendingWarning);
            FReadDigitalIn = true;
            return 0;
        }
    }
    // Reached when the value is false, the file is missing or it has no section for the board. The
    // position 3 is the list's "unknown".
    FReadDigitalIn = false;
    FDigitalInBits = 0;
    FDigitalInPosition = 3;
    return 0;
}

int32_t TQvRkSubsysAD::CSRNrOfDigitalInput(TXqPropertyItem*, bool get, bool, Variant& value) {
    // A value that is set is ignored without an error.
    if (get) value = FDigitalInBits;
    return 0;
}

int32_t TQvRkSubsysAD::CSRDIOPosition(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (get) value = enumList ? DioPositionList() : Variant(FDigitalInPosition);
    return 0;
}

// Serves the trigger and the retrigger, which share the table of choices and differ in the driver
// calls.
int32_t TQvRkSubsysAD::TriggerChoice(bool Retrigger, bool get, bool enumList, Variant& value) {
    auto supported = [this](int index) {
        if (index < 0 || index >= TriggerChoiceCount || index == 2) return false;
        // The extra triggers are the rows from 7 on, and the capability counts them: with 2 on the
        // board, rows 7 and 8 can be chosen, 9 and 10 cannot.
        if (index >= 7) return index - 7 < static_cast<int>(FCaps[QZSSC_NUMEXTRATRIGGERS]);
        return FCaps[TriggerChoices[index].Capability] != 0;
    };
    if (get && enumList) {
        std::vector<std::string> items;
        for (int i = 0; i < TriggerChoiceCount; ++i)
            items.push_back(std::string(TriggerChoices[i].Text) +
                            (supported(i) ? "" : std::string(" (") + rsNotSupported + ")"));
        value = VarArrayOfTexts(items);
        return 0;
    }
    if (get) {
        uint32_t code = QZ_TRG_SOFT;
        if (Retrigger)
            qzDaGetRetrigger(SubsystemHandle, code);
        else
            qzDaGetTrigger(SubsystemHandle, code);
        value = TriggerIndexOfCode(code);
        return 0;
    }
    const int index = value.AsInteger();
    if (!supported(index))
        return Refused(index >= 0 && index < TriggerChoiceCount
                           ? std::string("the board does not support the trigger \"") + TriggerChoices[index].Text + "\""
                           : ChoiceFault("trigger", index, TriggerChoiceCount));
    const uint32_t code = TriggerChoices[index].Code;
    return DriverAnswer(Restarting(
        [&] { return Retrigger ? qzDaSetRetrigger(SubsystemHandle, code) : qzDaSetTrigger(SubsystemHandle, code); }));
}

int32_t TQvRkSubsysAD::CSRTriggerMode(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    return TriggerChoice(false, get, enumList, value);
}

int32_t TQvRkSubsysAD::CSRReTriggerSource(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    return TriggerChoice(true, get, enumList, value);
}

int32_t TQvRkSubsysAD::CSRTriggeredScanMode(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    const bool scan = FCaps[QZSSC_SUP_TRIGSCAN] != 0;
    if (get && enumList) {
        // Both rows are kept on a board without triggered scans, and setting one of them is
        // refused below.
        value = scan ? FalseTrueList() : VarArrayOfTexts({rsNotSupported, rsNotSupported});
        return 0;
    }
    if (get) {
        bool use = false;
        qzDaGetTriggeredScanUsage(SubsystemHandle, use);
        value = use ? 1 : 0;
        return 0;
    }
    if (!scan) return DriverAnswer(QZNOTRIGSCAN);
    const bool use = VariantIsTrue(value);
    return DriverAnswer(Restarting([&] { return qzDaSetTriggeredScanUsage(SubsystemHandle, use); }));
}

int32_t TQvRkSubsysAD::CSRMultiscanCount(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    return DriverNumber("a multiscan count", qzDaGetMultiscanCount, qzDaSetMultiscanCount, get, enumList, value,
                        "the board takes 1 or more");
}

int32_t TQvRkSubsysAD::CSRReTriggerMode(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (get && enumList) {
        value = VarArrayOfTexts({FCaps[QZSSC_SUP_RETRIGGER_INTERNAL] != 0 ? "Internal" : rsNotSupported,
                                 FCaps[QZSSC_SUP_RETRIGGER_SCAN_PER_TRIGGER] != 0 ? "Scan per trigger" : rsNotSupported,
                                 FCaps[QZSSC_SUP_RETRIGGER_EXTRA] != 0 ? "Retrigger extra" : rsNotSupported});
        return 0;
    }
    if (get) {
        uint32_t mode = QZ_RETRIGGER_INTERNAL;
        qzDaGetRetriggerMode(SubsystemHandle, mode);
        // As with the clock source, the choice is the distance from the first code, so the texts
        // above must stand in the order of the driver's codes.
        value = static_cast<int>(mode) - static_cast<int>(QZ_RETRIGGER_INTERNAL);
        return 0;
    }
    if (FCaps[QZSSC_SUP_TRIGSCAN] == 0) return DriverAnswer(QZNOTRIGSCAN);
    const int index = value.AsInteger();
    return DriverAnswer(
        Restarting([&] { return qzDaSetRetriggerMode(SubsystemHandle, QZ_RETRIGGER_INTERNAL + index); }));
}

double TQvRkSubsysAD::RetriggerLimit() {
    uint32_t multiscan = 1;
    qzDaGetMultiscanCount(SubsystemHandle, multiscan);
    const double clock = FClock > 0.0 ? FClock : 1.0;
    return 1.0 / (static_cast<double>(multiscan) * ChannelListSize() / clock + 0.00001);
}

// With triggered scans of the internal retrigger, the scans must fit between the triggers.
void TQvRkSubsysAD::LimitRetriggerFrequency() {
    bool scan = false;
    uint32_t mode = 0;
    qzDaGetTriggeredScanUsage(SubsystemHandle, scan);
    qzDaGetRetriggerMode(SubsystemHandle, mode);
    // Other retrigger modes are not paced by this frequency, so it is left alone.
    if (!scan || mode != QZ_RETRIGGER_INTERNAL) return;
    double current = 0.0;
    qzDaGetRetriggerFrequency(SubsystemHandle, current);
    const double limit = RetriggerLimit();
    // The frequency is lowered where needed and not raised, so a slower choice of the user stands.
    if (current > limit) qzDaSetRetriggerFrequency(SubsystemHandle, limit);
}

int32_t TQvRkSubsysAD::CSRReTriggerFreq(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (get) {
        double frequency = 0.0;
        qzDaGetRetriggerFrequency(SubsystemHandle, frequency);
        value = enumList ? Null() : Variant(frequency);
        return 0;
    }
    if (FCaps[QZSSC_SUP_TRIGSCAN] == 0) return DriverAnswer(QZNOTRIGSCAN);
    double frequency = value.AsDouble();
    return DriverAnswer(Restarting([&] {
        bool scan = false;
        uint32_t mode = 0;
        qzDaGetTriggeredScanUsage(SubsystemHandle, scan);
        qzDaGetRetriggerMode(SubsystemHandle, mode);
        // A frequency above the limit is cut down to it without a refusal.
        if (scan && mode == QZ_RETRIGGER_INTERNAL) frequency = std::min(frequency, RetriggerLimit());
        const ECODE status = qzDaSetRetriggerFrequency(SubsystemHandle, frequency);
        qzDaConfig(SubsystemHandle);
        return status;
    }));
}

uint32_t TQvRkSubsysAD::ChannelListSize() {
    // Stays 0 when the driver gives no answer; callers treat that as no list.
    uint32_t size = 0;
    qzDaGetChannelListSize(SubsystemHandle, size);
    return size;
}

int32_t TQvRkSubsysAD::CSRNrOfCGLChannels(TXqPropertyItem*, bool get, bool, Variant& value) {
    if (get) value = static_cast<int>(ChannelListSize());
    return 0;
}

int32_t TQvRkSubsysAD::CSRSyncMode(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    return SyncModeProperty(FSyncMode, get, enumList, value, [this](TQvSynchonizerMode m) { SetSynchonizerMode(m); });
}

// ---------------------------------------------------------------------------------------------
// Channel-gain list and channel descriptions

void TQvRkSubsysAD::ConvStrToCgl(const std::string& Text, uint32_t& Channel, int32_t& Inhibit, double& Gain) {
    // Splits a text such as "3 2 false" at its blanks into channel 3, gain 2 and inhibit 0. A
    // third part other than "false" gives -1, which means inhibited. Letter case does not matter
    // there.
    std::string s = Trim(Text);
    int blank = Pos(" ", s);
    Channel = static_cast<uint32_t>(StrToInt(Copy(s, 1, blank - 1)));
    s = Copy(s, blank + 1, static_cast<int>(s.size()));
    blank = Pos(" ", s);
    Gain = StrToFloat(Copy(s, 1, blank - 1));
    s = LowerCase(Trim(Copy(s, blank + 1, static_cast<int>(s.size()))));
    Inhibit = s == "false" ? 0 : -1;
}

Variant TQvRkSubsysAD::GetCGL() {
    const bool gains = FCaps[QZSSC_SUP_PROGRAMGAIN] != 0;
    const bool inhibits = FCaps[QZSSC_SUP_CHANNELLIST_INHIBIT] != 0;
    const uint32_t size = ChannelListSize();
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < size; ++i) {
        uint32_t channel = 0;
        double gain = 1.0;
        bool inhibit = false;
        qzDaGetChannelListEntry(SubsystemHandle, i, channel);
        if (gains) qzDaGetGainListEntry(SubsystemHandle, i, gain);
        if (inhibits) qzDaGetChannelListEntryInhibit(SubsystemHandle, i, inhibit);
        // The form that ConvStrToCgl reads back, so a list that was read can be written again; the
        // trailing blank is trimmed there.
        texts.push_back(IntToStr(channel) + " " + FloatToStr(gain) + (inhibit ? " true " : " false "));
        // Reading the list also brings the gains into the channel descriptions, matched by
        // position in the list and rounded to whole numbers.
        if (static_cast<int>(i) < GetChannelListCount())
            GetChannelList(static_cast<int>(i))->Gain =
                RoundClamp(gain, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 0);
    }
    return VarArrayOfTexts(texts);
}

int32_t TQvRkSubsysAD::CSRCGL(TXqPropertyItem*, bool get, bool enumList, Variant& value) {
    if (get) {
        value = enumList ? Null() : GetCGL();
        return 0;
    }
    // The list is changed with the acquisition stopped. Unlike Restarting, this method does not
    // start it again.
    FStarted = false;
    if (Active()) {
        ActionAbort();
        FStarted = true;
    }
    if (!VarIsArray(value)) return Refused("a channel list is an array of entry texts");
    const std::vector<std::string> texts = WithDigitalInEntry(VarArrayTexts(value), FReadDigitalIn, DigitalInChannel());
    const uint32_t depth = FCaps[QZSSC_CGLDEPTH];
    if (depth != 0) {
        // Entries beyond the depth of the board's list are cut off.
        const size_t size = std::min<size_t>(texts.size(), depth);
        struct TEntry {
            uint32_t Channel;
            int32_t Inhibit;
            double Gain;
        };
        // Every text is read before the list changes: a channel the list or the board cannot hold
        // refuses the list (the driver would leave such an entry at the channel it had). The entry the
        // digital input adds is the driver's to judge.
        const size_t given = std::min(VarArrayTexts(value).size(), size);
        const uint32_t boardChannels = FCaps[QZSSC_NUMCHANNELS];
        std::vector<TEntry> entries(size);
        for (size_t i = 0; i < size; ++i) {
            ConvStrToCgl(texts[i], entries[i].Channel, entries[i].Inhibit, entries[i].Gain);
            if (i >= given) continue;
            // Named as the text has it: "-1" reads as the largest channel number.
            const std::string channel = "channel " + IntToStr(static_cast<int32_t>(entries[i].Channel));
            if (entries[i].Channel > MaxListChannel)
                return Refused(channel + " is above the channel-gain list's channels 0 to " + IntToStr(MaxListChannel));
            if (entries[i].Channel >= boardChannels)
                return Refused(channel + " is none of the board's " + IntToStr(int64_t{boardChannels}) + " channels" +
                               (boardChannels > 0 ? " 0 to " + IntToStr(int64_t{boardChannels} - 1) : std::string()));
            // A gain the board lacks, named with the gains it has (the driver names neither).
            if (FCaps[QZSSC_SUP_PROGRAMGAIN] != 0) {
                const std::vector<double> gains = BoardGains();
                // The gain must equal one of the driver's numbers exactly; there is no rounding.
                if (std::find(gains.begin(), gains.end(), entries[i].Gain) == gains.end()) {
                    std::string list;
                    for (double g : gains) list += (list.empty() ? "" : ", ") + FloatToStr(g);
                    return Refused(channel + ": a gain of " + FloatToStr(entries[i].Gain) +
                                   " is none of the board's gains " + list);
                }
            }
        }
        // The size goes first, since the entries written after it must have their places.
        qzDaSetChannelListSize(SubsystemHandle, static_cast<uint32_t>(size));
        for (size_t i = 0; i < size; ++i) {
            const uint32_t e = static_cast<uint32_t>(i);
            qzDaSetChannelListEntry(SubsystemHandle, e, entries[i].Channel);
            if (FCaps[QZSSC_SUP_CHANNELLIST_INHIBIT] != 0)
                qzDaSetChannelListEntryInhibit(SubsystemHandle, e, entries[i].Inhibit != 0);
            if (FCaps[QZSSC_SUP_PROGRAMGAIN] != 0)
                CheckError(qzDaSetGainListEntry(SubsystemHandle, e, entries[i].Gain));
        }
        qzDaConfig(SubsystemHandle);
        // The buffer has to hold whole scans of the new list, so the present size is rounded
        // again.
        SetBufferSize(FBufferSize);
    }
    if (!NoChangeNotify) ChangedItems();
    return 0;
}

int32_t TQvRkSubsysAD::CSRChannelGain(TXqPropertyItem*, bool get, bool, Variant& value) {
    if (!get) return 0;
    // A board without programmable gain offers the single choice 1.
    if (FCaps[QZSSC_SUP_PROGRAMGAIN] == 0) {
        value = VarArrayOfTexts({"1"});
        return 0;
    }
    std::vector<std::string> texts;
    for (double gain : BoardGains()) texts.push_back(FloatToStr(gain));
    value = VarArrayOfTexts(texts);
    return 0;
}

std::vector<double> TQvRkSubsysAD::BoardGains() const {
    std::vector<double> gains;
    // The driver calls back once per gain; a lambda without captures fits its function pointer, so
    // the vector travels as the context.
    CheckError(qzDaEnumSSCaps(
        SubsystemHandle, QZENUM_GAINS,
        [](uint32_t, double Gain, double, void* Context) {
            static_cast<std::vector<double>*>(Context)->push_back(Gain);
            return true;
        },
        &gains));
    return gains;
}

// Counts how often the list names each channel up to MaxListChannel. The entries 0, 2, 2 give a
// count of 1 for channel 0 and 2 for channel 2, and GetChannelCount then answers 2.
void TQvRkSubsysAD::AnalyzeCGL() {
    FEntryCounts.fill(0);
    const uint32_t size = ChannelListSize();
    for (uint32_t i = 0; i < size; ++i) {
        uint32_t channel = 0;
        qzDaGetChannelListEntry(SubsystemHandle, i, channel);
        if (channel <= MaxListChannel) ++FEntryCounts[channel];
    }
}

int TQvRkSubsysAD::GetChannelCount() const {
    return static_cast<int>(std::count_if(FEntryCounts.begin(), FEntryCounts.end(), [](int32_t n) { return n > 0; }));
}

// Rebuilds the channel descriptions from the channel-gain list, one per channel named there
// however often it is listed. FirstChannelNo is counted up: starting at 10, channels 0 and 2 get
// the handles 10 and 11, and the caller gets 12 back.
void TQvRkSubsysAD::CreateItemDefinitions(uint32_t& FirstChannelNo) {
    std::vector<std::unique_ptr<TXqMSExChannelInformation>> kept;
    for (int i = 0; i < GetChannelListCount(); ++i) {
        // Copies, since ChannelListClear below does away with the originals.
        kept.push_back(std::make_unique<TXqMSExChannelInformation>(*GetChannelList(i)));
        kept.back()->Gain = GetChannelList(i)->Gain;
    }
    const uint32_t digitalIn = DigitalInChannel();
    ChannelListClear();
    FFirstChannelNo = FirstChannelNo;
    AnalyzeCGL();
    const bool perChannel = FCaps[QZSSC_SUP_RANGEPERCHANNEL] != 0;
    double subsystemHigh = 0.0, subsystemLow = 0.0;
    if (!perChannel) {
        qzDaGetRange(SubsystemHandle, subsystemHigh, subsystemLow);
        subsystemHigh = RoundThousandths(subsystemHigh);
        subsystemLow = RoundThousandths(subsystemLow);
    }
    // Ascending channel number is the order that MakeReader and ConvertBuffer also use to pair
    // descriptions, headers and values.
    for (uint32_t i = 0; i <= MaxListChannel; ++i) {
        if (FEntryCounts[i] == 0) continue;
        double high = subsystemHigh, low = subsystemLow;
        if (perChannel) qzDaGetChannelRange(SubsystemHandle, i, high, low);
        auto c = std::make_unique<TXqMSExChannelInformation>();
        c->OrigName = Prefix() + "Ch " + IntToStr(i);
        // PrepareConvert finds the description of a list entry by this number.
        c->Input1 = static_cast<int32_t>(i);
        c->Min = low;
        c->Max = high;
        c->Color = 0;
        c->Handle = FirstChannelNo;
        c->ScaleX1 = 0.0;
        c->ScaleX2 = 1.0;
        c->ScaleY1 = 0.0;
        c->ScaleY2 = 1.0;
        c->Scale = 1.0;
        c->Offset = 0.0;
        if (i > digitalIn) {
            // Numbers above the digital input are counters, two to a counter. With the digital
            // input at 16, channel 17 is "CTR 0.Low", 18 is "CTR 0.High" and 19 is "CTR 1.Low".
            const uint32_t half = i - digitalIn - 1;
            c->Name = c->OrigName = FBoardName + ".CTR " + IntToStr(half / 2) + (half % 2 == 1 ? ".High" : ".Low");
            c->Unit = "Counts";
            c->Flags = TXqMSChannelFlags{msexArrayData, msexDIGINData};
        } else if (i == digitalIn && FReadDigitalIn) {
            c->Name = Prefix() + " Digital In ";
            c->Unit = "I/O";
            c->Flags = TXqMSChannelFlags{msexArrayData, msexDIGINData};
        } else {
            c->Name = Prefix() + " Ch " + IntToStr(i);
            c->Unit = "Volt";
            c->Flags = TXqMSChannelFlags{msexArrayData, msexADChannel};
        }
        AddChannel(c.release());
        ++FirstChannelNo;
    }
    std::vector<TXqMSExChannelInformation*> old;
    for (const auto& k : kept) old.push_back(k.get());
    // Names, units, scaling and gain that were set before go back to the channels that still
    // exist.
    KeepChannelSettings(*this, old, true);
    // The read-out gets a zero for each channel, so that its headers fit the new channels before
    // the first read.
    if (FSingleValue) FReadout->SetValues(SingleValueHeaders(GetChannelCount(), FFirstChannelNo, FClock, 0, 0));
}

// ---------------------------------------------------------------------------------------------
// Acquisition

bool TQvRkSubsysAD::IsRunning() { return qzDaConfig(SubsystemHandle) == QZALREADYRUNNING; }

void TQvRkSubsysAD::InstallWnd() {
    if (WndInstalled) return;
    if (!FWnd) FWnd = AllocateHWnd([this](TMessage& m) { WndProc(m); });
    // FRun comes back as the LParam of the driver's messages, by which WndProc tells runs apart.
    CheckError(qzDaSetWndHandle(SubsystemHandle, FWnd, FRun));
    // Set after the driver has accepted the window, so a failed attempt can be repeated; the
    // window made for it is used again.
    WndInstalled = true;
}

void TQvRkSubsysAD::StartFailed(const std::string& Reason) {
    Sampling = false;
    FStarted = false;
    if (OnError) OnError(this, std::string(rsStartError) + " " + Reason);
}

// Takes the buffers back from the driver until none is left and frees them. Send decides which are
// converted and sent first: none, the first that holds samples, or those that hold samples.
void TQvRkSubsysAD::DrainBuffers(TDrainSend Send) {
    qzDaFlushBuffers(SubsystemHandle);
    std::exception_ptr error;
    bool sending = Send != TDrainSend::None;
    for (;;) {
        HBUF buffer = 0;
        if (qzDaGetBuffer(SubsystemHandle, buffer) != QZNOERROR || buffer == 0) break;
        uint32_t valid = 0;
        if (sending && qzDmGetValidSamples(buffer, valid) == QZNOERROR && valid > 0) {
            sending = Send == TDrainSend::Every;
            try {
                ConvertBuffer(buffer);
            } catch (...) {
                // The rest are only freed: blocks after a gap would pass for whole.
                error = std::current_exception();
                sending = false;
            }
        }
        qzDmFreeBuffer(buffer);
    }
    // Raised after the queue is empty, so an error in one block leaves no buffer behind.
    if (error) std::rethrow_exception(error);
}

void TQvRkSubsysAD::QueueBuffers(uint32_t BytesPerSample) {
    if (BytesPerSample == 0 || FBufferSize <= 0) return;
    for (int32_t i = 0; i < FBufferCount; ++i) {
        HBUF buffer = 0;
        try {
            CheckError(qzDmCallocBuffer(0, 0, static_cast<uint32_t>(FBufferSize), BytesPerSample, buffer));
            CheckError(qzDaPutBuffer(SubsystemHandle, buffer));
        } catch (const EQvRkTrellion&) {
            // A buffer the driver has not accepted is still ours to free. Those queued before
            // stay, and the start goes on with the shorter queue.
            if (buffer != 0) qzDmFreeBuffer(buffer);
            return;
        }
    }
}

// Starts a run: old blocks go out, the configuration is checked, the conversion table is made,
// buffers are queued, and then either the driver or the read-out is started. Reported failures go
// through StartFailed, which leaves Sampling and FStarted false.
void TQvRkSubsysAD::ActionStartSampling() {
    if (IsRunning()) return;
    FReadout->Stop();  // a read-out that still runs ends before the new start
    // What the last run filled and the message loop has not handled yet goes out first, as that run's
    // blocks; then the queue is emptied for the new buffers. A block of that run that cannot be sent
    // is an error of its own, not one of this start.
    try {
        // Must come before PrepareConvert and the reset of BlockCounter below, because the old
        // blocks are converted with the table, start time and counter of their own run.
        DrainBuffers(TDrainSend::Every);
    } catch (const std::exception& e) {
        if (OnError) OnError(this, e.what());
    }
    FStartTime = Now();
    BlockCounter = 0;
    LimitRetriggerFrequency();
    try {
        CheckError(qzDaConfig(SubsystemHandle));
        // The resolution decides the sample width of the buffers and the step of the conversion,
        // so it is read before both.
        CheckError(qzDaGetResolution(SubsystemHandle, FResolution));
        AnalyzeCGL();
        // Also refreshes Scale and Offset of the channel descriptions, which the single-value
        // reader uses.
        PrepareConvert();
    } catch (const EQvRkTrellion& e) {
        return StartFailed(e.Message());
    }
    // Codes up to 16 bits fit two bytes.
    if (!FSingleValue) QueueBuffers(FResolution > 16 ? 4 : 2);
    try {
        CheckError(qzDaConfig(SubsystemHandle));
    } catch (const EQvRkTrellion& e) {
        return StartFailed(e.Message());
    }
    if (FSingleValue) return StartSingleValue();
    // Below 60 Hz the board is read value by value instead.
    FPolling = FClock < 60.0 && !AllowSlowContinuous;
    try {
        if (FPolling) {
            CheckError(qzDaSetDataFlow(SubsystemHandle, QZ_DF_SINGLEVALUE));
        } else {
            CheckError(qzDaSetDataFlow(SubsystemHandle, QZ_DF_CONTINUOUS));
            // The driver may run a nearby rate; times and durations are computed from the one it
            // really has.
            CheckError(qzDaGetClockFrequency(SubsystemHandle, FClock));
        }
        try {
            CheckError(qzDaConfig(SubsystemHandle));
        } catch (const EQvRkTrellion&) {
            Sampling = false;
            FStarted = false;
            throw;
        }
        // A new number before the driver starts: messages still waiting from the last run carry
        // the old one and are ignored.
        FRun = static_cast<LPARAM>(NewRunId());
        if (WndInstalled) CheckError(qzDaSetWndHandle(SubsystemHandle, FWnd, FRun));
        if (!FPolling) CheckError(qzDaStart(SubsystemHandle));
    } catch (const EQvRkTrellion& e) {
        return StartFailed(e.Message());
    }
    if (FPolling) return StartSingleValue();
    FStarted = true;
    if (FOnStarted) FOnStarted(this);
    Sampling = true;
}

// Starts the value-by-value read-out, for a single-value module and for a clock below 60 Hz. When
// waiting for data neither worker nor timer is made, and values are read on request.
void TQvRkSubsysAD::StartSingleValue() {
    FReadout->SetValues(SingleValueHeaders(GetChannelCount(), FFirstChannelNo, FClock, 0, BlockCounter));
    CheckError(qzDaSetDataFlow(SubsystemHandle, QZ_DF_SINGLEVALUE));
    FDataFlow = dafSingleValue;
    FStarted = true;
    // Without a synchronizer mode of its own, a slow continuous start reads and sends at the clock.
    const TQvSynchonizerMode mode = FSingleValue ? FSyncMode : smAutoRefresh;
    if (mode != smWaitForData) {
        FReadout->StartWorker();
        // ReadSingleValueData does nothing unless Sampling is set, so the flag comes before the
        // first read.
        Sampling = true;
        try {
            // The first read runs on this thread. It gives the first timer tick true values to
            // send, and its error reaches the caller instead of being posted.
            ReadSingleValueData();
        } catch (...) {
            FReadout->Stop();
            Sampling = false;
            FStarted = false;
            throw;
        }
        if (mode == smAutoRefresh) FReadout->StartTimer(FClock, [this](TObject*) { DoOnReadoutTimer(); });
    }
    Sampling = true;
    if (FOnStarted) FOnStarted(this);
}

// Makes a reader that holds copies of the channels, scaling, range mode, clock and block counter.
// The worker thread can run it while the user-interface thread changes the module, and a change
// shows in the next reader made.
TQvRkSingleValueReader TQvRkSubsysAD::MakeReader() {
    struct TChannelRead {
        uint32_t Channel;
        double Gain;
        double Scale;
        double Offset;
    };
    AnalyzeCGL();
    std::vector<TChannelRead> channels;
    for (uint32_t k = 0; k <= MaxListChannel; ++k) {
        if (FEntryCounts[k] == 0) continue;
        // A channel without a description of its own (the list changed since they were made) reads
        // unscaled at gain 1.
        TChannelRead c{k, 1.0, 1.0, 0.0};
        // The number of channels gathered so far is the position of this channel's description.
        const int j = static_cast<int>(channels.size());
        if (j < GetChannelListCount()) {
            const TXqMSExChannelInformation& d = *GetChannelList(j);
            c = TChannelRead{k, static_cast<double>(d.Gain), d.Scale, d.Offset};
        }
        channels.push_back(c);
    }
    const TSingleValueSource source{SubsystemHandle, FDataFlow == dafSingleValue, FResolution, FEncoding == 1,
                                    FCaps[QZSSC_SUP_RANGEPERCHANNEL] != 0};
    return [channels, source, first = FFirstChannelNo, clock = FClock, counter = BlockCounter](
               TRkShortdefs& Headers, TRkDataDoubleArraySingleValue& Values) {
        if (channels.empty()) return false;
        // The time stamp is taken when the reader runs, the block counter when it was made.
        Headers = SingleValueHeaders(static_cast<int32_t>(channels.size()), first, clock, CurrentFileTime(), counter);
        Values.clear();
        for (const TChannelRead& c : channels) Values.push_back(source.Read(c.Channel, c.Gain, c.Scale, c.Offset));
        return true;
    };
}

// Reads one channel directly on the calling thread, with the conversion the worker uses.
float TQvRkSubsysAD::GetSingleValue(int32_t Channel, double Gain, double Scale, double Offset) {
    const TSingleValueSource source{SubsystemHandle, FDataFlow == dafSingleValue, FResolution, FEncoding == 1,
                                    FCaps[QZSSC_SUP_RANGEPERCHANNEL] != 0};
    return source.Read(static_cast<uint32_t>(Channel), Gain, Scale, Offset);
}

void TQvRkSubsysAD::ReadSingleValueData() {
    if (Sampling) FReadout->ReadNow(MakeReader());
}

void TQvRkSubsysAD::DoSendData() {
    // Sends what the read-out holds; without values, or after a failed read, nothing goes out.
    if (Sampling) SendSingleValues(*this, *FReadout, FStartTime);
}

void TQvRkSubsysAD::DoOnReadoutTimer() {
    // The reader is made anew on this tick, so a changed list or scaling takes effect with the
    // next read.
    FReadout->SendAndWake(*this, FStartTime, [this] { return MakeReader(); });
}

void TQvRkSubsysAD::StopADSingle() {
    FStarted = false;
    FReadout->Stop();
    Sampling = false;
    // Reported on each call, whether or not a read-out was under way.
    if (FOnQueueDone) FOnQueueDone(this);
}

void TQvRkSubsysAD::SetSynchonizerMode(TQvSynchonizerMode Mode) {
    if (!FSingleValue) return;
    // The driver does not count a single-value read-out as running: while one reads, a new mode
    // takes effect at once.
    if (IsRunning() || Sampling) {
        // StopADSingle clears Sampling, and the start that follows makes the worker and timer the
        // new mode needs.
        StopADSingle();
        FSyncMode = Mode;
        ActionStartSampling();
    } else {
        FSyncMode = Mode;
    }
}

// Called on the user-interface thread with the failure the worker posted. The error is told first,
// then the read-out is stopped, which also ends the timer.
void TQvRkSubsysAD::ReadFailed(const std::string& Text) {
    if (OnError) OnError(this, Text);
    StopADSingle();
}

void TQvRkSubsysAD::ActionStopSampling() {
    if (FPolling || FSingleValue) {
        try {
            // The queue is reported done when there was a worker to end; in wait-for-data mode
            // there is none.
            if (FReadout->Stop() && FOnQueueDone) FOnQueueDone(this);
        } catch (const Exception&) {
        }
        FStarted = false;
        Sampling = false;
        if (FOnStopped) FOnStopped(this);
        return;
    }
    if (qzDaStop(SubsystemHandle) != QZNOERROR) {
        if (OnError) OnError(this, rsStopError);
        // A stop the driver refuses leaves the flags as they are, as the acquisition may go on.
        return;
    }
    FStarted = false;
    Sampling = false;
    if (FOnStopped) FOnStopped(this);
}

// Ends the run at once. In blocks mode the first buffer that holds samples is still sent and the
// rest are freed.
void TQvRkSubsysAD::ActionAbort() {
    if (FPolling || FSingleValue) {
        FReadout->Stop();
        Sampling = false;
        return;
    }
    if (qzDaAbort(SubsystemHandle) != QZNOERROR) {
        // Told just while FStarted is set; Restarting clears that before it aborts.
        if (OnError && FStarted) OnError(this, rsAbortError);
        return;
    }
    try {
        DrainBuffers(TDrainSend::First);
    } catch (...) {
        // The driver has stopped even if the last block could not be sent, so the flag is cleared
        // before the error goes on.
        Sampling = false;
        throw;
    }
    Sampling = false;
}

// Works out a factor and an offset for each list entry, so that ConvertBuffer needs one
// multiplication and one addition per sample. It must run again after a change of list, gain,
// range, resolution, encoding or scaling, which a start sees to.
void TQvRkSubsysAD::PrepareConvert() {
    const uint32_t size = std::max<uint32_t>(1, ChannelListSize());
    const bool gains = FCaps[QZSSC_SUP_PROGRAMGAIN] != 0;
    const bool inhibits = FCaps[QZSSC_SUP_CHANNELLIST_INHIBIT] != 0;
    const bool perChannel = FCaps[QZSSC_SUP_RANGEPERCHANNEL] != 0;
    uint32_t encoding = QZ_ENC_BINARY;
    qzDaGetEncoding(SubsystemHandle, encoding);
    RefreshEncoding();
    FConvert.assign(size, TConvertEntry{});
    for (uint32_t i = 0; i < size; ++i) {
        TConvertEntry& e = FConvert[i];
        uint32_t channel = 0;
        qzDaGetChannelListEntry(SubsystemHandle, i, channel);
        e.Channel = static_cast<int32_t>(channel);
        TXqMSExChannelInformation* description = nullptr;
        for (int d = 0; d < GetChannelListCount() && !description; ++d)
            if (GetChannelList(d)->Input1 == e.Channel) description = GetChannelList(d);
        double gain = 1.0;
        if (gains) qzDaGetGainListEntry(SubsystemHandle, i, gain);
        // The range is divided by the gain below, so an unusable gain is taken as 1.
        if (!std::isfinite(gain) || gain == 0.0) gain = 1.0;
        e.Gain = gain;
        bool inhibit = false;
        if (inhibits) qzDaGetChannelListEntryInhibit(SubsystemHandle, i, inhibit);
        e.Inhibit = inhibit ? -1 : 0;
        double high = 0.0, low = 0.0;
        if (perChannel) {
            qzDaGetChannelRange(SubsystemHandle, channel, high, low);
        } else {
            qzDaGetRange(SubsystemHandle, high, low);
            high = RoundThousandths(high);
            low = RoundThousandths(low);
        }
        low /= gain;
        high /= gain;
        double factor, offset;
        if (encoding == QZ_ENC_2SCOMP) {
            // Two's complement codes are centred on 0: with a high end of 10 V and 16 bits the
            // factor is 10 / 32768, and code -32768 becomes -10 V.
            factor = high / Pow2(FResolution > 0 ? FResolution - 1 : 0);
            offset = 0.0;
        } else {
            // Binary codes count up from the low end: for -10 to 10 V and 16 bits the factor is 20
            // / 65536 and the offset -10, so code 32768 becomes 0 V.
            factor = (high - low) / Pow2(FResolution);
            offset = low;
        }
        // The user's scaling is a line through two points. X from 0 to 10 and Y from 20 to 120
        // give k = 10 and an offset of 20, so 5 V is shown as 70. Equal X values would divide by
        // zero and leave the voltage unscaled.
        if (description && description->ScaleX2 != description->ScaleX1) {
            const double k =
                (description->ScaleY2 - description->ScaleY1) / (description->ScaleX2 - description->ScaleX1);
            description->Scale = k;
            description->Offset = description->ScaleY2 - k * description->ScaleX2;
            factor *= k;
            // Folded into the entry: the offset of -10 V from above becomes -10 * 10 + 20 = -80,
            // and the middle code gives 100 - 80 = 20, the value for 0 V.
            offset = offset * k + description->Offset;
        }
        e.Factor = static_cast<float>(factor);
        e.Offset = static_cast<float>(offset);
    }
}

// Turns a driver buffer into one array per channel plus a time channel and sends them as a block.
// The buffer stays with the caller, which frees it or queues it again. A buffer of another sample
// width, without samples or without a whole scan sends nothing and does not advance BlockCounter.
void TQvRkSubsysAD::ConvertBuffer(HBUF Buffer) {
    const int64_t timeStamp = CurrentFileTime();
    const int32_t listSize = static_cast<int32_t>(FConvert.size());
    // The clock counts samples over the whole list: 1000 samples at 1000 Hz last 1 s, however many
    // channels share them.
    double duration = FClock > 0.0 ? FBufferSize / FClock : 0.0;
    bool scan = false;
    uint32_t multiscan = 0, mode = 0;
    qzDaGetTriggeredScanUsage(SubsystemHandle, scan);
    qzDaGetMultiscanCount(SubsystemHandle, multiscan);
    qzDaGetRetriggerMode(SubsystemHandle, mode);
    // With one scan per trigger, the trigger paces the block: 1000 samples of 4 entries are 250
    // scans, and at 50 Hz they last 5 s.
    if (scan && multiscan == 1 && mode == QZ_RETRIGGER_INTERNAL) {
        double retrigger = 0.0;
        qzDaGetRetriggerFrequency(SubsystemHandle, retrigger);
        if (retrigger > 0.0 && listSize > 0) duration = FBufferSize / retrigger / listSize;
    }
    uint32_t width = 0;
    CheckError(qzDmGetDataWidth(Buffer, width));
    if (width != 2 && width != 4) return;
    void* pointer = nullptr;
    uint32_t valid = 0;
    CheckError(qzDmGetBufferPtr(Buffer, pointer));
    CheckError(qzDmGetValidSamples(Buffer, valid));
    if (!pointer || valid == 0 || listSize == 0) return;
    // Only whole scans: a buffer that ends inside a scan converts the scans before it.
    const uint32_t scans = valid / static_cast<uint32_t>(listSize);
    if (scans == 0) return;
    // A buffer given back part-filled (at an abort) covers only its part of a buffer's time.
    const uint32_t converted = scans * static_cast<uint32_t>(listSize);
    const bool part = converted < static_cast<uint32_t>(std::max(FBufferSize, 0));
    // 400 samples converted of a buffer of 1000 that lasts 1 s end at 0.4 s.
    const double xEnd = part ? duration * converted / FBufferSize : duration;

    // The channels of the block, in ascending channel number, and where each writes its next value.
    // An inhibited entry delivers no sample: a channel whose entries are all inhibited stays empty.
    std::array<int32_t, MaxListChannel + 1> entries{}, delivering{};
    for (const auto& e : FConvert) {
        if (e.Channel < 0 || e.Channel > static_cast<int32_t>(MaxListChannel)) continue;
        ++entries[e.Channel];
        if (e.Inhibit == 0) ++delivering[e.Channel];
    }
    std::array<int32_t, MaxListChannel + 1> position{};
    position.fill(-1);
    TRkShortdefs headers;
    TRkDataDoubleArray data;
    int timed = -1;  // the first channel with samples, whose count the time channel has
    for (uint32_t c = 0; c <= MaxListChannel; ++c) {
        if (entries[c] == 0) continue;
        position[c] = static_cast<int32_t>(data.size());
        // The first channel number plus the position is the handle that CreateItemDefinitions gave
        // the channel.
        headers.push_back(MakeBlockHeader(static_cast<int32_t>(FFirstChannelNo) + position[c], xEnd,
                                          timeStamp, BlockCounter, FClock > 0.0 ? c / FClock : 0.0));
        if (timed < 0 && delivering[c] > 0) timed = position[c];
        // A channel listed twice gets two values per scan, an inhibited one an empty array.
        data.push_back(AllocDataDouble(static_cast<int32_t>(scans) * delivering[c]));
    }
    if (timed < 0) {
        // Nothing is sent, so the arrays made so far are freed here.
        FreeDataDoubleArray(data);
        return;
    }

    // Each entry's samples in turn, a scan apart in the buffer, without a division per sample. An
    // entry's slot in its channel is its rank among the channel's entries, so a channel listed twice
    // takes its samples in the list's order.
    std::vector<int32_t> rank(data.size(), 0);
    const auto* bytes = static_cast<const uint8_t*>(pointer);
    const bool twos = FEncoding == 1;
    for (int32_t j = 0; j < listSize; ++j) {
        const TConvertEntry& e = FConvert[static_cast<size_t>(j)];
        if (e.Channel < 0 || e.Channel > static_cast<int32_t>(MaxListChannel)) continue;
        if (e.Inhibit != 0) continue;
        const int32_t p = position[e.Channel];
        // With the list 0, 1, 0 and two scans of samples s0 to s5, channel 0 takes slots 0 and 1
        // with a step of 2 and receives s0, s2, s3, s5.
        const int32_t slot = rank[p]++;
        const auto step = static_cast<size_t>(delivering[e.Channel]);
        double* out = data[p].Data + slot;
        const double factor = e.Factor, offset = e.Offset;
        for (uint32_t scan = 0; scan < scans; ++scan) {
            const size_t k = static_cast<size_t>(scan) * static_cast<size_t>(listSize) + static_cast<size_t>(j);
            double raw;
            if (width == 2) {
                uint16_t word;
                // Copied byte by byte because the driver's memory is just a byte pointer here;
                // memcpy asks for no alignment.
                std::memcpy(&word, bytes + k * 2, 2);
                // The same 16 bits are read as signed or unsigned after the encoding: 0xFFFF is -1
                // or 65535.
                raw = twos ? static_cast<int16_t>(word) : word;
            } else {
                int32_t dword;
                std::memcpy(&dword, bytes + k * 4, 4);
                raw = dword;
            }
            out[scan * step] = raw * factor + offset;
        }
    }
    const int32_t count = data[static_cast<size_t>(timed)].Count;
    // The count a full buffer would have had. 100 values out of 400 of 1000 samples give 250, so
    // the time step matches that of the full blocks and the short block begins where the last one
    // ended.
    const double perBlock = part ? static_cast<double>(count) * FBufferSize / converted : count;
    TRkDataDoubleArray time{MakeTimeChannel(count, BlockCounter, duration, perBlock)};
    // Counted before sending, so a receiver that raises does not make the next block repeat this
    // number.
    ++BlockCounter;
    SendData(headers, data, time, FStartTime);
}

void TQvRkSubsysAD::TakeBuffer() {
    HBUF buffer = 0;
    if (qzDaGetBuffer(SubsystemHandle, buffer) != QZNOERROR || buffer == 0) return;
    try {
        ConvertBuffer(buffer);
    } catch (...) {
        // The buffer goes back to the driver on failure too, or the queue would lose one with each
        // error and run dry.
        qzDaPutBuffer(SubsystemHandle, buffer);
        throw;
    }
    qzDaPutBuffer(SubsystemHandle, buffer);
}

// Words how long the queue lasts: 1000 samples x 4 buffers are 4000, which hold 400 ms at 10000
// Hz, while a second would need 10000 samples. Without a usable clock just the sizes are given.
std::string TQvRkSubsysAD::OverrunReason() {
    const double clock = GetClockFrequency();
    const int64_t samples = int64_t{FBufferSize} * FBufferCount;
    std::string reason = "BufferSize " + IntToStr(FBufferSize) + " x BufferCount " + IntToStr(FBufferCount) + " = " +
                         IntToStr(samples) + " samples";
    if (!(clock > 0.0) || !std::isfinite(clock)) return reason;
    return reason + " hold " + FormatFloat("0.#", 1000.0 * static_cast<double>(samples) / clock) +
           " ms at the clock of " + FloatToStr(clock) + " Hz; a second at that clock needs BufferSize x BufferCount of " +
           FormatFloat("0", std::ceil(clock)) + " samples";
}

void TQvRkSubsysAD::WndProc(TMessage& Message) {
    // A message the driver posted for an earlier run (a stop that came in after a new start) is
    // not this run's.
    if (Message.Msg >= QZMSG_BUFFERFILLED && Message.Msg <= QZMSG_IOCOMPLETE && Message.LParam != FRun) return;
    switch (Message.Msg) {
        case QZMSG_BUFFERFILLED:
        case QZMSG_BUFFERREUSED:
            TakeBuffer();
            break;
        case QZMSG_OVERRUN:
            // The buffer that is ready is sent before the run is marked as ended and the overrun
            // reported.
            TakeBuffer();
            Sampling = false;
            if (FOnBufferOverrun) FOnBufferOverrun(this);
            break;
        case QZMSG_BUFFERDONE:
            TakeBuffer();
            if (FOnBufferDone) FOnBufferDone(this);
            break;
        case QZMSG_QUEUEDONE:
            // The driver has no buffers left to fill, so the run is over without a call of
            // ActionStopSampling.
            Sampling = false;
            if (FOnQueueDone) FOnQueueDone(this);
            break;
        case QZMSG_QUEUESTOPPED:
            Sampling = false;
            if (FOnQueueStopped) FOnQueueStopped(this);
            break;
        case WM_READSINGLEVALUES:
            ReadSingleValueData();
            break;
        default:
            break;
    }
}
