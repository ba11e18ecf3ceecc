/*
 * Builds and runs the property page of the user menu panel: one sheet for the name, caption and
 * initial flags, one for the list of menu items. ReadPanel fills the controls from the panel and
 * WritePanel stores the name, caption and flags back. Adding, editing, removing and moving items
 * bypasses WritePanel and acts on the panel's definitions at once. The list box keeps bare
 * pointers to definitions the panel owns, with row and definition sharing one index, so every
 * handler that changes the definitions must also refresh or adjust the list.
 */
#include "plugins/operator/choicebar/UTUQvPropUserMenuForm.h"

#include <memory>

#include "framework/CtrlClientPropSelector.h"
#include "platform/core/classes.h"
#include "platform/gfx/graphics.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/stdctrls.h"
#include "plugins/operator/choicebar/UMenuWizzardForm.h"
#include "plugins/operator/choicebar/UQvUserMenu.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/HVKTransparentControl.h"
#include "toolkit/WizardTopicDot.h"

TTUQvPropUserMenuForm::TTUQvPropUserMenuForm(TComponent* AOwner) : TQvOperatorPropertyPage(AOwner) {
    SetDesignedName("TUQvPropUserMenuForm");
    TSGeneral = AddSheet("TSGeneral", "General",
                         "The Menu Editor panel allows you to add custom menus to the Qv Measure Ventrello menu bar.");
    TSMenuMap = AddSheet("TSMenuMap", "Menu configuration", "Configure the menu.");

    EName = AddNameEdit(TSGeneral, "EName", "Enter the name of the Menu Editor panel.", 8);
    AddTopic(TSGeneral, "MenuCaptionTopic", "Enter the caption of the menu.", 60);
    EDTMenuCaption = New<TEdit>(this);
    EDTMenuCaption->SetName("EDTMenuCaption");
    EDTMenuCaption->SetParent(TSGeneral);
    EDTMenuCaption->SetBounds(20, 84, 250, 21);
    EDTMenuCaption->OnChange = [this](TObject* Sender) { EDTMenuCaptionChange(Sender); };
    // Each question's two answers exclude only each other.
    auto question = [this](const char* Name, const char* Topic, int Top, TRadioButton*& Yes, TRadioButton*& No) {
        AddTopic(TSGeneral, std::string(Name) + "Topic", Topic, Top);
        // Radio buttons exclude the others under the same parent, so each question gets a
        // borderless panel of its own. With TSGeneral as the parent, answering one question would
        // clear the answer to the other.
        auto* group = New<TPanel>(this);
        group->SetName(Name);
        group->SetParent(TSGeneral);
        group->SetBevelOuter(bvNone);
        group->SetCaption("");
        // The answers sit 22 below their topic: for Top 116 the group spans 138 to 158, which
        // clears the next topic at 164.
        group->SetBounds(20, Top + 22, 250, 20);
        auto radio = [this, group](const std::string& RadioName, const char* Caption, int Left) {
            auto* r = New<THVKTransparentRadioButton>(this);
            r->SetName(RadioName);
            r->SetParent(group);
            r->SetCaption(Caption);
            r->SetBounds(Left, 0, 60, 17);
            return r;
        };
        // Yes and No are references to the form's fields, so this is where those fields get their
        // buttons. The names derive from the question's name, as in RBMenuVisibleYes for
        // "MenuVisible".
        Yes = radio(std::string("RB") + Name + "Yes", "Yes", 0);
        No = radio(std::string("RB") + Name + "No", "No", 80);
    };
    question("MenuVisible", "Do you want to show the menu initially?", 116, RBMenuVisibleYes, RBMenuVisibleNo);
    question("MenuEnabled", "Do you want to enable the menu initially?", 164, RBMenuEnabledYes, RBMenuEnabledNo);
    CtrlClientPropSelector1 = New<TCtrlClientPropSelector>(this);
    CtrlClientPropSelector1->SetName("CtrlClientPropSelector1");
    CtrlClientPropSelector1->SetParent(TSGeneral);
    CtrlClientPropSelector1->SetVisible(false);
    ConnectionSelector = CtrlClientPropSelector1;

    auto button = [this](const char* Name, const char* Caption, int Left, int Top, int Width) {
        auto* b = New<THVKTransparentButton>(this);
        b->SetName(Name);
        b->SetParent(TSMenuMap);
        b->SetCaption(Caption);
        b->SetBounds(Left, Top, Width, 25);
        return b;
    };
    BTNAddMenuItem = button("BTNAddMenuItem", "Add menu item", 8, 8, 110);
    BTNAddMenuItem->OnClick = [this](TObject* Sender) { BTNAddMenuItemClick(Sender); };
    BTNEditSelectedMenuItem = button("BTNEditSelectedMenuItem", "Edit selected menu item", 122, 8, 150);
    BTNEditSelectedMenuItem->OnClick = [this](TObject* Sender) { BTNEditSelectedMenuItemClick(Sender); };
    BTNRemoveSelectedMenuItem = button("BTNRemoveSelectedMenuItem", "Remove selected menu item", 276, 8, 158);
    BTNRemoveSelectedMenuItem->OnClick = [this](TObject* Sender) { BTNRemoveSelectedMenuItemClick(Sender); };

    PNLMenuMainCaption = New<TPanel>(this);
    PNLMenuMainCaption->SetName("PNLMenuMainCaption");
    PNLMenuMainCaption->SetParent(TSMenuMap);
    PNLMenuMainCaption->SetBounds(8, 44, 300, 20);
    PNLMenuMainCaption->SetBevelOuter(bvNone);
    PNLMenuMainCaption->SetAlignment(taLeftJustify);
    PNLMenuMainCaption->SetColor(clMenu);
    PNLMenuMainCaption->Font()->SetColor(clMenuText);

    LBMenuItemList = New<TListBox>(this);
    LBMenuItemList->SetName("LBMenuItemList");
    LBMenuItemList->SetParent(TSMenuMap);
    LBMenuItemList->SetBounds(8, 64, 300, 180);
    LBMenuItemList->SetHint("Menu preview. Select an item to change it.");
    LBMenuItemList->OnClick = [this](TObject* Sender) { LBMenuItemListClick(Sender); };
    // A double click shares the edit button's handler, which is why that handler checks for a
    // selected row itself.
    LBMenuItemList->OnDblClick = [this](TObject* Sender) { BTNEditSelectedMenuItemClick(Sender); };

    BTNMoveUp = button("BTNMoveUp", "Move up", 316, 64, 100);
    BTNMoveUp->OnClick = [this](TObject* Sender) { BTNMoveUpClick(Sender); };
    BTNMoveDown = button("BTNMoveDown", "Move down", 316, 96, 100);
    BTNMoveDown->OnClick = [this](TObject* Sender) { BTNMoveDownClick(Sender); };
}

