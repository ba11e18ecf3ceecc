/*
 * Keeps sources and links attached to each other consistently and carries sample blocks, settings
 * changes and state changes from a source to the hooks of its links. Both sides hold the
 * connection: the source lists the link and the link points to its source, and attaching or
 * detaching updates the two together. Data is pushed downstream by SendData, while settings are
 * pulled: a link is told of a change and its owner then asks the source through GetSettings. A
 * stage joins the two roles, receiving through its input link and sending as a source.
 */
#include "signal/xqMeasIntf.h"

#include <algorithm>
#include <unordered_set>

#include "platform/stream/typinfo.h"
#include "signal/xqVersion.h"

TXqMeasureSource::TXqMeasureSource(TComponent* AOwner) : TComponent(AOwner) {}

TXqMeasureSource::~TXqMeasureSource() {
    // The list is emptied first and each link loses its source before it is notified, so the base
    // link calls no hook and its later destruction does not reach back to this object.
    const std::vector<TXqMeasureLink*> links = std::move(FLinks);
    FLinks.clear();
    FHarmonizeFlags.clear();
    for (TXqMeasureLink* link : links) {
        link->FSource = nullptr;
        link->UpdateSettings();
    }
}

TXqMeasureLink* TXqMeasureSource::Links(int Index) const {
    return Index >= 0 && Index < LinkCount() ? FLinks[static_cast<size_t>(Index)] : nullptr;
}

int TXqMeasureSource::IndexOfLink(const TXqMeasureLink* Link) const {
    const auto it = std::find(FLinks.begin(), FLinks.end(), Link);
    return it == FLinks.end() ? -1 : static_cast<int>(it - FLinks.begin());
}

// A link is listed by one source at most, so that its own detach always reaches the source it is in.
void TXqMeasureSource::AddMeasureLink(TXqMeasureLink* Link) {
    if (Link == nullptr) {
        return;
    }
    if (Link->FSource != nullptr && Link->FSource != this) {
        Link->FSource->RemoveMeasureLink(Link);
    }
    // Attaching a listed link again adds no second entry, which would deliver each block twice,
    // but still notifies it.
    if (IndexOfLink(Link) < 0) {
        FLinks.push_back(Link);
        FHarmonizeFlags.push_back(false);
    }
    // Must precede UpdateSettings, which does nothing for a link without a source.
    Link->FSource = this;
    Link->UpdateSettings();
}

void TXqMeasureSource::RemoveMeasureLink(TXqMeasureLink* Link) {
    if (Link == nullptr) {
        return;
    }
    if (Link->FSource == this) {
        Link->FSource = nullptr;
    }
    const int index = IndexOfLink(Link);
    if (index < 0) {
        return;
    }
    // Both vectors share one index per link, so an entry has to leave both or the later flags
    // would belong to the wrong links.
    FHarmonizeFlags.erase(FHarmonizeFlags.begin() + index);
    FLinks.erase(FLinks.begin() + index);
    Link->UpdateSettings();
}

void TXqMeasureSource::SetHarmonizeData(TXqMeasureLink* Link, bool Flag) {
    const int index = IndexOfLink(Link);
    if (index >= 0) {
        FHarmonizeFlags[static_cast<size_t>(index)] = Flag;
    }
}

bool TXqMeasureSource::GetHarmonizeData(TXqMeasureLink* Link) const {
    const int index = IndexOfLink(Link);
    return index >= 0 && FHarmonizeFlags[static_cast<size_t>(index)];
}

// Leaves the record as passed in; a default one keeps ChannelCount and XSpan at 0, which counts as
// having no valid settings.
void TXqMeasureSource::GetSettings(TXqMeasureSourceSettings& Settings) {}

void TXqMeasureSource::UpdateLinks() {
    // Index and size are read again on each pass because a hook may attach or detach links, which
    // would invalidate iterators.
    for (size_t i = 0; i < FLinks.size(); ++i) {
        FLinks[i]->UpdateSettings();
    }
}

void TXqMeasureSource::SendData(TXqDescArraySingle& Data) {
    for (size_t i = 0; i < FLinks.size(); ++i) {
        // All links get the same record by reference, so a change made by one consumer is seen by
        // those after it.
        FLinks[i]->NewData(Data);
    }
}

