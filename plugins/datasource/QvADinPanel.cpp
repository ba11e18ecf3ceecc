// The analog-input panel, in sections under their marker lines: construction, the module,
// registration (the panel's rows, the module's properties, the per-channel family), the properties'
// reads and writes, persistence, the data path and notifications.
#include "plugins/datasource/QvADinPanel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <set>

#include "chart/UHVKDataObjects.h"
#include "daq/UQvRkDioIni.h"
#include "daq/UQvRkSubsysAD.h"
#include "daq/UQvRkSubsysSample.h"
#include "daq/xqTrellion.h"
#include "framework/UQvMSSink.h"
#include "framework/XqHostConnection.h"
#include "platform/core/classes.h"
#include "platform/core/fileutils.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/stream/component.h"
#include "platform/stream/filer.h"
#include "plugins/datasource/QvStoredSettings.h"
#include "plugins/datasource/UFWizardPropPageADIn.h"
#include "toolkit/UHVKTransparentMessageBox.h"
#include "toolkit/UQvPropIniFile.h"

using namespace std::placeholders;

const char* const rsAnalogInput = "Analog Input";
// Doubles as the board name of a panel without a device: NoModuleReason compares with it, and
// WritePropertiesEx stores an empty name in its place.
const char* const rsNoDeviceSelected = "No device selected";
const char* const rsDigitalInputCombined = "Digital input combined ";
const char* const rsDigitalInput = "Digital input ";
const char* const rsBit = "Bit ";

namespace {

const char* const rsActions = "Actions";
const char* const rsRangeMin = "Range min";
const char* const rsRangeMax = "Range max";
const char* const rsScale = "Scale";
const char* const rsOffset = "Offset";
const char* const rsUnit = "Unit";
const char* const rsColor = "Color";
const char* const rsGain = "Gain";
const char* const rsSamplingStarted = "Sampling Started";
const char* const rsSamplingStopped = "Sampling Stopped";
const char* const rsBufferOverrun = "Buffer Overrun";
const char* const rsBufferDone = "Buffer Done";
const char* const rsQueueDone = "Queue Done";
const char* const rsQueueStopped = "Queue Stopped";
const char* const rsSubsystemInUse = "Analog input subsystem already in use for ";
const char* const rsClockChanged = "Clock changed";
const char* const rsScanOrderChanged = "Scan order changed";
const char* const rsBufferSizeChanged = "Buffer size changed";
const char* const rsClockShared = "Clock shared";
const char* const rsSettingChanged = "Setting changed";
const char* const rsChannelInhibited = "Channel inhibited";

const char* const SectionDevice = "QVDEVICESECTION";
const char* const SectionDigitalInputs = "DigtalInputChannels";
const char* const ClientBitmapName = "TQvRkADPanel_CLIENT";
const char* const IconName = "TQvRkADPanel";

// The handles the simulated board stands in for a driver's.
constexpr uint32_t SampleSourceHandle = 1111;


// The module is made on the first call, which comes from the initialisation of Registered below,
// so it does not depend on the order in which globals are set up.
TResourceModule AcqpaneResources() {
    static const TResourceModule module = ResourceModule("acqpane");
    return module;
}

// The pictures of the plug-in: the panel's face in design mode and the class icon.
std::vector<uint8_t> DrawPicture(int Width, int Height) {
    TBitmap image;
    image.SetPixelFormat(pf24bit);
    image.SetSize(Width, Height);
    TCanvas* c = image.Canvas();
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(Rect(0, 0, Width, Height));
    c->Brush()->SetColor(clBlack);
    c->FillRect(Rect(2, 2, Width - 2, Height - 2));
    c->Pen()->SetColor(clLime);
    const int mid = Height / 2;
    c->MoveTo(4, mid);
    // Two full periods span the width less 8: at 80 wide, 72 pixels hold two waves of 36. The
    // divisor is kept at 1 or more for very narrow pictures, and the sine is subtracted because y
    // grows downwards.
    for (int x = 4; x < Width - 4; x += 2) {
        const double phase = 6.283185307179586 * (x - 4) / std::max(1, Width - 8) * 2.0;
        c->LineTo(x, mid - RoundClamp(std::sin(phase) * (mid - 4), -mid, mid, 0));
    }
    return image.SaveToBytes();
}

// Initialising this constant does the registration as a side effect when the plug-in is loaded.
// The two bitmaps go in under the names by which the constructor and GetClassIcon look them up.
const bool Registered = [] {
    RegisterResource(AcqpaneResources(), RT_BITMAP, ClientBitmapName, DrawPicture(80, 46));
    RegisterResource(AcqpaneResources(), RT_BITMAP, IconName, DrawPicture(32, 32));
    RegisterQvPanels<TQvRkADPanel>();
    return true;
}();

// A stored count: below 0 counts as 0, and no count goes beyond the lines that could describe it.
int StoredCount(const TQvPropIniFile& Ini, const std::string& Section, const std::string& Key, int LineCount) {
    return std::clamp(Ini.ReadInteger(Section, Key, 0), 0, LineCount);
}

}  // namespace

// The channels the settings text stores: each channel-gain entry "CGL.i" with its section "Channel.i"
// describing the entry's channel, and the sections "BitChannel.j". Their number is that of the
// entries and sections there are, whatever the counts beside them say; a text that does not agree
// with itself is refused with the key and the reason, so it is never taken in part and then saved
// as another.
TQvRkADPanel::TStoredChannels TQvRkADPanel::StoredChannels(const TQvPropIniFile& Ini) {
    RefuseRepeatedSections(Ini);
    const std::set<int> entries = StoredNumbers(Ini, SectionDevice, "CGL.");
    const std::set<int> channels = StoredNumbers(Ini, "", "Channel.");
    // n is the first number missing from the entries or from the sections. With entries 0, 1, 2
    // and sections 0, 1 it is 2, and the first test reports entry 2 as lacking its section. With
    // 0, 1, 3 on both sides it is 2 as well, neither test hits, and the size check finds 3 against
    // 2, a gap in the numbering.
    const int n = std::min(FirstMissing(entries), FirstMissing(channels));
    const std::string entry = Quoted("CGL." + IntToStr(n)), section = Quoted("Channel." + IntToStr(n));
    if (entries.count(n)) throw EReadError(entry + " has no section " + section);
    if (channels.count(n)) throw EReadError("section " + section + " has no entry " + entry);
    if (entries.size() != static_cast<size_t>(n) || channels.size() != static_cast<size_t>(n))
        throw EReadError(entry + " and section " + section + " are missing before later ones");
    const int m = StoredRun(StoredNumbers(Ini, "", "BitChannel."),
                            [](int j) { return "section " + Quoted("BitChannel." + IntToStr(j)); });

    TStoredChannels stored;
    stored.Bits = m;
    std::set<int64_t>& listed = stored.Channels;
    for (int i = 0; i < n; ++i) {
        const std::string key = "CGL." + IntToStr(i);
        stored.Entries.push_back(Ini.ReadString(SectionDevice, key, ""));
        uint32_t channel = 0;
        double gain = 1.0;
        if (!ParseCglText(stored.Entries.back(), channel, gain))
            throw EReadError(Quoted(key) + ": " + Quoted(stored.Entries.back()) + " is no channel-gain entry");
        if (!listed.insert(channel).second)
            throw EReadError(Quoted(key) + ": channel " + IntToStr(int64_t{channel}) + " is listed twice");
    }
    return stored;
}

// Entries and sections are equal in number by now, so sections that each name a listed channel,
// with none named twice, cover the whole list. With channels 0, 1 and 3 listed, ChannelPos values
// 0, 1, 1 fail at the third section.
void TQvRkADPanel::CheckChannelSections(const TQvPropIniFile& Ini, const TStoredChannels& Stored) {
    std::set<int64_t> described;
    for (int k = 0; k < static_cast<int>(Stored.Entries.size()); ++k) {
        const std::string section = Quoted("Channel." + IntToStr(k));
        const int64_t position = Ini.ReadInteger("Channel." + IntToStr(k), "ChannelPos", 0);
        if (!Stored.Channels.count(position))
            throw EReadError("section " + section + ": ChannelPos " + IntToStr(position) +
                             " is no channel of the channel-gain list");
        if (!described.insert(position).second)
            throw EReadError("section " + section + ": channel " + IntToStr(position) + " has a section already");
    }
}

namespace {

// The channel of a channel-gain text; a text without one sorts last.
int64_t CglChannel(const std::string& Text) {
    uint32_t channel = 0;
    double gain = 1.0;
    return ParseCglText(Text, channel, gain) ? int64_t{channel} : std::numeric_limits<int64_t>::max();
}

// Channel-gain texts in the order the module numbers its channels: ascending, the texts of one
// channel as they came. The panel keeps its list so, as entry i describes the channel of row i.
std::vector<std::string> InModuleOrder(std::vector<std::string> Texts) {
    std::stable_sort(Texts.begin(), Texts.end(),
                     [](const std::string& a, const std::string& b) { return CglChannel(a) < CglChannel(b); });
    return Texts;
}

// The module's action keys: what is stored under them is read as no action.
bool IsActionKey(const std::string& Key) { return Key == "A/D Actions" || Key == "Actions"; }

// The stored settings of the digital input: the panel's switch and the module's switch, bit count and
// byte position, which the module takes only where Dio.ini describes the board's driver.
const char* const DigitalInKeys[] = {"ReadDigitalInput", "ReadDigitalIn", "NrOfDigitalInputAD", "DIOPositionAD"};
bool IsDigitalInKey(const std::string& Key) {
    return std::find(std::begin(DigitalInKeys), std::end(DigitalInKeys), Key) != std::end(DigitalInKeys);
}

// Settings that act only while another is on: the external clock's divider with a clock source other
// than the internal one, the retrigger's mode and frequency in triggered scan.
struct TDependentSetting {
    const char* Key;
    const char* On;
};
const TDependentSetting DependentSettings[] = {{"ExternalClockDivider", "ClockSource"},
                                               {"ADReTriggerMode", "ADTriggeredScanMode"},
                                               {"ADReTriggerFreq", "ADTriggeredScanMode"}};
// The key of the setting that Key acts under; empty when it always acts.
std::string ActsUnder(const std::string& Key) {
    for (const TDependentSetting& d : DependentSettings)
        if (Key == d.Key) return d.On;
    return "";
}

// The text stored under a module setting; the setting's current value when none is stored.
std::string StoredText(const TQvPropIniFile& Ini, TXqPropertyItem& Item) {
    Variant current;
    // The flags of GetSet: the first reads (true) or writes (false), the second asks for the list
    // of choices in place of the value. A result of 0 means the module took the call.
    Item.GetSet(&Item, true, false, current);
    return Ini.ReadString(SectionDevice, Item.Name, VarToStr(current));
}

// A name made with PrefixName holds two dots, as in "Board.A/D0.Channel 3"; ReadChannelSections
// replaces stored names with fewer.
bool HasTwoDots(const std::string& Name) { return std::count(Name.begin(), Name.end(), '.') >= 2; }

// The 32 low bits of a code; no code (0) for a value that has none.
uint32_t LowWord(double Code) {
    if (!(std::fabs(Code) < 9.2e18)) return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(Code)));
}

