/*
 * Re-publishes the chosen channels of one other source as a source of its own. The chosen channel
 * numbers drive the rest: DoUpdateSettings derives from them both the published channel list and
 * the selection handed to the link, and DoOnNewData arranges each block by them. Blocks and
 * setting changes come in through the callbacks the constructor hangs on the link. A project load
 * reads the numbers from the stored lines, and LoadFinished then rebuilds the list and names what
 * the source lacks. A position in the choice and a channel number of the source are different
 * things throughout.
 */
#include "plugins/datasource/UZmSelector.h"

#include <algorithm>
#include <string>
#include <vector>

#include "framework/UQvMSSink.h"
#include "framework/XqHostConnection.h"
#include "framework/XqMeasureLinkEx.h"
#include "platform/core/classes.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/stream/filer.h"
#include "plugins/datasource/LanekitResources.h"
#include "plugins/datasource/UFSelectorProperty.h"
#include "toolkit/UHVKTransparentMessageBox.h"
#include "toolkit/UQvPropIniFile.h"

const char* const rsChannelSelector = "Channel Selector";

namespace {
const char* const SectionGeneral = "General";
const char* const SectionInput = "Input Channels";
const char* const SelectorFaceName = "TZmSelector_INNER";
const char* const SelectorIconName = "TZmSelector";

// The lambda runs once during static initialization; the bool exists only to give the registration
// calls a place to run.
const bool UZmSelectorRegistered = [] {
    RegisterLanekitPictures(SelectorFaceName, SelectorIconName, false);
    RegisterQvPanels<TZmSelector>();
    return true;
}();

// Frees whatever a block's copies still hold when the block is left.
struct TCopiesRelease {
    // References, so entries pushed after the guard was set up are reached by its destructor too.
    TRkDataDoubleArray& Data;
    TRkDataDoubleArray& Time;
    ~TCopiesRelease() {
        FreeDataDoubleArray(Data);
        FreeDataDoubleArray(Time);
    }
};

}  // namespace

TZmSelector::TZmSelector(TComponent* AOwner)
    : TXqMeasureSourceEx(AOwner), FLink(std::make_unique<TXqMeasureLinkSelectEx>(this)) {
    VisibleAtRunTime = false;
    Resizable = false;
    SetControlSourceCapabilities({xqcscSupportsProperties});
    SetWindowMinSize(TPoint{82, 68});
    FClientBitmap = LoadFaceAndSize(this, FSizing, SelectorFaceName);
    ChannelNeeds = qvmsnChannelList;
    // These callbacks capture this, so the link must not outlive the selector; FLink is its sole
    // owner.
    FLink->OnNewSelectedData = [this](TObject*, const TRkShortdefs& shortdefs, const TRkDataDoubleArray& data,
                                      const TRkDataDoubleArray& timechannel, double starttime) {
        DoOnNewData(shortdefs, data, timechannel, starttime);
    };
    FLink->OnUpdateSettings = [this](TObject*) { DoUpdateSettings(); };
    FLink->OnDataSourceDestroyed = [this](TObject*) { DoOnDataSourceDestroyed(); };
}

TZmSelector::~TZmSelector() {
    FClientBitmap.reset();
    FLink.reset();
}

// While FSizing is false a resize is refused without asking the base class, and the proposed width
// and height stay as they were passed.
bool TZmSelector::CanResize(int& NewWidth, int& NewHeight) {
    return FSizing && TXqMeasureSourceEx::CanResize(NewWidth, NewHeight);
}

void TZmSelector::Paint() {
    TXqMeasureSourceEx::Paint();
    if (DesignMode() && FClientBitmap) Canvas()->Draw(1, 11, FClientBitmap.get());
}

TXqMeasureSourceEx* TZmSelector::GetMeasureSource() { return FLink->Source(); }

// The rebuild runs even when the source is the same or was refused. Without a source it leaves an
// empty channel list but does not touch the chosen numbers, so a source attached later is read
// with the same choice.
void TZmSelector::SetMeasureSource(TXqMeasureSourceEx* Source) {
    if (Source != FLink->Source()) AttachInput(*FLink, Source);
    DoUpdateSettings();
}

