/*
 * Keeps trees of menu items, turns shortcuts into text and back, and shows a pop-up menu as a
 * stack of windows. Popup lets OnPopup adjust the items, measures them, then gets the pick from
 * the installed responder or, on a display, from a TMenuLoop that handles messages until a flag is
 * set. The level windows translate mouse and key messages into calls on the loop, which opens and
 * closes levels and records the pick. Measuring, painting and hit testing rest on MenuRows, so
 * they agree on where a row lies. The pick is clicked last, after the windows are gone.
 */
#include "platform/ui/menus.h"

#include <algorithm>
#include <memory>

#include "platform/gfx/canvas.h"
#include "platform/gfx/graphics.h"
#include "platform/ui/application.h"
#include "platform/ui/display.h"
#include "platform/ui/forms.h"

namespace {

TMenuResponder& MenuResponder() {
    static TMenuResponder responder;
    return responder;
}

std::string StripAmpersand(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // The character after an ampersand is copied as it stands: "&File" gives "File" and "A &&
        // B" gives "A & B". An ampersand at the very end is kept.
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

// Letter and digit key codes equal their ASCII characters. An empty answer means the key has no
// name, and ShortCutToText then gives no text at all, even with modifiers set.
std::string KeyName(uint16_t key) {
    for (const auto& k : kKeyNames) {
        if (k.Key == key) return k.Name;
    }
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return std::string(1, static_cast<char>(key));
    if (key >= VK_F1 && key < VK_F1 + 12) return std::string("F") + std::to_string(key - VK_F1 + 1);
    return "";
}

}  // namespace

TShortCut ShortCut(uint16_t Key, TShiftState Shift) {
    // ShortCutToText reads the key from the low byte alone, so a wider code is refused; 0 stands
    // for no shortcut.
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
        // Each pass takes one prefix, so modifiers may come in any order: "Ctrl+Shift+F5" loses
        // Ctrl+, then Shift+, and leaves F5.
        if (!take("Shift+", scShift) && !take("Ctrl+", scCtrl) && !take("Alt+", scAlt)) break;
    }
    // Looks the name up by running KeyName over the key codes, so both directions share one set of
    // names. The comparison is case-sensitive.
    for (uint16_t key = 1; key < 0x100; ++key) {
        if (KeyName(key) == rest) return static_cast<TShortCut>(mods | key);
    }
    return 0;
}

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

// Children go first; then the item takes itself out of its parent, so that list keeps no pointer
// to a freed item.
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

// Checks everything before it changes anything, so a throw leaves both items as they were. Index
// may equal Count, which appends.
void TMenuItem::Insert(int Index, TMenuItem* Item) {
    if (!Item || Item->FParent) throw EMenuError("Menu inserted twice");
    if (Index < 0 || Index > Count()) throw EMenuError("Menu index out of range");
    // Item has no parent here but may be the root above this one; linking it would close a ring,
    // and walks over the tree would not end.
    for (TMenuItem* p = this; p; p = p->FParent) {
        if (p == Item) throw EMenuError("A menu item cannot contain itself");
    }
    FItems.insert(FItems.begin() + Index, Item);
    Item->FParent = this;
}

// Unlinks the item without freeing it, unlike Clear; the item may then be inserted elsewhere.
void TMenuItem::Delete(int Index) {
    if (Index < 0 || Index >= Count()) throw EMenuError("Menu index out of range");
    FItems[static_cast<size_t>(Index)]->FParent = nullptr;
    FItems.erase(FItems.begin() + Index);
}

void TMenuItem::Remove(TMenuItem* Item) {
    const int i = IndexOf(Item);
    if (i >= 0) Delete(i);
}

// Each delete shortens the list, because the child's destructor removes it from its parent;
// without that the loop would never move on.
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

// The root item has no owner, so the menu's destructor deletes it, and with it the tree below.
TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), FItems(New<TMenuItem>(nullptr)) {}

TMenu::~TMenu() { delete FItems; }

