#pragma once
// The dialog "Data source assignment": one row per data-source object, keyed by its description and
// old board, whose value the user picks from the installed boards. On close each entry takes its
// row's value as its new board.
#include "platform/core/classes.h"
#include "platform/ui/forms.h"

class THVKDialogBackGroundPanel;
class THVKTransparentButton;
class TLabel;
class TObjectList;
class TValueListEditor;

class TFormQvDeviceExchangeFilter : public TForm {
    QV_CLASS(TFormQvDeviceExchangeFilter, TForm)
public:
    explicit TFormQvDeviceExchangeFilter(TComponent* AOwner);

    TObjectList* Entries = nullptr;  // of TDeviceListEntry, not owned
    TStringList Boards;

    THVKDialogBackGroundPanel* HVKDialogBackGroundPanel1;
    TLabel* LTopText;
    TLabel* LDescriptionText;
    TValueListEditor* ValueListEditor1;
    THVKTransparentButton* OkButton;
    THVKTransparentButton* CancelButton;

    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void OkButtonClick(TObject* Sender);
    void CancelButtonClick(TObject* Sender);
};