// A code shifted right by Shift bits as a 64-bit pattern; a value without a code stays as it is.
double ShiftedCode(double Code, int Shift) {
    if (Shift == 0 || !(std::fabs(Code) < 9.2e18)) return Code;
    return static_cast<double>(static_cast<uint64_t>(static_cast<int64_t>(Code)) >> Shift);
}

}  // namespace

void QvADinPanel::Register() { RegisterComponents("Qv", {TQvRkADPanel::StaticClass()}); }

// ---------------------------------------------------------------------------------------------
// Construction

TQvRkADPanel::TQvRkADPanel(TComponent* AOwner)
    : TXqMeasureSourceEx(AOwner), FClockFrequencies(std::make_unique<TStringList>()) {
    VisibleAtRunTime = false;
    Resizable = false;
    SetControlSourceCapabilities({xqcscSupportsProperties});
    SetWindowMinSize(TPoint{82, 68});
    TBitmap* bitmap = nullptr;
    if (GetBitmapFromResource(AcqpaneResources(), ClientBitmapName, bitmap)) {
        FClientBitmap.reset(bitmap);
        // The face is 80 by 46 and Paint puts it at 1, 11, so 2 more in width and 22 in height
        // give an even margin; the result of 82 by 68 is also the minimum size set above. It goes
        // through SetPanelSize because CanResize refuses changes made while FSizing is off.
        SetPanelSize(FClientBitmap->Width() + 2, FClientBitmap->Height() + 22);
    } else {
        SetPanelSize(82, 70);
    }
    SetVersion("2003.1");
}

TQvRkADPanel::~TQvRkADPanel() { ClearSubsystem(); }

// Closes the board and returns the panel to the state without a module. The module goes first,
// because it was built on the driver handle that qzDaTerminate gives up. The sample source leaves
// FBoardOpen false, so its handle is not passed to the driver. FKeptSettings stays, so that the
// settings of an absent board survive.
void TQvRkADPanel::ClearSubsystem() {
    FModule.reset();
    FKeptStored.clear();
    FOpenFailure.clear();
    if (FBoardOpen) qzDaTerminate(FDriverHandle);
    FBoardOpen = false;
    FDriverHandle = 0;
}

bool TQvRkADPanel::CanResize(int& NewWidth, int& NewHeight) {
    return FSizing && TXqMeasureSourceEx::CanResize(NewWidth, NewHeight);
}

void TQvRkADPanel::SetPanelSize(int Width, int Height) {
    FSizing = true;
    try {
        SetBounds(Left(), Top(), Width, Height);
    } catch (...) {
        FSizing = false;
        throw;
    }
    FSizing = false;
}

void TQvRkADPanel::Paint() {
    TXqMeasureSourceEx::Paint();
    if (DesignMode() && FClientBitmap) Canvas()->Draw(1, 11, FClientBitmap.get());
}

void TQvRkADPanel::Loaded() {
    TXqMeasureSourceEx::Loaded();
    DoRegisterUpdate();
}

void TQvRkADPanel::LoadFinished() { EventFireAllPropertiesUpdated(); }

void TQvRkADPanel::CallSetup() {
    // The page belongs to this pointer until the factory accepts it. On a refusal or an exception
    // it is freed here; on acceptance release gives it up so that it is not freed under its new
    // holder. The handlers keep the bare pointer p and so need the page alive.
    std::unique_ptr<TFormWizardPropertyPageADIn> page(New<TFormWizardPropertyPageADIn>(this));
    page->SetPanel(this);
    bool accepted = false;
    TFormWizardPropertyPageADIn* p = page.get();
    AspectFactoryConnection->ConnectPropertyPage(
        this, p, accepted, [p](TObject* s) { p->DoOnApplyEvent(s); }, [p](TObject* s) { p->DoOnCancelEvent(s); },
        [p](TObject* s) { p->DoOnOkEvent(s); }, nullptr, nullptr, nullptr);
    if (accepted) page.release();
}

std::string TQvRkADPanel::GetDescription(TClass) { return rsAnalogInput; }

bool TQvRkADPanel::GetClassIcon(TClass, TBitmap*& Bitmap) {
    return GetBitmapFromResource(AcqpaneResources(), IconName, Bitmap);
}

std::string TQvRkADPanel::GetDependencies(TClass Self) {
    return "Acqpane.bpl," + TXqMeasureSourceEx::GetDependencies(Self) + ",Daqhub.bpl,dio.ini";
}

void TQvRkADPanel::DefineProperties(TFiler* Filer) {
    TXqMeasureSourceEx::DefineProperties(Filer);
    Filer->DefineProperty(
        "QvDataSourcePropertiesEx", [this](TReader& r) { ReadPropertiesEx(r); },
        [this](TWriter& w) { WritePropertiesEx(w); }, true);
}

bool TQvRkADPanel::IsSampleSource() const { return FBoardName == rsSampleSource; }

std::string TQvRkADPanel::PrefixName() const { return FBoardName + ".A/D" + IntToStr(FSubsystemNumber) + "."; }

// Positions below the result are analog, the result itself is the digital input, and those above
// are counter halves. Without a module the largest number comes back, so NewChannelRow takes each
// position as analog.
int64_t TQvRkADPanel::DigitalInPosition() const {
    if (auto* board = dynamic_cast<TQvRkSubsysAD*>(FModule.get())) return board->DigitalInChannel();
    if (auto* sample = dynamic_cast<TQvRkSubsysSample*>(FModule.get())) return sample->GetDigitalInPosition();
    return std::numeric_limits<int64_t>::max();
}

// Channel rows are matched by origin. The sample source goes by one name in each panel that uses
// it, so the postfix of the panel's own name is added to its origins.
std::string TQvRkADPanel::PrefixOrigin() const {
    if (!IsSampleSource()) return PrefixName();
    return FBoardName + GetPostfixStringFromName(Name()) + ".A/D" + IntToStr(FSubsystemNumber) + ".";
}

// Builds the default row of a channel from its position. With the digital input at 16, position 3
// is analog channel 3, 16 is the combined digital input, 17 and 18 are "CTR 0.Low" and "CTR
// 0.High", and 19 is "CTR 1.Low". CombineAndSendData knows counters by the ".CTR " in the origin,
// so that text must stay.
TQvZmChannelInfo TQvRkADPanel::NewChannelRow(int64_t Position) const {
    const int64_t digitalIn = DigitalInPosition();
    TQvZmChannelInfo r;
    r.ChannelPos = static_cast<int32_t>(std::clamp<int64_t>(Position, std::numeric_limits<int32_t>::min(),
                                                             std::numeric_limits<int32_t>::max()));
    if (Position < digitalIn) {
        r.Name = PrefixName() + "Channel " + IntToStr(Position);
        r.Unit = "V";
        r.Origin = PrefixOrigin() + "Ch " + IntToStr(Position);
        r.Min = -10.0;
        r.Max = 10.0;
        r.Flags = AnalogChannelFlags;
    } else if (Position == digitalIn) {
        r.Name = PrefixName() + rsDigitalInputCombined;
        r.Unit = "I/O";
        r.Origin = PrefixOrigin() + rsDigitalInputCombined;
        // At position 2 the digital bits sit above the 8 low ones, so 16 bits of resolution leave
        // 8 and a maximum of 256; otherwise it is 65536.
        r.Max = std::ldexp(1.0, std::clamp(FDIOPosition == 2 ? FResolution - 8 : FResolution, 0, 63));
        r.BitNumber = r.ChannelPos;
        r.Flags = DigitalChannelFlags;
    } else {
        const int64_t half = Position - digitalIn - 1;
        r.Name = r.Origin = FBoardName + ".CTR " + IntToStr(half / 2) + (half % 2 == 0 ? ".Low" : ".High");
        r.Unit = "Counts";
        r.Max = 65535.0;
        r.Flags = DigitalChannelFlags;
    }
    return r;
}

std::string TQvRkADPanel::NoModuleReason() const {
    if (FBoardName.empty() || FBoardName == rsNoDeviceSelected) return rsNoDeviceSelected;
    if (!FOpenFailure.empty()) return FOpenFailure;
    return "the board " + Quoted(FBoardName) + " is not installed";
}

int TQvRkADPanel::OrigNameToChannel(const std::string& Origin) const {
    for (int i = 0; i < GetChannelListCount(); ++i)
        if (GetChannelList(i)->OrigName == Origin) return i;
    return -1;
}

// ---------------------------------------------------------------------------------------------
// The module

TXqPropertyItem* TQvRkADPanel::ModuleItem(const std::string& Key) const {
    if (!FModule) return nullptr;
    for (const auto& item : FModule->GetProperties())
        if (item->Name == Key) return item.get();
    return nullptr;
}

// Reads or writes the channel-gain list of whichever module is present. The value is the result
// when get is true and the input when it is false, and a return of 0 means success; without a
// module the call fails and leaves the value untouched.
int32_t TQvRkADPanel::ModuleCGL(bool get, Variant& value) {
    if (auto* board = dynamic_cast<TQvRkSubsysAD*>(FModule.get())) return board->CSRCGL(nullptr, get, false, value);
    if (auto* sample = dynamic_cast<TQvRkSubsysSample*>(FModule.get()))
        return sample->CSRCGL(nullptr, get, false, value);
    return E_FAIL;
}

// The list starts with the single gain "1" and is replaced only by a board, so the sample source
// and a panel without a module offer that one choice.
Variant TQvRkADPanel::GainTexts() {
    Variant texts = VarArrayOfTexts({"1"});
    if (auto* board = dynamic_cast<TQvRkSubsysAD*>(FModule.get())) board->CSRChannelGain(nullptr, true, false, texts);
    return texts;
}

void TQvRkADPanel::PrepareConversion() {
    if (auto* board = dynamic_cast<TQvRkSubsysAD*>(FModule.get())) board->PrepareConvert();
    if (auto* sample = dynamic_cast<TQvRkSubsysSample*>(FModule.get())) sample->PrepareConvert();
}

void TQvRkADPanel::BindNotifications() {
    auto bind = [this](auto& m) {
        m.SetOnBufferOverrun([this](TObject* s) { DoOnBufferOverrun(s); });
        m.SetOnBufferDone([this](TObject* s) { DoOnBufferDone(s); });
        m.SetOnQueueStopped([this](TObject* s) { DoOnQueueStopped(s); });
        m.SetOnQueueDone([this](TObject* s) { DoOnQueueDone(s); });
        m.SetOnStarted([this](TObject* s) { DoOnStarted(s); });
        m.SetOnStopped([this](TObject* s) { DoOnStopped(s); });
    };
    if (auto* board = dynamic_cast<TQvRkSubsysAD*>(FModule.get())) bind(*board);
    if (auto* sample = dynamic_cast<TQvRkSubsysSample*>(FModule.get())) bind(*sample);
}

