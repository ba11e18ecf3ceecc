#pragma once
// Menus: items in a tree (TMenuItem), the main menu and the pop-up menu. Popup asks the menu responder
// which item the user picks (none: the menu closes without a click); headless without a responder it
// closes at once. Without a responder, on a display (display.h) the menu shows as a window of its own
// until the person picks an item, presses outside the menu or leaves it with Escape:
// - an item with sub-items shows an arrow; hovering it, clicking it, Right or Enter on it opens its
//   sub-menu beside it, and Left or Escape closes that again;
// - the keys walk the last menu open: Up and Down move its highlight, Enter or a click picks the item
//   highlighted; in a sub-menu the mouse opened, Right and Enter highlight its first item, as they
//   do where the keys opened it;
// - while it shows, every key goes to the menu first; the keys it does not walk with go on as before.
// The pick is clicked once every window of the menu has gone.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/exception.h"
#include "platform/core/types.h"
#include "platform/stream/component.h"
#include "platform/ui/controls.h"

using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000;
TShortCut ShortCut(uint16_t Key, TShiftState Shift);
// "Ctrl+S", "Shift+F1", "Del"...; empty for 0.
std::string ShortCutToText(TShortCut Value);
TShortCut TextToShortCut(const std::string& Text);

// A menu item frees its sub-items when it goes. Delete and Remove take an item out without freeing it.
class TMenuItem : public TComponent {
    QV_CLASS(TMenuItem, TComponent)
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value) { FCaption = Value; }
    bool Checked() const { return FChecked; }
    // Checking a radio item unchecks the radio items of its GroupIndex among its siblings.
    void SetChecked(bool Value);
    bool RadioItem() const { return FRadioItem; }
    void SetRadioItem(bool Value) { FRadioItem = Value; }
    bool AutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool Value) { FAutoCheck = Value; }
    uint8_t GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(uint8_t Value) { FGroupIndex = Value; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut Value) { FShortCut = Value; }
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value) { FHint = Value; }
    bool IsLine() const { return FCaption == "-"; }

    int Count() const { return static_cast<int>(FItems.size()); }
    TMenuItem* Items(int Index) const;  // nullptr outside the range
    TMenuItem* Parent() const { return FParent; }
    int MenuIndex() const;
    int IndexOf(const TMenuItem* Item) const;
    void Add(TMenuItem* Item);
    void Insert(int Index, TMenuItem* Item);  // raises EMenuError for a bad index or an item in a menu
    void Delete(int Index);
    void Remove(TMenuItem* Item);
    void Clear();  // frees the sub-items
    // The sub-item whose caption (without '&') equals ACaption, or nullptr.
    TMenuItem* Find(const std::string& ACaption) const;

    // An enabled item: AutoCheck toggles it, then OnClick.
    virtual void Click();
    TNotifyEvent OnClick;

private:
    std::string FCaption;
    bool FChecked = false;
    bool FRadioItem = false;
    bool FAutoCheck = false;
    uint8_t FGroupIndex = 0;
    bool FEnabled = true;
    bool FVisible = true;
    TShortCut FShortCut = 0;
    std::string FHint;
    std::vector<TMenuItem*> FItems;
    TMenuItem* FParent = nullptr;
};

class TMenu : public TComponent {
    QV_CLASS(TMenu, TComponent)
public:
    explicit TMenu(TComponent* AOwner);
    ~TMenu() override;
    TMenuItem* Items() const { return FItems; }
    // The enabled item of that shortcut, clicked; false when there is none.
    bool IsShortCut(TShortCut Value);

private:
    TMenuItem* FItems;
};

class TMainMenu : public TMenu {
    QV_CLASS(TMainMenu, TMenu)
public:
    explicit TMainMenu(TComponent* AOwner) : TMenu(AOwner) {}
};

class TMenuLoop;

// Where a pop-up menu stands at its point: its left edge there, its right edge, or its middle.
enum TPopupAlignment { paLeft, paRight, paCenter };
QV_ENUM_IDENTS(TPopupAlignment, paLeft, paRight, paCenter)

class TPopupMenu : public TMenu {
    QV_CLASS(TPopupMenu, TMenu)
public:
    explicit TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}
    // OnPopup, then the menu is placed at the point as Alignment says, then the responder's pick (or the
    // person's) is clicked (when enabled and visible). The menu must not be freed while this runs.
    virtual void Popup(int X, int Y);
    // Ends a Popup that waits for the person on the display, without a pick.
    void CloseMenu();
    // Whether Left on the menu itself and Right on an item without sub-items end the Popup on the display
    // (a menu bar then opens its neighbour): EndKey tells that key (VK_LEFT, VK_RIGHT), else 0.
    bool ArrowsLeave() const { return FArrowsLeave; }
    void SetArrowsLeave(bool Value) { FArrowsLeave = Value; }
    uint16_t EndKey() const { return FEndKey; }
    TPoint PopupPoint() const { return FPopupPoint; }
    TPopupAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TPopupAlignment Value) { FAlignment = Value; }
    // The screen rectangle of the menu at the last Popup. The headless menu has the size of its
    // visible items: the widest caption (and shortcut) in the default font with MenuMargin on either
    // side; a line of text plus MenuMargin / 2 for an item, MenuMargin / 2 for a separator.
    TRect PopupBounds() const { return FPopupBounds; }
    static constexpr int MenuMargin = 16;
    TComponent* PopupComponent() const { return FPopupComponent; }
    void SetPopupComponent(TComponent* Value);
    TNotifyEvent OnPopup;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TSize MenuSize() const;

    TPoint FPopupPoint;
    TComponent* FPopupComponent = nullptr;
    TPopupAlignment FAlignment = paLeft;
    TRect FPopupBounds;
    bool FArrowsLeave = false;
    uint16_t FEndKey = 0;
    TMenuLoop* FLoop = nullptr;  // while Popup waits for the person
};

QV_EXCEPTION(EMenuError, Exception)

using TMenuResponder = std::function<TMenuItem*(TPopupMenu& Menu, int X, int Y)>;
void SetMenuResponder(TMenuResponder Responder);
