/*
 * Keeps a data source's channel descriptions and its list of attached links, and pushes sample
 * blocks through those links to the receivers. Attaching, detaching or a channel change ends in
 * the link's UpdateSettingsEx, where it can look at the source again. A block enters at SendData,
 * visits the links in list order, has its buffers freed and is then announced by an event. A
 * processing stage joins both ends: its own input link receives from another source, while it
 * serves links as a source itself. The list does not own the links, but it does own the channel
 * descriptions.
 */
#include "framework/XqMeasureSourceEx.h"

#include <algorithm>

#include "framework/XqMeasureLinkEx.h"
#include "platform/core/classes.h"
#include "toolkit/UHVKTransparentMessageBox.h"

namespace {
// The debug line of one delivered block: source, then the receiver behind the link.
std::string DeliveryLine(const TXqMeasureSourceEx& Source, const TXqMeasureLinkEx& Link) {
    const std::string sep(1, XqDebugSeparator);
    // The cast gives null for a link without an owner as well as for an owner of another kind; the
    // line then ends with an empty receiver field.
    const auto* receiver = dynamic_cast<const TXqControlSource*>(Link.Owner());
    return "4" + sep + Source.ObjectDescription() + sep + (receiver ? receiver->ObjectDescription() : std::string());
}
}  // namespace

TXqMeasureSourceEx::TXqMeasureSourceEx(TComponent* AOwner) : TQvSourceControlClient(AOwner) {}

TXqMeasureSourceEx::~TXqMeasureSourceEx() {
    // Runs first, while the links and channels are still in place for the handler to look at.
    if (OnSourceDestroy) OnSourceDestroy(this);
    // A link's hooks may detach or free other links: each leaves the list before its turn.
    while (!FLinks.empty()) {
        TXqMeasureLinkEx* link = FLinks.front();
        FLinks.erase(FLinks.begin());
        // Source() must already be null when the hooks below run, so that the link sees itself as
        // detached and not as attached to a source being destroyed.
        link->FSource = nullptr;
        link->UpdateSettingsEx();
        if (link->OnDataSourceDestroyed) link->OnDataSourceDestroyed(this);
    }
    FChannels.clear();
}

// Back to the panel base's text, past the control client's own.
std::string TXqMeasureSourceEx::GetDescription(TClass Self) { return TQvMSSink::GetDescription(Self); }

TXqMeasureLinkEx* TXqMeasureSourceEx::Links(int Index) const {
    if (Index < 0 || Index >= LinkCount()) return nullptr;
    return FLinks[static_cast<size_t>(Index)];
}

// Link must not be on the list yet: it is appended without a search, and a second entry would get
// every block twice.
void TXqMeasureSourceEx::MeasureLinkExAdd(TXqMeasureLinkEx* Link) {
    if (!Link) return;
    FLinks.push_back(Link);
    // Set before the update, because the link resolves its channels through its source.
    Link->FSource = this;
    Link->UpdateSettingsEx();
}

void TXqMeasureSourceEx::MeasureLinkExRemove(TXqMeasureLinkEx* Link) {
    if (!Link) return;
    Link->FSource = nullptr;
    auto it = std::find(FLinks.begin(), FLinks.end(), Link);
    // A link that is no longer listed, such as one the destructor has already taken off, gets no
    // second update.
    if (it == FLinks.end()) return;
    FLinks.erase(it);
    Link->UpdateSettingsEx();
}

bool TXqMeasureSourceEx::AttachInput(TXqMeasureLinkEx& Link, TXqMeasureSourceEx* Source) {
    Link.SetXqMeasureSourceEx(Source);
    // A refusal shows only in the link's state, so the result is read back from it. Detaching with
    // a null Source also ends here with true, which keeps the null away from the Name() calls
    // below.
    if (Link.Source() == Source) return true;
    std::string cycle;
    // For this source A and a Source C fed through B, the chain A, B, C gives "A -> B -> C -> ",
    // and the message adds A again to close the circle.
    for (const TXqMeasureSourceEx* s : SourceChain(this, Source)) cycle += s->Name() + " -> ";
    TransparentMessageBox(this, MessageCaption("Source not linked"),
                          Source->Name() + " reads the blocks of " + Name() + " (" + cycle + Name() + ")",
                          ", so " + Name() + " does not read " + Source->Name(), "", rsMsgButtonOK, "", 2);
    return false;
}

