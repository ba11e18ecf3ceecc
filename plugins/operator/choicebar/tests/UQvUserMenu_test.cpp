/*
 * Checks the menu panel itself, without the wizard: definitions become menu items, a click writes
 * a value's index to the target panel, and the check marks follow that target. A definition names
 * its target by component name and property, and holds values and captions in two lists of equal
 * order, so a position in them is the index written. Texts gives a menu as "Caption [entry*,
 * entry]", the star standing for a check mark. Later cases cover the two menu flags, targets that
 * go away, storing and loading, and a host whose answers do not fit.
 */
#include "plugins/operator/choicebar/UQvUserMenu.h"

#include <gtest/gtest.h>

#include "framework/XqHostConnection.h"
#include "platform/gfx/bitmap.h"
#include "platform/stream/filer.h"
#include "platform/ui/menus.h"
#include "plugins/operator/choicebar/tests/UserMenuTestPanels.h"

using namespace optest;
using namespace menutest;

TEST(UserMenu, ClassQueriesSizesAndRegistry) {
    EXPECT_EQ(TQvUserMenu::GetDescription(TQvUserMenu::StaticClass()), "Menu Editor");
    EXPECT_EQ(TQvUserMenu::GetDependencies(TQvUserMenu::StaticClass()),
              "Choicebar.bpl,VirtualTreesD7.BPL," + TQvMSSink::GetDependencies(TQvMSSink::StaticClass()));
    TBitmap* icon = nullptr;
    // The icon comes back as a bitmap that belongs to the caller, hence the delete below.
    ASSERT_TRUE(TQvUserMenu::GetClassIcon(TQvUserMenu::StaticClass(), icon));
    EXPECT_EQ(icon->Width(), 32);
    delete icon;
    std::vector<uint8_t> group;
    EXPECT_TRUE(FindResource(ChoicebarResources(), RT_RCDATA, "DESCRIPTION", group));
    EXPECT_EQ(group.size(), 24u);

    TMenuSheet w;
    TQvUserMenu* m = w.Menu;
    EXPECT_EQ(m->Width(), 82);
    EXPECT_EQ(m->Height(), 70);
    EXPECT_EQ(m->WindowMinSize(), (TPoint{50, 40}));
    EXPECT_EQ(m->Version(), "4.0.0.0");
    EXPECT_FALSE(m->VisibleAtRunTime);
    EXPECT_FALSE(m->Resizable);
    EXPECT_TRUE(m->MenuVisible() && m->MenuEnabled());
    // Both flags are offered to clients as enumerations with "False" at index 0 and "True" at
    // index 1, and their value is the index held in a byte.
    for (const char* name : {"MenuVisible", "MenuEnabled"}) {
        TXqPropertyItem* p = m->FindProperty(HandleOf(m, name));
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(p->VarType, xqvtEnumeration);
        EXPECT_EQ(VarArrayTexts(p->Items), (std::vector<std::string>{"False", "True"}));
        EXPECT_EQ(ValueOf(m, name).VarType(), varByte);
    }
    EXPECT_EQ(m->FindProperty(HandleOf(m, "MenuVisible"))->Description, "Menu visible");
    // Enumerations only.
    EXPECT_TRUE(m->CanClientHandle(nullptr, xqvtEnumeration, ""));
    EXPECT_FALSE(m->CanClientAdd(nullptr, xqvtInteger, ""));
    // Nothing goes to the host before the first rebuild.
    EXPECT_TRUE(w.Host.MenuBranches().empty());
    // The panel has its own menu with a single top item from the start, even though the host does
    // not know of it yet.
    ASSERT_NE(m->Menu(), nullptr);
    EXPECT_EQ(m->Menu()->Items()->Count(), 1);
}

