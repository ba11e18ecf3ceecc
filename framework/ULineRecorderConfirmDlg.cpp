/*
 * Loads a confirmation form from its resource, ties the controls to their fields by name, and
 * gives form and background panel the same font and caption on show.
 */
#include "framework/ULineRecorderConfirmDlg.h"

#include "platform/gfx/graphics.h"
#include "platform/ui/formresource.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKDialogBackGroundPanel.h"
#include "toolkit/HVKTransparentControl.h"

QV_FORM_RESOURCE(ULineRecorderConfirmDlg);

TLineRecorderConfirmDlg::TLineRecorderConfirmDlg(TComponent* AOwner) : TForm(AOwner) {
    LoadFormResource(this, ULineRecorderConfirmDlgForm);
    BindFormField(this, HVKDialogBackGroundPanel1, "HVKDialogBackGroundPanel1");
    BindFormField(this, Label1, "Label1");
    BindFormField(this, Label2, "Label2");
    BindFormField(this, YesButton, "YesButton");
    BindFormField(this, NoButton, "NoButton");
    OnShow = [this](TObject*) { FormShow(); };
}

void TLineRecorderConfirmDlg::FormShow() {
    // The colour is set before the font goes to the panel, so the panel receives it already
    // coloured.
    Font()->SetColor(clWindowText);
    HVKDialogBackGroundPanel1->SetFont(Font());
    SetCaption("   Confirm");
    HVKDialogBackGroundPanel1->SetCaption("   Confirm");
}
