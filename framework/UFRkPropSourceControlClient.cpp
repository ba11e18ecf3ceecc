#include "framework/UFRkPropSourceControlClient.h"

#include "framework/UQvSourceControlClient.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/messages.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKDialogBackGroundPanel.h"
#include "toolkit/HVKTransparentControl.h"
#include "toolkit/HVKTransparentPageControl.h"
#include "toolkit/UHTMLHelp.h"

namespace {
const char* const rsPropertiesOf = "Properties of ";
const char* const rsActionCounter = "Action Counter";
const char* const rsControlSource = "Control source";
// The help topic when neither the page nor the client has one.
const char* const FallbackHelpTopic = "TFormMain";
constexpr TModalResult ApplyResult = 6;
}  // namespace

TQvSourceControlPropertyPage::TQvSourceControlPropertyPage(TComponent* AOwner) : TForm(AOwner) {
    SetBorderStyle(bsNone);
    SetPosition(poMainFormCenter);
    SetKeyPreview(true);
    SetBounds(Left(), Top(), 436, 358);

    HVKDialogBackGroundPanel1 = New<THVKDialogBackGroundPanel>(this);
    HVKDialogBackGroundPanel1->SetName("HVKDialogBackGroundPanel1");
    HVKDialogBackGroundPanel1->SetParent(this);
    HVKDialogBackGroundPanel1->SetAlign(alClient);
    HVKDialogBackGroundPanel1->SetHasCaption(true);
    HVKDialogBackGroundPanel1->SetBorderWidth(2);
    HVKDialogBackGroundPanel1->SetBorderIcons({gbiClose});
    HVKDialogBackGroundPanel1->SetCaption(rsPropertiesOf);

    ButtonPanel = New<TPanel>(this);
    ButtonPanel->SetName("ButtonPanel");
    ButtonPanel->SetParent(HVKDialogBackGroundPanel1);
    ButtonPanel->SetCaption("");
    ButtonPanel->SetBevelOuter(bvNone);
    ButtonPanel->SetAlign(alBottom);
    ButtonPanel->SetHeight(41);
    auto button = [this](const char* name, int left, const char* caption, void (TQvSourceControlPropertyPage::*click)(TObject*)) {
        auto* b = New<THVKTransparentButton>(this);
        b->SetName(name);
        b->SetParent(ButtonPanel);
        b->SetBounds(left, 8, 105, 25);
        b->SetCaption(caption);
        b->OnClick = [this, click](TObject* Sender) { (this->*click)(Sender); };
        return b;
    };
    OkButton = button("OkButton", 8, "Ok", &TQvSourceControlPropertyPage::OkButtonClick);
    ApplyButton = button("ApplyButton", 120, "Apply", &TQvSourceControlPropertyPage::ApplyButtonClick);
    CancelButton = button("CancelButton", 232, "Cancel", &TQvSourceControlPropertyPage::CancelButtonClick);

    PGCMain = New<THVKTransparentPageControl>(this);
    PGCMain->SetName("PGCMain");
    PGCMain->SetParent(HVKDialogBackGroundPanel1);
    PGCMain->SetTabPosition(tpTop);
    PGCMain->SetAlign(alClient);
    TSControlSource = PGCMain->AddPage(rsControlSource);

    TLayout layout;
    layout.AvailableTree = Bounds(8, 8, 169, 236);
    layout.AddButton = Bounds(184, 48, 65, 25);
    layout.RemoveButton = Bounds(184, 72, 65, 25);
    layout.SelectedTree = Bounds(256, 24, 145, 73);
    layout.UpButton = Bounds(256, 103, 65, 25);
    layout.DownButton = Bounds(344, 103, 65, 25);
    BuildControls(this, TSControlSource, layout);
    ItemUpButton->SetTabStop(false);
    ItemDownButton->SetTabStop(false);

    SequenceLabel = New<TLabel>(this);
    SequenceLabel->SetName("SequenceLabel");
    SequenceLabel->SetParent(TSControlSource);
    SequenceLabel->SetBounds(256, 8, 145, 13);
    SequenceLabel->SetCaption("Item sequence:");

    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    OnCloseQuery = [this](TObject* Sender, bool& CanClose) { FormCloseQuery(Sender, CanClose); };
    OnKeyPress = [this](TObject* Sender, char& Key) { FormKeyPress(Sender, Key); };
}

TQvSourceControlPropertyPage::~TQvSourceControlPropertyPage() = default;

void TQvSourceControlPropertyPage::Notification(TComponent* AComponent, TOperation Operation) {
    TForm::Notification(AComponent, Operation);
    if (Operation != opRemove || !Client || AComponent != static_cast<TComponent*>(Client)) return;
    Client = nullptr;
    ClientFreed();
}

void TQvSourceControlPropertyPage::FormShow(TObject*) {
    if (Client && Client != EditorClient()) Client->FreeNotification(this);
    SetEditorClient(Client);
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
    CanClose = ModalResult() == mrCancel || (ModalResult() == mrOk && Client);
    if (CanClose) HelpTopic.clear();
}

void TQvSourceControlPropertyPage::FormKeyPress(TObject*, char& Key) {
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

void TQvSourceControlPropertyPage::ValueTextRefused(TValueRow, const std::string&) { throw; }
