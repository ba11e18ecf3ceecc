/*
 * Builds the property page with two sheets, one to edit the panel's name and one to choose its
 * connections. ReadPanel fills the name edit from the panel and WritePanel stores it back, while
 * the connection selector is handed to the base page.
 */
#include "plugins/operator/startctl/UZmWizPropPageInitialize.h"

#include "framework/CtrlClientPropSelector.h"
#include "framework/UQvMSSink.h"
#include "platform/ui/comctrls.h"
#include "toolkit/HVKSmartEdit.h"

TZmWizPropPageInitialize::TZmWizPropPageInitialize(TComponent* AOwner) : TQvOperatorPropertyPage(AOwner) {
    SetDesignedName("ZmWizPropPageInitialize");
    TSGeneral = AddSheet("TSGeneral", "General",
                         "The Initialize panel allows you to specify what you want to happen whenever a project is "
                         "started in runtime. This ensures that your system starts from a defined state.");
    EDTPanelName = AddNameEdit(TSGeneral, "EDTPanelName", "Enter the name of the Initialize panel.", 8);
    TSControlSource = AddSheet("TSControlSource", "Control source",
                               "Select the property or action that you want to control.");
    CtrlClientPropSelector1 = New<TCtrlClientPropSelector>(this);
    CtrlClientPropSelector1->SetName("CtrlClientPropSelector1");
    CtrlClientPropSelector1->SetParent(TSControlSource);
    CtrlClientPropSelector1->SetAlign(alClient);
    // The inherited pointer is how the base page gets at the selector; nothing in this class binds
    // it to the panel.
    ConnectionSelector = CtrlClientPropSelector1;
}

// The edit shows the object description, not the Name() that AcceptsTarget compares with a
// connection's FPanelName.
void TZmWizPropPageInitialize::ReadPanel() { EDTPanelName->SetText(Panel()->ObjectDescription()); }

void TZmWizPropPageInitialize::WritePanel() { Panel()->SetObjectDescription(EDTPanelName->Text()); }
