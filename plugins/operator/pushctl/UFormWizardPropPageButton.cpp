/*
 * Builds and drives the setup page of the button panel. The constructor lays out three sheets and
 * attaches the click handlers, ReadPanel copies the panel's values into the controls and
 * WritePanel copies them back. The choice between push and switch button takes a second path:
 * ShowButtonKind changes the panel's UsePassiveValue and the sheets at once, while IsSwitchButton
 * itself waits for WritePanel. Both copies stop without effect when the page's panel is no button
 * panel.
 */
#include "plugins/operator/pushctl/UFormWizardPropPageButton.h"

#include "framework/CtrlClientPropSelector.h"
#include "platform/gfx/graphics.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/stdctrls.h"
#include "plugins/operator/pushctl/UQvCtrlSrcCliButton.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/HVKTransparentControl.h"
#include "toolkit/HVKWizardSwitcher.h"

namespace {
// ShowButtonKind puts one of these two hints on the connections sheet. The page test compares both
// word for word, trailing spaces included, so a change here needs one there.
const char* const SwitchButtonHint =
    "Add the properties you want to control. In the Active value section, specify the value that you want to assign "
    "to the property when the button is pushed down. The Passive value can be used when you have selected a switch "
    "button. ";
const char* const PushButtonHint =
    "Add the properties you want to control. In the Active value section, specify the value that you want to assign "
    "to the property when the button is pushed down.  ";
}  // namespace

TFormWizardPropPageButton::TFormWizardPropPageButton(TComponent* AOwner) : TQvOperatorPropertyPage(AOwner) {
    SetDesignedName("FormWizardPropPageButton");
    ResultAfterClose = true;
    // Next walks through the sheets in the order in which they are added: General, Switch colors,
    // Control channels.
    TSGeneral = AddSheet("TSGeneral", "General",
                         "The Control Button panel allows you to control multiple properties and multiple actions of "
                         "other panels used in your project. For example, you can start the Analog Input panel and "
                         "then change the digit color of several Digital Display panels at one time ");
    EName = AddNameEdit(TSGeneral, "EName", "Enter the name of the Control Button panel.", 8);
    AddTopic(TSGeneral, "ButtonCaptionTopic", "Enter the caption of the button.", 60);
    EButtonCaptionText = New<THVKSmartEdit>(this);
    EButtonCaptionText->SetName("EButtonCaptionText");
    EButtonCaptionText->SetParent(TSGeneral);
    EButtonCaptionText->SetInputKind(SmartEditAll);
    EButtonCaptionText->SetBounds(20, 84, 250, 21);
    auto colourPanel = [this](TWinControl* Sheet, const char* Name, const char* Caption, const char* Topic, int Top) {
        AddTopic(Sheet, std::string(Name) + "Topic", Topic, Top);
        // With Top at 112 the panel covers 136 to 161, which leaves 7 pixels before the next topic
        // at 168.
        return QvAddChoicePanel(this, Sheet, Name, Caption, Bounds(20, Top + 24, 250, 25));
    };
    FontPanel = colourPanel(TSGeneral, "FontPanel", "Font", "Select the font of the button's caption.", 112);
    FontPanel->OnClick = [this](TObject*) { QvChooseFont(this, FontPanel); };
    // Each question's two answers exclude only each other.
    auto question = [this](const char* Name, const char* Topic, int Top, const char* First, const char* Second,
                           TRadioButton*& A, TRadioButton*& B, const char* NameA, const char* NameB) {
        AddTopic(TSGeneral, std::string(Name) + "Topic", Topic, Top);
        // Radio buttons exclude their siblings under one parent, so each pair needs a parent of
        // its own; directly on the sheet, choosing the transparent look would clear the push or
        // switch choice.
        auto* group = New<TPanel>(this);
        group->SetName(Name);
        group->SetParent(TSGeneral);
        group->SetBevelOuter(bvNone);
        group->SetCaption("");
        group->SetBounds(20, Top + 22, 410, 40);
        auto radio = [this, group](const char* RadioName, const char* Caption, int RadioTop) {
            auto* r = New<THVKTransparentRadioButton>(this);
            r->SetName(RadioName);
            r->SetParent(group);
            r->SetCaption(Caption);
            r->SetBounds(0, RadioTop, 410, 17);
            return r;
        };
        // A and B are references to the page's fields, so this is where RBPushButton and the other
        // three get their values.
        A = radio(NameA, First, 0);
        B = radio(NameB, Second, 20);
        A->SetChecked(true);
    };
    question("ButtonKind", "Do you need a push button or a switch button?", 168,
             "A push button. The Active value is set when the button is pushed.",
             "A switch button. Pushing the button toggles between the Active value and the Passive value.",
             RBPushButton, RBSwitchButton, "RBPushButton", "RBSwitchButton");
    question("ButtonLook", "Do you need a visible button?", 236, "Yes, I need the standard button",
             "No, I need a transparent button (you can still click it!)", RBOpaque, RBTransparent, "RBOpaque",
             "RBTransparent");
    // Attached after question() has checked the first answers, so setting these defaults runs no
    // handler while the switch sheet and the selector are still null.
    RBPushButton->OnClick = [this](TObject* Sender) { ButtonKindClick(Sender); };
    RBSwitchButton->OnClick = [this](TObject* Sender) { ButtonKindClick(Sender); };

    TSSwitchColor = AddSheet("TSSwitchColor", "Switch colors", "Configure the two colors that can appear on a switch button.");
    PActiveSwitch = colourPanel(TSSwitchColor, "PActiveSwitch", "Active",
                                "Click the panel to select the marker color of the pushed down switch button.", 8);
    PPassiveSwitch = colourPanel(TSSwitchColor, "PPassiveSwitch", "Passive",
                                 "Click the panel to select the marker color of the released switch button.", 68);
    PActiveSwitch->OnClick = [this](TObject* Sender) { SwitchColorClick(Sender); };
    PPassiveSwitch->OnClick = [this](TObject* Sender) { SwitchColorClick(Sender); };

    TSControlChannels = AddSheet("TSControlChannels", "Control channels", "");
    CtrlClientPropSelector1 = AddConnectionSelector(TSControlChannels);
}

