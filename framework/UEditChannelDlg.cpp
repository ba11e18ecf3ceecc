/*
 * Edits one channel's properties in a modal dialog: the base class handles name, unit, colour,
 * range and scaling, the derived one adds the operation of a virtual channel and its inputs.
 * FormShow copies the channel, fills the controls, arranges the input area for the operation and
 * works out the range. Choosing an operation or an input writes to the channel at once, while the
 * remaining fields are written by Ok. FormClose therefore puts the copy back unless the result is
 * mrOk. ChannelInformation must be set before the dialog is shown, and MeasureSource for the lists
 * and ranges drawn from a source.
 */
#include "framework/UEditChannelDlg.h"

#include "framework/UNewChannelDlg.h"
#include "framework/XqMeasData.h"
#include "framework/XqVirtualChannelTable.h"
#include "platform/core/classes.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/graphics.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/formresource.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKDialogBackGroundPanel.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/HVKTransparentPageControl.h"
#include "toolkit/UTDColorDialog.h"
#include "toolkit/WizardTopicDot.h"

QV_FORM_RESOURCE(UChannelPropertiesDlg);
QV_FORM_RESOURCE(UEditChannelDlg);

TEditChannelDlg* EditChannelDlg = nullptr;

namespace {
// The dialogs' form files start from the common part's, which names the class.
const bool ChannelPropertiesDlgRegistered = [] {
    RegisterClass(TChannelPropertiesDlg::StaticClass());
    return true;
}();
}  // namespace

// TChannelPropertiesDlg

TChannelPropertiesDlg::TChannelPropertiesDlg(TComponent* AOwner) : TForm(AOwner) {
    // Loads the common part; a derived constructor then loads its own form on top, and Ok and
    // Cancel get their handlers there, not here.
    LoadFormResource(this, UChannelPropertiesDlgForm);
    BindFormField(this, HVKDialogBackGroundPanel1, "HVKDialogBackGroundPanel1");
    BindFormField(this, PageControl, "PageControl");
    BindFormField(this, Page, "HVKTransparentTabSheet0");
    BindFormField(this, HeadingLabel, "HeadingLabel");
    BindFormField(this, OriginCaptionLabel, "OriginCaptionLabel");
    BindFormField(this, OriginLabel, "OriginLabel");
    BindFormField(this, BranchLabel, "BranchLabel");
    BindFormField(this, BranchEdit, "BranchEdit");
    BindFormField(this, NameLabel, "NameLabel");
    BindFormField(this, NameEdit, "NameEdit");
    BindFormField(this, UnitLabel, "UnitLabel");
    BindFormField(this, UnitEdit, "UnitEdit");
    BindFormField(this, ColorLabel, "ColorLabel");
    BindFormField(this, ColorPanel, "ColorPanel");
    BindFormField(this, AutoRangeCheckBox, "AutoRangeCheckBox");
    BindFormField(this, MinLabel, "MinLabel");
    BindFormField(this, MinEdit, "MinEdit");
    BindFormField(this, MaxLabel, "MaxLabel");
    BindFormField(this, MaxEdit, "MaxEdit");
    BindFormField(this, GainLabel, "GainLabel");
    BindFormField(this, GainComboBox, "GainComboBox");
    BindFormField(this, ScaleLabel, "ScaleLabel");
    BindFormField(this, ScaleEdit, "ScaleEdit");
    BindFormField(this, OffsetLabel, "OffsetLabel");
    BindFormField(this, OffsetEdit, "OffsetEdit");
    BindFormField(this, OkButton, "OkButton");
    BindFormField(this, CancelButton, "CancelButton");
    ColorPanel->OnClick = [this](TObject* Sender) { ColorPanelClick(Sender); };
    // The show runs the click's step itself once the page is filled.
    AutoRangeCheckBox->OnClick = [this](TObject*) {
        if (Visible()) CalculateRanges();
    };
    GainComboBox->OnChange = [this](TObject*) { CalculateRanges(); };
}

