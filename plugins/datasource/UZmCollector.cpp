/*
 * Merges the channels of several data sources into one. FSources is the wanted list, stored with
 * the panel, and FLinks holds the live connections; UpdateDataSourceList rebuilds the second from
 * the first, then the published channel list. Blocks arrive through DoOnNewData, wait one per
 * link, and leave joined through SendCurrentData once no link's queue is empty. Loading has two
 * stages: ReadPropertiesEx restores names and channels, and LoadFinished links them. An entry's
 * Link is a plain pointer to an object in FLinks, which is freed by a relink or the destructor.
 * The origins and names built in UpdateChannelList are parsed again by KeepStoredChannels.
 */
#include "plugins/datasource/UZmCollector.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "framework/UQvMSSink.h"
#include "framework/XqNamedProperties.h"
#include "framework/XqHostConnection.h"
#include "framework/XqMeasureLinkEx.h"
#include "platform/core/classes.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/stream/filer.h"
#include "plugins/datasource/LanekitResources.h"
#include "plugins/datasource/QvStoredSettings.h"
#include "plugins/datasource/UFCollectorProperty.h"
#include "toolkit/UHVKTransparentMessageBox.h"
#include "toolkit/UQvPropIniFile.h"


const char* const rsChannelCollector = "Channel Collector";

namespace {
const char* const rsActions = "Actions";
const char* const rsNone = "None";
const char* const rsStart = "Start";
const char* const rsStop = "Stop";
const char* const rsSampleRate = "Sample rate";
const char* const rsCollectorStarted = "Channel Collector started";
const char* const rsCollectorDone = "Channel Collector done";
const char* const rsCollectorStopped = "Channel Collector stopped";

// The section names are part of the stored text. With one renamed, a project saved earlier reads
// as if the section were missing: no sources, for example, because the missing count falls back to
// 0.
const char* const SectionSources = "QVSYNCSECTION";
const char* const SectionCommon = "Common";
const char* const SectionChannels = "DataChannels";
const char* const FaceName = "TZmCollector_INNER";
const char* const IconName = "TZmCollector";
// A description holds this many polynomial coefficients.
constexpr int PolynomCount = 7;

// Evaluated for its side effect: the initialiser registers the pictures and the panel class during
// static initialisation, before an instance is needed.
const bool Registered = [] {
    RegisterLanekitPictures(FaceName, IconName, true);
    RegisterQvPanels<TZmCollector>();
    return true;
}();

}  // namespace

// ---------------------------------------------------------------------------------------------
// Queue objects

TQvQueueDataObject::~TQvQueueDataObject() { FreeDataDoubleArray(Data); }

TQvQueueLink::TQvQueueLink(TObject* Collector) : FLink(std::make_unique<TXqMeasureLinkSelectEx>(Collector)) {}

// Defaulted here rather than in the header, where the link type is only forward declared: the
// unique_ptr needs the complete type to delete it.
TQvQueueLink::~TQvQueueLink() = default;

// ---------------------------------------------------------------------------------------------
// Construction

TZmCollector::TZmCollector(TComponent* AOwner) : TXqMeasureSourceEx(AOwner) {
    VisibleAtRunTime = false;
    Resizable = false;
    SetControlSourceCapabilities({xqcscSupportsProperties});
    ChannelNeeds = qvmsnChannelList;
    SetWindowMinSize(TPoint{82, 68});
    FClientBitmap = LoadFaceAndSize(this, FSizing, FaceName);
    // Must be filled before DoRegisterUpdate, which builds the enumeration of the "Actions"
    // property from it.
    FActionItems = VarArrayOfTexts({rsNone, rsStart, rsStop});
    SetVersion("2003.2");
    DoRegisterUpdate();
}

TZmCollector::~TZmCollector() {
    // The links leave their sources before the collector's own parts go.
    FLinks.clear();
    // The entries still hold plain pointers to the links just freed. Clearing them does not follow
    // those pointers.
    FSources.clear();
}

bool TZmCollector::CanResize(int& NewWidth, int& NewHeight) {
    return FSizing && TXqMeasureSourceEx::CanResize(NewWidth, NewHeight);
}

