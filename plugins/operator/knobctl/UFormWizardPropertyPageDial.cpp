/*
 * Builds the setup page of the dial panel and moves its settings between the dial and the
 * controls. The constructor creates the sheets and their controls, ReadPanel fills them from the
 * dial, and WritePanel converts them back, so the controls hold the edited state in between.
 * Colours and the font live in the choice panels themselves, as a panel's colour, font and
 * caption. A new setting therefore needs a control in the constructor and a matching line in both
 * ReadPanel and WritePanel.
 */
#include "plugins/operator/knobctl/UFormWizardPropertyPageDial.h"

#include "framework/CtrlClientPropSelector.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/graphics.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/stdctrls.h"
#include "plugins/operator/QvValueConnections.h"
#include "plugins/operator/knobctl/UQvCtrlSrcCliDial.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/HVKWizardSwitcher.h"

namespace {
// The cast is not checked at run time, so this page may be used only with a TQvCtrlSrcCliDial
// panel.
TQvCtrlSrcCliDial* DialPanel(TQvMSSink* Panel) { return static_cast<TQvCtrlSrcCliDial*>(Panel); }

// Owner governs the check box's lifetime and Parent is the sheet it appears on; the returned
// pointer is for access only.
TCheckBox* AddCheck(TComponent* Owner, TWinControl* Parent, const std::string& Name, const std::string& Caption,
                    int Top) {
    auto* check = New<TCheckBox>(Owner);
    check->SetName(Name);
    check->SetParent(Parent);
    check->SetCaption(Caption);
    check->SetBounds(20, Top, 200, 17);
    return check;
}
}  // namespace