// The branch keeps up to two leading parts with their closing dot, and the rest is the name:
// "A.B.C" gives "A.B." and "C", "A.B.C.D" gives "A.B." and "C.D", "A.B" gives "A." and "B".
// Without a dot the whole text is the name and the branch is empty.
void TChannelPropertiesDlg::SplitName(const std::string& Name, std::string& NamePart, std::string& Branch) {
    const size_t first = Name.find('.');
    if (first == std::string::npos) {
        Branch.clear();
        NamePart = Name;
        return;
    }
    const size_t second = Name.find('.', first + 1);
    const size_t end = second == std::string::npos ? first : second;
    Branch = Name.substr(0, end + 1);
    NamePart = Name.substr(end + 1);
}

void TChannelPropertiesDlg::CalculateRanges() {
    if (!ChannelInformation) return;
    const TXqMSExChannelInformation& info = *ChannelInformation;
    // For these kinds the stored limits are shown for editing, and neither automatic ranging nor a
    // gain is offered.
    if (FixedRangeKind()) {
        AutoRangeCheckBox->SetEnabled(false);
        MinEdit->SetText(FloatToStr(info.Min));
        MaxEdit->SetText(FloatToStr(info.Max));
        MinEdit->SetEnabled(true);
        MaxEdit->SetEnabled(true);
        GainComboBox->SetEnabled(false);
        return;
    }
    AutoRangeCheckBox->SetEnabled(true);
    if (AutoRangeCheckBox->Checked()) {
        std::string range;
        SourceEnumItemText(MeasureSource, "ChannelRange", range);
        // StrToFloat reads the local decimal separator, while the source's text is taken to use a
        // point: with a comma set, "-2.5/2.5" becomes "-2,5/2,5".
        range = StringReplace(range, ".", std::string(1, FormatSettings.DecimalSeparator), rfReplaceAll);
        const int slash = Pos("/", range);
        // Positions count from 1: in "-10/10" the slash is at 4, so the first three characters are
        // the minimum and the text from 5 on is the maximum.
        MinEdit->SetText(Trim(Copy(range, 1, slash - 1)));
        MaxEdit->SetText(Trim(Copy(range, slash + 1, static_cast<int>(range.size()))));
        const double gain = StrToFloat(GainComboBox->Text());
        // With a gain of 2, -10 and 10 become -5 and 5. Each run starts again from the source's
        // text, so repeated calls do not divide twice.
        MinEdit->SetText(FloatToStr(StrToFloat(MinEdit->Text()) / gain));
        MaxEdit->SetText(FloatToStr(StrToFloat(MaxEdit->Text()) / gain));
        MinEdit->SetEnabled(false);
        MaxEdit->SetEnabled(false);
    } else {
        MinEdit->SetText(FloatToStr(info.Min));
        MaxEdit->SetText(FloatToStr(info.Max));
        MinEdit->SetEnabled(true);
        MaxEdit->SetEnabled(true);
    }
    GainComboBox->SetEnabled(true);
}

void TChannelPropertiesDlg::ShowChannel() {
    TakeFormFont(this, HVKDialogBackGroundPanel1);
    SetCaption("   Edit channel properties");
    HeadingLabel->SetCaption("Edit channel properties:");
    const TXqMSExChannelInformation& info = *ChannelInformation;
    std::string name;
    std::string branch;
    SplitName(info.Name, name, branch);
    BranchEdit->SetText(branch);
    NameEdit->SetText(name);
    OriginLabel->SetCaption(info.OrigName);
    UnitEdit->SetText(info.Unit);
    ColorPanel->SetColor(info.Color);
}

// Turns the two stored points into a slope and an offset: (0, 1) and (10, 21) give scale 20 / 10 =
// 2 and offset 21 - 2 * 10 = 1. Points with the same X have no slope, so 1 is used and nothing is
// divided by zero.
void TChannelPropertiesDlg::ShowScaling(bool Visible) {
    const TXqMSExChannelInformation& info = *ChannelInformation;
    const double scale =
        info.ScaleX2 != info.ScaleX1 ? (info.ScaleY2 - info.ScaleY1) / (info.ScaleX2 - info.ScaleX1) : 1.0;
    ScaleEdit->SetText(FloatToStr(scale));
    OffsetEdit->SetText(FloatToStr(info.ScaleY2 - scale * info.ScaleX2));
    // StoreScaling asks whether the edits are visible, so hiding them also keeps Scale and Offset
    // from being written.
    for (TControl* c : {static_cast<TControl*>(ScaleLabel), static_cast<TControl*>(ScaleEdit),
                        static_cast<TControl*>(OffsetLabel), static_cast<TControl*>(OffsetEdit)})
        c->SetVisible(Visible);
}