void TZmCollector::Paint() {
    TXqMeasureSourceEx::Paint();
    if (DesignMode()) {
        if (FClientBitmap) Canvas()->Draw(1, 11, FClientBitmap.get());
        return;
    }
    // At run time the area is filled in the colour of the tab page it lies on. On another kind of
    // parent the brush stays as it was.
    if (auto* page = dynamic_cast<TQvPanelTabPage*>(Parent())) {
        Canvas()->Brush()->SetColor(page->RuntimeColor());
        Canvas()->Brush()->SetStyle(bsSolid);
    }
    Canvas()->FillRect(ClientRect());
}

// Linking waits until here because sources are found by name among the owner's components, and a
// panel may be loaded after the collector that names it. The messages come last, since they go by
// the Link and the channels that the relink has just set.
void TZmCollector::LoadFinished() {
    TXqMeasureSourceEx::LoadFinished();
    DoRegisterUpdate();
    UpdateDataSourceList();
    TellUnlinkedSources();
}

void TZmCollector::InitializeAfterPaste() {
    TXqMeasureSourceEx::InitializeAfterPaste();
    LoadFinished();
}

void TZmCollector::CallSetup() {
    std::unique_ptr<TFormCollectorProperties> page(New<TFormCollectorProperties>(this));
    page->SetCollector(this);
    bool accepted = false;
    TFormCollectorProperties* p = page.get();
    AspectFactoryConnection->ConnectPropertyPage(
        this, p, accepted, [p](TObject* s) { p->DoOnApplyEvent(s); }, [p](TObject* s) { p->DoOnCancelEvent(s); },
        [p](TObject* s) { p->DoOnOkEvent(s); }, nullptr, nullptr, [p](bool moved) { p->DoOnProjectChangedEvent(moved); });
    // Once accepted, the page is no longer this method's to free; otherwise it is deleted on
    // return. The handlers capture the plain pointer p because they can be called after this
    // method has ended.
    if (accepted) page.release();
}

std::string TZmCollector::GetDescription(TClass) { return rsChannelCollector; }

bool TZmCollector::GetClassIcon(TClass, TBitmap*& Bitmap) {
    return GetBitmapFromResource(LanekitResources(), IconName, Bitmap);
}

std::string TZmCollector::GetDependencies(TClass Self) {
    return "Lanekit.bpl," + TXqMeasureSourceEx::GetDependencies(Self);
}

void TZmCollector::DefineProperties(TFiler* Filer) {
    TXqMeasureSourceEx::DefineProperties(Filer);
    // The name is the key of the stored data, so its spelling has to stay for saved projects to
    // load. The final true has the text written even when the source list is empty.
    Filer->DefineProperty(
        "QvSynchonizerPropertiesEx", [this](TReader& r) { ReadPropertiesEx(r); },
        [this](TWriter& w) { WritePropertiesEx(w); }, true);
}

// ---------------------------------------------------------------------------------------------
// Properties and events

void TZmCollector::DoRegisterUpdate() {
    // LoadFinished registers a second time after the constructor did, so both tables are emptied
    // first; otherwise properties and events would be added on top of those already there.
    ClearProperties();
    EventClear();
    RegisterNamedProperties(
        *this, {XqEnum(rsActions, "Actions", VarArrayTexts(FActionItems), this, &TZmCollector::StoredAction,
                       &TZmCollector::SetAction, TXqWrite::Always),
                XqValue(rsSampleRate, "SampleRate", xqvtDouble, this, &TZmCollector::SampleRate,
                        &TZmCollector::SetSampleRate, TXqWrite::Always)});
    EventAdd(evSyncStart, xqecUserEvent, "HardSyncStart", rsCollectorStarted);
    EventAdd(evSyncDone, xqecUserEvent, "HardSyncDone", rsCollectorDone);
    EventAdd(evSyncStop, xqecUserEvent, "HardSyncStop", rsCollectorStopped);
    UpdatedProperties();
}

void TZmCollector::SetSampleRate(const Variant& Value) {
    // The value is stored without a range check. At 0 or below, SendCurrentData leaves the headers
    // as the sources gave them and derives the time step from the first entry instead of dividing
    // by the rate.
    SampleRate = QvVarAsDouble(Value);
    OverrideSampleRate = true;
}

void TZmCollector::SetAction(const Variant& value) {
    // The item index, as an enumeration's value comes, or the item's text.
    const int32_t action = ActionNumber(value, {{rsStart, 1}, {rsStop, 2}});
    if (action == 1) DoOnStartSamplingAll();
    if (action == 2) DoStopSampling();
    FStoredAction = action;
}

// ---------------------------------------------------------------------------------------------
// Start and stop