void TXqMeasureSource::SendState(TXqMeasureSourceState State) {
    for (size_t i = 0; i < FLinks.size(); ++i) {
        FLinks[i]->StateNotify(State);
    }
}

TXqMeasureLink::TXqMeasureLink(TObject* AOwner) : FOwner(AOwner) {}

// Takes the link off its source's list, which would otherwise keep a dangling pointer.
TXqMeasureLink::~TXqMeasureLink() { SeTXqMeasureSource(nullptr); }

// Refused, leaving the link detached: the owner itself, or a source whose chain of stages leads back
// to the owner (or runs in a circle), since the owner would then be fed its own output.
void TXqMeasureLink::SeTXqMeasureSource(TXqMeasureSource* Value) {
    if (Value == FSource) {
        return;
    }
    if (FSource != nullptr) {
        FSource->RemoveMeasureLink(this);
    }
    if (Value != nullptr) {
        if (static_cast<TObject*>(Value) == FOwner) {
            return;
        }
        // Catches a circle that does not include the owner, where the walk would never end.
        std::unordered_set<const TXqMLSBase*> visited;
        // Walks upstream from the candidate. If C is fed by B and B by A, giving A the source C
        // finds A as B's input and is refused. A source that is not a stage ends the walk.
        for (const auto* stage = dynamic_cast<const TXqMLSBase*>(Value); stage != nullptr;) {
            if (!visited.insert(stage).second) {
                return;
            }
            TXqMeasureSource* input = stage->GetXqMeasureSource();
            if (input != nullptr && static_cast<TObject*>(input) == FOwner) {
                return;
            }
            stage = dynamic_cast<const TXqMLSBase*>(input);
        }
    }
    FSource = Value;
    if (Value != nullptr) {
        Value->AddMeasureLink(this);
    }
}

void TXqMeasureLink::NewData(TXqDescArraySingle& Data) {
    if (OnNewData && FSource != nullptr) {
        OnNewData(this, Data);
    }
}

void TXqMeasureLink::UpdateSettings() {
    if (OnSettingsChanged && FSource != nullptr) {
        OnSettingsChanged(this);
    }
}

void TXqMeasureLink::StateNotify(TXqMeasureSourceState State) {
    if (OnStateChanged && FSource != nullptr) {
        OnStateChanged(this, State);
    }
}

bool TXqMeasureLink::SetHarmonize(bool Flag) {
    if (FSource == nullptr) {
        return false;
    }
    FSource->SetHarmonizeData(this, Flag);
    // Read back because both calls are virtual and a source may decline the flag; true means the
    // requested value is in effect.
    return FSource->GetHarmonizeData(this) == Flag;
}

void TXqMeasureLink::CheckSource(TXqMeasureSourceCapabilities Required, int Channels, const char* Message) {
    if (FSource == nullptr) {
        return;
    }
    TXqMeasureSourceSettings settings;
    FSource->GetSettings(settings);
    // Without valid settings the link stays attached unchecked, and the test runs again at the
    // next settings change.
    if (settings.ChannelCount == 0 || settings.XSpan == 0) {
        return;
    }
    // The intersection equals Required only if the source has every required capability; extra
    // ones do no harm. The channel count must match exactly, so 3 channels fail a check for 2.
    if ((FSource->Capabilities() * Required) == Required && settings.ChannelCount == Channels) {
        // The qualified name bypasses the override that called this method; a virtual call would
        // recurse without end.
        TXqMeasureLink::UpdateSettings();
        return;
    }
    // Detached before the throw, so the link does not stay on a source it cannot use. The
    // notification this causes returns at once, as FSource is null by then.
    SeTXqMeasureSource(nullptr);
    throw EXqMSIncompatibleSource(Message);
}

void TXqMeasureLinkSingleValue::UpdateSettings() {
    CheckSource({mscContinuous, mscSingleValue, mscSingleChannel}, 1,
                "Component can process only individual values from channel 0!");
}

void TXqMeasureLinkSingleChannel::UpdateSettings() {
    CheckSource({mscContinuous, mscSingleChannel}, 1, "Component can process only values from channel 0!");
}

void TXqMeasureLinkDualChannel::UpdateSettings() {
    CheckSource({mscContinuous, mscDualChannel}, 2, "Component can process only values from the channels 0 and 1!");
}