TEST(UserMenu, OfferedValuesBecomeItemsAndClicksWriteTheirIndex) {
    TMenuSheet w;
    w.Menu->AddItemToUserMenuList(NewDefinition(w.Menu, "Lamp1", "Power", "Lamp power", {"Off", "On"}, {"Off", "On"}, true));
    // Same target and property as the first definition but other captions: the value "On" is shown
    // as "Run". Both items therefore have to change together, whichever of them is clicked.
    w.Menu->AddItemToUserMenuList(NewDefinition(w.Menu, "Lamp1", "Power", "Run", {"Off", "On"}, {"Stop", "Run"}, true));
    ASSERT_EQ(w.Host.MenuBranches().size(), 1u);
    TMenuItem* top = Top(w.Menu);
    EXPECT_EQ(Texts(top), (std::vector<std::string>{"Lamp power [Off*, On]", "Run [Stop*, Run]"}));
    // The second entry stands for index 1, so the click sets Power to 1 and marks "On" in one item
    // and "Run" in the other.
    top->Items(0)->Items(1)->Click();
    EXPECT_EQ(w.Lamp->Power, 1);
    EXPECT_EQ(Texts(top), (std::vector<std::string>{"Lamp power [Off, On*]", "Run [Stop, Run*]"}));
    top->Items(1)->Items(0)->Click();
    EXPECT_EQ(w.Lamp->Power, 0);
    // The check marks follow the target when its value changes elsewhere.
    Write(w.Lamp, "Power", "On");
    EXPECT_EQ(Texts(top), (std::vector<std::string>{"Lamp power [Off, On*]", "Run [Stop, Run*]"}));
}

TEST(UserMenu, ItemShapesByOfferedValues) {
    // Shape is the expected text of the item; Enabled and Clickable describe the item itself, not
    // its entries. One offered value without a sub menu makes the item clickable, but two values
    // open a sub menu even though Sub is false. With Sub set, a single value still gets its own
    // entry. A list of just one text, or of empty texts only, offers nothing and leaves a disabled
    // item without a handler.
    const struct {
        std::vector<std::string> Used, Captions;
        bool Sub;
        const char* Shape;
        bool Enabled;
        bool Clickable;
    } cases[] = {
        {{"", "On"}, {"", "Light"}, false, "Item", true, true},
        {{"Off", "On"}, {"Dark", "Light"}, false, "Item [Dark*, Light]", true, false},
        {{"", "On"}, {"", "Light"}, true, "Item [Light]", true, false},
        {{"On"}, {"Light"}, false, "Item", false, false},
        {{"", ""}, {"", ""}, true, "Item", false, false},
    };
    for (const auto& c : cases) {
        // A new sheet for each case, so that Power starts at 0 and the item looked at is the first
        // one.
        TMenuSheet w;
        w.Menu->AddItemToUserMenuList(NewDefinition(w.Menu, "Lamp1", "Power", "Item", c.Used, c.Captions, c.Sub));
        // The first rebuild comes before the host knows the menu; the refresh marks through its branch.
        w.Menu->UpdateMenuItemStates();
        TMenuItem* item = Top(w.Menu)->Items(0);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(Texts(Top(w.Menu)), std::vector<std::string>{c.Shape}) << c.Shape;
        EXPECT_EQ(item->Enabled(), c.Enabled) << c.Shape;
        EXPECT_EQ(static_cast<bool>(item->OnClick), c.Clickable) << c.Shape;
        if (c.Clickable) {
            // "On" is the second value, so the click writes 1 and the item then carries the check
            // mark itself.
            item->Click();
            EXPECT_EQ(w.Lamp->Power, 1);
            EXPECT_TRUE(item->Checked());
        }
    }
}

