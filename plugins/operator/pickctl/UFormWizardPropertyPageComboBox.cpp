/*
 * Builds the settings page of the combo box panel and copies the name and the list font between
 * panel and page. ReadPanel fills the controls and WritePanel puts their contents back, so an edit
 * stays on the page until WritePanel runs. Neither touches the connections, which have their own
 * selector on the second sheet.
 */
#include "plugins/operator/pickctl/UFormWizardPropertyPageComboBox.h"

#include "platform/gfx/graphics.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "plugins/operator/pickctl/UQvCtrlSrcCliCombo.h"
#include "toolkit/HVKSmartEdit.h"

TFormWizardPropertyPageComboBox::TFormWizardPropertyPageComboBox(TComponent* AOwner) : TQvOperatorPropertyPage(AOwner) {
    SetDesignedName("FormWizardPropertyPageComboBox");
    ResultAfterClose = true;
    TSGeneral = AddSheet("TSGeneral", "General",
                         "The Control Combo panel allows you to control enumerated text-based properties of panels in "
                         "your project. This allows your end-user to change the setting of a property by selecting "
                         "one of several text items from a drop-down list.");
    EName = AddNameEdit(TSGeneral, "EName", "Enter the name of the Control Combo panel.", 8);
    AddTopic(TSGeneral, "PFontTopic", "Select the font of the drop-down list.", 60);
    PFont = QvAddChoicePanel(this, TSGeneral, "PFont", "Font", Bounds(20, 84, 250, 25));
    // The chosen font is held by PFont itself and reaches the combo box only through WritePanel,
    // so a cancelled page leaves the panel's font alone.
    PFont->OnClick = [this](TObject*) { QvChooseFont(this, PFont); };
    TSControlSource = AddSheet("TSControlSource", "Control source", "Add the properties you want to control.");
    CtrlClientPropSelector1 = AddConnectionSelector(TSControlSource);
}

TQvCtrlSrcCliCombo* TFormWizardPropertyPageComboBox::ComboPanel() const {
    return dynamic_cast<TQvCtrlSrcCliCombo*>(Panel());
}

void TFormWizardPropertyPageComboBox::ReadPanel() {
    TQvCtrlSrcCliCombo* combo = ComboPanel();
    if (!combo) return;
    EName->SetText(combo->ObjectDescription());
    PFont->Font()->Assign(combo->ComboFont());
    // Read after Assign, so the caption names the panel's font and not the one PFont had before.
    PFont->SetCaption(PFont->Font()->Name());
}

void TFormWizardPropertyPageComboBox::WritePanel() {
    TQvCtrlSrcCliCombo* combo = ComboPanel();
    if (!combo) return;
    combo->SetObjectDescription(EName->Text());
    combo->SetComboFont(PFont->Font());
}
