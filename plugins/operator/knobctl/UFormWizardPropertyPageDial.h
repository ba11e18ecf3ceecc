/*
 * Declares the setup page on which a designer edits one dial panel. ReadPanel and WritePanel
 * override the base page's hooks and carry the settings between the panel and the controls
 * declared here, which are grouped by the tab sheet at the head of each group.
 */
#pragma once
// The dial panel's page: name, range and indicator, scale and font, colours, the sizes of ring,
// ticks and indicator, and the connections the dial drives.
#include "plugins/operator/QvOperatorPage.h"

// Only pointers are kept here, so code that uses these controls includes their headers itself.
class TCheckBox;
class TComboBox;
class THVKSmartEdit;
class TPanel;

class TFormWizardPropertyPageDial : public TQvOperatorPropertyPage {
    QV_CLASS(TFormWizardPropertyPageDial, TQvOperatorPropertyPage)
public:
    explicit TFormWizardPropertyPageDial(TComponent* AOwner);

    TTabSheet* TSGeneral = nullptr;
    THVKSmartEdit* EName = nullptr;
    // The upper limit has to be above the lower one: with 3 in both, OK leaves the page open and
    // shows an error.
    THVKSmartEdit* LowerLimitEdit = nullptr;
    THVKSmartEdit* UpperLimitEdit = nullptr;
    THVKSmartEdit* LimitGapEdit = nullptr;
    THVKSmartEdit* LimitStepWidthEdit = nullptr;
    TComboBox* IndicatorStyleCombo = nullptr;

    TTabSheet* TSStyle = nullptr;
    THVKSmartEdit* AccuracyEdit = nullptr;
    THVKSmartEdit* StartAngleEdit = nullptr;
    THVKSmartEdit* EndAngleEdit = nullptr;
    TCheckBox* TicksEnableCheckBox = nullptr;
    TCheckBox* LabelsEnableCheckBox = nullptr;
    TPanel* FontPanel = nullptr;

    TTabSheet* TSColor = nullptr;
    TPanel* BackGroundColorPanel = nullptr;
    TPanel* BevelColorPanel = nullptr;
    TPanel* InnerColorPanel = nullptr;
    TPanel* RingColorPanel = nullptr;
    TPanel* IndicatorColorPanel = nullptr;

    TTabSheet* TSStyle2 = nullptr;
    THVKSmartEdit* RingWidthEdit = nullptr;
    THVKSmartEdit* TickInnerEdit = nullptr;
    THVKSmartEdit* TickOuterEdit = nullptr;
    THVKSmartEdit* IndicatorInnerEdit = nullptr;
    THVKSmartEdit* IndicatorOuterEdit = nullptr;

    TTabSheet* TSControlSource = nullptr;
    TCtrlClientPropSelector* CtrlClientPropSelector1 = nullptr;

protected:
    void ReadPanel() override;
    void WritePanel() override;
};