// The list is rebuilt before the properties are reported as updated, so a listener that looks at
// the channels then finds the loaded choice.
void TZmSelector::LoadFinished() {
    TXqMeasureSourceEx::LoadFinished();
    DoUpdateSettings();
    TellMissingChannels();
    EventFireAllPropertiesUpdated();
}

void TZmSelector::TellMissingChannels() {
    TXqMeasureSourceEx* source = FLink->Source();
    if (!source) return;
    std::vector<std::string> missing;
    // Asks the source about each choice in chosen order, so choices 1 and 0 on a source without
    // channels are told as "1, 0".
    for (int p = 0; p < GetChannelCount(); ++p) {
        if (!ChosenChannel(p)) missing.push_back(IntToStr(GetChannelArray(static_cast<uint32_t>(p))));
    }
    if (missing.empty()) return;
    std::string list;
    for (const std::string& c : missing) list += (list.empty() ? "" : ", ") + c;
    const bool one = missing.size() == 1;
    TransparentMessageBox(this, MessageCaption("Channels missing"),
                          source->Name() + (one ? " has no channel " : " has no channels ") + list,
                          one ? ", so it stays chosen without data until " + source->Name() + " has it again"
                              : ", so they stay chosen without data until " + source->Name() + " has them again",
                          "", rsMsgButtonOK, "", 2);
}

void TZmSelector::InitializeAfterPaste() {
    TXqMeasureSourceEx::InitializeAfterPaste();
    DoUpdateSettings();
    EventFireAllPropertiesUpdated();
}

// The page belongs to this method until the host accepts it. Only then is it released; a refused
// page is destroyed on return. The callbacks capture the raw pointer because the unique_ptr is
// empty after the release.
void TZmSelector::CallSetup() {
    std::unique_ptr<TFormSelectorProperty> page(New<TFormSelectorProperty>(this));
    page->Selector = this;
    TFormSelectorProperty* p = page.get();
    bool accepted = false;
    AspectFactoryConnection->ConnectPropertyPage(
        this, p, accepted, [p](TObject* s) { p->DoOnApplyEvent(s); }, [p](TObject* s) { p->DoOnCancelEvent(s); },
        [p](TObject* s) { p->DoOnOkEvent(s); });
    if (accepted) page.release();
}

std::string TZmSelector::GetDescription(TClass) { return rsChannelSelector; }

bool TZmSelector::GetClassIcon(TClass, TBitmap*& Bitmap) {
    return GetBitmapFromResource(LanekitResources(), SelectorIconName, Bitmap);
}

std::string TZmSelector::GetDependencies(TClass Self) {
    return TXqMeasureSourceEx::GetDependencies(Self) + ",Lanekit.bpl";
}

void TZmSelector::DefineProperties(TFiler* Filer) {
    TXqMeasureSourceEx::DefineProperties(Filer);
    Filer->DefineProperty(
        "SelectorProperties", [this](TReader& r) { ReadPropertiesEx(r); },
        [this](TWriter& w) { WritePropertiesEx(w); }, true);
}

// ---------------------------------------------------------------------------------------------
// Channels

const TXqMSExChannelInformation* TZmSelector::ChosenChannel(int Position) const {
    // Without a source, or with a negative number, the answer is nullptr before any source is
    // asked.
    const int c = GetChannelArray(static_cast<uint32_t>(Position));
    return FLink->Source() && c >= 0 ? FLink->Source()->GetChannelList(c) : nullptr;
}

void TZmSelector::DoUpdateSettings() {
    ChannelListClear();
    if (!FLink->Source()) return;
    const int chosen = GetChannelCount();
    for (int p = 0; p < chosen; ++p) {
        try {
            const TXqMSExChannelInformation* info = ChosenChannel(p);
            // A chosen channel the source lacks keeps its place, without a name, so that what reads the
            // selector keeps its choice.
            const TXqMSExChannelInformation none;
            const TXqMSExChannelInformation& d = info ? *info : none;
            // The entry is published under its position p, not under the source's number: with the
            // choice 2, 0 the entry 0 describes source channel 2.
            ChannelListAdd(d.OrigName, d.Name, d.Unit, d.Min, d.Max, d.Flags, d.Color, static_cast<uint32_t>(p),
                           d.AutoRange);
        } catch (const Exception&) {
            // One position that cannot be described leaves the others as they are.
        }
    }
    // With nothing chosen the upper bound of the array would be -1, so the link gets Null instead.
    if (chosen == 0) {
        FLink->SetChannels(Null());
    } else {
        // Both bounds are inclusive: two choices give the indexes 0 to 1, holding the source's
        // channel numbers in chosen order.
        Variant selection = VarArrayCreate({0, chosen - 1}, varInteger);
        for (int p = 0; p < chosen; ++p) VarArrayPut(selection, GetChannelArray(static_cast<uint32_t>(p)), {p});
        FLink->SetChannels(selection);
    }
    ChannelChangeUpdate();
}

