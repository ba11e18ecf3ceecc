#include "platform/ui/menus.h"

#include <algorithm>

#include "platform/gfx/graphics.h"

namespace {

TMenuResponder& MenuResponder() {
    static TMenuResponder responder;
    return responder;
}

std::string StripAmpersand(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size()) ++i;
        out += s[i];
    }
    return out;
}

struct TKeyName {
    uint16_t Key;
    const char* Name;
};
constexpr TKeyName kKeyNames[] = {
    {VK_BACK, "BkSp"}, {VK_TAB, "Tab"},     {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"},  {VK_SPACE, "Space"},
    {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"},  {VK_END, "End"},      {VK_HOME, "Home"},   {VK_LEFT, "Left"},
    {VK_UP, "Up"},      {VK_RIGHT, "Right"}, {VK_DOWN, "Down"},   {VK_INSERT, "Ins"},  {VK_DELETE, "Del"},
};

std::string KeyName(uint16_t key) {
    for (const auto& k : kKeyNames) {
        if (k.Key == key) return k.Name;
    }
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return std::string(1, static_cast<char>(key));
    if (key >= VK_F1 && key < VK_F1 + 12) return "F" + std::to_string(key - VK_F1 + 1);
    return "";
}

}  // namespace

TShortCut ShortCut(uint16_t Key, TShiftState Shift) {
    if (Key & 0xFF00) return 0;
    TShortCut s = Key;
    if (Shift.Contains(ssShift)) s |= scShift;
    if (Shift.Contains(ssCtrl)) s |= scCtrl;
    if (Shift.Contains(ssAlt)) s |= scAlt;
    return s;
}

std::string ShortCutToText(TShortCut Value) {
    const std::string name = KeyName(Value & 0xFF);
    if (name.empty()) return "";
    std::string text;
    if (Value & scShift) text += "Shift+";
    if (Value & scCtrl) text += "Ctrl+";
    if (Value & scAlt) text += "Alt+";
    return text + name;
}

TShortCut TextToShortCut(const std::string& Text) {
    TShortCut mods = 0;
    std::string rest = Text;
    for (;;) {
        auto take = [&](const std::string& prefix, TShortCut flag) {
            if (rest.size() > prefix.size() && rest.compare(0, prefix.size(), prefix) == 0) {
                mods |= flag;
                rest.erase(0, prefix.size());
                return true;
            }
            return false;
        };
        if (!take("Shift+", scShift) && !take("Ctrl+", scCtrl) && !take("Alt+", scAlt)) break;
    }
    for (uint16_t key = 1; key < 0x100; ++key) {
        if (KeyName(key) == rest) return static_cast<TShortCut>(mods | key);
    }
    return 0;
}

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() {
    Clear();
    if (FParent) FParent->Remove(this);
}

void TMenuItem::SetChecked(bool Value) {
    if (Value == FChecked) return;
    FChecked = Value;
    if (Value && FRadioItem && FParent) {
        for (TMenuItem* sibling : FParent->FItems) {
            if (sibling != this && sibling->FRadioItem && sibling->FGroupIndex == FGroupIndex) sibling->FChecked = false;
        }
    }
}

TMenuItem* TMenuItem::Items(int Index) const {
    if (Index < 0 || Index >= Count()) return nullptr;
    return FItems[static_cast<size_t>(Index)];
}

int TMenuItem::MenuIndex() const { return FParent ? FParent->IndexOf(this) : -1; }

int TMenuItem::IndexOf(const TMenuItem* Item) const {
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

void TMenuItem::Insert(int Index, TMenuItem* Item) {
    if (!Item || Item->FParent) throw EMenuError("Menu inserted twice");
    if (Index < 0 || Index > Count()) throw EMenuError("Menu index out of range");
    for (TMenuItem* p = this; p; p = p->FParent) {
        if (p == Item) throw EMenuError("A menu item cannot contain itself");
    }
    FItems.insert(FItems.begin() + Index, Item);
    Item->FParent = this;
}

void TMenuItem::Delete(int Index) {
    if (Index < 0 || Index >= Count()) throw EMenuError("Menu index out of range");
    FItems[static_cast<size_t>(Index)]->FParent = nullptr;
    FItems.erase(FItems.begin() + Index);
}

void TMenuItem::Remove(TMenuItem* Item) {
    const int i = IndexOf(Item);
    if (i >= 0) Delete(i);
}

void TMenuItem::Clear() {
    while (!FItems.empty()) delete FItems.back();
}

TMenuItem* TMenuItem::Find(const std::string& ACaption) const {
    const std::string wanted = StripAmpersand(ACaption);
    for (TMenuItem* item : FItems) {
        if (StripAmpersand(item->FCaption) == wanted) return item;
    }
    return nullptr;
}

void TMenuItem::Click() {
    if (!FEnabled) return;
    if (FAutoCheck) SetChecked(!FChecked);
    if (OnClick) OnClick(this);
}

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), FItems(New<TMenuItem>(nullptr)) {}

TMenu::~TMenu() { delete FItems; }

bool TMenu::IsShortCut(TShortCut Value) {
    std::function<TMenuItem*(TMenuItem*)> find = [&](TMenuItem* parent) -> TMenuItem* {
        for (int i = 0; i < parent->Count(); ++i) {
            TMenuItem* item = parent->Items(i);
            if (!item->Enabled() || !item->Visible()) continue;
            if (item->ShortCut() == Value) return item;
            if (TMenuItem* sub = find(item)) return sub;
        }
        return nullptr;
    };
    if (Value == 0) return false;
    TMenuItem* item = find(FItems);
    if (!item) return false;
    item->Click();
    return true;
}

TSize TPopupMenu::MenuSize() const {
    const TFont font;
    int width = 0;
    int height = 0;
    for (int i = 0; i < Items()->Count(); ++i) {
        const TMenuItem* item = Items()->Items(i);
        if (!item->Visible()) continue;
        if (item->IsLine()) {
            height += MenuMargin / 2;
            continue;
        }
        std::string text = StripAmpersand(item->Caption());
        if (item->ShortCut() != 0) text += "    " + ShortCutToText(item->ShortCut());
        const TSize extent = ScreenTextExtent(&font, text);
        width = std::max(width, extent.cx);
        height += extent.cy + MenuMargin / 2;
    }
    return TSize{width + 2 * MenuMargin, height};
}

void TPopupMenu::Popup(int X, int Y) {
    FPopupPoint = TPoint{X, Y};
    if (OnPopup) OnPopup(this);
    const TSize size = MenuSize();
    const int left = FAlignment == paRight ? SubCoord(X, size.cx) : FAlignment == paCenter ? SubCoord(X, size.cx / 2) : X;
    FPopupBounds = Bounds(left, Y, size.cx, size.cy);
    const TMenuResponder& responder = MenuResponder();
    if (!responder) return;
    TMenuItem* pick = responder(*this, X, Y);
    if (pick && pick->Enabled() && pick->Visible()) pick->Click();
}

void TPopupMenu::SetPopupComponent(TComponent* Value) {
    if (Value == FPopupComponent) return;
    if (FPopupComponent) FPopupComponent->RemoveFreeNotification(this);
    FPopupComponent = Value;
    if (Value) Value->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
    TMenu::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FPopupComponent) FPopupComponent = nullptr;
}