// ---------------------------------------------------------------------------------------------
// Registration

void TQvRkADPanel::DoRegisterUpdate() {
    ClearProperties();
    EventClear();
    FActionItems = VarArrayOfTexts({"None", "Start", "Stop", "Abort"});
    // The panel's and the module's properties take writes while the panel is disabled too.
    RegisterNamedProperties(*this, {XqEnum(rsActions, "Actions", VarArrayTexts(FActionItems), this, &TQvRkADPanel::ActionValue,
                                           &TQvRkADPanel::WriteAction, TXqWrite::Always)});
    if (FModule) {
        FModule->OnData = std::bind(&TQvRkADPanel::CombineAndSendData, this, _1, _2, _3, _4, _5);
        std::vector<TXqNamedProperty> moduleRows;
        for (const auto& item : FModule->GetProperties())
            if (item->Name != "A/D Actions") moduleRows.push_back(ModuleRow(*item));
        RegisterNamedProperties(*this, moduleRows);
        const bool board = dynamic_cast<TQvRkSubsysAD*>(FModule.get()) != nullptr;
        EventAdd(evadStarted, xqecUserEvent, "ADStarted", rsSamplingStarted);
        EventAdd(evadStopped, xqecUserEvent, "ADStopped", rsSamplingStopped);
        EventAdd(evadBufferOverrun, xqecUserEvent, "ADBufferOverrun", rsBufferOverrun);
        if (board) EventAdd(evadBufferDone, xqecUserEvent, "ADBufferDone", rsBufferDone);
        EventAdd(evadQueueDone, xqecUserEvent, "ADQueueDone", rsQueueDone);
        EventAdd(evadQueueStopped, xqecUserEvent, "ADQueueStopped", rsQueueStopped);
        BindNotifications();
        DoItemsChanged(this);
    }
    RegisterChannelProperties(0);
    UpdatedProperties();
}

// Wraps one module setting as a panel property. Reads go straight to the module's handler, while
// writes pass through WriteModuleSetting, which adds the reason for a refusal and drops kept
// values. The handler is copied into both functions, so they do not refer to Item after the call.
TXqNamedProperty TQvRkADPanel::ModuleRow(const TXqPropertyItem& Item) {
    const TXqPropertyGetSet handler = Item.GetSet;
    TXqNamedProperty row = XqValue(
        Item.Description, Item.Name, Item.VarType,
        [handler] {
            Variant value;
            handler(nullptr, true, false, value);
            return value;
        },
        [this, handler, key = Item.Name](const Variant& Value) { return WriteModuleSetting(handler, key, Value); },
        TXqWrite::Always);
    row.UnitText = Item.UnitText;
    row.ItemList = Item.Items;
    // What the module only tells (a count, a position) is read only for whoever writes the panel.
    if (Item.ReadOnly) row.Set = nullptr;
    return row;
}

TXqTaking TQvRkADPanel::WriteModuleSetting(const TXqPropertyGetSet& Handler, const std::string& Key, Variant Value) {
    if (!FModule) return {Handler(nullptr, false, false, Value) == 0, {}};
    // A setting set anew is what the project holds from now on.
    ForgetKept(Key);
    // An older refusal is fetched and dropped first, so that a reason found afterwards belongs to
    // this write. A write that is taken answers with the default result, a refused one with false
    // and a text.
    FModule->TakeRefusal();
    // Noted before the call because the handler gets Value by reference and may change it.
    const std::string asked = VarToStr(Value);
    if (Handler(nullptr, false, false, Value) == 0) return {};
    // A warning, not an error: the module goes on as it was.
    return {false, Quoted(Key) + ": " + RefusalOf(asked)};
}

std::string TQvRkADPanel::RefusalOf(const std::string& Asked) {
    const std::string reason = FModule->TakeRefusal();
    return reason.empty() ? "the module does not take " + Asked : reason;
}

// Makes the seven properties of each channel with an index of First or more. Indexes below First
// give no rows, as theirs are registered already: with 6 channels and First at 4, only 4 and 5 are
// added, under keys such as "4.MinRange".
void TQvRkADPanel::RegisterChannelProperties(int First) {
    using T = TQvRkADPanel;
    const Variant gains = GainTexts();
    RegisterNamedProperties(
        *this, {XqEach(GetChannelListCount(), [&](int i) {
            if (i < First) return std::vector<TXqNamedProperty>{};
            const std::string n = IntToStr(i);
            const std::string d = "Ch" + n + ".";
            TXqNamedProperty gain = XqEnum(d + rsGain, n + ".Gain", {}, this, &T::ChannelGain, &T::WriteChannelGain);
            gain.ItemList = gains;
            return std::vector<TXqNamedProperty>{
                XqValue(d + rsRangeMin, n + ".MinRange", xqvtDouble, this, &T::ChannelMin, &T::WriteChannelMin),
                XqValue(d + rsRangeMax, n + ".MaxRange", xqvtDouble, this, &T::ChannelMax, &T::WriteChannelMax),
                XqValue(d + rsScale, n + ".Scale", xqvtDouble, this, &T::ChannelScale, &T::WriteChannelScale),
                XqValue(d + rsOffset, n + ".Offset", xqvtDouble, this, &T::ChannelOffset, &T::WriteChannelOffset),
                XqValue(d + rsUnit, n + ".Unit", xqvtString, this, &T::ChannelUnit, &T::WriteChannelUnit),
                XqColor(d + rsColor, n + ".Color", this, &T::ChannelColor, &T::WriteChannelColor),
                gain};
        })});
}

// Gives a row to each channel of the module's list that has none, after a list write may have
// added some. Existing rows keep their names, ranges and scales. Row i, list entry i and the
// module's channel i must describe the same channel, so the list, the rows and the module's
// definitions are brought into one order together.
void TQvRkADPanel::TakeModuleListRows() {
    Variant list;
    if (!FModule || ModuleCGL(true, list) != 0 || !VarIsArray(list)) return;
    const std::vector<std::string> entries = VarArrayTexts(list);
    std::set<int64_t> rowed;
    for (const TQvZmChannelInfo& r : FChannelTable)
        if (!r.IsBitChannel) rowed.insert(r.ChannelPos);
    std::vector<TQvZmChannelInfo> rows;
    for (const std::string& text : entries) {
        uint32_t channel = 0;
        double gain = 1.0;
        // Inserting into the set does two jobs: it passes over channels that have a row, and over
        // a second entry of a channel just added.
        if (ParseCglText(text, channel, gain) && rowed.insert(channel).second) rows.push_back(NewChannelRow(channel));
    }
    if (rows.empty()) return;
    // Entry i describes the channel of row i: the list goes in the module's order as well.
    const std::vector<std::string> ordered = InModuleOrder(entries);
    if (ordered != entries) {
        Variant sorted = VarArrayOfTexts(ordered);
        ModuleCGL(false, sorted);
    }
    // The module numbers its channels in ascending order: so do the rows, bit channels last.
    for (const TQvZmChannelInfo& r : FChannelTable)
        if (!r.IsBitChannel) rows.push_back(r);
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.ChannelPos < b.ChannelPos; });
    for (const TQvZmChannelInfo& r : FChannelTable)
        if (r.IsBitChannel) rows.push_back(r);
    // Counted before the table is replaced, since the update calls below rebuild the panel's list.
    // With rows 0 and 2 and one bit channel it is 3; a new channel 1 makes the rows 0, 1, 2 and
    // bit, and only index 3 needs new properties.
    const int before = GetChannelListCount();
    FChannelTable = rows;
    uint32_t counter = static_cast<uint32_t>(ChannelHandleCounter());
    // The module makes its channel definitions anew, with the handle counter passed in and stored
    // back; the loop then writes the names, units and scales of the rows over the fresh
    // definitions.
    FModule->CreateItemDefinitions(counter);
    SetChannelHandleCounter(static_cast<int32_t>(counter));
    for (const TQvZmChannelInfo& r : rows)
        if (!r.IsBitChannel) SearchAndUpdateChannel(r);
    CopySubSysChannelListToPanelChannelList();
    // Channel properties go by index: those of the channels before stand, the new ones follow.
    RegisterChannelProperties(before);
    UpdatedProperties();
}

void TQvRkADPanel::DoItemsChanged(TObject*) {
    if (FModule) CopySubSysChannelListToPanelChannelList();
    EventFireAllPropertiesUpdated();
}

void TQvRkADPanel::DoRefreshNeeded(TObject*) { EventFireAllPropertiesUpdated(); }

// FChannelTable is the master copy, and the panel's channel list is rebuilt from it here. A
// pointer from ChannelAt or GetChannelList taken before this call must not be used after it.
void TQvRkADPanel::CopySubSysChannelListToPanelChannelList() {
    ChannelListClear();
    for (size_t i = 0; i < FChannelTable.size(); ++i) {
        const TQvZmChannelInfo& r = FChannelTable[i];
        ChannelListAdd(r.Origin, r.Name, r.Unit, r.Min, r.Max, r.Flags, r.Color, r.ScalFromX, r.ScalFromY, r.ScalToX,
                       r.ScalToY, r.AutoRange, {}, r.IsBitChannel ? xqvtDigitalSplit : xqvtNone, 0, r.ChannelPos,
                       r.BitNumber, static_cast<uint32_t>(i));
    }
    for (int i = 0; i < GetChannelListCount(); ++i) {
        TXqMSExChannelInformation& c = *GetChannelList(i);
        // An entry normally gets its own index as its handle; entries with equal origins share
        // that of the first.
        c.Handle = static_cast<uint32_t>(OrigNameToChannel(c.OrigName));
    }
    ChannelChangeUpdate();
}