// The cast also turns a null Panel() into nullptr, so callers need one check for both cases.
TQvCtrlSrcCliButton* TFormWizardPropPageButton::ButtonPanel() const {
    return dynamic_cast<TQvCtrlSrcCliButton*>(Panel());
}

void TFormWizardPropPageButton::ShowButtonKind(bool Switch) {
    TQvCtrlSrcCliButton* button = ButtonPanel();
    if (!button) return;
    if (Switch) {
        TSControlChannels->SetHint(SwitchButtonHint);
        CtrlClientPropSelector1->ShowSomeLabelControls(true, true, true);
    } else {
        TSControlChannels->SetHint(PushButtonHint);
        CtrlClientPropSelector1->PassiveValueLabel->SetEnabled(false);
    }
    button->UsePassiveValue = Switch;
    TSSwitchColor->SetEnabled(Switch);
    // Comes after the sheet's enabled state has changed, because Next skips a disabled sheet: for
    // a push button it leads from General straight to the connections.
    Switcher->Update();
}

// Serves both radio buttons, as it reads the resulting state and not the sender.
void TFormWizardPropPageButton::ButtonKindClick(TObject*) { ShowButtonKind(RBSwitchButton->Checked()); }

// Sender tells which of the two colour panels was clicked; the picked colour stays in that panel
// until WritePanel passes it on.
void TFormWizardPropPageButton::SwitchColorClick(TObject* Sender) {
    if (auto* panel = dynamic_cast<TPanel*>(Sender)) QvChooseColor(this, panel, false);
}

void TFormWizardPropPageButton::ReadPanel() {
    TQvCtrlSrcCliButton* button = ButtonPanel();
    if (!button) return;
    EName->SetText(button->ObjectDescription());
    EButtonCaptionText->SetText(button->ButtonCaption());
    (button->IsSwitchButton() ? RBSwitchButton : RBPushButton)->SetChecked(true);
    (button->IsClientVisible() ? RBOpaque : RBTransparent)->SetChecked(true);
    // A copy, so that choosing a font on the page leaves the button's own font alone until
    // WritePanel.
    FontPanel->Font()->Assign(button->ButtonFont());
    FontPanel->SetCaption(FontPanel->Font()->Name());
    PActiveSwitch->SetColor(button->ColorSwitchPressed());
    PPassiveSwitch->SetColor(button->ColorSwitchUnPressed());
    // These two go to the panel itself as soon as the page opens; no control holds them for
    // WritePanel.
    button->ShowActualValue = true;
    button->UseActiveValue = true;
    // Called outright, because checking an answer that is checked already, such as the default
    // push button, need not raise a click.
    ShowButtonKind(button->IsSwitchButton());
}

void TFormWizardPropPageButton::WritePanel() {
    TQvCtrlSrcCliButton* button = ButtonPanel();
    if (!button) return;
    button->SetObjectDescription(EName->Text());
    button->SetButtonCaption(EButtonCaptionText->Text());
    button->SetIsSwitchButton(RBSwitchButton->Checked());
    button->SetIsClientVisible(!RBTransparent->Checked());
    button->ButtonFont()->SetName(FontPanel->Caption());
    button->SetButtonFont(FontPanel->Font());
    button->SetColorSwitchPressed(PActiveSwitch->Color());
    button->SetColorSwitchUnPressed(PPassiveSwitch->Color());
}
