/*
 * Works the item wizard as a user would and checks what ends up in the menu panel. A test opens
 * the panel's page through TWizardSheet, stores its actions in Steps and clicks the page's add or
 * edit button. The responder hands the wizard to Steps during that click, so the lines after the
 * click already see the outcome: the definitions, the menu made from them and the page's list.
 * Steps therefore has to be set before the click, and it may be replaced between two clicks.
 */
#include "plugins/operator/choicebar/UMenuWizzardForm.h"

#include <gtest/gtest.h>

#include <functional>

#include "framework/CtrlClientPropSelector.h"
#include "framework/XqHostConnection.h"
#include "platform/core/classes.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/imglist.h"
#include "toolkit/HVKTransparentControl.h"
#include "toolkit/WizardTopicDot.h"
#include "platform/ui/buttons.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/input.h"
#include "platform/ui/listview.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/treeview.h"
#include "plugins/operator/choicebar/UFormMenuItemEditText.h"
#include "plugins/operator/choicebar/UTUQvPropUserMenuForm.h"
#include "plugins/operator/choicebar/tests/UserMenuTestPanels.h"
#include "toolkit/HVKWizardSwitcher.h"
#include "toolkit/ToolcrateResources.h"

using namespace optest;
using namespace menutest;

namespace {

// The page open, and a user who works the wizard through Steps when it shows.
struct TWizardSheet : TMenuSheet {
    // Taken from the host once CallSetup has opened the page; null if the page shown is of another
    // type.
    TTUQvPropUserMenuForm* Page = nullptr;
    // Left empty, the wizard gets no input from the test; the same holds for TextDialog and the
    // text dialog.
    std::function<void(TMenuWizzardForm&)> Steps;
    std::function<void(TFormMenuItemEditText&)> TextDialog;
    // Declared after Steps and TextDialog, which it reads through this: members are destroyed in
    // reverse order, so the responder goes before the functions it calls.
    conntest::ResponderScope Responder{[this](TCustomForm& Form) {
        if (auto* wizard = dynamic_cast<TMenuWizzardForm*>(&Form)) {
            if (Steps) Steps(*wizard);
        } else if (auto* dialog = dynamic_cast<TFormMenuItemEditText*>(&Form)) {
            if (TextDialog) TextDialog(*dialog);
        }
    }};
    TWizardSheet() {
        // The host has a current page only after the setup call, so the cast has to come second.
        Menu->CallSetup();
        Page = dynamic_cast<TTUQvPropUserMenuForm*>(Host.CurrentPage());
    }
    ~TWizardSheet() {
        // This body runs before the members and the base sheet are destroyed, so the page is
        // closed and the waiting messages are handled while the panels still exist.
        AspectFactoryConnection->Cancel();
        Application->ProcessMessages();
    }
};

// Gives one text per row as value, caption and check mark, for example "Remote|Remote|x" for a
// checked row and "Auto|Auto" for an unchecked one. A row without sub items leaves the part after
// the first bar empty.
std::vector<std::string> Rows(TMenuWizzardForm& W) {
    std::vector<std::string> rows;
    TListItems* items = W.LVMenuSubItemEditAndCheck->Items();
    for (int i = 0; i < items->Count(); ++i) {
        TListItem* r = items->Item(i);
        rows.push_back(r->Caption() + "|" + (r->SubItems()->Count() ? r->SubItems()->Strings(0) : "") +
                       (r->Checked() ? "|x" : ""));
    }
    return rows;
}

// Clicks inside the check box, 3 pixels from its left edge and at half its height, instead of
// setting the state by code. The list's own mouse handling runs this way, including whatever the
// wizard does when a mark changes.
void CheckRow(TMenuWizzardForm& W, int Index) {
    TListItem* row = W.LVMenuSubItemEditAndCheck->Items()->Item(Index);
    const TRect box = row->CheckBoxRect();
    SimulateClick(W.LVMenuSubItemEditAndCheck, mbLeft, {}, box.Left + 3, (box.Top + box.Bottom) / 2);
}

void Next(TMenuWizzardForm& W) { W.Switcher->SBNext->Click(); }

// Pending messages are handled first so that the picture shows the form's present state. An
// existing directory is no error for create_directories.
void Picture(TMenuWizzardForm& W, const char* Name) {
    Application->ProcessMessages();
    std::filesystem::create_directories(QV_TEST_PICTURES);
    EXPECT_TRUE(TakeScreenshot(&W, std::string(QV_TEST_PICTURES) + "/" + Name + ".png"));
}

}  // namespace

