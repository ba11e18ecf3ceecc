/*
 * Lets the user tick channels one by one or all at once; the ticks stay in the list box, where the
 * caller reads them.
 */
#include "framework/UFChannelVisibilities.h"

#include "platform/core/classes.h"
#include "platform/ui/formresource.h"
#include "platform/ui/stdctrls.h"

QV_FORM_RESOURCE(UFChannelVisibilities);

TFChannelVisibilities::TFChannelVisibilities(TComponent* AOwner) : TForm(AOwner) {
    LoadFormResource(this, UFChannelVisibilitiesForm);
    BindFormField(this, CLBVisibilities, "CLBVisibilities");
    BindFormField(this, BAll, "BAll");
    BindFormField(this, BNone, "BNone");
    BindFormField(this, BOK, "BOK");
    BAll->OnClick = [this](TObject*) { TickAll(true); };
    BNone->OnClick = [this](TObject*) { TickAll(false); };
    // In a modal show this handler does nothing itself; only a form shown non-modally is closed
    // here.
    BOK->OnClick = [this](TObject*) {
        if (!Modal()) Close();
    };
}

void TFChannelVisibilities::TickAll(bool Checked) {
    for (int i = 0; i < CLBVisibilities->Items()->Count(); ++i) CLBVisibilities->SetChecked(i, Checked);
}
