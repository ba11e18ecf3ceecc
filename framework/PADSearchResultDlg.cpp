/*
 * Shows a message form whose Ok button the caller switches with Disable and Enable; it starts
 * enabled, and closing the form is all the button does.
 */
#include "framework/PADSearchResultDlg.h"

#include "platform/ui/formresource.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKDialogBackGroundPanel.h"
#include "toolkit/HVKTransparentControl.h"

QV_FORM_RESOURCE(PADSearchResultDlg);

TFormPadSearchResult* FormPadSearchResult = nullptr;

TFormPadSearchResult::TFormPadSearchResult(TComponent* AOwner) : TForm(AOwner) {
    LoadFormResource(this, PADSearchResultDlgForm);
    BindFormField(this, HVKDialogBackGroundPanel1, "HVKDialogBackGroundPanel1");
    BindFormField(this, ResultMemo, "ResultMemo");
    BindFormField(this, OkButton, "OkButton");
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    Enable();
}

TFormPadSearchResult::~TFormPadSearchResult() {
    // Another form may have taken the global since, so only the one it points to clears it.
    if (FormPadSearchResult == this) FormPadSearchResult = nullptr;
}

void TFormPadSearchResult::Disable() {
    // Enable has to set the handler anew after this.
    OkButton->OnClick = nullptr;
    OkButton->SetEnabled(false);
}

void TFormPadSearchResult::Enable() {
    OkButton->OnClick = [this](TObject*) { Close(); };
    OkButton->SetEnabled(true);
}

void TFormPadSearchResult::FormShow(TObject*) {
    TakeFormFont(this, HVKDialogBackGroundPanel1);
}