// Controls get their place and caption here but no values; the indicator list is still empty until
// ReadPanel fills it. Rows of edit fields are 28 pixels apart, as with 88, 116, 144 and 172 on the
// first sheet, where the indicator list follows at 200.
TFormWizardPropertyPageDial::TFormWizardPropertyPageDial(TComponent* AOwner) : TQvOperatorPropertyPage(AOwner) {
    SetDesignedName("FormWizardPropertyPageDial");
    // A modally shown page ends with the result of its button.
    ResultAfterClose = true;
    TSGeneral = AddSheet("TSGeneral", "General",
                         "The Control Dial panel allows you to control properties of other panels in your project. "
                         "You can change the labeling and style of the dial to best suit the needs of your project. ");
    EName = AddNameEdit(TSGeneral, "EName", "Enter the name of the Control Dial panel.", 8);
    AddTopic(TSGeneral, "RangeTopic", "Enter the range of the dial.", 64);
    LowerLimitEdit = AddValueEdit(TSGeneral, "LowerLimitEdit", "Lower limit", 88, SmartEditFloat);
    UpperLimitEdit = AddValueEdit(TSGeneral, "UpperLimitEdit", "Upper limit", 116, SmartEditFloat);
    LimitGapEdit = AddValueEdit(TSGeneral, "LimitGapEdit", "Label gap", 144, SmartEditFloat);
    LimitStepWidthEdit = AddValueEdit(TSGeneral, "LimitStepWidthEdit", "Step width", 172, SmartEditFloat);
    IndicatorStyleCombo = New<TComboBox>(this);
    AddLabelled(IndicatorStyleCombo, TSGeneral, "IndicatorStyleCombo", "Indicator", 200, 120);
    // This style allows no typed text, so the choice is one of the listed entries or none.
    IndicatorStyleCombo->SetStyle(csDropDownList);

    TSStyle = AddSheet("TSStyle", "Style", "Configure the display style");
    AccuracyEdit = AddValueEdit(TSStyle, "AccuracyEdit", "Decimals", 8, SmartEditInt);
    StartAngleEdit = AddValueEdit(TSStyle, "StartAngleEdit", "Start angle", 36, SmartEditFloat);
    EndAngleEdit = AddValueEdit(TSStyle, "EndAngleEdit", "End angle", 64, SmartEditFloat);
    TicksEnableCheckBox = AddCheck(this, TSStyle, "TicksEnableCheckBox", "Ticks enabled", 96);
    LabelsEnableCheckBox = AddCheck(this, TSStyle, "LabelsEnableCheckBox", "Labels enabled", 120);
    FontPanel = QvAddChoicePanel(this, TSStyle, "FontPanel", "Font", TRect{20, 148, 270, 173});
    // The chosen font stays on FontPanel until WritePanel passes it on, so choosing one does not
    // yet change the dial.
    FontPanel->OnClick = [this](TObject*) { QvChooseFont(this, FontPanel); };

    TSColor = AddSheet("TSColor", "Colors", "Configure the colors of the Control Dial");
    BackGroundColorPanel =
        QvAddChoicePanel(this, TSColor, "BackGroundColorPanel", "Background color", TRect{20, 8, 270, 33});
    BevelColorPanel = QvAddChoicePanel(this, TSColor, "BevelColorPanel", "Bevel color", TRect{20, 40, 270, 65});
    InnerColorPanel = QvAddChoicePanel(this, TSColor, "InnerColorPanel", "Inner color", TRect{20, 72, 270, 97});
    RingColorPanel = QvAddChoicePanel(this, TSColor, "RingColorPanel", "Ring color", TRect{20, 104, 270, 129});
    IndicatorColorPanel =
        QvAddChoicePanel(this, TSColor, "IndicatorColorPanel", "Indicator color", TRect{20, 136, 270, 161});
    for (TPanel* p : {BackGroundColorPanel, BevelColorPanel, InnerColorPanel, RingColorPanel, IndicatorColorPanel}) {
        // p is captured by value because the handler runs long after the loop: each panel has to
        // remember itself, and a reference to the loop variable would no longer be valid.
        p->OnClick = [this, p](TObject*) { QvChooseColor(this, p, false); };
    }

    TSStyle2 = AddSheet("TSStyle2", "Sizes", "Configure the display style");
    RingWidthEdit = AddValueEdit(TSStyle2, "RingWidthEdit", "Ring width", 8, SmartEditInt);
    TickInnerEdit = AddValueEdit(TSStyle2, "TickInnerEdit", "Tick inner", 36, SmartEditInt);
    TickOuterEdit = AddValueEdit(TSStyle2, "TickOuterEdit", "Tick outer", 64, SmartEditInt);
    IndicatorInnerEdit = AddValueEdit(TSStyle2, "IndicatorInnerEdit", "Indicator inner", 92, SmartEditInt);
    IndicatorOuterEdit = AddValueEdit(TSStyle2, "IndicatorOuterEdit", "Indicator outer", 120, SmartEditInt);

    TSControlSource = AddSheet("TSControlSource", "Control source", "Add the properties you want to control");
    CtrlClientPropSelector1 = New<TCtrlClientPropSelector>(this);
    CtrlClientPropSelector1->SetName("CtrlClientPropSelector1");
    CtrlClientPropSelector1->SetParent(TSControlSource);
    CtrlClientPropSelector1->SetAlign(alClient);
    // The selector is also stored in ConnectionSelector; neither ReadPanel nor WritePanel below
    // handles it.
    ConnectionSelector = CtrlClientPropSelector1;
}

// Overwrites what the controls hold with the dial's present values, so edits not yet written are
// lost when it runs again.
void TFormWizardPropertyPageDial::ReadPanel() {
    TQvCtrlSrcCliDial* dial = DialPanel(Panel());
    EName->SetText(dial->ObjectDescription());
    LowerLimitEdit->SetText(FloatToStr(dial->ValueMin()));
    UpperLimitEdit->SetText(FloatToStr(dial->ValueMax()));
    LimitGapEdit->SetText(FloatToStr(dial->ValueGap()));
    LimitStepWidthEdit->SetText(FloatToStr(dial->ValueStepWidth()));
    // Clearing first keeps the three entries from being added again on a repeated read.
    IndicatorStyleCombo->Items()->Clear();
    // The order of the entries is significant: an entry's position is the indicator style's
    // numeric value, both here and when WritePanel casts it back.
    for (const char* item : {"Circle", "Triangle", "Line"}) IndicatorStyleCombo->Items()->Add(item);
    IndicatorStyleCombo->SetItemIndex(dial->IndicatorStyle());
    AccuracyEdit->SetText(IntToStr(dial->ValueDecimals()));
    StartAngleEdit->SetText(FloatToStr(dial->ScaleAngle1()));
    EndAngleEdit->SetText(FloatToStr(dial->ScaleAngle2()));
    TicksEnableCheckBox->SetChecked(dial->Ticks());
    LabelsEnableCheckBox->SetChecked(dial->Labels());
    FontPanel->Font()->Assign(dial->LabelFont());
    // The caption is more than a display, as WritePanel takes the font name from it.
    FontPanel->SetCaption(dial->LabelFont()->Name());
    BackGroundColorPanel->SetColor(dial->BackGroundColor());
    BevelColorPanel->SetColor(dial->BevelColor());
    InnerColorPanel->SetColor(dial->InnerColor());
    RingColorPanel->SetColor(dial->RingColor());
    IndicatorColorPanel->SetColor(dial->IndicatorColor());
    RingWidthEdit->SetText(IntToStr(dial->RingWidth()));
    TickInnerEdit->SetText(IntToStr(dial->TickInner()));
    TickOuterEdit->SetText(IntToStr(dial->TickOuter()));
    IndicatorInnerEdit->SetText(IntToStr(dial->IndicatorInner()));
    IndicatorOuterEdit->SetText(IntToStr(dial->IndicatorOuter()));
}

