#include "platform/ui/menus.h"

#include <algorithm>

#include "platform/gfx/canvas.h"
#include "platform/gfx/graphics.h"
#include "platform/ui/application.h"
#include "platform/ui/display.h"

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

namespace {

// A visible item of a pop-up menu where the menu has it: a line of text plus MenuMargin / 2, or
// MenuMargin / 2 for a separator.
struct TMenuRow {
    TMenuItem* Item;
    int Top;
    int Height;
};

std::vector<TMenuRow> MenuRows(const TMenuItem* items, int& textWidth) {
    const TFont font;
    std::vector<TMenuRow> rows;
    textWidth = 0;
    int top = 0;
    for (int i = 0; i < items->Count(); ++i) {
        TMenuItem* item = items->Items(i);
        if (!item->Visible()) continue;
        int height = TPopupMenu::MenuMargin / 2;
        if (!item->IsLine()) {
            std::string text = StripAmpersand(item->Caption());
            if (item->ShortCut() != 0) text += "    " + ShortCutToText(item->ShortCut());
            const TSize extent = ScreenTextExtent(&font, text);
            textWidth = std::max(textWidth, extent.cx);
            height += extent.cy;
        }
        rows.push_back(TMenuRow{item, top, height});
        top += height;
    }
    return rows;
}

// The pop-up menu on a display: its visible items in a window of their own. The item under the mouse
// is highlighted; a release on an enabled item picks it, a press outside the window closes the menu.
class TPopupMenuWindow : public TCustomControl {
    QV_CLASS(TPopupMenuWindow, TCustomControl)
public:
    explicit TPopupMenuWindow(const TPopupMenu& Menu) : TCustomControl(nullptr) {
        int textWidth;
        FRows = MenuRows(Menu.Items(), textWidth);
        SetVisible(false);
        SetColor(clMenu);
    }
    bool Closed() const { return FClosed; }
    TMenuItem* Picked() const { return FPicked; }

protected:
    void Paint() override {
        TCanvas* c = Canvas();
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(clBtnShadow);
        c->FrameRect(ClientRect());
        c->SetBkMode(bkTransparent);
        const int m = TPopupMenu::MenuMargin;
        for (size_t i = 0; i < FRows.size(); ++i) {
            const TMenuRow& row = FRows[i];
            if (row.Item->IsLine()) {
                c->Pen()->SetColor(clBtnShadow);
                c->MoveTo(m / 2, row.Top + row.Height / 2);
                c->LineTo(Width() - m / 2, row.Top + row.Height / 2);
                continue;
            }
            const bool hot = static_cast<int>(i) == FHot && row.Item->Enabled();
            if (hot) {
                c->Brush()->SetColor(clHighlight);
                c->FillRect(TRect{1, row.Top, Width() - 1, row.Top + row.Height});
            }
            c->Font()->SetColor(!row.Item->Enabled() ? clGrayText : hot ? clHighlightText : clMenuText);
            TRect text{m, row.Top, Width() - m, row.Top + row.Height};
            c->DrawText(StripAmpersand(row.Item->Caption()), text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            if (row.Item->ShortCut() != 0)
                c->DrawText(ShortCutToText(row.Item->ShortCut()), text, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        }
    }
    void MouseMove(TShiftState Shift, int X, int Y) override {
        TCustomControl::MouseMove(Shift, X, Y);
        const int hot = RowAt(X, Y);
        if (hot == FHot) return;
        FHot = hot;
        Invalidate();
    }
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override {
        TCustomControl::MouseUp(Button, Shift, X, Y);
        const int i = RowAt(X, Y);
        if (i < 0) return;
        TMenuItem* item = FRows[static_cast<size_t>(i)].Item;
        if (item->IsLine() || !item->Enabled()) return;
        FPicked = item;
        FClosed = true;
    }
    void WndProc(TMessage& Message) override {
        if (Message.Msg == CM_CANCELMODE) {
            FClosed = true;
            return;
        }
        TCustomControl::WndProc(Message);
    }

private:
    int RowAt(int X, int Y) const {
        if (X < 0 || X >= Width()) return -1;
        for (size_t i = 0; i < FRows.size(); ++i) {
            if (Y >= FRows[i].Top && Y < FRows[i].Top + FRows[i].Height) return static_cast<int>(i);
        }
        return -1;
    }

    std::vector<TMenuRow> FRows;
    int FHot = -1;
    bool FClosed = false;
    TMenuItem* FPicked = nullptr;
};

// Shows the menu at Bounds and runs the message loop until the person picks an item or closes it.
TMenuItem* RunMenuWindow(const TPopupMenu& menu, const TRect& bounds) {
    TPopupMenuWindow window(menu);
    window.SetBoundsRect(bounds);
    window.Show();
    while (!window.Closed() && !Application->Terminated()) Application->HandleMessage();
    return window.Picked();
}

}  // namespace

TSize TPopupMenu::MenuSize() const {
    int textWidth;
    const std::vector<TMenuRow> rows = MenuRows(Items(), textWidth);
    return TSize{textWidth + 2 * MenuMargin, rows.empty() ? 0 : rows.back().Top + rows.back().Height};
}

void TPopupMenu::Popup(int X, int Y) {
    FPopupPoint = TPoint{X, Y};
    if (OnPopup) OnPopup(this);
    const TSize size = MenuSize();
    const int left = FAlignment == paRight ? SubCoord(X, size.cx) : FAlignment == paCenter ? SubCoord(X, size.cx / 2) : X;
    FPopupBounds = Bounds(left, Y, size.cx, size.cy);
    const TMenuResponder& responder = MenuResponder();
    TMenuItem* pick = nullptr;
    if (responder) pick = responder(*this, X, Y);
    else if (Display()) pick = RunMenuWindow(*this, FPopupBounds);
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
