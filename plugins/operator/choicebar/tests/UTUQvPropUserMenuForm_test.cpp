/*
 * Checks the property page of the menu panel in use: what it shows on opening, what Apply, OK and
 * Cancel do, and how the list of items is edited. Name, caption, visibility and enabling wait in
 * the controls until Apply or OK writes them, while removing and moving items changes the panel at
 * once. The tests therefore compare the page's list with the panel's definitions after each such
 * step.
 */
#include "plugins/operator/choicebar/UTUQvPropUserMenuForm.h"

#include <gtest/gtest.h>

#include "framework/CtrlClientPropSelector.h"
#include "framework/XqHostConnection.h"
#include "platform/core/classes.h"
#include "toolkit/HVKTransparentControl.h"
#include "toolkit/WizardTopicDot.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/stdctrls.h"
#include "plugins/operator/choicebar/tests/UserMenuTestPanels.h"
#include "toolkit/HVKSmartEdit.h"

using namespace optest;
using namespace menutest;

namespace {
// Adds its three definitions before the setup call, so the page finds them when it opens and fills
// its list without help. Two of them share the lamp as target.
struct TPageSheet : TMenuSheet {
    TTUQvPropUserMenuForm* Page = nullptr;
    TPageSheet() {
        Menu->AddItemToUserMenuList(NewDefinition(Menu, "Lamp1", "Power", "Lamp", {"Off", "On"}, {"Off", "On"}, true));
        Menu->AddItemToUserMenuList(NewDefinition(Menu, "Pump1", "Power", "Pump", {"Off", "On"}, {"Off", "On"}, true));
        Menu->AddItemToUserMenuList(NewDefinition(Menu, "Lamp1", "Mode", "Mode", {"Manual", "Auto", ""}, {"Manual", "Auto", ""}, true));
        Menu->CallSetup();
        Page = dynamic_cast<TTUQvPropUserMenuForm*>(Host.CurrentPage());
    }
    // The list as the page shows it; compared with Definitions, it tells whether page and panel
    // still agree in content and order.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (int i = 0; i < Page->LBMenuItemList->Items()->Count(); ++i) lines.push_back(Page->LBMenuItemList->Items()->Strings(i));
        return lines;
    }
    std::vector<std::string> Definitions() const {
        std::vector<std::string> names;
        for (int i = 0; i < Menu->DefinitionCount(); ++i) names.push_back(Menu->Definition(i)->GetPanelUserDescription());
        return names;
    }
    // The click handler is called by hand after the index is set, because it brings the buttons in
    // line with the new selection.
    void Select(int Index) {
        Page->LBMenuItemList->SetItemIndex(Index);
        Page->LBMenuItemListClick(Page->LBMenuItemList);
    }
};
}  // namespace

TEST(UserMenuPage, ShowsThePanelAndWritesItOnApplyAndOk) {
    TPageSheet w;
    ASSERT_NE(w.Page, nullptr);
    TTUQvPropUserMenuForm* p = w.Page;
    EXPECT_TRUE(p->RBMenuVisibleYes->Checked() && p->RBMenuEnabledYes->Checked());
    EXPECT_EQ(p->EName->Text(), "Menu");
    EXPECT_EQ(p->EDTMenuCaption->Text(), "Menu");
    // The panel above the list shows the caption with a blank before it and follows the edit field
    // while typing, before anything is applied.
    EXPECT_EQ(p->PNLMenuMainCaption->Caption(), " Menu");
    EXPECT_EQ(w.Lines(), (std::vector<std::string>{"Lamp", "Pump", "Mode"}));
    EXPECT_EQ(p->LBMenuItemList->Items()->Objects(1), w.Menu->Definition(1));
    // Nothing is selected when the page opens, so none of the four buttons that need a line is
    // enabled.
    EXPECT_FALSE(p->BTNMoveUp->Enabled() || p->BTNMoveDown->Enabled() || p->BTNEditSelectedMenuItem->Enabled() ||
                 p->BTNRemoveSelectedMenuItem->Enabled());
    EXPECT_FALSE(p->CtrlClientPropSelector1->Visible());
    EXPECT_EQ(p->CtrlClientPropSelector1->GetTheComponent(), w.Menu);
    EXPECT_EQ(p->PGCMain->ActivePage(), p->TSGeneral);

    p->EDTMenuCaption->SetText("Rig");
    EXPECT_EQ(p->PNLMenuMainCaption->Caption(), " Rig");
    p->EName->SetText("Rig menu");
    p->RBMenuEnabledNo->SetChecked(true);
    // Apply writes the fields to the panel and leaves the page open, whereas OK further down
    // writes and closes it.
    AspectFactoryConnection->Apply();
    EXPECT_EQ(w.Host.CurrentPage(), p);
    EXPECT_EQ(w.Menu->ObjectDescription(), "Rig menu");
    EXPECT_EQ(w.Menu->GetUserMenuCaption(), "Rig");
    EXPECT_FALSE(w.Menu->MenuEnabled());
    EXPECT_EQ(Top(w.Menu)->Caption(), "Rig");
    EXPECT_FALSE(Top(w.Menu)->Enabled());

    p->PGCMain->SetActivePage(p->TSMenuMap);
    w.Select(1);
    p->SetBounds(0, 0, 440, 360);
    Application->ProcessMessages();
    std::filesystem::create_directories(QV_TEST_PICTURES);
    EXPECT_TRUE(TakeScreenshot(p, std::string(QV_TEST_PICTURES) + "/UserMenuPage.png"));

    // Changed after Apply, so only OK can have brought it to the panel.
    p->RBMenuVisibleNo->SetChecked(true);
    AspectFactoryConnection->OK();
    EXPECT_FALSE(w.Menu->MenuVisible());
    EXPECT_EQ(w.Host.CurrentPage(), nullptr);
    Application->ProcessMessages();
}