TEST(UserMenu, AmpersandsAndUnknownCaptionsWriteNothing) {
    TMenuSheet w;
    w.Menu->AddItemToUserMenuList(NewDefinition(w.Menu, "Lamp1", "Mode", "Mode", {"Manual", "Auto", ""}, {"&Hand", "Auto", ""}, true));
    TMenuItem* item = Top(w.Menu)->Items(0);
    // "Remote" has an empty place in the lists, so only two of the three values become entries.
    ASSERT_EQ(item->Count(), 2);
    // Set to a value that neither entry stands for, so that a click that writes nothing can be
    // told from one that writes 0.
    w.Lamp->Mode = 2;
    item->Items(0)->Click();
    EXPECT_EQ(w.Lamp->Mode, 2);
    item->Items(1)->Click();
    EXPECT_EQ(w.Lamp->Mode, 1);
    TNodeDataObject* d = w.Menu->Definition(0);
    // Ampersands are ignored in the text searched for but count in the stored captions: "A&uto"
    // finds "Auto", whereas "Hand" does not match the stored "&Hand". This is why the click on
    // that entry above left Mode at 2.
    EXPECT_EQ(d->GetPropIndexFromUserPropValText("A&uto"), 1);
    EXPECT_EQ(d->GetPropIndexFromUserPropValText("Hand"), -1);
    EXPECT_EQ(d->GetPropIndexFromDefPropValText("&Manual"), 0);
    // This lookup goes by the property's own values, so it finds "Remote" at 2 although the
    // definition does not offer it. The user text for the same value is empty.
    EXPECT_EQ(d->GetPropIndexFromDefPropValText("Remote"), 2);
    EXPECT_EQ(d->GetPropIndexFromDefPropValText("Off"), -1);
    EXPECT_EQ(d->GetUserPropValTextFromPropDefValText("Auto"), "Auto");
    EXPECT_EQ(d->GetUserPropValTextFromPropDefValText("Remote"), "");
    EXPECT_EQ(d->GetDefaultPanelDescription(), "Lamp - Operating mode");
    // Counts the texts that are not empty, so "x", "", "y" gives 2. An array of one text counts as
    // 0, and so does a value that is no array.
    EXPECT_EQ(TQvUserMenu::GetRealItemCount(VarArrayOfTexts({"x"})), 0);
    EXPECT_EQ(TQvUserMenu::GetRealItemCount(VarArrayOfTexts({"x", "", "y"})), 2);
    EXPECT_EQ(TQvUserMenu::GetRealItemCount(Variant("")), 0);
}

TEST(UserMenu, MenuFlagsRebuildTheMenu) {
    TMenuSheet w;
    w.Menu->AddItemToUserMenuList(NewDefinition(w.Menu, "Lamp1", "Power", "Lamp", {"Off", "On"}, {"Off", "On"}, true));
    // The cases run in order on one sheet and each builds on the state left by the one before. A
    // value may be a text or an index. 7 and "Yes" name no entry of the enumeration, and the flag
    // is expected to stay false as the write before left it.
    const struct {
        const char* Name;
        Variant Value;
        bool Visible, Enabled;
    } cases[] = {
        {"MenuVisible", "False", false, true}, {"MenuVisible", 7, false, true},  {"MenuVisible", "True", true, true},
        {"MenuEnabled", 0, true, false},       {"MenuEnabled", "Yes", true, false}, {"MenuEnabled", 1, true, true},
    };
    for (const auto& c : cases) {
        // A rebuilt menu makes its items anew from the definitions, so a caption changed behind the
        // panel's back does not survive the write.
        Top(w.Menu)->Items(0)->SetCaption("stale");
        Write(w.Menu, c.Name, c.Value);
        TMenuItem* top = Top(w.Menu);
        EXPECT_EQ(top->Items(0)->Caption(), "Lamp") << "rebuilt";
        EXPECT_EQ(top->Visible(), c.Visible) << c.Name << " " << VarToStr(c.Value);
        EXPECT_EQ(top->Enabled(), c.Enabled) << c.Name << " " << VarToStr(c.Value);
        // The flags reach the items below the top item as well.
        EXPECT_EQ(top->Items(0)->Visible(), c.Visible);
        EXPECT_EQ(top->Items(0)->Enabled(), c.Enabled);
    }
    // Applied while the panel is disabled.
    Write(w.Menu, "PanelEnable", 0);
    Write(w.Menu, "MenuVisible", 0);
    EXPECT_FALSE(w.Menu->MenuVisible());
    EXPECT_EQ(ValueOf(w.Menu, "MenuVisible"), Variant(static_cast<unsigned char>(0)));
}

