#pragma once
// A framed two-line "Yes"/"No" question of a chart panel: the caller writes the two lines into the
// labels and shows the form modally. Modal results: 1 "Yes", 2 "No".
#include "platform/ui/forms.h"

class TLabel;
class THVKDialogBackGroundPanel;
class THVKTransparentButton;

class TLineRecorderConfirmDlg : public TForm {
    QV_CLASS(TLineRecorderConfirmDlg, TForm)
public:
    explicit TLineRecorderConfirmDlg(TComponent* AOwner);

    THVKDialogBackGroundPanel* HVKDialogBackGroundPanel1 = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    THVKTransparentButton* YesButton = nullptr;
    THVKTransparentButton* NoButton = nullptr;

private:
    void FormShow();
};
