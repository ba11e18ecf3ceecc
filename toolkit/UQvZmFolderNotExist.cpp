/*
 * Loads a small question form from its form resource and binds the controls to the fields.
 * PanelName and PanelType have to be set before the form is shown, because FormShow copies them
 * into the edits.
 */
#include "toolkit/UQvZmFolderNotExist.h"

#include "platform/ui/formresource.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKDialogBackGroundPanel.h"
#include "toolkit/HVKTransparentControl.h"

TNotAValidPathForm* NotAValidPathForm = nullptr;

QV_FORM_RESOURCE(UQvZmFolderNotExist);

TNotAValidPathForm::TNotAValidPathForm(TComponent* AOwner) : TForm(AOwner) {
    LoadFormResource(this, UQvZmFolderNotExistForm);
    BindFormField(this, HVKDialogBackGroundPanel1, "HVKDialogBackGroundPanel1");
    BindFormField(this, Label1, "Label1");
    BindFormField(this, Label2, "Label2");
    BindFormField(this, PanelNameEdit, "PanelNameEdit");
    BindFormField(this, Label3, "Label3");
    BindFormField(this, PanelTypeEdit, "PanelTypeEdit");
    BindFormField(this, Label4, "Label4");
    BindFormField(this, UseDefaultProjectPathRadioButton, "UseDefaultProjectPathRadioButton");
    BindFormField(this, SetPathInPropertyPageRadioButton, "SetPathInPropertyPageRadioButton");
    BindFormField(this, OkButton, "OkButton");
    // In a modal show this handler does nothing; it calls Close just for a non-modal one.
    OkButton->OnClick = [this](TObject*) {
        if (!Modal()) Close();
    };
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
}

TNotAValidPathForm::~TNotAValidPathForm() {
    // Another instance may own the global, so it is cleared only when it points here.
    if (NotAValidPathForm == this) NotAValidPathForm = nullptr;
}

void TNotAValidPathForm::FormShow(TObject*) {
    // Runs at each show, so an earlier choice is not carried over.
    UseDefaultProjectPathRadioButton->SetChecked(true);
    SetActiveControl(UseDefaultProjectPathRadioButton);
    PanelNameEdit->SetText(PanelName);
    PanelTypeEdit->SetText(PanelType);
}
