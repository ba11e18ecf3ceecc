#pragma once
// The button panel's page: name, caption, font, push or switch button, standard or transparent, the
// marker colours of a switch button, and the connections it writes.
#include "plugins/operator/QvOperatorPage.h"

class TPanel;
class TQvCtrlSrcCliButton;
class TRadioButton;
class THVKSmartEdit;

class TFormWizardPropPageButton : public TQvOperatorPropertyPage {
    QV_CLASS(TFormWizardPropPageButton, TQvOperatorPropertyPage)
public:
    explicit TFormWizardPropPageButton(TComponent* AOwner);

    TTabSheet* TSGeneral = nullptr;
    TTabSheet* TSSwitchColor = nullptr;
    TTabSheet* TSControlChannels = nullptr;
    THVKSmartEdit* EName = nullptr;
    THVKSmartEdit* EButtonCaptionText = nullptr;
    TPanel* FontPanel = nullptr;
    TRadioButton* RBPushButton = nullptr;
    TRadioButton* RBSwitchButton = nullptr;
    TRadioButton* RBOpaque = nullptr;
    TRadioButton* RBTransparent = nullptr;
    TPanel* PActiveSwitch = nullptr;
    TPanel* PPassiveSwitch = nullptr;
    TCtrlClientPropSelector* CtrlClientPropSelector1 = nullptr;

    // The page's panel when it is a button panel, else nullptr.
    TQvCtrlSrcCliButton* ButtonPanel() const;
    // Push or switch, chosen: the connections sheet and its editor offer the passive value for a
    // switch button only, and the marker colours are reachable only then.
    void ButtonKindClick(TObject* Sender);
    void SwitchColorClick(TObject* Sender);

protected:
    void ReadPanel() override;
    void WritePanel() override;

private:
    void ShowButtonKind(bool Switch);
};
