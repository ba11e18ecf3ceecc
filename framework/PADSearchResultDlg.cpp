#include "framework/PADSearchResultDlg.h"

#include "framework/UNewChannelDlg.h"
#include "platform/core/classes.h"
#include "platform/gfx/graphics.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKDialogBackGroundPanel.h"
#include "toolkit/HVKTransparentControl.h"

TFormPadSearchResult* FormPadSearchResult = nullptr;

TFormPadSearchResult::TFormPadSearchResult(TComponent* AOwner) : TForm(AOwner) {
    SetName("FormPadSearchResult");
    SetFormStyle(fsStayOnTop);
    SetPosition(poMainFormCenter);
    SetBounds(Left(), Top(), 360, 260);
    OnShow = [this](TObject* Sender) { FormShow(Sender); };

    HVKDialogBackGroundPanel1 = AddDialogFrame(this, "PAD module search result");

    ResultMemo = MakeControl<TMemo>(this, HVKDialogBackGroundPanel1, "ResultMemo", 10, 36, 340, 178);
    ResultMemo->SetReadOnly(true);
    ResultMemo->SetColor(clWhite);
    ResultMemo->Lines()->Add("Scanning for PAD modules.");
    ResultMemo->Lines()->Add("");
    ResultMemo->Lines()->Add("Please wait, this will take approximately 20 seconds.");

    OkButton = MakeControl<THVKTransparentButton>(this, HVKDialogBackGroundPanel1, "OkButton", 130, 224, 100, 25);
    OkButton->SetCaption("Ok");
    Enable();
}

TFormPadSearchResult::~TFormPadSearchResult() {
    if (FormPadSearchResult == this) FormPadSearchResult = nullptr;
}

void TFormPadSearchResult::Disable() {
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
