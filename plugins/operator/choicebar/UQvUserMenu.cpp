/*
 * Keeps a list of menu item definitions, each tied to an enumerated property of another panel, and
 * turns them into a menu that the host shows. UpdateUserMenu rebuilds the menu from the list and
 * sends it to the host by message. A click goes from the item's tag to its definition, from the
 * caption to an enumeration index, and from there into the target; the target's event link brings
 * value changes back as check marks. Used values and captions are parallel arrays in which an
 * empty text means a value not offered. Definitions read from a stream are unconnected until
 * LoadFinished runs.
 */
#include "plugins/operator/choicebar/UQvUserMenu.h"

#include <algorithm>

#include "framework/UQvMSSink.h"
#include "framework/XqHostConnection.h"
#include "platform/core/classes.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/graphics.h"
#include "platform/stream/filer.h"
#include "platform/ui/menus.h"
#include "plugins/operator/QvOperatorPage.h"
#include "plugins/operator/choicebar/UTUQvPropUserMenuForm.h"
#include "toolkit/UQvPropIniFile.h"

namespace {
const char* const rsUserMenuDescription = "Menu Editor";
const char* const rsMenuVisible = "Menu visible";
const char* const rsMenuEnabled = "Menu enabled";
const char* const IconName = "TQVUSERMENU";
const char* const PictureName = "TQvUserMenu_image";
const char* const SectionMenu = "QVZMUSERMENU";
const char* const SectionItems = "MENUITEMS";
// Every item of the menu is in the host's group of panel menus.
constexpr uint8_t MenuGroup = 1;

// Drops accelerator marks, so that "&Start" from a menu item is looked up as "Start".
std::string WithoutAmpersands(std::string Text) {
    std::erase(Text, '&');
    return Text;
}

// Whether an enumeration index is the value a target reports.
bool IsCurrent(int Index, const Variant& Current) {
    // An index of -1, meaning not found, is never current. The numeric test keeps an empty or text
    // variant from passing for index 0, whatever QvVarAsInteger makes of it.
    return Index >= 0 && !VarIsArray(Current) && QvVarAsInteger(Current) == Index && VarIsNumeric(Current);
}

// Our own pictures: a menu bar with a drop-down.
void DrawMenu(TCanvas* c, int X, int Y, int Size) {
    c->Brush()->SetColor(clNavy);
    c->FillRect(Rect(X, Y, X + Size, Y + Size / 4));
    c->Brush()->SetColor(clWhite);
    c->Pen()->SetColor(clGray);
    c->Rectangle(Rect(X + Size / 6, Y + Size / 4, X + Size * 5 / 6, Y + Size));
    c->Pen()->SetColor(clBlack);
    for (int row = 1; row <= 3; ++row) {
        // Spreads three lines over the drop-down: for Size 32 and Y 0 it runs from 8 to 32, and
        // the lines fall at 14, 20 and 26.
        const int y = Y + Size / 4 + row * (Size * 3 / 4) / 4;
        c->MoveTo(X + Size / 6 + 4, y);
        c->LineTo(X + Size * 5 / 6 - 4, y);
    }
}

// The variable exists for its initializer, which registers the pictures and the panel class during
// static initialization.
const bool registered = [] {
    QvRegisterLibraryResources(ChoicebarResources(), "Controlling", IconName, PictureName, "Menu", clNavy, DrawMenu);
    RegisterQvPanels<TQvUserMenu>();
    return true;
}();

Variant ArrayOfCommaText(const std::string& Text) {
    TStringList list;
    list.SetCommaText(Text);
    std::vector<std::string> texts;
    for (int i = 0; i < list.Count(); ++i) texts.push_back(list[i]);
    return VarArrayOfTexts(texts);
}

// Comma text quotes entries that contain blanks or commas, so a whole array fits in one ini value:
// Start pump and Off become "Start pump",Off. ArrayOfCommaText is the reverse.
std::string CommaTextOfArray(const Variant& Array) {
    TStringList list;
    for (const std::string& t : QvArrayTexts(Array)) list.Add(t);
    return list.CommaText();
}
}  // namespace

TResourceModule ChoicebarResources() {
    // A function-local static is made on the first call. The registration above calls this during
    // static initialization, before a namespace-scope variable defined down here would be ready.
    static const TResourceModule module = ResourceModule("Choicebar");
    return module;
}