TEST(UserMenuWizard, AddsAnItemWithASubMenuOfTheCheckedValues) {
    TWizardSheet w;
    // Expectations inside the lambda would pass unnoticed if the wizard never opened, so the flag
    // is asserted after the click. A failing ASSERT in the lambda leaves only the lambda, not the
    // test.
    bool ran = false;
    w.Steps = [&](TMenuWizzardForm& W) {
        ran = true;
        EXPECT_EQ(W.PGCWizard->ActivePage(), W.TSSelectProperty);
        // Step 2 stays out of reach until a property is chosen.
        EXPECT_FALSE(W.TSConfigureMenuItem->Enabled());
        EXPECT_FALSE(W.Switcher->ForwardEnabled());
        // Panels and their properties are expected in alphabetical order. The menu panel is
        // offered as a target too, with its own two flags.
        EXPECT_EQ(conntest::TreeTexts(W.VTVControlSources),
                  (std::vector<std::string>{"Lamp [Operating mode, Panel State, Power switch, Show property page]",
                                            "Menu [Menu enabled, Menu visible, Panel State, Show property page]",
                                            "Pump [Operating mode, Panel State, Power switch, Show property page]"}));
        conntest::ChooseProperty(W.VTVControlSources, "Lamp", "Power switch");
        ASSERT_NE(W.Gettheactivenodedata(), nullptr);
        EXPECT_TRUE(W.TSConfigureMenuItem->Enabled());
        EXPECT_TRUE(W.Switcher->ForwardEnabled());
        EXPECT_EQ(W.EDTSelectedPanelAndProperty->Text(), "Lamp - Power switch");
        // Choosing a property fills in panel and property as the caption; the user may then
        // replace it, as done below.
        EXPECT_EQ(W.EDTMenuItemCaption->Text(), "Lamp - Power switch");
        EXPECT_TRUE(W.RBSubmenu->Checked());
        W.EDTMenuItemCaption->SetText("Lamp power");
        Picture(W, "UserMenuWizardStep1");
        Next(W);
        EXPECT_EQ(W.PGCWizard->ActivePage(), W.TSConfigureMenuItem);
        EXPECT_EQ(Rows(W), (std::vector<std::string>{"Off|Off", "On|On"}));
        CheckRow(W, 0);
        CheckRow(W, 1);
        // Changes the caption of the second row only. Its value remains "On", which is why the two
        // lists of the definition differ at position 1 further down: "On" against "Light".
        EXPECT_TRUE(W.LVMenuSubItemEditAndCheck->EditCaption(W.LVMenuSubItemEditAndCheck->Items()->Item(1), "Light"));
        Picture(W, "UserMenuWizardStep2");
        W.BTNFinish->Click();
    };
    w.Page->BTNAddMenuItem->Click();
    ASSERT_TRUE(ran);
    ASSERT_EQ(w.Menu->DefinitionCount(), 1);
    const TNodeDataObject* d = w.Menu->Definition(0);
    EXPECT_EQ(d->GetPanelUserDescription(), "Lamp power");
    EXPECT_EQ(QvArrayTexts(d->Data.UsedPropValue), (std::vector<std::string>{"Off", "On"}));
    EXPECT_EQ(QvArrayTexts(d->Data.UsedPropValueDescriptions), (std::vector<std::string>{"Off", "Light"}));
    EXPECT_TRUE(d->GetHasSubMenus());
    ASSERT_NE(d->ConnectionItem(), nullptr);
    EXPECT_EQ(d->ConnectionItem()->Target, w.Lamp);
    // The star marks the entry for the lamp's present value. Power is still 0 here, so "Off"
    // carries it.
    EXPECT_EQ(Texts(Top(w.Menu)), (std::vector<std::string>{"Lamp power [Off*, Light]"}));
    EXPECT_EQ(w.Page->LBMenuItemList->Items()->Count(), 1);
}

