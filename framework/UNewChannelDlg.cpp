/*
 * Lets the user describe a mathematical channel and writes the result into a description the
 * caller supplies. The caller sets the dialog's pointers first; the show then hands the measure
 * source to the inner area, fills the lists and applies the selected operation. A change of
 * operation goes to the area, which frees input groups no longer needed, refilters the lists and
 * places a group where the operation has one. Channel entries carry source positions, so a
 * filtered row still leads back to its channel. OK reads the inputs from the group that exists,
 * else from the two plain lists.
 */
#include "framework/UNewChannelDlg.h"

#include <algorithm>

#include "framework/XqMeasData.h"
#include "framework/XqMeasureSourceEx.h"
#include "framework/XqVirtualChannelTable.h"
#include "platform/core/classes.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/graphics.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/formresource.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKDialogBackGroundPanel.h"
#include "toolkit/HVKSmartComboBox.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/WizardTopicDot.h"

QV_FORM_RESOURCE(UNewChannelDlg);
QV_FORM_RESOURCE(UMathChannelArea);
QV_FORM_RESOURCE(UTwopointScalingMask);
QV_FORM_RESOURCE(UPolylinMask);

TCreateVirtChannelDlg* CreateVirtChannelDlg = nullptr;

// The row of a name in the window list is what OkButtonClick stores as OperationParam, so Hamming
// is stored as 2. A new order would give the stored numbers another meaning.
const char* const FFTWindowNames[4] = {"Rectangle", "Hanning", "Hamming", "Blackman"};

namespace {

// The object slot of a list entry holds a plain number cast to a pointer, so it must never be
// dereferenced or freed; SelectedPosition casts it back. Position 0 becomes a null pointer and is
// still a valid entry.
TObject* Carried(int32_t Position) { return reinterpret_cast<TObject*>(static_cast<intptr_t>(Position)); }

// The dialogs' form files create the area by name.
const bool MathChannelAreaRegistered = [] {
    RegisterClass(TMathChannelArea::StaticClass());
    return true;
}();

}  // namespace

Variant SourcePropertyValue(TXqMeasureSourceEx* Source, const std::string& Name) {
    Variant value = Null();
    TXqPropertyHandle handle = 0;
    if (Source && Source->GetPropertyHandle(Name, handle)) Source->GetPropertyValue(handle, value);
    return value;
}

bool SourceEnumItemText(TXqMeasureSourceEx* Source, const std::string& Name, std::string& Text) {
    Text.clear();
    TXqPropertyHandle handle = 0;
    if (!Source || !Source->GetPropertyHandle(Name, handle)) return false;
    Variant items;
    Variant value;
    if (!Source->GetEnumerationList(handle, items) || !VarIsArray(items)) return false;
    if (!Source->GetPropertyValue(handle, value) || !VarIsNumeric(value)) return false;
    const int64_t index = value.AsInt64();
    // The current value is an index into the item array and has to lie within that array's own
    // bounds: with bounds 0 to 3, a value of 4 returns false and leaves Text empty.
    if (index < VarArrayLowBound(items, 1) || index > VarArrayHighBound(items, 1)) return false;
    Text = VarToStr(VarArrayGet(items, {static_cast<int>(index)}));
    return true;
}

void FillChannelList(TComboBox* List, TXqMeasureSourceEx* Source, bool SingleValueOnly, bool DigitalInputOnly) {
    List->Clear();
    if (!Source) return;
    for (int i = 0; i < Source->GetChannelListCount(); ++i) {
        const TXqMSExChannelInformation* channel = Source->GetChannelList(i);
        // The single-value filter wins when both flags are set; the digital-input filter is then
        // not looked at.
        if (SingleValueOnly) {
            if (!channel->Flags.Contains(msexSingleValue)) continue;
        } else if (DigitalInputOnly && !channel->Flags.Contains(msexDIGINData)) {
            continue;
        }
        // The carried number is the position in the source, not the row: if only channels 2 and 5
        // pass the filter, rows 0 and 1 carry 2 and 5.
        List->Items()->AddObject(channel->Name, Carried(i));
    }
}