// Yields an empty vector for anything but a one-dimensional array, and also when the conversion
// throws, so callers can loop over the result without testing it. They must still check indexes,
// as two arrays may differ in length.
std::vector<std::string> QvArrayTexts(const Variant& Value) {
    if (VarArrayDimCount(Value) != 1) return {};
    try {
        return VarArrayTexts(Value);
    } catch (const Exception&) {
        return {};
    }
}

// ---------------------------------------------------------------------------------------------
// TNodeDataObject

TNodeDataObject::TNodeDataObject(TQvSourceControlClient* AClient) : Client(AClient) {}

TNodeDataObject::~TNodeDataObject() { delete FConnectionItem; }

// Takes ownership of the item and frees the previous one; null just frees. The test for the same
// pointer comes first, since otherwise the item would be deleted and then kept.
void TNodeDataObject::SetConnectionItem(TQvControlSourcePropListItem* Item) {
    if (Item == FConnectionItem) return;
    delete FConnectionItem;
    FConnectionItem = Item;
}

// Looks the panel up by name on each call instead of keeping a pointer, so a panel that is gone is
// simply not found. Both outputs are written in any case, and Target can be set while the result
// is false because the property has no handle; callers must go by the result.
bool TNodeDataObject::FindTarget(TXqControlSource*& Target, TXqPropertyHandle& Handle) const {
    Target = Client ? dynamic_cast<TXqControlSource*>(Client->GetPanelByName(Data.PanelName)) : nullptr;
    Handle = 0;
    if (Target) Target->GetPropertyHandle(Data.PropertyName, Handle);
    return Target && Handle != 0;
}

// The position of a text in this list is the number the target uses for that value. No target or
// no enumeration gives an empty list.
std::vector<std::string> TNodeDataObject::TargetItems() const {
    TXqControlSource* target;
    TXqPropertyHandle handle;
    if (!FindTarget(target, handle)) return {};
    Variant list;
    if (!target->GetEnumerationList(handle, list)) return {};
    return QvArrayTexts(list);
}

std::string TNodeDataObject::GetDefaultPropertyDescription() const {
    TXqControlSource* target;
    TXqPropertyHandle handle;
    std::string description;
    if (FindTarget(target, handle)) target->GetPropertyDescriptionFromHandle(handle, description);
    return description;
}

// Joins panel and property, as in "Pump - Mode"; the wizard offers this as the caption. No target
// gives an empty text, while a known panel without the property gives "Pump - ".
std::string TNodeDataObject::GetDefaultPanelDescription() const {
    auto* target = Client ? dynamic_cast<TXqControlSource*>(Client->GetPanelByName(Data.PanelName)) : nullptr;
    if (!target) return "";
    return target->ObjectDescription() + " - " + GetDefaultPropertyDescription();
}

// Checks against the given client rather than the stored one. If the lookup finds nothing, a
// definition that names the client itself is tested against the client's own properties.
bool TNodeDataObject::GetIsValid(TQvSourceControlClient* AClient) const {
    if (!AClient) return false;
    TComponent* panel = AClient->GetPanelByName(Data.PanelName);
    if (!panel && Data.PanelName == AClient->Name()) panel = AClient;
    auto* target = dynamic_cast<TXqControlSource*>(panel);
    TXqPropertyHandle handle = 0;
    return target && target->GetPropertyHandle(Data.PropertyName, handle) && handle != 0;
}

