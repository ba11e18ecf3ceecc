#include "framework/ULineRecorderConfirmDlg.h"

#include "platform/gfx/graphics.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKDialogBackGroundPanel.h"
#include "toolkit/HVKTransparentControl.h"

TLineRecorderConfirmDlg::TLineRecorderConfirmDlg(TComponent* AOwner) : TForm(AOwner) {
    SetBorderStyle(bsNone);
    SetPosition(poScreenCenter);
    SetFormStyle(fsStayOnTop);
    SetBounds(0, 0, 380, 140);
    HVKDialogBackGroundPanel1 = New<THVKDialogBackGroundPanel>(this);
    HVKDialogBackGroundPanel1->SetParent(this);
    HVKDialogBackGroundPanel1->SetAlign(alClient);
    HVKDialogBackGroundPanel1->SetHasCaption(true);
    TWinControl* p = HVKDialogBackGroundPanel1;
    int top = 40;
    for (TLabel** label : {&Label1, &Label2}) {
        *label = New<TLabel>(this);
        (*label)->SetParent(p);
        (*label)->SetAutoSize(false);
        (*label)->SetAlignment(taCenter);
        (*label)->SetBounds(8, top, 364, 17);
        top += 22;
    }
    const auto button = [&](int Left, const char* Caption, TModalResult Result) {
        auto* b = New<THVKTransparentButton>(this);
        b->SetParent(p);
        b->SetBounds(Left, 100, 75, 25);
        b->SetCaption(Caption);
        b->SetModalResult(Result);
        return b;
    };
    YesButton = button(105, "Yes", mrOk);
    NoButton = button(200, "No", mrCancel);
    OnShow = [this](TObject*) { FormShow(); };
}

void TLineRecorderConfirmDlg::FormShow() {
    Font()->SetColor(clWindowText);
    HVKDialogBackGroundPanel1->SetFont(Font());
    SetCaption("   Confirm");
    HVKDialogBackGroundPanel1->SetCaption("   Confirm");
}