// Appends without clearing, so a caller that refills a list has to empty it first, as
// ChangeOperation does. When the property gives no value, the list and its selection stay
// untouched.
void FillDigitalInputBits(TComboBox* List, TXqMeasureSourceEx* Source, int Selected) {
    const Variant count = SourcePropertyValue(Source, "NrOfDigitalInputAD");
    if (VarIsNull(count) || VarIsEmpty(count)) return;
    const int bits = TruncClamp(count.AsDouble(), 0, MaxDigitalInputBits, 0);
    for (int bit = 0; bit < bits; ++bit) List->Items()->AddObject("Digital Input bit " + IntToStr(bit), Carried(bit));
    List->SetItemIndex(Selected);
}

// The row of a name doubles as the ordinal of its operation, because OperationChange and
// OkButtonClick use ItemIndex directly. The names therefore have to come in the order of
// _TXqVTOperation, and the rows must not be sorted or filtered.
void FillOperationList(TComboBox* List, const TXqVirtualChannelTable* Table) {
    List->Clear();
    if (Table) {
        const Variant& names = Table->OperationList();
        for (int i = VarArrayLowBound(names, 1); i <= VarArrayHighBound(names, 1); ++i)
            List->Items()->Add(VarToStr(VarArrayGet(names, {i})));
    }
    List->SetItemIndex(0);
}

void WidenDropDown(TComboBox* List, TCanvas* Canvas) {
    const int longest = LongestItemIndex(List->Items());
    // A negative index means there is no entry to measure, and the drop-down keeps its width.
    if (longest < 0) return;
    const int width = Canvas->TextWidth(List->Items()->Strings(longest));
    if (width > 0) List->SetDroppedWidth(width + 25);
}

// Position is written only on success, so the caller's earlier value survives when nothing is
// selected. In OkButtonClick this leaves Input1 or Input2 of the description as it was.
bool SelectedPosition(const TComboBox* List, int32_t& Position) {
    const int index = List->ItemIndex();
    if (index < 0 || index >= List->Items()->Count()) return false;
    Position = static_cast<int32_t>(reinterpret_cast<intptr_t>(List->Items()->Objects(index)));
    return true;
}

// Compares carried positions, not rows: in a list whose entries carry 2 and 5, position 5 selects
// row 1.
void SelectPosition(TComboBox* List, int32_t Position) {
    for (int i = 0; i < List->Items()->Count(); ++i) {
        if (List->Items()->Objects(i) == Carried(Position)) {
            List->SetItemIndex(i);
            return;
        }
    }
    List->SetItemIndex(-1);
}

// Value is left alone when the edit holds no number, so an unreadable Min or Max keeps the limit
// the description already had.
bool EditFloat(const THVKSmartEdit* Edit, double& Value) {
    Variant v;
    if (!Edit->GetValue(v)) return false;
    Value = v.AsDouble();
    return true;
}

double EditFloatOrZero(const THVKSmartEdit* Edit) {
    double value = 0.0;
    return EditFloat(Edit, value) ? value : 0.0;
}

// TTwopointScalingMask

TTwopointScalingMask::TTwopointScalingMask(TComponent* AOwner) : THVKTransparentGroupBox(AOwner) {
    // The group is its own child owner, so its controls are looked up in the group itself. That
    // lets both groups have a ChannelComboBox without a clash of names.
    LoadFormResource(this, UTwopointScalingMaskForm);
    BindFormField(this, ChannelLabel, "ChannelLabel");
    BindFormField(this, ChannelComboBox, "ChannelComboBox");
    BindFormField(this, OrigXLabel, "OrigXLabel");
    BindFormField(this, ScaleX1Edit, "ScaleX1Edit");
    BindFormField(this, OrigYLabel, "OrigYLabel");
    BindFormField(this, ScaleX2Edit, "ScaleX2Edit");
    BindFormField(this, ScaledXLabel, "ScaledXLabel");
    BindFormField(this, ScaleY1Edit, "ScaleY1Edit");
    BindFormField(this, ScaledYLabel, "ScaledYLabel");
    BindFormField(this, ScaleY2Edit, "ScaleY2Edit");
}

