#include "framework/UEditChannelDlg.h"

#include "framework/UNewChannelDlg.h"
#include "framework/XqMeasData.h"
#include "framework/XqVirtualChannelTable.h"
#include "platform/core/classes.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/graphics.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKDialogBackGroundPanel.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/HVKTransparentPageControl.h"
#include "toolkit/UTDColorDialog.h"
#include "toolkit/WizardTopicDot.h"

TEditChannelDlg* EditChannelDlg = nullptr;

// TChannelPropertiesDlg

TChannelPropertiesDlg::TChannelPropertiesDlg(TComponent* AOwner, int Width, const std::string& ScaleCaption,
                                             const std::string& OffsetCaption)
    : TForm(AOwner) {
    SetFormStyle(fsStayOnTop);
    SetPosition(poMainFormCenter);
    SetBounds(Left(), Top(), Width, 400);

    HVKDialogBackGroundPanel1 = AddDialogFrame(this, "Edit channel properties");

    PageControl = New<THVKTransparentPageControl>(this);
    PageControl->SetName("PageControl");
    PageControl->SetParent(HVKDialogBackGroundPanel1);
    PageControl->SetAlign(alClient);
    PageControl->SetControlBorderStyle(cbsNone);
    PageControl->SetTabSheetControlBorderStyle(cbsNone);
    Page = PageControl->AddPage("Channel");
    Page->SetTabVisible(false);
    TWinControl* p = Page;

    HeadingLabel = MakeControl<TWizardTopicDotLabel>(this, p, "HeadingLabel", 8, 8, Width - 24, 17);
    HeadingLabel->SetAutoSize(false);
    HeadingLabel->SetTransparent(true);
    HeadingLabel->Font()->SetStyle({fsBold});

    OriginCaptionLabel = MakeLabel(this, p, "OriginCaptionLabel", 8, 38, "Channel origin:");
    OriginLabel = MakeLabel(this, p, "OriginLabel", 112, 38, "");
    BranchLabel = MakeLabel(this, p, "BranchLabel", 8, 62, "Channel branch:");
    BranchEdit = MakeControl<THVKSmartEdit>(this, p, "BranchEdit", 112, 58, 200, 21);
    BranchEdit->SetReadOnly(true);
    BranchEdit->SetEnabled(false);
    NameLabel = MakeLabel(this, p, "NameLabel", 8, 88, "Channel name:");
    NameEdit = MakeControl<THVKSmartEdit>(this, p, "NameEdit", 112, 84, 200, 21);
    UnitLabel = MakeLabel(this, p, "UnitLabel", 8, 114, "Unit:");
    UnitEdit = MakeControl<THVKSmartEdit>(this, p, "UnitEdit", 112, 110, 200, 21);
    ColorLabel = MakeLabel(this, p, "ColorLabel", 8, 140, "Line color:");
    ColorPanel = MakeControl<TPanel>(this, p, "ColorPanel", 112, 136, 200, 21);
    ColorPanel->SetCaption("Line color");
    ColorPanel->SetBevelOuter(bvLowered);
    ColorPanel->OnClick = [this](TObject* Sender) { ColorPanelClick(Sender); };

    AutoRangeCheckBox = MakeControl<THVKTransparentCheckBox>(this, p, "AutoRangeCheckBox", 8, 166, 200, 17);
    AutoRangeCheckBox->SetCaption("Automatic range");
    // The show runs the click's step itself once the page is filled.
    AutoRangeCheckBox->OnClick = [this](TObject*) {
        if (Visible()) CalculateRanges();
    };
    MinLabel = MakeLabel(this, p, "MinLabel", 8, 194, "Minimum range:");
    MinEdit = MakeFloatEdit(this, p, "MinEdit", 112, 190, 95);
    MaxLabel = MakeLabel(this, p, "MaxLabel", 8, 220, "Maximum range:");
    MaxEdit = MakeFloatEdit(this, p, "MaxEdit", 112, 216, 95);
    GainLabel = MakeLabel(this, p, "GainLabel", 8, 246, "Gain");
    GainComboBox = MakeControl<TComboBox>(this, p, "GainComboBox", 112, 242, 95, 21);
    GainComboBox->SetStyle(csDropDownList);
    GainComboBox->OnChange = [this](TObject*) { CalculateRanges(); };
    ScaleLabel = MakeLabel(this, p, "ScaleLabel", 8, 278, ScaleCaption);
    ScaleEdit = MakeFloatEdit(this, p, "ScaleEdit", 112, 274, 95);
    OffsetLabel = MakeLabel(this, p, "OffsetLabel", 8, 304, OffsetCaption);
    OffsetEdit = MakeFloatEdit(this, p, "OffsetEdit", 112, 300, 95);

    OkButton = MakeControl<THVKTransparentButton>(this, p, "OkButton", Width / 2 - 110, 336, 100, 25);
    OkButton->SetCaption("Ok");
    OkButton->SetDefault(true);
    CancelButton = MakeControl<THVKTransparentButton>(this, p, "CancelButton", Width / 2 + 10, 336, 100, 25);
    CancelButton->SetCaption("Cancel");
    CancelButton->SetCancel(true);
    CancelButton->SetModalResult(mrCancel);
}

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
        range = StringReplace(range, ".", std::string(1, FormatSettings.DecimalSeparator), rfReplaceAll);
        const int slash = Pos("/", range);
        MinEdit->SetText(Trim(Copy(range, 1, slash - 1)));
        MaxEdit->SetText(Trim(Copy(range, slash + 1, static_cast<int>(range.size()))));
        const double gain = StrToFloat(GainComboBox->Text());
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