// Increments before answering, so after SetChannelHandleCounter(5) the next handle is 6.
uint32_t TXqMeasureSourceEx::GetNewChannelHandle() { return static_cast<uint32_t>(++FChannelHandleCounter); }

void TXqMeasureSourceEx::ChannelChangeUpdate() {
    // Goes by index and reads the size anew each time, since an update hook may change the list
    // and would invalidate iterators.
    for (size_t i = 0; i < FLinks.size(); ++i) FLinks[i]->UpdateSettingsEx();
}

TXqMSExChannelInformation& TXqMeasureSourceEx::AppendChannel(const std::string& OrigName, const std::string& Name,
                                                             const std::string& Unit, double Min, double Max,
                                                             TXqMSChannelFlags Flags, TColor Color, uint32_t Handle,
                                                             bool AutoRange) {
    auto info = std::make_unique<TXqMSExChannelInformation>();
    info->OrigName = OrigName;
    info->Name = Name;
    info->Unit = Unit;
    info->Min = Min;
    info->Max = Max;
    info->Flags = Flags;
    info->Color = Color;
    info->Handle = Handle;
    info->AutoRange = AutoRange;
    FChannels.push_back(std::move(info));
    // The description lives on the heap, so this reference stays valid when the vector grows,
    // until the list is cleared.
    return *FChannels.back();
}

void TXqMeasureSourceEx::ChannelListAdd(const std::string& OrigName, const std::string& Name, const std::string& Unit,
                                        double Min, double Max, TXqMSChannelFlags Flags, TColor Color, uint32_t Handle,
                                        bool AutoRange) {
    TXqMSExChannelInformation& c = AppendChannel(OrigName, Name, Unit, Min, Max, Flags, Color, Handle, AutoRange);
    c.Operation = xqvtNone;
    c.OperationParam = c.Input1 = c.Input2 = -1;
    c.Scale = 1.0;
    c.Offset = 0.0;
}

void TXqMeasureSourceEx::ChannelListAdd(const std::string& OrigName, const std::string& Name, const std::string& Unit,
                                        double Min, double Max, TXqMSChannelFlags Flags, TColor Color, double ScaleX1,
                                        double ScaleX2, double ScaleY1, double ScaleY2, bool AutoRange,
                                        uint32_t Handle) {
    TXqMSExChannelInformation& c = AppendChannel(OrigName, Name, Unit, Min, Max, Flags, Color, Handle, AutoRange);
    c.ScaleX1 = ScaleX1;
    c.ScaleX2 = ScaleX2;
    c.ScaleY1 = ScaleY1;
    c.ScaleY2 = ScaleY2;
    c.OperationParam = c.Input1 = c.Input2 = -1;
}

void TXqMeasureSourceEx::ChannelListAdd(const std::string& OrigName, const std::string& Name, const std::string& Unit,
                                        double Min, double Max, TXqMSChannelFlags Flags, TColor Color, double ScaleX1,
                                        double ScaleX2, double ScaleY1, double ScaleY2, bool AutoRange,
                                        const std::array<double, 7>& Coefficients, _TXqVTOperation Operation,
                                        int32_t OperationParam, int32_t Input1, int32_t Input2, uint32_t Handle) {
    ChannelListAdd(OrigName, Name, Unit, Min, Max, Flags, Color, ScaleX1, ScaleX2, ScaleY1, ScaleY2, AutoRange,
                   Coefficients, Operation, OperationParam, Input1, Input2, std::string(), std::string(), Handle);
    // The channel just appended is the last one; the call above leaves its Scale as constructed.
    FChannels.back()->Scale = 1.0;
}

void TXqMeasureSourceEx::ChannelListAdd(const std::string& OrigName, const std::string& Name, const std::string& Unit,
                                        double Min, double Max, TXqMSChannelFlags Flags, TColor Color, double ScaleX1,
                                        double ScaleX2, double ScaleY1, double ScaleY2, bool AutoRange,
                                        const std::array<double, 7>& Coefficients, _TXqVTOperation Operation,
                                        int32_t OperationParam, int32_t Input1, int32_t Input2,
                                        const std::string& Input1Name, const std::string& Input2Name,
                                        uint32_t Handle) {
    TXqMSExChannelInformation& c = AppendChannel(OrigName, Name, Unit, Min, Max, Flags, Color, Handle, AutoRange);
    c.ScaleX1 = ScaleX1;
    c.ScaleX2 = ScaleX2;
    c.ScaleY1 = ScaleY1;
    c.ScaleY2 = ScaleY2;
    c.Coefficients = Coefficients;
    c.Operation = Operation;
    c.OperationParam = OperationParam;
    c.Input1 = Input1;
    c.Input2 = Input2;
    c.Input1Name = Input1Name;
    c.Input2Name = Input2Name;
}