void TChannelPropertiesDlg::FinishShow() {
    CalculateRanges();
    CalculateRanges();
    PageControl->SetActivePageIndex(Page->PageIndex());
}

// Puts back together what SplitName took apart: "A.B." and "C" make "A.B.C". A branch typed
// without a dot, such as "A", gets one before the name.
void TChannelPropertiesDlg::StoreChannel() {
    TXqMSExChannelInformation& info = *ChannelInformation;
    const std::string branch = BranchEdit->Text();
    info.Name = branch.find('.') != std::string::npos ? branch + NameEdit->Text() : branch + "." + NameEdit->Text();
    info.Unit = UnitEdit->Text();
    EditFloat(MinEdit, info.Min);
    EditFloat(MaxEdit, info.Max);
    info.Color = ColorPanel->Color();
}

void TChannelPropertiesDlg::StoreScaling() {
    TXqMSExChannelInformation& info = *ChannelInformation;
    double scale = 0.0;
    double offset = 0.0;
    // Both texts have to be read before anything is written, so a bad entry leaves the whole
    // scaling as it was.
    if (!EditFloat(ScaleEdit, scale) || !EditFloat(OffsetEdit, offset)) return;
    // The line is stored by its points at X = 0 and X = 1: scale 2 and offset 1 give (0, 1) and
    // (1, 3), from which ShowScaling gets the same two numbers back.
    info.ScaleX1 = 0.0;
    info.ScaleX2 = 1.0;
    info.ScaleY1 = offset;
    info.ScaleY2 = scale + offset;
    if (ScaleEdit->Visible()) info.Scale = scale;
    if (OffsetEdit->Visible()) info.Offset = offset;
}

void TChannelPropertiesDlg::ColorPanelClick(TObject*) {
    TColor color = ColorPanel->Color();
    // Only the panel takes the colour; the channel gets it in StoreChannel, on Ok.
    if (TColorDialogForm::Execute(this, nullptr, color) == mrOk) ColorPanel->SetColor(color);
}

// TEditChannelDlg

TEditChannelDlg::TEditChannelDlg(TComponent* AOwner) : TChannelPropertiesDlg(AOwner) {
    LoadFormResource(this, UEditChannelDlgForm);
    BindFormField(this, OperationLabel, "OperationLabel");
    BindFormField(this, OperationComboBox, "OperationComboBox");
    BindFormField(this, InnerPanel, "InnerPanel");
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
    OkButton->OnClick = [this](TObject* Sender) { OkButtonClick(Sender); };
    CancelButton->OnClick = [this](TObject* Sender) { CancelButtonClick(Sender); };
    OperationComboBox->OnChange = [this](TObject* Sender) { OperationChange(Sender); };
    // The groups' lists are drop-down lists whose choice is the channel's first input at once.
    InnerPanel->OnGroupCreated = [this](TComboBox* List) {
        List->SetStyle(csDropDownList);
        List->OnChange = [this, List](TObject*) {
            ChannelChange(List, ChannelInformation->Input1, ChannelInformation->Input1Name);
        };
    };
    Channel1ComboBox = InnerPanel->Channel1ComboBox;
    Channel1ComboBox->OnChange = [this](TObject*) {
        ChannelChange(Channel1ComboBox, ChannelInformation->Input1, ChannelInformation->Input1Name);
    };
    Channel2ComboBox = InnerPanel->Channel2ComboBox;
    Channel2ComboBox->OnChange = [this](TObject*) {
        ChannelChange(Channel2ComboBox, ChannelInformation->Input2, ChannelInformation->Input2Name);
    };
    WindowComboBox = InnerPanel->WindowComboBox;
}

TEditChannelDlg::~TEditChannelDlg() {
    if (EditChannelDlg == this) EditChannelDlg = nullptr;
}

