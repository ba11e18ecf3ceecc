#include "plugins/operator/pickctl/UFormWizardPropertyPageComboBox.h"

#include "framework/CtrlClientPropSelector.h"
#include "platform/gfx/graphics.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "plugins/operator/pickctl/UQvCtrlSrcCliCombo.h"
#include "toolkit/HVKSmartEdit.h"

TFormWizardPropertyPageComboBox::TFormWizardPropertyPageComboBox(TComponent* AOwner) : TQvOperatorPropertyPage(AOwner) {
    SetName("FormWizardPropertyPageComboBox");
    TSGeneral = AddSheet("TSGeneral", "General",
                         "The Control Combo panel allows you to control enumerated text-based properties of panels in "
                         "your project. This allows your end-user to change the setting of a property by selecting "
                         "one of several text items from a drop-down list.");
    EName = AddNameEdit(TSGeneral, "EName", "Enter the name of the Control Combo panel.", 8);
    AddTopic(TSGeneral, "PFontTopic", "Select the font of the drop-down list.", 60);
    PFont = New<TPanel>(this);
    PFont->SetName("PFont");
    PFont->SetParent(TSGeneral);
    PFont->SetCaption("Font");
    PFont->SetBevelOuter(bvLowered);
    PFont->SetBounds(20, 84, 250, 25);
    TSControlSource = AddSheet("TSControlSource", "Control source", "Add the properties you want to control.");
    CtrlClientPropSelector1 = New<TCtrlClientPropSelector>(this);
    CtrlClientPropSelector1->SetName("CtrlClientPropSelector1");
    CtrlClientPropSelector1->SetParent(TSControlSource);
    CtrlClientPropSelector1->SetAlign(alClient);
    ConnectionSelector = CtrlClientPropSelector1;
}

TQvCtrlSrcCliCombo* TFormWizardPropertyPageComboBox::ComboPanel() const {
    return dynamic_cast<TQvCtrlSrcCliCombo*>(Panel());
}

void TFormWizardPropertyPageComboBox::ReadPanel() {
    TQvCtrlSrcCliCombo* combo = ComboPanel();
    if (!combo) return;
    EName->SetText(combo->ObjectDescription());
    PFont->Font()->Assign(combo->ComboFont());
    PFont->SetCaption(PFont->Font()->Name());
}

void TFormWizardPropertyPageComboBox::WritePanel() {
    TQvCtrlSrcCliCombo* combo = ComboPanel();
    if (!combo) return;
    combo->SetObjectDescription(EName->Text());
    combo->SetComboFont(PFont->Font());
}
