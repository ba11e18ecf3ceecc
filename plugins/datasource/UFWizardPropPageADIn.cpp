/*
 * Builds and runs the property page of an analog input panel, a wizard of seven sheets from the
 * choice of device to the channel table. Showing the page or choosing another device or subsystem
 * leads to SetupWizardPageContent, which lets GetAds exchange the panel's module and then reads
 * its settings into the controls. Back, Next, a click in the channel list, Apply and OK go through
 * CloseWith to FormCloseQuery, which writes the controls back through
 * SetWizardPageContentToDevice. FFilling is raised while code sets the radio buttons and boxes, so
 * their click handler does not rebuild the channel list. Item i of that list always belongs to
 * FEntries[i].
 */
#include "plugins/datasource/UFWizardPropPageADIn.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "daq/UQvRkSubsysAD.h"
#include "daq/UQvRkSubsysSample.h"
#include "daq/xqTrellion.h"
#include "framework/UEditChannelNewDlg.h"
#include "framework/XqHostConnection.h"
#include "platform/core/classes.h"
#include "platform/core/sysutils.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/controls.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/treeview.h"
#include "plugins/datasource/LanekitResources.h"
#include "plugins/datasource/QvADinPanel.h"
#include "plugins/datasource/QvChannelTableTree.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/HVKTransparentControl.h"
#include "toolkit/HVKWizardSwitcher.h"
#include "toolkit/UHVKTransparentMessageBox.h"
#include "toolkit/WizardTopicDot.h"

namespace {

const char* const rsError = "Error";
const char* const rsSubsystemInUse1 = "The analog input with the specified subsystem number is ";
const char* const rsSubsystemInUse2 = "currently in use or cannot be created!";
const char* const rsGeneralHint =
    "The Analog input panel allows you to configure hardware devices to perform continuous analog input and "
    "continuous digital input operations.";
const char* const rsBasicHint = "Configure the basic properties of your subsystem.";
const char* const rsExtendedHint = "Configure extended properties of the subsystem";
const char* const rsChannelsHint = "Configure acquisition channels";
const char* const rsChannelTableHint = "Edit channel properties";
// The channel types as the modules name them.
const char* const rsSingleEnded = "Single ended";
const char* const rsDifferential = "Differential";

// Makes FormCloseQuery write the controls to the panel and then refuse to close. With mrOk it
// writes and lets the page go, with mrCancel it writes nothing.
constexpr TModalResult ApplyResult = 6;
// Given to the digital input bit rows made by SetUpChannelCheckList. A bit that already has a
// stored row takes that row's colour instead.
const TColor BitChannelColor = 16711680;

// Owner and parent may differ: the owner frees the control, the parent shows it and is the origin
// of the bounds. The sheets' controls have the form as owner and the sheet as parent.
template <class T>
T* AddControl(TComponent* Owner, TWinControl* Parent, const char* Name, int Left, int Top, int Width, int Height) {
    auto* c = New<T>(Owner);
    c->SetName(Name);
    c->SetParent(Parent);
    c->SetBounds(Left, Top, Width, Height);
    return c;
}

// Places a sheet's headings and controls from the top down, each heading as high as its lines.
class TSheetFlow {
public:
    static constexpr int Left = 28;
    static constexpr int Bottom = 404;  // of the sheet, above the switcher
    TSheetFlow(TComponent* Owner, TWinControl* Sheet) : FOwner(Owner), FSheet(Sheet) {}
    // A heading; its hint is its caption.
    void Topic(const char* Text) {
        auto* label = New<TWizardTopicDotLabel>(FOwner);
        label->SetParent(FSheet);
        const int width = 414;
        // Estimates the wrapped lines by dividing the text's width by the room in one line, plus
        // one for the rest. With an indent of 20 a line has 414 - 20 - 24 = 370 pixels, so a text
        // 800 wide gets 800 / 370 + 1 = 3 lines.
        const int lines = ScreenTextExtent(label->Font(), Text).cx / (width - label->TextIndent() - 24) + 1;
        label->SetBounds(8, FTop, width, lines * label->LineHeight() + 2);
        label->SetCaption(Text);
        FTop += label->Height() + 2;
    }
    template <class T>
    T* Add(const char* Name, int Width, int Height) {
        T* c = AddControl<T>(FOwner, FSheet, Name, Left, FTop, Width, Height);
        // Leaves a gap of 8 below the control: a box 21 high moves the next item down by 29.
        FTop += Height + 8;
        return c;
    }
    TComboBox* Choice(const char* Name, int Width = 200) {
        auto* c = Add<TComboBox>(Name, Width, 21);
        c->SetStyle(csDropDownList);
        return c;
    }
    THVKSmartEdit* Edit(const char* Name, TSmartEditInputKind Kind, int Width = 200) {
        auto* e = Add<THVKSmartEdit>(Name, Width, 21);
        e->SetInputKind(Kind);
        return e;
    }
    // The height left down to the bottom, less Reserve.
    int Rest(int Reserve) const { return Bottom - FTop - Reserve; }

private:
    TComponent* FOwner;
    TWinControl* FSheet;
    int FTop = 8;
};

// Context has to be the vector of strings that FormShow hands to qzDaEnumBoards. The void pointer
// hides its type, so the two must be changed together.
bool CollectBoard(const std::string& BoardName, const std::string&, void* Context) {
    static_cast<std::vector<std::string>*>(Context)->push_back(BoardName);
    return true;
}

int SelectedIndex(const TComboBox* List) { return List->ItemIndex(); }

// The text of the board in an origin or name: up to its first ".".
std::string FirstPart(const std::string& Text) { return Text.substr(0, Text.find('.')); }
// Only the first dot splits: "A.B.C" gives "B.C". A text without a dot gives an empty string,
// whereas FirstPart gives the whole text.
std::string AfterFirstDot(const std::string& Text) {
    const size_t dot = Text.find('.');
    return dot == std::string::npos ? std::string() : Text.substr(dot + 1);
}

// Fields that are not passed keep their defaults; the caller sets the bit number, the bit mark and
// the colour afterwards.
TQvZmChannelInfo NewRow(int Position, const std::string& Name, const std::string& Unit, const std::string& Origin,
                        double Min, double Max, const TXqMSChannelFlags& Flags) {
    TQvZmChannelInfo r;
    r.ChannelPos = Position;
    r.Name = Name;
    r.Unit = Unit;
    r.Origin = Origin;
    r.Min = Min;
    r.Max = Max;
    r.Flags = Flags;
    return r;
}

}  // namespace

