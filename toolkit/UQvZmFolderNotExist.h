#pragma once
// The question shown when a panel's data folder does not exist: put the file into the default project
// folder, or open the panel's property page to choose a folder.
#include <string>

#include "platform/ui/forms.h"

class TEdit;
class TLabel;
class THVKDialogBackGroundPanel;
class THVKTransparentButton;
class THVKTransparentRadioButton;

class TNotAValidPathForm : public TForm {
    QV_CLASS(TNotAValidPathForm, TForm)
public:
    explicit TNotAValidPathForm(TComponent* AOwner);
    ~TNotAValidPathForm() override;

    THVKDialogBackGroundPanel* HVKDialogBackGroundPanel1 = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    THVKTransparentRadioButton* UseDefaultProjectPathRadioButton = nullptr;
    THVKTransparentRadioButton* SetPathInPropertyPageRadioButton = nullptr;
    THVKTransparentButton* OkButton = nullptr;
    TEdit* PanelNameEdit = nullptr;
    TEdit* PanelTypeEdit = nullptr;

    // Filled by the caller before it shows the form.
    std::string PanelName;
    std::string PanelType;

private:
    void FormShow(TObject* Sender);
};

// The form while a caller shows it (cleared when the form goes).
extern TNotAValidPathForm* NotAValidPathForm;
