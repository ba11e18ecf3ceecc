#include "platform/ui/dialogs.h"

#include <algorithm>

#include "platform/ui/application.h"
#include "platform/ui/stdctrls.h"

namespace {

struct TButtonInfo {
    const char* Name;
    const char* Caption;
    TModalResult Result;
};
constexpr TButtonInfo kButtons[] = {
    {"Yes", "&Yes", mrYes},       {"No", "&No", mrNo},          {"OK", "OK", mrOk},
    {"Cancel", "Cancel", mrCancel}, {"Abort", "&Abort", mrAbort}, {"Retry", "&Retry", mrRetry},
    {"Ignore", "&Ignore", mrIgnore}, {"All", "&All", mrAll},     {"NoToAll", "N&o to All", mrNoToAll},
    {"YesToAll", "Yes to &All", mrYesToAll}, {"Help", "&Help", mrNone}, {"Close", "&Close", mrClose},
};

std::string Title(TMsgDlgType type) {
    switch (type) {
        case mtWarning: return "Warning";
        case mtError: return "Error";
        case mtInformation: return "Information";
        case mtConfirmation: return "Confirm";
        default: return Application->Title;
    }
}

int Run(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, int x, int y) {
    TMessageForm form(msg, type, buttons);
    if (x >= 0) form.SetLeft(x);
    if (y >= 0) form.SetTop(y);
    if (x < 0 && y < 0) form.SetPosition(poScreenCenter);
    return form.ShowModal();
}

}  // namespace

TMessageForm::TMessageForm(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons)
    : TForm(nullptr), FDlgType(DlgType) {
    SetBorderStyle(bsDialog);
    SetCaption(Title(DlgType));
    constexpr int margin = 12, buttonWidth = 75, buttonHeight = 25, gap = 6;
    FMessage = New<TLabel>(this);
    FMessage->SetName("Message");
    FMessage->SetParent(this);
    FMessage->SetAutoSize(false);
    FMessage->SetWordWrap(true);
    FMessage->SetCaption(Msg);
    // Every line of the text, a long one wrapped at half the screen's width, the box sized to fit.
    const TSize text = WrappedTextExtent(FMessage->Font(), Msg, Screen->Width() / 2);
    FMessage->SetBounds(margin, margin, text.cx, text.cy);
    int count = 0;
    for (int b = mbYes; b <= mbClose; ++b) count += Buttons.Contains(static_cast<TMsgDlgBtn>(b)) ? 1 : 0;
    const int rowWidth = count * buttonWidth + std::max(count - 1, 0) * gap;
    const int clientWidth = std::max(FMessage->Width(), rowWidth) + 2 * margin;
    const int buttonTop = FMessage->Top() + FMessage->Height() + margin;
    SetClientWidth(clientWidth);
    SetClientHeight(buttonTop + buttonHeight + margin);
    int x = (clientWidth - rowWidth) / 2;
    for (int b = mbYes; b <= mbClose; ++b) {
        if (!Buttons.Contains(static_cast<TMsgDlgBtn>(b))) continue;
        const TButtonInfo& info = kButtons[b];
        auto* button = New<TButton>(this);
        button->SetName(info.Name);
        button->SetParent(this);
        button->SetCaption(info.Caption);
        button->SetModalResult(info.Result);
        button->SetBounds(x, buttonTop, buttonWidth, buttonHeight);
        x += buttonWidth + gap;
        FButtons[b] = button;
    }
    FDefault = FButtons[mbOK] ? FButtons[mbOK] : FButtons[mbYes] ? FButtons[mbYes] : FButtons[mbRetry];
    if (!FDefault) {
        for (TButton* b : FButtons) {
            if (b) {
                FDefault = b;
                break;
            }
        }
    }
    if (FDefault) FDefault->SetDefault(true);
    TButton* cancel = FButtons[mbCancel] ? FButtons[mbCancel] : FButtons[mbNo] ? FButtons[mbNo] : FDefault;
    if (cancel) cancel->SetCancel(true);
    if (FDefault) SetActiveControl(FDefault);
}

TButton* TMessageForm::ButtonOf(TMsgDlgBtn Button) const { return FButtons[Button]; }

TModalResult TMessageForm::DefaultModalResult() const {
    return FDefault && FDefault->ModalResult() != mrNone ? FDefault->ModalResult() : mrCancel;
}

int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int) {
    return Run(Msg, DlgType, Buttons, -1, -1);
}

int MessageDlgPos(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int, int X, int Y) {
    return Run(Msg, DlgType, Buttons, X, Y);
}

void ShowMessage(const std::string& Msg) { Run(Msg, mtCustom, TMsgDlgButtons{mbOK}, -1, -1); }
