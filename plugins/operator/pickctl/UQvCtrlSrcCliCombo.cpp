/*
 * Shows the texts of an enumerated or Boolean property in a combo box and exchanges the selected
 * index with the connected targets. The first connection fills FItemTexts, and ShowItems copies
 * them to the combo box together with the index in FActiveComboItem. Changes in a target come in
 * through the DoOnEventlink methods; a pick goes out through ComboChange, which writes the targets
 * and then fires the event. FClosed, kept by the drop-down and close-up handlers, holds incoming
 * values back while the list is open.
 */
#include "plugins/operator/pickctl/UQvCtrlSrcCliCombo.h"

#include <algorithm>

#include "framework/UQvMSSink.h"
#include "platform/core/classes.h"
#include "platform/core/sysutils.h"
#include "platform/core/variant.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/graphics.h"
#include "platform/ui/messages.h"
#include "platform/ui/stdctrls.h"
#include "plugins/operator/QvOperatorPage.h"
#include "plugins/operator/pickctl/UFormWizardPropertyPageComboBox.h"

namespace {
const char* const rsComboDescription = "Control Combo";
const char* const rsValueChanged = "Value changed";
const char* const rsFalse = "False";
const char* const rsTrue = "True";
const char* const IconName = "TQvCtrlSrcCliCombo";

// The list's frame narrower than this has no room for a scroll bar counted in it.
constexpr int MinScrollFrame = 10;
constexpr int ScrollBarAllowance = 20;

// Our own icon: a field with its drop-down button.
void DrawComboSign(TCanvas* c, int X, int Y, int Size) {
    // With Y 0 and Size 32 the field runs from 10 to 21, and the button is an 11 pixel square at
    // its right end.
    const int top = Y + Size / 3;
    const int bottom = Y + Size * 2 / 3;
    c->Pen()->SetColor(clGray);
    c->Brush()->SetColor(clWindow);
    c->Rectangle(X, top, X + Size, bottom);
    const int button = X + Size - (bottom - top);
    c->Brush()->SetColor(clBtnFace);
    c->Rectangle(button, top, X + Size, bottom);
    c->Pen()->SetColor(clBlack);
    c->Brush()->SetColor(clBlack);
    const int cx = (button + X + Size) / 2;
    const int cy = (top + bottom) / 2;
    const TPoint arrow[] = {{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}};
    c->Polygon(arrow, 3);
}

// The lambda runs during static initialisation, so loading the library is enough to register its
// resources and the panel class.
const bool registered = [] {
    QvRegisterLibraryResources(PickctlResources(), "Controlling", IconName, "", "", clNavy, DrawComboSign);
    RegisterQvPanels<TQvCtrlSrcCliCombo>();
    return true;
}();

bool IsBoolean(uint32_t VarType) { return VarType == xqvtBoolean; }
}  // namespace

TResourceModule PickctlResources() {
    // Built on the first call, which lets the registration above use it during static
    // initialisation.
    static const TResourceModule module = ResourceModule("Pickctl");
    return module;
}

TQvCtrlSrcCliCombo::TQvCtrlSrcCliCombo(TComponent* AOwner) : TQvSourceControlClient(AOwner) {
    SetVersion("2001.1");
    FCombo = New<TComboBox>(this);
    // The height of 40 is provisional: once the combo box has its style and setup, the panel takes
    // the box's own height plus 22.
    SetBounds(Left(), Top(), 110, 40);
    QvBindDesignDoubleClick(this, FCombo);
    QvSetupInnerControl(this, FCombo);
    FCombo->SetStyle(csDropDownList);
    FCombo->OnChange = [this](TObject* Sender) { ComboChange(Sender); };
    FCombo->OnDropDown = [this](TObject* Sender) { ComboDropDown(Sender); };
    FCombo->OnCloseUp = [this](TObject* Sender) { ComboCloseUp(Sender); };
    SetBounds(Left(), Top(), Width(), FCombo->Height() + 22);
    SetWindowMinSize(TPoint{50, FCombo->Height() + 22});
    FItemTexts = std::make_unique<TStringList>();
    ShowActualValue = true;
    UseActiveValue = false;
    UsePassiveValue = false;
    // Handle 0 is the one ComboChange passes to EventFire; the two must stay equal.
    EventAdd(0, xqecUserEvent, "ValueChanged", rsValueChanged);
}

TQvCtrlSrcCliCombo::~TQvCtrlSrcCliCombo() {
    // The combo box goes with the panel base; closing its list then must not reach this panel.
    FCombo->OnChange = nullptr;
    FCombo->OnDropDown = nullptr;
    FCombo->OnCloseUp = nullptr;
}

std::string TQvCtrlSrcCliCombo::GetDescription(TClass) { return rsComboDescription; }

bool TQvCtrlSrcCliCombo::GetClassIcon(TClass, TBitmap*& Bitmap) {
    return QvOperatorClassIcon(PickctlResources(), IconName, Bitmap);
}