void TZmCollector::DoOnStartSamplingAll() {
    // FRunning is true from construction, so a new collector joins blocks without a Start, and a
    // Start while running changes nothing: the block counter and start time go on.
    if (FRunning) return;
    FRunning = true;
    ClearDataQueues();
    DoOnStarted();
}

// Unlike the start, this has no guard: stopping a stopped collector fires the stop event again.
// FRunning falls first, so blocks that arrive during the event are ignored, and the queues are
// emptied so that a later start joins no block from before the stop.
void TZmCollector::DoStopSampling() {
    FRunning = false;
    DoOnStopped();
    ClearDataQueues();
}

void TZmCollector::DoOnStarted() {
    // Start time and counter belong together: the time channel counts samples from block 0, and
    // each block is sent with this start time as its origin.
    FStartTime = Now();
    FBlockCounter = 0;
    EventFire(evSyncStart, xqecUserEvent, "");
}

void TZmCollector::DoOnStopped() { EventFire(evSyncStop, xqecUserEvent, ""); }

void TZmCollector::DoOnDone() { EventFire(evSyncDone, xqecUserEvent, ""); }

// ---------------------------------------------------------------------------------------------
// Sources

TQvControlSourcePropListItem* TZmCollector::Source(int Index) const {
    if (Index < 0 || Index >= SourceCount()) return nullptr;
    return FSources[static_cast<size_t>(Index)].Item.get();
}

void TZmCollector::AddSourceEntry(const std::string& PanelName, const std::string& Description) {
    TSourceEntry entry{std::unique_ptr<TQvControlSourcePropListItem>(New<TQvControlSourcePropListItem>()), {}};
    entry.Item->FPanelName = PanelName;
    entry.Item->PanelDescription = Description;
    FSources.push_back(std::move(entry));
}

bool TZmCollector::DeleteSourceEntry(const std::string& PanelName) {
    // Only the list changes here. The entry's link stays in FLinks until UpdateDataSourceList
    // finds that no entry claims it, so a removal needs that call after it, as
    // DoOnDataSourceDestroyed makes it. With two entries of one name, the first goes and the
    // second stays.
    const auto it = std::find_if(FSources.begin(), FSources.end(),
                                 [&](const auto& e) { return e.Item->FPanelName == PanelName; });
    if (it == FSources.end()) return false;
    FSources.erase(it);
    return true;
}

TQvQueueLink* TZmCollector::QueueLink(int Index) const {
    if (Index < 0 || Index >= LinkCount()) return nullptr;
    return FLinks[static_cast<size_t>(Index)].get();
}

TXqMeasureSourceEx* TZmCollector::GetDataSourceByName(const std::string& Name) const {
    TComponent* owner = Owner();
    if (!owner) return nullptr;
    // Looks only at direct components of the collector's own owner and compares names exactly,
    // case included. Components that are not measure sources are passed over even when the name
    // fits.
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        auto* source = dynamic_cast<TXqMeasureSourceEx*>(owner->Components(i));
        if (source && source->Name() == Name) return source;
    }
    return nullptr;
}

void TZmCollector::UpdateDataSourceList() {
    // A rebuild reports settings changes and channel changes of its own; they start no second one.
    if (FRelinking) return;
    FRelinking = true;
    try {
        // Stopping first keeps blocks out while FLinks is half built. The restart fires the stop
        // and start events and sets the block counter back to 0, so the time channel begins anew
        // after each relink of a running collector, the first one after loading included.
        const bool restart = FRunning;
        if (restart) DoStopSampling();
        // A link that still leads to a listed source is kept attached: re-attaching it would make the
        // source report it again as a new link while it is still telling its links of a change.
        std::vector<std::unique_ptr<TQvQueueLink>> old = std::move(FLinks);
        FLinks.clear();
        for (auto entry = FSources.begin(); entry != FSources.end();) {
            TXqMeasureSourceEx* source = GetDataSourceByName(entry->Item->FPanelName);
            std::unique_ptr<TQvQueueLink> queue = source ? LinkTo(source, old) : nullptr;
            // A source that reads the collector's blocks, which the link refused and told of, is taken out
            // of the list, so the cycle is not tried again at every relink nor written back.
            if (source && !queue) {
                entry = FSources.erase(entry);
                continue;
            }
            // A panel that is not found leaves Link null but keeps its entry, so FLinks can be
            // shorter than FSources and the positions in the two lists differ.
            entry->Link = queue.get();
            if (queue) FLinks.push_back(std::move(queue));
            ++entry;
        }
        // What is left in old are links that no entry claimed. They are freed while FRelinking is
        // still set, so anything they report on leaving starts no second rebuild, and before the
        // channel list is built from the links that remain.
        old.clear();
        DoItemsChanged();
        if (restart) DoOnStartSamplingAll();
    } catch (...) {
        // Were the flag left set after a failure, each later relink would return at once and the
        // collector would never follow its sources again.
        FRelinking = false;
        throw;
    }
    FRelinking = false;
}

