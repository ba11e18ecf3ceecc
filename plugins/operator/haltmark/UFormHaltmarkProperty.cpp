/*
 * Builds the quit panel's property page and carries the name and the quit method between its
 * controls and the panel. ReadPanel fills the controls and WritePanel copies them back, so edits
 * stay on the page until WritePanel runs.
 */
#include "plugins/operator/haltmark/UFormHaltmarkProperty.h"

#include "platform/ui/comctrls.h"
#include "platform/ui/stdctrls.h"
#include "plugins/operator/haltmark/UHaltmark.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/HVKTransparentControl.h"
#include "toolkit/HVKWizardSwitcher.h"

TFormHaltmarkProperty::TFormHaltmarkProperty(TComponent* AOwner) : TQvOperatorPropertyPage(AOwner) {
    SetDesignedName("FormHaltmarkProperty");
    TSGeneral = AddSheet("TSGeneral", "General", "");
    EDTPanelName = AddNameEdit(TSGeneral, "EDTPanelName", "Enter the name of the Quit panel.", 8);
    AddTopic(TSGeneral, "QuitOptionTopic", "Select a quit option.", 64);
    auto radio = [this](const char* Name, const char* Caption, int Top) {
        auto* r = New<THVKTransparentRadioButton>(this);
        r->SetName(Name);
        // Both buttons share the sheet as parent, which makes them exclude each other.
        r->SetParent(TSGeneral);
        r->SetCaption(Caption);
        r->SetBounds(20, Top, 250, 17);
        return r;
    };
    RBAsk = radio("RBAsk", "Ask before quitting", 88);
    RBAlways = radio("RBAlways", "Quit without asking", 110);
}

void TFormHaltmarkProperty::ReadPanel() {
    auto* panel = static_cast<THaltmark*>(Panel());
    EDTPanelName->SetText(panel->ObjectDescription());
    (panel->QuitMethod() == qumAsk ? RBAsk : RBAlways)->SetChecked(true);
    // There is a single sheet, so there is nothing to step to.
    Switcher->SetForwardEnabled(false);
    Switcher->SetBackwardEnabled(false);
}

void TFormHaltmarkProperty::WritePanel() {
    auto* panel = static_cast<THaltmark*>(Panel());
    panel->SetObjectDescription(EDTPanelName->Text());
    // Anything but a checked RBAsk means quitting without asking.
    panel->SetQuitMethod(RBAsk->Checked() ? qumAsk : qumAlways);
}
