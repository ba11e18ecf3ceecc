#include "framework/UQvPropConnectionEditor.h"

#include "framework/UQvMSSink.h"
#include "framework/UQvSourceControlClient.h"
#include "platform/core/sysutils.h"
#include "platform/core/variant.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/formresource.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/treeview.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/HVKTransparentControl.h"
#include "toolkit/UTDColorDialog.h"

namespace {

const char* const ColorUnit = "TColor";

Variant& RowValue(TQvControlSourcePropListItem& Item, TQvPropConnectionEditor::TValueRow Row) {
    switch (Row) {
        case TQvPropConnectionEditor::vrActual: return Item.CurrentValue;
        case TQvPropConnectionEditor::vrActive: return Item.FActiveValue;
        case TQvPropConnectionEditor::vrPassive: break;
    }
    return Item.FPassiveValue;
}

constexpr TQvPropConnectionEditor::TValueRow Rows[] = {TQvPropConnectionEditor::vrActual,
                                                       TQvPropConnectionEditor::vrActive,
                                                       TQvPropConnectionEditor::vrPassive};

// A value as its edit shows it: integers in decimal, floats in the platform's form, else its text.
std::string EditText(const Variant& Value, TSmartEditInputKind Kind) {
    try {
        if (Kind == SmartEditInt) return IntToStr(Value.AsInteger());
        if (Kind == SmartEditFloat) return FloatToStr(Value.AsDouble());
    } catch (const Exception&) {
    }
    return QvVarAsText(Value);
}

// The item index a value selects; none for a value that is no number.
int ItemIndexOf(const Variant& Value) {
    try {
        return Value.AsInteger();
    } catch (const Exception&) {
        return -1;
    }
}

TQvControlSourcePropListItem* NewCandidate(const TXqControlSource& Panel) {
    auto* item = New<TQvControlSourcePropListItem>();
    item->FPanelName = Panel.Name();
    item->PanelDescription = Panel.ObjectDescription();
    return item;
}

}  // namespace

TQvPropConnectionEditor::TQvPropConnectionEditor() : FAvailableList(std::make_unique<TObjectList>(true)) {}

TQvPropConnectionEditor::~TQvPropConnectionEditor() = default;

THVKSmartEdit* TQvPropConnectionEditor::ValueEdit(TValueRow Row) const {
    THVKSmartEdit* const edits[] = {ActualValueSmartEdit, ActiveValueSmartEdit, PassiveValueSmartEdit};
    return edits[Row];
}

TPanel* TQvPropConnectionEditor::ValuePanel(TValueRow Row) const {
    TPanel* const panels[] = {ActualValuePanel, ActiveValuePanel, PassiveValuePanel};
    return panels[Row];
}

TComboBox* TQvPropConnectionEditor::ValueComboBox(TValueRow Row) const {
    TComboBox* const combos[] = {ActualValueComboBox, ActiveValueComboBox, PassiveValueComboBox};
    return combos[Row];
}

TLabel* TQvPropConnectionEditor::ValueLabel(TValueRow Row) const {
    TLabel* const labels[] = {ActualValueLabel, ActiveValueLabel, PassiveValueLabel};
    return labels[Row];
}

TQvControlSourcePropListItem* TQvPropConnectionEditor::ItemOf(const TTreeNode* Node) {
    return Node ? reinterpret_cast<TQvControlSourcePropListItem*>(Node->Data()) : nullptr;
}