void SetMenuResponder(TMenuResponder Responder) { MenuResponder() = std::move(Responder); }

PUBLISHED(TPopupMenu, TMenu, PROPERTY("Alignment", &TPopupMenu::Alignment, &TPopupMenu::SetAlignment, Default(paLeft)));

PUBLISHED(TMenuItem, TComponent,
    PROPERTY("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption),
    PROPERTY("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked, Default(false)),
    PROPERTY("RadioItem", &TMenuItem::RadioItem, &TMenuItem::SetRadioItem, Default(false)),
    PROPERTY("AutoCheck", &TMenuItem::AutoCheck, &TMenuItem::SetAutoCheck, Default(false)),
    PROPERTY("GroupIndex", &TMenuItem::GroupIndex, &TMenuItem::SetGroupIndex, Default(uint8_t{0})),
    PROPERTY("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled, Default(true)),
    PROPERTY("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible, Default(true)),
    PROPERTY("ShortCut", &TMenuItem::ShortCut, &TMenuItem::SetShortCut, Default(TShortCut{0})),
    PROPERTY("Hint", &TMenuItem::Hint, &TMenuItem::SetHint));

// Streams create these classes by name.
namespace {
const bool MenusRegistered = [] {
    RegisterClass(TMenuItem::StaticClass());
    RegisterClass(TMenu::StaticClass());
    RegisterClass(TMainMenu::StaticClass());
    RegisterClass(TPopupMenu::StaticClass());
    return true;
}();
}  // namespace