bool TMenu::IsShortCut(TShortCut Value) {
    std::function<TMenuItem*(TMenuItem*)> find = [&](TMenuItem* parent) -> TMenuItem* {
        for (int i = 0; i < parent->Count(); ++i) {
            TMenuItem* item = parent->Items(i);
            // Skipped before the descent, so a disabled or hidden item also silences the shortcuts
            // of everything below it.
            if (!item->Enabled() || !item->Visible()) continue;
            if (item->ShortCut() == Value) return item;
            if (TMenuItem* sub = find(item)) return sub;
        }
        return nullptr;
    };
    // Items without a shortcut hold 0 and would match it.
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

// Lays out the visible items from top 0 and gives the widest text back in textWidth. With a margin
// of 20 and text 16 high, an item, a separator and an item get heights 26, 10 and 26 and tops 0,
// 26 and 36.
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
            // Paint draws the shortcut right-aligned on the same line; the four spaces reserve a
            // gap between it and the caption.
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

// Hidden children do not count, so when this is true MenuRows of the item has at least one row;
// OpenSub relies on that.
bool HasSubItems(const TMenuItem* item) {
    for (int i = 0; i < item->Count(); ++i) {
        if (item->Items(i)->Visible()) return true;
    }
    return false;
}

class TPopupMenuWindow;

}  // namespace

// A pop-up menu on a display: the menu in a window of its own, and each sub-menu opened from it in a
// window beside its item. The loop runs until the person picks an item or closes the menu.
class TMenuLoop {
public:
    TMenuLoop(const TPopupMenu& Menu, bool ArrowsLeave) : FMenu(Menu), FArrowsLeave(ArrowsLeave) {}
    // Shows the menu at Bounds and runs the message loop until it closes; the item picked, or nullptr.
    TMenuItem* Run(const TRect& Bounds);
    uint16_t EndKey() const { return FEndKey; }
    // Only raises the flag: Run leaves its loop after the current message, so a window may call
    // this from its own handler.
    void Close() { FClosed = true; }

    // What the person does in the window of a level (0: the menu, 1: its sub-menu, ...).
    void Hover(int Level, int Row);
    void Release(int Level, int Row);
    bool Key(uint16_t Key);
    bool Holds(const TControl* Control) const;

private:
    void Open(TMenuItem* Items, const TRect& Bounds);
    // Opens the sub-menu of the level's hot item beside it, unless it is open already.
    void OpenSub(int Level);
    void CloseFrom(int Level);
    void Pick(TMenuItem* Item);

    const TPopupMenu& FMenu;
    const bool FArrowsLeave;
    // The index is the level, and the last window is the deepest one open. Level 0 stays until Run
    // ends.
    std::vector<std::unique_ptr<TPopupMenuWindow>> FLevels;
    // Closed sub-menus, freed once the message that closed them is handled: that may be one of theirs.
    std::vector<std::unique_ptr<TPopupMenuWindow>> FClosedLevels;
    bool FClosed = false;
    TMenuItem* FPicked = nullptr;
    uint16_t FEndKey = 0;
};

