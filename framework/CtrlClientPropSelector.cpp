/*
 * Hosts the connection editor's trees and value controls in a panel: the form resource supplies
 * the controls, the inherited editor does most of the work, and the overrides here settle how it
 * filters and shows values. SetTheComponent is the way in; it registers for the client's removal,
 * binds the client and fills both trees. When the client goes, Notification tells the editor, so
 * that it does not go on working with a freed client.
 */
#include "framework/CtrlClientPropSelector.h"

#include "framework/UQvSourceControlClient.h"
#include "platform/core/sysutils.h"
#include "platform/ui/formresource.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/treeview.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/WizardTopicDot.h"

QV_FORM_RESOURCE(CtrlClientPropSelector);

TCtrlClientPropSelector::TCtrlClientPropSelector(TComponent* AOwner) : TCustomPanel(AOwner) {
    LoadFormResource(this, CtrlClientPropSelectorForm);
    BindFormField(this, ItemLabel, "ItemLabel");
    BindFormField(this, SequenceLabel, "SequenceLabel");
    BindControls(this);
    AvaiblePropTreeView->OnDblClick = [this](TObject* Sender) { AddPropToActiveListButtonClick(Sender); };
    HideAllValueControls();
    ShowDefaultValueControls();
}

TCtrlClientPropSelector::~TCtrlClientPropSelector() = default;

void TCtrlClientPropSelector::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomPanel::Notification(AComponent, Operation);
    if (Operation == opRemove && FClient && AComponent == static_cast<TComponent*>(FClient)) ClientFreed();
}

void TCtrlClientPropSelector::SetTheComponent(TQvSourceControlClient* Client) {
    // Compared before SetEditorClient takes the new client, so that binding the same one again, as
    // UpdateControl does, asks for no second notification.
    if (Client && Client != FClient) Client->FreeNotification(this);
    SetEditorClient(Client);
    if (!Client) {
        ClientFreed();
        return;
    }
    if (Client->ConnectionCount() == 0) {
        RebuildAvailable(nullptr);
    } else {
        // While the flag is up FilterWithCandidates answers true whatever the client's
        // description; it has to be down again before later rebuilds.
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

// Case does not matter but the whole text must match: "Sequencer" passes, "Sequencer 2" does not.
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
