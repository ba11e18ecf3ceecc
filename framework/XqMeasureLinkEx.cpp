/*
 * Connects receivers to a measuring source and hands each one the part of the data it asked for. A
 * link attaches through the source's own add and remove calls, after a check that the receiver
 * does not already feed that source. A settings change looks the chosen channels up again by name
 * before the receiver is told, because their numbers may have moved. A data block then goes on
 * whole, cut down to the selected channels, or reduced to a single value by the compressor. The
 * channel choice must therefore be up to date before blocks arrive, since NewData works from
 * stored indexes and never looks at names.
 */
#include "framework/XqMeasureLinkEx.h"

#include <cmath>
#include <set>
#include <utility>

#include "framework/XqMeasureSourceEx.h"

namespace {
// The constructor of TXqMeasureLinkSingleEx copies these by position with fixed bounds 0 to 6, so
// adding or removing a text means changing those bounds too.
const char* const CompressionMethodTexts[] = {"First value", "Last value", "Average", "Minimum",
                                              "Maximum", "RMS", "Standard deviation"};

// An element of a selection as a channel index; false for what is no number or does not fit.
bool ElementAsIndex(const Variant& Element, int& Index) {
    // A failed conversion is an expected case here: callers skip such an element instead of giving
    // up the whole selection.
    try {
        Index = Element.AsInteger();
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// Whether Element stands for exactly the index i (as a variant comparison would find).
bool ElementEquals(const Variant& Element, int i) {
    // Compared as floating point, so 2.0 selects channel 2 while 2.5 selects none; converting to
    // an integer first could let a fraction pass as a channel.
    try {
        return Element.AsDouble() == static_cast<double>(i);
    } catch (const Exception&) {
        return false;
    }
}

// Copies a one-dimensional variant array into a vector counted from 0, whatever the array's own
// lower bound. Anything that is not an array, such as Null, gives an empty vector, which callers
// treat as an empty selection.
std::vector<Variant> ArrayElements(const Variant& Value) {
    std::vector<Variant> elements;
    if (!VarIsArray(Value)) return elements;
    for (int i = VarArrayLowBound(Value, 1); i <= VarArrayHighBound(Value, 1); ++i) {
        elements.push_back(VarArrayGet(Value, {i}));
    }
    return elements;
}

// The caller owns the allocated buffer and has to release it with FreeDataDouble, as the single
// link does through TValueRelease.
TRkDataDouble OneValue(double Value) {
    TRkDataDouble result = AllocDataDouble(1);
    result.Data[0] = Value;
    return result;
}

// Sums in extended precision, in index order.
long double SumOf(const TRkDataDouble& Data) {
    long double sum = 0.0L;
    for (int32_t i = 0; i < Data.Count; ++i) sum += Data.Data[i];
    return sum;
}

long double SumOfSquares(const TRkDataDouble& Data) {
    long double sum = 0.0L;
    for (int32_t i = 0; i < Data.Count; ++i) {
        // Widened before the multiplication, so that where long double is larger than double the
        // square is not rounded to double first.
        const long double x = Data.Data[i];
        sum += x * x;
    }
    return sum;
}

// Frees a one-value result however the receiver leaves.
struct TValueRelease {
    // A reference, so the guarded value must be declared before the guard and outlive it.
    TRkDataDouble& Value;
    ~TValueRelease() { FreeDataDouble(Value); }
};
}  // namespace

// ---------------------------------------------------------------------------------------------
// TXqMeasureLinkEx

TXqMeasureLinkEx::TXqMeasureLinkEx(TObject* AOwner) : FOwner(AOwner) {}

TXqMeasureLinkEx::~TXqMeasureLinkEx() {
    // The source lists its links, so without this it would go on reaching a destroyed one.
    if (FSource) FSource->MeasureLinkExRemove(this);
}

// The old source is left before the new one is checked, so a refused source leaves the link
// detached, not back on its former source. FSource is not assigned here; the link only calls the
// remove and add operations of the sources.
void TXqMeasureLinkEx::SetXqMeasureSourceEx(TXqMeasureSourceEx* New) {
    if (New == FSource) return;
    if (FSource) FSource->MeasureLinkExRemove(this);
    if (!New) return;
    // A receiver fed by itself, directly or through any other sources, would loop without end.
    if (!SourceChain(FOwner, New).empty()) return;
    New->MeasureLinkExAdd(this);
}

// Walks from Receiver along everything it feeds, looking for Source. The result is the path with
// both ends included, or empty when Source is not reached or Receiver is no source itself. A
// receiver that is Source gives a path of one element, so linking a source directly to itself is
// refused as well.
std::vector<const TXqMeasureSourceEx*> SourceChain(const TObject* Receiver, const TXqMeasureSourceEx* Source) {
    const auto* from = dynamic_cast<const TXqMeasureSourceEx*>(Receiver);
    if (!from || !Source) return {};
    // Breadth first, each source once, so that a cycle formed some other way cannot keep the walk
    // going; each reached source keeps the position of the one it was reached from.
    std::vector<std::pair<const TXqMeasureSourceEx*, size_t>> reached{{from, 0}};
    std::set<const TXqMeasureSourceEx*> seen{from};
    // The vector grows inside the loop, hence the index instead of iterators, which emplace_back
    // could invalidate.
    for (size_t i = 0; i < reached.size(); ++i) {
        const TXqMeasureSourceEx* at = reached[i].first;
        if (at == Source) {
            std::vector<const TXqMeasureSourceEx*> chain{at};
            // Position 0 is the receiver and ends the walk back. With reached = {A,0}, {B,0},
            // {C,1} and C found at i = 2, the loop adds B, then A; the reversal below returns A,
            // B, C.
            for (size_t k = i; k != 0; k = reached[k].second) chain.push_back(reached[reached[k].second].first);
            return std::vector<const TXqMeasureSourceEx*>(chain.rbegin(), chain.rend());
        }
        for (int l = 0; l < at->LinkCount(); ++l) {
            // Owners that are not sources feed nothing further, so the cast ends the search there.
            const auto* next = dynamic_cast<const TXqMeasureSourceEx*>(at->Links(l)->Owner());
            if (next && seen.insert(next).second) reached.emplace_back(next, i);
        }
    }
    return {};
}

void TXqMeasureLinkEx::NewData(const TRkShortdefs& shortdefs, const TRkDataDoubleArray& data,
                               const TRkDataDoubleArray& timechannel, double starttime) {
    // Enabled holds back data only; UpdateSettingsEx still reports while it is off, so the
    // receiver's settings stay current.
    if (OnNewData && FSource && Enabled) OnNewData(this, shortdefs, data, timechannel, starttime);
}

void TXqMeasureLinkEx::UpdateSettingsEx() {
    if (OnUpdateSettings && FSource) OnUpdateSettings(this);
}

TXqMSExChannelInformation* TXqMeasureLinkEx::GetChannelList(int Index) const {
    return FSource && Index >= 0 ? FSource->GetChannelList(Index) : nullptr;
}

int TXqMeasureLinkEx::GetChannelListCount() const { return FSource ? FSource->GetChannelListCount() : 0; }

// Returns the first exact match in the source's own numbering, or -1. An empty name would match a
// kept place, which is why both callers in this code test for an empty name first.
int TXqMeasureLinkEx::OrigNameToChannel(const std::string& Name) const {
    if (!FSource) return -1;
    for (int i = 0; i < FSource->GetChannelListCount(); ++i) {
        const TXqMSExChannelInformation* info = FSource->GetChannelList(i);
        if (info && info->OrigName == Name) return i;
    }
    return -1;
}

// A kept place is an existing channel entry whose original name is empty; an index out of range or
// an entry without information does not count.
bool TXqMeasureLinkEx::IsKeptPlace(int Index) const {
    if (!FSource || Index < 0 || Index >= FSource->GetChannelListCount()) return false;
    const TXqMSExChannelInformation* info = FSource->GetChannelList(Index);
    return info && info->OrigName.empty();
}

// ---------------------------------------------------------------------------------------------
// TXqMeasureLinkSelectEx

TXqMeasureLinkSelectEx::TXqMeasureLinkSelectEx(TObject* AOwner) : TXqMeasureLinkEx(AOwner) {}

// Stores the selection and remembers the name of each chosen channel for later settings changes. A
// value that is no array leaves the remembered names alone. Names are kept by position, so an
// element that is no number leaves an empty name in its slot and does not shift the others.
void TXqMeasureLinkSelectEx::SetChannels(const Variant& Value) {
    FSelectedChannels = Value;
    if (VarIsArray(Value)) {
        const std::vector<Variant> elements = ArrayElements(Value);
        const size_t n = std::min(elements.size(), static_cast<size_t>(TXqMeasureLinkEx::GetChannelListCount()));
        FChannelNames.assign(n, std::string());
        for (size_t k = 0; k < n; ++k) {
            int index = -1;
            if (!ElementAsIndex(elements[k], index)) continue;
            // The base version is named explicitly because this class's GetChannelList takes a
            // position within the selection, while the elements here are channel numbers of the
            // source.
            if (const TXqMSExChannelInformation* info = TXqMeasureLinkEx::GetChannelList(index)) {
                FChannelNames[k] = info->OrigName;
            }
        }
    }
    UpdateSelectMask();
}

void TXqMeasureLinkSelectEx::SetXqMeasureSourceEx(TXqMeasureSourceEx* New) {
    TXqMeasureLinkEx::SetXqMeasureSourceEx(New);
    // The mask is sized by the source's channel count, so it can only be built after the base has
    // attached the link.
    if (New) UpdateSelectMask();
}

// Turns the selection into a mask and a list of indexes in ascending order. With 4 channels and
// the selection {3, 1, 1, 9}, the mask marks 1 and 3, the list starts 1, 3 and FSelectedCount is
// 2: duplicates count once and numbers beyond the source are dropped. The list keeps the full
// channel count as its length, so only the first FSelectedCount entries are meaningful.
void TXqMeasureLinkSelectEx::UpdateSelectMask() {
    FSelectedCount = 0;
    const int count = TXqMeasureLinkEx::GetChannelListCount();
    FSelectMask.assign(static_cast<size_t>(count), false);
    FSelectedIndexes.assign(static_cast<size_t>(count), 0);
    const std::vector<Variant> elements = ArrayElements(FSelectedChannels);
    for (int i = 0; i < count; ++i) {
        for (const Variant& e : elements) {
            if (ElementEquals(e, i)) {
                FSelectMask[static_cast<size_t>(i)] = true;
                FSelectedIndexes[static_cast<size_t>(FSelectedCount++)] = i;
                break;
            }
        }
    }
}

// Finds the chosen channels again after the source changed. If "A" and "B" were 0 and 1 and the
// source now offers B, X, A, the collected indexes are 2 and 0. An entry without a name falls back
// to its stored number, and a name no longer found is dropped unless its place is kept.
void TXqMeasureLinkSelectEx::UpdateSettingsEx() {
    const std::vector<Variant> elements = ArrayElements(FSelectedChannels);
    std::vector<int> collected;
    for (size_t i = 0; i < FChannelNames.size(); ++i) {
        int index = -1;
        if (!FChannelNames[i].empty()) {
            index = OrigNameToChannel(FChannelNames[i]);
            // A source that keeps the place of a channel it lacks, without a description (a selector
            // whose own source lost the channel), keeps it chosen there, as a choice made while it
            // lacked it is kept; the name finds it again once it is back.
            int place = -1;
            if (index == -1 && i < elements.size() && ElementAsIndex(elements[i], place) && IsKeptPlace(place))
                index = place;
        } else if (i >= elements.size() || !ElementAsIndex(elements[i], index)) {
            continue;
        }
        if (index != -1) collected.push_back(index);
    }
    if (collected.empty()) {
        // Null is no array, so SetChannels empties the mask but keeps the names, and a later
        // settings change can still find the channels when they return.
        SetChannels(Null());
    } else {
        Variant selection = VarArrayCreate({0, static_cast<int>(collected.size()) - 1}, varInteger);
        for (size_t i = 0; i < collected.size(); ++i) VarArrayPut(selection, collected[i], {static_cast<int>(i)});
        FSelectedChannels = selection;
    }
    // Called last, so that the receiver's handler already sees the new selection.
    TXqMeasureLinkEx::UpdateSettingsEx();
}

// Builds a block holding just the selected channels, in ascending channel order. With channels 1
// and 3 selected, position 0 carries channel 1 and position 1 carries channel 3; GetMSChannelIndex
// translates a position back. The time channel is passed on unchanged.
void TXqMeasureLinkSelectEx::NewData(const TRkShortdefs& shortdefs, const TRkDataDoubleArray& data,
                                     const TRkDataDoubleArray& timechannel, double starttime) {
    if (!ReceiveEnabled || FSelectedCount == 0) return;
    const auto n = static_cast<size_t>(FSelectedCount);
    FBlockHeaders.resize(n);
    FBlockData.resize(n);
    for (size_t j = 0; j < n; ++j) {
        const int32_t k = FSelectedIndexes[j];
        const auto uk = static_cast<size_t>(k);
        if (uk < shortdefs.size()) {
            FBlockHeaders[j] = shortdefs[uk];
        } else {
            // A selected channel the block lacks still takes its position, with a default header
            // and empty data, so positions keep matching the selection.
            FBlockHeaders[j] = TRkShortdef{};
            FBlockHeaders[j].Channel = k;
        }
        FBlockData[j] = uk < data.size() ? data[uk] : TRkDataDouble{};
    }
    if (OnNewSelectedData && Source()) OnNewSelectedData(this, FBlockHeaders, FBlockData, timechannel, starttime);
}

TXqMSExChannelInformation* TXqMeasureLinkSelectEx::GetChannelList(int Index) const {
    if (!Source() || Index < 0 || static_cast<size_t>(Index) >= FSelectedIndexes.size()) return nullptr;
    return Source()->GetChannelList(FSelectedIndexes[static_cast<size_t>(Index)]);
}

// Bounded by FSelectedCount, not by the list's length, because the entries after the selected ones
// are only filler zeros.
int TXqMeasureLinkSelectEx::GetMSChannelIndex(int n) const {
    if (n < 0 || n >= FSelectedCount) return -1;
    return FSelectedIndexes[static_cast<size_t>(n)];
}

// ---------------------------------------------------------------------------------------------
// TXqRkCompressorEx

TRkDataDouble TXqRkCompressorEx::CompressFirst(const TRkDataDouble& Data, double Factor, double Offset) const {
    // An empty result means there is nothing to report, and the single link then makes no call;
    // the other methods do the same for an empty buffer.
    if (!HasValues(Data)) return {};
    return OneValue(Data.Data[0] * Factor + Offset);
}

TRkDataDouble TXqRkCompressorEx::CompressLast(const TRkDataDouble& Data, double Factor, double Offset) const {
    if (!HasValues(Data)) return {};
    return OneValue(Data.Data[Data.Count - 1] * Factor + Offset);
}

TRkDataDouble TXqRkCompressorEx::CompressAverage(const TRkDataDouble& Data, double Factor, double Offset) const {
    if (!HasValues(Data)) return {};
    return OneValue(static_cast<double>(SumOf(Data) / Data.Count) * Factor + Offset);
}

TRkDataDouble TXqRkCompressorEx::CompressMin(const TRkDataDouble& Data, double Factor, double Offset) const {
    if (!HasValues(Data)) return {};
    double m = Data.Data[0];
    for (int32_t i = 1; i < Data.Count; ++i) m = std::min(m, Data.Data[i]);
    // Scaling follows the search, so a negative Factor gives the scaled minimum, not the minimum
    // of the scaled values: {1, 3} with Factor -1 gives -1.
    return OneValue(Offset + Factor * m);
}

TRkDataDouble TXqRkCompressorEx::CompressMax(const TRkDataDouble& Data, double Factor, double Offset) const {
    if (!HasValues(Data)) return {};
    double m = Data.Data[0];
    for (int32_t i = 1; i < Data.Count; ++i) m = std::max(m, Data.Data[i]);
    return OneValue(Offset + Factor * m);
}

TRkDataDouble TXqRkCompressorEx::CompressRMS(const TRkDataDouble& Data, double Factor, double Offset) const {
    if (!HasValues(Data)) return {};
    // The root is taken before scaling: {3, 4} gives the root of 25 / 2, about 3.54, and Factor
    // and Offset apply to that.
    return OneValue(static_cast<double>(std::sqrt(SumOfSquares(Data) / Data.Count)) * Factor + Offset);
}

// Sample standard deviation from the two sums, dividing by Count - 1; Factor and Offset are
// ignored. For {2, 4, 6} the sums are 12 and 56, so the variance is (56 - 144 / 3) / 2 = 4 and the
// result 2.
TRkDataDouble TXqRkCompressorEx::CompressDev(const TRkDataDouble& Data, double, double) const {
    if (!HasValues(Data)) return {};
    // One value has no spread, and the division by Count - 1 below would be by zero.
    if (Data.Count == 1) return OneValue(NoValue);
    const long double sum = SumOf(Data);
    long double variance = (SumOfSquares(Data) - sum * sum / Data.Count) / (Data.Count - 1);
    // Rounding can leave a near-constant buffer slightly below zero.
    if (!(variance > 0.0L)) variance = 0.0L;
    return OneValue(static_cast<double>(std::sqrt(variance)));
}

// ---------------------------------------------------------------------------------------------
// TXqMeasureLinkSingleEx

TXqMeasureLinkSingleEx::TXqMeasureLinkSingleEx(TObject* AOwner)
    : TXqMeasureLinkEx(AOwner), FCompressionList(VarArrayCreate({0, 6}, varOleStr)) {
    for (int i = 0; i <= 6; ++i) VarArrayPut(FCompressionList, Variant::FromOleStr(CompressionMethodTexts[i]), {i});
}

void TXqMeasureLinkSingleEx::SetChannel(int n) {
    FChannel = n;
    // A negative channel stops the data but leaves the remembered name as it was.
    if (n < 0) return;
    const TXqMSExChannelInformation* info = TXqMeasureLinkEx::GetChannelList(n);
    FChannelName = info ? info->OrigName : std::string();
}

void TXqMeasureLinkSingleEx::UpdateSettingsEx() {
    const int index = FChannelName.empty() ? FChannel : OrigNameToChannel(FChannelName);
    // A name that is not found gives -1 and leaves both channel and name untouched, so a later
    // settings change can look for it again.
    if (index != -1) SetChannel(index);
    TXqMeasureLinkEx::UpdateSettingsEx();
}

// Reduces the chosen channel's samples to one value and reports it with a time offset. For samples
// {5, 7, 9} at times {0.0, 0.1, 0.2}, the last-value method reports 9 at 0.2, while the minimum
// reports 5 at 0.0, the start of the block. Without time values the offset is 0.
void TXqMeasureLinkSingleEx::NewData(const TRkShortdefs& shortdefs, const TRkDataDoubleArray& data,
                                     const TRkDataDoubleArray& timechannel, double starttime) {
    if (!ReceiveEnabled || shortdefs.empty() || data.empty() || FChannel < 0) return;
    const auto channel = static_cast<size_t>(FChannel);
    if (channel >= shortdefs.size() || channel >= data.size()) return;
    const TRkDataDouble& x = data[channel];
    const bool hasTime = !timechannel.empty() && HasValues(timechannel[0]);
    const double firstTime = hasTime ? timechannel[0].Data[0] : 0.0;
    const double lastTime = hasTime ? timechannel[0].Data[timechannel[0].Count - 1] : 0.0;
    TRkDataDouble value;
    double timeOffset = firstTime;
    switch (CompressionMethod) {
        case rkcompFirst: value = Compressor.CompressFirst(x, 1.0, 0.0); break;
        case rkcompLast:
            value = Compressor.CompressLast(x, 1.0, 0.0);
            timeOffset = lastTime;
            break;
        case rkcompAverage: value = Compressor.CompressAverage(x, 1.0, 0.0); break;
        case rkcompMin: value = Compressor.CompressMin(x, 1.0, 0.0); break;
        case rkcompMax: value = Compressor.CompressMax(x, 1.0, 0.0); break;
        case rkcompRMS: value = Compressor.CompressRMS(x, 1.0, 0.0); break;
        case rkcompSDev: value = Compressor.CompressDev(x, 1.0, 0.0); break;
        default:
            // An unknown method still reports, with NoValue, so the receiver gets a call for the
            // block.
            value = OneValue(NoValue);
            timeOffset = 0.0;
            break;
    }
    // The compressor returned nothing for an empty channel; the value must not be read then.
    if (!value.Data) return;
    const TValueRelease release{value};
    if (OnNewSingleData && Source()) OnNewSingleData(this, shortdefs, value.Data[0], timeOffset, starttime);
}