// A disabled panel's menu is shown disabled, so that its items cannot be clicked; its own flag is kept,
// and enabling the panel again enables the menu again.
TEST(UserMenu, ADisabledPanelsMenuIsDisabled) {
    TMenuSheet w;
    w.Menu->AddItemToUserMenuList(NewDefinition(w.Menu, "Lamp1", "Power", "Lamp", {"Off", "On"}, {"Off", "On"}, true));
    // The top item is enabled only when the panel and the menu's flag both are: here the panel is
    // 0 and the flag 1, so it shows disabled.
    Write(w.Menu, "PanelEnable", 0);
    EXPECT_FALSE(Top(w.Menu)->Enabled());
    EXPECT_TRUE(w.Menu->MenuEnabled());
    Write(w.Menu, "MenuEnabled", 1);
    EXPECT_FALSE(Top(w.Menu)->Enabled()) << "the flag does not enable a disabled panel's menu";
    Write(w.Menu, "PanelEnable", 1);
    EXPECT_TRUE(Top(w.Menu)->Enabled());
    // With the flag at 0, switching the panel off and on again must not bring the menu back
    // enabled.
    Write(w.Menu, "MenuEnabled", 0);
    Write(w.Menu, "PanelEnable", 0);
    Write(w.Menu, "PanelEnable", 1);
    EXPECT_FALSE(Top(w.Menu)->Enabled()) << "an enabled panel keeps its menu's flag";
}

TEST(UserMenu, DestroyingATargetRemovesItsDefinitionsAndItems) {
    TMenuSheet w;
    w.Menu->AddItemToUserMenuList(NewDefinition(w.Menu, "Lamp1", "Power", "Lamp", {"Off", "On"}, {"Off", "On"}, true));
    w.Menu->AddItemToUserMenuList(NewDefinition(w.Menu, "Pump1", "Power", "Pump", {"Off", "On"}, {"Off", "On"}, true));
    // The lamp has the first and the third definition, with the pump's between them, so the
    // removal has to deal with places that shift while it goes on.
    w.Menu->AddItemToUserMenuList(NewDefinition(w.Menu, "Lamp1", "Mode", "Mode", {"Manual", "Auto", ""}, {"Manual", "Auto", ""}, true));
    ASSERT_EQ(w.Menu->DefinitionCount(), 3);
    delete w.Lamp;
    // Cleared so that nothing uses the destroyed panel through the sheet.
    w.Lamp = nullptr;
    ASSERT_EQ(w.Menu->DefinitionCount(), 1);
    EXPECT_EQ(w.Menu->Definition(0)->Data.PanelName, "Pump1");
    EXPECT_EQ(Texts(Top(w.Menu)), (std::vector<std::string>{"Pump [Off*, On]"}));
}

TEST(UserMenu, ADefinitionThatCannotConnectIsRefused) {
    TMenuSheet w;
    // No panel is called "Nobody". A refused definition gives -1 and stays with the caller, who
    // deletes it; one that is accepted passes to the menu, and its index is returned.
    TNodeDataObject* d = NewDefinition(w.Menu, "Nobody", "Power", "Lost", {"Off", "On"}, {"Off", "On"}, true);
    EXPECT_EQ(w.Menu->AddItemToUserMenuList(d), -1);
    EXPECT_EQ(w.Menu->DefinitionCount(), 0);
    delete d;
    // The menu panel's own flags are targets as well.
    EXPECT_EQ(w.Menu->AddItemToUserMenuList(
                  NewDefinition(w.Menu, "Menu1", "MenuEnabled", "Enable", {"False", "True"}, {"Off", "On"}, true)),
              0);
    // The first entry writes index 0, "False", to the panel whose menu holds that entry. The write
    // rebuilds the menu, so the clicked item's own menu changes while its click is still being
    // handled.
    Top(w.Menu)->Items(0)->Items(0)->Click();
    EXPECT_FALSE(w.Menu->MenuEnabled());
    EXPECT_FALSE(Top(w.Menu)->Enabled());
}