void TChannelPropertiesDlg::ShowScaling(bool Visible) {
    const TXqMSExChannelInformation& info = *ChannelInformation;
    const double scale =
        info.ScaleX2 != info.ScaleX1 ? (info.ScaleY2 - info.ScaleY1) / (info.ScaleX2 - info.ScaleX1) : 1.0;
    ScaleEdit->SetText(FloatToStr(scale));
    OffsetEdit->SetText(FloatToStr(info.ScaleY2 - scale * info.ScaleX2));
    for (TControl* c : {static_cast<TControl*>(ScaleLabel), static_cast<TControl*>(ScaleEdit),
                        static_cast<TControl*>(OffsetLabel), static_cast<TControl*>(OffsetEdit)})
        c->SetVisible(Visible);
}

void TChannelPropertiesDlg::FinishShow() {
    CalculateRanges();
    CalculateRanges();
    PageControl->SetActivePageIndex(Page->PageIndex());
}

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
    if (!EditFloat(ScaleEdit, scale) || !EditFloat(OffsetEdit, offset)) return;
    info.ScaleX1 = 0.0;
    info.ScaleX2 = 1.0;
    info.ScaleY1 = offset;
    info.ScaleY2 = scale + offset;
    if (ScaleEdit->Visible()) info.Scale = scale;
    if (OffsetEdit->Visible()) info.Offset = offset;
}

void TChannelPropertiesDlg::ColorPanelClick(TObject*) {
    TColor color = ColorPanel->Color();
    if (TColorDialogForm::Execute(this, nullptr, color) == mrOk) ColorPanel->SetColor(color);
}

// TEditChannelDlg

TEditChannelDlg::TEditChannelDlg(TComponent* AOwner) : TChannelPropertiesDlg(AOwner, 600, "Scale:", "Offset:") {
    SetName("EditChannelDlg");
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
    OkButton->OnClick = [this](TObject* Sender) { OkButtonClick(Sender); };
    CancelButton->OnClick = [this](TObject* Sender) { CancelButtonClick(Sender); };

    TWinControl* p = Page;
    OperationLabel = MakeLabel(this, p, "OperationLabel", 330, 38, "Channel operation:");
    OperationComboBox = MakeControl<TComboBox>(this, p, "OperationComboBox", 330, 54, 230, 21);
    OperationComboBox->SetStyle(csDropDownList);
    OperationComboBox->OnChange = [this](TObject* Sender) { OperationChange(Sender); };
    InnerPanel = MakeControl<TMathChannelArea>(this, p, "InnerPanel", 322, 84, 260, 180);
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
    FShown = std::make_unique<TXqMSExChannelInformation>(info);
    WindowComboBox->Clear();
    for (const char* name : FFTWindowNames) WindowComboBox->Items()->Add(name);
    WindowComboBox->SetItemIndex(info.OperationParam);
    ShowChannel();
    InnerPanel->MeasureSource = MeasureSource;
    if (!KeepLists) {
        InnerPanel->SetUpComboBox(Channel1ComboBox);
        InnerPanel->SetUpComboBox(Channel2ComboBox);
        SetupOperationCombo();
    }
    const bool isVirtual = info.Flags.Contains(msexVirtualChannel);
    for (TComboBox* list : {OperationComboBox, Channel1ComboBox, Channel2ComboBox}) list->SetEnabled(isVirtual);
    if (isVirtual) {
        OperationComboBox->SetItemIndex(info.Operation);
        SelectPosition(Channel1ComboBox, info.Input1);
        SelectPosition(Channel2ComboBox, info.Input2);
    } else {
        for (TComboBox* list : {OperationComboBox, Channel1ComboBox, Channel2ComboBox}) list->SetItemIndex(-1);
    }
    ShowScaling(!isVirtual && !info.Flags.Contains(msexControlData));
    GainComboBox->SetEnabled(!isVirtual && !info.Flags.Contains(msexControlData) &&
                             !info.Flags.Contains(msexTANDRIXChannel));
    SetupOperation();
    FinishShow();
}

void TEditChannelDlg::FormClose(TObject*, TCloseAction&) {
    if (ModalResult() != mrOk && FShown && ChannelInformation) ChannelInformation->AssignAllButGain(*FShown);
    FShown.reset();
}

void TEditChannelDlg::ChannelChange(TComboBox* List, int32_t& Input, std::string& InputName) {
    if (!SelectedPosition(List, Input)) return;
    InputName.clear();
}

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
        if (info.Operation == xqvtTwoPoint) {
            if (twoPoint) SelectedPosition(twoPoint->ChannelComboBox, info.Input1);
        } else if (info.Operation == xqvtPolyLin) {
            if (polylin) SelectedPosition(polylin->ChannelComboBox, info.Input1);
        } else {
            SelectedPosition(Channel1ComboBox, info.Input1);
            SelectedPosition(Channel2ComboBox, info.Input2);
        }
        if (twoPoint) twoPoint->StorePoints(info);
        if (polylin) polylin->StoreCoefficients(info.Coefficients);
        InnerPanel->FreeGroupsBut(-1);
    } else {
        StoreScaling();
    }
    SetModalResult(mrOk);
}

void TEditChannelDlg::CancelButtonClick(TObject*) { InnerPanel->FreeGroupsBut(xqvtPolyLin); }
