/*
 * Edits one axis range at a time through a single pair of edits, over value arrays that the caller
 * fills and reads back. CurrentIndex names the entry the edits belong to; a change of selection or
 * a close first stores the edits there. Indexes outside either array are ignored.
 */
#include "framework/UFormAxisSetup.h"

#include "platform/core/classes.h"
#include "platform/core/sysutils.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/formresource.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKDialogBackGroundPanel.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/HVKTransparentControl.h"
#include "toolkit/WizardTopicDot.h"

QV_FORM_RESOURCE(UFormAxisSetup);

TFormAxisSetup::TFormAxisSetup(TComponent* AOwner) : TForm(AOwner) {
    LoadFormResource(this, UFormAxisSetupForm);
    BindFormField(this, HVKDialogBackGroundPanel1, "HVKDialogBackGroundPanel1");
    BindFormField(this, TopicChannel, "TopicChannel");
    BindFormField(this, CBNames, "CBNames");
    BindFormField(this, TopicParameters, "TopicParameters");
    BindFormField(this, LMin, "LMin");
    BindFormField(this, EMin, "EMin");
    BindFormField(this, LMax, "LMax");
    BindFormField(this, EMax, "EMax");
    BindFormField(this, BottomStrip, "BottomStrip");
    BindFormField(this, BDefaults, "BDefaults");
    BindFormField(this, BCancel, "BCancel");
    BindFormField(this, BOK, "BOK");
    CBNames->OnChange = [this](TObject*) { SelectionChanged(); };
    OnShow = [this](TObject*) { FormShow(); };
    // Runs on each close whatever the modal result, so the arrays hold the edited values after
    // Cancel too.
    OnClose = [this](TObject*, TCloseAction&) { StoreEdits(); };
}

bool TFormAxisSetup::HasEntry(int Index) const {
    return Index >= 0 && static_cast<size_t>(Index) < MinValues.size() && static_cast<size_t>(Index) < MaxValues.size();
}

void TFormAxisSetup::FormShow() {
    CBNames->Clear();
    for (size_t i = 0; i < Names.size(); ++i) CBNames->Items()->Add(std::to_string(i) + ": " + Names[i]);
    // With two or more axes the second is preselected: names X and Y give "0: X" and "1: Y", and
    // the show starts on "1: Y".
    CBNames->SetItemIndex(CBNames->Items()->Count() >= 2 ? 1 : 0);
    CurrentIndex = CBNames->ItemIndex();
    ShowEntry(CurrentIndex);
}

void TFormAxisSetup::ShowEntry(int Index) {
    if (!HasEntry(Index)) return;
    EMin->SetText(FloatToStr(MinValues[Index]));
    EMax->SetText(FloatToStr(MaxValues[Index]));
}

void TFormAxisSetup::StoreEdits() {
    if (!HasEntry(CurrentIndex)) return;
    double value = 0.0;
    // Each text is judged by itself, so a bad minimum does not stop a good maximum from being
    // stored.
    if (TryStrToFloat(EMin->Text(), value)) MinValues[CurrentIndex] = value;
    if (TryStrToFloat(EMax->Text(), value)) MaxValues[CurrentIndex] = value;
}

void TFormAxisSetup::SelectionChanged() {
    // Must come before CurrentIndex moves: going from axis 1 to axis 2, the edits still hold the
    // range of axis 1.
    StoreEdits();
    ShowEntry(CBNames->ItemIndex());
    CurrentIndex = CBNames->ItemIndex();
}