// Goes further than DoUpdateSettings does without a source: ChannelClear is called here as well as
// clearing the published list.
void TZmSelector::DoOnDataSourceDestroyed() {
    ChannelListClear();
    ChannelClear();
    ChannelChangeUpdate();
}

void TZmSelector::DoOnNewData(const TRkShortdefs& shortdefs, const TRkDataDoubleArray& data,
                              const TRkDataDoubleArray& timechannel, double starttime) {
    TRkShortdefs headers;
    TRkDataDoubleArray copies;
    TRkDataDoubleArray time(timechannel.size());
    // Declared after both arrays, so it is destroyed before them and frees what they hold on every
    // way out, including a throw while copying or sending.
    const TCopiesRelease release{copies, time};
    try {
        // The link delivers in ascending source order; the channel list follows the chosen order, and
        // so does the block. A chosen channel the source lacks stands in its place without values.
        for (int p = 0; p < GetChannelCount(); ++p) {
            const int c = GetChannelArray(static_cast<uint32_t>(p));
            // With the choice 2, 0 the link delivers channel 0 at n = 0 and channel 2 at n = 1.
            // Position 0 then finds n = 1 and position 1 finds n = 0, so the block goes out as 2,
            // 0. A channel chosen twice finds the same entry twice and gets a copy for each place.
            int n = 0;
            while (n < FLink->SelectedCount() && FLink->GetMSChannelIndex(n) != c) ++n;
            const bool delivered = n < FLink->SelectedCount();
            const auto un = static_cast<size_t>(n);
            TRkShortdef lacking;
            lacking.Channel = c;
            // The size checks cover a block with fewer entries than the selection; such a channel
            // is treated like one the source lacks.
            headers.push_back(delivered && un < shortdefs.size() ? shortdefs[un] : lacking);
            copies.push_back(delivered && un < data.size() ? CopyDataDouble(data[un]) : TRkDataDouble{});
        }
        if (!timechannel.empty()) time[0] = CopyDataDouble(timechannel[0]);
        SendData(headers, copies, time, starttime);
    } catch (...) {
        // A receiver's failure stays here: this block is lost, the source goes on.
    }
}

// ---------------------------------------------------------------------------------------------
// Persistence

void TZmSelector::WritePropertiesEx(TWriter& Writer) {
    TQvPropIniFile ini;
    {
        const TFormatSettingsGuard dot('.');
        ini.WriteString(SectionGeneral, "Panelname", ObjectDescription());
        // The key carries the position and the value the source's channel number: the choice 2, 0
        // is stored as Count=2, Channel 0=2, Channel 1=0.
        ini.WriteInteger(SectionInput, "Count", GetChannelCount());
        for (int i = 0; i < GetChannelCount(); ++i)
            ini.WriteInteger(SectionInput, "Channel " + IntToStr(i), GetChannelArray(static_cast<uint32_t>(i)));
    }
    WriteIniLines(Writer, ini);
}

void TZmSelector::ReadPropertiesEx(TReader& Reader) {
    TStringList lines;
    ReadIniLines(Reader, lines);
    const TFormatSettingsGuard dot('.');
    const TQvPropIniFile ini(&lines);
    // A text without a Panelname keeps the description the panel already has.
    SetObjectDescription(ini.ReadString(SectionGeneral, "Panelname", ObjectDescription()));
    // A stored count below 0 counts as 0, and none goes beyond the lines that could hold it.
    const int count = std::clamp(ini.ReadInteger(SectionInput, "Count", 0), 0, lines.Count());
    // A stored Count of 1000 in a text of six lines gives six rounds at most. A key missing within
    // the count is read as channel 0.
    for (int i = 0; i < count; ++i) ChannelAdd(ini.ReadInteger(SectionInput, "Channel " + IntToStr(i), 0));
}