TEST(UserMenuWizard, TheTreeShowsPanelIconsAndABulletBeforeEachProperty) {
    TWizardSheet w;
    bool ran = false;
    w.Steps = [&](TMenuWizzardForm& W) {
        ran = true;
        TTreeView* tree = W.VTVControlSources;
        EXPECT_EQ(tree->ItemHeight(), 32);
        ASSERT_EQ(tree->Images(), W.IMLPanels);
        EXPECT_EQ(W.IMLPanels->Count(), 3);  // one icon per panel
        int panel = 0;
        for (TTreeNode* n = tree->Items()->GetFirstNode(); n; n = n->GetNextSibling(), ++panel) {
            SCOPED_TRACE(n->Text());
            // The images follow the order of the panels in the tree, the first panel having image
            // 0. A state index of -1 means no bullet before a panel.
            EXPECT_EQ(n->ImageIndex(), panel);
            EXPECT_EQ(n->StateIndex(), -1);
            for (int i = 0; i < n->Count(); ++i) {
                // A property has no icon of its own, yet the room for one stays blank before its
                // text; the last pixel check below finds the tree's plain colour there.
                EXPECT_EQ(n->Item(i)->ImageIndex(), -2);
                EXPECT_EQ(n->Item(i)->StateIndex(), 2);
            }
        }
        // The bullet sits before the property's room for an image, at the row's middle.
        TTreeNode* lamp = conntest::NodeNamed(tree, "Lamp");
        // The pixels are read from the tree's canvas, so the folder has to be open and painted
        // first.
        conntest::OpenFolder(tree, lamp);
        Application->ProcessMessages();
        const TRect text = lamp->Item(0)->DisplayRect(true);
        // Two levels of indent, then 8 pixels in which the bullet is drawn, then 32 pixels of
        // image room.
        EXPECT_EQ(text.Left, 2 * TTreeView::Indent + 8 + 32);
        TBitmap dot;
        ASSERT_TRUE(LoadBitmapResource(dot, "WIZARDTOPICDOT"));
        // Offset 4 within the bullet's 8 pixels, on the middle of the row, is compared with pixel
        // 4, 4 of the bitmap.
        EXPECT_EQ(tree->Canvas()->Pixels(2 * TTreeView::Indent + 4, (text.Top + text.Bottom) / 2), dot.Canvas()->Pixels(4, 4));
        EXPECT_EQ(tree->Canvas()->Pixels(2 * TTreeView::Indent + 8 + 16, (text.Top + text.Bottom) / 2), ColorToRGB(tree->Color()));
    };
    w.Page->BTNAddMenuItem->Click();
    ASSERT_TRUE(ran);
}

