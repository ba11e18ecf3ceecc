/*
 * Builds the two-sheet page on which a channel selector gets its name and picks its source and
 * channels. The selector has to be set before the page is shown, since FormShow reads the name
 * from it and creates the handler that works on the channel tree. OK, Cancel and Apply differ only
 * in the result CloseWith sets before Close. FormCloseQuery reads that result, writes the name for
 * OK and Apply, and holds the page open for Apply. A close that goes through reaches FormClose,
 * which tells the host and has the form freed.
 */
#include "plugins/datasource/UFSelectorProperty.h"

#include "framework/UPropertyPageHandler.h"
#include "framework/XqHostConnection.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/stdctrls.h"
#include "plugins/datasource/LanekitResources.h"
#include "plugins/datasource/UZmSelector.h"
#include "toolkit/HVKDialogBackGroundPanel.h"
#include "toolkit/HVKTansparentTreeView.h"
#include "toolkit/HVKTransparentControl.h"
#include "toolkit/HVKWizardSwitcher.h"
#include "toolkit/WizardTopicDot.h"

namespace {
const char* const rsSelectorGeneralHint =
    "Selects one or more channels from a data source that has multiple channels. This panel is particularly "
    "useful when mapping data sources that have high channel counts.";
const char* const rsDataSourceHint =
    "Select the data source you want to use, then select the channel(s) whose data you want to select.";
const char* const rsSelectorEnterName = "Enter the name of the Channel Selector panel.";
const char* const rsSelectAllHint = "Press the button to select all available channels.";
const char* const rsSelectAll = "Select all channels";
// Writes the name as mrOk does, but makes FormCloseQuery refuse the close, so the page stays up.
// It must differ from mrOk and mrCancel.
constexpr TModalResult SelectorApplyResult = 6;

}  // namespace

// The form owns the controls made here, while their parents decide where they show. Selector is
// still null at this point, so nothing is read from it before FormShow.
TFormSelectorProperty::TFormSelectorProperty(TComponent* AOwner) : TForm(AOwner) {
    SetDesignedName("FormSelectorProperty");
    SetBorderStyle(bsNone);
    SetClientWidth(435);
    SetClientHeight(436);

    BackGroundPanel = New<THVKDialogBackGroundPanel>(this);
    BackGroundPanel->SetName("BackGroundPanel");
    BackGroundPanel->SetParent(this);
    BackGroundPanel->SetAlign(alClient);
    BackGroundPanel->SetHasCaption(false);
    BackGroundPanel->SetBorderIcons({gbiClose});

    WizardSwitcher = New<THVKWizardSwitcher>(this);
    WizardSwitcher->SetName("WizardSwitcher");
    WizardSwitcher->SetParent(BackGroundPanel);
    WizardSwitcher->SetBounds(0, 380, 435, 56);
    WizardSwitcher->SetAlign(alBottom);

    PageControl = New<TPageControl>(this);
    PageControl->SetName("PageControl");
    PageControl->SetParent(BackGroundPanel);
    PageControl->SetAlign(alClient);
    TSGeneral = AddWizardSheet(PageControl, "TSGeneral", "", rsSelectorGeneralHint);
    TSDataSource = AddWizardSheet(PageControl, "TSDataSource", "", rsDataSourceHint);

    NameLabel = New<TWizardTopicDotLabel>(this);
    NameLabel->SetName("NameLabel");
    NameLabel->SetParent(TSGeneral);
    NameLabel->SetBounds(16, 16, 400, 17);
    NameLabel->SetCaption(rsSelectorEnterName);
    EName = New<TEdit>(this);
    EName->SetName("EName");
    EName->SetParent(TSGeneral);
    EName->SetBounds(32, 40, 380, 21);

    BottomPanel = New<TPanel>(this);
    BottomPanel->SetName("BottomPanel");
    BottomPanel->SetParent(TSDataSource);
    BottomPanel->SetAlign(alBottom);
    BottomPanel->SetHeight(41);
    BottomPanel->SetBevelOuter(bvNone);
    BottomPanel->SetCaption("");
    SelectAllLabel = New<TLabel>(this);
    SelectAllLabel->SetName("SelectAllLabel");
    SelectAllLabel->SetParent(BottomPanel);
    SelectAllLabel->SetBounds(8, 14, 284, 13);
    SelectAllLabel->SetCaption(rsSelectAllHint);
    BSelectAllChannels = New<THVKTransparentButton>(this);
    BSelectAllChannels->SetName("BSelectAllChannels");
    BSelectAllChannels->SetParent(BottomPanel);
    BSelectAllChannels->SetBounds(298, 8, 121, 25);
    BSelectAllChannels->SetCaption(rsSelectAll);
    BSelectAllChannels->OnClick = [this](TObject* s) { BSelectAllChannelsClick(s); };

    // The handler lays its list, its headings and the tree out over the whole of the tree's parent.
    TreePanel = New<TPanel>(this);
    TreePanel->SetName("TreePanel");
    TreePanel->SetParent(TSDataSource);
    TreePanel->SetAlign(alClient);
    TreePanel->SetBevelOuter(bvNone);
    TreePanel->SetCaption("");
    ChannelTree = New<THVKTansparentTreeView>(this);
    ChannelTree->SetName("ChannelTree");
    ChannelTree->SetParent(TreePanel);
    ChannelTree->SetAlign(alClient);
    ChannelTree->SetAutoExpand(true);
    ChannelTree->SetMaximalActiveChannel(0);

    // The switcher gets the page control once both sheets are in it, and is updated after the
    // active sheet is set.
    WizardSwitcher->SetPageControl(PageControl);
    PageControl->SetActivePage(TSGeneral);
    WizardSwitcher->Update();

    OnShow = [this](TObject* s) { FormShow(s); };
    OnCloseQuery = [this](TObject* s, bool& CanClose) { FormCloseQuery(s, CanClose); };
    OnClose = [this](TObject* s, TCloseAction& Action) { FormClose(s, Action); };
}

