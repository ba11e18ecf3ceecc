/*
 * Filters one measurement channel sample by sample with an IIR cascade, an FIR, a first-order RC
 * low-pass or high-pass, or a state-variable filter. The shared base derives the sample rate from
 * its source's settings and, for each block, copies channel 0 into its own buffer, runs
 * FilterArray over it and sends the result on. CalcParameters turns frequencies into coefficients,
 * while the history of past samples is separate state that carries over from block to block until
 * Reset, which is called when a run starts. The FIR filter holds its coefficients both as numbers
 * and as texts, and Loaded brings the two into line after streaming.
 */
#include "signal/xqFilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/classes.h"
#include "platform/core/sysutils.h"
#include "platform/stream/filer.h"
#include "platform/stream/typinfo.h"

namespace {

using Extended = long double;
constexpr Extended Pi = std::numbers::pi_v<Extended>;

const char* const FirRangeMessage = "FIRFilter: The number of coefficients must amount to between 1 and 512";

// While a stream is loaded a coefficient text may come in the other decimal notation; failing that
// it counts as 0 rather than losing the filter.
float TolerantStrToFloat(const std::string& text) {
    double value = 0;
    if (TryStrToFloat(text, value)) {
        return static_cast<float>(value);
    }
    // The second attempt works on a copy, so the global settings stay as they are. With '.' as the
    // current separator, "0,5" fails above and is read as 0.5 here.
    TFormatSettings other = FormatSettings;
    other.DecimalSeparator = FormatSettings.DecimalSeparator == '.' ? ',' : '.';
    if (TryStrToFloat(text, value, other)) {
        return static_cast<float>(value);
    }
    return 0.0f;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TXqMLSFilterBase

TXqMLSFilterBase::TXqMLSFilterBase(TComponent* AOwner) : TXqMLSBase(AOwner) {
    SetInputLink(new TXqMeasureLinkSingleChannel(this), true);
}

TXqMLSFilterBase::~TXqMLSFilterBase() = default;

// Common path of the frequency setters: Field is the member to change. The test is written as
// !(Value > 0) so that a NaN is refused along with zero and negative values, which keeps the
// divisions by the sample rate in the CalcParameters methods defined.
void TXqMLSFilterBase::SetFrequency(float& Field, float Value) {
    if (Value == Field || !(Value > 0)) {
        return;
    }
    Field = Value;
    CalcParameters();
}

void TXqMLSFilterBase::SetSampleFrequency(float Value) { SetFrequency(FSampleFrequency, Value); }

void TXqMLSFilterBase::SetCutoffFrequency(float Value) { SetFrequency(FCutoffFrequency, Value); }

void TXqMLSFilterBase::Loaded() {
    TXqMLSBase::Loaded();
    CalcParameters();
}

// Only channel 0 is filtered, so any positive channel count is reported as one; a source with no
// channels still shows none.
void TXqMLSFilterBase::GetSettings(TXqMeasureSourceSettings& Settings) {
    if (InputSettings(Settings) && Settings.ChannelCount > 0) {
        Settings.ChannelCount = 1;
    }
}

void TXqMLSFilterBase::MLSOnUpdateSettings(TObject* Sender) {
    TXqMeasureSourceSettings settings;
    if (!ValidInputSettings(settings)) {
        return;
    }
    FCapabilities = GetXqMeasureSource()->Capabilities();
    if (!FCapabilities.Contains(mscContinuous) || !FCapabilities.Contains(mscSingleChannel)) {
        RefuseInput("Filter: Component needs continuous operation and one channel.");
    }
    // The rate is samples per block over the span of the block: 1024 samples over 0.5 give 2048.
    // Going through the setter recomputes the coefficients only when the rate has changed.
    SetSampleFrequency(static_cast<float>(InputBlockLength(settings) / settings.XSpan));
    UpdateLinks();
}

// The history is cleared before the state is passed on, so the first block of a new run is not
// coloured by samples of the previous one.
void TXqMLSFilterBase::MLSOnChangedState(TObject* Sender, TXqMeasureSourceState State) {
    if (State == mssRun) {
        Reset();
    }
    SendState(State);
}

// The outgoing channel 0 is the filter's buffer with the incoming count, limited to what the buffer
// holds, so that a block with an empty channel 0 never hands on more samples than exist.
void TXqMLSFilterBase::MLSOnNewData(TObject* Sender, TXqDescArraySingle& Data) {
    const TXqChannelData& in = Data.ChannelData[0];
    if (in.HasSamples()) {
        // The buffer grows but never shrinks, so its size can exceed the current block and the
        // count has to travel separately. Filtering happens in this copy because FilterArray
        // overwrites its data and the source's samples must stay untouched.
        if (FBuffer.size() < static_cast<size_t>(in.Count)) {
            FBuffer.resize(static_cast<size_t>(in.Count));
        }
        std::copy_n(in.Data, in.Count, FBuffer.data());
        FilterArray(FBuffer.data(), in.Count);
    }
    const TXqChannelData filtered{FBuffer.empty() ? nullptr : FBuffer.data(),
                                  std::clamp(in.Count, 0, static_cast<int>(FBuffer.size()))};
    SendChannels(Data, filtered, {});
}

// ---------------------------------------------------------------------------------------------
// TXqIIRFilter

TXqIIRFilter::TXqIIRFilter(TComponent* AOwner) : TXqMLSFilterBase(AOwner) { CalcParameters(); }

void TXqIIRFilter::SetCutoffHighFrequency(float Value) { SetFrequency(FCutoffHighFrequency, Value); }

void TXqIIRFilter::SetFilterOutput(TXqIirFilterOutput Value) {
    FFilterOutput = Value;
    CalcParameters();
}

// Sections come in pairs of poles, so an odd order is rounded down: 5 becomes 4, giving two
// sections. Values outside 2..MaxOrder are ignored.
void TXqIIRFilter::SetOrder(int Value) {
    if (Value == FOrder || Value < 2 || Value > MaxOrder) {
        return;
    }
    FOrder = Value & ~1;
    FSections = FOrder / 2;
    CalcParameters();
}

// Cut-offs at or above half the sample rate would make the bilinear mapping tan(π·f/fs) negative or
// huge and the filter unstable, so the computation takes them at 0.499·fs at most.
void TXqIIRFilter::CalcParameters() {
    // Each section k takes one conjugate pole pair of a Butterworth prototype of order 2m. The
    // angle theta lies between π/2 and π, so ck is negative and the poles are in the stable
    // half-plane; for m = 1 theta is 3π/4 and ck is about −0.707. Rows start at 1 because row 0 of
    // FState is the input of the cascade.
    const Extended fs = FSampleFrequency;
    const Extended fc = std::min<Extended>(FCutoffFrequency, 0.499L * fs);
    const Extended fh = std::min<Extended>(FCutoffHighFrequency, 0.499L * fs);
    const int m = FSections;
    for (int k = 1; k <= m; ++k) {
        const Extended theta = Pi * (2 * (m + k) - 1) / (4 * m);
        const Extended ck = static_cast<float>(std::cos(theta));
        TRow& c = FCoeff[static_cast<size_t>(k)];
        c.fill(0);
        if (FFilterOutput == iirBandPass) {
            // Replacing s by (s² + o1·o2)/(b·s) turns each second-order prototype section into a
            // fourth-order one, hence five coefficients. The values b, cc, e, f and d build the
            // denominator s⁴ + cc·s³ + e·s² + f·s + d, and g is its value at s = 1, which
            // normalizes the recursion so that the current output has factor 1.
            const Extended o1 = static_cast<float>(std::tan(Pi * fc / fs));
            const Extended o2 = static_cast<float>(std::tan(Pi * fh / fs));
            const Extended b = o2 - o1;
            const Extended e = b * b + 2 * o1 * o2;
            const Extended d = o1 * o1 * o2 * o2;
            const Extended cc = -2 * b * ck;
            const Extended f = cc * o1 * o2;
            const Extended g = 1 + cc + e + f + d;
            c[0] = b * b / g;
            c[1] = (-4 - 2 * cc + 2 * f + 4 * d) / g;
            c[2] = (6 - 2 * e + 6 * d) / g;
            c[3] = (2 * cc - 4 - 2 * f + 4 * d) / g;
            c[4] = (1 - cc + e - f + d) / g;
        } else {
            // Example with m = 1 and fc = fs/4: o = 1 and dk = 1/3.414 = 0.293, so a low-pass gets
            // c = (0.293, 0, 0.172). A constant input then has the gain 4·0.293/(1 + 0.172) = 1.
            const Extended o = static_cast<float>(std::tan(Pi * fc / fs));
            const Extended dk = static_cast<float>(1 / (1 + o * o - 2 * o * ck));
            c[0] = FFilterOutput == iirLowPass ? o * o * dk : dk;
            c[1] = 2 * (o * o - 1) * dk;
            c[2] = (1 + o * o + 2 * o * ck) * dk;
        }
    }
}

// Row k of FState holds the latest outputs of section k, newest first, and serves at the same time
// as the input history of section k + 1. Element 0 is the current sample, so the sections must run
// in ascending order.
float TXqIIRFilter::Filter(float X) {
    const int m = FSections;
    FState[0][0] = X;
    for (int k = 1; k <= m; ++k) {
        const TRow& in = FState[static_cast<size_t>(k - 1)];
        TRow& out = FState[static_cast<size_t>(k)];
        const TRow& c = FCoeff[static_cast<size_t>(k)];
        switch (FFilterOutput) {
            case iirLowPass:
                out[0] = c[0] * (in[0] + 2 * in[1] + in[2]) - c[1] * out[1] - c[2] * out[2];
                break;
            case iirHighPass:
                out[0] = c[0] * (in[0] - 2 * in[1] + in[2]) - c[1] * out[1] - c[2] * out[2];
                break;
            case iirBandPass:
                out[0] = c[0] * (in[0] - 2 * in[2] + in[4]) - c[1] * out[1] - c[2] * out[2] - c[3] * out[3] -
                         c[4] * out[4];
                break;
        }
    }
    const float result = static_cast<float>(FState[static_cast<size_t>(m)][0]);
    // All rows age by one step only after the whole cascade has run; shifting a row earlier would
    // show the next section the current sample as its previous one too. The copy runs backward
    // because the ranges overlap: (a, b, c, d, e) becomes (a, a, b, c, d), and the next call
    // overwrites element 0.
    for (int r = 0; r <= m; ++r) {
        TRow& row = FState[static_cast<size_t>(r)];
        std::copy_backward(row.begin(), row.end() - 1, row.end());
    }
    return result;
}

void TXqIIRFilter::FilterArray(float* Data, int Count) {
    for (int i = 0; i < Count; ++i) {
        Data[i] = Filter(Data[i]);
    }
}

void TXqIIRFilter::Reset() {
    for (TRow& row : FState) {
        row.fill(0);
    }
}

// ---------------------------------------------------------------------------------------------
// TXqFIRFilter

TXqFIRFilter::TXqFIRFilter(TComponent* AOwner) : TXqMLSFilterBase(AOwner), FCoefficientList(new TStringList) {
    // Coefficients and ring are used from index 1, so FCoeff[j] belongs to list item j − 1. A
    // single coefficient of 1 passes samples through unchanged.
    FCoeff[1] = 1.0f;
    FCoefficientList->Add("1");
}

TXqFIRFilter::~TXqFIRFilter() { delete FCoefficientList; }

TStringList* TXqFIRFilter::GetCoefficients() const { return FCoefficientList; }

// Position 0 means that no sample has been stored yet; CalcResponse advances before writing, so
// the next sample lands in slot 1.
void TXqFIRFilter::ClearRing(int Count) {
    std::fill(FRing.begin() + 1, FRing.begin() + 1 + std::clamp(Count, 0, MaxCoefficients), 0.0f);
    FPosition = 0;
}

void TXqFIRFilter::RebuildList() {
    FCoefficientList->BeginUpdate();
    FCoefficientList->Clear();
    for (int j = 1; j <= FCoefficientNumber; ++j) {
        FCoefficientList->Add(FloatToStr(FCoeff[static_cast<size_t>(j)]));
    }
    FCoefficientList->EndUpdate();
}

// The arguments are checked before anything is changed. Values must point to at least Count
// floats, and the texts are rebuilt so that the list keeps matching the numbers.
void TXqFIRFilter::SetCoefficients(int Count, const float* Values) {
    if (Count < 1 || Count > MaxCoefficients || Values == nullptr) {
        throw ERangeError(FirRangeMessage);
    }
    FCoefficientNumber = Count;
    std::copy_n(Values, Count, FCoeff.begin() + 1);
    RebuildList();
}

// Every text is converted before anything changes, so a text that is no number leaves the filter
// as it was.
void TXqFIRFilter::SetCoefficientsSL(TStringList* Value) {
    const int count = Value != nullptr ? Value->Count() : 0;
    if (count < 1 || count > MaxCoefficients) {
        throw ERangeError(FirRangeMessage);
    }
    std::array<float, MaxCoefficients + 1> values{};
    for (int j = 1; j <= count; ++j) {
        values[static_cast<size_t>(j)] = static_cast<float>(StrToFloat(Value->Strings(j - 1)));
    }
    // The ring wraps at the coefficient count, so stored samples would sit at the wrong delays
    // under another count. With an unchanged count the history stays and the filter can take new
    // coefficients in mid-signal.
    if (count != FCoefficientNumber) {
        ClearRing(FCoefficientNumber);
    }
    FCoefficientNumber = count;
    std::copy_n(values.begin() + 1, count, FCoeff.begin() + 1);
    // GetCoefficients hands out the component's own list, so a caller may edit it and pass it
    // back; it then already holds the texts.
    if (Value != FCoefficientList) {
        FCoefficientList->Assign(*Value);
    }
}

// Growing appends zero coefficients, which leaves the impulse response as it was; shrinking drops
// the last ones. FCoefficientNumber is set after the loops because the first of them starts from
// the old count.
void TXqFIRFilter::SetCoefficientNumber(int Value) {
    if (Value == FCoefficientNumber || Value < 1 || Value > MaxCoefficients) {
        return;
    }
    FCoefficientList->BeginUpdate();
    for (int j = FCoefficientNumber + 1; j <= Value; ++j) {
        FCoeff[static_cast<size_t>(j)] = 0.0f;
        FCoefficientList->Add("0");
    }
    while (FCoefficientList->Count() > Value) {
        FCoefficientList->Delete(FCoefficientList->Count() - 1);
    }
    FCoefficientList->EndUpdate();
    FCoefficientNumber = Value;
    ClearRing(Value);
}

// FPosition marks the newest sample and the sum walks backward from it, so coefficient j meets the
// sample j − 1 steps old. With n = 3 the fourth sample wraps to slot 1 and overwrites the oldest;
// the slots are then read in the order 1, 3, 2. The sum is kept in extended precision and rounded
// once at the end.
float TXqFIRFilter::CalcResponse(float X) {
    const int n = FCoefficientNumber;
    if (++FPosition > n) {
        FPosition = 1;
    }
    FRing[static_cast<size_t>(FPosition)] = X;
    Extended sum = 0;
    int i = FPosition;
    for (int j = 1; j <= n; ++j) {
        sum += static_cast<Extended>(FCoeff[static_cast<size_t>(j)]) * FRing[static_cast<size_t>(i)];
        if (--i < 1) {
            i = n;
        }
    }
    return static_cast<float>(sum);
}

float TXqFIRFilter::Filter(float X) { return CalcResponse(X); }

void TXqFIRFilter::FilterArray(float* Data, int Count) {
    for (int i = 0; i < Count; ++i) {
        Data[i] = CalcResponse(Data[i]);
    }
}

void TXqFIRFilter::Reset() { ClearRing(FCoefficientNumber); }

void TXqFIRFilter::DefineProperties(TFiler* Filer) {
    TXqMLSFilterBase::DefineProperties(Filer);
    Filer->DefineProperty(
        "Floats", [this](TReader& r) { ReadFloats(r); }, [this](TWriter& w) { WriteFloats(w); }, true);
}

void TXqFIRFilter::WriteFloats(TWriter& Writer) {
    Writer.WriteListBegin();
    for (int j = 1; j <= FCoefficientNumber; ++j) {
        Writer.WriteSingle(FCoeff[static_cast<size_t>(j)]);
    }
    Writer.WriteListEnd();
}

// Values beyond MaxCoefficients are still read, though not stored, so that the reader reaches the
// end of the list. The coefficient count is not set here; FFloatsRead tells Loaded to leave the
// numbers alone.
void TXqFIRFilter::ReadFloats(TReader& Reader) {
    Reader.ReadListBegin();
    for (size_t j = 1; !Reader.EndOfList(); ++j) {
        const float value = Reader.ReadSingle();
        if (j <= MaxCoefficients) {
            FCoeff[j] = value;
        }
    }
    Reader.ReadListEnd();
    FFloatsRead = true;
}

// The texts read with the stream are in the notation of whoever saved it: the coefficients come
// exactly from "Floats", and the list is rebuilt from them in today's notation. A stream without
// "Floats" gives its coefficients through the texts.
void TXqFIRFilter::Loaded() {
    if (!FFloatsRead && FCoefficientList->Count() > 0) {
        const int count = std::min(FCoefficientList->Count(), MaxCoefficients);
        for (int j = 1; j <= count; ++j) {
            FCoeff[static_cast<size_t>(j)] = TolerantStrToFloat(FCoefficientList->Strings(j - 1));
        }
        FCoefficientNumber = count;
        // The whole ring is cleared, since the count in force before loading may have been larger
        // than the new one.
        ClearRing(MaxCoefficients);
    }
    // The flag is valid for one load only, so a later stream without "Floats" falls back to its
    // texts again.
    FFloatsRead = false;
    RebuildList();
    TXqMLSFilterBase::Loaded();
}

// ---------------------------------------------------------------------------------------------
// RC filters

TXqRCFilterBase::TXqRCFilterBase(TComponent* AOwner) : TXqMLSFilterBase(AOwner) { CalcParameters(); }

// The decay is the factor by which the state fades per sample. At a cutoff of a tenth of the
// sample rate it is exp(−0.628) = 0.533, and the complement is 0.467.
void TXqRCFilterBase::CalcParameters() {
    FDecay = std::exp(-2 * Pi * FCutoffFrequency / FSampleFrequency);
    FComplement = 1 - FDecay;
}

void TXqRCFilterBase::FilterArray(float* Data, int Count) {
    for (int i = 0; i < Count; ++i) {
        Data[i] = Filter(Data[i]);
    }
}

float TXqRCLowpass::Filter(float X) {
    const float y = static_cast<float>(FComplement * FState);
    FState = FState - y + X;
    return y;
}

// Subtracts from X the low-pass value of the samples before it, using the same state recursion as
// TXqRCLowpass. With a decay of 0.5, a steady 1 gives 1, 0.5, 0.25 and dies away.
float TXqRCHighpass::Filter(float X) {
    const Extended y = X - FComplement * FState;
    FState = FState - FComplement * FState + X;
    return static_cast<float>(y);
}

// ---------------------------------------------------------------------------------------------
// TXqStateVariableFilter

TXqStateVariableFilter::TXqStateVariableFilter(TComponent* AOwner) : TXqMLSFilterBase(AOwner) { CalcParameters(); }

// Like the frequency test, the negated comparison also refuses NaN; values up to 0.4 are ignored
// and the previous Q stays.
void TXqStateVariableFilter::SetQ(float Value) {
    if (Value == FQ || !(Value > 0.4f)) {
        return;
    }
    FQ = Value;
    CalcParameters();
}

// The recursion diverges once f² + 2·f·q reaches 4, so f stays just inside that bound. The cutoff is
// first limited to half the sample rate: above it the sine falls again (and turns negative beyond
// fs), which would slip under the bound.
void TXqStateVariableFilter::CalcParameters() {
    FQInverse = static_cast<float>(1.0L / FQ);
    const Extended fc = std::clamp<Extended>(FCutoffFrequency, 0, FSampleFrequency / 2.0L);
    FF = static_cast<float>(2 * std::sin(Pi * fc / FSampleFrequency));
    const auto q = static_cast<Extended>(FQInverse);
    // This is the positive root of f² + 2·f·q = 4, reduced by a thousandth. For Q = 1 it is
    // 0.999·(√5 − 1) = 1.235, so cutoffs above about 0.212 of the sample rate all give the same
    // filter.
    const auto limit = static_cast<float>(0.999L * (std::sqrt(q * q + 4) - q));
    if (FF > limit) {
        FF = limit;
    }
}

// The order of the three updates is part of the filter: the low output uses the previous band
// value, the high output the new low one, and the band value the new high one. The bound on FF in
// CalcParameters holds for this order. The remaining case, the notch, is the sum of low and high.
float TXqStateVariableFilter::Filter(float X) {
    FLow = FBand * FF + FLow;
    const Extended high = X - FLow - FBand * FQInverse;
    FBand = FF * high + FBand;
    switch (FFilterOutput) {
        case foLowPass: return static_cast<float>(FLow);
        case foBandPass: return static_cast<float>(FBand);
        case foHighPass: return static_cast<float>(high);
        default: return static_cast<float>(FLow + high);
    }
}

void TXqStateVariableFilter::FilterArray(float* Data, int Count) {
    for (int i = 0; i < Count; ++i) {
        Data[i] = Filter(Data[i]);
    }
}

void TXqStateVariableFilter::Reset() {
    FBand = 0;
    FLow = 0;
}

// ---------------------------------------------------------------------------------------------
// Published properties and class registration

QV_ENUM_IDENTS(TXqIirFilterOutput, iirLowPass, iirBandPass, iirHighPass)
QV_ENUM_IDENTS(TXqFilterOutput, foLowPass, foBandPass, foHighPass, foNotch)

PUBLISHED(TXqMLSFilterBase, TXqMLSBase,
    PROPERTY("SampleFrequency", &TXqMLSFilterBase::SampleFrequency, &TXqMLSFilterBase::SetSampleFrequency),
    PROPERTY("CutoffFrequency", &TXqMLSFilterBase::CutoffFrequency, &TXqMLSFilterBase::SetCutoffFrequency));

PUBLISHED(TXqIIRFilter, TXqMLSFilterBase,
    PROPERTY("CutoffHighFrequency", &TXqIIRFilter::CutoffHighFrequency, &TXqIIRFilter::SetCutoffHighFrequency),
    PROPERTY("FilterOutput", &TXqIIRFilter::FilterOutput, &TXqIIRFilter::SetFilterOutput, Default(iirLowPass)),
    PROPERTY("Order", &TXqIIRFilter::Order, &TXqIIRFilter::SetOrder));

PUBLISHED(TXqFIRFilter, TXqMLSFilterBase,
    PROPERTY("CoefficientNumber", &TXqFIRFilter::CoefficientNumber, &TXqFIRFilter::SetCoefficientNumber),
    PROPERTY("CoefficientList", &TXqFIRFilter::GetCoefficients, &TXqFIRFilter::SetCoefficientsSL));

PUBLISHED(TXqStateVariableFilter, TXqMLSFilterBase,
    PROPERTY("Q", &TXqStateVariableFilter::Q, &TXqStateVariableFilter::SetQ),
    PROPERTY("FilterOutput", &TXqStateVariableFilter::FilterOutput, &TXqStateVariableFilter::SetFilterOutput,
             Default(foLowPass)));

namespace {
// The constant exists for its initializer, which registers the concrete classes during static
// initialization, without any call from elsewhere; the two base classes are left out. A new filter
// class needs its own line here.
const bool FilterClassesRegistered = [] {
    RegisterClass(TXqIIRFilter::StaticClass());
    RegisterClass(TXqFIRFilter::StaticClass());
    RegisterClass(TXqRCHighpass::StaticClass());
    RegisterClass(TXqRCLowpass::StaticClass());
    RegisterClass(TXqStateVariableFilter::StaticClass());
    return true;
}();
}  // namespace
