#include "signal/xqMLSFFT.h"

#include <algorithm>

#include "platform/stream/typinfo.h"
#include "signal/XqVector.h"

namespace {

const char* const SingleRefusal = "Component needs continuous operation, a channel and no individual values.";
const char* const DualRefusal = "Component needs continuous operation, two channels and no individual values.";

}  // namespace

// ---------------------------------------------------------------------------------------------
// TXqFFTSourceBase

TXqFFTSourceBase::TXqFFTSourceBase(TComponent* AOwner)
    : TXqMLSBase(AOwner), FFFT(New<TXQFFT>(nullptr)) {
    FFFT->SetBits(9);
}

TXqFFTSourceBase::~TXqFFTSourceBase() = default;

TXqLeakType TXqFFTSourceBase::GetLeakType() const { return FFFT->LeakFunction(); }

void TXqFFTSourceBase::SetLeakType(TXqLeakType Value) {
    if (Value != wnOwn) {
        FFFT->SetLeakType(Value);
    }
}

const TXqLeakFunction& TXqFFTSourceBase::GetMyLeakFunction() const { return FFFT->OwnerLeakFunction(); }

void TXqFFTSourceBase::SetMyLeakFunction(TXqLeakFunction Value) { FFFT->SetOwnerLeakFunction(std::move(Value)); }

void TXqFFTSourceBase::GetSettings(TXqMeasureSourceSettings& Settings) {
    if (!InputSettings(Settings)) {
        return;
    }
    AdjustSettings(Settings);
    if (!FrequencyOutput()) {
        return;
    }
    const int length = InputBlockLength(Settings);
    if (Settings.XSpan == 0) {
        Settings.XStart = 0;
        Settings.XSpan = 0;
        return;
    }
    const long double span = Settings.XSpan;
    Settings.XStart = 2 / span;
    Settings.XSpan = length * 0.5L / span - 2 / span;
    Settings.ValueRangeMin = Settings.ValueRangeMax / 70000;
}

void TXqFFTSourceBase::MLSOnUpdateSettings(TObject* Sender) {
    TXqMeasureSourceSettings settings;
    if (!ValidInputSettings(settings)) {
        return;
    }
    FCapabilities = GetXqMeasureSource()->Capabilities();
    if (!FCapabilities.Contains(mscContinuous) || FCapabilities.Contains(mscSingleValue) || !FitsInput(FCapabilities)) {
        RefuseInput(RefusalMessage());
    }
    AdjustCapabilities();
    if (!FResizing) {
        RedimensionVector(InputBlockLength(settings));
    }
    UpdateLinks();
}

// The vectors hold the smallest power of two not below N (the real transform's samples; its
// complex vector half of them). The settings update that follows keeps these sizes, so that a block
// longer than the settings announce finds room.
void TXqFFTSourceBase::RedimensionVector(int N) {
    if (N < 1) {
        return;
    }
    const int current = CurrentLength();
    if (current >= N && current / 2 < N) {
        return;
    }
    int bits = 0;
    while ((int64_t{1} << bits) < N) {
        ++bits;
    }
    const int exponent = std::max(1, RealFFTOutput() ? bits - 1 : bits);
    const int wanted = RealFFTOutput() ? 2 * FFFT->Size() : FFFT->Size();
    if (exponent == FFFT->Exponent() && current == wanted) {
        return;  // already as large as it gets for such short blocks
    }
    FFFT->SetBits(exponent);
    RecreateVectors();
    FResizing = true;
    try {
        MLSOnUpdateSettings(nullptr);
    } catch (...) {
        FResizing = false;
        throw;
    }
    FResizing = false;
}

void TXqFFTSourceBase::Load(TXqVector* Dest, const TXqChannelData& Source) {
    if (Dest == nullptr || Dest->Data == nullptr) {
        return;
    }
    const int count = Source.HasSamples() ? std::min(Source.Count, Dest->Count) : 0;
    std::copy_n(Source.Data, count, Dest->Data);
    std::fill(Dest->Data + count, Dest->Data + Dest->Count, 0.0f);
}

void TXqFFTSourceBase::LoadReal(TXqComplexVector* Dest, const TXqChannelData& Source) {
    Load(Dest->RealPart, Source);
    Load(Dest->ImagPart, {});
    FFFT->DoLeakTransformation(Dest->RealPart);
}

TXqChannelData TXqFFTSourceBase::Part(TXqVector* V, int First, int Count) {
    if (V == nullptr || V->Data == nullptr || Count <= 0 || First + Count > V->Count) {
        return {};
    }
    return {V->Data + First, Count};
}

