#pragma once
// The user menu panel: an invisible control panel that adds a menu of its own to the host's menu
// bar. Each item is bound to an enumerated property of a panel; clicking it (or one of its sub items)
// writes the value's index into that property, and check marks show the value the property holds.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/UQvSourceControlClient.h"
#include "framework/XqNamedProperties.h"
#include "platform/core/variant.h"
#include "plugins/operator/QvOperatorPanel.h"

class TMainMenu;
class TMenuItem;
class TReader;
class TWriter;

TResourceModule ChoicebarResources();

enum TTreeLevelIndex : uint8_t { tliNone, tliPanel, tliProperty, tliPropertyValue };

// One item definition's data (also the node data of the item wizard's tree).
struct TNodeData {
    std::string PanelName;
    std::string PanelUserDescription;
    std::string PropertyName;
    std::string PropertyUserDescription;
    // Per enumeration index of the target: the value text when offered, else an empty text.
    Variant UsedPropValue = "";
    bool MenuItemHasSubMenuItems = true;
    // Parallel to UsedPropValue: the caption of each offered value.
    Variant UsedPropValueDescriptions = "";
    TTreeLevelIndex TreeLevel = tliNone;
    int32_t Reserved = 0;
    int32_t ImageIndex = -1;
};

// One item of the user menu: its target's enumerated property and how the item offers its values.
class TNodeDataObject : public TObject {
    QV_CLASS(TNodeDataObject, TObject)
public:
    explicit TNodeDataObject(TQvSourceControlClient* Client);
    ~TNodeDataObject() override;

    TQvSourceControlClient* Client = nullptr;
    TNodeData Data;

    // The definition owns its connection item; setting one frees the previous.
    TQvControlSourcePropListItem* ConnectionItem() const { return FConnectionItem; }
    void SetConnectionItem(TQvControlSourcePropListItem* Item);

    std::string GetDefaultPanelDescription() const;
    std::string GetDefaultPropertyDescription() const;
    bool GetIsValid(TQvSourceControlClient* AClient) const;
    int GetPropIndexFromDefPropValText(const std::string& Text) const;
    int GetPropIndexFromUserPropValText(const std::string& Caption) const;
    std::string GetUserPropValTextFromPropDefValText(const std::string& ValueText);
    const std::string& GetPanelUserDescription() const { return Data.PanelUserDescription; }
    void SetPanelUserDescription(const std::string& Value) { Data.PanelUserDescription = Value; }
    const std::string& GetPropertyUserDescription() const { return Data.PropertyUserDescription; }
    void SetPropertyUserDescription(const std::string& Value) { Data.PropertyUserDescription = Value; }
    bool GetHasSubMenus() const { return Data.MenuItemHasSubMenuItems; }
    void SetHasSubMenus(bool Value) { Data.MenuItemHasSubMenuItems = Value; }
    void SetNodeData(const TNodeData& Value) { Data = Value; }
    bool GetIsClear() const { return Data.PanelName.empty() || Data.PropertyName.empty(); }
    void ClearNodeData();

    // The target panel and the handle of its property; false when either is missing.
    bool FindTarget(TXqControlSource*& Target, TXqPropertyHandle& Handle) const;
    // The target property's enumeration texts (empty when the target or property is missing).
    std::vector<std::string> TargetItems() const;

private:
    TQvControlSourcePropListItem* FConnectionItem = nullptr;
};

// The elements of a one-dimensional text array; nothing for a value that is no array.
std::vector<std::string> QvArrayTexts(const Variant& Value);

class TQvUserMenu : public TQvSourceControlClient {
    QV_CLASS(TQvUserMenu, TQvSourceControlClient)
public:
    explicit TQvUserMenu(TComponent* AOwner);
    ~TQvUserMenu() override;

    static std::string GetDescription(TClass Self);
    static bool GetClassIcon(TClass Self, TBitmap*& Bitmap);
    static std::string GetDependencies(TClass Self);

    void CallSetup() override;

