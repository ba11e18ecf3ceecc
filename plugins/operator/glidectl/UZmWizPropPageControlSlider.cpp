/*
 * Builds the slider's property pages and carries settings between their controls and the panel.
 * The constructor creates the controls sheet by sheet, ReadPanel fills them from the slider, and
 * WritePanel puts the entries back. In between, choices such as colours and the font are held by
 * the controls alone, so the slider does not change while the user edits. The number edits for
 * gap, step and button size are checked by CheckNotNegative when they are left.
 */
#include "plugins/operator/glidectl/UZmWizPropPageControlSlider.h"

#include "framework/CtrlClientPropSelector.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/graphics.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/stdctrls.h"
#include "plugins/operator/glidectl/UQvCtrlSrcCliSlider.h"
#include "signal/xqCommon.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/HVKWizardSwitcher.h"
#include "toolkit/UTools.h"

namespace {
const char* const rsInvalidArgument = "Error: Invalid argument.";
const char* const rsNotNegative = "Error: Value must be greater or eqeual 0.";

TGroupBox* AddGroup(TComponent* Owner, TWinControl* Parent, const std::string& Caption, const TRect& Bounds) {
    auto* group = New<TGroupBox>(Owner);
    group->SetParent(Parent);
    group->SetCaption(Caption);
    // The rectangle gives edges and SetBounds wants a size: TRect{8, 8, 200, 68} becomes a group
    // at 8, 8 that is 192 wide and 60 high.
    group->SetBounds(Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height());
    return group;
}

TRadioButton* AddRadio(TComponent* Owner, TWinControl* Parent, const std::string& Name, const std::string& Caption,
                       int Left, int Top, int Width = 180) {
    // Radio buttons exclude each other within one parent, so each independent choice needs its own
    // group as Parent. Owner is the page, which frees the button.
    auto* radio = New<TRadioButton>(Owner);
    radio->SetName(Name);
    radio->SetParent(Parent);
    radio->SetCaption(Caption);
    radio->SetBounds(Left, Top, Width, 17);
    return radio;
}

// The label side as the page offers it: "Left/below" or "Right/above".
bool LeftOrBelow(TLabelingOrientation Orientation) { return Orientation == lboLeft || Orientation == lboBelow; }

// The cast is not checked: the page may only be opened for a TQvCtrlSrcCliSlider, as that class's
// CallSetup does.
TQvCtrlSrcCliSlider* SliderPanel(TQvMSSink* Panel) { return static_cast<TQvCtrlSrcCliSlider*>(Panel); }
}  // namespace

