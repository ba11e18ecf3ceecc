#include "framework/CtrlClientPropSelector.h"

#include <algorithm>

#include "framework/UQvSourceControlClient.h"
#include "platform/core/sysutils.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/treeview.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/WizardTopicDot.h"

TCtrlClientPropSelector::TCtrlClientPropSelector(TComponent* AOwner) : TCustomPanel(AOwner) {
    SetBounds(0, 0, 424, 257);
    SetCaption("");
    SetBevelOuter(bvNone);

    auto topic = [this](const char* name, int left, const char* caption) {
        auto* label = New<TWizardTopicDotLabel>(this);
        label->SetName(name);
        label->SetParent(this);
        label->SetCaption(caption);
        label->SetBounds(left, 8, 155, std::max(16, label->LineHeight()));
        return label;
    };
    ItemLabel = topic("ItemLabel", 16, "Available items");
    SequenceLabel = topic("SequenceLabel", 256, "Item sequence");

    TLayout layout;
    layout.AvailableTree = Bounds(32, 32, 153, 212);
    layout.AddButton = Bounds(192, 48, 65, 25);
    layout.RemoveButton = Bounds(192, 72, 65, 25);
    layout.SelectedTree = Bounds(272, 32, 139, 64);
    layout.UpButton = Bounds(272, 103, 65, 25);
    layout.DownButton = Bounds(343, 103, 65, 25);
    layout.PanelHeight = 17;
    layout.ComboTopOffset = -1;
    BuildControls(this, this, layout);
    AvaiblePropTreeView->OnDblClick = [this](TObject* Sender) { AddPropToActiveListButtonClick(Sender); };
    for (TValueRow row : {vrActual, vrActive, vrPassive}) {
        const TAnchors anchors{akLeft, akRight, akBottom};
        ValueEdit(row)->SetAnchors(anchors);
        ValuePanel(row)->SetAnchors(anchors);
        ValueComboBox(row)->SetAnchors(anchors);
    }
    HideAllValueControls();
    ShowDefaultValueControls();
}

TCtrlClientPropSelector::~TCtrlClientPropSelector() = default;

void TCtrlClientPropSelector::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomPanel::Notification(AComponent, Operation);
    if (Operation == opRemove && FClient && AComponent == static_cast<TComponent*>(FClient)) ClientFreed();
}

void TCtrlClientPropSelector::SetTheComponent(TQvSourceControlClient* Client) {
    if (Client && Client != FClient) Client->FreeNotification(this);
    SetEditorClient(Client);
    if (!Client) {
        ClientFreed();
        return;
    }
    if (Client->ConnectionCount() == 0) {
        RebuildAvailable(nullptr);
    } else {
        FFirstConnection = true;
        RebuildAvailable(Client->Connection(0));
        FFirstConnection = false;
    }
    FillSelectedTree(nullptr);
}

void TCtrlClientPropSelector::UpdateControl() { SetTheComponent(FClient); }

void TCtrlClientPropSelector::ShowDefaultValueControls() {
    for (TValueRow row : {vrActual, vrActive, vrPassive}) {
        ValueEdit(row)->Hide();
        ValueEdit(row)->SetEnabled(false);
        ValueLabel(row)->SetEnabled(false);
    }
}

void TCtrlClientPropSelector::ShowSomeLabelControls(bool, bool Active, bool Passive) {
    ActualValueLabel->SetEnabled(false);
    ActiveValueLabel->SetEnabled(Active);
    PassiveValueLabel->SetEnabled(Passive);
    SelectedPropTreeViewClick(this);
}

bool TCtrlClientPropSelector::IsMustFilter(const std::string& Text) {
    const std::string upper = UpperCase(Text);
    return upper == "ACTION COUNTER" || upper == "SEQUENCER";
}

bool TCtrlClientPropSelector::FilterWithCandidates() const {
    return FFirstConnection || IsMustFilter(ClientDescription());
}

bool TCtrlClientPropSelector::FirstConnectionAfterRemovingTheLast() const {
    return IsMustFilter(ClientDescription());
}

void TCtrlClientPropSelector::ValueEditorsShown() {
    ActiveValueSmartEdit->SetEnabled(true);
    PassiveValueSmartEdit->SetEnabled(true);
}

void TCtrlClientPropSelector::ValueTextRefused(TValueRow Row, const std::string& StoredText) {
    ValueEdit(Row)->SetText(StoredText);
}