// Takes the text of an enumeration value and returns its index in the target's present list: "&On"
// in Off, On, Auto gives 1. The result is -1 when the text is unknown or no used values are
// stored.
int TNodeDataObject::GetPropIndexFromDefPropValText(const std::string& Text) const {
    if (!VarIsArray(Data.UsedPropValue)) return -1;
    const std::vector<std::string> items = TargetItems();
    const auto it = std::find(items.begin(), items.end(), WithoutAmpersands(Text));
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

// Goes from the caption to its position, to the used value there, and then to that value's index
// in the target. With captions "", Start, "" and used values "", On, "", "Start" is at position 1,
// which holds On, index 1 in Off, On, Auto. Going through the value's text still finds it when the
// target's list has changed its order. Of two equal captions the first counts.
int TNodeDataObject::GetPropIndexFromUserPropValText(const std::string& Caption) const {
    if (!VarIsArray(Data.UsedPropValueDescriptions)) return -1;
    const std::vector<std::string> captions = QvArrayTexts(Data.UsedPropValueDescriptions);
    const auto at = std::find(captions.begin(), captions.end(), WithoutAmpersands(Caption));
    if (at == captions.end()) return -1;
    const std::vector<std::string> used = QvArrayTexts(Data.UsedPropValue);
    const size_t k = static_cast<size_t>(at - captions.begin());
    if (k >= used.size()) return -1;
    const std::vector<std::string> items = TargetItems();
    const auto it = std::find(items.begin(), items.end(), used[k]);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

// Finds the caption for an enumeration value, or an empty text if the value is not used. A blank
// caption is replaced by the value in the stored array as well, which is why the method is not
// const.
std::string TNodeDataObject::GetUserPropValTextFromPropDefValText(const std::string& ValueText) {
    const std::vector<std::string> used = QvArrayTexts(Data.UsedPropValue);
    const auto at = std::find(used.begin(), used.end(), ValueText);
    if (at == used.end()) return "";
    const int k = static_cast<int>(at - used.begin());
    std::vector<std::string> captions = QvArrayTexts(Data.UsedPropValueDescriptions);
    if (k >= static_cast<int>(captions.size())) return "";
    if (captions[k].empty()) {
        // k counts from 0 while a variant array may start elsewhere, so the lower bound is added:
        // k 1 with lower bound 1 addresses element 2.
        VarArrayPut(Data.UsedPropValueDescriptions, Variant(ValueText), {k + VarArrayLowBound(Data.UsedPropValueDescriptions, 1)});
        return ValueText;
    }
    return captions[k];
}

// Empties the four names and descriptions; the value arrays, the sub menu flag and the connection
// item stay as they are.
void TNodeDataObject::ClearNodeData() {
    Data.PanelName.clear();
    Data.PanelUserDescription.clear();
    Data.PropertyName.clear();
    Data.PropertyUserDescription.clear();
}

// ---------------------------------------------------------------------------------------------
// TQvUserMenu

TQvUserMenu::TQvUserMenu(TComponent* AOwner) : TQvSourceControlClient(AOwner) {
    FPicture.Load(ChoicebarResources(), PictureName);
    // The host finds the menu among the live components, so it belongs to the panel; it is no
    // control and is not streamed with it.
    try {
        FMenu = New<TMainMenu>(this);
        TMenuItem* top = NewMenuItem("", reinterpret_cast<intptr_t>(FMenu));
        top->SetVisible(FMenuVisible);
        top->SetEnabled(FMenuEnabled);
        FMenu->Items()->Add(top);
    } catch (const Exception&) {
        // The panel goes on without a menu: UpdateUserMenu and GetMenuBranch return early on null,
        // while the definitions can still be held and streamed.
        delete FMenu;
        FMenu = nullptr;
    }
    SetVersion("4.0.0.0");
    SetControlSourceCapabilities(TXqControlSourceCapabilities{xqcscSupportsProperties});
    SetWindowMinSize(TPoint{50, 40});
    SetBounds(Left(), Top(), FPicture.PanelWidth(), FPicture.PanelHeight());
    VisibleAtRunTime = false;
    Resizable = false;
    RegisterNamedProperties(*this, {MenuFlagRow(rsMenuVisible, "MenuVisible", FMenuVisible, 0),
                                    MenuFlagRow(rsMenuEnabled, "MenuEnabled", FMenuEnabled, 1)});
}

TQvUserMenu::~TQvUserMenu() {
    if (FMenu) {
        // The host was given this menu's address, so it is told to let go before the menu is
        // freed.
        RemoveMenuBranch(FMenu);
        delete FMenu;
        FMenu = nullptr;
    }
    // Cleared while the panel is still whole, because freeing a connection item detaches its link
    // from the target.
    FDefinitions.clear();
}

std::string TQvUserMenu::GetDescription(TClass) { return rsUserMenuDescription; }

bool TQvUserMenu::GetClassIcon(TClass, TBitmap*& Bitmap) { return QvOperatorClassIcon(ChoicebarResources(), IconName, Bitmap); }

std::string TQvUserMenu::GetDependencies(TClass Self) {
    return "Choicebar.bpl,VirtualTreesD7.BPL," + TQvSourceControlClient::GetDependencies(Self);
}

void TQvUserMenu::CallSetup() { QvOpenPropertyPage(this, New<TTUQvPropUserMenuForm>(this), true); }

// WriteProperties stores this result, so a menu without a caption of its own comes back from the
// stream with the description it had when it was saved.
std::string TQvUserMenu::GetUserMenuCaption() const { return FBranchCaption.empty() ? ObjectDescription() : FBranchCaption; }

// The panel keeps ownership of the result; an index out of range gives null.
TNodeDataObject* TQvUserMenu::Definition(int Index) const {
    if (Index < 0 || Index >= DefinitionCount()) return nullptr;
    return FDefinitions[Index].get();
}

int TQvUserMenu::IndexOfDefinition(const TNodeDataObject* Definition) const {
    for (int i = 0; i < DefinitionCount(); ++i) {
        if (FDefinitions[i].get() == Definition) return i;
    }
    return -1;
}

// Changes the order in the list alone; the menu follows at the next UpdateUserMenu. An index out
// of range leaves the list as it is.
void TQvUserMenu::ExchangeDefinitions(int A, int B) {
    if (!Definition(A) || !Definition(B)) return;
    std::swap(FDefinitions[A], FDefinitions[B]);
}

// Just enumerations qualify, since a menu entry stands for one value of a finite list and a click
// writes its index.
bool TQvUserMenu::CanClientHandle(TQvControlSourcePropListItem*, uint32_t VarType, const std::string&) {
    return VarType == xqvtEnumeration;
}

bool TQvUserMenu::CanClientAdd(TQvControlSourcePropListItem*, uint32_t VarType, const std::string&) {
    return VarType == xqvtEnumeration;
}

TXqNamedProperty TQvUserMenu::MenuFlagRow(const char* Description, const char* Name, bool& Flag, uint32_t Index) {
    // Read as a byte; written at any time.
    TXqNamedProperty row = XqEnum(
        Description, Name, {"False", "True"}, [&Flag] { return static_cast<unsigned char>(Flag ? 1 : 0); },
        [this, &Flag](const Variant& Value) { SetMenuFlag(Flag, Value); }, TXqWrite::Always);
    row.Index = Index;
    return row;
}

// As text, "True" sets the flag and any other text clears it. A number other than 0 or 1 leaves
// the flag as it was, but the menu is rebuilt in each case.
void TQvUserMenu::SetMenuFlag(bool& Flag, const Variant& Value) {
    int number = 0;
    if (VarIsStr(Value)) number = Value.AsString() == "True" ? 1 : 0;
    else number = QvVarAsInteger(Value);
    if (number == 0 || number == 1) Flag = number == 1;
    UpdateUserMenu();
}

// Counts the texts that are not empty, so "", Start, "" gives 1. An array with a single entry
// counts as 0 even if that entry has text, and UpdateUserMenu then disables the item.
int TQvUserMenu::GetRealItemCount(const Variant& Array) {
    const std::vector<std::string> texts = QvArrayTexts(Array);
    if (texts.size() <= 1) return 0;
    return static_cast<int>(std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return !t.empty(); }));
}