TZmWizPropPageControlSlider::TZmWizPropPageControlSlider(TComponent* AOwner) : TQvOperatorPropertyPage(AOwner) {
    SetDesignedName("ZmWizPropPageControlSlider");
    TSGeneral = AddSheet("TSGeneral", "General",
                         "The Control Slider panel allows you to control properties of other panels in your project. "
                         "You can change the labeling and style of the Control Slider panel to best suit the needs of "
                         "your project.");
    EDTPanelName = AddNameEdit(TSGeneral, "EDTPanelName", "Enter the name of the Control Slider panel.", 8);
    AddTopic(TSGeneral, "RangeTopic", "Enter the range of the slider.", 64);
    EDTLowestValue = AddValueEdit(TSGeneral, "EDTLowestValue", "Lowest value", 88, SmartEditFloat);
    EDTHighestValue = AddValueEdit(TSGeneral, "EDTHighestValue", "Highest value", 116, SmartEditFloat);
    EDTGabValue = AddValueEdit(TSGeneral, "EDTGabValue", "Label gap", 144, SmartEditFloat);
    EDTStepWidth = AddValueEdit(TSGeneral, "EDTStepWidth", "Step width", 172, SmartEditFloat);

    TSButtonStyles = AddSheet("TSButtonStyles", "Button styles", "Configure the slider button style and labeling accuracy");
    AddTopic(TSButtonStyles, "UnitTopic", "Select the unit shown behind the labels.", 8);
    CBSiUnit = New<TComboBox>(this);
    AddLabelled(CBSiUnit, TSButtonStyles, "CBSiUnit", "SI prefix", 32, 160);
    // Limits the user to the listed prefixes. The list is filled in ReadPanel by InitSIComboBox,
    // not here.
    CBSiUnit->SetStyle(csDropDownList);
    EDTUnitPostfix = AddValueEdit(TSButtonStyles, "EDTUnitPostfix", "Unit", 60, SmartEditAll);
    EDTAccuracy = New<TEdit>(this);
    AddLabelled(EDTAccuracy, TSButtonStyles, "EDTAccuracy", "Decimals", 88, 60);
    // The number changes only through the up-down buttons, which keeps it within 0 to 15;
    // WritePanel therefore takes the position and never parses this text.
    EDTAccuracy->SetReadOnly(true);
    SPBTNAccuracy = New<TUpDown>(this);
    SPBTNAccuracy->SetName("SPBTNAccuracy");
    SPBTNAccuracy->SetParent(TSButtonStyles);
    SPBTNAccuracy->SetBounds(242, 88, 17, 21);
    SPBTNAccuracy->SetMin(0);
    SPBTNAccuracy->SetMax(15);
    // Copies the position to the text only, so code that sets the position must set the text too,
    // as ReadPanel does.
    SPBTNAccuracy->OnClick = [this](TObject*, TUDBtnType) { EDTAccuracy->SetText(IntToStr(SPBTNAccuracy->Position())); };
    EDTButtonWidth = AddValueEdit(TSButtonStyles, "EDTButtonWidth", "Button width", 116, SmartEditInt);
    EDTButtonHeight = AddValueEdit(TSButtonStyles, "EDTButtonHeight", "Button height", 144, SmartEditInt);
    TGroupBox* button = AddGroup(this, TSButtonStyles, "Slider button", TRect{20, 176, 400, 236});
    RBSliderTransparent = AddRadio(this, button, "RBSliderTransparent", "Yes, I need a transparent slider button", 12,
                                   16, 360);
    RBSliderOpaque = AddRadio(this, button, "RBSliderOpaque", "No, I need an opaque slider button", 12, 36, 360);

    TSDisplayStyle = AddSheet("TSDisplayStyle", "Display style", "Configure the labeling and display style");
    TGroupBox* orientation = AddGroup(this, TSDisplayStyle, "Orientation", TRect{8, 8, 200, 68});
    RBSliderHorizontal = AddRadio(this, orientation, "RBSliderHorizontal", "Horizontal", 12, 16);
    RBSliderVertical = AddRadio(this, orientation, "RBSliderVertical", "Vertical", 12, 36);
    TGroupBox* position = AddGroup(this, TSDisplayStyle, "Label position", TRect{208, 8, 420, 68});
    RBLabelsLeftBelow = AddRadio(this, position, "RBLabelsLeftBelow", "Left/below", 12, 16);
    RBLabelsRightAbove = AddRadio(this, position, "RBLabelsRightAbove", "Right/above", 12, 36);
    TGroupBox* style = AddGroup(this, TSDisplayStyle, "Label style", TRect{8, 76, 420, 216});
    // The index of a caption is the numeric value of the label style, which ReadPanel and
    // WritePanel rely on. A new style must take the place its enumeration value has, and the loop
    // count must follow.
    const char* const styles[] = {"None", "Lines", "Labels", "Labels and lines", "Symmetric labels and lines",
                                  "Asymmetric "};
    for (int i = 0; i < 6; ++i) {
        // The tops run from 16 to 116 in steps of 20, so the last button ends at 133, within the
        // group's height of 140.
        RBLabelStyles.push_back(AddRadio(this, style, "RBLabelStyle" + std::to_string(i), styles[i], 12, 16 + 20 * i, 300));
    }

    TSColorsAndFonts = AddSheet("TSColorsAndFonts", "Colors and fonts", "Configure the colors and fonts");
    AddTopic(TSColorsAndFonts, "ColorTopic", "Click a field to choose its color or font.", 8);
    PNLBackGroundColor = QvAddChoicePanel(this, TSColorsAndFonts, "PNLBackGroundColor", "Background color",
                                          TRect{20, 36, 270, 61});
    PNLInnerRangeColor = QvAddChoicePanel(this, TSColorsAndFonts, "PNLInnerRangeColor", "Inner range bar color",
                                          TRect{20, 68, 270, 93});
    PNLButtonColor = QvAddChoicePanel(this, TSColorsAndFonts, "PNLButtonColor", "Button color", TRect{20, 100, 270, 125});
    PNLFont = QvAddChoicePanel(this, TSColorsAndFonts, "PNLFont", "Font", TRect{20, 132, 270, 157});
    for (TPanel* p : {PNLBackGroundColor, PNLInnerRangeColor, PNLButtonColor}) {
        // p is captured by value, so each handler keeps its own panel after the loop has moved on.
        p->OnClick = [this, p](TObject*) { QvChooseColor(this, p, true); };
    }
    PNLFont->OnClick = [this](TObject*) {
        // The background is worked out again only after a font was really chosen; a cancelled
        // dialog leaves the field as it was.
        if (QvChooseFont(this, PNLFont)) ShowFontPanel();
    };

    TSControlSourceClient = AddSheet("TSControlSourceClient", "Control source",
                                     "Select the properties that you want to control");
    CtrlClientPropSelector1 = New<TCtrlClientPropSelector>(this);
    CtrlClientPropSelector1->SetName("CtrlClientPropSelector1");
    CtrlClientPropSelector1->SetParent(TSControlSourceClient);
    CtrlClientPropSelector1->SetAlign(alClient);
    // ReadPanel and WritePanel below do not touch the connections; the selector is made known
    // through this pointer instead.
    ConnectionSelector = CtrlClientPropSelector1;

    // The slider's value is fetched when the edit is left, not when the handler is set, so the
    // text passed on is the value in force at that moment. The other three handlers work the same
    // way.
    EDTGabValue->OnExit = [this](TObject*) { CheckNotNegative(EDTGabValue, FloatToStr(SliderPanel(Panel())->ValueGap())); };
    EDTStepWidth->OnExit = [this](TObject*) {
        CheckNotNegative(EDTStepWidth, FloatToStr(SliderPanel(Panel())->ValueStepWidth()));
    };
    EDTButtonWidth->OnExit = [this](TObject*) {
        CheckNotNegative(EDTButtonWidth, IntToStr(SliderPanel(Panel())->ButtonWidth()));
    };
    EDTButtonHeight->OnExit = [this](TObject*) {
        CheckNotNegative(EDTButtonHeight, IntToStr(SliderPanel(Panel())->ButtonHeight()));
    };
}