TXqMLSBase::TXqMLSBase(TComponent* AOwner) : TXqMeasureSource(AOwner) {}

TXqMLSBase::~TXqMLSBase() { delete FInputLink; }

// Link must be a new, non-null object, since the previous link is deleted first. The hooks capture
// this stage, which is sound because the stage owns the link and deletes it in its destructor.
void TXqMLSBase::SetInputLink(TXqMeasureLink* Link, bool BindState) {
    delete FInputLink;
    FInputLink = Link;
    Link->SetOwner(this);
    Link->OnSettingsChanged = [this](TObject* sender) { MLSOnUpdateSettings(sender); };
    Link->OnNewData = [this](TObject* sender, TXqDescArraySingle& data) { MLSOnNewData(sender, data); };
    if (BindState) {
        // Left unset otherwise, and StateNotify then passes over the link.
        Link->OnStateChanged = [this](TObject* sender, TXqMeasureSourceState state) { MLSOnChangedState(sender, state); };
    }
}

TXqMeasureSource* TXqMLSBase::GetXqMeasureSource() const {
    return FInputLink != nullptr ? FInputLink->Source() : nullptr;
}

void TXqMLSBase::SetXqMeasureSource(TXqMeasureSource* Value) {
    if (FInputLink == nullptr || Value == GetXqMeasureSource() || Value == this) {
        return;
    }
    FInputLink->SeTXqMeasureSource(Value);
}

std::string TXqMLSBase::Version() const { return XqVersionText; }

std::string TXqMLSBase::Copyright() const { return XqCopyrightText; }

// Without input: the record's XStart, XSpan, ChannelCount, value range and HarmonizedBlockSize are 0.
bool TXqMLSBase::InputSettings(TXqMeasureSourceSettings& Settings) {
    TXqMeasureSource* source = GetXqMeasureSource();
    if (source == nullptr) {
        Settings.XStart = 0;
        Settings.XSpan = 0;
        Settings.ChannelCount = 0;
        Settings.ValueRangeMin = 0;
        Settings.ValueRangeMax = 0;
        Settings.HarmonizedBlockSize = 0;
        return false;
    }
    // When the source is itself a stage, its GetSettings may ask its own input in turn, so the
    // request can travel up the chain.
    source->GetSettings(Settings);
    return true;
}

bool TXqMLSBase::ValidInputSettings(TXqMeasureSourceSettings& Settings) {
    // InputSettings has to run first, since it fills the fields tested after it.
    return InputSettings(Settings) && Settings.ChannelCount != 0 && Settings.XSpan != 0;
}

int TXqMLSBase::InputBlockLength(const TXqMeasureSourceSettings& Settings) const {
    TXqMeasureSource* source = GetXqMeasureSource();
    // The harmonize flag belongs to the link, so two consumers of one source can work with
    // different block lengths.
    return source != nullptr && source->GetHarmonizeData(FInputLink) ? Settings.HarmonizedBlockSize
                                                                      : Settings.BlockSize;
}

void TXqMLSBase::SendChannels(const TXqDescArraySingle& Incoming, const TXqChannelData& Channel0,
                              const TXqChannelData& Channel1) {
    // Works on a copy so that the incoming record stays intact for the sender's other links. Only
    // the record is copied: the samples remain those of the caller, and XStart, XSpan and
    // ChannelCount pass through unchanged.
    TXqDescArraySingle out = Incoming;
    out.ChannelData.fill(TXqChannelData{});
    out.ChannelData[0] = Channel0;
    out.ChannelData[1] = Channel1;
    SendData(out);
}

void TXqMLSBase::RefuseInput(const char* Message) {
    // Detaching first ensures that the source sends no further blocks to this stage once the
    // exception has left.
    SetXqMeasureSource(nullptr);
    throw EXqMSIncompatibleSource(Message);
}

PUBLISHED(TXqMLSBase, TXqMeasureSource,
    PROPERTY("MeasureSource", &TXqMLSBase::GetXqMeasureSource, &TXqMLSBase::SetXqMeasureSource),
    PROPERTY("Version", &TXqMLSBase::Version, &TXqMLSBase::SetNothing),
    PROPERTY("Copyright", &TXqMLSBase::Copyright, &TXqMLSBase::SetNothing));