// ---------------------------------------------------------------------------------------------
// TXqFFTSingleSingle

TXqFFTSingleSingle::TXqFFTSingleSingle(TComponent* AOwner) : TXqFFTSourceBase(AOwner) {
    SetInputLink(new TXqMeasureLinkSingleChannel(this), false);
    FSamples = FFFT->NewArray(1024);
    FComplex = FFFT->NewComplex(512);
}

TXqFFTSingleSingle::~TXqFFTSingleSingle() = default;

void TXqFFTSingleSingle::SetOutput(TXqFFTSingleSingleOutput Value) {
    if (Value != FOutput) {
        FOutput = Value;
        MLSOnUpdateSettings(nullptr);
    }
}

int TXqFFTSingleSingle::CurrentLength() const { return RealFFTOutput() ? FSamples->Count : FComplex->Count; }

void TXqFFTSingleSingle::RecreateVectors() {
    if (RealFFTOutput()) {
        FFFT->FreeArray(FSamples);
        FSamples = FFFT->NewArray(2 * FFFT->Size());
    }
    FFFT->FreeComplex(FComplex);
    FComplex = FFFT->NewComplex(FFFT->Size());
}

const char* TXqFFTSingleSingle::RefusalMessage() const { return SingleRefusal; }

void TXqFFTSingleSingle::AdjustSettings(TXqMeasureSourceSettings& Settings) const {
    if (Settings.ChannelCount > 0) {
        Settings.ChannelCount = 1;
    }
}

void TXqFFTSingleSingle::MLSOnNewData(TObject* Sender, TXqDescArraySingle& Data) {
    const TXqChannelData& in = Data.ChannelData[0];
    if (in.HasSamples()) {
        RedimensionVector(in.Count);
        if (FOutput == ssoRealFFT) {
            Load(FSamples, in);
            FFFT->RealFFT(FSamples, FComplex, false);
        } else {
            Load(FComplex->RealPart, in);
            if (FOutput == ssoAutoCorrelation) {
                FFFT->AutoCorrelation(FComplex);
            } else {
                FFFT->PowerSpectrum(FComplex);
            }
        }
    }
    const int count = FComplex->Count;
    SendChannels(Data,
                 FOutput == ssoAutoCorrelation ? Part(FComplex->RealPart, 1, count - 1)
                                               : Part(FComplex->RealPart, 2, count - 2),
                 {});
}

// ---------------------------------------------------------------------------------------------
// TXqFFTDualSingle

TXqFFTDualSingle::TXqFFTDualSingle(TComponent* AOwner) : TXqFFTSourceBase(AOwner) {
    SetInputLink(new TXqMeasureLinkDualChannel(this), false);
    FA = FFFT->NewComplex(512);
    FB = FFFT->NewComplex(512);
    FR = FFFT->NewComplex(512);
}

TXqFFTDualSingle::~TXqFFTDualSingle() = default;

void TXqFFTDualSingle::SetOutput(TXqFFTDualSingleOutput Value) {
    if (Value != FOutput) {
        FOutput = Value;
        MLSOnUpdateSettings(nullptr);
    }
}

int TXqFFTDualSingle::CurrentLength() const { return FA->Count; }

void TXqFFTDualSingle::RecreateVectors() {
    for (TXqComplexVector** v : {&FA, &FB, &FR}) {
        FFFT->FreeComplex(*v);
        *v = FFFT->NewComplex(FFFT->Size());
    }
}

const char* TXqFFTDualSingle::RefusalMessage() const { return DualRefusal; }

void TXqFFTDualSingle::AdjustSettings(TXqMeasureSourceSettings& Settings) const {
    if (Settings.ChannelCount > 0) {
        Settings.ChannelCount = 1;
    }
}

// Both channels go in as real signals; the vectors are sized from channel 0 and a longer channel 1
// is cut at their length. Its real parts are windowed here and once more by the transform.
void TXqFFTDualSingle::MLSOnNewData(TObject* Sender, TXqDescArraySingle& Data) {
    const TXqChannelData& in0 = Data.ChannelData[0];
    const TXqChannelData& in1 = Data.ChannelData[1];
    if (in0.HasSamples() && in1.HasSamples()) {
        RedimensionVector(in0.Count);
        LoadReal(FA, in0);
        LoadReal(FB, in1);
        switch (FOutput) {
            case dsoCrossCorrelation:
                FFFT->CrossCorrelation(FR, FA, FB);
                break;
            case dsoCrossPowerSpectrum:
                FFFT->CrossPowerSpectrum(FR, FA, FB);
                FR->Abs(FR);
                break;
            case dsoConvolution:
                FFFT->Convolute(FR, FA, FB);
                break;
        }
    }
    const int count = FR->Count;
    SendChannels(Data,
                 FOutput == dsoCrossPowerSpectrum ? Part(FR->RealPart, 2, (count - 1) / 2)
                                                  : Part(FR->RealPart, 1, count - 1),
                 {});
}