void TZmWizPropPageControlSlider::CheckNotNegative(THVKSmartEdit* Edit, const std::string& Current) {
    TryValueInput(Switcher, PGCMain);
    double value = 0;
    // An empty text or "abc" does not parse and gives the first message, "-1" parses and gives the
    // second, and 0 is accepted. The parse has to come first because value means nothing when it
    // fails.
    if (!TryStrToFloat(Edit->Text(), value)) ExceptValueInput(Edit, Current, rsInvalidArgument, Switcher);
    else if (value < 0) ExceptValueInput(Edit, Current, rsNotNegative, Switcher);
}

void TZmWizPropPageControlSlider::ShowFontPanel() {
    // The background depends on the font's colour, so this has to follow every change of that
    // font.
    PNLFont->SetColor(GetBkgColorForTextColor(PNLFont->Font()->Color()));
}

void TZmWizPropPageControlSlider::ReadPanel() {
    TQvCtrlSrcCliSlider* slider = SliderPanel(Panel());
    EDTPanelName->SetText(slider->ObjectDescription());
    EDTLowestValue->SetText(FloatToStr(slider->ValueMin()));
    EDTHighestValue->SetText(FloatToStr(slider->ValueMax()));
    EDTGabValue->SetText(FloatToStr(slider->ValueGap()));
    EDTStepWidth->SetText(FloatToStr(slider->ValueStepWidth()));
    // Position and text are set separately, since only a click carries the position over to the
    // text.
    SPBTNAccuracy->SetPosition(slider->ValueAccuracy());
    EDTAccuracy->SetText(IntToStr(slider->ValueAccuracy()));
    EDTButtonWidth->SetText(IntToStr(slider->ButtonWidth()));
    EDTButtonHeight->SetText(IntToStr(slider->ButtonHeight()));
    (slider->ButtonTransparent() ? RBSliderTransparent : RBSliderOpaque)->SetChecked(true);
    (slider->Kind() == sbHorizontal ? RBSliderHorizontal : RBSliderVertical)->SetChecked(true);
    const int style = slider->TextStyle();
    // A style without a button of its own checks nothing, and the range test keeps it from
    // indexing past the end of the vector.
    if (style >= 0 && style < static_cast<int>(RBLabelStyles.size())) RBLabelStyles[static_cast<size_t>(style)]->SetChecked(true);
    (LeftOrBelow(slider->TextOrietation()) ? RBLabelsLeftBelow : RBLabelsRightAbove)->SetChecked(true);
    QvShowColorPanel(PNLBackGroundColor, slider->BkgColor());
    QvShowColorPanel(PNLInnerRangeColor, slider->RangeColor());
    QvShowColorPanel(PNLButtonColor, slider->ButtonColor());
    // Assign copies the font, so a choice made on the page stays off the slider until WritePanel.
    PNLFont->Font()->Assign(slider->LabelFont());
    // The caption is more than a display: WritePanel takes the font name from it.
    PNLFont->SetCaption(slider->LabelFont()->Name());
    ShowFontPanel();
    InitSIComboBox(CBSiUnit, slider->LabelScientificUnitPosfix());
    EDTUnitPostfix->SetText(slider->LabelTextPosfix());
}

