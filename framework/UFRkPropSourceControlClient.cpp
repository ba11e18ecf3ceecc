/*
 * Connects the shared connection editor to a form that can run modally or not. A show hands Client
 * to the editor and rebuilds its lists and labels; the buttons and keys then set a modal result,
 * which FormCloseQuery accepts or refuses. Client must be set before the show, and is dropped when
 * the component behind it is freed.
 */
#include "framework/UFRkPropSourceControlClient.h"

#include "framework/UQvSourceControlClient.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/formresource.h"
#include "platform/ui/messages.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKDialogBackGroundPanel.h"
#include "toolkit/HVKTransparentControl.h"
#include "toolkit/HVKTransparentPageControl.h"
#include "toolkit/UHTMLHelp.h"

QV_FORM_RESOURCE(UFRkPropSourceControlClient);

namespace {
const char* const rsPropertiesOf = "Properties of ";
// Compared with the client's description as well, so a change of this text changes how the editor
// behaves.
const char* const rsActionCounter = "Action Counter";
// The help topic when neither the page nor the client has one.
const char* const FallbackHelpTopic = "TFormMain";
// Neither mrOk nor mrCancel, so FormCloseQuery refuses it and Apply leaves the page open.
constexpr TModalResult ApplyResult = 6;
}  // namespace

TQvSourceControlPropertyPage::TQvSourceControlPropertyPage(TComponent* AOwner) : TForm(AOwner) {
    LoadFormResource(this, UFRkPropSourceControlClientForm);
    BindFormField(this, HVKDialogBackGroundPanel1, "HVKDialogBackGroundPanel1");
    BindFormField(this, ButtonPanel, "ButtonPanel");
    BindFormField(this, OkButton, "OkButton");
    OkButton->OnClick = [this](TObject* Sender) { OkButtonClick(Sender); };
    BindFormField(this, ApplyButton, "ApplyButton");
    ApplyButton->OnClick = [this](TObject* Sender) { ApplyButtonClick(Sender); };
    BindFormField(this, CancelButton, "CancelButton");
    CancelButton->OnClick = [this](TObject* Sender) { CancelButtonClick(Sender); };
    BindFormField(this, PGCMain, "PGCMain");
    // The form file knows this sheet by another name than the field.
    BindFormField(this, TSControlSource, "HVKTransparentTabSheet0");
    BindFormField(this, SequenceLabel, "SequenceLabel");
    BindControls(this);
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    OnCloseQuery = [this](TObject* Sender, bool& CanClose) { FormCloseQuery(Sender, CanClose); };
    OnKeyPress = [this](TObject* Sender, char& Key) { FormKeyPress(Sender, Key); };
}

TQvSourceControlPropertyPage::~TQvSourceControlPropertyPage() = default;

void TQvSourceControlPropertyPage::Notification(TComponent* AComponent, TOperation Operation) {
    TForm::Notification(AComponent, Operation);
    // This notice arrives because FormShow asked for it with FreeNotification. Without the reset,
    // later handlers would use a freed client.
    if (Operation != opRemove || !Client || AComponent != static_cast<TComponent*>(Client)) return;
    Client = nullptr;
    ClientFreed();
}

void TQvSourceControlPropertyPage::FormShow(TObject*) {
    // Asked before SetEditorClient, while EditorClient() still tells the client of the previous
    // show; the same client is not asked twice.
    if (Client && Client != EditorClient()) Client->FreeNotification(this);
    SetEditorClient(Client);
    // Set ahead of the client check, so F1 also works on a page without a client.
    OnKeyDown = [this](TObject* Sender, uint16_t& Key, TShiftState Shift) { FormKeyDown(Sender, Key, Shift); };
    if (!Client) return;
    PGCMain->SetActivePageIndex(TSControlSource->PageIndex());
    FEditedConnection = nullptr;
    HideAllValueControls();
    ShowSomeLabelControls(true, true, true);
    RebuildAvailable(nullptr);
    if (Client->ConnectionCount() > 0) FillSelectedTree(nullptr);
    SetCaptionFromClient();
}

void TQvSourceControlPropertyPage::SetCaptionFromClient() {
    if (!Client) return;
    HVKDialogBackGroundPanel1->SetCaption(rsPropertiesOf + ClientDescription() + " : " + Client->Caption());
}

void TQvSourceControlPropertyPage::ShowSomeLabelControls(bool, bool, bool) {
    if (!Client) return;
    ActualValueLabel->SetVisible(Client->ShowActualValue);
    ActiveValueLabel->SetVisible(Client->UseActiveValue);
    PassiveValueLabel->SetVisible(Client->UsePassiveValue);
}

void TQvSourceControlPropertyPage::OkButtonClick(TObject*) {
    SetModalResult(mrOk);
    if (!Modal()) Close();
}

void TQvSourceControlPropertyPage::CancelButtonClick(TObject*) {
    SetModalResult(mrCancel);
    if (!Modal()) Close();
}

void TQvSourceControlPropertyPage::ApplyButtonClick(TObject*) {
    SetModalResult(ApplyResult);
    if (!Modal()) Close();
    SetCaptionFromClient();
}

void TQvSourceControlPropertyPage::FormCloseQuery(TObject*, bool& CanClose) {
    // OK without a client is refused, while Cancel is accepted in either case. The help topic goes
    // only with a real close, so it outlives Apply.
    CanClose = ModalResult() == mrCancel || (ModalResult() == mrOk && Client);
    if (CanClose) HelpTopic.clear();
}

void TQvSourceControlPropertyPage::FormKeyPress(TObject*, char& Key) {
    // Enter acts as OK and Escape as Cancel; zeroing the key keeps it from being processed
    // further.
    if (Key == '\r') {
        Key = 0;
        OkButtonClick(this);
    } else if (Key == '\x1b') {
        Key = 0;
        CancelButtonClick(this);
    }
}

void TQvSourceControlPropertyPage::FormKeyDown(TObject*, uint16_t& Key, TShiftState) {
    if (Key != VK_F1) return;
    bool handled = false;
    try {
        // The page's own topic comes first, then the client's class name, then the fallback if
        // that call reports failure. An exception skips the fallback and leaves the key unhandled.
        const std::string topic = HelpTopic.empty() && Client ? Client->ClassName() : HelpTopic;
        if (!topic.empty()) handled = CallHTMLHelp(topic);
        if (!handled) handled = CallHTMLHelp(FallbackHelpTopic);
    } catch (...) {
        handled = false;
    }
    if (handled) Key = 0;
}

bool TQvSourceControlPropertyPage::FirstConnectionAfterRemovingTheLast() const {
    return ClientDescription() == rsActionCounter;
}

// Rethrows the exception being handled, so it may be called only from within a catch block;
// elsewhere the bare throw would end the program.
void TQvSourceControlPropertyPage::ValueTextRefused(TValueRow, const std::string&) { throw; }
