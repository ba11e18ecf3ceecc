/*
 * Lets the user edit settings in controls the caller has filled and records which of them were
 * touched. The constructor binds the controls and hangs one change handler on the tagged lists and
 * edits; that handler and the up-down's both end in Mark, which sets the bit numbered by the
 * control's tag in the caller's ChangeMarks. Ok closes the form with the marks as they are, while
 * Cancel clears them first. The values themselves stay in the controls.
 */
#include "framework/UADExtendedPropertyPage.h"

#include "platform/core/classes.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/formresource.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKDialogBackGroundPanel.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/HVKTransparentControl.h"

TADExtendedPropertyPage* ADExtendedPropertyPage = nullptr;

QV_FORM_RESOURCE(UADExtendedPropertyPage);

TADExtendedPropertyPage::TADExtendedPropertyPage(TComponent* AOwner) : TForm(AOwner) {
    LoadFormResource(this, UADExtendedPropertyPageForm);
    BindFormField(this, HVKDialogBackGroundPanel1, "HVKDialogBackGroundPanel1");
    BindFormField(this, BufferCountLabel, "BufferCountLabel");
    BindFormField(this, BufferCountEdit, "BufferCountEdit");
    BindFormField(this, ClockSourceLabel, "ClockSourceLabel");
    BindFormField(this, ClockSourceComboBox, "ClockSourceComboBox");
    BindFormField(this, ResolutionLabel, "ResolutionLabel");
    BindFormField(this, ResolutionComboBox, "ResolutionComboBox");
    BindFormField(this, EncodingLabel, "EncodingLabel");
    BindFormField(this, EncodingComboBox, "EncodingComboBox");
    BindFormField(this, DMAUsageLabel, "DMAUsageLabel");
    BindFormField(this, DMAUsageEdit, "DMAUsageEdit");
    BindFormField(this, ExternalClockDivLabel, "ExternalClockDivLabel");
    BindFormField(this, ExternalClockDivEdit, "ExternalClockDivEdit");
    BindFormField(this, CutOffFilterLabel, "CutOffFilterLabel");
    BindFormField(this, CutOffFilterComboBox, "CutOffFilterComboBox");
    BindFormField(this, TriggerModeLabel, "TriggerModeLabel");
    BindFormField(this, TriggerModeCombo, "TriggerModeCombo");
    BindFormField(this, TriggerScanLabel, "TriggerScanLabel");
    BindFormField(this, TriggerScanCombo, "TriggerScanCombo");
    BindFormField(this, ReTriggerLabel, "ReTriggerLabel");
    BindFormField(this, ReTriggerCombo, "ReTriggerCombo");
    BindFormField(this, ReTriggerFreqLabel, "ReTriggerFreqLabel");
    BindFormField(this, ReTriggerFreqEdit, "ReTriggerFreqEdit");
    BindFormField(this, MultiscanLabel, "MultiscanLabel");
    BindFormField(this, EMultiscancount, "EMultiscancount");
    BindFormField(this, UDMultiscancount, "UDMultiscancount");
    BindFormField(this, OkButton, "OkButton");
    BindFormField(this, CancelButton, "CancelButton");
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    // The controls tagged with their mark; the edit beside the up-down is not linked to it, so only
    // the up-down marks a change of the multiscan count.
    const TNotifyEvent change = [this](TObject* Sender) { ControlChange(Sender); };
    // A tag of zero keeps a control out of the marking. Lists and edits are found by class, so one
    // added to the form file with a tag is wired without a change here.
    for (int i = 0; i < ComponentCount(); ++i) {
        if (Components(i)->Tag() == 0) continue;
        if (auto* list = dynamic_cast<TComboBox*>(Components(i))) list->OnChange = change;
        else if (auto* edit = dynamic_cast<THVKSmartEdit*>(Components(i))) edit->OnChange = change;
    }
    UDMultiscancount->OnChangingEx = [this](TObject* Sender, bool& AllowChange, int, TUpDownDirection) {
        MultiscanChanging(Sender, AllowChange);
    };
    OkButton->OnClick = [this](TObject* Sender) { OkButtonClick(Sender); };
    CancelButton->OnClick = [this](TObject* Sender) { CancelButtonClick(Sender); };
}

TADExtendedPropertyPage::~TADExtendedPropertyPage() {
    if (ADExtendedPropertyPage == this) ADExtendedPropertyPage = nullptr;
}

void TADExtendedPropertyPage::FormShow(TObject*) {
    TakeFormFont(this, HVKDialogBackGroundPanel1);
    HVKDialogBackGroundPanel1->SetCaption("   A/D extended properties");
    HVKDialogBackGroundPanel1->Repaint();
}

// ChangeMarks may be null, and then changes go unrecorded. A control tagged 3, for example, sets
// bit 3; two controls with one tag would share the bit.
void TADExtendedPropertyPage::Mark(intptr_t Tag) {
    if (ChangeMarks) ChangeMarks->SetBits(static_cast<int>(Tag), true);
}

// The class test is exact, unlike the dynamic_cast in the constructor: a control of a derived
// class gets the handler but sets no mark.
void TADExtendedPropertyPage::ControlChange(TObject* Sender) {
    // Only the plain classes mark; controls of derived classes are not the page's.
    if (Sender->ClassType() == TComboBox::StaticClass() || Sender->ClassType() == THVKSmartEdit::StaticClass())
        Mark(static_cast<TComponent*>(Sender)->Tag());
}

// The mark is set while the change is still being asked about; this handler then allows it in
// every case.
void TADExtendedPropertyPage::MultiscanChanging(TObject* Sender, bool& AllowChange) {
    if (Sender->ClassType() == TUpDown::StaticClass()) Mark(UDMultiscancount->Tag());
    AllowChange = true;
}

void TADExtendedPropertyPage::OkButtonClick(TObject*) { Close(); }

void TADExtendedPropertyPage::CancelButtonClick(TObject*) {
    // Goes by the same tags as Mark, so bits that belong to no control here stay as the caller set
    // them. What the user entered remains in the controls; only the marks are undone.
    if (ChangeMarks)
        for (int i = 0; i < ComponentCount(); ++i)
            if (const intptr_t mark = Components(i)->Tag()) ChangeMarks->SetBits(static_cast<int>(mark), false);
    Close();
}