void TTwopointScalingMask::ShowPoints(const TXqMSExChannelInformation& Info) {
    ScaleX1Edit->SetText(FloatToStr(Info.ScaleX1));
    ScaleX2Edit->SetText(FloatToStr(Info.ScaleX2));
    ScaleY1Edit->SetText(FloatToStr(Info.ScaleY1));
    ScaleY2Edit->SetText(FloatToStr(Info.ScaleY2));
}

void TTwopointScalingMask::StorePoints(TXqMSExChannelInformation& Info) const {
    Info.ScaleX1 = EditFloatOrZero(ScaleX1Edit);
    Info.ScaleX2 = EditFloatOrZero(ScaleX2Edit);
    Info.ScaleY1 = EditFloatOrZero(ScaleY1Edit);
    Info.ScaleY2 = EditFloatOrZero(ScaleY2Edit);
}

// TPolylinMask

TPolylinMask::TPolylinMask(TComponent* AOwner) : THVKTransparentGroupBox(AOwner) {
    LoadFormResource(this, UPolylinMaskForm);
    BindFormField(this, ChannelLabel, "ChannelLabel");
    BindFormField(this, ChannelComboBox, "ChannelComboBox");
    for (size_t i = 0; i < 7; ++i) {
        // The form names its controls by coefficient, from P0Label and P0Edit to P6Label and
        // P6Edit; the names built here must match them.
        const std::string p = "P" + IntToStr(static_cast<int>(i));
        BindFormField(this, CoefficientLabels[i], p + "Label");
        BindFormField(this, CoefficientEdits[i], p + "Edit");
    }
}

void TPolylinMask::ShowCoefficients(const std::array<double, 7>& Coefficients) {
    for (size_t i = 0; i < 7; ++i) CoefficientEdits[i]->SetText(FloatToStr(Coefficients[i]));
}

void TPolylinMask::StoreCoefficients(std::array<double, 7>& Coefficients) const {
    for (size_t i = 0; i < 7; ++i) Coefficients[i] = EditFloatOrZero(CoefficientEdits[i]);
}

// TMathChannelArea

TMathChannelArea::TMathChannelArea(TComponent* AOwner) : TPanel(AOwner) {
    // Its controls belong to the dialog, as the dialog's own do.
    LoadFormResource(this, UMathChannelAreaForm);
    // The lookup goes to the child owner, not to the panel, so these names share one space with
    // the dialog's own controls and must differ from them.
    BindFormField(GetChildOwner(), Channel1Label, "Channel1Label");
    BindFormField(GetChildOwner(), Channel1ComboBox, "Channel1ComboBox");
    BindFormField(GetChildOwner(), Channel2Label, "Channel2Label");
    BindFormField(GetChildOwner(), Channel2ComboBox, "Channel2ComboBox");
    BindFormField(GetChildOwner(), WindowLabel, "WindowLabel");
    BindFormField(GetChildOwner(), WindowComboBox, "WindowComboBox");
}

void TMathChannelArea::SetUpComboBox(TComboBox* List) {
    // Source and filters are read at the moment of the fill, so they must be set before the call;
    // changing them later does not alter a list already filled.
    FillChannelList(List, MeasureSource, SingleValueOnly, DigitalInputOnly);
    List->SetItemIndex(0);
    // Measured on the dialog's canvas.
    if (auto* form = dynamic_cast<TCustomForm*>(Owner())) WidenDropDown(List, form->Canvas());
}

void TMathChannelArea::ShowWindowList(bool Value) {
    WindowComboBox->SetVisible(Value);
    WindowComboBox->SetEnabled(Value);
    WindowLabel->SetVisible(Value);
    WindowLabel->SetEnabled(Value);
}

