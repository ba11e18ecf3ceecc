#pragma once
// The slider panel's page: name and range, the button and its labels, orientation and label style,
// colours and font, and the connections the slider drives.
#include <vector>

#include "plugins/operator/QvOperatorPage.h"

class TComboBox;
class TEdit;
class THVKSmartEdit;
class TPanel;
class TRadioButton;
class TUpDown;

class TZmWizPropPageControlSlider : public TQvOperatorPropertyPage {
    QV_CLASS(TZmWizPropPageControlSlider, TQvOperatorPropertyPage)
public:
    explicit TZmWizPropPageControlSlider(TComponent* AOwner);

    TTabSheet* TSGeneral = nullptr;
    THVKSmartEdit* EDTPanelName = nullptr;
    THVKSmartEdit* EDTLowestValue = nullptr;
    THVKSmartEdit* EDTHighestValue = nullptr;
    THVKSmartEdit* EDTGabValue = nullptr;
    THVKSmartEdit* EDTStepWidth = nullptr;

    TTabSheet* TSButtonStyles = nullptr;
    TComboBox* CBSiUnit = nullptr;
    THVKSmartEdit* EDTUnitPostfix = nullptr;
    TEdit* EDTAccuracy = nullptr;
    TUpDown* SPBTNAccuracy = nullptr;
    THVKSmartEdit* EDTButtonWidth = nullptr;
    THVKSmartEdit* EDTButtonHeight = nullptr;
    TRadioButton* RBSliderTransparent = nullptr;
    TRadioButton* RBSliderOpaque = nullptr;

    TTabSheet* TSDisplayStyle = nullptr;
    TRadioButton* RBSliderHorizontal = nullptr;
    TRadioButton* RBSliderVertical = nullptr;
    // The label styles 0 to 5.
    std::vector<TRadioButton*> RBLabelStyles;
    TRadioButton* RBLabelsLeftBelow = nullptr;
    TRadioButton* RBLabelsRightAbove = nullptr;

    TTabSheet* TSColorsAndFonts = nullptr;
    TPanel* PNLBackGroundColor = nullptr;
    TPanel* PNLInnerRangeColor = nullptr;
    TPanel* PNLButtonColor = nullptr;
    TPanel* PNLFont = nullptr;

    TTabSheet* TSControlSourceClient = nullptr;
    TCtrlClientPropSelector* CtrlClientPropSelector1 = nullptr;

protected:
    void ReadPanel() override;
    void WritePanel() override;

private:
    // Leaving one of the edits of a number that must not be negative; Current is the setting's value.
    void CheckNotNegative(THVKSmartEdit* Edit, const std::string& Current);
    void ShowFontPanel();
};