void TQvPropConnectionEditor::BindControls(TComponent* Owner) {
    auto button = [&](TButton*& b, const char* name, void (TQvPropConnectionEditor::*click)(TObject*)) {
        BindFormField(Owner, b, name);
        b->OnClick = [this, click](TObject* Sender) { (this->*click)(Sender); };
    };
    BindFormField(Owner, AvaiblePropTreeView, "AvaiblePropTreeView");
    button(AddPropToActiveListButton, "AddPropToActiveListButton", &TQvPropConnectionEditor::AddPropToActiveListButtonClick);
    button(RemovePropFromActiveListButton, "RemovePropFromActiveListButton",
           &TQvPropConnectionEditor::RemovePropFromActiveListButtonClick);
    BindFormField(Owner, SelectedPropTreeView, "SelectedPropTreeView");
    SelectedPropTreeView->OnClick = [this](TObject* Sender) { SelectedPropTreeViewClick(Sender); };
    button(ItemUpButton, "ItemUpButton", &TQvPropConnectionEditor::ItemUpButtonClick);
    button(ItemDownButton, "ItemDownButton", &TQvPropConnectionEditor::ItemDownButtonClick);

    const char* const rowNames[] = {"Actual", "Active", "Passive"};
    TLabel** labels[] = {&ActualValueLabel, &ActiveValueLabel, &PassiveValueLabel};
    THVKSmartEdit** edits[] = {&ActualValueSmartEdit, &ActiveValueSmartEdit, &PassiveValueSmartEdit};
    TPanel** panels[] = {&ActualValuePanel, &ActiveValuePanel, &PassiveValuePanel};
    TComboBox** combos[] = {&ActualValueComboBox, &ActiveValueComboBox, &PassiveValueComboBox};
    for (TValueRow row : Rows) {
        const std::string name = std::string(rowNames[row]) + "Value";
        BindFormField(Owner, *labels[row], name + "Label");
        BindFormField(Owner, *edits[row], name + "SmartEdit");
        (*edits[row])->OnExit = [this, row](TObject*) { ValueSmartEditExit(row); };
        BindFormField(Owner, *panels[row], name + "Panel");
        // The actual value is shown, never edited.
        if (row != vrActual) (*panels[row])->OnClick = [this, row](TObject*) { ValuePanelClick(row); };
        BindFormField(Owner, *combos[row], name + "ComboBox");
        (*combos[row])->OnChange = [this, row](TObject*) { ValueComboBoxChange(row); };
    }
}

void TQvPropConnectionEditor::SetEditorClient(TQvSourceControlClient* Client) {
    FClient = Client;
    FEditedConnection = nullptr;
}

void TQvPropConnectionEditor::ClientFreed() {
    FClient = nullptr;
    FEditedConnection = nullptr;
    // The selected tree's nodes carry the client's connections.
    if (SelectedPropTreeView) SelectedPropTreeView->Items()->Clear();
    if (AvaiblePropTreeView) AvaiblePropTreeView->Items()->Clear();
    FAvailableList->Clear();
}

std::string TQvPropConnectionEditor::ClientDescription() const {
    if (!FClient) return "";
    const TQvMSSinkClass cls = FindQvMSSinkClass(FClient->ClassType());
    return cls.Assigned() ? cls.GetDescription() : "";
}

// ---------------------------------------------------------------------------------------------
// The available list and the trees

void TQvPropConnectionEditor::BuildAvailableList() {
    FAvailableList->Clear();
    if (!FClient || !FClient->Owner()) return;
    if (!FClient->GetControlSourceCapabilities().Contains(xqcscSupportsProperties)) return;
    TComponent* owner = FClient->Owner();
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        auto* panel = dynamic_cast<TXqControlSource*>(owner->Components(i));
        if (!panel || !panel->GetControlSourceCapabilities().Contains(xqcscSupportsProperties)) continue;
        if (FClient->PanelLevelMode) {
            std::unique_ptr<TQvControlSourcePropListItem> candidate(NewCandidate(*panel));
            if (FClient->CanClientHandle(candidate.get(), 0, "")) FAvailableList->Add(candidate.release());
            continue;
        }
        Variant list;
        panel->GetPropertyList(list);
        TStringList names;
        OleVariantToStringList(list, &names);
        for (int n = 0; n < names.Count(); ++n) {
            std::unique_ptr<TQvControlSourcePropListItem> candidate(NewCandidate(*panel));
            panel->GetDescriptionFromName(names[n], candidate->PropertyDescription);
            // The name itself, not the one found back from the description: two properties may
            // share a description.
            candidate->FPropertyName = names[n];
            candidate->CurrentValue = Variant(0);
            candidate->FActiveValue = Variant(0);
            candidate->FPassiveValue = Variant(0);
            if (!FClient->CheckPropertyConnnectionNoEventLink(candidate.get())) continue;
            TQvControlSourcePropListItem* asked = FilterWithCandidates() ? candidate.get() : nullptr;
            if (FClient->CanClientHandle(asked, candidate->PropertyVarType, candidate->UnitText)) {
                FAvailableList->Add(candidate.release());
            }
        }
    }
    FAvailableList->Sort(&TQvSourceControlClient::SortFunc_ControlSourcePropList);
}