std::unique_ptr<TQvQueueLink> TZmCollector::LinkTo(TXqMeasureSourceEx* Source,
                                                   std::vector<std::unique_ptr<TQvQueueLink>>& Reuse) {
    // Links taken by an earlier call leave null slots behind, hence the test of q. Two entries
    // naming the same panel therefore get a link each: the second finds the slot empty, or makes a
    // new link.
    const auto kept = std::find_if(Reuse.begin(), Reuse.end(),
                                   [Source](const auto& q) { return q && q->Link()->Source() == Source; });
    std::unique_ptr<TQvQueueLink> queue;
    if (kept != Reuse.end()) {
        queue = std::move(*kept);
    } else {
        queue = std::make_unique<TQvQueueLink>(this);
        if (!AttachInput(*queue->Link(), Source)) return nullptr;
        TQvQueueLink* q = queue.get();
        // Capturing q is sound because the handler lives in the link that q itself owns. A kept
        // link keeps its handlers, and as DoOnNewData reads Tag at each call, a new position takes
        // effect without attaching again.
        queue->Link()->OnNewSelectedData = [this, q](TObject*, const TRkShortdefs& shortdefs,
                                                     const TRkDataDoubleArray& data, const TRkDataDoubleArray&,
                                                     double) { DoOnNewData(q, shortdefs, data); };
        queue->Link()->OnUpdateSettings = [this](TObject*) { DoOnUpdatedSettings(); };
        queue->Link()->OnDataSourceDestroyed = [this](TObject* s) { DoOnDataSourceDestroyed(s); };
    }
    // The caller appends the link right after this, so the present count is the index it will
    // have. With the entries A, B and C and B missing, A gets 0 and C gets 1, not 2.
    // CopyDataToCache indexes FLinks by this number. The selection is renewed for kept links too,
    // as the source's channel count may have changed.
    queue->Tag = LinkCount();
    DoSelectAllChannelForLink(queue->Link());
    return queue;
}

void TZmCollector::DoSelectAllChannelForLink(TXqMeasureLinkSelectEx* Link) {
    const int count = Link->Source() ? Link->Source()->GetChannelListCount() : 0;
    // Null marks a source without channels, and HasLinkedChannels tells it from a selection by
    // testing for an array. Three channels give the array 0, 1, 2.
    if (count == 0) {
        Link->SetChannels(Null());
        return;
    }
    Variant selection = VarArrayCreate({0, count - 1}, varInteger);
    for (int i = 0; i < count; ++i) VarArrayPut(selection, i, {i});
    Link->SetChannels(selection);
}

void TZmCollector::DoItemsChanged() {
    // While stored text is being read, the entries have neither links nor kept channels yet, so a
    // rebuild would replace the channels just read with an empty list.
    if (!FReading) UpdateChannelList();
    ChannelChangeUpdate();
    EventFireAllPropertiesUpdated();
}

bool TZmCollector::HasLinkedChannels(const TSourceEntry& Entry) {
    return Entry.Link && Entry.Link->Link()->Source() && VarIsArray(Entry.Link->Link()->SelectedChannels());
}