namespace {

// One level of a menu on the display: its visible items, the hot one highlighted, an arrow beside each
// item that has a sub-menu.
class TPopupMenuWindow : public TCustomControl {
    QV_CLASS(TPopupMenuWindow, TCustomControl)
public:
    TPopupMenuWindow(TMenuLoop& Loop, TMenuItem* Items, int Level)
        : TCustomControl(nullptr), FLoop(Loop), FItems(Items), FLevel(Level) {
        int textWidth;
        FRows = MenuRows(Items, textWidth);
        SetVisible(false);
        SetColor(clMenu);
    }
    TMenuItem* Items() const { return FItems; }
    int RowCount() const { return static_cast<int>(FRows.size()); }
    TMenuItem* ItemAt(int Row) const { return Row >= 0 && Row < RowCount() ? FRows[static_cast<size_t>(Row)].Item : nullptr; }
    // The row's place on the screen.
    TRect RowBounds(int Row) const {
        const TMenuRow& row = FRows[static_cast<size_t>(Row)];
        return Bounds(Left(), Top() + row.Top, Width(), row.Height);
    }
    int Hot() const { return FHot; }
    void SetHot(int Row) {
        if (Row == FHot) return;
        FHot = Row;
        Invalidate();
    }
    // The next row from the hot one that is no separator, Step rows on (1 down, -1 up), round the end.
    int NextRow(int Step) const {
        const int n = RowCount();
        int row = FHot;
        // At most one full round, so a menu of separators alone ends with -1. Disabled rows are
        // not skipped.
        for (int i = 0; i < n; ++i) {
            // With nothing hot, Down starts at the first row and Up at the last. The second modulo
            // mends the negative remainder: from row 0 of 5, Step -1 gives -1, then 4.
            row = row < 0 ? (Step > 0 ? 0 : n - 1) : ((row + Step) % n + n) % n;
            if (!FRows[static_cast<size_t>(row)].Item->IsLine()) return row;
        }
        return -1;
    }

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
            const TColor text = !row.Item->Enabled() ? clGrayText : hot ? clHighlightText : clMenuText;
            c->Font()->SetColor(text);
            TRect area{m, row.Top, Width() - m, row.Top + row.Height};
            // DT_NOPREFIX because StripAmpersand has already run: an ampersand left now is meant
            // to be seen.
            c->DrawText(StripAmpersand(row.Item->Caption()), area, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            if (row.Item->ShortCut() != 0)
                c->DrawText(ShortCutToText(row.Item->ShortCut()), area, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
            if (HasSubItems(row.Item)) {
                // A small triangle pointing right, in the right margin: the item opens a sub-menu.
                const int x = Width() - m / 2 - 2, y = row.Top + row.Height / 2;
                const TPoint arrow[] = {{x - 3, y - 4}, {x + 1, y}, {x - 3, y + 4}};
                c->Pen()->SetColor(text);
                c->Brush()->SetColor(text);
                c->Polygon(arrow, 3);
            }
        }
    }
    void MouseMove(TShiftState Shift, int X, int Y) override {
        TCustomControl::MouseMove(Shift, X, Y);
        FLoop.Hover(FLevel, RowAt(X, Y));
    }
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override {
        TCustomControl::MouseUp(Button, Shift, X, Y);
        FLoop.Release(FLevel, RowAt(X, Y));
    }
    void WndProc(TMessage& Message) override {
        if (Message.Msg == CM_CANCELMODE) {
            // A press in another level of the same menu leaves it open.
            if (!FLoop.Holds(reinterpret_cast<TControl*>(Message.LParam))) FLoop.Close();
            return;
        }
        if (Message.Msg == CM_POPUPKEYDOWN) {
            Message.Result = FLoop.Key(static_cast<uint16_t>(Message.WParam)) ? 1 : 0;
            return;
        }
        TCustomControl::WndProc(Message);
    }

private:
    // Rows are half open, so a boundary pixel belongs to the lower row alone; outside them the
    // answer is -1.
    int RowAt(int X, int Y) const {
        if (X < 0 || X >= Width()) return -1;
        for (size_t i = 0; i < FRows.size(); ++i) {
            if (Y >= FRows[i].Top && Y < FRows[i].Top + FRows[i].Height) return static_cast<int>(i);
        }
        return -1;
    }

    TMenuLoop& FLoop;
    TMenuItem* FItems;
    const int FLevel;
    std::vector<TMenuRow> FRows;
    int FHot = -1;
};

}  // namespace

TMenuItem* TMenuLoop::Run(const TRect& Bounds) {
    // The menu takes the mouse from a control that the press opening it captured it for (as a modal
    // form does): else the person's click on an item would go to that control until its release is handled.
    SetCaptureControl(nullptr);
    Open(FMenu.Items(), Bounds);
    while (!FClosed && !Application->Terminated()) {
        Application->HandleMessage();
        FClosedLevels.clear();
    }
    // Every window of the menu goes before the caller acts on the pick.
    FLevels.clear();
    FClosedLevels.clear();
    return FPicked;
}

void TMenuLoop::Open(TMenuItem* Items, const TRect& Bounds) {
    auto window = std::make_unique<TPopupMenuWindow>(*this, Items, static_cast<int>(FLevels.size()));
    window->SetBoundsRect(Bounds);
    window->Show();
    FLevels.push_back(std::move(window));
}

