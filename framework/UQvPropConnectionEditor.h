#pragma once
// What the connection page and the connection selector share: their controls, the list of properties
// a control panel can drive, the two trees (available properties, the client's connections), adding,
// removing and ordering connections, and the value editors of the connection being edited. Both edit
// the client's list in place. Each editor builds the controls at its own places and answers the few
// points in which the two differ.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/classes.h"
#include "platform/ui/controls.h"

class TButton;
class TComboBox;
class TLabel;
class TPanel;
class TQvControlSourcePropListItem;
class TQvSourceControlClient;
class TTreeNode;
class TTreeView;
class THVKSmartEdit;
class Variant;

class TQvPropConnectionEditor {
public:
    TQvPropConnectionEditor();
    virtual ~TQvPropConnectionEditor();
    TQvPropConnectionEditor(const TQvPropConnectionEditor&) = delete;
    TQvPropConnectionEditor& operator=(const TQvPropConnectionEditor&) = delete;

    // The value rows, in the order of the controls.
    enum TValueRow { vrActual, vrActive, vrPassive };

    TTreeView* AvaiblePropTreeView = nullptr;
    TButton* AddPropToActiveListButton = nullptr;
    TButton* RemovePropFromActiveListButton = nullptr;
    TTreeView* SelectedPropTreeView = nullptr;
    TButton* ItemUpButton = nullptr;
    TButton* ItemDownButton = nullptr;
    TLabel* ActualValueLabel = nullptr;
    TLabel* ActiveValueLabel = nullptr;
    TLabel* PassiveValueLabel = nullptr;
    THVKSmartEdit* ActualValueSmartEdit = nullptr;
    THVKSmartEdit* ActiveValueSmartEdit = nullptr;
    THVKSmartEdit* PassiveValueSmartEdit = nullptr;
    TPanel* ActualValuePanel = nullptr;
    TPanel* ActiveValuePanel = nullptr;
    TPanel* PassiveValuePanel = nullptr;
    TComboBox* ActualValueComboBox = nullptr;
    TComboBox* ActiveValueComboBox = nullptr;
    TComboBox* PassiveValueComboBox = nullptr;

    TQvSourceControlClient* EditorClient() const { return FClient; }
    // The candidates: one per panel and property the client can drive, sorted; owned.
    TObjectList* AvailableList() const { return FAvailableList.get(); }
    // The connection whose values the value editors show, or nullptr.
    TQvControlSourcePropListItem* EditedConnection() const { return FEditedConnection; }
    bool FirstConnection() const { return FFirstConnection; }

    // The item a tree node carries, or nullptr (a panel node outside panel-level mode).
    static TQvControlSourcePropListItem* ItemOf(const TTreeNode* Node);

    void BuildAvailableList();
    // Fills Tree from List; the selected tree is expanded and, with an item to select, its entry is
    // selected and shown in the value editors.
    void FillTree(TTreeView* Tree, TObjectList* List, const TQvControlSourcePropListItem* Select);
    void FillAvailableTree(const TQvControlSourcePropListItem* Select);
    void FillSelectedTree(const TQvControlSourcePropListItem* Select);
    void HideAllValueControls();

    // The handlers.
    void AddPropToActiveListButtonClick(TObject* Sender);
    void RemovePropFromActiveListButtonClick(TObject* Sender);
    void ItemUpButtonClick(TObject* Sender);
    void ItemDownButtonClick(TObject* Sender);
    void SelectedPropTreeViewClick(TObject* Sender);
    void ValueSmartEditExit(TValueRow Row);
    void ValueComboBoxChange(TValueRow Row);
    void ValuePanelClick(TValueRow Row);

    THVKSmartEdit* ValueEdit(TValueRow Row) const;
    TPanel* ValuePanel(TValueRow Row) const;
    TComboBox* ValueComboBox(TValueRow Row) const;
    TLabel* ValueLabel(TValueRow Row) const;

protected:
    // Finds the shared controls among Owner's by their names (from the form file that laid them out)
    // and attaches their handlers.
    void BindControls(TComponent* Owner);
    void SetEditorClient(TQvSourceControlClient* Client);
    // The client went away.
    void ClientFreed();
    // The client's class description.
    std::string ClientDescription() const;
    void RebuildAvailable(const TQvControlSourcePropListItem* Select);
    TQvControlSourcePropListItem* SelectedConnection() const;

    // Where the two editors differ.
    // Whether the candidates are passed to CanClientHandle while the list is built.
    virtual bool FilterWithCandidates() const = 0;
    // The first-connection flag after the last connection was removed.
    virtual bool FirstConnectionAfterRemovingTheLast() const = 0;
    virtual bool OffersEnumerationEditors(const std::string& Units) const = 0;
    // After Up, Down and Remove have hidden the value controls.
    virtual void ValueControlsHiddenAfterChange() {}
    // After a connection's value editors were shown.
    virtual void ValueEditorsShown() {}
    virtual bool KeepsMovedConnectionSelected() const = 0;
    // A smart edit's text that did not convert: the page passes the error on, the selector puts the
    // stored value back.
    virtual void ValueTextRefused(TValueRow Row, const std::string& StoredText) = 0;

    TQvSourceControlClient* FClient = nullptr;
    std::unique_ptr<TObjectList> FAvailableList;
    TQvControlSourcePropListItem* FEditedConnection = nullptr;
    bool FFirstConnection = false;

private:
    enum TValueKind { vkNone, vkInteger, vkColor, vkText, vkFloat, vkEnumeration, vkBoolean };
    TValueKind KindOf(uint16_t VarType, const std::string& Units) const;
    bool RowShown(TValueRow Row) const;
    void ShowValueEditors(TQvControlSourcePropListItem& Item, TValueKind Kind);
    void MoveSelectedConnection(int Delta);
};