// Copies the controls back to the dial. Where a conversion is given the dial's present value as
// default, text that is not a number leaves that setting as it was: "abc" for the decimals of a
// dial with 2 keeps 2.
void TFormWizardPropertyPageDial::WritePanel() {
    TQvCtrlSrcCliDial* dial = DialPanel(Panel());
    // Both limits go into one call together with the present ones and the two setters, so the pair
    // can be judged before either limit is changed.
    WriteLimits(
        LowerLimitEdit->Text(), UpperLimitEdit->Text(), dial->ValueMin(), dial->ValueMax(),
        [dial](double v) { dial->SetValueMin(v); }, [dial](double v) { dial->SetValueMax(v); });
    dial->SetObjectDescription(EName->Text());
    dial->SetValueGap(StrToFloat(LimitGapEdit->Text()));
    dial->SetValueStepWidth(StrToFloat(LimitStepWidthEdit->Text()));
    dial->SetValueDecimals(StrToIntDef(AccuracyEdit->Text(), dial->ValueDecimals()));
    // The angles are also set as a pair, with the present end angle passed along because the order
    // matters. Going from 0..90 to 120..240, setting the start first would pass through 120..90,
    // with the start above the end.
    QvSetRange(
        StrToFloatDef(StartAngleEdit->Text(), dial->ScaleAngle1()), StrToFloatDef(EndAngleEdit->Text(), dial->ScaleAngle2()),
        dial->ScaleAngle2(), [dial](double v) { dial->SetScaleAngle1(v); }, [dial](double v) { dial->SetScaleAngle2(v); });
    dial->SetBackGroundColor(BackGroundColorPanel->Color());
    dial->SetLabelFont(FontPanel->Font());
    // The name comes after SetLabelFont so that the name shown on the panel is the one the label
    // font ends up with.
    dial->LabelFont()->SetName(FontPanel->Caption());
    dial->SetTicks(TicksEnableCheckBox->Checked());
    dial->SetLabels(LabelsEnableCheckBox->Checked());
    dial->SetRingWidth(StrToIntDef(RingWidthEdit->Text(), dial->RingWidth()));
    dial->SetTickInner(StrToIntDef(TickInnerEdit->Text(), dial->TickInner()));
    dial->SetTickOuter(StrToIntDef(TickOuterEdit->Text(), dial->TickOuter()));
    dial->SetIndicatorInner(StrToIntDef(IndicatorInnerEdit->Text(), dial->IndicatorInner()));
    dial->SetIndicatorOuter(StrToIntDef(IndicatorOuterEdit->Text(), dial->IndicatorOuter()));
    dial->SetBevelColor(BevelColorPanel->Color());
    dial->SetInnerColor(InnerColorPanel->Color());
    dial->SetRingColor(RingColorPanel->Color());
    dial->SetIndicatorColor(IndicatorColorPanel->Color());
    const int style = IndicatorStyleCombo->ItemIndex();
    // With nothing selected the index is -1; the range check keeps such a value from being cast to
    // the enumeration, and the dial keeps its style.
    if (style >= diaCircle && style <= diaLine) dial->SetIndicatorStyle(static_cast<TXqDialIndicator>(style));
}