    bool MenuVisible() const { return FMenuVisible; }
    bool MenuEnabled() const { return FMenuEnabled; }
    void SetMenuVisible(bool Value) { FMenuVisible = Value; }
    void SetMenuEnabled(bool Value) { FMenuEnabled = Value; }
    std::string GetUserMenuCaption() const;
    void SetUserMenuCaption(const std::string& Value) { FBranchCaption = Value; }
    TMainMenu* Menu() const { return FMenu; }

    // The definitions in menu order; the panel owns them.
    int DefinitionCount() const { return static_cast<int>(FDefinitions.size()); }
    TNodeDataObject* Definition(int Index) const;
    int IndexOfDefinition(const TNodeDataObject* Definition) const;
    // Swaps two definitions (menu order); nothing for an index outside the list.
    void ExchangeDefinitions(int A, int B);

    // Gives Definition a new connection item set up for its panel and property, replacing (and
    // freeing) the one it had; false, the definition unchanged, when it cannot be set up.
    bool ConnectDefinition(TNodeDataObject* Definition);
    // Connects a new definition and appends it (its index); one that cannot be connected is not
    // taken (-1). The menu is rebuilt.
    int AddItemToUserMenuList(TNodeDataObject* Definition);
    // Connects an edited definition again, to what may now be another panel and property; one that
    // cannot be connected is removed and freed as an added one is refused, so that no item is left
    // with the connection of its former target. The menu is rebuilt.
    bool ReconnectItemOfUserMenuList(TNodeDataObject* Definition);
    void RemoveItemToUserMenuList(TNodeDataObject* Definition);
    void AddMenuBranch(TMainMenu* AMenu);
    void RemoveMenuBranch(TMainMenu* AMenu);
    TMenuItem* GetMenuBranch(TMainMenu* AMenu);
    void UpdateUserMenu();
    void UpdateMenuItemStates();
    void DoOnMenuClick(TObject* Sender);
    static int GetRealItemCount(const Variant& Array);

    virtual void ReadProperties(TReader& Reader);
    virtual void WriteProperties(TWriter& Writer);

    bool CanClientHandle(TQvControlSourcePropListItem* Item, uint32_t VarType, const std::string& Units) override;
    bool CanClientAdd(TQvControlSourcePropListItem* Item, uint32_t VarType, const std::string& Units) override;
    void DoOnEventlinkValueUpdated(TObject* Sender, uint32_t Handle) override;
    void DoOnEventlinkPropertyChanged(TObject* Sender) override {}
    void DoOnEventlinkSourceDestroied(TObject* Sender) override;
    // A disabled panel's menu is disabled too (its items cannot be clicked); the menu is rebuilt.
    void SetPanelEnable(bool Value) override;
    void LoadFinished() override;
    void PanelAddCompleted() override;
    void InitializeAfterPaste() override;
    void DefineProperties(TFiler* Filer) override;

protected:
    void Paint() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    // The row of a menu flag: read as 0 or 1, written as a number or "True".
    TXqNamedProperty MenuFlagRow(const char* Description, const char* Name, bool& Flag, uint32_t Index);
    void SetMenuFlag(bool& Flag, const Variant& Value);
    // The definition an item's tag refers to, when it is one of this panel's.
    TNodeDataObject* DefinitionOfTag(intptr_t Tag) const;
    // The definition whose connection item owns an event link.
    TNodeDataObject* DefinitionOfLink(TObject* Sender) const;
    // Sets the check marks of a branch item of Definition for the target's value.
    void MarkItem(TMenuItem* Item, const TNodeDataObject& Definition, const Variant& Current);
    TMenuItem* NewMenuItem(const std::string& Caption, intptr_t Tag) const;
    void RemoveDefinitionAt(int Index);

    TQvDesignPicture FPicture;
    std::string FBranchCaption;
    bool FMenuVisible = true;
    bool FMenuEnabled = true;
    std::vector<std::unique_ptr<TNodeDataObject>> FDefinitions;
    TMainMenu* FMenu = nullptr;
};