void TZmCollector::UpdateChannelList() {
    ChannelClear();
    ChannelListClear();
    for (TSourceEntry& entry : FSources) {
        const int first = GetChannelListCount();
        if (HasLinkedChannels(entry)) {
            TXqMeasureLinkSelectEx* link = entry.Link->Link();
            TXqMeasureSourceEx* source = link->Source();
            const Variant& selection = link->SelectedChannels();
            for (int k = VarArrayLowBound(selection, 1); k <= VarArrayHighBound(selection, 1); ++k) {
                const int index = QvVarAsInteger(VarArrayGet(selection, {k}));
                const TXqMSExChannelInformation* c = index >= 0 ? source->GetChannelList(index) : nullptr;
                if (!c) continue;
                // The prefix is the position within this source's selection, so each source starts
                // again at "0.", and the name carries the source's description before "->".
                // KeepStoredChannels relies on both to divide a stored list among the sources. The
                // handle is the count before the append, which is the new channel's own index.
                ChannelListAdd(IntToStr(k) + "." + c->OrigName, source->ObjectDescription() + "->" + c->Name, c->Unit,
                               c->Min, c->Max, c->Flags, c->Color, static_cast<uint32_t>(GetChannelListCount()),
                               c->AutoRange);
            }
        }
        // The kept copies are replaced only when the source contributed something. If it gave
        // nothing, the earlier copies fill its place in the list, so the channels of the sources
        // after it do not move up.
        if (GetChannelListCount() > first) {
            // What the source gives now is what stands for it should it go.
            entry.Channels.clear();
            for (int i = first; i < GetChannelListCount(); ++i)
                entry.Channels.push_back(std::make_unique<TXqMSExChannelInformation>(*GetChannelList(i)));
        } else {
            for (const auto& c : entry.Channels) AppendChannel(*c, static_cast<uint32_t>(GetChannelListCount()));
        }
    }
    for (int i = 0; i < GetChannelListCount(); ++i) ChannelAdd(i);
}

void TZmCollector::AppendChannel(const TXqMSExChannelInformation& Channel, uint32_t Handle) {
    ChannelListAdd(Channel.OrigName, Channel.Name, Channel.Unit, Channel.Min, Channel.Max, Channel.Flags, Channel.Color,
                   Handle, Channel.AutoRange);
    const int last = GetChannelListCount() - 1;
    UpdateChannelInformation(last, Channel);
    // Set last, since Channel may still carry the handle of the position it had when it was
    // copied.
    GetChannelList(last)->Handle = Handle;
}

void TZmCollector::TellUnlinkedSources() {
    for (const TSourceEntry& entry : FSources) {
        const std::string& name = entry.Item->FPanelName;
        const size_t kept = entry.Channels.size();
        const std::string keeps = kept == 1 ? ", so its stored channel is kept without data until "
                                            : ", so its " + std::to_string(kept) + " stored channels are kept without data until ";
        if (!entry.Link) {
            TransparentMessageBox(this, MessageCaption("Source missing"), name + " is not in the project",
                                  kept ? keeps + "it is there again" : "", "", rsMsgButtonOK, "", 2);
        } else if (!HasLinkedChannels(entry) && kept) {
            TransparentMessageBox(this, MessageCaption("Source without channels"), name + " has no channels",
                                  keeps + "it has them again", "", rsMsgButtonOK, "", 2);
        }
    }
}

void TZmCollector::RemoveDataSource(TXqMeasureSourceEx* Source) {
    if (Source) DeleteSourceEntry(Source->Name());
}

void TZmCollector::DoOnDataSourceDestroyed(TObject* Source) {
    // The entry goes before the relink, so the dying source is not looked up and linked again by
    // name. Its kept channels go with it, unlike those of a panel that was merely not found.
    RemoveDataSource(dynamic_cast<TXqMeasureSourceEx*>(Source));
    UpdateDataSourceList();
}

void TZmCollector::DoOnUpdatedSettings() { UpdateDataSourceList(); }

// ---------------------------------------------------------------------------------------------
// Blocks

void TZmCollector::DoOnNewData(TQvQueueLink* Queue, const TRkShortdefs& shortdefs, const TRkDataDoubleArray& data) {
    if (!FRunning) return;
    // Replaces what this link had waiting. If A delivers three blocks before B delivers one, A's
    // third is joined with B's first and A's other two are dropped.
    if (Queue->Tag >= 0 && Queue->Tag < LinkCount()) CopyDataToCache(Queue->Tag, shortdefs, data);
    const bool complete = std::all_of(FLinks.begin(), FLinks.end(), [](const auto& q) { return !q->Queue.empty(); });
    if (complete) SendCurrentData();
}