// Tries the connection with a fresh item and hands it to the definition on success, which frees
// the old one. On failure the fresh item is deleted and the definition keeps the connection it
// had.
bool TQvUserMenu::ConnectDefinition(TNodeDataObject* Definition) {
    auto* item = New<TQvControlSourcePropListItem>();
    item->FPanelName = Definition->Data.PanelName;
    item->FPropertyName = Definition->Data.PropertyName;
    if (!SetupPropertyConnnection(item)) {
        delete item;
        return false;
    }
    Definition->SetConnectionItem(item);
    return true;
}

// Takes ownership of the definition only if it connects. With a result of -1 it was not added and
// still belongs to the caller.
int TQvUserMenu::AddItemToUserMenuList(TNodeDataObject* Definition) {
    int index = -1;
    if (ConnectDefinition(Definition)) {
        FDefinitions.emplace_back(Definition);
        index = DefinitionCount() - 1;
    }
    UpdateUserMenu();
    return index;
}

// A definition in the list that cannot be connected is removed and freed, so after false the
// caller must not use the pointer again.
bool TQvUserMenu::ReconnectItemOfUserMenuList(TNodeDataObject* Definition) {
    const bool connected = ConnectDefinition(Definition);
    if (!connected) RemoveItemToUserMenuList(Definition);
    UpdateUserMenu();
    return connected;
}

// Frees the definition but leaves the menu alone; the caller rebuilds it. Until then the old items
// carry a tag that DefinitionOfTag no longer finds, so clicks on them do nothing. A definition not
// in the list is ignored.
void TQvUserMenu::RemoveItemToUserMenuList(TNodeDataObject* Definition) {
    const int index = IndexOfDefinition(Definition);
    if (index >= 0) RemoveDefinitionAt(index);
}