// Carries one channel's settings into its table row, then into the module's channel of the same
// index, and rebuilds the panel's list last. The row is found by origin, so an unknown origin
// changes nothing. Info may itself be an entry of the panel's list; it is read before the rebuild
// and not touched afterwards.
void TQvRkADPanel::SearchAndUpdateChannel(const TXqMSExChannelInformation& Info) {
    if (!Info.Flags.Contains(msexADChannel) && !Info.Flags.Contains(msexDIGINData)) return;
    const auto row = std::find_if(FChannelTable.begin(), FChannelTable.end(),
                                  [&](const TQvZmChannelInfo& r) { return r.Origin == Info.OrigName; });
    if (row == FChannelTable.end()) return;
    row->Name = Info.Name;
    row->Unit = Info.Unit;
    row->Min = Info.Min;
    row->Max = Info.Max;
    // The row's names read crosswise: ScalFromX and ScalFromY are the two input points, ScalToX
    // and ScalToY the values they map to. Inputs 0 and 1 mapped to 0 and 1 leave the samples
    // unchanged.
    row->ScalFromX = Info.ScaleX1;
    row->ScalFromY = Info.ScaleX2;
    row->ScalToX = Info.ScaleY1;
    row->ScalToY = Info.ScaleY2;
    row->Color = Info.Color;
    row->AutoRange = Info.AutoRange;
    const int index = static_cast<int>(row - FChannelTable.begin());
    // Bit channels have no channel of the module; a row beyond the module's channels has none either.
    if (Info.Operation != xqvtDigitalSplit && FModule && index < FModule->GetChannelListCount()) {
        TXqMSExChannelInformation& m = *FModule->GetChannelList(index);
        m.OrigName = Info.OrigName;
        m.Name = Info.Name;
        m.Unit = Info.Unit;
        m.Min = Info.Min;
        m.Max = Info.Max;
        m.ScaleX1 = Info.ScaleX1;
        m.ScaleX2 = Info.ScaleX2;
        m.ScaleY1 = Info.ScaleY1;
        m.ScaleY2 = Info.ScaleY2;
        m.Color = Info.Color;
        m.Flags = Info.Flags;
        m.Input1 = Info.Input1;
        m.Input2 = Info.Input2;
        m.AutoRange = Info.AutoRange;
    }
    CopySubSysChannelListToPanelChannelList();
}

// Looks up the digital input of the board's driver. An empty result means the section was found;
// otherwise the text is the reason and the panel's switch goes off. The bit count and position are
// reset to 0 and 3 first, so a failure leaves nothing of an earlier board.
std::string TQvRkADPanel::ReadDIOBoardData() {
    FNrOfDigitalInputChannels = 0;
    FDIOPosition = 3;
    const std::string path = DioIniPath();
    if (!FileExists(path)) {
        FReadDigitalInput = false;
        return "there is no " + path;
    }
    TStringList names, drivers;
    names.SetCaseSensitive(true);
    GetBoards(names, drivers);
    // Names and drivers run in parallel, so the index of the board's name picks its driver.
    // Without a driver handle the index is -1 and the section stays empty, which ends in the last
    // message.
    const int board = FBoardName.empty() || FDriverHandle == 0 ? -1 : names.IndexOf(FBoardName);
    const std::string section = board >= 0 && board < drivers.Count() ? UpperCase(drivers[board]) : std::string();
    TQvDioSection dio;
    try {
        // A section counts without keys as well: its keys then take their defaults.
        if (!section.empty() && ReadDioSection(path, section, dio)) {
            FNrOfDigitalInputChannels = DigitalInputBitCount(dio.Bits);
            FDIOPosition = dio.Position;
            return "";
        }
    } catch (const EConvertError& e) {
        FReadDigitalInput = false;
        return e.Message();
    }
    FReadDigitalInput = false;
    return path + " has no section " + (section.empty() ? Quoted(FBoardName) : section) + " for the board's driver";
}

// Saves digital-input settings that the present board could not put into force. They count as lost
// when the project stores a switch as on and it is now off; the stored keys then go to
// FKeptStored, from where WriteModuleSettings writes them over the module's values at the next
// save.
void TQvRkADPanel::KeepStoredDigitalInput(const TQvPropIniFile& Ini, const std::string& Reason) {
    ForgetKept("ReadDigitalIn");
    Variant module = 0;
    if (TXqPropertyItem* item = ModuleItem("ReadDigitalIn")) item->GetSet(item, true, false, module);
    const bool lost = (Ini.ReadBool(SectionDevice, "ReadDigitalIn", false) && module.AsInteger() == 0) ||
                      (Ini.ReadBool(SectionDevice, "ReadDigitalInput", false) && !FReadDigitalInput);
    if (!lost) return;
    for (const char* key : DigitalInKeys)
        if (Ini.ValueExists(SectionDevice, key)) FKeptStored.emplace_back(key, Ini.ReadString(SectionDevice, key, ""));
    TellLoad(rsSettingChanged,
             Quoted("ReadDigitalIn") + ": the digital input is not read" + (Reason.empty() ? "" : ": " + Reason),
             "; the project keeps its stored digital-input settings");
}

// ---------------------------------------------------------------------------------------------
// Properties

bool TQvRkADPanel::ChannelInRange(int Index) const { return Index >= 0 && Index < GetChannelListCount(); }

TXqMSExChannelInformation* TQvRkADPanel::ChannelAt(int Index) {
    return ChannelInRange(Index) ? GetChannelList(Index) : nullptr;
}

Variant TQvRkADPanel::ActionValue() const { return FModule ? Variant(FStoredAction) : Null(); }

// Starts, stops or aborts through the module's own action property. The numbers are the places of
// the items in FActionItems, with None as 0. FStoredAction changes only after the module has taken
// the action, so after a refused start the previous action still reads back.
bool TQvRkADPanel::WriteAction(const Variant& Value) {
    if (!FModule) {
        EventFire(0, xqecErrorSeriousLevel, NoModuleReason());
        return false;
    }
    const int action = ActionNumber(Value, {{"StartSampling", 1}, {"StopSampling", 2}, {"ActionAbort", 3}});
    TXqPropertyItem* item = ModuleItem("A/D Actions");
    if (!item) return false;
    // The simulated module numbers its stop and abort after its three extra starts.
    const bool sample = dynamic_cast<TQvRkSubsysSample*>(FModule.get()) != nullptr;
    // On the sample source Stop goes out as 5 and Abort as 6, while FStoredAction below keeps 2
    // and 3, so readers of Actions see the same numbers for both modules.
    Variant code = sample && action == 2 ? 5 : sample && action == 3 ? 6 : action;
    // The module answers what it did: a start that failed is refused, and the module told why.
    if (item->GetSet(item, false, false, code) != 0) return false;
    FStoredAction = action;
    return true;
}

// Apply edits the entry in the panel's list, and SearchAndUpdateChannel carries the edit to the
// table and the module. That call rebuilds the list, so c is finished with afterwards.
template <class Change>
bool TQvRkADPanel::ChangeChannel(int Channel, Change Apply) {
    TXqMSExChannelInformation* c = ChannelAt(Channel);
    if (!c) return false;
    Apply(*c);
    SearchAndUpdateChannel(*c);
    return true;
}

Variant TQvRkADPanel::ChannelMin(int Channel) {
    const TXqMSExChannelInformation* c = ChannelAt(Channel);
    return c ? Variant(c->Min) : Null();
}

Variant TQvRkADPanel::ChannelMax(int Channel) {
    const TXqMSExChannelInformation* c = ChannelAt(Channel);
    return c ? Variant(c->Max) : Null();
}

TXqTaking TQvRkADPanel::WriteChannelMin(int Channel, double Value) { return WriteRangeEnd(Channel, Value, true); }

TXqTaking TQvRkADPanel::WriteChannelMax(int Channel, double Value) { return WriteRangeEnd(Channel, Value, false); }

namespace {

// Why a channel cannot take the range, empty when it can: a range that is empty or upside down turns
// the chart's axis over and has no scale.
std::string RangeFault(double Low, double High) {
    // An infinite end has no scale either, and a capture could not hold it.
    if (!std::isfinite(Low) || !std::isfinite(High))
        return "the range " + FloatToStr(Low) + " .. " + FloatToStr(High) + " has an end that is no finite number";
    if (Low < High) return "";
    return "the range " + FloatToStr(Low) + " .. " + FloatToStr(High) + " has its minimum not below its maximum";
}

// A stored end of a channel's range, the default where none is stored; one stored that is no finite
// number (beyond a double, or "inf") is refused, never taken as the default or as itself.
double StoredRangeEnd(const TQvPropIniFile& Ini, const std::string& Section, const std::string& Key, double Default) {
    const std::string text = Ini.ReadString(Section, Key, "");
    if (text.empty()) return Default;
    double value = 0.0;
    if (!TryStrToFloat(text, value, InvariantFormatSettings()) || !std::isfinite(value))
        throw EReadError("section " + Section + ": " + Key + "=" + text + " is no finite number");
    return value;
}

// Why a unit cannot stand in the unit field of a capture's chunk, empty when it can.
std::string UnitFault(const std::string& Unit) {
    const std::string fault = RVXFieldFault(Unit, RVXUnitChars);
    return fault.empty() ? "" : "the unit \"" + Unit + "\" " + fault;
}

}  // namespace

// The new end is judged against the other end in force, so the order of two writes counts. From
// -10 to 10, a minimum of 20 is refused while the maximum is 10; to reach 20 to 30 the maximum has
// to be written first.
TXqTaking TQvRkADPanel::WriteRangeEnd(int Channel, double Value, bool Minimum) {
    TXqMSExChannelInformation* c = ChannelAt(Channel);
    if (!c) return {false, {}};
    const std::string fault = Minimum ? RangeFault(Value, c->Max) : RangeFault(c->Min, Value);
    if (!fault.empty()) return {false, Quoted(IntToStr(Channel) + (Minimum ? ".MinRange" : ".MaxRange")) + ": " + fault};
    (Minimum ? c->Min : c->Max) = Value;
    SearchAndUpdateChannel(*c);
    return {};
}

Variant TQvRkADPanel::ChannelScale(int Channel) {
    TXqMSExChannelInformation* c = ChannelAt(Channel);
    if (!c) return Null();
    // The slope of the two points: inputs 0 and 10 mapped to 0 and 5 give 0.5. Where both inputs
    // are equal the division has no result, and the scale stored last is returned.
    if (c->ScaleX1 != c->ScaleX2) c->Scale = (c->ScaleY2 - c->ScaleY1) / (c->ScaleX2 - c->ScaleX1);
    return c->Scale;
}

// Sets the slope and keeps the line's value at input 0. Inputs 2 and 4 mapped to 10 and 20 have
// slope 5 and the value 20 - 5 * 4 = 0 there; a new scale of 3 stores inputs 0 and 1 mapped to 0
// and 3. The module's channel has the new points only after SearchAndUpdateChannel, so the
// conversion is prepared after it.
bool TQvRkADPanel::WriteChannelScale(int Channel, double Scale) {
    TXqMSExChannelInformation* c = ChannelAt(Channel);
    if (!c) return false;
    if (c->ScaleX1 != c->ScaleX2)
        c->Offset = c->ScaleY2 - (c->ScaleY2 - c->ScaleY1) / (c->ScaleX2 - c->ScaleX1) * c->ScaleX2;
    c->ScaleX1 = 0.0;
    c->ScaleX2 = 1.0;
    c->ScaleY1 = c->Offset;
    c->Scale = Scale;
    c->ScaleY2 = c->Offset + Scale;
    SearchAndUpdateChannel(*c);
    PrepareConversion();
    return true;
}

Variant TQvRkADPanel::ChannelOffset(int Channel) {
    TXqMSExChannelInformation* c = ChannelAt(Channel);
    if (!c) return Null();
    c->Offset = c->ScaleY1;
    return c->Offset;
}

