#pragma once
// The initialize panel's page: its name, and the connections it writes when it initializes.
#include "plugins/operator/QvOperatorPage.h"

class THVKSmartEdit;

class TZmWizPropPageInitialize : public TQvOperatorPropertyPage {
    QV_CLASS(TZmWizPropPageInitialize, TQvOperatorPropertyPage)
public:
    explicit TZmWizPropPageInitialize(TComponent* AOwner);

    TTabSheet* TSGeneral = nullptr;
    TTabSheet* TSControlSource = nullptr;
    THVKSmartEdit* EDTPanelName = nullptr;
    TCtrlClientPropSelector* CtrlClientPropSelector1 = nullptr;

protected:
    void ReadPanel() override;
    void WritePanel() override;
};