// Index must be valid, as it is not checked here. An event that arrives while the link is being
// detached no longer finds the definition through DefinitionOfLink.
void TQvUserMenu::RemoveDefinitionAt(int Index) {
    // Out of the list first: freeing the connection item detaches its link from the target.
    std::unique_ptr<TNodeDataObject> gone = std::move(FDefinitions[Index]);
    FDefinitions.erase(FDefinitions.begin() + Index);
    gone->SetConnectionItem(nullptr);
}

void TQvUserMenu::AddMenuBranch(TMainMenu* AMenu) {
    UpdateMenuItemStates();
    // The integer must carry the address of the TComponent base; GetMenuBranch compares the
    // answers in that same form.
    SendQvMIMessage(this, QvMICodeAddMenu, reinterpret_cast<intptr_t>(static_cast<TComponent*>(AMenu)));
}

void TQvUserMenu::RemoveMenuBranch(TMainMenu* AMenu) {
    SendQvMIMessage(this, QvMICodeRemoveMenu, reinterpret_cast<intptr_t>(static_cast<TComponent*>(AMenu)));
}

// Asks the host for its entry for this menu and gives back the menu's top item, or null while the
// host does not show it. The definitions' items are the children of that top item.
TMenuItem* TQvUserMenu::GetMenuBranch(TMainMenu* AMenu) {
    if (!AMenu) return nullptr;
    const intptr_t answer =
        SendQvMIMessage(this, QvMICodeGetMenuItem, reinterpret_cast<intptr_t>(static_cast<TComponent*>(AMenu)));
    if (answer == 0 || answer == -1 || answer == -2) return nullptr;
    // The answer is only compared with the items of this menu, never followed: the host shows either
    // the menu's items or its top item, and the branch is the top item in both cases.
    TMenuItem* root = AMenu->Items();
    TMenuItem* top = root->Items(0);
    if (answer == reinterpret_cast<intptr_t>(static_cast<TComponent*>(root))) return top;
    if (top && answer == reinterpret_cast<intptr_t>(static_cast<TComponent*>(top))) return top;
    return nullptr;
}

// The item is made without an owner, so the caller has to add it to a parent item, which then
// frees it. The tag links it to its definition, or to the menu in the case of the top item.
TMenuItem* TQvUserMenu::NewMenuItem(const std::string& Caption, intptr_t Tag) const {
    TMenuItem* item = New<TMenuItem>(nullptr);
    item->SetGroupIndex(MenuGroup);
    item->SetCaption(Caption);
    item->SetTag(Tag);
    return item;
}

// Builds the menu anew under one top item. A definition with no offered values becomes a disabled
// item, one with several or with the sub menu flag gets sub items, and one with a single value is
// clickable itself. Captions "", Start, Stop count as two and give a sub menu with Start and Stop.
void TQvUserMenu::UpdateUserMenu() {
    if (!FMenu) return;
    // Clearing frees the old items, so a pointer to one must not be kept across this call.
    FMenu->Items()->Clear();
    TMenuItem* top = NewMenuItem(GetUserMenuCaption(), reinterpret_cast<intptr_t>(FMenu));
    top->SetVisible(FMenuVisible);
    top->SetEnabled(FMenuEnabled && PanelEnabled());
    FMenu->Items()->Add(top);
    for (const auto& d : FDefinitions) {
        TXqControlSource* target;
        TXqPropertyHandle handle;
        // A definition whose target is not found gets no item but stays in the list, so it can
        // appear again at a later rebuild.
        if (!d->FindTarget(target, handle)) continue;
        Variant current;
        target->GetPropertyValue(handle, current);
        const int offered = GetRealItemCount(d->Data.UsedPropValueDescriptions);
        TMenuItem* item = NewMenuItem(d->GetPanelUserDescription(), reinterpret_cast<intptr_t>(d.get()));
        item->SetVisible(FMenuVisible);
        top->Add(item);
        if (offered <= 0) {
            item->SetEnabled(false);
            continue;
        }
        item->SetEnabled(FMenuEnabled);
        if (offered > 1 || d->GetHasSubMenus()) {
            for (const std::string& caption : QvArrayTexts(d->Data.UsedPropValueDescriptions)) {
                if (caption.empty()) continue;
                TMenuItem* sub = NewMenuItem(caption, reinterpret_cast<intptr_t>(d.get()));
                sub->OnClick = [this](TObject* Sender) { DoOnMenuClick(Sender); };
                sub->SetChecked(IsCurrent(d->GetPropIndexFromDefPropValText(caption), current));
                item->Add(sub);
            }
        } else {
            item->OnClick = [this](TObject* Sender) { DoOnMenuClick(Sender); };
        }
    }
    // Sent last, so that the host receives the finished menu.
    AddMenuBranch(FMenu);
}