// ---------------------------------------------------------------------------------------------
// TXqFFTSingleDual

TXqFFTSingleDual::TXqFFTSingleDual(TComponent* AOwner) : TXqFFTSourceBase(AOwner) {
    SetInputLink(new TXqMeasureLinkSingleChannel(this), false);
    FSamples = FFFT->NewArray(1024);
    FComplex = FFFT->NewComplex(512);
}

TXqFFTSingleDual::~TXqFFTSingleDual() = default;

void TXqFFTSingleDual::SetOutput(TXqFFTSingleDualOutput Value) {
    if (Value != FOutput) {
        FOutput = Value;
        MLSOnUpdateSettings(nullptr);
    }
}

int TXqFFTSingleDual::CurrentLength() const { return RealFFTOutput() ? FSamples->Count : FComplex->Count; }

void TXqFFTSingleDual::RecreateVectors() {
    if (RealFFTOutput()) {
        FFFT->FreeArray(FSamples);
        FSamples = FFFT->NewArray(2 * FFFT->Size());
    }
    FFFT->FreeComplex(FComplex);
    FComplex = FFFT->NewComplex(FFFT->Size());
}

const char* TXqFFTSingleDual::RefusalMessage() const { return SingleRefusal; }

void TXqFFTSingleDual::AdjustSettings(TXqMeasureSourceSettings& Settings) const { Settings.ChannelCount = 2; }

void TXqFFTSingleDual::AdjustCapabilities() {
    FCapabilities.Exclude(mscSingleChannel);
    FCapabilities.Include(mscDualChannel);
}

void TXqFFTSingleDual::MLSOnNewData(TObject* Sender, TXqDescArraySingle& Data) {
    const TXqChannelData& in = Data.ChannelData[0];
    if (in.HasSamples()) {
        RedimensionVector(in.Count);
        if (FOutput == sdoRealFFT) {
            Load(FSamples, in);
            FFFT->RealFFT(FSamples, FComplex, true);
        } else {
            LoadReal(FComplex, in);
            FFFT->ComplexFFT(FComplex, false);
        }
    }
    const int count = FComplex->Count;
    const int first = FOutput == sdoRealFFT ? 2 : 1;
    SendChannels(Data, Part(FComplex->RealPart, first, count - first), Part(FComplex->ImagPart, first, count - first));
}

// ---------------------------------------------------------------------------------------------
// Published properties and class registration

QV_ENUM_IDENTS(TXqFFTSingleSingleOutput, ssoAutoCorrelation, ssoPowerSpectrum, ssoRealFFT)
QV_ENUM_IDENTS(TXqFFTDualSingleOutput, dsoCrossCorrelation, dsoCrossPowerSpectrum, dsoConvolution)
QV_ENUM_IDENTS(TXqFFTSingleDualOutput, sdoRealFFT, sdoComplexFFT)

PUBLISHED(TXqFFTSourceBase, TXqMLSBase,
    PROPERTY("LeakFunction", &TXqFFTSourceBase::GetLeakType, &TXqFFTSourceBase::SetLeakType));

PUBLISHED(TXqFFTSingleSingle, TXqFFTSourceBase,
    PROPERTY("Output", &TXqFFTSingleSingle::Output, &TXqFFTSingleSingle::SetOutput, Default(ssoRealFFT)));

PUBLISHED(TXqFFTDualSingle, TXqFFTSourceBase,
    PROPERTY("Output", &TXqFFTDualSingle::Output, &TXqFFTDualSingle::SetOutput, Default(dsoCrossCorrelation)));

PUBLISHED(TXqFFTSingleDual, TXqFFTSourceBase,
    PROPERTY("Output", &TXqFFTSingleDual::Output, &TXqFFTSingleDual::SetOutput, Default(sdoRealFFT)));

namespace {
const bool FFTSourceClassesRegistered = [] {
    RegisterClass(TXqFFTSingleSingle::StaticClass());
    RegisterClass(TXqFFTDualSingle::StaticClass());
    RegisterClass(TXqFFTSingleDual::StaticClass());
    return true;
}();
}  // namespace