TEST(UserMenuPage, RemovingAndMovingActOnThePanelAtOnce) {
    TPageSheet w;
    TTUQvPropUserMenuForm* p = w.Page;
    // Without a selection neither move button is offered; the ends do not move.
    w.Select(0);
    EXPECT_FALSE(p->BTNMoveUp->Enabled());
    EXPECT_TRUE(p->BTNMoveDown->Enabled());
    EXPECT_TRUE(p->BTNEditSelectedMenuItem->Enabled() && p->BTNRemoveSelectedMenuItem->Enabled());
    // Calls the handler directly, past the disabled button, to show that the handler itself
    // refuses to move the first line up.
    p->BTNMoveUpClick(p->BTNMoveUp);
    EXPECT_EQ(w.Definitions(), (std::vector<std::string>{"Lamp", "Pump", "Mode"}));
    p->BTNMoveDownClick(p->BTNMoveDown);
    EXPECT_EQ(w.Lines(), (std::vector<std::string>{"Pump", "Lamp", "Mode"}));
    EXPECT_EQ(w.Definitions(), w.Lines());
    EXPECT_EQ(p->LBMenuItemList->ItemIndex(), 1);
    w.Select(2);
    EXPECT_FALSE(p->BTNMoveDown->Enabled());
    p->BTNMoveDownClick(p->BTNMoveDown);
    EXPECT_EQ(w.Definitions(), (std::vector<std::string>{"Pump", "Lamp", "Mode"}));

    // Only a button removes; the definition and its menu item go at once, and Cancel keeps it so.
    w.Select(1);
    // The handler looks at its sender: called with the list box it removes nothing, and all three
    // definitions remain.
    p->BTNRemoveSelectedMenuItemClick(p->LBMenuItemList);
    EXPECT_EQ(w.Menu->DefinitionCount(), 3);
    p->BTNRemoveSelectedMenuItemClick(p->BTNRemoveSelectedMenuItem);
    EXPECT_EQ(w.Definitions(), (std::vector<std::string>{"Pump", "Mode"}));
    EXPECT_EQ(w.Lines(), w.Definitions());
    EXPECT_EQ(Texts(Top(w.Menu)), (std::vector<std::string>{"Pump [Off*, On]", "Mode [Manual*, Auto]"}));
    // Whether a line stays selected after the removal is left open; the buttons only have to agree
    // with it.
    const bool selected = p->LBMenuItemList->ItemIndex() >= 0;
    EXPECT_EQ(p->BTNRemoveSelectedMenuItem->Enabled(), selected);
    EXPECT_EQ(p->BTNEditSelectedMenuItem->Enabled(), selected);
    AspectFactoryConnection->Cancel();
    Application->ProcessMessages();
    EXPECT_EQ(w.Menu->DefinitionCount(), 2);
}

TEST(UserMenuPage, ProjectChangesRebindTheHiddenEditor) {
    TPageSheet w;
    TObjectList* candidates = w.Page->CtrlClientPropSelector1->AvailableList();
    // Kept as a number because the list is asked for anew after the change.
    const int before = candidates->Count();
    w.Add<TLamp>("Fan1", "Fan", 280);
    AspectFactoryConnection->ProjectChanged(false);
    // A lamp adds four candidates: operating mode, panel state, power switch and show property
    // page.
    EXPECT_EQ(w.Page->CtrlClientPropSelector1->AvailableList()->Count(), before + 4);
    AspectFactoryConnection->Cancel();
    Application->ProcessMessages();
}