std::string TQvCtrlSrcCliCombo::GetDependencies(TClass Self) {
    return "Pickctl.bpl," + TQvSourceControlClient::GetDependencies(Self);
}

void TQvCtrlSrcCliCombo::CallSetup() { QvOpenPropertyPage(this, New<TFormWizardPropertyPageComboBox>(this), true); }

TStrings* TQvCtrlSrcCliCombo::ItemTexts() const { return FItemTexts.get(); }

// The index is stored as well as selected, so one set while the list is still empty is not lost:
// ShowItems selects it again when the texts arrive. Nothing is written to the targets here.
void TQvCtrlSrcCliCombo::SetActiveComboItem(int Value) {
    FActiveComboItem = Value;
    FCombo->SetItemIndex(Value);
}

TFont* TQvCtrlSrcCliCombo::ComboFont() const { return FCombo->Font(); }

void TQvCtrlSrcCliCombo::SetComboFont(const TFont* Value) { FCombo->Font()->Assign(Value); }

// ---------------------------------------------------------------------------------------------
// Connections and their item texts

void TQvCtrlSrcCliCombo::EnumerationTexts(TQvControlSourcePropListItem* Item, TStrings* Texts) {
    Variant list;
    if (Item->Target) Item->Target->GetEnumerationList(Item->PropertyHandle, list);
    OleVariantToStringList(list, Texts);
}

// The order False, True matters: it makes the indexes 0 and 1 equal to the values they stand for.
void TQvCtrlSrcCliCombo::FillItemTexts(TQvControlSourcePropListItem* Item, uint32_t VarType, TStrings* Texts) {
    if (!IsBoolean(VarType)) {
        EnumerationTexts(Item, Texts);
        return;
    }
    Texts->Clear();
    Texts->Add(rsFalse);
    Texts->Add(rsTrue);
}

void TQvCtrlSrcCliCombo::ShowItems() {
    // Items go in before the selection, because an index can only select an item that is already
    // in the list.
    FCombo->Items()->Assign(*FItemTexts);
    FCombo->SetItemIndex(FActiveComboItem);
}

// Answers whether a property may be connected. With no connection yet it also adopts the
// candidate's texts and current value, so the query itself changes what the combo box shows.
// Without an Item the type alone decides.
bool TQvCtrlSrcCliCombo::CanClientHandle(TQvControlSourcePropListItem* Item, uint32_t VarType, const std::string&) {
    if (VarType != xqvtEnumeration && !IsBoolean(VarType)) return false;
    if (!Item) return true;
    if (Item->FDataType != 0) return false;
    if (ConnectionCount() == 0) {
        FillItemTexts(Item, VarType, FItemTexts.get());
        // A Boolean true becomes 1, the index of "True". An enumeration's value is the index
        // itself, so 2 among Manual, Auto and Remote selects Remote.
        FActiveComboItem = IsBoolean(VarType) ? (QvVarAsBoolean(Item->CurrentValue) ? 1 : 0)
                                              : QvVarAsInteger(Item->CurrentValue);
        ShowItems();
        return true;
    }
    // Filled apart from FItemTexts, so a refused candidate leaves the offered texts as they were.
    TStringList candidate;
    FillItemTexts(Item, VarType, &candidate);
    return candidate.Equals(*FItemTexts);
}

bool TQvCtrlSrcCliCombo::CanClientAdd(TQvControlSourcePropListItem*, uint32_t, const std::string&) { return true; }

void TQvCtrlSrcCliCombo::InitControlConnection() {
    if (ConnectionCount() == 0) {
        FCombo->Clear();
        return;
    }
    TQvControlSourcePropListItem* first = Connection(0);
    // The check also resolves the connection from its names, so PropertyVarType may be read only
    // after it. If it fails, the list stays as it is.
    if (!CheckPropertyConnnectionNoEventLink(first)) return;
    FillItemTexts(first, first->PropertyVarType, FItemTexts.get());
    ShowItems();
}

void TQvCtrlSrcCliCombo::InitContol() {
    TQvSourceControlClient::InitContol();
    ShowItems();
}

// A project stores the index and the connections but not the texts, so the list has to be rebuilt
// from the first target after loading.
void TQvCtrlSrcCliCombo::LoadFinished() {
    TQvSourceControlClient::LoadFinished();
    InitControlConnection();
}

void TQvCtrlSrcCliCombo::InitializeAfterPaste() {
    TQvSourceControlClient::InitializeAfterPaste();
    InitControlConnection();
}

void TQvCtrlSrcCliCombo::PanelAddCompleted() {
    TQvSourceControlClient::PanelAddCompleted();
    InitControlConnection();
}

// ---------------------------------------------------------------------------------------------
// What the targets tell