void TZmWizPropPageControlSlider::WritePanel() {
    TQvCtrlSrcCliSlider* slider = SliderPanel(Panel());
    slider->SetObjectDescription(EDTPanelName->Text());
    // The limits go over as texts together with the slider's present range. The setters are the
    // panel's own, so a value outside the new range moves onto its end.
    WriteLimits(
        EDTLowestValue->Text(), EDTHighestValue->Text(), slider->ValueMin(), slider->ValueMax(),
        [slider](double v) { slider->SetValueMin(v); }, [slider](double v) { slider->SetValueMax(v); });
    // StrToFloat raises an error for a text that is no number. This text and the next were tested
    // by CheckNotNegative when their edits were left.
    slider->SetValueGap(StrToFloat(EDTGabValue->Text()));
    slider->SetValueStepWidth(StrToFloat(EDTStepWidth->Text()));
    slider->SetValueAccuracy(SPBTNAccuracy->Position());
    // A text that is no whole number keeps the present size instead of raising an error.
    slider->SetButtonWidth(StrToIntDef(EDTButtonWidth->Text(), slider->ButtonWidth()));
    slider->SetButtonHeight(StrToIntDef(EDTButtonHeight->Text(), slider->ButtonHeight()));
    slider->SetButtonTransparent(RBSliderTransparent->Checked());
    TSiPrefixesId prefix = sipNone;
    // Without a usable choice in the list the slider keeps its prefix; sipNone is only the
    // starting value of the variable.
    if (GetSIFromComboBox(CBSiUnit, prefix)) slider->SetLabelScientificUnitPosfix(prefix);
    slider->SetLabelTextPosfix(EDTUnitPostfix->Text());
    const bool horizontal = RBSliderHorizontal->Checked();
    slider->SetKind(horizontal ? sbHorizontal : sbVertical);
    // With no button checked the style falls back to 0, which is "None".
    int style = 0;
    for (size_t i = 0; i < RBLabelStyles.size(); ++i) {
        if (RBLabelStyles[i]->Checked()) style = static_cast<int>(i);
    }
    slider->SetTextStyle(static_cast<TLabelingStyle>(style));
    const bool leftBelow = RBLabelsLeftBelow->Checked();
    // The page offers two sides, and the orientation decides which of four values is meant:
    // "Left/below" gives lboBelow on a horizontal slider and lboLeft on a vertical one. Turning a
    // vertical slider with labels on the left to horizontal therefore puts them below.
    slider->SetTextOrietation(horizontal ? (leftBelow ? lboBelow : lboAbove) : (leftBelow ? lboLeft : lboRight));
    slider->SetBkgColor(PNLBackGroundColor->Color());
    slider->SetRangeColor(PNLInnerRangeColor->Color());
    slider->SetButtonColor(PNLButtonColor->Color());
    slider->SetLabelFont(PNLFont->Font());
    // Must follow SetLabelFont, which would otherwise replace the name again. It changes the label
    // font alone, not the slider's general font that SetLabelFont also assigns.
    slider->LabelFont()->SetName(PNLFont->Caption());
}