// Creates the sheets in the order the wizard shows them, fills each from the top, and connects the
// handlers last, when the controls they use all exist. No panel is known yet, so the lists that
// depend on the hardware stay empty until FormShow.
TFormWizardPropertyPageADIn::TFormWizardPropertyPageADIn(TComponent* AOwner) : TForm(AOwner) {
    SetDesignedName("FormWizardPropertyPageADIn");
    SetCaption("FormWizardPropertyPageADIn");
    SetBorderStyle(bsNone);
    SetPosition(poScreenCenter);
    SetClientWidth(439);
    SetClientHeight(496);

    // The page control's 440 and the switcher's 56 make up the client height of 496, so the three
    // numbers change together.
    PageControl = AddControl<TPageControl>(this, this, "PageControl", 0, 0, 439, 440);
    TSGeneral = AddWizardSheet(PageControl, "TSGeneral", "TSGeneral", rsGeneralHint);
    TSADSettings1 = AddWizardSheet(PageControl, "TSADSettings1", "TSADSettings1", rsBasicHint);
    TSExtended1 = AddWizardSheet(PageControl, "TSExtended1", "TSExtended1", rsExtendedHint);
    TSExtended2 = AddWizardSheet(PageControl, "TSExtended2", "TSExtended2", rsExtendedHint);
    TSExtended3 = AddWizardSheet(PageControl, "TSExtended3", "TSExtended3", rsExtendedHint);
    TSChannels = AddWizardSheet(PageControl, "TSChannels", "TSChannels", rsChannelsHint);
    TSChannelTable = AddWizardSheet(PageControl, "TSChannelTable", "TSChannelTable", rsChannelTableHint);

    TSheetFlow general(this, TSGeneral);
    general.Topic("Enter the name of the Analog Input panel.");
    EName = general.Edit("EName", SmartEditAll, 380);
    general.Topic("Select the hardware device that you want to use.");
    CBDeviceSelection = general.Choice("CBDeviceSelection", 380);
    general.Topic("Select the subsystem that you want to use.");
    CBSubsystemNumberSelection = general.Choice("CBSubsystemNumberSelection", 100);

    TSheetFlow basic(this, TSADSettings1);
    basic.Topic("Select one of the following channel types for the subsystem.");
    RBSingleEnded = basic.Add<TRadioButton>("RBSingleEnded", 400, 17);
    RBSingleEnded->SetCaption(
        "Single-ended - The return sides of all analog input channels are connected together to the low point of "
        "the device's analog input circuitry (amp low).");
    RBDifferential = basic.Add<TRadioButton>("RBDifferential", 400, 17);
    RBDifferential->SetCaption(
        "Differential - Each channel consists of one line that swings positive from a common mode voltage and one "
        "line that swings negative from the same common mode voltage.");
    FFilling = true;
    RBSingleEnded->SetChecked(true);
    FFilling = false;
    basic.Topic("Select the voltage range for the specified channel(s).");
    CBRangeSelection = basic.Choice("CBRangeSelection");
    basic.Topic("Select the internal clock frequency to be used by the subsystem, in Hertz.");
    CBClockFrequency = basic.Choice("CBClockFrequency");
    // Placed outside the flow, so it takes no row of its own. 234 is the left edge 28, the list's
    // width 200 and a gap of 6.
    auto* hz = AddControl<TLabel>(this, TSADSettings1, "LHz", 234, CBClockFrequency->Top() + 3, 30, 13);
    hz->SetCaption("[Hz]");
    basic.Topic("Enter the number of samples per buffer.");
    EBufferSize = basic.Edit("EBufferSize", SmartEditInt);
    basic.Topic("Press this button if you want to configure additional properties of the subsystem.");
    ActivateExtentButton = basic.Add<THVKTransparentButton>("ActivateExtentButton", 200, 25);
    ActivateExtentButton->SetCaption("Activate extended settings");

    TSheetFlow extended1(this, TSExtended1);
    extended1.Topic("Enter the number of internal buffers that you want to use to collect data.");
    EBufferCount = extended1.Edit("EBufferCount", SmartEditInt);
    extended1.Topic(
        "Select one of the following clock sources to pace the acquisition of data for each channel in the "
        "channel-gain list.");
    CBClockSourceSelection = extended1.Choice("CBClockSourceSelection");
    extended1.Topic(
        "If you are using an External clock source, select the amount by which you want to divide the clock input .");
    EExternalClockDivider = extended1.Edit("EExternalClockDivider", SmartEditInt);
    extended1.Topic(
        "Select the number of counts (or binary numbers) that you want to use to represent the analog signal.");
    CBDataResolution = extended1.Choice("CBDataResolution");
    extended1.Topic("Select the data encoding that you want to use.");
    CBDataEncoding = extended1.Choice("CBDataEncoding");

    TSheetFlow extended2(this, TSExtended2);
    extended2.Topic("If your device supports DMA, enter the number of DMA channels that you want to use.");
    EDTDMAChannel = extended2.Edit("EDTDMAChannel", SmartEditInt);
    extended2.Topic(
        "Select the frequency (in Hertz) of the low-pass filter that you want to use to filter the incoming analog "
        "input signal. A frequency of 0 Hz indicates that no filtering is used .");
    CBCutOffFrequency = extended2.Choice("CBCutOffFrequency");

    TSheetFlow extended3(this, TSExtended3);
    extended3.Topic("Select one of the following trigger modes.");
    CBTriggerMode = extended3.Choice("CBTriggerMode");
    extended3.Topic("Select this checkbox to acquire data using triggered scan mode.");
    CHBTriggerdScanMode = extended3.Add<THVKTransparentCheckBox>("CHBTriggerdScanMode", 200, 17);
    CHBTriggerdScanMode->SetCaption("Triggered scan mode");
    extended3.Topic("Select one of the following retrigger events.");
    CBReTriggerEvents = extended3.Choice("CBReTriggerEvents");
    extended3.Topic("Select one of the following retrigger modes.");
    CBReTriggerSource = extended3.Choice("CBReTriggerSource");
    extended3.Topic("Enter the time increment between each scan of the channel-gain list (in hertz)");
    EReTriggerFrequency = extended3.Edit("EReTriggerFrequency", SmartEditFloat);
    extended3.Topic("Enter the number of times you want to scan the channel-gain list");
    EDTMultiScanCount = extended3.Edit("EDTMultiScanCount", SmartEditInt);
    EDTMultiScanCount->SetText("0");

    TSheetFlow channels(this, TSChannels);
    channels.Topic(
        "Select this checkbox if you want to read digital input values from a hardware device that is set up to use "
        "a channel-gain list.");
    CHBReadDigitalInpit = channels.Add<THVKTransparentCheckBox>("CHBReadDigitalInpit", 250, 17);
    CHBReadDigitalInpit->SetCaption("Read digital input");
    channels.Topic(
        "Select this checkbox if you want to create a separate data channel for each line in the digital input "
        "ports.");
    CHBSplitDigitalBitChannels = channels.Add<THVKTransparentCheckBox>("CHBSplitDigitalBitChannels", 250, 17);
    CHBSplitDigitalBitChannels->SetCaption("Split inputs to separate channels");
    channels.Topic("Select the checkbox of each analog/digital input channel whose data you want to acquire.");
    // Rest measures from the current top, so the list must come after the headings and before the
    // button. It ends at 404 - 31 = 373, and the button starts 8 lower at 381.
    CLBChannelsInUse = channels.Add<TCheckListBox>("CLBChannelsInUse", 394, channels.Rest(31));
    BTNAcquireAllChannels = channels.Add<THVKTransparentButton>("BTNAcquireAllChannels", 150, 25);
    BTNAcquireAllChannels->SetCaption("Acquire all channels");

    TSheetFlow table(this, TSChannelTable);
    table.Topic("Channel table");
    TVChannels = table.Add<TTreeView>("TVChannels", 394, table.Rest(31));
    TVChannels->SetColor(clWhite);
    BTNEditChannel = table.Add<THVKTransparentButton>("BTNEditChannel", 120, 25);
    BTNEditChannel->SetCaption("Edit channel");
    // Shares the row of the edit button, so it is placed directly and not through the flow: 28 +
    // 120 + 8 = 156.
    BTNApplyToAllChannels =
        AddControl<THVKTransparentButton>(this, TSChannelTable, "BTNApplyToAllChannels", 156, BTNEditChannel->Top(), 150, 25);
    BTNApplyToAllChannels->SetCaption("Apply to All channels");

    WizardSwitcher = AddControl<THVKWizardSwitcher>(this, this, "WizardSwitcher", 0, 440, 439, 56);
    WizardSwitcher->SetAlign(alBottom);
    WizardSwitcher->SetPageControl(PageControl);
    WizardSwitcher->SetBackwardEnabled(false);
    PageControl->SetActivePage(TSGeneral);

    WizardSwitcher->OnBackButtonClick = [this](TObject* s) { WizardSwitcherBackButtonClick(s); };
    WizardSwitcher->OnNextButtonClick = [this](TObject* s) { WizardSwitcherNextButtonClick(s); };
    CBDeviceSelection->OnChange = [this](TObject* s) { CBDeviceSelectionChange(s); };
    CBSubsystemNumberSelection->OnChange = [this](TObject* s) { CBSubsystemNumberSelectionChange(s); };
    // Each of these four changes which rows the channel list offers, so they share the handler
    // that rebuilds it.
    for (TWinControl* c : std::initializer_list<TWinControl*>{RBSingleEnded, RBDifferential, CHBReadDigitalInpit,
                                                              CHBSplitDigitalBitChannels})
        c->OnClick = [this](TObject* s) { ChannelChoiceClick(s); };
    ActivateExtentButton->OnClick = [this](TObject* s) { ActivateExtentButtonClick(s); };
    CBClockSourceSelection->OnChange = [this](TObject* s) { CBClockSourceSelectionChange(s); };
    CHBTriggerdScanMode->OnClick = [this](TObject* s) { CHBTriggerdScanModeClick(s); };
    CBReTriggerEvents->OnChange = [this](TObject* s) { CBReTriggerEventsChange(s); };
    EBufferSize->OnExit = [this](TObject* s) { PositiveCountExit(s); };
    EDTMultiScanCount->OnExit = [this](TObject* s) { PositiveCountExit(s); };
    BTNAcquireAllChannels->OnClick = [this](TObject* s) { BTNAcquireAllChannelsClick(s); };
    CLBChannelsInUse->OnClick = [this](TObject* s) { CLBChannelsInUseClick(s); };
    CLBChannelsInUse->OnClickCheck = [this](TObject* s) { CLBChannelsInUseClick(s); };
    TVChannels->OnClick = [this](TObject* s) { TVChannelsChange(s); };
    TVChannels->OnDblClick = [this](TObject* s) { BTNEditChannelClick(s); };
    BTNEditChannel->OnClick = [this](TObject* s) { BTNEditChannelClick(s); };
    BTNApplyToAllChannels->OnClick = [this](TObject* s) { BTNApplyToAllChannelsClick(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnCloseQuery = [this](TObject* s, bool& CanClose) { FormCloseQuery(s, CanClose); };
    OnClose = [this](TObject* s, TCloseAction& Action) { FormClose(s, Action); };
}

TFormWizardPropertyPageADIn::~TFormWizardPropertyPageADIn() {
    // The list holds the entries without owning them.
    CLBChannelsInUse->Clear();
}

// Setting the same panel again does nothing, so the notification is not requested twice. The old
// panel is released from its notification before the new one is asked for it, and null is accepted
// to detach the page.
void TFormWizardPropertyPageADIn::SetPanel(TQvRkADPanel* Panel) {
    if (FPanel == Panel) return;
    if (FPanel) FPanel->RemoveFreeNotification(this);
    FPanel = Panel;
    if (FPanel) FPanel->FreeNotification(this);
}

// A panel destroyed while the page is up leaves FPanel null. The methods that start from an event
// test for that before they use the panel.
void TFormWizardPropertyPageADIn::Notification(TComponent* AComponent, TOperation Operation) {
    TForm::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == static_cast<TComponent*>(FPanel)) FPanel = nullptr;
}

// Gives null for an index outside the list. The pointer lasts only until the next
// SetUpChannelCheckList, which discards the entries.
const TQvZmDigInLBInfo* TFormWizardPropertyPageADIn::Entry(int Index) const {
    if (Index < 0 || Index >= static_cast<int>(FEntries.size())) return nullptr;
    return FEntries[static_cast<size_t>(Index)].get();
}

// ---------------------------------------------------------------------------------------------
// Host handlers and applying

void TFormWizardPropertyPageADIn::CloseWith(TModalResult Result) {
    // Has to come before Close, since FormCloseQuery runs within it and chooses by this result
    // whether to write and whether to stay open.
    SetModalResult(Result);
    Close();
    // Set again so that the caller finds the requested result even if closing changed it.
    SetModalResult(Result);
}

void TFormWizardPropertyPageADIn::DoOnOkEvent(TObject*) { CloseWith(mrOk); }
void TFormWizardPropertyPageADIn::DoOnCancelEvent(TObject*) { CloseWith(mrCancel); }
void TFormWizardPropertyPageADIn::DoOnApplyEvent(TObject*) { CloseWith(ApplyResult); }

// Moving between sheets applies the page, so the next sheet starts from what the module accepted.
// On the channel table the two channel buttons are disabled first, because the apply refills the
// tree and the selection they stood for no longer counts.
void TFormWizardPropertyPageADIn::WizardSwitcherBackButtonClick(TObject*) {
    if (PageControl->ActivePage() == TSChannelTable) TSChannelTableShow(TSChannelTable);
    CloseWith(ApplyResult);
}

void TFormWizardPropertyPageADIn::WizardSwitcherNextButtonClick(TObject*) {
    if (PageControl->ActivePage() == TSChannelTable) TSChannelTableShow(TSChannelTable);
    CloseWith(ApplyResult);
}

// Applies at each click, so the module's channel list and the channel table follow the ticks
// without waiting for OK.
void TFormWizardPropertyPageADIn::CLBChannelsInUseClick(TObject*) { CloseWith(ApplyResult); }

// The one place where the page is written back. The controls go to the module before the tree is
// filled, because the tree shows the rows that writing produces. Cancel writes nothing, but it
// does not take back what earlier applies have written either.
void TFormWizardPropertyPageADIn::FormCloseQuery(TObject*, bool& CanClose) {
    const TModalResult result = ModalResult();
    if ((result == mrOk || result == ApplyResult) && FPanel) {
        FPanel->SetObjectDescription(EName->Text());
        TXqPropertyHandle actions = 0;
        if (FPanel->GetPropertyHandleFromDescription("Actions", actions)) FPanel->SetPropertyValue(nullptr, actions, 2);
        SetWizardPageContentToDevice();
        FPanel->EventFireAllPropertiesUpdated();
        FillTreeViewWithChannels();
    }
    // An apply is a close that is refused, so FormClose does not run and the form lives on.
    if (result == ApplyResult) CanClose = false;
}

// Reached only by a close that FormCloseQuery allowed. The host is told if there is a connection,
// and the form is then freed, so it is not shown a second time.
void TFormWizardPropertyPageADIn::FormClose(TObject*, TCloseAction& Action) {
    if (AspectFactoryConnection) AspectFactoryConnection->PropertyPageHasClosed();
    Action = caFree;
}

// ---------------------------------------------------------------------------------------------
// Module settings

TFormWizardPropertyPageADIn::TModuleSetting TFormWizardPropertyPageADIn::Setting(const std::string& Key) const {
    // Finds the setting of that key and returns a function that works on it: get true reads into
    // the variant, get false writes from it, and list asks for the choices in place of the current
    // value. The function is empty when there is no panel, no module or no such setting, so
    // callers test it first.
    TQvRkModule* module = FPanel ? FPanel->Module() : nullptr;
    if (!module) return {};
    // Taken from the module's own method and not from its property list. The two module classes
    // are tried in turn; a module of another class has no such setting.
    if (Key == "ReTriggerSource") {
        if (auto* board = dynamic_cast<TQvRkSubsysAD*>(module))
            return [board](bool get, bool list, Variant& v) { return board->CSRReTriggerSource(nullptr, get, list, v); };
        if (auto* sample = dynamic_cast<TQvRkSubsysSample*>(module))
            return [sample](bool get, bool list, Variant& v) { return sample->CSRReTriggerSource(nullptr, get, list, v); };
        return {};
    }
    for (const auto& item : module->GetProperties()) {
        if (item->Name != Key) continue;
        // The function keeps this bare pointer into the module, so it must be used at once and not
        // kept beyond a change of module in GetAds.
        TXqPropertyItem* p = item.get();
        return [p](bool get, bool list, Variant& v) { return p->GetSet(p, get, list, v); };
    }
    return {};
}

// An unknown key leaves the variant empty, which is why the callers test for an array or a number
// before using it.
Variant TFormWizardPropertyPageADIn::SettingValue(const std::string& Key, bool List) const {
    Variant value;
    if (const TModuleSetting setting = Setting(Key)) setting(true, List, value);
    return value;
}

// Works on a copy because the setting's function takes its variant by changeable reference. A key
// the module does not have is skipped.
void TFormWizardPropertyPageADIn::WriteSetting(const std::string& Key, const Variant& Value) {
    Variant value = Value;
    if (const TModuleSetting setting = Setting(Key)) setting(false, false, value);
}

// False means the edit held no usable value and nothing was written. True does not say that the
// module took the value.
bool TFormWizardPropertyPageADIn::WriteEditSetting(const std::string& Key, THVKSmartEdit* Edit) {
    Variant value;
    if (!Edit->GetValue(value)) return false;
    WriteSetting(Key, value);
    return true;
}

void TFormWizardPropertyPageADIn::FillChoice(TComboBox* List, const std::string& Key, bool Keep) {
    // Read before the list is cleared. The text is kept and not the index, since another module
    // may list the same choice elsewhere: a choice at index 1 of the old list may be found at
    // index 3 of the new one.
    const std::string kept = Keep && List->ItemIndex() >= 0 ? List->Items()->Strings(List->ItemIndex()) : std::string();
    List->Clear();
    const Variant items = SettingValue(Key, true);
    if (VarIsArray(items))
        for (const std::string& text : VarArrayTexts(items)) List->Items()->Add(text);
    const int found = Keep ? List->Items()->IndexOf(kept) : -1;
    if (found >= 0) {
        List->SetItemIndex(found);
        return;
    }
    // Nothing kept or nothing found: the module's own setting decides. Its value is used as an
    // index into the list just filled, and anything that is not a number selects nothing.
    const Variant current = SettingValue(Key);
    List->SetItemIndex(VarIsNumeric(current) ? current.AsInteger() : -1);
}

void TFormWizardPropertyPageADIn::FillClockChoice(bool Keep) {
    // The old rate has to be read before the list is cleared below. It is compared as a number, so
    // another spelling of the same rate still counts.
    double old = 0.0;
    if (Keep && CBClockFrequency->ItemIndex() >= 0)
        old = StrToFloatDef(CBClockFrequency->Items()->Strings(CBClockFrequency->ItemIndex()), 0.0);
    const TStringList& rates = FPanel->ClockFrequencies();
    // A panel that has no rates to offer leaves the list as it was.
    if (rates.Count() > 0) {
        CBClockFrequency->Clear();
        for (int i = 0; i < rates.Count(); ++i) CBClockFrequency->Items()->Add(rates[i]);
    }
    TStrings* items = CBClockFrequency->Items();
    // The list runs from the highest rate down: the first rate below the old one.
    for (int r = 0; Keep && r + 1 < items->Count(); ++r) {
        // Looks for the neighbours the old rate lies between and takes the lower one. With 1000,
        // 500 and 100 listed, an old rate of 700 selects 500, and an old rate of 500 selects 500
        // itself. An old rate of 50 fits no pair and falls through to the module's setting.
        if (StrToFloatDef(items->Strings(r + 1), 0.0) <= old && old < StrToFloatDef(items->Strings(r), 0.0)) {
            CBClockFrequency->SetItemIndex(r + 1);
            return;
        }
    }
    const Variant current = SettingValue("ClockFrequency");
    CBClockFrequency->SetItemIndex(VarIsNumeric(current) ? current.AsInteger() : -1);
}

std::vector<std::string> TFormWizardPropertyPageADIn::ChannelGainList() {
    Variant list;
    // A refused read and a value that is not a list both give an empty result, so callers compare
    // an index with its size before using an entry. Each entry is a text from which ParseCglText
    // takes a channel number and a gain.
    if (FPanel->ModuleCGL(true, list) != 0 || !VarIsArray(list)) return {};
    return VarArrayTexts(list);
}

// Replaces the module's list as a whole, so a caller that changes one entry passes all the others
// along. Only a return code of 0 counts as taken.
bool TFormWizardPropertyPageADIn::WriteChannelGainList(const std::vector<std::string>& Entries) {
    Variant list = VarArrayOfTexts(Entries);
    return FPanel->ModuleCGL(false, list) == 0;
}

// ---------------------------------------------------------------------------------------------
// Showing

std::string TFormWizardPropertyPageADIn::ChosenDevice() const {
    // Nothing is selected when the panel's board is not among those listed. The empty text is then
    // treated as no device.
    const int i = CBDeviceSelection->ItemIndex();
    return i >= 0 ? CBDeviceSelection->Items()->Strings(i) : std::string();
}

// The general sheet is left out because a device must remain selectable, and the extended sheets
// because they are opened by their own button.
void TFormWizardPropertyPageADIn::SetSheetsEnabled(bool Value) {
    TSADSettings1->SetEnabled(Value);
    TSChannels->SetEnabled(Value);
    TSChannelTable->SetEnabled(Value);
}

void TFormWizardPropertyPageADIn::FormShow(TObject*) {
    EName->SetText(FPanel ? FPanel->ObjectDescription() : std::string());
    CBDeviceSelection->Clear();
    // Must stay the first item: an index above 0 means that a device is chosen, here and in
    // SetWizardPageContentToDevice.
    CBDeviceSelection->Items()->Add(rsNoDeviceSelected);
    std::vector<std::string> boards;
    qzDaEnumBoards(CollectBoard, &boards);
    for (const std::string& b : boards) CBDeviceSelection->Items()->Add(b);
    CBDeviceSelection->Items()->Add(rsSampleSource);
    const std::string board = FPanel ? FPanel->BoardName() : std::string();
    CBDeviceSelection->SetItemIndex(board.empty() ? 0 : CBDeviceSelection->Items()->IndexOf(board));

    // The subsystem list has to be filled first, because SetupWizardPageContent has GetAds read
    // both choices. The tree comes last, as it shows the channels of the module that results.
    UpdateSubsystemCombo();
    SetupWizardPageContent();
    FillTreeViewWithChannels();

    SetSheetsEnabled(CBDeviceSelection->ItemIndex() > 0);
    // The extended sheets start closed, whatever the module holds, until ActivateExtentButtonClick
    // opens them.
    TSExtended1->SetEnabled(false);
    TSExtended2->SetEnabled(false);
    TSExtended3->SetEnabled(false);
    // Follows the content, since it and the trigger controls depend on the choices just selected.
    EExternalClockDivider->SetEnabled(CBClockSourceSelection->ItemIndex() > 0);
    EnableTriggerControls();
    SetChannelTableButtons(false);
    PageControl->SetActivePage(TSGeneral);
    WizardSwitcher->Update();
}

// Without triggered scan mode all four are disabled. With it, event 0 opens the frequency and
// event 2 the source, never both; for any other event both stay disabled.
void TFormWizardPropertyPageADIn::EnableTriggerControls() {
    const bool scan = CHBTriggerdScanMode->Checked();
    const int event = CBReTriggerEvents->ItemIndex();
    CBReTriggerEvents->SetEnabled(scan);
    EDTMultiScanCount->SetEnabled(scan);
    EReTriggerFrequency->SetEnabled(scan && event == 0);
    CBReTriggerSource->SetEnabled(scan && event == 2);
}

void TFormWizardPropertyPageADIn::UpdateSubsystemCombo() {
    // Offers the subsystems of the chosen device and opens or closes the sheets to match. The
    // sample source has the single subsystem 0, and a missing device closes the extended sheets as
    // well.
    CBSubsystemNumberSelection->Clear();
    const std::string device = ChosenDevice();
    if (device == rsSampleSource) {
        CBSubsystemNumberSelection->Items()->Add("0");
        CBSubsystemNumberSelection->SetItemIndex(0);
        SetSheetsEnabled(true);
    } else if (device == rsNoDeviceSelected || device.empty()) {
        SetSheetsEnabled(false);
        TSExtended1->SetEnabled(false);
        TSExtended2->SetEnabled(false);
        TSExtended3->SetEnabled(false);
    } else {
        // A board that cannot be opened, or does not say how many subsystems it has, offers none.
        HDEV board = 0;
        if (qzDaInitialize(device, board) == QZNOERROR) {
            uint32_t count = 0;
            if (qzDaGetDevCaps(board, QZDC_ADELEMENTS, count) == QZNOERROR)
                for (uint32_t i = 0; i < count; ++i) CBSubsystemNumberSelection->Items()->Add(IntToStr(int64_t{i}));
            // The board is opened only to be asked for its count, and it is closed again whether
            // or not it answered.
            qzDaTerminate(board);
        }
        // With a count of 2 the list holds "0" and "1", and a panel on subsystem 1 selects the
        // second. A number the board does not have selects nothing, which GetAds takes as
        // subsystem 0.
        CBSubsystemNumberSelection->SetItemIndex(
            CBSubsystemNumberSelection->Items()->IndexOf(IntToStr(FPanel ? FPanel->SubsystemNumber() : 0)));
        SetSheetsEnabled(true);
    }
    CBSubsystemNumberSelection->SetEnabled(CBSubsystemNumberSelection->Items()->Count() > 0);
    WizardSwitcher->Update();
}

// Brings the panel's module in line with the chosen device and subsystem. If neither has changed,
// the module stays and nothing is released. Otherwise the old subsystem is cleared and the new one
// taken, and Replaced tells the caller that a module working on a subsystem was given up, so that
// the choices on the page can be carried over.
bool TFormWizardPropertyPageADIn::GetAds(bool& Replaced) {
    Replaced = false;
    if (!FPanel) return false;
    TQvRkADPanel& p = *FPanel;
    const std::string device = ChosenDevice();
    const int index = CBSubsystemNumberSelection->ItemIndex();
    const int number = index >= 0 ? StrToIntDef(CBSubsystemNumberSelection->Items()->Strings(index), 0) : 0;
    if (device == p.FBoardName && number == p.FSubsystemNumber) return p.FDriverHandle != 0;

    // Read before ClearSubsystem changes what it depends on. Coming from no device does not count
    // as a replacement.
    Replaced = p.FModule && p.FSubsystemHandle != 0;
    p.ClearSubsystem();
    // Kept in a function of its own so that its early returns still lead to the registration
    // below.
    const auto take = [&] {
        p.FSubsystemHandle = 0;
        p.FBoardName = device;
        if (device == rsSampleSource) {
            p.TakeSampleSource(number);
        } else if (device != rsNoDeviceSelected) {
            HDEV board = 0;
            if (qzDaInitialize(device, board) == QZNOERROR) {
                try {
                    p.TakeBoardSubsystem(board, number);
                } catch (const Exception&) {
                    TransparentMessageBox(this, rsError, rsSubsystemInUse1, rsSubsystemInUse2, "", rsMsgButtonOK, "", 2);
                }
            }
        }
        if (!p.FModule) return false;
        // The module is bound to the panel before its item definitions are made. If either step
        // throws, the clock frequencies are not read and the page counts as not ready.
        try {
            p.BindModule();
            uint32_t counter = static_cast<uint32_t>(p.ChannelHandleCounter());
            p.FModule->CreateItemDefinitions(counter);
        } catch (const Exception&) {
            return false;
        }
        p.FillClockFrequencies();
        return true;
    };
    const bool ready = take();
    // The panel's registered properties reach the module that went through handlers of its own: they
    // are registered anew for the module that came (or none), before anyone reads one.
    p.DoRegisterUpdate();
    return ready;
}

// Puts the earlier FFilling back and does not simply clear it, because SetupWizardPageContent
// calls this in the middle of its own filling.
void TFormWizardPropertyPageADIn::SetBoxQuietly(THVKTransparentCheckBox* Box, bool Enabled, bool Checked) {
    const bool filling = FFilling;
    FFilling = true;
    Box->SetEnabled(Enabled);
    Box->SetChecked(Checked);
    FFilling = filling;
}

// Reads the module into the controls. After a change of module the user's choices are kept where
// the new one offers them; otherwise the module's own settings are shown. The channel list is
// built at the end, from the finished state of the buttons and boxes.
void TFormWizardPropertyPageADIn::SetupWizardPageContent() {
    if (!FPanel) return;
    TQvRkADPanel& p = *FPanel;
    p.ReadDIOBoardData();
    bool replaced = false;
    GetAds(replaced);
    // Without a module there are no settings to show. The general sheet alone stays enabled, so
    // that another device can be chosen.
    if (!p.FModule) {
        p.FBoardName = rsNoDeviceSelected;
        RBSingleEnded->SetEnabled(false);
        RBDifferential->SetEnabled(false);
        for (int i = 0; i < PageControl->PageCount(); ++i)
            PageControl->Pages(i)->SetEnabled(PageControl->Pages(i) == TSGeneral);
        WizardSwitcher->Update();
        return;
    }
    const bool sample = p.IsSampleSource();
    // Lowered again both at the normal end and in the catch below. If it stayed raised after an
    // exception, later clicks on the channel type would be ignored.
    FFilling = true;
    try {
        const std::vector<std::string> types = VarArrayTexts(SettingValue("ChannelType", true));
        const bool single = std::find(types.begin(), types.end(), rsSingleEnded) != types.end();
        const bool differential = std::find(types.begin(), types.end(), rsDifferential) != types.end();
        RBSingleEnded->SetEnabled(single);
        RBDifferential->SetEnabled(differential);
        if (replaced) {
            if (!single) RBSingleEnded->SetChecked(false);
            if (!differential) RBDifferential->SetChecked(false);
        } else if (single && !differential) {
            RBSingleEnded->SetChecked(true);
        } else if (differential && !single) {
            RBDifferential->SetChecked(true);
        } else {
            // With both types on offer the module's setting decides: 0 is single ended and any
            // other number differential, matching what SetWizardPageContentToDevice writes. A
            // value that is not a number counts as single ended.
            const Variant type = SettingValue("ChannelType");
            (VarIsNumeric(type) && type.AsInteger() != 0 ? RBDifferential : RBSingleEnded)->SetChecked(true);
        }

        FillChoice(CBRangeSelection, "ChannelRange", replaced);
        FillChoice(CBClockSourceSelection, "ClockSource", replaced);
        FillChoice(CBDataResolution, "Resolution", replaced);
        FillChoice(CBDataEncoding, "Encoding", replaced);
        // The panel holds its own copy of the encoding, which has to follow the choice just made
        // in the list.
        p.SetEncodingCopy(CBDataEncoding->ItemIndex());
        FillChoice(CBTriggerMode, "ADTriggerMode", replaced);
        FillChoice(CBReTriggerEvents, "ADReTriggerMode", replaced);
        FillChoice(CBReTriggerSource, "ReTriggerSource", replaced);

        // The sample source has a fixed range of -10 to 10, while a board's range is read from its
        // subsystem. Note that the call takes the maximum first.
        if (sample) {
            p.FRangeMin = -10.0;
            p.FRangeMax = 10.0;
        } else {
            CheckError(qzDaGetRange(p.FSubsystemHandle, p.FRangeMax, p.FRangeMin));
        }
        FillClockChoice(replaced);

        // After a change of module these edits keep what the user typed, and the next apply writes
        // it to the new module. Only a module that was not exchanged here overwrites them.
        if (!replaced) {
            EBufferSize->SetText(VarToStr(SettingValue("BufferSize")));
            // The last text known to be usable, put back when an apply finds that the edit cannot
            // be read.
            FBufferSizeText = EBufferSize->Text();
            EBufferCount->SetText(VarToStr(SettingValue("BufferCount")));
            EExternalClockDivider->SetText(VarToStr(SettingValue("ExternalClockDivider")));
            EDTDMAChannel->SetText(VarToStr(SettingValue("DMAUsage")));
            EReTriggerFrequency->SetText(VarToStr(SettingValue("ADReTriggerFreq")));
            const Variant scan = SettingValue("ADTriggeredScanMode");
            CHBTriggerdScanMode->SetChecked(VarIsNumeric(scan) && scan.AsInteger() == 1);
            // The page supplies fixed values here for the sample source. They are not written
            // back, as the apply sends these two settings to boards only.
            if (sample) {
                CBCutOffFrequency->Clear();
                CBCutOffFrequency->Items()->Add("0");
                CBCutOffFrequency->SetItemIndex(0);
                EDTMultiScanCount->SetText("1");
            } else {
                FillChoice(CBCutOffFrequency, "CutOffInputFilter", false);
                EDTMultiScanCount->SetText(VarToStr(SettingValue("ADMultiscanCount")));
            }
        }

        // Stays 0 for a module that is not a board.
        uint32_t total = 0;
        if (auto* board = dynamic_cast<TQvRkSubsysAD*>(p.FModule.get())) board->GetNumChannels(total);
        // The digital input is offered only if its position lies within the board's channels:
        // position 16 needs a total of at least 17. Set quietly, so that the list is not rebuilt
        // once for each box.
        SetBoxQuietly(CHBReadDigitalInpit, !sample && p.DigitalInPosition() < int64_t{total},
                      !sample && p.ReadDigitalInput());
        SetBoxQuietly(CHBSplitDigitalBitChannels, !sample, !sample && p.SplitDigitalInput());
    } catch (...) {
        FFilling = false;
        throw;
    }
    FFilling = false;
    SetupChannelSelectionList();
}

// Asks the module how many channels it has of each type and rebuilds the list. Without a module
// the list stays as it is, and a module of neither class counts as having none.
void TFormWizardPropertyPageADIn::SetupChannelSelectionList() {
    if (!FPanel || !FPanel->FModule) return;
    uint32_t singleEnded = 0, differential = 0;
    if (auto* board = dynamic_cast<TQvRkSubsysAD*>(FPanel->FModule.get()))
        board->GetMaxChannels(singleEnded, differential);
    if (auto* sample = dynamic_cast<TQvRkSubsysSample*>(FPanel->FModule.get()))
        sample->GetMaxChannels(singleEnded, differential);
    SetUpChannelCheckList(static_cast<int>(singleEnded), static_cast<int>(differential));
}

// Collects the rows the device can offer, namely the analog channels, those after the digital
// input, the digital port and its bits, and then lays the stored channel table over them. A row
// found in the table is ticked and takes the stored settings. The panel must be set.
void TFormWizardPropertyPageADIn::SetUpChannelCheckList(int SingleEnded, int Differential) {
    TQvRkADPanel& p = *FPanel;
    // The items hold bare pointers to the entries, so the list is emptied before the entries are
    // destroyed.
    CLBChannelsInUse->Clear();
    FEntries.clear();
    const std::string board = p.FBoardName;
    std::vector<std::pair<TQvZmChannelInfo, bool>> entries;  // the row, and whether it is forced on

    // With 16 single-ended and 8 differential channels, the differential type offers positions 0
    // to 7. With neither button checked, no analog channel is offered.
    const int analog = RBSingleEnded->Checked() ? SingleEnded : RBDifferential->Checked() ? Differential : 0;
    for (int k = 0; k < analog; ++k) entries.push_back({p.NewChannelRow(k), false});
    // The digital input and the counters after it follow the board's channels of both kinds; the board
    // file bounds both positions far inside the int range.
    const int digitalIn = static_cast<int>(std::min<int64_t>(p.DigitalInPosition(), std::numeric_limits<int>::max() - 1));
    uint32_t total = 0;
    if (auto* module = dynamic_cast<TQvRkSubsysAD*>(p.FModule.get())) module->GetNumChannels(total);
    // With the digital input at 16 and a total of 19, this adds positions 17 and 18. The
    // comparison is made in 64 bits because the total is an unsigned 32-bit number.
    for (int position = digitalIn + 1; int64_t{position} < int64_t{total}; ++position)
        entries.push_back({p.NewChannelRow(position), false});
    const bool split = CHBSplitDigitalBitChannels->Checked();
    if (CHBReadDigitalInpit->Checked()) {
        CHBSplitDigitalBitChannels->SetEnabled(true);
        p.ReadDIOBoardData();
        // With split on, the port's row is ticked even if it is not stored. The bits alone would
        // not do, because SetWizardPageContentToDevice writes nothing to the table unless an
        // ordinary channel is ticked.
        entries.push_back({p.NewChannelRow(digitalIn), split});
        if (split) {
            p.ReadDIOBoardData();
            for (int b = 0; b < p.NrOfDigitalInputChannels(); ++b) {
                const std::string name = board + "." + rsDigitalInput + "." + rsBit + IntToStr(b);
                // Bits have no position in the module's list, so they all carry -1 and are told
                // apart by BitNumber. The range of -0.5 to 1.5 keeps both 0 and 1 off the edges.
                TQvZmChannelInfo bit = NewRow(-1, name, "I/O", name, -0.5, 1.5, DigitalChannelFlags);
                bit.IsBitChannel = true;
                bit.BitNumber = b;
                bit.Color = BitChannelColor;
                entries.push_back({bit, false});
            }
        }
    } else {
        CHBSplitDigitalBitChannels->SetEnabled(false);
    }

    for (auto& [row, forced] : entries) {
        bool matched = false;
        for (const TQvZmChannelInfo& stored : p.FChannelTable) {
            // The position alone does not identify a bit: bits 3 and 5 both have -1, so the
            // numbers are compared too. The first stored row that fits is taken.
            if (stored.ChannelPos != row.ChannelPos || (row.IsBitChannel && stored.BitNumber != row.BitNumber)) continue;
            matched = true;
            if (FirstPart(stored.Origin) == board) {
                row = stored;
            } else {
                // A row of another board: its settings, under this board's origin and name, and of the
                // kind this board's channel at that position is.
                const TQvZmChannelInfo entry = row;
                row = stored;
                row.Origin = entry.Origin;
                row.Flags = entry.Flags;
                // A stored "A.Input 2" becomes "B.Input 2" on board B, so a name the user gave
                // after the dot survives the change.
                row.Name = board + "." + AfterFirstDot(stored.Name);
            }
            break;
        }
        // Each entry has its own place on the heap, so the pointer given to the list stays valid
        // while FEntries grows.
        FEntries.emplace_back(New<TQvZmDigInLBInfo>(row));
        // Items and entries are added in step, and the apply relies on the shared index, so the
        // list must not be sorted or have items removed on its own.
        const int index = CLBChannelsInUse->Items()->AddObject(AfterFirstDot(row.Origin), FEntries.back().get());
        // A tick comes from the stored table or from the forced port, not from the list that was
        // replaced.
        CLBChannelsInUse->SetChecked(index, matched || forced);
    }
}

// Writes the page to the module and the panel: first the basic settings, then those of the
// extended sheets that are open, and last the ticked channels. Nothing is written while no device
// is chosen. It finishes by registering the panel's properties again, even if the module refused
// the channel list.
void TFormWizardPropertyPageADIn::SetWizardPageContentToDevice() {
    if (!FPanel || CBDeviceSelection->ItemIndex() <= 0) return;
    TQvRkADPanel& p = *FPanel;
    const bool board = dynamic_cast<TQvRkSubsysAD*>(p.FModule.get()) != nullptr;
    WriteSetting("ChannelType", RBSingleEnded->Checked() ? 0 : 1);
    WriteSetting("ChannelRange", SelectedIndex(CBRangeSelection));
    // The index written next counts in this list, so the panel must hold the same rates in the
    // same order before the module gets it.
    p.FClockFrequencies->Assign(*CBClockFrequency->Items());
    WriteSetting("ClockFrequency", SelectedIndex(CBClockFrequency));
    // An unreadable buffer size leaves the module alone, and the edit goes back to the last text
    // that could be read.
    if (WriteEditSetting("BufferSize", EBufferSize))
        FBufferSizeText = EBufferSize->Text();
    else
        EBufferSize->SetText(FBufferSizeText);
    // A closed sheet is not written, so the module keeps the extended settings it has until the
    // user opens these sheets.
    if (TSExtended1->Enabled()) {
        WriteEditSetting("BufferCount", EBufferCount);
        WriteSetting("ClockSource", SelectedIndex(CBClockSourceSelection));
        WriteEditSetting("ExternalClockDivider", EExternalClockDivider);
        WriteSetting("Resolution", SelectedIndex(CBDataResolution));
        WriteSetting("Encoding", SelectedIndex(CBDataEncoding));
        p.SetEncodingCopy(SelectedIndex(CBDataEncoding));
    }
    if (TSExtended2->Enabled()) {
        WriteEditSetting("DMAUsage", EDTDMAChannel);
        // Boards only: for the sample source the page itself put the single "0" in this list.
        if (board) WriteSetting("CutOffInputFilter", SelectedIndex(CBCutOffFrequency));
    }
    if (TSExtended3->Enabled()) {
        WriteSetting("ADTriggerMode", SelectedIndex(CBTriggerMode));
        WriteSetting("ADTriggeredScanMode", CHBTriggerdScanMode->Checked() ? 1 : 0);
        WriteSetting("ADReTriggerMode", SelectedIndex(CBReTriggerEvents));
        WriteSetting("ReTriggerSource", SelectedIndex(CBReTriggerSource));
        WriteEditSetting("ADReTriggerFreq", EReTriggerFrequency);
        if (board) WriteEditSetting("ADMultiscanCount", EDTMultiScanCount);
    }
    p.SetReadDigitalInput(CHBReadDigitalInpit->Checked());
    p.SetSplitDigitalInput(CHBSplitDigitalBitChannels->Checked());

    // The module numbers its channels in ascending order and delivers them so: the list and the
    // table follow that order (bit channels last), whatever order the check list shows.
    std::vector<const TQvZmChannelInfo*> channels, bits;
    // The pointers lead into FEntries, so the channel list must not be rebuilt before the table
    // has been written.
    for (int i = 0; i < CLBChannelsInUse->Items()->Count(); ++i) {
        if (!CLBChannelsInUse->Checked(i)) continue;
        const TQvZmChannelInfo& row = FEntries[static_cast<size_t>(i)]->Info;
        (row.IsBitChannel ? bits : channels).push_back(&row);
    }
    // If only bits are ticked, or nothing at all, the module's list and the channel table stay as
    // they were.
    if (p.FModule && !channels.empty()) {
        // The check list shows the digital port after the channels that follow it, for example 0,
        // 1, 17, 16. Sorted, that becomes 0, 1, 16, 17.
        std::stable_sort(channels.begin(), channels.end(),
                         [](const auto* a, const auto* b) { return a->ChannelPos < b->ChannelPos; });
        const std::vector<std::string> current = ChannelGainList();
        std::vector<std::string> list;
        for (const TQvZmChannelInfo* row : channels) {
            // An entry the module already has for this channel is taken over as it stands, so its
            // gain survives the apply.
            const auto same = std::find_if(current.begin(), current.end(), [row](const std::string& e) {
                uint32_t channel = 0;
                double gain = 1.0;
                return ParseCglText(e, channel, gain) && int64_t{channel} == row->ChannelPos;
            });
            // A channel that is new to the list starts with gain 1: channel 5 is written as "5 1
            // false".
            list.push_back(same != current.end() ? *same : IntToStr(row->ChannelPos) + " 1 false");
        }
        // The table describes the list the module holds: a list it refuses leaves both as they were,
        // and of a list it cuts short only the entries it took get rows.
        if (WriteChannelGainList(list)) {
            // The list is read back to learn how much was taken: if 8 entries were written and the
            // module holds 6, the first 6 rows remain.
            channels.resize(std::min(channels.size(), ChannelGainList().size()));
            // Passed by reference and handed back to the panel afterwards, so that later channel
            // handles go on from where the module stopped.
            uint32_t counter = static_cast<uint32_t>(p.ChannelHandleCounter());
            p.FModule->CreateItemDefinitions(counter);
            p.SetChannelHandleCounter(static_cast<int32_t>(counter));
            // The rows point into FEntries and not into this table, so clearing it first loses
            // none of them. The bits follow the module's channels and thus do not shift the
            // indexes the two lists share.
            p.FChannelTable.clear();
            for (const TQvZmChannelInfo* row : channels) p.FChannelTable.push_back(*row);
            for (const TQvZmChannelInfo* row : bits) p.FChannelTable.push_back(*row);
            p.DoItemsChanged(&p);
            p.TakeModuleListRows();
        }
    }
    p.DoRegisterUpdate();
}

// ---------------------------------------------------------------------------------------------
// Control handlers

void TFormWizardPropertyPageADIn::CBDeviceSelectionChange(TObject*) {
    // The subsystem choice must belong to the new device before GetAds reads it.
    UpdateSubsystemCombo();
    SetupWizardPageContent();
}

void TFormWizardPropertyPageADIn::CBSubsystemNumberSelectionChange(TObject*) { SetupWizardPageContent(); }

// Rebuilds the rows for the new channel type or digital choice. FFilling holds it back while code
// sets these controls. The ticks are taken from the stored table, so they show what was last
// applied.
void TFormWizardPropertyPageADIn::ChannelChoiceClick(TObject*) {
    if (!FFilling) SetupChannelSelectionList();
}

// The enabled state of these sheets is also what SetWizardPageContentToDevice tests, so from now
// on each apply writes their settings too.
void TFormWizardPropertyPageADIn::ActivateExtentButtonClick(TObject*) {
    TSExtended1->SetEnabled(true);
    TSExtended2->SetEnabled(true);
    TSExtended3->SetEnabled(true);
    PageControl->SetActivePage(TSExtended1);
    ActivateExtentButton->SetEnabled(false);
    WizardSwitcher->Update();
}

// The divider is closed for the first clock source in the list and when none is selected. FormShow
// applies the same rule.
void TFormWizardPropertyPageADIn::CBClockSourceSelectionChange(TObject*) {
    EExternalClockDivider->SetEnabled(CBClockSourceSelection->ItemIndex() > 0);
}

void TFormWizardPropertyPageADIn::CHBTriggerdScanModeClick(TObject*) { EnableTriggerControls(); }

void TFormWizardPropertyPageADIn::CBReTriggerEventsChange(TObject*) { EnableTriggerControls(); }

// Shared by the buffer size and the multiscan count. "0", "-5" and a text that is not a number all
// become "1" when the edit is left, so neither count stays without effect.
void TFormWizardPropertyPageADIn::PositiveCountExit(TObject* Sender) {
    auto* edit = dynamic_cast<THVKSmartEdit*>(Sender);
    if (!edit) return;
    Variant value;
    if (!edit->GetValue(value) || !VarIsNumeric(value) || value.AsDouble() <= 0) edit->SetText("1");
}

// Sets the ticks and writes nothing itself. They reach the module when an apply runs
// SetWizardPageContentToDevice.
void TFormWizardPropertyPageADIn::BTNAcquireAllChannelsClick(TObject*) {
    for (int i = 0; i < CLBChannelsInUse->Items()->Count(); ++i) CLBChannelsInUse->SetChecked(i, true);
}

void TFormWizardPropertyPageADIn::SetChannelTableButtons(bool Value) {
    BTNEditChannel->SetEnabled(Value);
    BTNApplyToAllChannels->SetEnabled(Value);
}

void TFormWizardPropertyPageADIn::TSChannelTableShow(TObject*) { SetChannelTableButtons(false); }

// A channel's node carries its index plus one, so that 0 can mean a node that is no channel: Data
// 3 gives channel 2. The upper limit guards against a tree older than the channel list. On false,
// Channel is left untouched.
bool TFormWizardPropertyPageADIn::ChannelNodeSelected(int& Channel) const {
    const TTreeNode* node = TVChannels->Selected();
    if (!FPanel || !node || node->Data() <= 0 || node->Data() > FPanel->GetChannelListCount()) return false;
    Channel = static_cast<int>(node->Data() - 1);
    return true;
}

void TFormWizardPropertyPageADIn::TVChannelsChange(TObject*) {
    int channel = 0;
    SetChannelTableButtons(ChannelNodeSelected(channel));
}

void TFormWizardPropertyPageADIn::FillTreeViewWithChannels() {
    if (!FPanel) return;
    // The squares are drawn on the nodes, so the tree has to be filled first.
    FillChannelTableTree(TVChannels, *FPanel, ctsPlain);
    DrawChannelColorSquares(TVChannels, FPanel);
}

// Edits one channel in a dialog. The dialog works on a copy of the channel information, so closing
// it without OK changes nothing in the panel. A double click on a node that is no channel ends at
// the selection test.
void TFormWizardPropertyPageADIn::BTNEditChannelClick(TObject*) {
    int i = 0;
    if (!ChannelNodeSelected(i)) return;
    TQvRkADPanel& p = *FPanel;
    TXqMSExChannelInformation info(*p.GetChannelList(i));
    auto* board = dynamic_cast<TQvRkSubsysAD*>(p.FModule.get());
    std::vector<std::string> entries = ChannelGainList();
    EditChannelDlgNew = New<TEditChannelDlgNew>(nullptr);
    // Created without an owner component, so this pointer is what frees the dialog, also when an
    // exception leaves the method.
    std::unique_ptr<TEditChannelDlgNew> dialog(EditChannelDlgNew);
    dialog->MeasureSource = &p;
    dialog->ChannelInformation = &info;
    TComboBox* gains = dialog->GainComboBox;
    gains->Clear();
    // Without a board there is no gain to choose, so the list shows a single 1.
    if (!board) {
        gains->Items()->Add("1");
        gains->SetItemIndex(0);
    } else if (info.Flags.Contains(msexVirtualChannel) || info.Flags.Contains(msexDIGINData)) {
        // Virtual channels and digital input data take no gain, so both controls are closed.
        gains->SetEnabled(false);
        dialog->AutoRangeCheckBox->SetEnabled(false);
    } else {
        gains->SetEnabled(true);
        dialog->AutoRangeCheckBox->SetEnabled(true);
        uint32_t channel = 0;
        double gain = 1.0;
        // Channel i and entry i describe the same channel because the apply writes both in one
        // order. An entry "5 2 false" gives gain 2, and a channel without an entry keeps 1.
        if (i < static_cast<int>(entries.size())) ParseCglText(entries[static_cast<size_t>(i)], channel, gain);
        for (const std::string& text : VarArrayTexts(p.GainTexts())) {
            const int index = gains->Items()->Add(text);
            // Both numbers are read from text, so an exact comparison finds the listed gain.
            if (StrToFloatDef(text, 0.0) == gain) gains->SetItemIndex(index);
        }
        dialog->AutoRangeCheckBox->SetChecked(info.AutoRange);
    }
    if (dialog->ShowModal() == mrOk) {
        info.AutoRange = dialog->AutoRangeCheckBox->Checked();
        p.SearchAndUpdateChannel(info);
        // The check list holds copies of the stored rows, and an apply writes those copies into
        // the table. Without the rebuild the next apply could bring back the values from before
        // the edit.
        SetupChannelSelectionList();
        // Only analog channels have a gain to write. Entry i is replaced and the whole list sent:
        // channel 3 with gain 2 becomes "3 2 false", and with no gain selected 1 is used.
        if (info.Flags.Contains(msexADChannel) && i < static_cast<int>(entries.size())) {
            const int chosen = gains->ItemIndex();
            const double gain = chosen >= 0 ? StrToFloatDef(gains->Items()->Strings(chosen), 1.0) : 1.0;
            entries[static_cast<size_t>(i)] = IntToStr(info.Input1) + " " + FloatToStr(gain) + " false";
            WriteChannelGainList(entries);
        }
        FillTreeViewWithChannels();
    }
    // The tree may have been refilled, so the buttons wait for a new click on a channel.
    SetChannelTableButtons(false);
}

// Gives the selected channel's range, unit, scaling and auto range to the other channels with the
// same flags, and its gain to those the module lists. Names and origins are not copied, so each
// channel remains recognisable.
void TFormWizardPropertyPageADIn::BTNApplyToAllChannelsClick(TObject*) {
    int c = 0;
    if (!ChannelNodeSelected(c)) return;
    TQvRkADPanel& p = *FPanel;
    // A copy, so the values stay fixed while the loop changes the panel's channels.
    const TXqMSExChannelInformation source(*p.GetChannelList(c));
    // The module's channels come first in the panel's list; the ones from this index on have no
    // entry in the gain list.
    const int moduleChannels = p.FModule ? p.FModule->GetChannelListCount() : 0;
    std::vector<std::string> entries = ChannelGainList();
    uint32_t unused = 0;
    double sourceGain = 1.0;
    // If the selected channel has no readable entry, the gains are left alone and only the other
    // settings are copied.
    const bool withGain = c < static_cast<int>(entries.size()) &&
                          ParseCglText(entries[static_cast<size_t>(c)], unused, sourceGain);
    bool gainsChanged = false;
    for (int i = 0; i < p.GetChannelListCount(); ++i) {
        // Flags must match exactly, so an analog channel does not pass its range or scaling to a
        // digital one.
        if (i == c || p.GetChannelList(i)->Flags != source.Flags) continue;
        uint32_t channel = 0;
        double gain = 1.0;
        if (withGain && i < moduleChannels && c < moduleChannels && i < static_cast<int>(entries.size()) &&
            ParseCglText(entries[static_cast<size_t>(i)], channel, gain)) {
            // Keeps the target's own channel number and changes the gain: with "2 4 false"
            // selected, "5 1 false" becomes "5 4 false".
            entries[static_cast<size_t>(i)] = IntToStr(int64_t{channel}) + " " + FloatToStr(sourceGain) + " false";
            gainsChanged = true;
        }
        TXqMSExChannelInformation& target = *p.GetChannelList(i);
        {
            target.Min = source.Min;
            target.Max = source.Max;
            target.Unit = source.Unit;
            target.ScaleX1 = source.ScaleX1;
            target.ScaleX2 = source.ScaleX2;
            target.ScaleY1 = source.ScaleY1;
            target.ScaleY2 = source.ScaleY2;
            target.Scale = source.Scale;
            target.Offset = source.Offset;
            target.AutoRange = source.AutoRange;
        }
        // The channel table has the same order as the panel's channel list, so the same index
        // reaches the stored row. That row must change as well, since the check list and later
        // applies start from it.
        if (i < static_cast<int>(p.FChannelTable.size())) {
            TQvZmChannelInfo& row = p.FChannelTable[static_cast<size_t>(i)];
            row.Min = source.Min;
            row.Max = source.Max;
            row.Unit = source.Unit;
            row.ScalFromX = source.ScaleX1;
            row.ScalFromY = source.ScaleX2;
            row.ScalToX = source.ScaleY1;
            row.ScalToY = source.ScaleY2;
            row.AutoRange = source.AutoRange;
            const TXqMSExChannelInformation updated(target);
            p.SearchAndUpdateChannel(updated);
            SetupChannelSelectionList();
        }
    }
    // The list is written once, after the loop, and only if a gain was replaced, because each
    // write sends the list as a whole.
    if (gainsChanged) WriteChannelGainList(entries);
    FillTreeViewWithChannels();
    SetChannelTableButtons(false);
}
