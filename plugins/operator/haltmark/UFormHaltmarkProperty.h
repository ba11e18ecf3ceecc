#pragma once
// The quit panel's page: its name and whether it asks before quitting.
#include "plugins/operator/QvOperatorPage.h"

class THVKSmartEdit;
class TRadioButton;

class TFormHaltmarkProperty : public TQvOperatorPropertyPage {
    QV_CLASS(TFormHaltmarkProperty, TQvOperatorPropertyPage)
public:
    explicit TFormHaltmarkProperty(TComponent* AOwner);

    TTabSheet* TSGeneral = nullptr;
    THVKSmartEdit* EDTPanelName = nullptr;
    TRadioButton* RBAsk = nullptr;
    TRadioButton* RBAlways = nullptr;

protected:
    void ReadPanel() override;
    void WritePanel() override;
};
