#pragma once
// The label panel's page: its name, its text, the background colour and the font.
#include "plugins/operator/QvOperatorPage.h"

class THVKSmartEdit;
class TPanel;

class TZmWizPropPageLabel : public TQvOperatorPropertyPage {
    QV_CLASS(TZmWizPropPageLabel, TQvOperatorPropertyPage)
public:
    explicit TZmWizPropPageLabel(TComponent* AOwner);

    TTabSheet* TSGeneral = nullptr;
    THVKSmartEdit* EDTPanelDescriptionText = nullptr;
    THVKSmartEdit* EDTLabelText = nullptr;
    TPanel* PNLBackGroundColor = nullptr;
    TPanel* PNLFont = nullptr;

    void PNLBackGroundColorClick(TObject* Sender);

protected:
    void ReadPanel() override;
    void WritePanel() override;

private:
    // The font panel's text stays readable on its background.
    void ShowFont();
};
