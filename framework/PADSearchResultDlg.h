#pragma once
// The message window of a PAD module search: a memo the caller writes the results into, and an Ok
// button the caller keeps disabled while the search runs.
#include "platform/ui/forms.h"

class TMemo;
class THVKDialogBackGroundPanel;
class THVKTransparentButton;

class TFormPadSearchResult : public TForm {
    QV_CLASS(TFormPadSearchResult, TForm)
public:
    explicit TFormPadSearchResult(TComponent* AOwner);
    ~TFormPadSearchResult() override;

    // The button does nothing and cannot be pressed.
    void Disable();
    // The button closes the form again.
    void Enable();

    THVKDialogBackGroundPanel* HVKDialogBackGroundPanel1 = nullptr;
    TMemo* ResultMemo = nullptr;
    THVKTransparentButton* OkButton = nullptr;

private:
    void FormShow(TObject* Sender);
};

// The form while the host has it (cleared when the form goes).
extern TFormPadSearchResult* FormPadSearchResult;