void TMenuLoop::OpenSub(int Level) {
    const TPopupMenuWindow& parent = *FLevels[static_cast<size_t>(Level)];
    TMenuItem* item = parent.ItemAt(parent.Hot());
    if (!item || !item->Enabled() || !HasSubItems(item)) return;
    // The same item's sub-menu is left as it is, with its hot row; one of another item is closed
    // first, along with the levels below it.
    if (static_cast<int>(FLevels.size()) > Level + 1) {
        if (FLevels[static_cast<size_t>(Level) + 1]->Items() == item) return;
        CloseFrom(Level + 1);
    }
    int textWidth;
    const std::vector<TMenuRow> rows = MenuRows(item, textWidth);
    const TSize size{textWidth + 2 * TPopupMenu::MenuMargin, rows.back().Top + rows.back().Height};
    // Beside the item, on the right unless the screen ends there, and within the screen's height.
    const TRect row = parent.RowBounds(parent.Hot());
    const TRect screen = Screen->DesktopRect();
    int left = parent.Left() + parent.Width();
    // Flips only when the left side has room. On a screen 1000 wide, with a parent at 700 of width
    // 200 and a sub-menu of 150, 900 + 150 passes 1000 and 700 - 150 = 550 fits, so it opens at
    // 550.
    if (AddCoord(left, size.cx) > screen.Right && parent.Left() - size.cx >= screen.Left) left = parent.Left() - size.cx;
    int top = row.Top;
    // Moved up just enough to fit: height 200 at 700 on a screen 800 high goes to 600. A menu
    // taller than the screen starts at its top.
    if (AddCoord(top, size.cy) > screen.Bottom) top = std::max(screen.Bottom - size.cy, screen.Top);
    Open(item, Bounds(left, top, size.cx, size.cy));
}

// Closes the deepest level first and never level 0, whatever Level says; the windows vanish at
// once through Hide although they are freed later.
void TMenuLoop::CloseFrom(int Level) {
    while (static_cast<int>(FLevels.size()) > std::max(Level, 1)) {
        FLevels.back()->Hide();
        FClosedLevels.push_back(std::move(FLevels.back()));
        FLevels.pop_back();
    }
}

// The item is not clicked here; Popup does that once Run has returned.
void TMenuLoop::Pick(TMenuItem* Item) {
    FPicked = Item;
    FClosed = true;
}

void TMenuLoop::Hover(int Level, int Row) {
    TPopupMenuWindow& window = *FLevels[static_cast<size_t>(Level)];
    TMenuItem* item = window.ItemAt(Row);
    // Away from the items the sub-menu open stays open, and so does its item's highlight.
    if (!item) return;
    window.SetHot(Row);
    // Needed besides the check in OpenSub, which returns early for an item without a sub-menu and
    // would leave the old one open.
    if (static_cast<int>(FLevels.size()) > Level + 1 && FLevels[static_cast<size_t>(Level) + 1]->Items() != item)
        CloseFrom(Level + 1);
    OpenSub(Level);
}

void TMenuLoop::Release(int Level, int Row) {
    TMenuItem* item = FLevels[static_cast<size_t>(Level)]->ItemAt(Row);
    // The menu stays open on a release over a separator, a disabled item or no row.
    if (!item || item->IsLine() || !item->Enabled()) return;
    if (HasSubItems(item)) {
        FLevels[static_cast<size_t>(Level)]->SetHot(Row);
        OpenSub(Level);
        return;
    }
    Pick(item);
}