// The tag is compared with the addresses of living definitions and not followed, so a tag left
// over from a removed definition gives null. The top item's tag, the menu, matches none either.
TNodeDataObject* TQvUserMenu::DefinitionOfTag(intptr_t Tag) const {
    for (const auto& d : FDefinitions) {
        if (reinterpret_cast<intptr_t>(d.get()) == Tag) return d.get();
    }
    return nullptr;
}

// An event link is owned by the connection item it was made for, so the definition is found by
// comparing that owner. Null means another kind of sender or a definition already taken out of the
// list.
TNodeDataObject* TQvUserMenu::DefinitionOfLink(TObject* Sender) const {
    auto* link = dynamic_cast<TXqEventLink*>(Sender);
    if (!link) return nullptr;
    for (const auto& d : FDefinitions) {
        if (d->ConnectionItem() && static_cast<TObject*>(d->ConnectionItem()) == link->Owner()) return d.get();
    }
    return nullptr;
}

// Sub items are matched by their captions. An item without sub items is checked when one of its
// used values is the current one.
void TQvUserMenu::MarkItem(TMenuItem* Item, const TNodeDataObject& Definition, const Variant& Current) {
    if (Item->Count() > 0) {
        for (int k = Item->Count() - 1; k >= 0; --k) {
            TMenuItem* sub = Item->Items(k);
            sub->SetChecked(IsCurrent(Definition.GetPropIndexFromUserPropValText(sub->Caption()), Current));
        }
        return;
    }
    for (const std::string& value : QvArrayTexts(Definition.Data.UsedPropValue)) {
        if (value.empty()) continue;
        const bool current = IsCurrent(Definition.GetPropIndexFromDefPropValText(value), Current);
        Item->SetChecked(current);
        // Stopping at the match keeps a later value from clearing the mark: with Off, On, Auto and
        // current value 1, Off clears it, On sets it and Auto is not looked at.
        if (current) break;
    }
}

// Reads each target's value afresh and sets the check marks. Nothing happens while the host does
// not show the menu.
void TQvUserMenu::UpdateMenuItemStates() {
    TMenuItem* branch = GetMenuBranch(FMenu);
    if (!branch) return;
    for (int i = 0; i < branch->Count(); ++i) {
        TMenuItem* item = branch->Items(i);
        const TNodeDataObject* d = DefinitionOfTag(item->Tag());
        if (!d) continue;
        try {
            TXqControlSource* target;
            TXqPropertyHandle handle;
            Variant current;
            // Without a target the variant stays empty, no value counts as current, and MarkItem
            // clears the marks.
            if (d->FindTarget(target, handle)) target->GetPropertyValue(handle, current);
            MarkItem(item, *d, current);
        } catch (const Exception&) {
            // A sub item that cannot be marked leaves the menu.
            if (item->Count() > 0) delete item->Items(0);
        }
    }
}

void TQvUserMenu::SetPanelEnable(bool Value) {
    const bool changed = Value != PanelEnabled();
    // The base class must store the new state before the rebuild, because UpdateUserMenu reads
    // PanelEnabled for the top item.
    TQvSourceControlClient::SetPanelEnable(Value);
    if (changed) UpdateUserMenu();
}

// Translates the clicked item into an enumeration index and writes that to the target. A tag,
// target or caption that cannot be resolved ends the click without a write.
void TQvUserMenu::DoOnMenuClick(TObject* Sender) {
    auto* clicked = dynamic_cast<TMenuItem*>(Sender);
    if (!clicked) return;
    const TNodeDataObject* d = DefinitionOfTag(clicked->Tag());
    if (!d) return;
    TXqControlSource* target;
    TXqPropertyHandle handle;
    if (!d->FindTarget(target, handle)) return;
    int index = -1;
    // With exactly one offered value the clicked item may be the definition's own, whose caption
    // names the item and not a value. The index then comes from the one caption that is not empty,
    // instead of from the clicked text.
    if (GetRealItemCount(d->Data.UsedPropValueDescriptions) != 1) {
        index = d->GetPropIndexFromUserPropValText(clicked->Caption());
    } else {
        for (const std::string& caption : QvArrayTexts(d->Data.UsedPropValueDescriptions)) {
            if (caption.empty()) continue;
            index = d->GetPropIndexFromUserPropValText(caption);
            break;
        }
    }
    if (index < 0) return;
    target->SetPropertyValue(this, handle, Variant(index));
    // Marks the items from the value read back from the target, so they show what it accepted and
    // not what was asked for.
    UpdateMenuItemStates();
}

