#pragma once
// The combo box panel's page: its name, the font of its list, and the properties it controls.
#include "plugins/operator/QvOperatorPage.h"

class TPanel;
class TQvCtrlSrcCliCombo;
class THVKSmartEdit;

class TFormWizardPropertyPageComboBox : public TQvOperatorPropertyPage {
    QV_CLASS(TFormWizardPropertyPageComboBox, TQvOperatorPropertyPage)
public:
    explicit TFormWizardPropertyPageComboBox(TComponent* AOwner);

    TTabSheet* TSGeneral = nullptr;
    TTabSheet* TSControlSource = nullptr;
    THVKSmartEdit* EName = nullptr;
    TPanel* PFont = nullptr;
    TCtrlClientPropSelector* CtrlClientPropSelector1 = nullptr;

    // The page's panel when it is a combo box panel, else nullptr.
    TQvCtrlSrcCliCombo* ComboPanel() const;

protected:
    void ReadPanel() override;
    void WritePanel() override;
};