bool TEditChannelDlg::FixedRangeKind() const {
    const TXqMSChannelFlags& flags = ChannelInformation->Flags;
    return flags.Contains(msexVirtualChannel) || flags.Contains(msexControlData) || flags.Contains(msexTANDRIXChannel);
}

TTwopointScalingMask* TEditChannelDlg::TwoPointMask() const { return InnerPanel->TwoPointMask(); }

TPolylinMask* TEditChannelDlg::PolylinMask() const { return InnerPanel->PolylinMask(); }

void TEditChannelDlg::SetupOperationCombo() {
    // Operations need a source to take their inputs from.
    FillOperationList(OperationComboBox, MeasureSource ? VirtualChannelTable : nullptr);
}

void TEditChannelDlg::FormShow(TObject*) {
    if (!ChannelInformation) return;
    TXqMSExChannelInformation& info = *ChannelInformation;
    // Taken before the user can change anything, since the lists write to the channel directly and
    // FormClose needs the earlier state.
    FShown = std::make_unique<TXqMSExChannelInformation>(info);
    WindowComboBox->Clear();
    for (const char* name : FFTWindowNames) WindowComboBox->Items()->Add(name);
    WindowComboBox->SetItemIndex(info.OperationParam);
    ShowChannel();
    InnerPanel->MeasureSource = MeasureSource;
    // With KeepLists set the lists are used as they stand, so they must have been filled before.
    if (!KeepLists) {
        InnerPanel->SetUpComboBox(Channel1ComboBox);
        InnerPanel->SetUpComboBox(Channel2ComboBox);
        SetupOperationCombo();
    }
    const bool isVirtual = info.Flags.Contains(msexVirtualChannel);
    for (TComboBox* list : {OperationComboBox, Channel1ComboBox, Channel2ComboBox}) list->SetEnabled(isVirtual);
    if (isVirtual) {
        // The list's order has to match the operation numbers: OperationChange casts the index
        // straight back to _TXqVTOperation.
        OperationComboBox->SetItemIndex(info.Operation);
        SelectPosition(Channel1ComboBox, info.Input1);
        SelectPosition(Channel2ComboBox, info.Input2);
    } else {
        for (TComboBox* list : {OperationComboBox, Channel1ComboBox, Channel2ComboBox}) list->SetItemIndex(-1);
    }
    ShowScaling(!isVirtual && !info.Flags.Contains(msexControlData));
    GainComboBox->SetEnabled(!isVirtual && !info.Flags.Contains(msexControlData) &&
                             !info.Flags.Contains(msexTANDRIXChannel));
    // Comes after the lists are filled, because it selects positions in them; FinishShow then
    // settles the range controls.
    SetupOperation();
    FinishShow();
}

void TEditChannelDlg::FormClose(TObject*, TCloseAction&) {
    // Any result but mrOk counts as giving up, whichever way the dialog was closed. The copy is
    // dropped afterwards, and the next show takes a fresh one.
    if (ModalResult() != mrOk && FShown && ChannelInformation) ChannelInformation->AssignAllButGain(*FShown);
    FShown.reset();
}

// A new position makes the stored name of the former input stale, so it is cleared; with nothing
// selected the name stays.
void TEditChannelDlg::ChannelChange(TComboBox* List, int32_t& Input, std::string& InputName) {
    if (!SelectedPosition(List, Input)) return;
    InputName.clear();
}