bool TMenuLoop::Key(uint16_t Key) {
    int level = static_cast<int>(FLevels.size()) - 1;
    // A sub-menu that the mouse opened has no hot row yet: there Right and Enter are still on the item
    // that opened it, and take the person into it as they do from that item.
    if (level > 0 && FLevels.back()->Hot() < 0 && (Key == VK_RIGHT || Key == VK_RETURN)) --level;
    TPopupMenuWindow& window = *FLevels[static_cast<size_t>(level)];
    TMenuItem* hot = window.ItemAt(window.Hot());
    const auto enter = [&] {
        // Into the sub-menu of the hot item, on its first row.
        OpenSub(level);
        // Holds too when the mouse had opened the sub-menu before: OpenSub then changes nothing
        // and only the highlight moves in. If OpenSub refused, there is no such level.
        if (static_cast<int>(FLevels.size()) > level + 1) FLevels.back()->SetHot(FLevels.back()->NextRow(1));
    };
    switch (Key) {
        case VK_DOWN: window.SetHot(window.NextRow(1)); return true;
        case VK_UP: window.SetHot(window.NextRow(-1)); return true;
        // Right with nothing to enter ends the whole menu from any level when FArrowsLeave is set;
        // Left does so only from level 0 and otherwise closes one level.
        case VK_RIGHT:
            if (hot && hot->Enabled() && HasSubItems(hot)) enter();
            else if (FArrowsLeave) {
                FEndKey = VK_RIGHT;
                Close();
            }
            return true;
        case VK_LEFT:
            if (level > 0) CloseFrom(level);
            else if (FArrowsLeave) {
                FEndKey = VK_LEFT;
                Close();
            }
            return true;
        case VK_ESCAPE:
            if (level > 0) CloseFrom(level);
            else Close();
            return true;
        // Used up even when nothing can be picked, so Enter does not reach the control behind the
        // menu.
        case VK_RETURN:
            if (hot && hot->Enabled() && !hot->IsLine()) {
                if (HasSubItems(hot)) enter();
                else Pick(hot);
            }
            return true;
        default: return false;
    }
}

// False for nullptr, which is what CM_CANCELMODE carries when the press hit no control; the menu
// then closes.
bool TMenuLoop::Holds(const TControl* Control) const {
    for (const auto& window : FLevels) {
        if (Control && window->ContainsControl(Control)) return true;
    }
    return false;
}

TSize TPopupMenu::MenuSize() const {
    int textWidth;
    const std::vector<TMenuRow> rows = MenuRows(Items(), textWidth);
    return TSize{textWidth + 2 * MenuMargin, rows.empty() ? 0 : rows.back().Top + rows.back().Height};
}

void TPopupMenu::Popup(int X, int Y) {
    FPopupPoint = TPoint{X, Y};
    // Before the measuring, so that a handler may add, hide or rename items and the size still
    // fits.
    if (OnPopup) OnPopup(this);
    const TSize size = MenuSize();
    // At X = 500 and width 120 the left edge is 380 for paRight, 440 for paCenter and 500
    // otherwise.
    const int left = FAlignment == paRight ? SubCoord(X, size.cx) : FAlignment == paCenter ? SubCoord(X, size.cx / 2) : X;
    FPopupBounds = Bounds(left, Y, size.cx, size.cy);
    const TMenuResponder& responder = MenuResponder();
    TMenuItem* pick = nullptr;
    FEndKey = 0;
    // A responder replaces the windows entirely. With neither responder nor display nothing is
    // picked.
    if (responder) {
        pick = responder(*this, X, Y);
    } else if (Display()) {
        TMenuLoop loop(*this, FArrowsLeave);
        // FLoop points at a local, so it must be null again on each way out, the throwing one
        // included; CloseMenu would otherwise reach a dead loop.
        FLoop = &loop;
        try {
            pick = loop.Run(FPopupBounds);
        } catch (...) {
            FLoop = nullptr;
            throw;
        }
        FLoop = nullptr;
        FEndKey = loop.EndKey();
    }
    // Tested again because handlers may have changed the item while the menu was up, and a
    // responder may return an item no window would offer. FLoop is null by now, so the click may
    // open this menu again.
    if (pick && pick->Enabled() && pick->Visible()) pick->Click();
}

void TPopupMenu::CloseMenu() {
    if (FLoop) FLoop->Close();
}

// Asks the component to report its destruction, which Notification turns into nullptr; the request
// to the previous one is withdrawn first.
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

// An empty responder brings the menu windows back.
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
// The lambda runs the registrations during static initialization; the constant exists only to
// trigger it.
const bool MenusRegistered = [] {
    RegisterClass(TMenuItem::StaticClass());
    RegisterClass(TMenu::StaticClass());
    RegisterClass(TMainMenu::StaticClass());
    RegisterClass(TPopupMenu::StaticClass());
    return true;
}();
}  // namespace