void TMathChannelArea::ShowChannelLabels(bool Value) {
    Channel1Label->SetVisible(Value);
    Channel2Label->SetVisible(Value);
}

// Leaves at most the group of Operation alive and resets the other pointers, so a non-null
// TwoPointMask or PolylinMask tells which operation is current. OkButtonClick depends on that.
// Whatever was typed into a freed group is lost.
void TMathChannelArea::FreeGroupsBut(int Operation) {
    if (Operation != xqvtPolyLin) {
        delete FPolylinMask;
        FPolylinMask = nullptr;
    }
    if (Operation != xqvtTwoPoint) {
        delete FTwoPointMask;
        FTwoPointMask = nullptr;
    }
}

template <class TGroup>
TGroup* TMathChannelArea::PlaceGroup(TGroup*& Group) {
    // Group refers to the area's own field, so a new group is remembered there and a repeated call
    // reuses it without calling OnGroupCreated again. The group shares the area's owner but has
    // the area as parent, so it appears inside the area.
    if (!Group) {
        Group = New<TGroup>(Owner());
        // The callback runs before SetUpComboBox, so the list it receives has not been filled from
        // the source yet.
        if (OnGroupCreated) OnGroupCreated(Group->ChannelComboBox);
    }
    Group->SetParent(this);
    SetUpComboBox(Group->ChannelComboBox);
    return Group;
}

TTwopointScalingMask* TMathChannelArea::PlaceTwoPointMask() { return PlaceGroup(FTwoPointMask); }

TPolylinMask* TMathChannelArea::PlacePolylinMask() { return PlaceGroup(FPolylinMask); }

// The order matters: groups of other operations go first, then the filters are set, and the lists
// are filled last because SetUpComboBox reads the filters. DigitalInputOnly is reset up front, so
// that it stays on only for a digital split.
void TMathChannelArea::ChangeOperation(int Operation, const TXqMSExChannelInformation* Info, bool BitsEnabled) {
    DigitalInputOnly = false;
    FreeGroupsBut(Operation);
    Channel1ComboBox->SetEnabled(Operation != xqvtNone);
    // The second list is enabled only for ordinals below xqvtAverage other than xqvtNone, so this
    // test depends on the order of the enumeration. The digital split overrides it below.
    Channel2ComboBox->SetEnabled(Operation != xqvtNone && Operation < xqvtAverage);
    switch (Operation) {
        case xqvtDigitalSplit:
            // Must be off here, since FillChannelList would otherwise test for single values and
            // ignore the digital-input filter.
            SingleValueOnly = false;
            DigitalInputOnly = true;
            Channel1ComboBox->SetEnabled(true);
            SetUpComboBox(Channel1ComboBox);
            // FillDigitalInputBits appends, so the channels listed for the previous operation have
            // to go first.
            Channel2ComboBox->Clear();
            Channel2ComboBox->SetEnabled(BitsEnabled);
            // For a digital split Input2 holds a bit number. It can serve as the row because the
            // list was just emptied and bit N lands in row N; without Info, -1 selects nothing.
            FillDigitalInputBits(Channel2ComboBox, MeasureSource, Info ? Info->Input2 : -1);
            break;
        case xqvtTwoPoint:
            SingleValueOnly = false;
            ShowWindowList(false);
            ShowChannelLabels(false);
            PlaceTwoPointMask();
            if (Info) FTwoPointMask->ShowPoints(*Info);
            FTwoPointMask->Show();
            break;
        case xqvtPolyLin:
            SingleValueOnly = false;
            ShowWindowList(false);
            ShowChannelLabels(false);
            PlacePolylinMask();
            // The edits return to 0 on each choice of this operation and Info is not consulted, so
            // a caller with stored coefficients has to call ShowCoefficients after this method.
            for (THVKSmartEdit* edit : FPolylinMask->CoefficientEdits) edit->SetText("0");
            FPolylinMask->Show();
            break;
        default:
            ShowChannelLabels(true);
            SingleValueOnly = Operation == xqvtExtended;
            ShowWindowList(Operation == xqvtFFT);
            SetUpComboBox(Channel1ComboBox);
            SetUpComboBox(Channel2ComboBox);
            break;
    }
}