// The counterpart of WriteChannelScale: the slope is taken from the old points before they are
// overwritten. Inputs 2 and 4 mapped to 10 and 20 with an offset of 1 become inputs 0 and 1 mapped
// to 1 and 6. With equal inputs the scale stored last serves as the slope.
bool TQvRkADPanel::WriteChannelOffset(int Channel, double Offset) {
    TXqMSExChannelInformation* c = ChannelAt(Channel);
    if (!c) return false;
    if (c->ScaleX1 != c->ScaleX2) c->Scale = (c->ScaleY2 - c->ScaleY1) / (c->ScaleX2 - c->ScaleX1);
    c->ScaleX1 = 0.0;
    c->ScaleX2 = 1.0;
    c->Offset = Offset;
    c->ScaleY1 = Offset;
    c->ScaleY2 = Offset + c->Scale;
    SearchAndUpdateChannel(*c);
    PrepareConversion();
    return true;
}

Variant TQvRkADPanel::ChannelUnit(int Channel) {
    const TXqMSExChannelInformation* c = ChannelAt(Channel);
    return c ? Variant(c->Unit) : Null();
}

bool TQvRkADPanel::WriteChannelUnit(int Channel, const std::string& Unit) {
    // A unit the capture could not hold as it is is refused, as the module refuses a setting: the
    // channel keeps its unit, and the warning says why.
    if (const std::string fault = UnitFault(Unit); !fault.empty()) {
        EventFire(0, xqecErrorWarningLevel, Quoted(IntToStr(Channel) + ".Unit") + ": " + fault + "; it keeps its unit");
        return true;
    }
    return ChangeChannel(Channel, [&](TXqMSExChannelInformation& c) { c.Unit = Unit; });
}

Variant TQvRkADPanel::ChannelColor(int Channel) {
    const TXqMSExChannelInformation* c = ChannelAt(Channel);
    return c ? Variant(static_cast<int>(c->Color)) : Null();
}

bool TQvRkADPanel::WriteChannelColor(int Channel, TColor Color) {
    return ChangeChannel(Channel, [&](TXqMSExChannelInformation& c) { c.Color = Color; });
}

// Answers an index into the gain list, not a gain. Entry i belongs to channel i, so with gains 1,
// 2, 4, 8 an entry "3 4 false" gives 2. Rows past the entries, such as bit channels, count as gain
// 1, and a gain that is not in the list gives 0.
Variant TQvRkADPanel::ChannelGain(int Channel) {
    if (!ChannelAt(Channel)) return Null();
    auto* board = dynamic_cast<TQvRkSubsysAD*>(FModule.get());
    if (!board) return 0;
    Variant list;
    board->CSRCGL(nullptr, true, false, list);
    const std::vector<std::string> entries = VarArrayTexts(list);
    const std::vector<std::string> gains = VarArrayTexts(GainTexts());
    double gain = 1.0;
    if (Channel < static_cast<int>(entries.size())) {
        uint32_t channel = 0;
        if (!ParseCglText(entries[static_cast<size_t>(Channel)], channel, gain)) gain = 1.0;
    }
    const auto found = std::find(gains.begin(), gains.end(), FloatToStr(gain));
    return found == gains.end() ? 0 : static_cast<int>(found - gains.begin());
}

