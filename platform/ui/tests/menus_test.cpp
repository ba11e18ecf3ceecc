/*
 * Checks menu items, popups and shortcuts with no user to pick from them. A popup asks the
 * callback set by SetMenuResponder for the picked item and clicks it if it is enabled; without a
 * callback it closes at once. A key pressed on a form reaches the form's main menu, which clicks
 * the item with that shortcut.
 */
#include "platform/ui/menus.h"

#include <gtest/gtest.h>

#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/input.h"

namespace {
// The item has no owner and hangs on its parent; a caller that takes it out of the menu has to
// delete it.
TMenuItem* Item(TMenuItem* parent, const std::string& caption) {
    auto* i = new TMenuItem(nullptr);
    i->SetCaption(caption);
    parent->Add(i);
    return i;
}
}  // namespace

TEST(Menus, ItemsAddInsertDeleteAndRadioGroups) {
    TPopupMenu menu(nullptr);
    TMenuItem* root = menu.Items();
    TMenuItem* a = Item(root, "&Alpha");
    TMenuItem* c = Item(root, "Gamma");
    auto* b = new TMenuItem(nullptr);
    b->SetCaption("Beta");
    root->Insert(1, b);
    EXPECT_EQ(root->Count(), 3);
    EXPECT_EQ(b->MenuIndex(), 1);
    EXPECT_EQ(root->Find("Alpha"), a);
    // An item can stand in one place only, and b already has a parent.
    EXPECT_THROW(root->Insert(0, b), EMenuError);
    // Radio items with the same GroupIndex exclude one another, so checking b clears a.
    for (TMenuItem* i : {a, b, c}) {
        i->SetRadioItem(true);
        i->SetGroupIndex(1);
    }
    a->SetChecked(true);
    b->SetChecked(true);
    EXPECT_FALSE(a->Checked());
    EXPECT_TRUE(b->Checked());
    root->Delete(0);  // taken out, not freed
    EXPECT_EQ(a->Parent(), nullptr);
    delete a;
    delete c;  // leaves its parent
    EXPECT_EQ(root->Count(), 1);
}

TEST(Menus, PopupAsksTheResponderAndClicksItsPick) {
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(10, 20, 100, 100);
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(0, 0, 100, 100);
    TPopupMenu menu(nullptr);
    TMenuItem* open = Item(menu.Items(), "Open");
    TMenuItem* off = Item(menu.Items(), "Off");
    off->SetEnabled(false);
    int opened = 0;
    open->OnClick = [&](TObject*) { ++opened; };
    panel->SetPopupMenu(&menu);
    form.Show();
    TPoint at;
    SetMenuResponder([&](TPopupMenu& m, int x, int y) {
        at = TPoint{x, y};
        return m.Items()->Find("Open");
    });
    SimulateClick(panel, mbRight, TShiftState{}, 5, 6);
    EXPECT_EQ(opened, 1);
    // The responder gets screen coordinates: the form's corner (10, 20) plus the click at (5, 6).
    EXPECT_EQ(at, (TPoint{15, 26}));
    EXPECT_EQ(menu.PopupComponent(), panel);
    // A disabled item is not clicked even when the responder picks it.
    SetMenuResponder([&](TPopupMenu& m, int, int) { return m.Items()->Find("Off"); });
    menu.Popup(0, 0);
    // The responder is not tied to this menu and would otherwise last into later tests.
    SetMenuResponder(nullptr);
    menu.Popup(0, 0);  // no responder: closes without a click
    EXPECT_EQ(opened, 1);
}

TEST(Menus, ShortCutText) {
    struct Case {
        TShortCut Value;
        const char* Text;
    };
    const Case cases[] = {{ShortCut('S', TShiftState{ssCtrl}), "Ctrl+S"},
                          {ShortCut(VK_F1 + 4, TShiftState{ssShift}), "Shift+F5"},
                          {ShortCut(VK_DELETE, TShiftState{}), "Del"},
                          {ShortCut('Q', TShiftState{ssCtrl, ssAlt}), "Ctrl+Alt+Q"},
                          {0, ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(ShortCutToText(c.Value), c.Text);
        if (c.Value) { EXPECT_EQ(TextToShortCut(c.Text), c.Value); }
    }
    TMainMenu menu(nullptr);
    TMenuItem* save = Item(menu.Items(), "Save");
    save->SetShortCut(ShortCut('S', TShiftState{ssCtrl}));
    int saved = 0;
    save->OnClick = [&](TObject*) { ++saved; };
    // IsShortCut does more than ask: on a match it clicks the item, which is why saved is 1 after
    // these two calls.
    EXPECT_TRUE(menu.IsShortCut(ShortCut('S', TShiftState{ssCtrl})));
    EXPECT_FALSE(menu.IsShortCut(ShortCut('S', TShiftState{})));
    EXPECT_EQ(saved, 1);
}

TEST(Menus, TheFormsMenuTakesItsShortcuts) {
    TForm form(nullptr);
    auto* menu = new TMainMenu(&form);
    TMenuItem* save = Item(menu->Items(), "Save");
    save->SetShortCut(ShortCut('S', TShiftState{ssCtrl}));
    int saved = 0;
    save->OnClick = [&](TObject*) { ++saved; };
    form.SetMenu(menu);
    SimulateKeyDown(&form, 'S', TShiftState{ssCtrl});
    SimulateKeyDown(&form, 'S', TShiftState{});
    EXPECT_EQ(saved, 1);
    // The form must not keep a pointer to a deleted menu, so deleting it clears the form's Menu.
    delete menu;
    EXPECT_EQ(form.Menu(), nullptr);
}

TEST(Menus, APopupStandsAtItsPointAsItsAlignmentSays) {
    TPopupMenu menu(nullptr);
    Item(menu.Items(), "Properties");
    Item(menu.Items(), "-");
    Item(menu.Items(), "Help");
    EXPECT_EQ(menu.Alignment(), paLeft);
    const struct {
        TPopupAlignment Alignment;
        int Offset;  // of the point from the menu's left edge, in menu widths: 0, 1, 1/2
    } cases[] = {{paLeft, 0}, {paRight, 2}, {paCenter, 1}};
    for (const auto& c : cases) {
        menu.SetAlignment(c.Alignment);
        menu.Popup(300, 40);
        // The bounds can still be read after the popup has closed.
        const TRect r = menu.PopupBounds();
        EXPECT_GT(r.Width(), 2 * TPopupMenu::MenuMargin) << c.Alignment;
        EXPECT_GT(r.Height(), TPopupMenu::MenuMargin) << c.Alignment;
        EXPECT_EQ(r.Top, 40);
        // Offset counts half widths, which keeps the sum in integers: a menu 80 wide would start
        // at 220 for paRight, as 220 + 2 * 80 / 2 = 300, and at 260 for paCenter.
        EXPECT_EQ(r.Left + c.Offset * r.Width() / 2, 300) << c.Alignment;
    }
}