// Arranges the input area for the channel's operation. The range tests rely on the enumeration's
// order: xqvtSum to xqvtDivision take two inputs, xqvtAverage to xqvtFFT and xqvtInverse take one.
void TEditChannelDlg::SetupOperation() {
    TXqMSExChannelInformation& info = *ChannelInformation;
    TMathChannelArea& area = *InnerPanel;
    const int operation = info.Operation;
    area.ShowWindowList(operation == xqvtFFT);
    if (operation >= xqvtSum && operation <= xqvtDivision) {
        Channel2ComboBox->SetEnabled(true);
        SelectPosition(Channel1ComboBox, info.Input1);
        SelectPosition(Channel2ComboBox, info.Input2);
        area.ShowChannelLabels(true);
        area.FreeGroupsBut(-1);
    } else if ((operation >= xqvtAverage && operation <= xqvtFFT) || operation == xqvtInverse) {
        SelectPosition(Channel1ComboBox, info.Input1);
        Channel2ComboBox->SetEnabled(false);
        Channel2ComboBox->SetItemIndex(-1);
        area.ShowChannelLabels(true);
        area.FreeGroupsBut(-1);
    } else if (operation == xqvtTwoPoint) {
        area.ShowWindowList(false);
        area.ShowChannelLabels(false);
        // A group already there is left alone, so points typed into it are not overwritten by the
        // channel's; the xqvtPolyLin branch below refills its group each time.
        if (!area.TwoPointMask()) {
            TTwopointScalingMask* group = area.PlaceTwoPointMask();
            group->ShowPoints(info);
            SelectPosition(group->ChannelComboBox, info.Input1);
            group->Show();
            group->ChannelComboBox->SetFocus();
            group->Repaint();
        }
    } else if (operation == xqvtPolyLin) {
        area.ShowWindowList(false);
        area.ShowChannelLabels(false);
        TPolylinMask* group = area.PlacePolylinMask();
        group->ShowCoefficients(info.Coefficients);
        SelectPosition(group->ChannelComboBox, info.Input1);
        group->Show();
        group->ChannelComboBox->SetFocus();
    } else if (operation == xqvtDigitalSplit) {
        Channel1ComboBox->SetEnabled(true);
        Channel2ComboBox->SetEnabled(false);
        Channel2ComboBox->Clear();
        // Set before SetUpComboBox so that the refill can heed it. The second list then offers the
        // bits of the digital input instead of channels.
        area.DigitalInputOnly = true;
        area.SetUpComboBox(Channel1ComboBox);
        FillDigitalInputBits(Channel2ComboBox, MeasureSource, info.Input2);
    }
    HVKDialogBackGroundPanel1->Repaint();
}

void TEditChannelDlg::OperationChange(TObject*) {
    const int operation = OperationComboBox->ItemIndex();
    if (operation < 0) return;
    ChannelInformation->Operation = static_cast<_TXqVTOperation>(operation);
    // ChangeOperation has to leave a two-point group in place, since the next line uses it
    // unchecked; SetupOperation then finds that group and keeps its content.
    InnerPanel->ChangeOperation(operation, ChannelInformation, false);
    if (operation == xqvtTwoPoint) InnerPanel->TwoPointMask()->ChannelComboBox->SetFocus();
    SetupOperation();
}

void TEditChannelDlg::OkButtonClick(TObject*) {
    if (!ChannelInformation) {
        SetModalResult(mrCancel);
        return;
    }
    TXqMSExChannelInformation& info = *ChannelInformation;
    StoreChannel();
    if (info.Flags.Contains(msexVirtualChannel)) {
        info.OperationParam = WindowComboBox->ItemIndex();
        TTwopointScalingMask* twoPoint = TwoPointMask();
        TPolylinMask* polylin = PolylinMask();
        // The input comes from the list that was in use: the group's own for these two operations,
        // the shared lists for the others.
        if (info.Operation == xqvtTwoPoint) {
            if (twoPoint) SelectedPosition(twoPoint->ChannelComboBox, info.Input1);
        } else if (info.Operation == xqvtPolyLin) {
            if (polylin) SelectedPosition(polylin->ChannelComboBox, info.Input1);
        } else {
            SelectedPosition(Channel1ComboBox, info.Input1);
            SelectedPosition(Channel2ComboBox, info.Input2);
        }
        // Read before FreeGroupsBut(-1) below, after which the two pointers must not be used.
        if (twoPoint) twoPoint->StorePoints(info);
        if (polylin) polylin->StoreCoefficients(info.Coefficients);
        InnerPanel->FreeGroupsBut(-1);
    } else {
        StoreScaling();
    }
    SetModalResult(mrOk);
}

// Restores nothing itself; the channel's earlier state comes back in FormClose.
void TEditChannelDlg::CancelButtonClick(TObject*) { InnerPanel->FreeGroupsBut(xqvtPolyLin); }