void TQvUserMenu::DoOnEventlinkValueUpdated(TObject* Sender, uint32_t Handle) {
    TQvSourceControlClient::DoOnEventlinkValueUpdated(Sender, Handle);
    const TNodeDataObject* owner = DefinitionOfLink(Sender);
    if (!owner) return;
    TQvControlSourcePropListItem* item = owner->ConnectionItem();
    if (!item->Target) return;
    // Handle 0 is taken to cover all properties. For some other property's handle the value read
    // earlier is kept.
    if (Handle == 0 || Handle == item->PropertyHandle) item->Target->GetPropertyValue(item->PropertyHandle, item->CurrentValue);
    TMenuItem* branch = GetMenuBranch(FMenu);
    if (!branch) return;
    for (int i = 0; i < branch->Count(); ++i) {
        const TNodeDataObject* d = DefinitionOfTag(branch->Items(i)->Tag());
        // Several definitions may point at the same property, so items are matched by panel and
        // property name and not just by the definition whose link fired.
        if (d && d->Data.PanelName == item->FPanelName && d->Data.PropertyName == item->FPropertyName)
            MarkItem(branch->Items(i), *d, item->CurrentValue);
    }
}

// Removes all definitions of the panel that goes away, not just the one whose link reported it,
// and rebuilds the menu once at the end.
void TQvUserMenu::DoOnEventlinkSourceDestroied(TObject* Sender) {
    const TNodeDataObject* owner = DefinitionOfLink(Sender);
    if (!owner) return;
    // A copy is needed, because the loop frees the definition this name comes from.
    const std::string panel = owner->Data.PanelName;
    bool removed = false;
    for (int i = DefinitionCount() - 1; i >= 0; --i) {
        if (FDefinitions[i]->Data.PanelName != panel) continue;
        RemoveDefinitionAt(i);
        removed = true;
    }
    if (removed) UpdateUserMenu();
}

void TQvUserMenu::Notification(TComponent* AComponent, TOperation Operation) {
    TQvSourceControlClient::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    // If the menu is freed from elsewhere, the null pointer keeps the destructor and
    // UpdateUserMenu from using it.
    if (AComponent == FMenu) FMenu = nullptr;
    for (const auto& d : FDefinitions) {
        TQvControlSourcePropListItem* item = d->ConnectionItem();
        if (item && static_cast<TComponent*>(item->Target) == AComponent) {
            // The definition itself stays; only the pointer and handle of the component that is
            // going away are dropped, and DoOnEventlinkValueUpdated returns on a null target.
            item->Target = nullptr;
            item->PropertyHandle = 0;
        }
    }
}

// Connects the definitions that ReadProperties created and drops those whose panel or property
// does not exist or refuses the connection. It runs backwards because a removal shifts the entries
// behind it.
void TQvUserMenu::LoadFinished() {
    for (int i = DefinitionCount() - 1; i >= 0; --i) {
        TNodeDataObject* d = FDefinitions[i].get();
        if (!d->GetIsValid(this)) {
            RemoveDefinitionAt(i);
            continue;
        }
        if (!ConnectDefinition(d)) RemoveDefinitionAt(i);
    }
    UpdateUserMenu();
    // AddMenuBranch marks the items before it sends the menu, when the host may not show it yet;
    // this second pass comes after the sending.
    UpdateMenuItemStates();
}

void TQvUserMenu::InitializeAfterPaste() {
    TQvSourceControlClient::InitializeAfterPaste();
    // Pasted definitions come from the stream without connections, just like loaded ones, and take
    // the same route.
    LoadFinished();
}

void TQvUserMenu::PanelAddCompleted() {
    TQvSourceControlClient::PanelAddCompleted();
    if (FMenu && FMenu->Items()->Count() > 0) FMenu->Items()->Items(0)->SetCaption(GetUserMenuCaption());
    UpdateUserMenu();
    UpdateMenuItemStates();
}