void TZmCollector::CopyDataToCache(int Position, const TRkShortdefs& shortdefs, const TRkDataDoubleArray& data) {
    auto& queue = FLinks[static_cast<size_t>(Position)]->Queue;
    // The older block is dropped: only the newest one of a source is joined.
    queue.clear();
    auto block = std::make_unique<TQvQueueDataObject>();
    block->Data.reserve(data.size());
    block->Headers.reserve(data.size());
    for (size_t i = 0; i < data.size(); ++i) {
        // Copied because the block has to outlive the callback and wait for the other sources.
        // Headers is filled to the length of Data: three entries with two headers give the third a
        // blank one, and SendCurrentData can use one index for both.
        block->Data.push_back(CopyDataDouble(data[i]));
        block->Headers.push_back(i < shortdefs.size() ? shortdefs[i] : TRkShortdef{});
    }
    queue.push_back(std::move(block));
}

void TZmCollector::SendCurrentData() {
    TRkShortdefs headers;
    TRkDataDoubleArray data;
    // The first entry a source gave: the time channel takes its length.
    std::optional<size_t> timed;
    for (const TSourceEntry& source : FSources) {
        if (!source.Link) {
            // A source that is not there: its channels stand in their place without values.
            for (size_t k = 0; k < source.Channels.size(); ++k) {
                TRkShortdef header;
                header.Channel = static_cast<int32_t>(k);
                headers.push_back(header);
                data.push_back(TRkDataDouble{});
            }
            continue;
        }
        // Taking the front needs a waiting block in each link, which DoOnNewData has checked
        // before it calls.
        std::unique_ptr<TQvQueueDataObject> block = std::move(source.Link->Queue.front());
        source.Link->Queue.pop_front();
        for (size_t i = 0; i < block->Data.size(); ++i) {
            TRkDataDouble& entry = block->Data[i];
            // An index rather than a reference, because data still grows and may move its
            // elements.
            if (!timed) timed = data.size();
            data.push_back(entry);
            // The buffer now belongs to data. Without this reset, the block's destructor would
            // free it while data still points to it.
            entry = TRkDataDouble{};
            headers.push_back(block->Headers[i]);
            // The end follows from the length: 500 values at a rate of 1000 give 0.5.
            if (OverrideSampleRate && SampleRate > 0) headers.back().XEnd = data.back().Count / SampleRate;
        }
    }
    // Without any entry of a source there is nothing to join, and no length for the time channel.
    if (!timed) return;
    const int32_t n = data[*timed].Count;
    double step = 0.0;
    // Written as a negation so that a NaN rate also comes here; the test of step below does the
    // same. With a start of 0, an end of 2 and four values, the step is 0.5.
    if (!(SampleRate > 0)) {
        // A rate that cannot divide: the step of the first entry, or the sample number.
        step = n > 0 ? (headers[*timed].XEnd - headers[*timed].XStart) / n : 0.0;
        if (!(step > 0) || !std::isfinite(step)) step = 1.0;
    }
    TRkDataDoubleArray time{AllocDataDouble(n)};
    // Times run on from block to block and begin one step after zero. With four values at a rate
    // of 1000, block 0 gets 0.001 to 0.004 and block 1 gets 0.005 to 0.008.
    const double first = static_cast<double>(FBlockCounter) * n;
    for (int32_t j = 0; j < n; ++j) {
        const double index = first + j + 1;
        time[0].Data[j] = SampleRate > 0 ? index / SampleRate : index * step;
    }
    ++FBlockCounter;
    SendData(headers, data, time, FStartTime);
    DoOnDone();
}

void TZmCollector::ClearDataQueues() {
    for (const auto& q : FLinks) q->Queue.clear();
}

// ---------------------------------------------------------------------------------------------
// Persistence