// The cast is unchecked, so this page must only be used with a TQvUserMenu as its panel.
TQvUserMenu* TTUQvPropUserMenuForm::Menu() const { return static_cast<TQvUserMenu*>(Panel()); }

void TTUQvPropUserMenuForm::ReadPanel() {
    // No row has been picked yet, so the buttons that act on a selection start disabled; a click
    // in the list enables them.
    BTNMoveUp->SetEnabled(false);
    BTNMoveDown->SetEnabled(false);
    BTNEditSelectedMenuItem->SetEnabled(false);
    BTNRemoveSelectedMenuItem->SetEnabled(false);
    TQvUserMenu* menu = Menu();
    (menu->MenuVisible() ? RBMenuVisibleYes : RBMenuVisibleNo)->SetChecked(true);
    (menu->MenuEnabled() ? RBMenuEnabledYes : RBMenuEnabledNo)->SetChecked(true);
    EName->SetText(menu->ObjectDescription());
    const std::string caption = menu->GetUserMenuCaption();
    // Without a caption the edit shows the panel's name instead, and WritePanel then stores that
    // text as the caption.
    EDTMenuCaption->SetText(caption.empty() ? EName->Text() : caption);
    PNLMenuMainCaption->SetCaption(" " + EDTMenuCaption->Text());
    FillList();
    SetMoveButtons();
}

void TTUQvPropUserMenuForm::WritePanel() {
    TQvUserMenu* menu = Menu();
    menu->SetObjectDescription(EName->Text());
    menu->AddMenuBranch(menu->Menu());
    menu->SetUserMenuCaption(EDTMenuCaption->Text());
    menu->SetMenuVisible(RBMenuVisibleYes->Checked());
    menu->SetMenuEnabled(RBMenuEnabledYes->Checked());
    // The setters above only store their values, so the rebuild has to follow them for the menu to
    // show the new caption and flags.
    menu->UpdateUserMenu();
    menu->UpdateMenuItemStates();
}

// Updates the preview heading only; the panel keeps its old caption until WritePanel runs.
void TTUQvPropUserMenuForm::EDTMenuCaptionChange(TObject*) { PNLMenuMainCaption->SetCaption(" " + EDTMenuCaption->Text()); }