void TQvPropConnectionEditor::FillTree(TTreeView* Tree, TObjectList* List, const TQvControlSourcePropListItem* Select) {
    TTreeNodes* nodes = Tree->Items();
    nodes->BeginUpdate();
    nodes->Clear();
    TTreeNode* selected = nullptr;
    if (FClient) {
        const bool panelLevel = FClient->PanelLevelMode;
        TTreeNode* panelNode = nullptr;
        std::string panelName;
        for (int i = 0; i < List->Count(); ++i) {
            auto* item = static_cast<TQvControlSourcePropListItem*>(List->Items(i));
            TTreeNode* node = nullptr;
            if (!panelNode || item->FPanelName != panelName) {
                FClient->CheckPropertyConnnectionNoEventLink(item);
                panelName = item->FPanelName;
                panelNode = nodes->AddChildObject(nullptr, item->PanelDescription,
                                                  panelLevel ? reinterpret_cast<intptr_t>(item) : 0);
                if (panelLevel) node = panelNode;
            }
            if (!panelLevel) {
                if (auto* target = dynamic_cast<TXqControlSource*>(FClient->GetPanelByName(item->FPanelName))) {
                    std::string description;
                    if (target->GetDescriptionFromName(item->FPropertyName, description)) {
                        item->PropertyDescription = description;
                    }
                }
                node = nodes->AddChildObject(panelNode, item->PropertyDescription, reinterpret_cast<intptr_t>(item));
            }
            if (Select && node && !selected && item->FPanelName == Select->FPanelName &&
                (panelLevel || item->FPropertyName == Select->FPropertyName)) {
                selected = node;
            }
        }
    }
    if (Tree == SelectedPropTreeView) Tree->FullExpand();
    nodes->EndUpdate();
    if (!selected) return;
    // A selected entry is shown, as a selection always is.
    if (TTreeNode* parent = selected->Parent()) parent->Expand(false);
    Tree->SetSelected(selected);
    if (Tree == SelectedPropTreeView) SelectedPropTreeViewClick(Tree);
}

void TQvPropConnectionEditor::FillAvailableTree(const TQvControlSourcePropListItem* Select) {
    FillTree(AvaiblePropTreeView, FAvailableList.get(), Select);
}

void TQvPropConnectionEditor::FillSelectedTree(const TQvControlSourcePropListItem* Select) {
    if (!FClient) {
        SelectedPropTreeView->Items()->Clear();
        return;
    }
    FillTree(SelectedPropTreeView, FClient->ConnectionList(), Select);
}

void TQvPropConnectionEditor::RebuildAvailable(const TQvControlSourcePropListItem* Select) {
    // The tree's nodes carry the candidates that go now.
    AvaiblePropTreeView->Items()->Clear();
    BuildAvailableList();
    FillAvailableTree(Select);
}

TQvControlSourcePropListItem* TQvPropConnectionEditor::SelectedConnection() const {
    return ItemOf(SelectedPropTreeView->Selected());
}

// ---------------------------------------------------------------------------------------------
// Adding, removing, moving