void TZmCollector::WritePropertiesEx(TWriter& Writer) {
    TQvPropIniFile ini;
    {
        // Fixes the decimal point while numbers become text, so a project saved under one regional
        // setting loads under another. ReadPropertiesEx sets the same guard.
        const TFormatSettingsGuard dot('.');
        ini.WriteInteger(SectionSources, "SourcesCount", SourceCount());
        for (int i = 0; i < SourceCount(); ++i) {
            ini.WriteString(SectionSources, "PanelName" + IntToStr(i), Source(i)->FPanelName);
            ini.WriteString(SectionSources, "PanelDesc" + IntToStr(i), Source(i)->PanelDescription);
        }
        ini.WriteBool(SectionCommon, "OverrideSampleRate", OverrideSampleRate);
        ini.WriteFloat(SectionCommon, "SampleRate", SampleRate);
        ini.WriteInteger(SectionChannels, "ChannelArrayCount", GetChannelCount());
        for (int i = 0; i < GetChannelCount(); ++i) {
            ini.WriteInteger(SectionChannels, "DataChannelArray" + IntToStr(i),
                             GetChannelArray(static_cast<uint32_t>(i)));
        }
        for (int i = 0; i < GetChannelListCount(); ++i) {
            const TXqMSExChannelInformation& c = *GetChannelList(i);
            const std::string s = "DataChannel." + IntToStr(i);
            ini.WriteString(s, "Origin", c.OrigName);
            ini.WriteString(s, "Name", c.Name);
            ini.WriteString(s, "Unit", c.Unit);
            ini.WriteFloat(s, "Min", c.Min);
            ini.WriteFloat(s, "Max", c.Max);
            ini.WriteInteger(s, "Color", c.Color);
            ini.WriteInteger(s, "Operation", c.Operation);
            // ReadSettings passes these four values on in the same order, so a change to the
            // pairing of key and field has to be made on both sides.
            ini.WriteFloat(s, "ScalFromX", c.ScaleX1);
            ini.WriteFloat(s, "ScalFromY", c.ScaleX2);
            ini.WriteFloat(s, "ScalToX", c.ScaleY1);
            ini.WriteFloat(s, "ScalToY", c.ScaleY2);
            ini.WriteInteger(s, "OperationType", c.OperationParam);
            ini.WriteInteger(s, "Channel1", c.Input1);
            ini.WriteInteger(s, "Channel2", c.Input2);
            ini.WriteFloat(s, "m", c.Scale);
            ini.WriteFloat(s, "b", c.Offset);
            ini.WriteInteger(s, "PolynomFitCount", PolynomCount);
            for (int k = 0; k < PolynomCount; ++k) {
                ini.WriteFloat(s, "Polynom." + IntToStr(k), c.Coefficients[static_cast<size_t>(k)]);
            }
        }
        ini.WriteInteger(SectionChannels, "ChannelCount", GetChannelListCount());
    }
    WriteIniLines(Writer, ini);
}

void TZmCollector::ReadPropertiesEx(TReader& Reader) {
    TStringList lines;
    ReadIniLines(Reader, lines);
    FReading = true;
    try {
        const TFormatSettingsGuard dot('.');
        const TQvPropIniFile ini(&lines);
        ReadSettings(ini, lines.Count());
    } catch (...) {
        FReading = false;
        throw;
    }
    FReading = false;
}

void TZmCollector::ReadSettings(const TQvPropIniFile& Ini, int LineCount) {
    // A stored count below 0 counts as 0, and none goes beyond the lines that could describe it.
    auto count = [&](const char* Section, const char* Key) {
        // With 120 lines of text, a stored 5000 becomes 120 and a stored -3 becomes 0, which
        // bounds the loops below whatever the text says.
        return std::clamp(Ini.ReadInteger(Section, Key, 0), 0, LineCount);
    };
    // The stored channels stand until the sources are linked, and what a sink chose of them is kept by
    // their names: they are the sections there are, and a text with a section twice or a gap in their
    // numbering is refused rather than read in part.
    RefuseRepeatedSections(Ini);
    const int channels = StoredRun(StoredNumbers(Ini, "", "DataChannel."),
                                   [](int i) { return "section " + Quoted("DataChannel." + IntToStr(i)); });
    // Entries read are appended to those already listed, and only the new ones receive stored
    // channels.
    const size_t firstRead = FSources.size();
    const int sources = count(SectionSources, "SourcesCount");
    for (int i = 0; i < sources; ++i) {
        const std::string n = IntToStr(i);
        AddSourceEntry(Ini.ReadString(SectionSources, "PanelName" + n, ""),
                       Ini.ReadString(SectionSources, "PanelDesc" + n, ""));
    }
    OverrideSampleRate = Ini.ReadBool(SectionCommon, "OverrideSampleRate", false);
    SampleRate = Ini.ReadFloat(SectionCommon, "SampleRate", 1000.0);
    ChannelClear();
    ChannelListClear();
    const int indexes = count(SectionChannels, "ChannelArrayCount");
    for (int i = 0; i < indexes; ++i) ChannelAdd(Ini.ReadInteger(SectionChannels, "DataChannelArray" + IntToStr(i), 0));
    for (int i = 0; i < channels; ++i) {
        const std::string s = "DataChannel." + IntToStr(i);
        std::array<double, 7> coefficients{};
        // A stored 9 is cut to 7, the size of the array; a stored 3 leaves the other four
        // coefficients at 0, and a negative number reads none.
        const int fit = std::min(Ini.ReadInteger(s, "PolynomFitCount", 0), PolynomCount);
        for (int k = 0; k < fit; ++k) coefficients[static_cast<size_t>(k)] = Ini.ReadFloat(s, "Polynom." + IntToStr(k), 0.0);
        // Flags are not in the stored text, so each channel read gets this fixed pair until its
        // source is linked and supplies its own. The operation is clamped to the range up to
        // xqvtInverse before it is cast to the enumeration.
        ChannelListAdd(Ini.ReadString(s, "Origin", ""), Ini.ReadString(s, "Name", ""), Ini.ReadString(s, "Unit", ""),
                       Ini.ReadFloat(s, "Min", -10.0), Ini.ReadFloat(s, "Max", 10.0), {msexSingleValue, msexADChannel},
                       Ini.ReadInteger(s, "Color", 0), Ini.ReadFloat(s, "ScalFromX", 0.0),
                       Ini.ReadFloat(s, "ScalFromY", 1.0), Ini.ReadFloat(s, "ScalToX", 0.0),
                       Ini.ReadFloat(s, "ScalToY", 1.0), false, coefficients,
                       static_cast<_TXqVTOperation>(std::clamp(Ini.ReadInteger(s, "Operation", 0), 0,
                                                               static_cast<int>(xqvtInverse))),
                       Ini.ReadInteger(s, "OperationType", 0), Ini.ReadInteger(s, "Channel1", 0),
                       Ini.ReadInteger(s, "Channel2", 0), "", "", GetNewChannelHandle());
        TXqMSExChannelInformation& c = *GetChannelList(GetChannelListCount() - 1);
        c.Scale = Ini.ReadFloat(s, "m", 1.0);
        c.Offset = Ini.ReadFloat(s, "b", 0.0);
    }
    KeepStoredChannels(firstRead);
}