TEST(UserMenuWizard, WithoutSubMenuOneValueOnlyAndCancelKeepsNothing) {
    TWizardSheet w;
    w.Steps = [&](TMenuWizzardForm& W) {
        conntest::ChooseProperty(W.VTVControlSources, "Pump", "Operating mode");
        W.RBNoSubmenu->Click();
        EXPECT_FALSE(W.Gettheactivenodedata()->GetHasSubMenus());
        // The second column holds the captions of sub menu items, so without a sub menu it is
        // folded to nothing.
        EXPECT_EQ(W.LVMenuSubItemEditAndCheck->Column(1)->Width, 0);
        Next(W);
        EXPECT_EQ(W.TopicLabel5->Caption(), "Select the value that shall be set when the menu item is clicked");
        // Without a sub menu the rows exclude each other: checking the third row takes the mark
        // off the first.
        CheckRow(W, 0);
        CheckRow(W, 2);
        EXPECT_EQ(Rows(W), (std::vector<std::string>{"Manual|Manual", "Auto|Auto", "Remote|Remote|x"}));
        // Captions are edited in place only with a sub menu.
        EXPECT_FALSE(W.LVMenuSubItemEditAndCheck->EditCaption(W.LVMenuSubItemEditAndCheck->Items()->Item(2), "Far"));
        W.BTNFinish->Click();
    };
    w.Page->BTNAddMenuItem->Click();
    ASSERT_EQ(w.Menu->DefinitionCount(), 1);
    // The list keeps one place for each value of the property and leaves the unchecked ones empty.
    // The place is the index written on a click: "Remote" stands at 2, so the click sets Mode to
    // 2.
    EXPECT_EQ(QvArrayTexts(w.Menu->Definition(0)->Data.UsedPropValue), (std::vector<std::string>{"", "", "Remote"}));
    TMenuItem* item = Top(w.Menu)->Items(0);
    EXPECT_EQ(item->Count(), 0);
    item->Click();
    EXPECT_EQ(w.Pump->Mode, 2);

    // The second run chooses a property but cancels, so the count stays at the one definition
    // added before.
    w.Steps = [&](TMenuWizzardForm& W) {
        conntest::ChooseProperty(W.VTVControlSources, "Lamp", "Power switch");
        W.BTNCancel->Click();
    };
    w.Page->BTNAddMenuItem->Click();
    EXPECT_EQ(w.Menu->DefinitionCount(), 1);
}

TEST(UserMenuWizard, ACheckedRowNamedLikeThePropertyKeepsItsCaption) {
    TWizardSheet w;
    w.Steps = [&](TMenuWizzardForm& W) {
        conntest::ChooseProperty(W.VTVControlSources, "Lamp", "Power switch");
        Next(W);
        CheckRow(W, 1);
        // The double-click handler is called directly, without a mouse press that could select the
        // row, so the row is selected by code first.
        W.LVMenuSubItemEditAndCheck->Items()->Item(1)->SetSelected(true);
        W.LVMenuSubItemEditAndCheck->OnDblClick(W.LVMenuSubItemEditAndCheck);
        W.BTNFinish->Click();
    };
    // Runs nested: the dialog opens from the double click inside Steps, and the responder passes
    // it here while the wizard is still open.
    w.TextDialog = [](TFormMenuItemEditText& D) {
        EXPECT_EQ(D.EMenuItemText->Text(), "On");
        D.EMenuItemText->SetText("Power switch");
        D.BTNOk->Click();
    };
    w.Page->BTNAddMenuItem->Click();
    ASSERT_EQ(w.Menu->DefinitionCount(), 1);
    // "Off" was not checked and leaves an empty place, so the new caption stays at index 1.
    EXPECT_EQ(QvArrayTexts(w.Menu->Definition(0)->Data.UsedPropValueDescriptions),
              (std::vector<std::string>{"", "Power switch"}));
    // One offered value under a sub menu: the value stays in the menu.
    EXPECT_EQ(Texts(Top(w.Menu)), (std::vector<std::string>{"Lamp - Power switch [Power switch]"}));
}

