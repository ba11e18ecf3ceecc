#include "framework/UFChannelVisibilities.h"

#include "platform/core/classes.h"
#include "platform/ui/stdctrls.h"

TFChannelVisibilities::TFChannelVisibilities(TComponent* AOwner) : TForm(AOwner) {
    SetBorderStyle(bsNone);
    SetCaption("Visibilities");
    SetBounds(0, 0, 200, 260);
    CLBVisibilities = New<TCheckListBox>(this);
    CLBVisibilities->SetParent(this);
    CLBVisibilities->SetBounds(4, 4, 192, 218);
    CLBVisibilities->SetAnchors({akLeft, akTop, akRight, akBottom});
    const auto button = [this](int Left, const char* Caption) {
        TButton* b = New<TButton>(this);
        b->SetParent(this);
        b->SetBounds(Left, 228, 60, 25);
        b->SetCaption(Caption);
        b->SetAnchors({akLeft, akBottom});
        return b;
    };
    BAll = button(4, "All");
    BNone = button(70, "None");
    BOK = button(136, "OK");
    BOK->SetModalResult(mrOk);
    BOK->SetDefault(true);
    BAll->OnClick = [this](TObject*) { TickAll(true); };
    BNone->OnClick = [this](TObject*) { TickAll(false); };
    BOK->OnClick = [this](TObject*) {
        if (!Modal()) Close();
    };
}

void TFChannelVisibilities::TickAll(bool Checked) {
    for (int i = 0; i < CLBVisibilities->Items()->Count(); ++i) CLBVisibilities->SetChecked(i, Checked);
}