void TZmCollector::KeepStoredChannels(size_t First) {
    // Each source's channels were stored one after the other with origins numbered from "0.", so a
    // run of them starts at each origin "0.". A source that had none then has no run: while fewer runs
    // than entries are left, an entry gets none when the run's first name (description "->" channel)
    // is of a later entry's description and not of its own. Runs beyond the entries go with the last.
    std::vector<std::pair<int, int>> runs;
    for (int i = 0; i < GetChannelListCount(); ++i) {
        // The match must be at the very start, so "10.x" opens no run. Origins "0.a", "1.b", "0.c"
        // give the runs 0 to 2 and 2 to 3, the end not included. The first channel opens a run
        // whatever its origin.
        if (runs.empty() || GetChannelList(i)->OrigName.rfind("0.", 0) == 0) runs.emplace_back(i, i);
        runs.back().second = i + 1;
    }
    // The keys are views into the entries' descriptions, which stay unchanged while the map is in
    // use. Where descriptions repeat, the last entry's index wins.
    std::unordered_map<std::string_view, size_t> lastOf;
    for (size_t e = First; e < FSources.size(); ++e) lastOf[FSources[e].Item->PanelDescription] = e;
    size_t r = 0;
    for (size_t e = First; e < FSources.size() && r < runs.size(); ++e) {
        const std::string_view name = GetChannelList(runs[r].first)->Name;
        const size_t arrow = name.find("->");
        // "Scope->Volt" yields "Scope". A name without an arrow, or with an unknown description,
        // counts as neither own nor later, and the run then goes to the entry whose turn it is.
        const auto of = arrow == std::string_view::npos ? lastOf.end() : lastOf.find(name.substr(0, arrow));
        const bool own = of != lastOf.end() && of->first == FSources[e].Item->PanelDescription;
        const bool later = of != lastOf.end() && of->second > e;
        // Take entries A, B, C and runs from A and C. A takes the first run; at B one run is left
        // for two entries and it names C, so B gets none; at C the numbers are equal and C takes
        // it.
        if (runs.size() - r < FSources.size() - e && later && !own) continue;
        // The last entry takes all runs still left: with two entries and three runs it gets the
        // second and third. Runs adjoin, so one loop from the first start to the last end copies
        // them.
        const size_t last = e + 1 == FSources.size() ? runs.size() - 1 : r;
        for (int i = runs[r].first; i < runs[last].second; ++i)
            FSources[e].Channels.push_back(std::make_unique<TXqMSExChannelInformation>(*GetChannelList(i)));
        r = last + 1;
    }
}
