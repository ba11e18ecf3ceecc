#include "plugins/operator/QvSinkChannelLink.h"

#include "framework/XqMeasIntfEx.h"
#include "framework/XqMeasureSourceEx.h"
#include "platform/stream/filer.h"

namespace {
// A stored method the published DataReduction cannot name would be saved as a number that no reader
// takes back, so the project's own save could not be opened again: it is refused as that reader
// refuses it.
_TQvRkLinkSingleCompressionMethod CompressionMethodOf(int64_t Stored) {
    if (!TEnumTraits<_TQvRkLinkSingleCompressionMethod>::Idents().NameOf(Stored)) throw EReadError("Invalid property value");
    return static_cast<_TQvRkLinkSingleCompressionMethod>(Stored);
}
}  // namespace

TQvSinkChannelLink::TQvSinkChannelLink(TQvMSSink* Panel)
    : FPanel(Panel), FLink(std::make_unique<TXqMeasureLinkSingleEx>(Panel)) {
    FLink->OnUpdateSettings = [this](TObject*) { FPanel->SetChannelArray(0, FLink->Channel()); };
}

TQvSinkChannelLink::~TQvSinkChannelLink() = default;

TXqMeasureSourceEx* TQvSinkChannelLink::Source() const { return FLink->Source(); }

void TQvSinkChannelLink::SetSource(TXqMeasureSourceEx* Source) {
    if (Source != FLink->Source()) FLink->SetXqMeasureSourceEx(Source);
}

void TQvSinkChannelLink::SetChannel(int Value) {
    FPanel->ChannelClear();
    FPanel->ChannelAdd(Value);
    FLink->SetChannel(FPanel->GetChannelArray(0));
}

void TQvSinkChannelLink::DefineProperties(TFiler* Filer, const std::string& Name) {
    Filer->DefineProperty(
        Name,
        [this](TReader& r) {
            FPanel->ChannelClear();
            r.ReadListBegin();
            // The link's own channel comes with the published Channel; the list only fills the panel's.
            if (!r.EndOfList()) FPanel->ChannelAdd(r.ReadInteger());
            if (!r.EndOfList()) FLink->CompressionMethod = CompressionMethodOf(r.ReadInteger());
            while (!r.EndOfList()) r.SkipValue();
            r.ReadListEnd();
        },
        [this](TWriter& w) {
            w.WriteListBegin();
            w.WriteInteger(FLink->Channel());
            w.WriteInteger(FLink->CompressionMethod);
            w.WriteListEnd();
        },
        true);
}
