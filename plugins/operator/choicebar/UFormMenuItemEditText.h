#pragma once
// The small dialog that edits one menu item text.
#include "platform/ui/forms.h"

class TEdit;
class THVKDialogBackGroundPanel;
class THVKTransparentButton;
class TWizardTopicDotLabel;

class TFormMenuItemEditText : public TForm {
    QV_CLASS(TFormMenuItemEditText, TForm)
public:
    explicit TFormMenuItemEditText(TComponent* AOwner);

    THVKDialogBackGroundPanel* HVKDialogBackGroundPanel1 = nullptr;
    TWizardTopicDotLabel* TopicLabel = nullptr;
    TEdit* EMenuItemText = nullptr;
    THVKTransparentButton* BTNOk = nullptr;
    THVKTransparentButton* BTNCancel = nullptr;

    // Both set the modal result, close, and set it again, so a modal run ends with it.
    void BTNOkClick(TObject* Sender);
    void BTNCancelClick(TObject* Sender);

private:
    void Finish(TModalResult Result);
};
