#include "plugins/operator/choicebar/UFormMenuItemEditText.h"

#include <algorithm>

#include "platform/gfx/graphics.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKDialogBackGroundPanel.h"
#include "toolkit/HVKTransparentControl.h"
#include "toolkit/WizardTopicDot.h"

TFormMenuItemEditText::TFormMenuItemEditText(TComponent* AOwner) : TForm(AOwner) {
    SetName("FormMenuItemEditText");
    SetBorderStyle(bsNone);
    SetPosition(poOwnerFormCenter);
    SetClientWidth(300);
    SetClientHeight(130);
    Font()->SetName("MS Sans Serif");
    Font()->SetSize(8);

    HVKDialogBackGroundPanel1 = New<THVKDialogBackGroundPanel>(this);
    HVKDialogBackGroundPanel1->SetName("HVKDialogBackGroundPanel1");
    HVKDialogBackGroundPanel1->SetParent(this);
    HVKDialogBackGroundPanel1->SetAlign(alClient);
    HVKDialogBackGroundPanel1->SetHasCaption(true);
    HVKDialogBackGroundPanel1->SetCaption("Edit menu item");

    TopicLabel = New<TWizardTopicDotLabel>(this);
    TopicLabel->SetName("TopicLabel");
    TopicLabel->SetParent(HVKDialogBackGroundPanel1);
    TopicLabel->SetCaption("Enter the menu item text");
    TopicLabel->SetBounds(12, 30, 270, std::max(16, TopicLabel->LineHeight()));

    EMenuItemText = New<TEdit>(this);
    EMenuItemText->SetName("EMenuItemText");
    EMenuItemText->SetParent(HVKDialogBackGroundPanel1);
    EMenuItemText->SetBounds(24, 54, 256, 21);

    auto button = [this](const char* Name, const char* Caption, int Left) {
        auto* b = New<THVKTransparentButton>(this);
        b->SetName(Name);
        b->SetParent(HVKDialogBackGroundPanel1);
        b->SetCaption(Caption);
        b->SetBounds(Left, 92, 100, 25);
        return b;
    };
    BTNOk = button("BTNOk", "Ok", 40);
    BTNOk->SetDefault(true);
    BTNOk->OnClick = [this](TObject* Sender) { BTNOkClick(Sender); };
    BTNCancel = button("BTNCancel", "Cancel", 160);
    BTNCancel->OnClick = [this](TObject* Sender) { BTNCancelClick(Sender); };
}

void TFormMenuItemEditText::Finish(TModalResult Result) {
    SetModalResult(Result);
    Close();
    SetModalResult(Result);
}

void TFormMenuItemEditText::BTNOkClick(TObject*) { Finish(mrOk); }

void TFormMenuItemEditText::BTNCancelClick(TObject*) { Finish(mrCancel); }