// TCreateVirtChannelDlg

TCreateVirtChannelDlg::TCreateVirtChannelDlg(TComponent* AOwner) : TForm(AOwner) {
    LoadFormResource(this, UNewChannelDlgForm);
    BindFormField(this, HVKDialogBackGroundPanel1, "HVKDialogBackGroundPanel1");
    BindFormField(this, HeadingLabel, "HeadingLabel");
    BindFormField(this, NameLabel, "NameLabel");
    BindFormField(this, NameEdit, "NameEdit");
    BindFormField(this, UnitLabel, "UnitLabel");
    BindFormField(this, UnitEdit, "UnitEdit");
    BindFormField(this, MinLabel, "MinLabel");
    BindFormField(this, MinEdit, "MinEdit");
    BindFormField(this, MaxLabel, "MaxLabel");
    BindFormField(this, MaxEdit, "MaxEdit");
    BindFormField(this, OperationLabel, "OperationLabel");
    BindFormField(this, OperationComboBox, "OperationComboBox");
    BindFormField(this, InnerPanel, "InnerPanel");
    BindFormField(this, OkButton, "OkButton");
    BindFormField(this, CancelButton, "CancelButton");
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    OperationComboBox->OnChange = [this](TObject* Sender) { OperationChange(Sender); };
    // Shortcuts to the area's lists. They can be taken only after InnerPanel is bound, and the
    // area has filled its own fields in its constructor by then.
    Channel1ComboBox = InnerPanel->Channel1ComboBox;
    Channel2ComboBox = InnerPanel->Channel2ComboBox;
    WindowComboBox = InnerPanel->WindowComboBox;
    OkButton->OnClick = [this](TObject* Sender) { OkButtonClick(Sender); };
}

TCreateVirtChannelDlg::~TCreateVirtChannelDlg() {
    // The global is cleared only while it points at this instance, so the end of one dialog does
    // not wipe the pointer to another.
    if (CreateVirtChannelDlg == this) CreateVirtChannelDlg = nullptr;
}

void TCreateVirtChannelDlg::SetUpComboBox(TComboBox* List) { InnerPanel->SetUpComboBox(List); }

void TCreateVirtChannelDlg::SetupOperationCombo() { FillOperationList(OperationComboBox, VirtualChannelTable); }

void TCreateVirtChannelDlg::FillComboWithDigitalInputChannels(TComboBox* List) {
    FillDigitalInputBits(List, MeasureSource, ChannelInformation ? ChannelInformation->Input2 : -1);
}

void TCreateVirtChannelDlg::SetMaxLenToCombo(TComboBox* List) { WidenDropDown(List, Canvas()); }

void TCreateVirtChannelDlg::FormShow(TObject*) {
    TakeFormFont(this, HVKDialogBackGroundPanel1);
    SetCaption("   Create a new mathematical channel");
    HeadingLabel->SetCaption("Create a new mathematical channel:");
    // The area fills lists from its own pointer, so it needs the source before the first
    // SetUpComboBox; otherwise a later show would still offer the channels of the earlier source.
    InnerPanel->MeasureSource = MeasureSource;
    // Emptied on each show because the names are added again below, and a second show would list
    // them twice.
    WindowComboBox->Clear();
    if (VirtualChannelTable) {
        // With 3 channels in the table the proposed name is "new channel 4".
        NameEdit->SetText("new channel " + IntToStr(VirtualChannelTable->GetChannelListCount() + 1));
        MinEdit->SetText("-10");
        MaxEdit->SetText("10");
        UnitEdit->SetText("Unit");
        SetUpComboBox(Channel1ComboBox);
        SetUpComboBox(Channel2ComboBox);
        SetupOperationCombo();
        for (const char* name : FFTWindowNames) WindowComboBox->Items()->Add(name);
        WindowComboBox->SetItemIndex(0);
        InnerPanel->ShowWindowList(false);
    }
    // Runs with or without a table, so that groups, filters and enabled states fit the selected
    // operation before the user touches the list.
    OperationChange(OperationComboBox);
}