void TQvPropConnectionEditor::AddPropToActiveListButtonClick(TObject*) {
    TQvControlSourcePropListItem* available = ItemOf(AvaiblePropTreeView->Selected());
    if (!FClient || !available) return;
    std::unique_ptr<TQvControlSourcePropListItem> item(New<TQvControlSourcePropListItem>());
    item->FPanelName = available->FPanelName;
    item->PanelDescription = available->PanelDescription;
    item->FPropertyName = available->FPropertyName;
    item->PropertyDescription = available->PropertyDescription;
    item->FDataType = available->FDataType;
    bool accepted;
    if (FClient->PanelLevelMode) {
        accepted = FClient->CanClientAdd(available, 0, "");
    } else {
        accepted = FClient->CheckPropertyConnnectionNoEventLink(available) &&
                   FClient->CanClientHandle(available, available->PropertyVarType, available->UnitText);
    }
    if (!accepted) return;
    FClient->SetupPropertyConnnection(item.get());
    TQvControlSourcePropListItem* added = item.release();
    FClient->AddConnection(added);
    if (FClient->ConnectionCount() == 1) {
        FClient->CheckPropertyConnnectionNoEventLink(added);
        FFirstConnection = true;
        RebuildAvailable(added);
        FFirstConnection = false;
    }
    FillSelectedTree(added);
}

void TQvPropConnectionEditor::RemovePropFromActiveListButtonClick(TObject*) {
    TQvControlSourcePropListItem* item = SelectedConnection();
    if (!FClient || !item) return;
    if (FEditedConnection == item) FEditedConnection = nullptr;
    // The tree's nodes carry the item that goes now.
    SelectedPropTreeView->Items()->Clear();
    if (FClient->ConnectionCount() == 1 && FClient->Connection(0) == item) {
        FFirstConnection = FirstConnectionAfterRemovingTheLast();
        FClient->RemoveConnection(item);
        RebuildAvailable(nullptr);
    } else {
        FClient->RemoveConnection(item);
    }
    FillSelectedTree(nullptr);
    HideAllValueControls();
    ValueControlsHiddenAfterChange();
}

void TQvPropConnectionEditor::MoveSelectedConnection(int Delta) {
    TQvControlSourcePropListItem* item = SelectedConnection();
    if (!FClient || !item) return;
    TObjectList* list = FClient->ConnectionList();
    const int from = list->IndexOf(item);
    const int to = from + Delta;
    if (from < 0 || to < 0 || to >= list->Count()) return;
    list->Move(from, to);
    FillSelectedTree(KeepsMovedConnectionSelected() ? item : nullptr);
    HideAllValueControls();
    ValueControlsHiddenAfterChange();
}

void TQvPropConnectionEditor::ItemUpButtonClick(TObject*) { MoveSelectedConnection(-1); }

void TQvPropConnectionEditor::ItemDownButtonClick(TObject*) { MoveSelectedConnection(1); }

// ---------------------------------------------------------------------------------------------
// The value editors

void TQvPropConnectionEditor::HideAllValueControls() {
    for (TValueRow row : Rows) {
        ValueEdit(row)->Hide();
        ValuePanel(row)->Hide();
        ValueComboBox(row)->Hide();
    }
}

TQvPropConnectionEditor::TValueKind TQvPropConnectionEditor::KindOf(uint16_t VarType, const std::string& Units) const {
    switch (VarType) {
        case xqvtInteger: return Units == ColorUnit ? vkColor : vkInteger;
        case xqvtString: return vkText;
        case xqvtDouble:
        case xqvtSingle: return vkFloat;
        case xqvtEnumeration: return OffersEnumerationEditors(Units) ? vkEnumeration : vkNone;
        case xqvtBoolean: return vkBoolean;
        default: return vkNone;
    }
}

bool TQvPropConnectionEditor::RowShown(TValueRow Row) const {
    switch (Row) {
        case vrActual: return FClient->ShowActualValue;
        case vrActive: return FClient->UseActiveValue;
        case vrPassive: break;
    }
    return FClient->UsePassiveValue;
}