void TQvCtrlSrcCliCombo::DoOnEventlinkValueUpdated(TObject* Sender, uint32_t Handle) {
    // The base hears of the value even while the list is open; only the selection is held back.
    TQvSourceControlClient::DoOnEventlinkValueUpdated(Sender, Handle);
    // An open list is not changed under the operator.
    if (!FClosed) return;
    try {
        TQvControlSourcePropListItem* item = ConnectionOfLink(Sender);
        if (!item || !item->Target || Handle != item->PropertyHandle) return;
        if (IsBoolean(item->PropertyVarType)) {
            FActiveComboItem = item->CurrentValue.AsBoolean() ? 1 : 0;
            FCombo->SetItemIndex(FActiveComboItem);
        } else {
            // Converted before anything is assigned: a value that is no number throws here, and
            // the selection and FActiveComboItem both keep their old index.
            const int index = item->CurrentValue.AsInteger();
            FCombo->SetItemIndex(index);
            FActiveComboItem = index;
        }
    } catch (const Exception&) {
    }
}

void TQvCtrlSrcCliCombo::DoOnEventlinkPropertyChanged(TObject* Sender) {
    // Taken before the client base may drop the connection, and its link (the sender) with it.
    TQvControlSourcePropListItem* item = ConnectionOfLink(Sender);
    TQvSourceControlClient::DoOnEventlinkPropertyChanged(Sender);
    if (ConnectionCount() == 0) {
        FCombo->Clear();
        return;
    }
    // The pointer is looked up in the list before it is used, since the base may have dropped the
    // connection in the call above.
    if (!item || ConnectionList()->IndexOf(item) < 0 || !CheckPropertyConnnection(item)) return;
    EnumerationTexts(item, FItemTexts.get());
    // Here the target is asked first even for a Boolean; the fixed texts serve only when it lists
    // none.
    if (IsBoolean(item->PropertyVarType) && FItemTexts->Count() == 0) {
        FItemTexts->Add(rsFalse);
        FItemTexts->Add(rsTrue);
    }
    ShowItems();
}

void TQvCtrlSrcCliCombo::DoOnEventlinkSourceDestroied(TObject* Sender) {
    TQvSourceControlClient::DoOnEventlinkSourceDestroied(Sender);
    // While other connections remain the texts stay, since those offer the same ones.
    if (ConnectionCount() == 0) FCombo->Clear();
}

// ---------------------------------------------------------------------------------------------
// The operator

void TQvCtrlSrcCliCombo::ComboChange(TObject*) {
    FActiveComboItem = FCombo->ItemIndex();
    for (int i = 0; i < ConnectionCount(); ++i) {
        TQvControlSourcePropListItem* c = Connection(i);
        // A connection that does not resolve is passed over and the loop goes on, so one missing
        // target does not keep the pick from the others.
        if (!CheckPropertyConnnection(c)) continue;
        // The cast fixes the Variant's type to a 32-bit integer; a Boolean target too is sent 0 or
        // 1.
        c->FActiveValue = static_cast<int32_t>(FActiveComboItem);
        c->Target->SetPropertyValue(this, c->PropertyHandle, c->FActiveValue);
    }
    // Fired once after the loop, whatever the number of connections, so a listener finds the
    // targets already written.
    EventFire(0, xqecUserEvent, "");
}

// For a text width of 100 a scrolling list gets 120 with a frame of 2 and 117 with a frame of 17.
// A width of 0 stays 0.
int TQvCtrlSrcCliCombo::DropDownWidth(int TextWidth, bool ListScrolls, int ListFrameWidth) {
    if (TextWidth <= 0 || !ListScrolls) return TextWidth;
    return TextWidth + (ListFrameWidth < MinScrollFrame ? ScrollBarAllowance : ListFrameWidth);
}

void TQvCtrlSrcCliCombo::SetDropDownWidth() {
    TStrings* items = FCombo->Items();
    std::string longest;
    size_t most = 0;
    for (int i = 0; i < items->Count(); ++i) {
        const std::string text = items->Strings(i);
        // Characters are counted, not UTF-8 bytes, so accented letters do not make a text seem
        // longer. Among equally long texts the first is kept.
        const size_t chars = Utf8CharCount(text);
        if (chars > most) {
            most = chars;
            longest = text;
        }
    }
    const int textWidth = ScreenTextExtent(FCombo->Font(), longest).cx + ScreenTextExtent(FCombo->Font(), "0").cx;
    TWinControl* list = FCombo->ListWindow();
    const int width = DropDownWidth(textWidth, items->Count() > FCombo->DropDownCount, list->Width() - list->ClientWidth());
    FCombo->Perform(CB_SETDROPPEDWIDTH, static_cast<WPARAM>(width), 0);
}

void TQvCtrlSrcCliCombo::ComboDropDown(TObject*) {
    // Measured at each opening, so the width follows changes of the items and of the font.
    SetDropDownWidth();
    FClosed = false;
}

// Only the flag changes: a value that came while the list was open is shown when its target next
// reports one.
void TQvCtrlSrcCliCombo::ComboCloseUp(TObject*) { FClosed = true; }

void TQvCtrlSrcCliCombo::Paint() {
    TCanvas* c = Canvas();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(DesignMode() ? clBtnShadow : Color());
    // Filled before the base paints, so that whatever the base draws lies on top.
    c->FillRect(ClientRect());
    TQvSourceControlClient::Paint();
}
