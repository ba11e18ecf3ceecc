/*
 * Builds the dialog from its form resource and ends it through one shared path for both buttons.
 * The edited text simply stays in its edit control.
 */
#include "plugins/operator/choicebar/UFormMenuItemEditText.h"

#include "platform/ui/formresource.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKDialogBackGroundPanel.h"
#include "toolkit/HVKTransparentControl.h"
#include "toolkit/WizardTopicDot.h"

QV_FORM_RESOURCE(UFormMenuItemEditText);

TFormMenuItemEditText::TFormMenuItemEditText(TComponent* AOwner) : TForm(AOwner) {
    LoadFormResource(this, UFormMenuItemEditTextForm);
    // Binding needs the loaded controls, and the handlers below need the bound buttons, which are
    // null until then.
    BindFormField(this, HVKDialogBackGroundPanel1, "HVKDialogBackGroundPanel1");
    BindFormField(this, TopicLabel, "TopicLabel");
    BindFormField(this, EMenuItemText, "EMenuItemText");
    BindFormField(this, BTNOk, "BTNOk");
    BindFormField(this, BTNCancel, "BTNCancel");
    BTNOk->OnClick = [this](TObject* Sender) { BTNOkClick(Sender); };
    BTNCancel->OnClick = [this](TObject* Sender) { BTNCancelClick(Sender); };
}

void TFormMenuItemEditText::Finish(TModalResult Result) {
    SetModalResult(Result);
    Close();
    // Closing a modal form turns its result into Cancel, so without this OK would be lost.
    SetModalResult(Result);
}

void TFormMenuItemEditText::BTNOkClick(TObject*) { Finish(mrOk); }

void TFormMenuItemEditText::BTNCancelClick(TObject*) { Finish(mrCancel); }