TEST(UserMenu, PersistsValidDefinitionsNumberedWithoutGaps) {
    TMenuSheet w;
    std::string text;
    WriteComponentToText(w.Menu, text);
    // A menu that has nothing but defaults writes no such property at all.
    EXPECT_EQ(text.find("FakeUserMenu"), std::string::npos);

    w.Menu->SetUserMenuCaption("Rig");
    // Comma, quotes and blank are there to test the storing: the item's caption is written as it
    // stands, while the lists are written as comma text, with "Light on" in quotes and the empty
    // first caption as nothing before the comma.
    w.Menu->AddItemToUserMenuList(NewDefinition(w.Menu, "Lamp1", "Power", "Lamp, \"main\"", {"Off", "On"}, {"", "Light on"}, false));
    w.Menu->AddItemToUserMenuList(NewDefinition(w.Menu, "Pump1", "Power", "Pump", {"Off", "On"}, {"Off", "On"}, true));
    // A list holding one empty text is written as a pair of quotes and read back as one empty
    // text, not as an empty list.
    w.Menu->AddItemToUserMenuList(NewDefinition(w.Menu, "Lamp1", "Mode", "Mode", {""}, {""}, true));
    w.Menu->SetMenuEnabled(false);
    // The pump goes without telling the menu: its definition is no longer valid and is not written.
    w.Pump->SetName("Pump2");
    WriteComponentToText(w.Menu, text);
    const std::vector<std::string> expected = {
        "'[QVZMUSERMENU]'", "'MenuVisible=1'", "'MenuEnabled=0'", "'MenuBranchCaption=Rig'",
        "'MenuItemCount=2'", "'[MENUITEMS0]'", "'PanelName=Lamp1'", "'PanelUserDescription=Lamp, \"main\"'",
        "'PropertyName=Power'", "'MenuItemHasSubMenuItems=0'", "'UsedPropValue=Off,On'",
        "'UsedPropValueDescriptions=,\"Light on\"'", "'[MENUITEMS1]'", "'PanelName=Lamp1'", "'PropertyName=Mode'",
        "'UsedPropValue=\"\"'"};
    // Each search starts where the last line was found, which checks the order as well as the
    // presence. The position is not moved past the match, so two equal lines in a row would be
    // satisfied by a single occurrence.
    size_t at = 0;
    for (const std::string& line : expected) {
        at = text.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << text;
    }
    EXPECT_EQ(text.find("MENUITEMS2"), std::string::npos);

    w.Pump->SetName("Pump1");
    // Read without an owner, so the unique_ptr is the one to delete it.
    std::unique_ptr<TComponent> back(ReadComponentFromText(text, nullptr));
    auto* copy = dynamic_cast<TQvUserMenu*>(back.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->MenuVisible());
    EXPECT_FALSE(copy->MenuEnabled());
    EXPECT_EQ(copy->GetUserMenuCaption(), "Rig");
    ASSERT_EQ(copy->DefinitionCount(), 2);
    const TNodeData& first = copy->Definition(0)->Data;
    EXPECT_EQ(first.PanelUserDescription, "Lamp, \"main\"");
    EXPECT_FALSE(first.MenuItemHasSubMenuItems);
    EXPECT_EQ(QvArrayTexts(first.UsedPropValue), (std::vector<std::string>{"Off", "On"}));
    EXPECT_EQ(QvArrayTexts(first.UsedPropValueDescriptions), (std::vector<std::string>{"", "Light on"}));
    EXPECT_EQ(QvArrayTexts(copy->Definition(1)->Data.UsedPropValue), (std::vector<std::string>{""}));
    // Reading only restores the definitions. The connection to the target is made later, in
    // LoadFinished, as the next test shows.
    EXPECT_EQ(copy->Definition(0)->ConnectionItem(), nullptr);

    // A project without the property keeps the defaults.
    std::string bare;
    TMenuSheet other;
    WriteComponentToText(other.Menu, bare);
    std::unique_ptr<TComponent> plain(ReadComponentFromText(bare, nullptr));
    auto* fresh = dynamic_cast<TQvUserMenu*>(plain.get());
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->MenuVisible() && fresh->MenuEnabled());
    // With no caption stored, the description takes its place.
    EXPECT_EQ(fresh->GetUserMenuCaption(), fresh->ObjectDescription());
    EXPECT_EQ(fresh->DefinitionCount(), 0);
}