void TTUQvPropUserMenuForm::FillList() {
    TQvUserMenu* menu = Menu();
    LBMenuItemList->Items()->Clear();
    // Adds rows in definition order, so row i stands for definition i. MoveSelected relies on this
    // when it passes row indices to the panel.
    for (int i = 0; i < menu->DefinitionCount(); ++i)
        LBMenuItemList->Items()->AddObject(menu->Definition(i)->GetPanelUserDescription(), menu->Definition(i));
}

void TTUQvPropUserMenuForm::SetMoveButtons() {
    const int index = LBMenuItemList->ItemIndex();
    BTNMoveUp->SetEnabled(index > 0);
    // The test for index >= 0 is needed because -1, no selection, is also below Count - 1 in a
    // filled list. With three rows, row 0 can only move down, row 2 only up, and row 1 both ways.
    BTNMoveDown->SetEnabled(index >= 0 && index < LBMenuItemList->Items()->Count() - 1);
}

void TTUQvPropUserMenuForm::LBMenuItemListClick(TObject*) {
    const bool selected = LBMenuItemList->ItemIndex() >= 0;
    BTNEditSelectedMenuItem->SetEnabled(selected);
    BTNRemoveSelectedMenuItem->SetEnabled(selected);
    SetMoveButtons();
}

void TTUQvPropUserMenuForm::BTNAddMenuItemClick(TObject*) {
    TQvUserMenu* menu = Menu();
    const std::unique_ptr<TMenuWizzardForm> wizard(New<TMenuWizzardForm>(menu));
    wizard->SetMode(twmAdd);
    wizard->Client = menu;
    wizard->Page = this;
    if (wizard->ShowModal() != mrOk || !wizard->Gettheactivenodedata()) return;
    TNodeDataObject* definition = wizard->TakeActiveNodeData();
    // A result of -1 means the panel did not take the definition, so it still belongs to this
    // handler and is freed here. Otherwise the panel owns it.
    if (menu->AddItemToUserMenuList(definition) < 0) delete definition;
    FillList();
}

void TTUQvPropUserMenuForm::BTNEditSelectedMenuItemClick(TObject*) {
    const int index = LBMenuItemList->ItemIndex();
    if (index < 0) return;
    TQvUserMenu* menu = Menu();
    auto* definition = static_cast<TNodeDataObject*>(LBMenuItemList->Items()->Objects(index));
    const std::unique_ptr<TMenuWizzardForm> wizard(New<TMenuWizzardForm>(menu));
    wizard->Settheactivenodedata(definition);
    wizard->SetMode(twmEdit);
    wizard->Client = menu;
    wizard->Page = this;
    // The wizard edits the panel's own definition rather than a copy, so the connection is renewed
    // only when it was confirmed and still holds that same object.
    if (wizard->ShowModal() == mrOk && wizard->Gettheactivenodedata() == definition)
        menu->ReconnectItemOfUserMenuList(definition);
    // Reconnecting frees a definition that cannot be connected, so the rows are rebuilt before
    // anything reads their pointers again. The local pointer must not be used from here on.
    FillList();
}

void TTUQvPropUserMenuForm::BTNRemoveSelectedMenuItemClick(TObject* Sender) {
    const int index = LBMenuItemList->ItemIndex();
    if (!dynamic_cast<TButton*>(Sender) || index < 0) return;
    auto* definition = static_cast<TNodeDataObject*>(LBMenuItemList->Items()->Objects(index));
    // The row goes before the definition does, so the list never holds a pointer to an item the
    // panel has dropped.
    LBMenuItemList->Items()->Delete(index);
    Menu()->RemoveItemToUserMenuList(definition);
    Menu()->UpdateUserMenu();
    // Called by hand to set the buttons again for whatever selection is left after the deletion.
    LBMenuItemListClick(LBMenuItemList);
}

void TTUQvPropUserMenuForm::MoveSelected(int Delta) {
    const int index = LBMenuItemList->ItemIndex();
    const int other = index + Delta;
    // Without a selection index is -1, and moving down would give other = 0, a valid row, so index
    // needs its own test. Moving row 0 up gives -1 and moving the last of three rows down gives 3;
    // both are ignored.
    if (index < 0 || other < 0 || other >= LBMenuItemList->Items()->Count()) return;
    LBMenuItemList->Items()->Exchange(index, other);
    // List and panel swap the same two indices, which keeps rows and definitions parallel without
    // refilling the list.
    Menu()->ExchangeDefinitions(index, other);
    // The selection follows the moved item, so repeated clicks carry it further in the same
    // direction.
    LBMenuItemList->SetItemIndex(other);
    SetMoveButtons();
}

void TTUQvPropUserMenuForm::BTNMoveUpClick(TObject*) { MoveSelected(-1); }

void TTUQvPropUserMenuForm::BTNMoveDownClick(TObject*) { MoveSelected(1); }