// The handler was built on ChannelTree, which the form owns, so it goes before the base destructor
// frees the owned controls.
TFormSelectorProperty::~TFormSelectorProperty() { FHandler.reset(); }

// Clears the pointer when the selector is destroyed while the page is up. FormShow and
// FormCloseQuery test it, so a close after that writes nothing.
void TFormSelectorProperty::Notification(TComponent* AComponent, TOperation Operation) {
    TForm::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == static_cast<TComponent*>(Selector)) Selector = nullptr;
}

// The result has to be set before Close, because FormCloseQuery runs inside Close and decides by
// it.
void TFormSelectorProperty::CloseWith(TModalResult Result) {
    SetModalResult(Result);
    Close();
}

void TFormSelectorProperty::DoOnOkEvent(TObject*) { CloseWith(mrOk); }
void TFormSelectorProperty::DoOnCancelEvent(TObject*) { CloseWith(mrCancel); }
void TFormSelectorProperty::DoOnApplyEvent(TObject*) { CloseWith(SelectorApplyResult); }

void TFormSelectorProperty::FormShow(TObject*) {
    // Without this request the form would not hear of the selector's end, and Selector would be
    // left dangling.
    if (Selector) Selector->FreeNotification(this);
    // A repeated show replaces the earlier handler, so the tree is worked by one handler at a
    // time.
    FHandler.reset(New<TQvPropertyPageHandler>(Selector, ChannelTree));
    EName->SetText(Selector ? Selector->ObjectDescription() : std::string());
    PageControl->SetActivePage(TSGeneral);
    WizardSwitcher->Update();
}

// Cancel, or any result other than the two tested, leaves the selector's name as it was. The
// description is set first, so InitializeAfterPaste already runs with the new name.
void TFormSelectorProperty::FormCloseQuery(TObject*, bool& CanClose) {
    const TModalResult result = ModalResult();
    if ((result == mrOk || result == SelectorApplyResult) && Selector) {
        Selector->SetObjectDescription(EName->Text());
        Selector->InitializeAfterPaste();
    }
    if (result == SelectorApplyResult) CanClose = false;
}

// Runs only when FormCloseQuery let the close through, so an Apply never gets here. The connection
// may be null, in which case there is no host to tell.
void TFormSelectorProperty::FormClose(TObject*, TCloseAction& Action) {
    if (AspectFactoryConnection) AspectFactoryConnection->PropertyPageHasClosed();
    FHandler.reset();
    // Each opening makes a page of its own under the selector: a closed one that stayed would hold
    // the name the next one takes.
    Action = caFree;
}

void TFormSelectorProperty::BSelectAllChannelsClick(TObject*) { ChannelTree->SetSelectAllNodes(); }