TEST(UserMenu, LoadFinishedDropsWhatIsNoLongerThereAndConnectsTheRest) {
    TMenuSheet w;
    std::string text;
    w.Menu->AddItemToUserMenuList(NewDefinition(w.Menu, "Lamp1", "Power", "Lamp", {"Off", "On"}, {"Off", "On"}, true));
    w.Menu->AddItemToUserMenuList(NewDefinition(w.Menu, "Pump1", "Power", "Pump", {"Off", "On"}, {"Off", "On"}, true));
    WriteComponentToText(w.Menu, text);
    // The menu goes first, so that only the text can bring it back; the pump goes so that one
    // stored definition has lost its target.
    delete w.Menu;
    w.Menu = nullptr;
    delete w.Pump;
    w.Pump = nullptr;
    // The sheet is the owner here, which puts the new menu beside the panels its definitions name.
    // Both definitions are still there after reading, and only LoadFinished drops the pump's and
    // connects the lamp's.
    auto* menu = dynamic_cast<TQvUserMenu*>(ReadComponentFromText(text, w.Sheet));
    ASSERT_NE(menu, nullptr);
    menu->SetParent(w.Sheet);
    ASSERT_EQ(menu->DefinitionCount(), 2);
    menu->LoadFinished();
    ASSERT_EQ(menu->DefinitionCount(), 1);
    ASSERT_NE(menu->Definition(0)->ConnectionItem(), nullptr);
    EXPECT_EQ(menu->Definition(0)->ConnectionItem()->Target, w.Lamp);
    EXPECT_EQ(Texts(Top(menu)), (std::vector<std::string>{"Lamp [Off*, On]"}));
    // Running this on a menu that is already connected must neither drop nor double the
    // definition.
    menu->InitializeAfterPaste();
    EXPECT_EQ(menu->DefinitionCount(), 1);
    // The caption read back is the one the menu showed; without one the description shows.
    EXPECT_EQ(menu->GetUserMenuCaption(), "Menu");
    menu->SetUserMenuCaption("");
    menu->SetObjectDescription("Rig menu");
    // Brings the changed description into the top item, the caption having been emptied just
    // before.
    menu->PanelAddCompleted();
    EXPECT_EQ(Top(menu)->Caption(), "Rig menu");
    // Deleting the panel has to take its branch out of the host again.
    delete menu;
    EXPECT_TRUE(w.Host.MenuBranches().empty());
}

TEST(UserMenu, AHostAnswerThatIsNoItemOfTheMenuIsNeverFollowed) {
    // Rebuilding marks by enumeration text; only a refresh through the host's branch marks "Run".
    for (const bool honest : {false, true}) {
        TOddHost odd(honest);
        auto* lamp = odd.Add<TLamp>("Lamp1", "Lamp", 8);
        auto* menu = odd.Add<TQvUserMenu>("Menu1", "Menu", 100);
        // Set directly on the member, and the captions differ from the values: "On" is shown as
        // "Run". The mark on "Run" thus depends on the branch the host returns, and with the false
        // answer no entry may be marked.
        lamp->Power = 1;
        menu->AddItemToUserMenuList(NewDefinition(menu, "Lamp1", "Power", "Run", {"Off", "On"}, {"Stop", "Run"}, true));
        EXPECT_EQ(Texts(Top(menu)), std::vector<std::string>{honest ? "Run [Stop, Run*]" : "Run [Stop, Run]"}) << honest;
    }
}

TEST(UserMenu, PicturesInDesignAndRunMode) {
    TMenuSheet w;
    w.Menu->SetDesignMode(true);
    w.Lamp->SetDesignMode(true);
    EXPECT_TRUE(w.Picture("UserMenuPanelDesign"));
    w.Menu->SetDesignMode(false);
    w.Lamp->SetDesignMode(false);
    EXPECT_TRUE(w.Picture("UserMenuPanelRun"));
}
