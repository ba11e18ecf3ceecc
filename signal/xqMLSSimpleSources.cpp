/*
 * Passes blocks of measurement data on with their channels picked, rerouted or, in the analyzer,
 * cut down to one value. A settings update from the input comes first: each stage reads the
 * source's capabilities, adapts its own set and calls UpdateLinks; the selectors also refuse a
 * source that is not continuous. Data blocks then reach MLSOnNewData, which builds a new channel
 * table and sends it to the outputs. The selectors hand on the incoming samples, while the
 * analyzer works on a copy. Channel numbers and routes are range-checked when they are set, so the
 * data path can index with them directly.
 */
#include "signal/xqMLSSimpleSources.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/classes.h"
#include "platform/core/sysutils.h"
#include "platform/stream/typinfo.h"

namespace {

// The top is inclusive, so 0 and 64 pass while 65 fails. The value -1, which marks an unrouted
// input in the matrix, fails too.
bool ValidChannel(int n) { return n >= 0 && n <= XqChannelTop; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// TXqSimpleSourceBase

TXqSimpleSourceBase::TXqSimpleSourceBase(TComponent* AOwner) : TXqMLSBase(AOwner) {}

void TXqSimpleSourceBase::MLSOnChangedState(TObject* Sender, TXqMeasureSourceState State) { SendState(State); }

// Three cases: without a source the request is either remembered or dropped; a source that cannot
// harmonize forces it to false; otherwise the link gets the value first and the member records it.
// TXqSelectorSingle passes true for KeepWithoutSource because its settings update hands the
// remembered request to the link later.
void TXqSimpleSourceBase::ApplyHarmonizeRequest(bool Value, bool KeepWithoutSource) {
    TXqMeasureSource* source = GetXqMeasureSource();
    if (source == nullptr) {
        if (KeepWithoutSource) {
            FRequestHarmonizedData = Value;
        }
        return;
    }
    if (!source->Capabilities().Contains(mscCanHarmonize)) {
        FRequestHarmonizedData = false;
        return;
    }
    FInputLink->SetHarmonize(Value);
    FRequestHarmonizedData = Value;
    if (Value) {
        FCapabilities.Include(mscCanHarmonize);
    }
}

// ---------------------------------------------------------------------------------------------
// TXqSelectorSingle

TXqSelectorSingle::TXqSelectorSingle(TComponent* AOwner) : TXqSimpleSourceBase(AOwner) {
    SetInputLink(new TXqMeasureLink(this), true);
}

// A number out of range is ignored and the previous channel stays. MLSOnNewData relies on this,
// since it indexes the channel table without a check.
void TXqSelectorSingle::SetChannel0(int Value) {
    if (ValidChannel(Value)) {
        FChannel0 = Value;
    }
}

void TXqSelectorSingle::GetSettings(TXqMeasureSourceSettings& Settings) {
    // InputSettings has to run first because it fills the count tested after it. Eight input
    // channels are reported as 1; a count of 0 stays 0, so an empty input is not announced as
    // having a channel.
    if (InputSettings(Settings) && Settings.ChannelCount > 0) {
        Settings.ChannelCount = 1;
    }
}

void TXqSelectorSingle::MLSOnUpdateSettings(TObject* Sender) {
    TXqMeasureSourceSettings settings;
    // The source is dereferenced below without a null check, so this return has to cover a missing
    // input.
    if (!ValidInputSettings(settings)) {
        return;
    }
    TXqMeasureSource* source = GetXqMeasureSource();
    if (!source->Capabilities().Contains(mscContinuous)) {
        RefuseInput("SelectorSingle: Component needs continuous operation.");
    }
    // The assignment replaces the whole set, so the single and dual channel flags must be adjusted
    // after it.
    FCapabilities = source->Capabilities();
    FCapabilities.Include(mscSingleChannel);
    FCapabilities.Exclude(mscDualChannel);
    // Hands the stored request to the link, including one made before any source was connected. A
    // stored false is passed on as well, so the link follows the member either way.
    if (source->Capabilities().Contains(mscCanHarmonize)) {
        FInputLink->SetHarmonize(FRequestHarmonizedData);
        if (FRequestHarmonizedData) {
            FCapabilities.Include(mscCanHarmonize);
        }
    }
    UpdateLinks();
}

void TXqSelectorSingle::MLSOnNewData(TObject* Sender, TXqDescArraySingle& Data) {
    SendChannels(Data, Data.ChannelData[static_cast<size_t>(FChannel0)], {});
}

// ---------------------------------------------------------------------------------------------
// TXqSelectorDual

TXqSelectorDual::TXqSelectorDual(TComponent* AOwner) : TXqSimpleSourceBase(AOwner) {
    SetInputLink(new TXqMeasureLink(this), true);
}

void TXqSelectorDual::SetChannel0(int Value) {
    if (ValidChannel(Value)) {
        FChannel0 = Value;
    }
}

void TXqSelectorDual::SetChannel1(int Value) {
    if (ValidChannel(Value)) {
        FChannel1 = Value;
    }
}

void TXqSelectorDual::GetSettings(TXqMeasureSourceSettings& Settings) {
    // Only a count of two or more is reduced: 8 becomes 2, while 1 or 0 is reported unchanged.
    if (InputSettings(Settings) && Settings.ChannelCount >= 2) {
        Settings.ChannelCount = 2;
    }
}

void TXqSelectorDual::MLSOnUpdateSettings(TObject* Sender) {
    TXqMeasureSourceSettings settings;
    if (!ValidInputSettings(settings)) {
        return;
    }
    const TXqMeasureSourceCapabilities caps = GetXqMeasureSource()->Capabilities();
    // Being continuous is not enough here: a source flagged as single channel is refused because
    // it has no second channel to select.
    if (!caps.Contains(mscContinuous) || caps.Contains(mscSingleChannel)) {
        RefuseInput("SelectorDual: Component needs continuous operation and at least two input channels.");
    }
    FCapabilities = caps;
    FCapabilities.Exclude(mscSingleChannel);
    FCapabilities.Include(mscDualChannel);
    UpdateLinks();
}

void TXqSelectorDual::MLSOnNewData(TObject* Sender, TXqDescArraySingle& Data) {
    // The two numbers are independent and may be equal; both start at 0, so channel 0 is sent
    // twice until one of them is changed.
    SendChannels(Data, Data.ChannelData[static_cast<size_t>(FChannel0)],
                 Data.ChannelData[static_cast<size_t>(FChannel1)]);
}

// ---------------------------------------------------------------------------------------------
// TXqSelectorMatrix

TXqSelectorMatrix::TXqSelectorMatrix(TComponent* AOwner)
    : TXqSimpleSourceBase(AOwner), FSelector(new TStringList) {
    SetInputLink(new TXqMeasureLink(this), true);
    // Starts with the identity routing, "0 -> 0" up to "64 -> 64", and fills the routes and the
    // text list together so that they agree from the start.
    for (int i = 0; i <= XqChannelTop; ++i) {
        FRoutes[static_cast<size_t>(i)] = i;
        FSelector->Add(CreateSelectorEntry(i, i));
    }
}

// The list is created by the constructor and owned here. SetSelector copies into it and never
// swaps the pointer, so the caller keeps its own list.
TXqSelectorMatrix::~TXqSelectorMatrix() { delete FSelector; }

// The input is the text up to the first blank; after it an arrow token up to the next blank; the
// output is what follows, at most as many characters as the arrow and its blank.
std::pair<int, int> TXqSelectorMatrix::ConvertSelectorEntry(const std::string& Text) {
    // For "3 -> 12" the input is "3", the rest "-> 12" and the arrow length 2, so up to three
    // characters of output are taken: "12". The arrow's characters are not checked, but its length
    // matters: "3 > 100" leaves room for two characters and yields output 10.
    const std::string entry = Trim(Text);
    const size_t blank = entry.find(' ');
    const std::string input = entry.substr(0, blank);
    const std::string rest = blank == std::string::npos ? std::string() : Trim(entry.substr(blank));
    const size_t arrowEnd = rest.find(' ');
    const size_t arrowLength = arrowEnd == std::string::npos ? rest.size() : arrowEnd;
    const std::string output =
        arrowEnd == std::string::npos ? std::string() : Trim(rest.substr(arrowEnd)).substr(0, arrowLength + 1);
    // Limits both numbers to valid channels, which lets ConvertEntries use the input as an index.
    // "-5 -> 100" becomes input 0 and output 64.
    return {std::clamp(StrToInt(input), 0, XqChannelTop), std::clamp(StrToInt(output), 0, XqChannelTop)};
}

// Writes the form ConvertSelectorEntry reads back. The blanks on both sides of the arrow are
// needed, as the parser splits on them.
std::string TXqSelectorMatrix::CreateSelectorEntry(int Input, int Output) {
    return IntToStr(Input) + " -> " + IntToStr(Output);
}

TXqSelectorMatrix::TRoutes TXqSelectorMatrix::ConvertEntries(const TStringList& Entries) {
    TRoutes routes;
    // Inputs that no entry names keep -1 and are dropped from the output.
    routes.fill(-1);
    for (int k = 0; k < Entries.Count(); ++k) {
        const auto [input, output] = ConvertSelectorEntry(Entries.Strings(k));
        // An input has one route, so the last entry for it wins: "0 -> 1" followed by "0 -> 2"
        // sends channel 0 to output 2 only.
        routes[static_cast<size_t>(input)] = output;
    }
    return routes;
}

// Every entry is converted before anything changes, so a bad entry leaves the routes and the list
// as they were.
void TXqSelectorMatrix::SetSelector(TStringList* Value) {
    if (Value == nullptr) {
        return;
    }
    const TRoutes routes = ConvertEntries(*Value);
    // Value may be the list returned by Selector(), edited in place. Copying it onto itself is
    // skipped, but its entries are still converted into routes.
    if (Value != FSelector) {
        FSelector->Assign(*Value);
    }
    FRoutes = routes;
    UpdateLinks();
}

// Makes edits to the list behind Selector() take effect, since changing its text does not touch
// FRoutes. The conversion finishes before the assignment, so an entry that raises leaves the old
// routes in force.
void TXqSelectorMatrix::InstallSelector() {
    FRoutes = ConvertEntries(*FSelector);
    UpdateLinks();
}

void TXqSelectorMatrix::Loaded() {
    TXqSimpleSourceBase::Loaded();
    // Converting an empty list would set every route to -1 and silence the stage, so in that case
    // the existing routes stay.
    if (FSelector->Count() > 0) {
        InstallSelector();
    }
}

void TXqSelectorMatrix::GetSettings(TXqMeasureSourceSettings& Settings) {
    // The number of entries caps the channel count, whatever outputs they name: three entries on
    // an eight-channel input report 3, on a two-channel input 2.
    if (InputSettings(Settings) && FSelector->Count() < Settings.ChannelCount) {
        Settings.ChannelCount = FSelector->Count();
    }
}

void TXqSelectorMatrix::MLSOnUpdateSettings(TObject* Sender) {
    TXqMeasureSourceSettings settings;
    if (!ValidInputSettings(settings)) {
        return;
    }
    if (!GetXqMeasureSource()->Capabilities().Contains(mscContinuous)) {
        RefuseInput("SelectorMatrix: Component needs continuous operation.");
    }
    FCapabilities = GetXqMeasureSource()->Capabilities();
    UpdateLinks();
}

void TXqSelectorMatrix::MLSOnNewData(TObject* Sender, TXqDescArraySingle& Data) {
    // The copy keeps the block's other fields, and its channel table is then cleared so that
    // outputs without a route go on empty. Only channel descriptors are moved; the samples are
    // still those of the incoming block.
    TXqDescArraySingle out = Data;
    out.ChannelData.fill(TXqChannelData{});
    for (int i = 0; i <= XqChannelTop; ++i) {
        const int o = FRoutes[static_cast<size_t>(i)];
        if (ValidChannel(o)) {
            // Inputs are visited in ascending order, so when two share an output the higher one
            // wins: with 0 and 2 both routed to 1, output 1 carries input 2.
            out.ChannelData[static_cast<size_t>(o)] = Data.ChannelData[static_cast<size_t>(i)];
        }
    }
    SendData(out);
}

// ---------------------------------------------------------------------------------------------
// TXqAnalyzer

TXqAnalyzer::TXqAnalyzer(TComponent* AOwner) : TXqSimpleSourceBase(AOwner) {
    SetInputLink(new TXqMeasureLinkSingleChannel(this), true);
}

void TXqAnalyzer::MLSOnUpdateSettings(TObject* Sender) {
    TXqMeasureSource* source = GetXqMeasureSource();
    if (source == nullptr) {
        return;
    }
    FCapabilities = source->Capabilities();
    FCapabilities.Include(mscSingleValue);
    UpdateLinks();
}

// A channel 0 without samples goes on empty; otherwise its one value, on a copy of the samples
// that lives while the links look at it.
void TXqAnalyzer::MLSOnNewData(TObject* Sender, TXqDescArraySingle& Data) {
    const TXqChannelData& in = Data.ChannelData[0];
    std::vector<float> buffer;
    if (in.HasSamples()) {
        // The result is later written over the first sample, and without the copy that would alter
        // the sender's block.
        buffer.assign(in.Data, in.Data + in.Count);
    }
    TXqDescArraySingle out = Data;
    out.ChannelData.fill(TXqChannelData{});
    if (!buffer.empty()) {
        out.ChannelData[0] = {buffer.data(), static_cast<int>(buffer.size())};
        float value = 0;
        // A user handler takes precedence over the compression setting. It sees the copy of
        // channel 0 with the other channels empty, and the value stays 0 if it does not set one.
        if (OnUserData) {
            OnUserData(value, out.ChannelData);
        } else {
            switch (FCompression) {
                case mcoFirst: value = CompressFirst(out.ChannelData); break;
                case mcoLast: value = CompressLast(out.ChannelData); break;
                case mcoAverage: value = CompressAverage(out.ChannelData); break;
                case mcoMin: value = CompressMin(out.ChannelData); break;
                case mcoMax: value = CompressMax(out.ChannelData); break;
                case mcoRMS: value = CompressRMS(out.ChannelData); break;
                case mcoDev: value = CompressDev(out.ChannelData); break;
            }
        }
        // Must follow the calculation, which still reads the whole buffer. The descriptor already
        // points at the buffer, so cutting its count to 1 is enough: a block of 512 samples leaves
        // as one.
        buffer[0] = value;
        out.ChannelData[0].Count = 1;
    }
    SendData(out);
}

float TXqAnalyzer::CompressFirst(const XqDescArraySingle& Data) { return Data[0].Data[0]; }

float TXqAnalyzer::CompressLast(const XqDescArraySingle& Data) { return Data[0].Data[Data[0].Count - 1]; }

float TXqAnalyzer::CompressAverage(const XqDescArraySingle& Data) {
    double sum = 0;
    for (int i = 0; i < Data[0].Count; ++i) {
        sum += Data[0].Data[i];
    }
    return static_cast<float>(sum / Data[0].Count);
}

float TXqAnalyzer::CompressMin(const XqDescArraySingle& Data) {
    // Starting from the first sample rather than 0 gives an all-positive block its true minimum:
    // 3, 2, 5 yields 2.
    float result = Data[0].Data[0];
    for (int i = 1; i < Data[0].Count; ++i) {
        if (!(Data[0].Data[i] >= result)) {
            result = Data[0].Data[i];
        }
    }
    return result;
}

float TXqAnalyzer::CompressMax(const XqDescArraySingle& Data) {
    // Starts from the first sample for the same reason as the minimum: with 0 as the start, the
    // block -3, -1 would yield 0 instead of -1.
    float result = Data[0].Data[0];
    for (int i = 1; i < Data[0].Count; ++i) {
        if (Data[0].Data[i] > result) {
            result = Data[0].Data[i];
        }
    }
    return result;
}

// Root of the mean square, summed in long double to limit rounding and overflow on long blocks.
// Samples 3 and 4 give 25 / 2 = 12.5, and so about 3.54.
float TXqAnalyzer::CompressRMS(const XqDescArraySingle& Data) {
    long double squares = 0;
    for (int i = 0; i < Data[0].Count; ++i) {
        squares += static_cast<long double>(Data[0].Data[i]) * Data[0].Data[i];
    }
    return static_cast<float>(std::sqrt(squares / Data[0].Count));
}

// One sample has no spread (0), and rounding that makes the radicand of a constant block slightly
// negative counts as 0.
float TXqAnalyzer::CompressDev(const XqDescArraySingle& Data) {
    const int n = Data[0].Count;
    if (n <= 1) {
        return 0.0f;
    }
    long double sum = 0;
    long double squares = 0;
    for (int i = 0; i < n; ++i) {
        const long double x = Data[0].Data[i];
        sum += x;
        squares += x * x;
    }
    // Sample deviation with divisor n - 1, from sums gathered in one pass. For 1, 2, 3 the sum is
    // 6 and the squares add up to 14, so (14 - 36 / 3) / 2 = 1 and the deviation is 1.
    const long double radicand = (squares - sum * sum / n) / (n - 1);
    return radicand > 0 ? static_cast<float>(std::sqrt(radicand)) : 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Published properties and class registration

QV_ENUM_IDENTS(TXqMLSCompression, mcoFirst, mcoLast, mcoAverage, mcoMin, mcoMax, mcoRMS, mcoDev)

PUBLISHED(TXqSelectorSingle, TXqSimpleSourceBase,
    PROPERTY("RequestHarmonizedData", &TXqSelectorSingle::RequestHarmonizedData,
             &TXqSelectorSingle::SetRequestHarmonizedData, Default(false)),
    PROPERTY("Channel0", &TXqSelectorSingle::Channel0, &TXqSelectorSingle::SetChannel0, Default(0)));

// Each default repeats the member's initial value in the class; the two have to be changed
// together.
PUBLISHED(TXqSelectorDual, TXqSimpleSourceBase,
    PROPERTY("RequestHarmonizedData", &TXqSelectorDual::RequestHarmonizedData,
             &TXqSelectorDual::SetRequestHarmonizedData, Default(false)),
    PROPERTY("Channel0", &TXqSelectorDual::Channel0, &TXqSelectorDual::SetChannel0, Default(0)),
    PROPERTY("Channel1", &TXqSelectorDual::Channel1, &TXqSelectorDual::SetChannel1, Default(0)));

// Writing Selector goes through SetSelector, so an assigned list is copied and converted into
// routes at once.
PUBLISHED(TXqSelectorMatrix, TXqSimpleSourceBase,
    PROPERTY("RequestHarmonizedData", &TXqSelectorMatrix::RequestHarmonizedData,
             &TXqSelectorMatrix::SetRequestHarmonizedData, Default(false)),
    PROPERTY("Selector", &TXqSelectorMatrix::Selector, &TXqSelectorMatrix::SetSelector));

PUBLISHED(TXqAnalyzer, TXqSimpleSourceBase,
    PROPERTY("Compression", &TXqAnalyzer::Compression, &TXqAnalyzer::SetCompression, Default(mcoFirst)));

namespace {
// The constant exists only so that its initializer runs once during static initialization. A
// further component class in this group needs its own line here.
const bool SimpleSourceClassesRegistered = [] {
    RegisterClass(TXqSelectorSingle::StaticClass());
    RegisterClass(TXqSelectorDual::StaticClass());
    RegisterClass(TXqSelectorMatrix::StaticClass());
    RegisterClass(TXqAnalyzer::StaticClass());
    return true;
}();
}  // namespace
