/*
 * Builds the label's property page and carries values between its controls and the panel.
 * ReadPanel fills the controls and WritePanel hands their contents back to the label. In between,
 * the choices live in the controls alone: the colour of PNLBackGroundColor is the chosen
 * background and the font of PNLFont the chosen font.
 */
#include "plugins/operator/textpane/UZmWizPropPageLabel.h"

#include "platform/gfx/graphics.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "plugins/operator/textpane/UQvPureLabel.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/UTDColorDialog.h"
#include "toolkit/UTools.h"

TZmWizPropPageLabel::TZmWizPropPageLabel(TComponent* AOwner) : TQvOperatorPropertyPage(AOwner) {
    SetDesignedName("ZmWizPropPageLabel");
    TSGeneral = AddSheet("TSGeneral", "General", "The Label panel allows you to add descriptive text to your project.");
    EDTPanelDescriptionText = AddNameEdit(TSGeneral, "EDTPanelDescriptionText", "Enter the name of the Label panel.", 8);
    AddTopic(TSGeneral, "LabelTextTopic", "Enter the text to display on the Label panel.", 64);
    EDTLabelText = New<THVKSmartEdit>(this);
    EDTLabelText->SetName("EDTLabelText");
    EDTLabelText->SetParent(TSGeneral);
    EDTLabelText->SetInputKind(SmartEditAll);
    EDTLabelText->SetBounds(20, 88, 250, 21);
    // Makes a topic with a clickable panel 24 pixels below it. For Top 120 the panel covers 144 to
    // 169, which leaves 11 pixels before the next topic at 180.
    auto panel = [this](const char* Name, const char* Caption, const char* Topic, int Top) {
        AddTopic(TSGeneral, std::string(Name) + "Topic", Topic, Top);
        auto* p = New<TPanel>(this);
        p->SetName(Name);
        p->SetParent(TSGeneral);
        p->SetCaption(Caption);
        p->SetBevelOuter(bvLowered);
        p->SetBounds(20, Top + 24, 250, 25);
        return p;
    };
    PNLBackGroundColor = panel("PNLBackGroundColor", "Background color",
                               "Click the button to open the color box, select the background color of the Label "
                               "panel, then click OK.",
                               120);
    PNLBackGroundColor->OnClick = [this](TObject* Sender) { PNLBackGroundColorClick(Sender); };
    PNLFont = panel("PNLFont", "Font",
                    "Click the button to open the font box, select the font style to use on the Label panel, then "
                    "click OK.",
                    180);
    PNLFont->OnClick = [this](TObject*) {
        if (QvChooseFont(this, PNLFont)) ShowFont();
    };
}

void TZmWizPropPageLabel::ShowFont() {
    PNLFont->SetCaption(PNLFont->Font()->Name());
    // This colour is derived from the font's and serves the display only; WritePanel does not pass
    // it on.
    PNLFont->SetColor(GetBkgColorForTextColor(PNLFont->Font()->Color()));
}

void TZmWizPropPageLabel::ReadPanel() {
    // The cast is unchecked, so the page may only be opened for a TQvPureLabel, as its CallSetup
    // does.
    auto* label = static_cast<TQvPureLabel*>(Panel());
    EDTPanelDescriptionText->SetText(label->ObjectDescription());
    EDTLabelText->SetText(label->LabelText());
    QvShowColorPanel(PNLBackGroundColor, label->BkgColor());
    // Assign copies, so choosing another font on the page leaves the label's own untouched until
    // WritePanel.
    PNLFont->Font()->Assign(label->DisplayFont());
    ShowFont();
}

void TZmWizPropPageLabel::WritePanel() {
    auto* label = static_cast<TQvPureLabel*>(Panel());
    label->SetObjectDescription(EDTPanelDescriptionText->Text());
    label->SetBkgColor(PNLBackGroundColor->Color());
    // Goes through SetLabelText, so the edited text becomes both the one shown and the one saved.
    label->SetLabelText(EDTLabelText->Text());
    label->SetDisplayFont(PNLFont->Font());
    label->Link()->SetChannel(label->GetChannelArray(0));
    label->SetBkgColor(PNLBackGroundColor->Color());
}

void TZmWizPropPageLabel::PNLBackGroundColorClick(TObject*) {
    // Carries the current colour into the dialog and the chosen one out; unless the answer is mrOk
    // it is dropped and the panel keeps its colour.
    TColor color = PNLBackGroundColor->Color();
    if (TColorDialogForm::Execute(this, nullptr, color) == mrOk) QvShowColorPanel(PNLBackGroundColor, color);
}