TEST(UserMenuWizard, EditingConnectsTheDefinitionToTheNewTarget) {
    TWizardSheet w;
    w.Menu->AddItemToUserMenuList(NewDefinition(w.Menu, "Lamp1", "Power", "Item", {"Off", "On"}, {"Off", "On"}, true));
    // The definition was added after the page had opened, so the list has to be refilled before
    // its line can be selected.
    w.Page->FillList();
    // The wizard works on this very object and not on a replacement, so the pointer is still used
    // after the edit.
    TNodeDataObject* d = w.Menu->Definition(0);
    w.Steps = [&](TMenuWizzardForm& W) {
        EXPECT_EQ(W.GetMode(), twmEdit);
        EXPECT_EQ(W.Gettheactivenodedata(), d);
        ASSERT_NE(W.VTVControlSources->Selected(), nullptr);
        EXPECT_EQ(W.VTVControlSources->Selected()->Text(), "Power switch");
        EXPECT_EQ(W.EDTMenuItemCaption->Text(), "Item");
        conntest::ChooseProperty(W.VTVControlSources, "Pump", "Operating mode");
        // The caption of an edited item survives the choice of another property, unlike in adding,
        // where the choice fills it in.
        EXPECT_EQ(W.EDTMenuItemCaption->Text(), "Item");
        Next(W);
        // The rows now show the new property's three values, none of them checked; the marks for
        // "Off" and "On" are not carried over.
        EXPECT_EQ(Rows(W), (std::vector<std::string>{"Manual|Manual", "Auto|Auto", "Remote|Remote"}));
        CheckRow(W, 0);
        CheckRow(W, 1);
        W.BTNFinish->Click();
    };
    w.Page->LBMenuItemList->SetItemIndex(0);
    w.Page->BTNEditSelectedMenuItem->Click();
    ASSERT_EQ(w.Menu->DefinitionCount(), 1);
    ASSERT_NE(d->ConnectionItem(), nullptr);
    EXPECT_EQ(d->ConnectionItem()->Target, w.Pump);
    EXPECT_EQ(d->ConnectionItem()->FPropertyName, "Mode");
    // A change of the pump moves the mark, while the later write to the lamp, the former target,
    // must leave the menu as it is.
    Write(w.Pump, "Mode", "Auto");
    EXPECT_EQ(Texts(Top(w.Menu)), (std::vector<std::string>{"Item [Manual, Auto*]"}));
    Write(w.Lamp, "Power", 1);
    EXPECT_EQ(Texts(Top(w.Menu)), (std::vector<std::string>{"Item [Manual, Auto*]"}));
}

TEST(UserMenuWizard, AnEditedItemThatCannotBeConnectedToItsNewTargetIsRemoved) {
    TWizardSheet w;
    w.Menu->AddItemToUserMenuList(NewDefinition(w.Menu, "Lamp1", "Power", "Item", {"Off", "On"}, {"Off", "On"}, true));
    w.Menu->AddItemToUserMenuList(NewDefinition(w.Menu, "Pump1", "Power", "Other", {"Off", "On"}, {"Off", "On"}, true));
    w.Page->FillList();
    // Counted while the first definition is still connected to the lamp, so a proper release shows
    // as exactly one link less.
    const int lampLinks = w.Lamp->EventLinkCount();
    w.Steps = [&](TMenuWizzardForm& W) {
        conntest::ChooseProperty(W.VTVControlSources, "Pump", "Operating mode");
        // The property goes before the item is finished: the new target cannot be connected.
        w.Pump->RemovePropertyByName("Mode");
        W.BTNFinish->Click();
    };
    w.Page->LBMenuItemList->SetItemIndex(0);
    w.Page->BTNEditSelectedMenuItem->Click();
    ASSERT_EQ(w.Menu->DefinitionCount(), 1);
    EXPECT_EQ(w.Menu->Definition(0)->GetPanelUserDescription(), "Other");
    EXPECT_EQ(w.Page->LBMenuItemList->Items()->Count(), 1);
    // Its former target is not followed any more.
    EXPECT_EQ(w.Lamp->EventLinkCount(), lampLinks - 1);
    EXPECT_EQ(Texts(Top(w.Menu)), (std::vector<std::string>{"Other [Off*, On]"}));
}