// Frees the descriptions, so pointers obtained from GetChannelList end here. The links are not
// told; that takes a call of ChannelChangeUpdate once the new list is complete.
void TXqMeasureSourceEx::ChannelListClear() { FChannels.clear(); }

TXqMSExChannelInformation* TXqMeasureSourceEx::GetChannelList(int Index) const {
    if (Index < 0) ListIndexError(Index);
    if (Index >= GetChannelListCount()) return nullptr;
    return FChannels[static_cast<size_t>(Index)].get();
}

void TXqMeasureSourceEx::UpdateChannelInformation(int Index, const TXqMSExChannelInformation& Info) {
    if (Index < 0 || Index >= GetChannelListCount()) return;
    // Overwrites the description in place, so pointers to it stay valid. Links hear of the change
    // only through ChannelChangeUpdate.
    FChannels[static_cast<size_t>(Index)]->AssignAllButGain(Info);
}

void TXqMeasureSourceEx::SendData(const TRkShortdefs& shortdefs, TRkDataDoubleArray& data,
                                  TRkDataDoubleArray& timechannel, double starttime) {
    // The block's buffers are ours to free whatever a receiver does; a receiver that detaches a link
    // while the block travels shortens the walk instead of sending it past the list's end.
    struct TBlockRelease {
        TRkDataDoubleArray& Data;
        TRkDataDoubleArray& Time;
        ~TBlockRelease() {
            FreeDataDoubleArray(Data);
            FreeDataDoubleArray(Time);
        }
    };
    {
        const TBlockRelease release{data, timechannel};
        // The count is fixed before the walk: with two links, one that the second's receiver
        // attaches lands at index 2 and waits for the next block.
        const size_t count = FLinks.size();
        for (size_t i = 0; i < count && i < FLinks.size(); ++i) {
            TXqMeasureLinkEx* link = FLinks[i];
            link->NewData(shortdefs, data, timechannel, starttime);
            // The receiver may have detached or even freed the link during NewData, so the link is
            // read again only if it still stands in its place.
            if (DoDebug && i < FLinks.size() && FLinks[i] == link) {
                EventFire(0, xqecDebugMessage, DeliveryLine(*this, *link));
            }
        }
    }
    // Fired after the inner scope has ended, so the sample buffers are already freed when handlers
    // run.
    EventFire(0, xqecDataEvent, "");
}

// ---------------------------------------------------------------------------------------------
// TXqMLSBaseEx

TXqMLSBaseEx::TXqMLSBaseEx(TComponent* AOwner) : TXqMeasureSourceEx(AOwner), FInputLink(new TXqMeasureLinkEx(this)) {
    // Both handlers capture this and call virtual methods, so a derived stage gets its input by
    // overriding the MLSOn hooks. The link must not outlive the stage.
    FInputLink->OnUpdateSettings = [this](TObject* Sender) { MLSOnUpdateSettings(Sender); };
    FInputLink->OnNewData = [this](TObject* Link, const TRkShortdefs& shortdefs, const TRkDataDoubleArray& data,
                                   const TRkDataDoubleArray& timechannel, double starttime) {
        MLSOnNewData(Link, shortdefs, data, timechannel, starttime);
    };
}

TXqMLSBaseEx::~TXqMLSBaseEx() {
    // Overrides in derived stages are out of reach by now: an update caused by detaching ends in
    // the empty hook of this class.
    delete FInputLink;
    FInputLink = nullptr;
}

TXqMeasureSourceEx* TXqMLSBaseEx::MeasureSourceEx() const { return FInputLink ? FInputLink->Source() : nullptr; }

void TXqMLSBaseEx::SetMeasureSourceEx(TXqMeasureSourceEx* Value) {
    // A null Value detaches the stage. Unlike AttachInput, this path shows no message when the
    // link refuses the source.
    if (Value == MeasureSourceEx() || Value == this) return;
    FInputLink->SetXqMeasureSourceEx(Value);
}
