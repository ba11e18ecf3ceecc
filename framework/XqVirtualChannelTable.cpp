/*
 * Computes extra channels from the sample buffers of a measurement source and sends them on behind
 * the source's own. AddChannel records a definition whose inputs are positions in the combined
 * block. SendData builds that block, lets Evaluate fill the added entries through GetVirtualData
 * and hands the result to the source, taking over the caller's buffers on the way. Handles, the
 * sample rate for spectra and the digital bit offset are read from the source while a channel is
 * being added, so the source has to be set first. The spectrum helper keeps one engine and its
 * work vectors between calls and resizes them by block length.
 */
#include "framework/XqVirtualChannelTable.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "framework/XqControlSource.h"
#include "framework/XqMeasureSourceEx.h"
#include "platform/core/classes.h"
#include "platform/core/sysutils.h"
#include "signal/XqVector.h"

namespace {

using Extended = long double;

// The constructor copies these 18 texts by the fixed bounds 0 to 17, so a new entry needs the
// array bounds and the loop there changed as well.
const char* const OperationTexts[] = {"None",
                                      "Sum of two channels",
                                      "Difference of two channels",
                                      "Product of two channels",
                                      "Division of two channels",
                                      "Compression to an average value",
                                      "First value of buffer",
                                      "Last value of buffer",
                                      "Minimum value of buffer",
                                      "Maximum valueof buffer ",
                                      "RMS of buffer",
                                      "Standard deviation of buffer",
                                      "Extend single value",
                                      "FFT",
                                      "Two-point scaling",
                                      "Polynominal linearization",
                                      "Split digital input",
                                      "Invert waveform"};

// A value that matches no case falls out of the switch and is marked as a virtual channel only.
// CountNumberOfChannelType counts by these flags, so one channel can count under several of them.
TXqMSChannelFlags FlagsOf(_TXqVTOperation Operation) {
    switch (Operation) {
        case xqvtNone:
        case xqvtFirst:
        case xqvtLast:
        case xqvtMin:
        case xqvtMax:
        case xqvtRMS:
        case xqvtDev: return {msexSingleValue, msexVirtualChannel};
        case xqvtSum:
        case xqvtSubtract:
        case xqvtProduct:
        case xqvtDivision:
        case xqvtAverage:
        case xqvtExtended:
        case xqvtTwoPoint:
        case xqvtPolyLin:
        case xqvtInverse: return {msexArrayData, msexVirtualChannel};
        case xqvtFFT: return {msexVirtualChannel, msexFFTArrayData};
        case xqvtDigitalSplit: return {msexArrayData, msexVirtualChannel, msexDIGINData};
    }
    return {msexVirtualChannel};
}

// A digital split is left out on purpose: its Input2 is a bit number, not a channel, and
// Computable must not wait for data at that position.
bool TakesTwoInputs(_TXqVTOperation Operation) {
    return Operation == xqvtSum || Operation == xqvtSubtract || Operation == xqvtProduct || Operation == xqvtDivision;
}

// The entry at Index of a block, nullptr outside it.
const TRkDataDouble* EntryAt(const TRkDataDoubleArray& Block, int64_t Index) {
    // The negative test comes before the cast to size_t, which would turn -1 into a huge index.
    if (Index < 0 || Index >= static_cast<int64_t>(Block.size())) return nullptr;
    return &Block[static_cast<size_t>(Index)];
}

// A result that is no finite number could not be computed.
double Checked(double Value) { return std::isfinite(Value) ? Value : NoValue; }

// A new buffer of x's length holding f of each sample; (none, 0) for an input without values.
template <class F>
TRkDataDouble Mapped(const TRkDataDouble& x, F f) {
    // The buffer is newly allocated and belongs to the caller; the input is left as it is.
    if (!HasValues(x)) return {};
    TRkDataDouble result = AllocDataDouble(x.Count);
    for (int32_t i = 0; i < x.Count; ++i) result.Data[i] = f(x.Data[i]);
    return result;
}

// The same for two inputs of one length; (none, 0) unless both have that length of at least 1.
template <class F>
TRkDataDouble Paired(const TRkDataDouble& x, const TRkDataDouble& y, F f) {
    // Inputs of different length give no result at all; the longer one is not cut to fit.
    if (!HasValues(x) || !HasValues(y) || x.Count != y.Count) return {};
    TRkDataDouble result = AllocDataDouble(x.Count);
    for (int32_t i = 0; i < x.Count; ++i) result.Data[i] = f(x.Data[i], y.Data[i]);
    return result;
}

// Count floats of Source from First on as a new buffer; (none, 0) for fewer than one.
TRkDataDouble FloatsToBuffer(const float* Source, int First, int Count) {
    if (Count < 1) return {};
    TRkDataDouble result = AllocDataDouble(Count);
    for (int i = 0; i < Count; ++i) result.Data[i] = Source[First + i];
    return result;
}

// Copies the samples to the start of Target and zeroes the rest.
void Fill(TXqVector& Target, const std::vector<float>& Samples) {
    // Samples beyond the target's length are dropped. Five samples in a vector of eight leave
    // three zeros, which also wipe what an earlier, longer block left there.
    const size_t n = std::min(Samples.size(), static_cast<size_t>(Target.Count));
    std::copy_n(Samples.data(), n, Target.Data);
    std::fill(Target.Data + n, Target.Data + Target.Count, 0.0f);
}

// The smallest d with 2^d >= n, for n >= 1.
int CeilLog2(int n) {
    // For example n = 5 and n = 8 both give 3, and n = 1 gives 0. The shift is done in 64 bits so
    // that n above 2^30 still ends the loop.
    int d = 0;
    while ((int64_t{1} << d) < n) ++d;
    return d;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TQvZmFFT

TQvZmFFT::TQvZmFFT(TObject* Owner)
    : FFFT(New<TXQFFT>(nullptr)), FRealVector(New<TXqVector>(16)), FComplexVector(New<TXqComplexVector>(8)) {}

TQvZmFFT::~TQvZmFFT() = default;

TXqLeakType TQvZmFFT::GetWindow() const { return FFFT->LeakFunction(); }

void TQvZmFFT::SetWindow(TXqLeakType Value) { FFFT->SetLeakType(Value); }

int TQvZmFFT::GetSize() const { return FFFT->Size(); }

// Fills Buffer with Data as floats, reusing its storage between calls. A missing buffer or a
// negative count gives an empty result and true. On false the contents are only partly written and
// must not be used.
bool TQvZmFFT::ConvertToSingle(const TRkDataDouble& Data, std::vector<float>& Buffer) const {
    Buffer.resize(static_cast<size_t>(std::max(Data.Data ? Data.Count : 0, 0)));
    for (size_t i = 0; i < Buffer.size(); ++i) {
        const double v = Data.Data[i];
        // A finite value beyond the float range fails the whole block before the cast is made. NaN
        // and infinities have a float form and pass through.
        if (std::isfinite(v) && std::fabs(v) > FLT_MAX) return false;
        Buffer[i] = static_cast<float>(v);
    }
    return true;
}

// Picks the power of two that holds n samples and makes the engine and both vectors agree on it.
// The qvfftSpec mode packs the samples into a real vector twice the engine's size, so it needs one
// exponent less: n = 1000 gives d = 10, hence exponent 9 there and 10 in the other modes.
void TQvZmFFT::ResizeFFTVector(int n) {
    if (n <= 0) return;
    const int d = CeilLog2(n);
    const int64_t n64 = n;
    const int64_t l = FRealVector->Count;
    const int64_t c = FComplexVector->Count;
    // Vectors are kept only while they are the engine's, which they are not at first: the engine
    // starts at its own size. The engine takes exponents from 1 up; blocks of one or two samples use
    // the smallest size.
    const int64_t size = FFFT->Size();
    if (FSpecType == qvfftSpec) {
        // The vectors are kept while they match the engine and are the tightest fit. A real vector
        // of 1024 with a complex one of 512 serves n from 513 to 1024; 512 samples or fewer call
        // for a smaller pair.
        if (l == 2 * size && c == size && l < 2 * n64 && n64 <= l && c < n64 && n64 <= 2 * c) return;
        FFFT->SetBits(std::max(1, d - 1));
        FRealVector.reset(New<TXqVector>(2 * FFFT->Size()));
    } else {
        if (l == size && c == size && l < 2 * n64 && n64 <= l && c < 2 * n64 && n64 <= c) return;
        FFFT->SetBits(std::max(1, d));
        FRealVector.reset(New<TXqVector>(FFFT->Size()));
    }
    // The size is asked for again after SetBits, so that the vectors follow what the engine really
    // took and not what was requested.
    FComplexVector.reset(New<TXqComplexVector>(FFFT->Size()));
}

// Leaves Data untouched and answers a new buffer owned by the caller, or an empty Result on
// failure. Result is overwritten at the start without freeing, so it must not hold the last
// reference to a buffer.
void TQvZmFFT::DoNewFFTOnChannel(const TRkDataDouble& Data, TRkDataDouble& Result) {
    Result = {};
    // The conversion runs before the resize, so a block that cannot be converted leaves the engine
    // and vectors as they were.
    if (!HasValues(Data) || !ConvertToSingle(Data, FSingles)) return;
    ResizeFFTVector(Data.Count);
    TXqComplexVector& cv = *FComplexVector;
    const int size = FFFT->Size();
    // Vectors the engine cannot take (a size beyond its range, a failed allocation) give nothing.
    if (cv.Count != size) return;
    if (FSpecType == qvfftSpec) {
        TXqVector& rv = *FRealVector;
        if (rv.Count != 2 * size || Data.Count > rv.Count) return;
        Fill(rv, FSingles);
        FFFT->RealFFT(&rv, &cv, false);
        // The first two elements are left out: a complex vector of 512 gives 510 values, elements
        // 2 to 511. ProcessData starts its axis at 2 * x to match.
        Result = FloatsToBuffer(cv.RealPart->Data, 2, cv.Count - 2);
        return;
    }
    if (Data.Count > cv.Count) return;
    Fill(*cv.RealPart, FSingles);
    // The vector is reused, so without this the imaginary parts of the previous transform would
    // enter this one.
    std::fill_n(cv.ImagPart->Data, cv.Count, 0.0f);
    if (FSpecType == qvfftAutocorr) {
        FFFT->AutoCorrelation(&cv);
        Result = FloatsToBuffer(cv.RealPart->Data, 0, cv.Count);
    } else {
        FFFT->PowerSpectrum(&cv);
        // Only the lower half without element 0 is handed out: 1024 elements give 511 values, from
        // element 1 to 511. A vector of two leaves nothing and the result is empty.
        Result = FloatsToBuffer(cv.RealPart->Data, 1, cv.Count / 2 - 1);
    }
}

// Replaces the samples by their transform. The old buffer is freed only once the new one exists,
// so on false Data still owns its original samples.
bool TQvZmFFT::DoFFTOnChannel(TRkDataDouble& Data) {
    TRkDataDouble result;
    try {
        DoNewFFTOnChannel(Data, result);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!result.Data) return false;
    FreeDataDouble(Data);
    Data = result;
    return true;
}

// Transforms a block in place and passes it on with headers whose X range describes the new axis.
// The headers are changed in the FShortdefs copy, so the caller's stay as they were.
void TQvZmFFT::ProcessData(const TRkShortdefs& shortdefs, TRkDataDoubleArray& data) {
    FShortdefs.assign(shortdefs.begin(), shortdefs.end());
    // The axis below is worked out from GetSize before a transform has run, so the engine is first
    // sized for the first channel's block.
    if (!data.empty() && HasValues(data[0])) ResizeFFTVector(data[0].Count);
    const double n = GetSize();
    // With a SampleRate of 1000 and n = 512, x is about 0.977. In qvfftSpec mode that is the
    // spacing of the elements, and the range runs from 1.953 to about 499.02 for elements 2 to
    // 511.
    const double x = SampleRate / n / 2;
    for (size_t i = 0; i < FShortdefs.size(); ++i) {
        TRkShortdef& h = FShortdefs[i];
        if (i >= data.size() || !HasValues(data[i])) {
            h.XStart = 0.0;
            h.XEnd = 0.0;
        } else if (FSpecType == qvfftAutocorr) {
            h.XStart = n / SampleRate * 1e-11;
            h.XEnd = n / SampleRate;
        } else {
            h.XStart = 2 * x;
            h.XEnd = (n - 1) * x;
        }
    }
    // This has to follow the header loop: the transforms replace the buffers tested there and may
    // resize the engine, which would change n.
    for (TRkDataDouble& e : data) DoFFTOnChannel(e);
    if (OnProcessedData) OnProcessedData(FShortdefs, data, TRkDataDoubleArray());
}

// ---------------------------------------------------------------------------------------------
// TXqVirtualChannelTable

TXqVirtualChannelTable::TXqVirtualChannelTable()
    : FOperationList(VarArrayCreate({0, 17}, varOleStr)),
      FSourceWatch(New<TXqEventLink>(this)),
      FFFT(New<TQvZmFFT>(this)) {
    for (int i = 0; i <= 17; ++i) VarArrayPut(FOperationList, Variant::FromOleStr(OperationTexts[i]), {i});
    // When the source is destroyed the pointer is cleared, so a later SendData frees its buffers
    // instead of calling a dead object.
    FSourceWatch->OnSourceDestroyed = [this](TObject*) { FSource = nullptr; };
}

TXqVirtualChannelTable::~TXqVirtualChannelTable() = default;

// Channels already in the table keep the handles they were given; only those added later are
// numbered by the new source.
void TXqVirtualChannelTable::SetXqMeasureSource(TXqMeasureSourceEx* Source) {
    FSource = Source;
    FSourceWatch->SetEventSource(Source);
}

// Answers Null when there is no source or it does not know the name. Callers test for both Null
// and Empty and then use their own default.
Variant TXqVirtualChannelTable::SourceProperty(const std::string& Name) const {
    Variant value = Null();
    TXqPropertyHandle handle = 0;
    if (FSource && FSource->GetPropertyHandle(Name, handle)) FSource->GetPropertyValue(handle, value);
    return value;
}

void TXqVirtualChannelTable::AddChannel(const std::string& OrigName, const std::string& Branch,
                                        const std::string& Name, const std::string& Unit, double Min, double Max,
                                        int32_t Input1, int32_t Input2, TColor Color, _TXqVTOperation Operation,
                                        double ScaleX1, double ScaleX2, double ScaleY1, double ScaleY2,
                                        const std::array<double, 7>& Coefficients, int32_t OperationParam) {
    AddChannel(OrigName, Branch, Name, Unit, Min, Max, Input1, Input2, std::string(), std::string(), Color,
               Operation, ScaleX1, ScaleX2, ScaleY1, ScaleY2, Coefficients, OperationParam);
}

void TXqVirtualChannelTable::AddChannel(const std::string& OrigName, const std::string& Branch,
                                        const std::string& Name, const std::string& Unit, double Min, double Max,
                                        int32_t Input1, int32_t Input2, const std::string& Input1Name,
                                        const std::string& Input2Name, TColor Color, _TXqVTOperation Operation,
                                        double ScaleX1, double ScaleX2, double ScaleY1, double ScaleY2,
                                        const std::array<double, 7>& Coefficients, int32_t OperationParam) {
    auto c = std::make_unique<TXqMSExChannelInformation>();
    c->OrigName = OrigName;
    // Branch "A" and name "Ch1" give "A.Ch1"; without a branch no dot is put in front.
    c->Name = Branch.empty() ? Name : Branch + "." + Name;
    c->Unit = Unit;
    c->Min = Min;
    c->Max = Max;
    c->Operation = Operation;
    c->OperationParam = OperationParam;
    c->Input1 = Input1;
    c->Input1Name = Input1Name;
    c->Input2 = Input2;
    c->Input2Name = Input2Name;
    c->Color = Color;
    c->ScaleX1 = ScaleX1;
    c->ScaleX2 = ScaleX2;
    c->ScaleY1 = ScaleY1;
    c->ScaleY2 = ScaleY2;
    c->Coefficients = Coefficients;
    // Without a source there is nobody to number the channel.
    c->Handle = FSource ? FSource->GetNewChannelHandle() : 0;
    // The rate is read at this moment only. A later change of the source's clock or channel count
    // reaches the spectra when the next FFT channel is added.
    if (Operation == xqvtFFT) GetSourceSettings();
    c->Flags = FlagsOf(Operation);
    // The offset is one member used by the whole table, so the digital split added last decides
    // it. Position 2 gives 8, positions 0, 1 and 3 give 0, and another number keeps the present
    // offset.
    if (Operation == xqvtDigitalSplit) {
        const Variant position = SourceProperty("DIOPositionAD");
        if (VarIsNull(position) || VarIsEmpty(position)) {
            FDigitalOffset = 0;
        } else {
            const int value = position.AsInteger();
            if (value == 2) {
                FDigitalOffset = 8;
            } else if (value == 0 || value == 1 || value == 3) {
                FDigitalOffset = 0;
            }
        }
    }
    // The channel is in the list before OnChange is raised, so a handler that reads the table
    // finds it.
    FChannels.push_back(std::move(c));
    if (OnChange) OnChange(this);
}

// Removes the first channel with this handle. Channels added without a source share handle 0, so
// one call takes out just one of them. An unknown handle answers false and raises no event.
bool TXqVirtualChannelTable::DeleteChannel(uint32_t Handle) {
    auto it = std::find_if(FChannels.begin(), FChannels.end(),
                           [Handle](const std::unique_ptr<TXqMSExChannelInformation>& c) { return c->Handle == Handle; });
    if (it == FChannels.end()) return false;
    FChannels.erase(it);
    if (OnChange) OnChange(this);
    return true;
}

// Unlike AddChannel and DeleteChannel this raises no OnChange.
void TXqVirtualChannelTable::ChannelListClear() { FChannels.clear(); }

// A negative index goes to ListIndexError, while one past the end answers nullptr. The table keeps
// ownership, so the pointer is valid only until the channel is deleted or the list is cleared.
TXqMSExChannelInformation* TXqVirtualChannelTable::GetChannelList(int Index) const {
    if (Index < 0) ListIndexError(Index);
    if (Index >= GetChannelListCount()) return nullptr;
    return FChannels[static_cast<size_t>(Index)].get();
}

int TXqVirtualChannelTable::CountNumberOfChannelType(TXqMSChannelFlag Flag) const {
    return static_cast<int>(std::count_if(FChannels.begin(), FChannels.end(),
                                          [Flag](const auto& c) { return c->Flags.Contains(Flag); }));
}

// The rate per channel is the clock shared among the scanned channels: 100000 with 4 channels
// gives 25000. A property that cannot be read counts as 1.
void TXqVirtualChannelTable::GetSourceSettings() {
    double clock = 1.0;
    int channels = 1;
    const Variant clockValue = SourceProperty("ClockFrequencyReal");
    if (!VarIsNull(clockValue) && !VarIsEmpty(clockValue)) clock = clockValue.AsDouble();
    const Variant channelsValue = SourceProperty("NrOfCGLChannels");
    if (!VarIsNull(channelsValue) && !VarIsEmpty(channelsValue)) channels = channelsValue.AsInteger();
    // An empty channel-gain list would make the rate infinite.
    if (channels <= 0) channels = 1;
    FFFT->SampleRate = clock / channels;
}

// Takes over the buffers of data and timechannel on each path: without a source they are freed
// here, otherwise they go to the source's SendData.
void TXqVirtualChannelTable::SendData(TObject* Sender, const TRkShortdefs& shortdefs, TRkDataDoubleArray& data,
                                      TRkDataDoubleArray& timechannel, double starttime) {
    if (!FSource) {
        FreeDataDoubleArray(data);
        FreeDataDoubleArray(timechannel);
        return;
    }
    if (FChannels.empty()) {
        FSource->SendData(shortdefs, data, timechannel, starttime);
        return;
    }
    const size_t sourceCount = data.size();
    // Source channels keep their positions and the virtual ones follow in table order. With 4
    // source channels the first virtual channel is entry 4, and that is the number by which
    // another channel names it as an input.
    const size_t total = sourceCount + FChannels.size();
    TRkShortdefs headers(total);
    TRkDataDoubleArray block(total);
    for (size_t i = 0; i < sourceCount; ++i) {
        if (i < shortdefs.size()) {
            headers[i] = shortdefs[i];
        } else {
            headers[i].Channel = static_cast<int32_t>(i);
        }
        // Only the reference is copied, so until the release the block and the caller's array name
        // the same buffer.
        block[i] = data[i];
    }
    // From here the buffers travel in the extended block, which the source's SendData frees; on any
    // way out they are freed once and the caller's entries no longer name them.
    struct TRelease {
        TRkDataDoubleArray& Block;
        TRkDataDoubleArray& Data;
        TRkDataDoubleArray& Time;
        ~TRelease() {
            FreeDataDoubleArray(Block);
            std::fill(Data.begin(), Data.end(), TRkDataDouble{});
            FreeDataDoubleArray(Time);
        }
    } release{block, data, timechannel};
    // The release guard already stands here, so if an allocation fails midway, the source buffers
    // and the results stored so far are still freed.
    Evaluate(headers, block, sourceCount);
    FSource->SendData(headers, block, timechannel, starttime);
}

bool TXqVirtualChannelTable::Computable(const TXqMSExChannelInformation& Channel, const TRkDataDoubleArray& Block,
                                        size_t SourceCount, const std::vector<bool>& Computed) const {
    const TRkDataDouble* x = EntryAt(Block, Channel.Input1);
    // An input outside the block can never be met, so such a channel stays pending until Evaluate
    // gives up and its entry remains empty.
    if (!x) return false;
    if (TakesTwoInputs(Channel.Operation)) {
        const TRkDataDouble* y = EntryAt(Block, Channel.Input2);
        return x->Data && y && y->Data;
    }
    if (x->Data) return true;
    // An extend-single-value channel repeats its last value when its input has none; it only waits
    // for an input that is a virtual channel not computed yet.
    if (Channel.Operation != xqvtExtended) return false;
    const auto input = static_cast<size_t>(Channel.Input1);
    // A source channel without data is final and counts as a miss at once. A virtual input must
    // have been computed first, since its empty entry may still be filled in a later pass.
    return input < SourceCount || Computed[input - SourceCount];
}

// Channels may use each other in either direction. If entry 4 needs entry 5 and entry 5 needs
// entry 0, the first pass puts 4 aside and computes 5, and the second computes 4. A result is
// visible at once to channels later in the same pass.
void TXqVirtualChannelTable::Evaluate(TRkShortdefs& Headers, TRkDataDoubleArray& Block, size_t SourceCount) {
    std::vector<int> pending(FChannels.size());
    for (size_t i = 0; i < pending.size(); ++i) pending[i] = static_cast<int>(i);
    std::vector<bool> computed(FChannels.size(), false);
    std::vector<int> next;
    // Each pass computes what its inputs allow; channels that wait on each other stay empty.
    while (!pending.empty()) {
        next.clear();
        for (int index : pending) {
            const TXqMSExChannelInformation& c = *FChannels[static_cast<size_t>(index)];
            if (!Computable(c, Block, SourceCount, computed)) {
                next.push_back(index);
                continue;
            }
            const size_t target = SourceCount + static_cast<size_t>(index);
            int longest = 0;
            TRkDataDouble result;
            GetVirtualData(Headers, Block, result, longest, index);
            Block[target] = result;
            // The header must describe a buffer of the result's length. An extended value is as
            // long as the longest buffer, so it takes that channel's header; the others take the
            // one of their first input.
            const size_t from = c.Operation == xqvtExtended ? static_cast<size_t>(longest) : static_cast<size_t>(c.Input1);
            Headers[target] = Headers[from];
            Headers[target].Channel = static_cast<int32_t>(target);
            // Set even when the result is empty: the channel is not tried again, and an extended
            // channel that depends on it may go on and repeat its last value.
            computed[static_cast<size_t>(index)] = true;
        }
        // A pass that computed nothing cannot be followed by a better one. Without this exit, a
        // missing input or a circle of channels would loop forever.
        if (next.size() == pending.size()) break;
        pending.swap(next);
    }
}

// Computes one channel into a new buffer that the caller must free. A bad index or input leaves
// Result empty. LongestIndex is written only by the extended operation, so the caller has to give
// it a start value.
void TXqVirtualChannelTable::GetVirtualData(const TRkShortdefs& shortdefs, const TRkDataDoubleArray& data,
                                            TRkDataDouble& Result, int& LongestIndex, int Index) {
    Result = {};
    if (Index < 0 || Index >= GetChannelListCount()) return;
    const TXqMSExChannelInformation& c = *FChannels[static_cast<size_t>(Index)];
    const TRkDataDouble* x = EntryAt(data, c.Input1);
    if (!x) return;
    switch (c.Operation) {
        case xqvtNone: Result = DoDuplicate(*x); break;
        case xqvtSum:
        case xqvtSubtract:
        case xqvtProduct:
        case xqvtDivision: {
            const TRkDataDouble* y = EntryAt(data, c.Input2);
            if (!y) return;
            if (c.Operation == xqvtSum) {
                Result = DoAddChannels(*x, *y);
            } else if (c.Operation == xqvtSubtract) {
                Result = DoSubChannels(*x, *y);
            } else if (c.Operation == xqvtProduct) {
                Result = DoChannelProduct(*x, *y);
            } else {
                Result = DoChannelDivision(*x, *y);
            }
            break;
        }
        case xqvtAverage: Result = FCompressor.CompressAverage(*x, 1.0, 0.0); break;
        case xqvtFirst: Result = FCompressor.CompressFirst(*x, 1.0, 0.0); break;
        case xqvtLast: Result = FCompressor.CompressLast(*x, 1.0, 0.0); break;
        case xqvtMin: Result = FCompressor.CompressMin(*x, 1.0, 0.0); break;
        case xqvtMax: Result = FCompressor.CompressMax(*x, 1.0, 0.0); break;
        case xqvtRMS: Result = FCompressor.CompressRMS(*x, 1.0, 0.0); break;
        case xqvtDev: Result = FCompressor.CompressDev(*x, 1.0, 0.0); break;
        case xqvtExtended:
            Result = DoChannelExpand(data, *x, LongestIndex);
            // Three calls in a row without an input value pass silently; the fourth raises the
            // event, and so does each further one until a value arrives.
            if (FMissCounter > 3 && OnExpandMissing) OnExpandMissing(this);
            break;
        case xqvtFFT:
            // A parameter that names no window keeps the current one.
            if (c.OperationParam >= wnRectangle && c.OperationParam <= wnBlackmanHarris92dB &&
                c.OperationParam != FFFT->GetWindow()) {
                // One engine serves the FFT channels of the table, so the window is switched here,
                // before the transform, whenever this channel names a different one.
                FFFT->SetWindow(static_cast<TXqLeakType>(c.OperationParam));
            }
            FFFT->DoNewFFTOnChannel(*x, Result);
            break;
        case xqvtTwoPoint: Result = DoTwoPointScaling(*x, c); break;
        case xqvtPolyLin: Result = DoPolyLin(*x, c.Coefficients); break;
        case xqvtDigitalSplit: Result = DoSplitChannels(*x, c); break;
        case xqvtInverse: Result = DoChannelInversion(*x); break;
    }
}

// A real copy is needed because the entries of the block are freed one by one; a shared pointer
// would be freed twice.
TRkDataDouble TXqVirtualChannelTable::DoDuplicate(const TRkDataDouble& x) const {
    if (!HasValues(x)) return {};
    TRkDataDouble result = AllocDataDouble(x.Count);
    std::memcpy(result.Data, x.Data, static_cast<size_t>(x.Count) * sizeof(double));
    return result;
}

TRkDataDouble TXqVirtualChannelTable::DoAddChannels(const TRkDataDouble& x, const TRkDataDouble& y) const {
    return Paired(x, y, [](double a, double b) { return Checked(a + b); });
}

TRkDataDouble TXqVirtualChannelTable::DoSubChannels(const TRkDataDouble& x, const TRkDataDouble& y) const {
    return Paired(x, y, [](double a, double b) { return Checked(a - b); });
}

TRkDataDouble TXqVirtualChannelTable::DoChannelProduct(const TRkDataDouble& x, const TRkDataDouble& y) const {
    return Paired(x, y, [](double a, double b) { return Checked(a * b); });
}

// A divisor of zero gives NoValue without dividing; an overflow such as 1e308 / 1e-10 is caught by
// Checked.
TRkDataDouble TXqVirtualChannelTable::DoChannelDivision(const TRkDataDouble& x, const TRkDataDouble& y) const {
    return Paired(x, y, [](double a, double b) { return b == 0.0 ? NoValue : Checked(a / b); });
}

// Spreads one value over the longest buffer of the block, so that it can be combined with it
// sample by sample. Only the first sample of x is used. The value and the miss counter are members
// of the table, kept from block to block.
TRkDataDouble TXqVirtualChannelTable::DoChannelExpand(const TRkDataDoubleArray& data, const TRkDataDouble& x,
                                                      int& LongestIndex) {
    int32_t length = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        // The strict comparison keeps the first of equally long buffers: lengths 1, 500 and 500
        // give LongestIndex 1.
        if (data[i].Data && data[i].Count > length) {
            length = data[i].Count;
            LongestIndex = static_cast<int>(i);
        }
    }
    if (HasValues(x)) {
        FExpandValue = x.Data[0];
        FMissCounter = 0;
    } else if (FMissCounter < std::numeric_limits<int32_t>::max()) {
        ++FMissCounter;
    }
    if (length == 0) return {};
    TRkDataDouble result = AllocDataDouble(length);
    std::fill_n(result.Data, length, FExpandValue);
    return result;
}

// The line through (ScaleX1, ScaleY1) and (ScaleX2, ScaleY2). Points (1, 0) and (5, 100) give a =
// 25 and b = -25, so 3 becomes 50. Equal X values would divide by zero; then the slope is 1 and
// only the offset ScaleY1 - ScaleX1 is applied.
TRkDataDouble TXqVirtualChannelTable::DoTwoPointScaling(const TRkDataDouble& x,
                                                        const TXqMSExChannelInformation& Info) const {
    const double a =
        Info.ScaleX2 == Info.ScaleX1 ? 1.0 : (Info.ScaleY2 - Info.ScaleY1) / (Info.ScaleX2 - Info.ScaleX1);
    const double b = Info.ScaleY1 - Info.ScaleX1 * a;
    return Mapped(x, [a, b](double v) { return Checked(a * v + b); });
}

TRkDataDouble TXqVirtualChannelTable::DoPolyLin(const TRkDataDouble& x, const std::array<double, 7>& p) const {
    return Mapped(x, [&p](double v) {
        const Extended e = v;
        Extended sum = p[6];
        // Runs from the highest coefficient down, so no powers are needed. With p[0] = 1, p[1] =
        // 2, p[2] = 3, the rest 0 and a value of 2, the sum goes 3, 8, 17.
        for (int k = 5; k >= 0; --k) sum = sum * e + p[static_cast<size_t>(k)];
        // What does not fit a Double (an overflow, an invalid operation) could not be computed.
        return std::fabs(sum) <= static_cast<Extended>(DBL_MAX) ? static_cast<double>(sum) : NoValue;
    });
}

// Turns each sample back into its converter code and answers one bit of it as 0.0 or 1.0. With
// coefficients -4, 4 and 3 and OperationParam 0 there are 8 codes of step 1, so a sample of 1 is
// code 5, with bits 0 and 2 set. Another OperationParam counts from 0 with step 4 / 8, which makes
// the same sample code 2.
TRkDataDouble TXqVirtualChannelTable::DoSplitChannels(const TRkDataDouble& x,
                                                      const TXqMSExChannelInformation& Info) const {
    if (!HasValues(x)) return {};
    TRkDataDouble result = AllocDataDouble(x.Count);  // every bit 0.0 until shown set
    const double p0 = Info.Coefficients[0];
    const double p1 = Info.Coefficients[1];
    const double p2 = Info.Coefficients[2];
    // Written as a negated comparison so that NaN is turned away too; what passes fits an int
    // after Trunc.
    if (!(std::fabs(p2) < 2147483648.0)) return result;
    const double codes = std::ldexp(1.0, static_cast<int>(Trunc(p2)));
    // A strongly negative exponent underflows to 0, which would be a division by zero below. A
    // very large one gives infinity and is stopped by the step test.
    if (codes == 0.0) return result;
    const double step = Info.OperationParam == 0 ? (p1 - p0) / codes : p1 / codes;
    const double base = Info.OperationParam == 0 ? p0 : 0.0;
    if (step == 0.0 || !std::isfinite(step)) return result;
    // The sum is made in 64 bits, so a large Input2 cannot overflow when the offset is added.
    const unsigned bit = DigitalSplitBit(int64_t{FDigitalOffset} + Info.Input2);
    constexpr double Int64Limit = 9223372036854775808.0;  // 2^63
    for (int32_t i = 0; i < x.Count; ++i) {
        const double code = (x.Data[i] - base) / step;
        // NaN and codes outside the 64-bit range cannot be converted to an integer, so these
        // samples keep 0.0.
        if (!(code >= -Int64Limit && code < Int64Limit)) continue;
        // Negative codes keep their two's complement pattern through the unsigned casts: code -1
        // has its low 32 bits set.
        const auto low = static_cast<uint32_t>(static_cast<uint64_t>(Round(code)));
        if ((low >> bit) & 1u) result.Data[i] = 1.0;
    }
    return result;
}

// Changing the sign of a finite value cannot overflow, so the result needs no Checked.
TRkDataDouble TXqVirtualChannelTable::DoChannelInversion(const TRkDataDouble& x) const {
    return Mapped(x, [](double v) { return -v; });
}