void TQvUserMenu::Paint() {
    TQvSourceControlClient::Paint();
    FPicture.Paint(this, Canvas());
}

// ---------------------------------------------------------------------------------------------
// Persistence

void TQvUserMenu::DefineProperties(TFiler* Filer) {
    TQvSourceControlClient::DefineProperties(Filer);
    // The block is written only while there are definitions; the menu flags and the branch caption
    // share it and are left out with it.
    Filer->DefineProperty(
        "FakeUserMenu", [this](TReader& r) { ReadProperties(r); }, [this](TWriter& w) { WriteProperties(w); },
        DefinitionCount() > 0);
}

// Reads the lines WriteProperties wrote, with defaults for missing keys. The new definitions have
// only names and arrays; LoadFinished must follow to check and connect them.
void TQvUserMenu::ReadProperties(TReader& Reader) {
    TStringList lines;
    Reader.ReadListBegin();
    while (!Reader.EndOfList()) lines.Add(Reader.ReadString());
    Reader.ReadListEnd();
    TQvPropIniFile ini(&lines);
    FMenuVisible = ini.ReadBool(SectionMenu, "MenuVisible", true);
    FMenuEnabled = ini.ReadBool(SectionMenu, "MenuEnabled", true);
    FBranchCaption = ini.ReadString(SectionMenu, "MenuBranchCaption", "");
    // A count beyond the lines present cannot describe items; it must not make millions.
    const int count = std::min(ini.ReadInteger(SectionMenu, "MenuItemCount", 0), lines.Count());
    // A missing, zero or negative count reads no items.
    for (int k = 0; k < count; ++k) {
        const std::string section = SectionItems + IntToStr(k);
        auto d = std::make_unique<TNodeDataObject>(this);
        d->Data.PanelName = ini.ReadString(section, "PanelName", "");
        d->Data.PanelUserDescription = ini.ReadString(section, "PanelUserDescription", "");
        d->Data.PropertyName = ini.ReadString(section, "PropertyName", "");
        d->Data.PropertyUserDescription = ini.ReadString(section, "PropertyUserDescription", "");
        d->Data.MenuItemHasSubMenuItems = ini.ReadBool(section, "MenuItemHasSubMenuItems", true);
        d->Data.UsedPropValue = ArrayOfCommaText(ini.ReadString(section, "UsedPropValue", ""));
        d->Data.UsedPropValueDescriptions = ArrayOfCommaText(ini.ReadString(section, "UsedPropValueDescriptions", ""));
        FDefinitions.push_back(std::move(d));
    }
}

// Writes the menu's settings and its valid definitions as ini lines in a string list, the form
// ReadProperties expects.
void TQvUserMenu::WriteProperties(TWriter& Writer) {
    TQvPropIniFile ini;
    ini.WriteBool(SectionMenu, "MenuVisible", FMenuVisible);
    ini.WriteBool(SectionMenu, "MenuEnabled", FMenuEnabled);
    ini.WriteString(SectionMenu, "MenuBranchCaption", GetUserMenuCaption());
    int written = 0;
    for (const auto& d : FDefinitions) {
        if (!d->GetIsValid(this)) continue;
        // Numbered by what has been written, not by list position, since the reader counts up from
        // 0 without gaps. If the second of three definitions is invalid, the others become
        // MENUITEMS0 and MENUITEMS1 with a count of 2.
        const std::string section = SectionItems + IntToStr(written++);
        ini.WriteString(section, "PanelName", d->Data.PanelName);
        ini.WriteString(section, "PanelUserDescription", d->Data.PanelUserDescription);
        ini.WriteString(section, "PropertyName", d->Data.PropertyName);
        ini.WriteString(section, "PropertyUserDescription", d->Data.PropertyUserDescription);
        ini.WriteBool(section, "MenuItemHasSubMenuItems", d->Data.MenuItemHasSubMenuItems);
        ini.WriteString(section, "UsedPropValue", CommaTextOfArray(d->Data.UsedPropValue));
        ini.WriteString(section, "UsedPropValueDescriptions", CommaTextOfArray(d->Data.UsedPropValueDescriptions));
    }
    // The count is known only after the loop, because invalid definitions are skipped.
    ini.WriteInteger(SectionMenu, "MenuItemCount", written);
    TStringList lines;
    ini.GetStrings(lines);
    Writer.WriteListBegin();
    for (int i = 0; i < lines.Count(); ++i) Writer.WriteString(lines[i]);
    Writer.WriteListEnd();
}