void TCreateVirtChannelDlg::OperationChange(TObject*) {
    InnerPanel->ChangeOperation(OperationComboBox->ItemIndex(), ChannelInformation, true);
}

// The coefficients serve here as storage for settings of the source: 0 and 1 take the lower and
// upper end of the range, 2 the resolution in bits. They are written step by step, so an early
// return leaves the later ones at their earlier values.
void TCreateVirtChannelDlg::StoreDigitalSplit(TXqMSExChannelInformation& Info) {
    Info.OperationParam = SourcePropertyValue(MeasureSource, "Encoding").AsInteger();
    std::string range;
    if (!SourceEnumItemText(MeasureSource, "ChannelRange", range)) return;
    // For "-10/10" the slash is at 4: the 3 characters before it give -10 and the text from
    // position 5 gives 10. A part that is not a whole number falls back to -10 or 10.
    const int slash = Pos("/", range);
    int low = 0;
    int high = 0;
    Info.Coefficients[0] = TryStrToInt(Trim(Copy(range, 1, slash - 1)), low) ? low : -10;
    Info.Coefficients[1] = TryStrToInt(Trim(Copy(range, slash + 1, static_cast<int>(range.size()))), high) ? high : 10;
    std::string resolution;
    if (!SourceEnumItemText(MeasureSource, "Resolution", resolution)) return;
    // For "16 Bit" Pos gives 3, and the copied "16 " is trimmed to 16. A text without " Bit"
    // copies nothing and gives 0.
    Info.Coefficients[2] = StrToIntDef(Trim(Copy(resolution, 1, Pos(" Bit", resolution))), 0);
    SelectedPosition(Channel1ComboBox, Info.Input1);
    SelectedPosition(Channel2ComboBox, Info.Input2);
}

void TCreateVirtChannelDlg::OkButtonClick(TObject*) {
    // Without a description to fill, or with an empty first list, OK ends as a cancel before
    // anything is written, for example for a digital split on a source that has no digital-input
    // channels.
    if (!ChannelInformation || Channel1ComboBox->Items()->Count() == 0) {
        SetModalResult(mrCancel);
        return;
    }
    TXqMSExChannelInformation& info = *ChannelInformation;
    info.Name = NameEdit->Text();
    info.Unit = UnitEdit->Text();
    EditFloat(MinEdit, info.Min);
    EditFloat(MaxEdit, info.Max);
    const int operation = OperationComboBox->ItemIndex();
    // No selected row gives -1, which is not an operation; the description then keeps the one it
    // had.
    if (operation >= 0) info.Operation = static_cast<_TXqVTOperation>(operation);
    try {
        if (operation == xqvtDigitalSplit) StoreDigitalSplit(info);
        else info.OperationParam = WindowComboBox->ItemIndex();
    } catch (const Exception&) {
        // What the source does not give leaves the rest of its parameters as they were.
    }
    // The existing group tells the operation, and its own channel list and edits hold the input.
    // Both grouped operations read a single channel, hence the -1 in Input2.
    if (TTwopointScalingMask* twoPoint = TwoPointMask()) {
        SelectedPosition(twoPoint->ChannelComboBox, info.Input1);
        info.Input2 = -1;
        twoPoint->StorePoints(info);
    } else if (TPolylinMask* polylin = PolylinMask()) {
        SelectedPosition(polylin->ChannelComboBox, info.Input1);
        info.Input2 = -1;
        polylin->StoreCoefficients(info.Coefficients);
    } else {
        // A digital split comes here too, so its channel and bit are stored even when
        // StoreDigitalSplit returned early.
        SelectedPosition(Channel1ComboBox, info.Input1);
        SelectedPosition(Channel2ComboBox, info.Input2);
    }
    SetModalResult(mrOk);
}