// Rewrites one entry of the board's channel-gain list and hands the whole list back. With no board
// there is no gain to set, so the write counts as done.
bool TQvRkADPanel::WriteChannelGain(int Channel, int Item) {
    const TXqMSExChannelInformation* c = ChannelAt(Channel);
    if (!c) return false;
    auto* board = dynamic_cast<TQvRkSubsysAD*>(FModule.get());
    if (!board) return true;
    Variant list;
    board->CSRCGL(nullptr, true, false, list);
    std::vector<std::string> entries = VarArrayTexts(list);
    const std::vector<std::string> gains = VarArrayTexts(GainTexts());
    int n = Item;
    if (n < 0) ListIndexError(n);
    if (n >= static_cast<int>(gains.size())) n = 0;
    if (gains.empty() || Channel >= static_cast<int>(entries.size())) return false;
    const std::string& gain = gains[static_cast<size_t>(n)];
    WriteAction(Variant("StopSampling"));
    // The entry is channel, gain and inhibit flag; with the fixed false, a gain written here
    // leaves the channel not inhibited.
    entries[static_cast<size_t>(Channel)] = IntToStr(c->Input1) + " " + gain + " false";
    Variant changed = VarArrayOfTexts(entries);
    if (board->CSRCGL(nullptr, false, false, changed) != 0) return false;
    TakeModuleListRows();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Persistence

void TQvRkADPanel::WritePropertiesEx(TWriter& Writer) {
    // Without a module the settings read are written back as they came, for when their board is there.
    TQvPropIniFile ini(FModule ? nullptr : FKeptSettings.get());
    {
        // Numbers are written with a decimal point whatever the user's locale; the guard ends with
        // this block, before the lines go out.
        const TFormatSettingsGuard dot('.');
        ini.WriteString(SectionDevice, "QvDeviceName", FBoardName == rsNoDeviceSelected ? std::string() : FBoardName);
        if (FModule) WriteModuleSettings(ini);
    }
    WriteIniLines(Writer, ini);
}

// Writes the text that ReadSettings takes apart: the switches and module settings, the kept
// settings, the channel-gain list, and a section for each channel row. Entries and Channel
// sections have to agree in number and channels, or the text is refused when it is read back.
void TQvRkADPanel::WriteModuleSettings(TQvPropIniFile& Ini) {
    Ini.WriteBool(SectionDevice, "ReadDigitalInput", FReadDigitalInput);
    Ini.WriteInteger(SectionDevice, "SubdeviceNumber", FSubsystemNumber);
    for (const auto& item : FModule->GetProperties()) {
        Variant value = 0;
        // A loaded panel never acquires: its action is stored as the none it reads back as.
        if (!IsActionKey(item->Name)) item->GetSet(item.get(), true, false, value);
        // An array setting is spread over keys: three values under X become X.Count=3 and X.0 to
        // X.2. The lower bound is added because a variant array need not begin at 0.
        if (VarIsArray(value)) {
            const int low = VarArrayLowBound(value, 1);
            const int count = static_cast<int>(VarArrayElementCount(value));
            Ini.WriteInteger(SectionDevice, item->Name + ".Count", count);
            for (int i = 0; i < count; ++i)
                Ini.WriteString(SectionDevice, item->Name + "." + IntToStr(i), VarToStr(VarArrayGet(value, {low + i})));
        } else {
            Ini.WriteString(SectionDevice, item->Name, VarToStr(value));
        }
    }
    // Settings the board could not take and that are kept are saved as they were stored.
    for (const auto& [key, text] : FKeptStored) Ini.WriteString(SectionDevice, key, text);
    Variant cgl;
    if (ModuleCGL(true, cgl) == 0 && VarIsArray(cgl)) {
        const std::vector<std::string> entries = VarArrayTexts(cgl);
        // The entries stand beside the table's rows of them: a panel without such rows (no channels,
        // or bit channels alone) saves none of the module's own list, or it would not read back.
        const bool rows = std::any_of(FChannelTable.begin(), FChannelTable.end(),
                                      [](const TQvZmChannelInfo& r) { return !r.IsBitChannel; });
        const int count = rows ? static_cast<int>(entries.size()) : 0;
        Ini.WriteInteger(SectionDevice, "CGL.Count", count);
        for (int i = 0; i < count; ++i)
            Ini.WriteString(SectionDevice, "CGL." + IntToStr(i), entries[static_cast<size_t>(i)]);
    }
    int k = 0, j = 0;
    for (const TQvZmChannelInfo& r : FChannelTable) {
        // Bit rows are numbered apart from the others: three channels followed by two bits give
        // Channel.0 to Channel.2 and BitChannel.0 to BitChannel.1.
        const std::string section = r.IsBitChannel ? "BitChannel." + IntToStr(j++) : "Channel." + IntToStr(k++);
        Ini.WriteString(section, "Name", r.Name);
        Ini.WriteString(section, "Unit", r.Unit);
        Ini.WriteFloat(section, "Min", r.Min);
        Ini.WriteFloat(section, "Max", r.Max);
        Ini.WriteInteger(section, "Color", r.Color);
        Ini.WriteFloat(section, "ScalFromX", r.ScalFromX);
        Ini.WriteFloat(section, "ScalFromY", r.ScalFromY);
        Ini.WriteFloat(section, "ScalToX", r.ScalToX);
        Ini.WriteFloat(section, "ScalToY", r.ScalToY);
        Ini.WriteBool(section, "AutoRange", r.AutoRange);
        Ini.WriteInteger(section, "ChannelPos", r.IsBitChannel ? r.BitNumber : r.ChannelPos);
    }
    Ini.WriteInteger(SectionDigitalInputs, "ChannelCount", j);
}

// Reads the stored lines and gives the panel its fixed size again whether the settings are taken
// or refused. A panel left without a module keeps a copy of the whole text, which the next save
// starts from.
void TQvRkADPanel::ReadPropertiesEx(TReader& Reader) {
    TStringList lines;
    ReadIniLines(Reader, lines);
    try {
        const TFormatSettingsGuard dot('.');
        const TQvPropIniFile ini(&lines);
        ReadSettings(ini, lines.Count());
    } catch (...) {
        SetPanelSize(82, 68);
        throw;
    }
    SetPanelSize(82, 68);
    if (!FModule) {
        FKeptSettings = std::make_unique<TStringList>();
        FKeptSettings->Assign(lines);
    }
}

// Puts a project's settings into force step by step. The text is checked before CreateModule
// closes the present module. Then come the buffer queue, the other module settings, the
// channel-gain list, and the channel sections, which need the module's channels to exist. Without
// a module the table is still filled, so the panel keeps the project's channels.
void TQvRkADPanel::ReadSettings(const TQvPropIniFile& Ini, int LineCount) {
    FBoardName = Ini.ReadString(SectionDevice, "QvDeviceName", "");
    TStoredChannels stored = StoredChannels(Ini);
    const int n = static_cast<int>(stored.Entries.size());
    const int m = stored.Bits;
    FChannelTable.assign(static_cast<size_t>(n + m), TQvZmChannelInfo{});
    FStoredAction = 0;  // a loaded panel never acquires
    CreateModule(Ini);
    if (FModule) {
        BindModule();
        const std::optional<int64_t> storedSize = RestoreBufferQueue(Ini);
        RestoreModuleProperties(Ini, LineCount);
        if (IsSampleSource()) {
            FRangeMin = -10.0;
            FRangeMax = 10.0;
        } else {
            CheckError(qzDaGetRange(FSubsystemHandle, FRangeMax, FRangeMin));
        }
        uint32_t counter = static_cast<uint32_t>(ChannelHandleCounter());
        if (n > 0) {
            // The stored list holds the digital input's entry when the module read it: it is taken as
            // stored, and the module's switch as stored afterwards, for the next list write.
            TXqPropertyItem* digitalIn = ModuleItem("ReadDigitalIn");
            Variant switched;
            if (digitalIn) {
                digitalIn->GetSet(digitalIn, true, false, switched);
                Variant off = 0;
                digitalIn->GetSet(digitalIn, false, false, off);
            }
            const std::vector<std::string> ordered = InModuleOrder(stored.Entries);
            TakeStoredChannelGainList(ordered);
            if (ordered != stored.Entries) TellScanOrder(stored.Entries, ordered);
            TellChannelList(stored.Entries, ordered);
            if (digitalIn) digitalIn->GetSet(digitalIn, false, false, switched);
            FModule->CreateItemDefinitions(counter);
            SetChannelHandleCounter(static_cast<int32_t>(counter));
        }
        uint32_t again = static_cast<uint32_t>(ChannelHandleCounter());
        // This pass runs also when the project stores no channels. Its counter is a copy that is
        // not stored back, so the panel's handle count stays where it was.
        FModule->CreateItemDefinitions(again);
        // The module fits the buffer size to the length of its list, so the comparison with the
        // stored size waits until the list is in place.
        if (storedSize) TellBufferSize(*storedSize);
        TellSharedClock();
    }
    CheckChannelSections(Ini, stored);
    ReadChannelSections(Ini, n);
    ReadBitChannelSections(Ini, n, m);
    if (FModule) {
        FillClockFrequencies();
        const std::string dio = ReadDIOBoardData();
        // The sample source reads no digital-input settings of the project.
        if (!IsSampleSource()) KeepStoredDigitalInput(Ini, dio);
        CopySubSysChannelListToPanelChannelList();
        DoRegisterUpdate();
    }
}

// Needs at least one text, which ReadSettings makes sure of. A return of 0 is not enough: the list
// is read back and counted, because each row of the table needs its entry in the module. Three
// texts of which the module keeps two end the load with an error.
void TQvRkADPanel::TakeStoredChannelGainList(const std::vector<std::string>& Texts) {
    const std::string keys =
        Quoted("CGL.0") + " to " + Quoted("CGL." + IntToStr(static_cast<int64_t>(Texts.size()) - 1));
    Variant list = VarArrayOfTexts(Texts);
    FModule->TakeRefusal();
    if (ModuleCGL(false, list) != 0) throw EReadError(keys + ": " + RefusalOf("this channel-gain list"));
    Variant taken;
    ModuleCGL(true, taken);
    const size_t count = VarArrayTexts(taken).size();
    if (count != Texts.size())
        throw EReadError(keys + ": the module takes " + IntToStr(static_cast<int64_t>(count)) + " of these " +
                         IntToStr(static_cast<int64_t>(Texts.size())) + " entries");
}

void TQvRkADPanel::TellScanOrder(const std::vector<std::string>& Stored, const std::vector<std::string>& Taken) {
    const auto channels = [](const std::vector<std::string>& Texts) {
        std::string list;
        for (const std::string& text : Texts) list += (list.empty() ? "" : ", ") + IntToStr(CglChannel(text));
        return list;
    };
    const std::string keys =
        Quoted("CGL.0") + " to " + Quoted("CGL." + IntToStr(static_cast<int64_t>(Stored.size()) - 1));
    TellLoad(rsScanOrderChanged,
             keys + ": the module scans its channels in ascending order, not as stored (" + channels(Stored) + ")",
             "; it scans " + channels(Taken));
}

// Stored is the size from the project. With 3 entries a stored 1000 cannot stand, as it is no
// multiple of 3, and the user is told which size took its place.
void TQvRkADPanel::TellBufferSize(int64_t Stored) {
    TXqPropertyItem* size = ModuleItem("BufferSize");
    TXqPropertyItem* entries = ModuleItem("NrOfCGLChannels");
    if (!size || !entries) return;
    Variant taken, count;
    size->GetSet(size, true, false, taken);
    entries->GetSet(entries, true, false, count);
    if (taken.AsInt64() == Stored) return;
    TellLoad(rsBufferSizeChanged,
             Quoted(size->Name) + ": the module takes a multiple of the " + VarToStr(count) +
                 " entries of its channel-gain list, not the stored " + IntToStr(Stored),
             "; it takes " + VarToStr(taken));
}

// Tells the user what rate each entry gets: a clock of 1000 Hz over 4 entries samples each at 250
// Hz. With fewer than two entries nothing is shared.
void TQvRkADPanel::TellSharedClock() {
    TXqPropertyItem* clock = ModuleItem("ClockFrequencyReal");
    TXqPropertyItem* entries = ModuleItem("NrOfCGLChannels");
    // The sample source's clock is each channel's own; only a board's is shared by its list.
    if (!dynamic_cast<TQvRkSubsysAD*>(FModule.get()) || !clock || !entries) return;
    Variant running, count;
    clock->GetSet(clock, true, false, running);
    entries->GetSet(entries, true, false, count);
    const int32_t n = count.AsInteger();
    if (n < 2) return;
    TellLoad(rsClockShared,
             Quoted(clock->Name) + ": the board's clock of " + VarToStr(running) + " Hz is summed over the " +
                 IntToStr(n) + " entries of its channel-gain list",
             "; each entry is sampled at " + FloatToStrF(running.AsDouble() / n, ffGeneral, 6, 0) + " Hz");
}

void TQvRkADPanel::TellLoad(const std::string& Caption, const std::string& What, const std::string& Instead) {
    TransparentMessageBox(this, MessageCaption(Caption), What, Instead, "", rsMsgButtonOK, "", 2);
}

// Wires the module to the panel before ReadSettings restores any setting, so that errors and
// warnings raised on the way are reported. The handlers hold a pointer to the panel, which owns
// the module and drops it in its destructor.
void TQvRkADPanel::BindModule() {
    FModule->InstallWnd();
    FModule->OnData = std::bind(&TQvRkADPanel::CombineAndSendData, this, _1, _2, _3, _4, _5);
    FModule->OnError = [this](TObject* s, const std::string& e) { DoOnError(s, e); };
    FModule->OnWarning = [this](TObject*, const std::string& w) { EventFire(0, xqecErrorWarningLevel, w); };
    FModule->OnChangedItems = [this](TObject* s) { DoItemsChanged(s); };
    FModule->OnRefreshNeeded = [this](TObject* s) { DoRefreshNeeded(s); };
}

void TQvRkADPanel::FillClockFrequencies() {
    FClockFrequencies->Clear();
    if (TXqPropertyItem* clock = ModuleItem("ClockFrequency")) {
        Variant items;
        clock->GetSet(clock, true, true, items);
        for (const std::string& text : VarArrayTexts(items)) FClockFrequencies->Add(text);
    }
}

// Makes the module for FBoardName, after closing the one before. A board that does not open leaves
// FModule null and the load goes on; a board that opens but whose subsystem cannot be taken throws
// and ends the load.
void TQvRkADPanel::CreateModule(const TQvPropIniFile& Ini) {
    ClearSubsystem();
    if (IsSampleSource()) {
        TakeSampleSource(0);
        FReadDigitalInput = false;
        return;
    }
    HDEV board = 0;
    if (const ECODE opened = qzDaInitialize(FBoardName, board); opened != QZNOERROR) {
        // The panel loads without its module, says why as it says a module's errors, and again to
        // each action it refuses for want of it.
        FOpenFailure = FBoardName + ": " + DriverErrorText(opened);
        DoOnError(this, FOpenFailure);
        return;
    }
    FReadDigitalInput = Ini.ReadBool(SectionDevice, "ReadDigitalInput", false);
    const int32_t subsystem = Ini.ReadInteger(SectionDevice, "SubdeviceNumber", 0);
    try {
        TakeBoardSubsystem(board, subsystem);
    } catch (const EQvRkTrellion& e) {
        // A board without that analog input is not one whose input is in use.
        if (e.ErrorCode == QZBADELEMENT)
            throw EQvRkTrellion(QZBADELEMENT, FBoardName + " has no analog input subsystem " + IntToStr(subsystem));
        throw EQvRkTrellion(1, rsSubsystemInUse + FBoardName);
    } catch (const Exception&) {
        throw EQvRkTrellion(1, rsSubsystemInUse + FBoardName);
    }
}

void TQvRkADPanel::TakeSampleSource(int32_t Subsystem) {
    FKeptSettings.reset();
    FSubsystemNumber = Subsystem;
    FModule.reset(New<TQvRkSubsysSample>(FBoardName, SampleSourceHandle, 0));
    FResolution = 12;
    FDriverHandle = FSubsystemHandle = SampleSourceHandle;
}

// Takes over the open board handle. It is recorded as open before the module is made, so that a
// failing constructor can be answered with ClearSubsystem, which closes the board. The kept
// settings are dropped only once the module exists.
void TQvRkADPanel::TakeBoardSubsystem(uint32_t Board, int32_t Subsystem) {
    FDriverHandle = Board;
    FBoardOpen = true;
    FSubsystemNumber = Subsystem;
    TQvRkSubsysAD* module = nullptr;
    try {
        module = New<TQvRkSubsysAD>(FBoardName, FDriverHandle, 0, FSubsystemNumber);
    } catch (...) {
        ClearSubsystem();
        throw;
    }
    FModule.reset(module);
    FKeptSettings.reset();
    module->AllowSlowContinuous = true;
    FSubsystemHandle = module->SubsystemHandle;
    uint32_t bits = 0;
    qzDaGetResolution(FSubsystemHandle, bits);
    FResolution = static_cast<int32_t>(bits);
}

// Restores size and count as a pair, because the module checks each write against the other's
// current value. Returns the stored size for TellBufferSize to compare later, or nothing where the
// module lacks one of the two settings.
std::optional<int64_t> TQvRkADPanel::RestoreBufferQueue(const TQvPropIniFile& Ini) {
    TXqPropertyItem* size = ModuleItem("BufferSize");
    TXqPropertyItem* count = ModuleItem("BufferCount");
    if (!size || !count) return std::nullopt;
    struct TStored {
        TXqPropertyItem* Item;
        int64_t Value;
    };
    auto stored = [&Ini](TXqPropertyItem* Item) {
        const std::string text = StoredText(Ini, *Item);
        int64_t value = 0;
        if (!TryStrToInt64(Trim(text), value))
            throw EReadError(Quoted(Item->Name) + ": " + Quoted(text) + " is no whole number");
        return TStored{Item, value};
    };
    const TStored s = stored(size), c = stored(count);
    const std::string fault = BufferQueueFault(c.Value, s.Value);
    if (!fault.empty()) throw EReadError(Quoted(c.Item->Name) + " and " + Quoted(s.Item->Name) + ": " + fault);
    // Each is checked beside the other's current value: of a pair within the bounds, one of the two
    // goes first so.
    Variant currentSize;
    size->GetSet(size, true, false, currentSize);
    // If the stored count fits beside the size now in force it goes first and the size follows;
    // otherwise the size goes first.
    const bool countFirst = BufferQueueFits(c.Value, currentSize.AsInt64());
    for (const TStored* one : countFirst ? std::array{&c, &s} : std::array{&s, &c}) {
        Variant value = static_cast<int32_t>(one->Value);
        if (one->Item->GetSet(one->Item, false, false, value) != 0)
            throw EReadError(Quoted(one->Item->Name) + ": the module does not take " + IntToStr(one->Value));
    }
    return s.Value;
}

// Sets the stored clock or, where the module refuses it, the nearest rate that it takes. A text
// that is no number, or a module that takes none of the rates, ends the load.
void TQvRkADPanel::RestoreClock(const TQvPropIniFile& Ini, TXqPropertyItem& Item) {
    const std::string text = Trim(StoredText(Ini, Item));
    double clock = 0.0;
    if (!TryStrToFloat(text, clock) || !std::isfinite(clock))
        throw EReadError(Quoted(Item.Name) + ": " + Quoted(text) + " is no number");
    // The test is a real write: once it answers true the module has that clock, so the search
    // further down can stop at the first rate taken.
    const auto takes = [&Item](double Clock) {
        Variant value = Clock;
        return Item.GetSet(&Item, false, false, value) == 0;
    };
    if (takes(clock)) return;
    // A project of another board, or put on another by the exchange filter, still opens: with the
    // clock nearest to its own that the module takes, which the user is told of and can set anew. A
    // board's offered rates may all lie outside its throughput, whose ends it takes.
    FillClockFrequencies();
    std::vector<double> offered;
    for (int i = 0; i < FClockFrequencies->Count(); ++i) {
        double r = 0.0;
        if (TryStrToFloat((*FClockFrequencies)[i], r)) offered.push_back(r);
    }
    if (dynamic_cast<TQvRkSubsysAD*>(FModule.get())) {
        for (const uint32_t cap : {QZSSCE_MINTHROUGHPUT, QZSSCE_MAXTHROUGHPUT}) {
            double end = 0.0;
            if (qzDaGetSSCapsEx(FSubsystemHandle, cap, end) == QZNOERROR && std::isfinite(end) && end > 0.0)
                offered.push_back(end);
        }
    }
    // Nearest first: for a stored 50000 and rates 10000, 40000 and 45000 the order is 45000,
    // 40000, 10000. Rates equally far away keep the order in which they were offered.
    std::stable_sort(offered.begin(), offered.end(),
                     [clock](double a, double b) { return std::fabs(a - clock) < std::fabs(b - clock); });
    const auto used = std::find_if(offered.begin(), offered.end(), takes);
    if (used == offered.end())
        throw EReadError(Quoted(Item.Name) + ": the module takes neither a clock of " + text + " Hz nor one it offers");
    Variant running;
    Item.GetSet(&Item, true, false, running);
    TellLoad(rsClockChanged, Quoted(Item.Name) + ": the module does not take the stored clock of " + text + " Hz",
             "; it runs " + VarToStr(running) + " Hz");
}

// Writes each stored setting to the module and reads it back to see whether it holds. Buffer size
// and count were restored as a pair before; the clock and array settings have their own ways.
// Refusals are collected and judged after the loop, since whether one matters depends on settings
// that may come later in the list.
void TQvRkADPanel::RestoreModuleProperties(const TQvPropIniFile& Ini, int LineCount) {
    struct TNotTaken {
        const TXqPropertyItem* Item;
        std::string Stored, Reason;
    };
    std::vector<TNotTaken> notTaken;
    for (const auto& item : FModule->GetProperties()) {
        if (item->Name == "BufferSize" || item->Name == "BufferCount") continue;
        if (item->Name == "ClockFrequencyReal") {
            RestoreClock(Ini, *item);
            continue;
        }
        Variant current;
        item->GetSet(item.get(), true, false, current);
        if (VarIsArray(current)) {
            const int c = StoredCount(Ini, SectionDevice, item->Name + ".Count", LineCount);
            if (c < 1) continue;
            Variant values = VarArrayCreate({0, c - 1}, varInteger);
            for (int i = 0; i < c; ++i)
                VarArrayPut(values, Ini.ReadInteger(SectionDevice, item->Name + "." + IntToStr(i), 0), {i});
            item->GetSet(item.get(), false, false, values);
            continue;
        }
        // One setting the module refuses does not keep the others from being restored; it is told with
        // the value in force, unless it only says what the module is (read only), is an action, the
        // clock's index (the clock itself is told) or the digital input's (kept as stored, and told).
        const bool checked = !item->ReadOnly && !IsActionKey(item->Name) && item->Name != "ClockFrequency" &&
                          !IsDigitalInKey(item->Name) && Ini.ValueExists(SectionDevice, item->Name);
        const std::string stored = Ini.ReadString(SectionDevice, item->Name, VarToStr(current));
        FModule->TakeRefusal();
        try {
            Variant value;
            if (IsActionKey(item->Name)) {
                value = 0;
            } else {
                const Variant text = stored;
                value = item->VarType == xqvtEnumeration ? Variant(VarAsType(text, varInteger))
                                                         : HVKVarAsType(text, item->VarType);
            }
            const std::string asked = VarToStr(value);
            item->GetSet(item.get(), false, false, value);
            Variant now;
            item->GetSet(item.get(), true, false, now);
            // The return code is not asked: a setting that reads back as another text than was
            // written counts as not taken, which also finds values the module has adjusted. Asked
            // for 5 and reading 4, it goes on the list with the module's reason.
            if (checked && VarToStr(now) != asked) notTaken.push_back({item.get(), stored, FModule->TakeRefusal()});
        } catch (const Exception& e) {
            if (checked) notTaken.push_back({item.get(), stored, e.Message()});
        } catch (...) {
            if (checked) notTaken.push_back({item.get(), stored, ""});
        }
    }
    // Judged on the settings in force, once all are restored: a setting that does not act there (the
    // divider of an internal clock, a retrigger without triggered scan) changes nothing the board does,
    // as the sample source's fixed read-outs of the settings it lacks, which a project of it stores.
    // It is kept as stored and not told.
    for (const TNotTaken& n : notTaken) {
        if (Acts(n.Item->Name))
            TellNotTaken(*n.Item, n.Stored, n.Reason);
        else
            FKeptStored.emplace_back(n.Item->Name, n.Stored);
    }
}

// "ADReTriggerFreq" acts only while "ADTriggeredScanMode" is not 0. A setting that depends on none
// acts, and so does one whose controlling setting the module lacks, so that its refusal is told.
bool TQvRkADPanel::Acts(const std::string& Key) const {
    const std::string under = ActsUnder(Key);
    TXqPropertyItem* on = under.empty() ? nullptr : ModuleItem(under);
    if (!on) return true;
    Variant value;
    on->GetSet(on, true, false, value);
    return value.AsInteger() != 0;
}

void TQvRkADPanel::ForgetKept(const std::string& Key) {
    // The digital input's settings go together; a setting's own and those that act under it.
    std::erase_if(FKeptStored, [&Key](const std::pair<std::string, std::string>& Kept) {
        // Setting "ClockSource" anew also drops a kept "ExternalClockDivider", and a digital-input
        // key drops all four; otherwise the next save would write the old texts over the new
        // choice.
        return Kept.first == Key || (IsDigitalInKey(Key) && IsDigitalInKey(Kept.first)) || ActsUnder(Kept.first) == Key;
    });
}

void TQvRkADPanel::SetReadDigitalInput(bool Value) {
    FReadDigitalInput = Value;
    // A switch set now takes the place of the stored one, so the kept digital-input settings go
    // and no longer overwrite it when saving.
    ForgetKept("ReadDigitalInput");
}

void TQvRkADPanel::TellNotTaken(const TXqPropertyItem& Item, const std::string& Stored, const std::string& Reason) {
    Variant now;
    Item.GetSet(const_cast<TXqPropertyItem*>(&Item), true, false, now);
    std::string inForce = VarToStr(now);
    // An item of an enumeration is named by its text as well.
    if (Item.VarType == xqvtEnumeration && !VarIsArray(now)) {
        const std::vector<std::string> items = VarArrayTexts(Item.Items);
        int64_t index = -1;
        if (TryStrToInt64(inForce, index) && index >= 0 && index < static_cast<int64_t>(items.size()))
            inForce += " (" + items[static_cast<size_t>(index)] + ")";
    }
    TellLoad(rsSettingChanged,
             Quoted(Item.Name) + ": the module does not take the stored " + Stored +
                 (Reason.empty() ? "" : " (" + Reason + ")"),
             "; it runs " + inForce);
}

// Compares the list the module took with the one sent, entry by entry, and tells each change of
// gain or inhibition. An inhibited entry is told even when the project stored it so, as its
// channel then stays without data.
void TQvRkADPanel::TellChannelList(const std::vector<std::string>& Stored, const std::vector<std::string>& Ordered) {
    Variant list;
    ModuleCGL(true, list);
    const std::vector<std::string> taken = VarArrayTexts(list);
    for (size_t i = 0; i < Ordered.size() && i < taken.size(); ++i) {
        uint32_t storedChannel = 0, channel = 0;
        int32_t storedInhibit = 0, inhibit = 0;
        double storedGain = 1.0, gain = 1.0;
        TQvRkSubsysAD::ConvStrToCgl(Ordered[i], storedChannel, storedInhibit, storedGain);
        TQvRkSubsysAD::ConvStrToCgl(taken[i], channel, inhibit, gain);
        // Named by the key it was stored under, before the list went in ascending order.
        const auto at = std::find(Stored.begin(), Stored.end(), Ordered[i]) - Stored.begin();
        const std::string key = Quoted("CGL." + IntToStr(static_cast<int64_t>(at)));
        if (storedGain != gain || (storedInhibit != 0) != (inhibit != 0))
            TellLoad(rsSettingChanged,
                     key + ": the module does not take the stored entry " + Quoted(Trim(Ordered[i])),
                     "; it runs " + Quoted(Trim(taken[i])));
        if (inhibit != 0)
            TellLoad(rsChannelInhibited, key + ": the entry of channel " + IntToStr(int64_t{channel}) + " is inhibited",
                     "; it delivers no samples");
    }
}

// Reads each section into a row of its own, sorts the rows by position and only then puts them in
// the table, so that row i matches entry i of the sorted list. Origin and flags are not stored;
// they follow from the position through NewChannelRow.
void TQvRkADPanel::ReadChannelSections(const TQvPropIniFile& Ini, int Rows) {
    // Without its board the kinds of the channels are not known: the rows count as analog inputs, and
    // a board chosen on the page gives them the kinds of its own channels.
    std::vector<std::unique_ptr<TQvZmDigInLBInfo>> rows;
    for (int k = 0; k < Rows; ++k) {
        const std::string section = "Channel." + IntToStr(k);
        rows.emplace_back(New<TQvZmDigInLBInfo>());
        TQvZmChannelInfo& r = rows.back()->Info;
        r.ChannelPos = Ini.ReadInteger(section, "ChannelPos", 0);
        r.Name = Ini.ReadString(section, "Name", "");
        if (!HasTwoDots(r.Name)) r.Name = PrefixName() + "Channel " + IntToStr(r.ChannelPos);
        r.Unit = Ini.ReadString(section, "Unit", "");
        r.Color = Ini.ReadInteger(section, "Color", 0);
        const TQvZmChannelInfo kind = NewChannelRow(r.ChannelPos);
        r.Origin = kind.Origin;
        r.Flags = kind.Flags;
        r.Min = StoredRangeEnd(Ini, section, "Min", -10.0);
        r.Max = StoredRangeEnd(Ini, section, "Max", 10.0);
        if (const std::string fault = RangeFault(r.Min, r.Max); !fault.empty())
            throw EReadError("section " + section + ": " + fault);
        r.ScalFromX = Ini.ReadFloat(section, "ScalFromX", 0.0);
        r.ScalFromY = Ini.ReadFloat(section, "ScalFromY", 1.0);
        r.ScalToX = Ini.ReadFloat(section, "ScalToX", 0.0);
        r.ScalToY = Ini.ReadFloat(section, "ScalToY", 1.0);
        r.AutoRange = Ini.ReadBool(section, "AutoRange", false);
    }
    // In the module's order, as the channel-gain list was sorted.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a->Info.ChannelPos < b->Info.ChannelPos; });
    for (int k = 0; k < Rows; ++k) {
        const TQvZmChannelInfo& r = rows[static_cast<size_t>(k)]->Info;
        // The row goes into the table first, as SearchAndUpdateChannel finds it there by its
        // origin and passes it on to the module's channel of the same index.
        FChannelTable[static_cast<size_t>(k)] = r;
        if (FModule) SearchAndUpdateChannel(r);
    }
}

void TQvRkADPanel::SearchAndUpdateChannel(const TQvZmChannelInfo& Row) {
    TXqMSExChannelInformation info;
    info.OrigName = Row.Origin;
    info.Name = Row.Name;
    info.Unit = Row.Unit;
    info.Min = Row.Min;
    info.Max = Row.Max;
    info.Flags = Row.Flags;
    info.Color = Row.Color;
    info.ScaleX1 = Row.ScalFromX;
    info.ScaleX2 = Row.ScalFromY;
    info.ScaleY1 = Row.ScalToX;
    info.ScaleY2 = Row.ScalToY;
    info.AutoRange = Row.AutoRange;
    info.Input1 = Row.ChannelPos;
    SearchAndUpdateChannel(info);
}

// Fills the table from First on, behind the channels. A bit channel has no position in the module,
// hence -1, and is not passed to it; CombineAndSendData makes its samples from the digital input,
// and BitNumber says from which bit.
void TQvRkADPanel::ReadBitChannelSections(const TQvPropIniFile& Ini, int First, int Count) {
    for (int j = 0; j < Count; ++j) {
        const std::string section = "BitChannel." + IntToStr(j);
        TQvZmChannelInfo r;
        r.IsBitChannel = true;
        r.ChannelPos = -1;
        r.BitNumber = Ini.ReadInteger(section, "ChannelPos", 0);
        r.Name = Ini.ReadString(section, "Name", "");
        r.Unit = Ini.ReadString(section, "Unit", "");
        r.Color = Ini.ReadInteger(section, "Color", 0);
        r.Origin = FBoardName + "." + rsDigitalInput + "." + rsBit + IntToStr(r.BitNumber);
        r.Min = Ini.ReadFloat(section, "Min", 0.0);
        r.Max = Ini.ReadFloat(section, "Max", 1.0);
        r.Flags = DigitalChannelFlags;
        FChannelTable[static_cast<size_t>(First + j)] = r;
    }
}

// ---------------------------------------------------------------------------------------------
// Data path

TQvRkADPanel::TCodeScale TQvRkADPanel::CodeScale() const {
    const double steps = std::ldexp(1.0, std::clamp(FResolution, 0, 31));
    if (FEncodingCopy == 0) return {1.0 / ((FRangeMax - FRangeMin) / steps), FRangeMin};
    return {1.0 / (FRangeMax / steps), 0.0};
}

// Turns a delivered block into what the channels show and passes it to SendData. Analog data goes
// through as it comes; counters and the digital input arrive as scaled values and are turned back
// into codes; bit channels are made from the digital input. The block is expected in the order
// analog, digital input, counter halves.
void TQvRkADPanel::CombineAndSendData(TObject*, const TRkShortdefs& shortdefs, TRkDataDoubleArray& data,
                                      TRkDataDoubleArray& timechannel, double starttime) {
    const int n = static_cast<int>(std::min(shortdefs.size(), data.size()));
    const int channels = GetChannelListCount();
    int counters = 0;
    for (int i = 0; i < n && i < channels; ++i)
        if (GetChannelList(i)->OrigName.find(".CTR ") != std::string::npos) ++counters;
    // Counters close the block and the digital input stands before them: with two analog channels,
    // the digital input and two counter halves n is 5, counters is 2 and d is 2. A block of
    // counters alone gives -1.
    const int d = n - 1 - counters;
    const bool digitalIn = d >= 0 && d < channels && GetChannelList(d)->Flags.Contains(msexDIGINData);
    const bool split = digitalIn && FSplitDigitalInput;
    const int shift = FDIOPosition == 2 ? 8 : 0;
    // A copy of the buffer's description, not of its samples: writing through source changes the
    // delivered data, and it stays usable after the buffers have moved below.
    const TRkDataDouble source = digitalIn ? data[static_cast<size_t>(d)] : TRkDataDouble{};
    const TCodeScale scale = CodeScale();

    for (int i = 0; i < n && i < channels && counters > 0; ++i) {
        if (GetChannelList(i)->OrigName.find(".CTR ") == std::string::npos) continue;
        TRkDataDouble& b = data[static_cast<size_t>(i)];
        for (int32_t k = 0; k < b.Count; ++k) b.Data[k] = scale.Code(b.Data[k]);
    }
    // Works in place, so it may run only once for each block and only after the bits have been
    // split off.
    auto convertDigitalInput = [&] {
        if (!digitalIn || !FReadDigitalInput) return;
        for (int32_t k = 0; k < source.Count; ++k) source.Data[k] = ShiftedCode(scale.Code(source.Data[k]), shift);
    };
    if (!split) {
        convertDigitalInput();
        SendData(shortdefs, data, timechannel, starttime);
        return;
    }

    // The delivered buffers move into the wider block, which SendData frees, bit channels included.
    TRkShortdefs headers(static_cast<size_t>(std::max(channels, n)));
    TRkDataDoubleArray buffers(headers.size());
    for (int i = 0; i < n; ++i) {
        headers[static_cast<size_t>(i)] = shortdefs[static_cast<size_t>(i)];
        buffers[static_cast<size_t>(i)] = data[static_cast<size_t>(i)];
        // Emptied so that each buffer has one holder only; otherwise it could be freed twice.
        data[static_cast<size_t>(i)] = TRkDataDouble{};
    }
    try {
        const TXqMSExChannelInformation& digital = *GetChannelList(d);
        for (int i = n; i < channels; ++i) {
            const TXqMSExChannelInformation& bit = *GetChannelList(i);
            if (bit.Operation != xqvtDigitalSplit) continue;
            SplitDigitalChannelData(shortdefs[static_cast<size_t>(d)], source, digital, bit,
                                    headers[static_cast<size_t>(i)], buffers[static_cast<size_t>(i)]);
            headers[static_cast<size_t>(i)].Channel = i;
        }
    } catch (...) {
        // SendData is not reached on this path, so the buffers moved and made so far and the time
        // channel are freed here.
        FreeDataDoubleArray(buffers);
        FreeDataDoubleArray(timechannel);
        throw;
    }
    // After the split, as SplitDigitalChannelData scales the same samples itself and would
    // otherwise get codes in place of voltages.
    convertDigitalInput();
    SendData(headers, buffers, timechannel, starttime);
}

// Makes the samples of one bit channel, 1.0 where its bit is set in the code and 0.0 elsewhere, in
// a new buffer that goes to the caller. With the digital input at position 2 the wanted bit lies 8
// higher: bit 3 is bit 11 of the code, so a code of 2048 gives 1.0.
void TQvRkADPanel::SplitDigitalChannelData(const TRkShortdef& SourceHeader, const TRkDataDouble& Source,
                                           const TXqMSExChannelInformation&, const TXqMSExChannelInformation& Bit,
                                           TRkShortdef& OutHeader, TRkDataDouble& Out) {
    const int shift = FDIOPosition == 2 ? 8 : 0;
    const unsigned bit = DigitalSplitBit(int64_t{Bit.Input2} + shift);
    const TCodeScale scale = CodeScale();
    Out = AllocDataDouble(Source.Count);
    for (int32_t k = 0; k < Out.Count; ++k) Out.Data[k] = (LowWord(scale.Code(Source.Data[k])) >> bit) & 1u ? 1.0 : 0.0;
    OutHeader = SourceHeader;
    OutHeader.Channel = static_cast<int32_t>(Bit.Handle);
    OutHeader.TimeSkew = 0.0;
}

// ---------------------------------------------------------------------------------------------
// Notifications

void TQvRkADPanel::DoOnStarted(TObject*) { EventFire(evadStarted, xqecUserEvent, ""); }

void TQvRkADPanel::DoOnStopped(TObject*) { EventFire(evadStopped, xqecUserEvent, ""); }

void TQvRkADPanel::DoOnBufferDone(TObject*) { EventFire(evadBufferDone, xqecUserEvent, ""); }

// Only a board can give a reason; for the sample source the text stays empty. The stored action is
// set directly, without a stop being sent to the module, and the update event goes last so that
// readers of Actions find the new value.
void TQvRkADPanel::DoOnBufferOverrun(TObject* Sender) {
    auto* board = dynamic_cast<TQvRkSubsysAD*>(Sender);
    EventFire(evadBufferOverrun, xqecUserEvent, board ? board->OverrunReason() : std::string());
    FStoredAction = StopValue();
    EventFirePropertyUpdated("Actions");
}

void TQvRkADPanel::DoOnQueueDone(TObject*) {
    EventFire(evadQueueDone, xqecUserEvent, "");
    EventFire(evadStarted, xqecErrorSeriousLevel, rsQueueStopped);
    FStoredAction = StopValue();
    EventFirePropertyUpdated("Actions");
}

void TQvRkADPanel::DoOnError(TObject*, const std::string& Error) { EventFire(0, xqecErrorSeriousLevel, Error); }

void TQvRkADPanel::DoOnQueueStopped(TObject*) {
    EventFire(evadQueueStopped, xqecUserEvent, "");
    FStoredAction = StopValue();
    EventFirePropertyUpdated("Actions");
}