void TQvPropConnectionEditor::SelectedPropTreeViewClick(TObject*) {
    TQvControlSourcePropListItem* item = SelectedConnection();
    if (!FClient || !item || item->FDataType != 0) {
        FEditedConnection = nullptr;
        HideAllValueControls();
        return;
    }
    // Target, handle, type, unit and the current value, read again from the target.
    if (!FClient->CheckPropertyConnnectionNoEventLink(item)) {
        FEditedConnection = nullptr;
        HideAllValueControls();
        return;
    }
    FEditedConnection = item;
    HideAllValueControls();
    const TValueKind kind = KindOf(item->PropertyVarType, item->UnitText);
    if (kind == vkNone || !FClient->CanClientHandle(item, item->PropertyVarType, item->UnitText)) return;
    ShowValueEditors(*item, kind);
}

void TQvPropConnectionEditor::ShowValueEditors(TQvControlSourcePropListItem& Item, TValueKind Kind) {
    switch (Kind) {
        case vkInteger:
        case vkText:
        case vkFloat: {
            const TSmartEditInputKind input = Kind == vkInteger ? SmartEditInt : Kind == vkFloat ? SmartEditFloat : SmartEditAll;
            for (TValueRow row : Rows) {
                ValueEdit(row)->SetInputKind(input);
                ValueEdit(row)->SetText(EditText(RowValue(Item, row), input));
                ValueEdit(row)->SetVisible(RowShown(row));
            }
            break;
        }
        case vkColor:
            for (TValueRow row : Rows) {
                ValuePanel(row)->SetColor(static_cast<TColor>(QvVarAsInteger(RowValue(Item, row))));
                ValuePanel(row)->SetVisible(RowShown(row));
            }
            break;
        case vkEnumeration: {
            Variant list;
            Item.Target->GetEnumerationList(Item.PropertyHandle, list);
            for (TValueRow row : Rows) {
                OleVariantToStringList(list, ValueComboBox(row)->Items());
                ValueComboBox(row)->SetItemIndex(ItemIndexOf(RowValue(Item, row)));
                ValueComboBox(row)->SetVisible(RowShown(row));
            }
            break;
        }
        case vkBoolean:
            Item.FActiveValue = Variant(QvVarAsBoolean(Item.FActiveValue));
            Item.FPassiveValue = Variant(QvVarAsBoolean(Item.FPassiveValue));
            for (TValueRow row : Rows) {
                const Variant& value = RowValue(Item, row);
                TStrings* items = ValueComboBox(row)->Items();
                items->Clear();
                items->Add("False");
                items->Add("True");
                ValueComboBox(row)->SetItemIndex(VarType(value) == varBoolean && value.AsBoolean() ? 1 : 0);
                ValueComboBox(row)->SetVisible(RowShown(row));
            }
            break;
        case vkNone: return;
    }
    ValueEditorsShown();
}

void TQvPropConnectionEditor::ValueSmartEditExit(TValueRow Row) {
    if (!FEditedConnection) return;
    THVKSmartEdit* edit = ValueEdit(Row);
    Variant& value = RowValue(*FEditedConnection, Row);
    const TSmartEditInputKind kind = edit->InputType();
    if (kind == SmartEditAll) {
        if (Row != vrActual) value = Variant(edit->Text());
        return;
    }
    if (kind != SmartEditFloat && kind != SmartEditInt) return;
    std::string text = edit->Text();
    if (kind == SmartEditFloat) THVKSmartEdit::ReplaceDeciSep(text);
    try {
        value = kind == SmartEditFloat ? Variant(StrToFloat(text)) : Variant(StrToInt(text));
    } catch (const EConvertError&) {
        ValueTextRefused(Row, EditText(value, kind));
    }
}

void TQvPropConnectionEditor::ValueComboBoxChange(TValueRow Row) {
    if (!FEditedConnection) return;
    RowValue(*FEditedConnection, Row) = Variant(ValueComboBox(Row)->ItemIndex());
}

void TQvPropConnectionEditor::ValuePanelClick(TValueRow Row) {
    if (!FEditedConnection) return;
    TColor color = ValuePanel(Row)->Color();
    TColorDialogForm::Execute(nullptr, nullptr, color);
    ValuePanel(Row)->SetColor(color);
    RowValue(*FEditedConnection, Row) = Variant(static_cast<int>(color));
}
