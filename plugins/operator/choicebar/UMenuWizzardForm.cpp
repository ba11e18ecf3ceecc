/*
 * Runs a two-page dialog that creates or edits one menu item definition, held in FActive, for the
 * panel in Client. Showing the form fills the tree from the candidate list in Page; a click on a
 * property node makes or retargets the definition, and step 2 shows the target's enumeration as
 * rows. Finish copies the checked rows back as two arrays with one place per row. Client and Page
 * must be set before the form is shown, or the tree stays empty. FOwnsActive records whether the
 * form frees the definition, and FBusy keeps the radio and check handlers from reacting to changes
 * the code itself makes.
 */
#include "plugins/operator/choicebar/UMenuWizzardForm.h"

#include <algorithm>

#include "framework/CtrlClientPropSelector.h"
#include "framework/UQvMSSink.h"
#include "platform/core/classes.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/graphics.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/imglist.h"
#include "platform/ui/listview.h"
#include "platform/ui/menus.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/treeview.h"
#include "plugins/operator/choicebar/UFormMenuItemEditText.h"
#include "plugins/operator/choicebar/UQvUserMenu.h"
#include "plugins/operator/choicebar/UTUQvPropUserMenuForm.h"
#include "toolkit/HVKDialogBackGroundPanel.h"
#include "toolkit/HVKTransparentControl.h"
#include "toolkit/HVKWizardSwitcher.h"
#include "toolkit/ToolcrateResources.h"
#include "toolkit/WizardTopicDot.h"

namespace {
const char* const rsWizardCaption = "Item wizard dialog";
const char* const rsSelectPropertyHint =
    "Configure the menu item. Each menu item is associated with a control channel of a single panel. This page "
    "allows you to select the associated panel and control channel. Only control channels with enumerated values "
    "can be selected.";
const char* const rsSubmenuHint =
    "You have chosen to have a submenu. This page allows you to configure the submenu items. ";
const char* const rsSubmenuTopic =
    "Select the submenu items that shall appear in the submenu and optionally change their captions.";
const char* const rsNoSubmenuHint =
    "You have chosen not to have a submenu. You can select only one value from the list. This value is set when "
    "you click the menu item.";
const char* const rsNoSubmenuTopic = "Select the value that shall be set when the menu item is clicked";
const char* const rsColumnCaption = "Menu item caption";
const char* const rsColumnValue = "Enumerated value";
// A property node shows no image of its own, but the state image of a control channel.
constexpr int PropertyNodeImage = -2;
constexpr int PropertyNodeState = 2;
constexpr int NodeHeight = 32;

// The state images: the control channel's bullet at its index; the places before it are no node's.
TImageList* PropertyStateImages(TComponent* Owner) {
    auto* list = New<TImageList>(Owner);
    list->SetSize(8, 8);
    TBitmap dot;
    LoadBitmapResource(dot, "WIZARDTOPICDOT");
    while (list->Count() < PropertyNodeState) list->Add(TBitmap());
    // The loop has filled places 0 and 1 with empty bitmaps, so the dot lands at index 2, the
    // state index that AddNode sets.
    list->Add(dot);
    return list;
}
}  // namespace

// Builds the controls in code. The page control comes before its sheets and the list before the
// final LayoutColumns, since each later step uses the earlier objects.
TMenuWizzardForm::TMenuWizzardForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("MenuWizzardForm");
    SetBorderStyle(bsNone);
    SetPosition(poOwnerFormCenter);
    SetClientWidth(460);
    SetClientHeight(420);
    Font()->SetName("MS Sans Serif");
    Font()->SetSize(8);
    // Key preview hands key presses to the form before the focused control, so Escape (27) cancels
    // from the edits and the tree as well.
    SetKeyPreview(true);
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    OnKeyPress = [this](TObject*, char& Key) {
        if (Key == 27) BTNCancelClick(this);
    };

    HVKDialogBackGroundPanel1 = New<THVKDialogBackGroundPanel>(this);
    HVKDialogBackGroundPanel1->SetName("HVKDialogBackGroundPanel1");
    HVKDialogBackGroundPanel1->SetParent(this);
    HVKDialogBackGroundPanel1->SetAlign(alClient);
    HVKDialogBackGroundPanel1->SetHasCaption(true);
    HVKDialogBackGroundPanel1->SetCaption(rsWizardCaption);

    // The buttons differ in name, caption and left edge only. With a width of 100 they span 240 to
    // 340 and 350 to 450, which leaves 10 pixels between them and 10 to the right edge at 460.
    auto button = [this](const char* Name, const char* Caption, int Left) {
        auto* b = New<THVKTransparentButton>(this);
        b->SetName(Name);
        b->SetParent(HVKDialogBackGroundPanel1);
        b->SetCaption(Caption);
        b->SetBounds(Left, 385, 100, 25);
        return b;
    };
    BTNFinish = button("BTNFinish", "Finish", 240);
    BTNFinish->OnClick = [this](TObject* Sender) { BTNFinishClick(Sender); };
    BTNCancel = button("BTNCancel", "Cancel", 350);
    BTNCancel->OnClick = [this](TObject* Sender) { BTNCancelClick(Sender); };

    PGCWizard = New<TPageControl>(this);
    PGCWizard->SetName("PGCWizard");
    PGCWizard->SetParent(HVKDialogBackGroundPanel1);
    PGCWizard->SetBounds(8, 26, 444, 280);
    auto sheet = [this](const char* Name, const char* Caption) {
        auto* s = New<TTabSheet>(this);
        s->SetName(Name);
        s->SetPageControl(PGCWizard);
        s->SetCaption(Caption);
        // With the tabs hidden, the user changes pages through the switcher.
        s->SetTabVisible(false);
        return s;
    };
    TSSelectProperty = sheet("TSSelectProperty", "Select property");
    TSSelectProperty->SetHint(rsSelectPropertyHint);
    TSConfigureMenuItem = sheet("TSConfigureMenuItem", "Configure menu item");
    // Step 2 has nothing to show without a definition; Settheactivenodedata enables it once there
    // is one.
    TSConfigureMenuItem->SetEnabled(false);

    VTVControlSources = New<TTreeView>(this);
    VTVControlSources->SetName("VTVControlSources");
    VTVControlSources->SetParent(TSSelectProperty);
    VTVControlSources->SetBounds(4, 4, 200, 190);
    IMLPanels = New<TImageList>(this);
    IMLPanels->SetName("IMLPanels");
    IMLPanels->SetSize(32, 32);
    // The node height equals the 32 pixel height of the panel icons, so an icon fills its row
    // without being cut.
    VTVControlSources->SetItemHeight(NodeHeight);
    VTVControlSources->SetImages(IMLPanels);
    VTVControlSources->SetStateImages(PropertyStateImages(this));
    VTVControlSources->OnClick = [this](TObject* Sender) { VTVControlSourcesClick(Sender); };

    EDTSelectedPanelAndProperty = New<TEdit>(this);
    EDTSelectedPanelAndProperty->SetName("EDTSelectedPanelAndProperty");
    EDTSelectedPanelAndProperty->SetParent(TSSelectProperty);
    EDTSelectedPanelAndProperty->SetBounds(212, 8, 220, 21);
    EDTSelectedPanelAndProperty->SetReadOnly(true);
    EDTSelectedPanelAndProperty->SetHint("Currently selected panel and control channel.");

    EDTMenuItemCaption = New<TEdit>(this);
    EDTMenuItemCaption->SetName("EDTMenuItemCaption");
    EDTMenuItemCaption->SetParent(TSSelectProperty);
    EDTMenuItemCaption->SetBounds(212, 40, 220, 21);
    EDTMenuItemCaption->SetHint("Enter the Menu item caption");
    EDTMenuItemCaption->OnChange = [this](TObject* Sender) { EDTMenuItemCaptionChange(Sender); };

    // Radio buttons exclude each other within one parent, so both choices sit on this panel of
    // their own.
    auto* choice = New<TPanel>(this);
    choice->SetName("PNLSubmenuChoice");
    choice->SetParent(TSSelectProperty);
    choice->SetBevelOuter(bvNone);
    choice->SetCaption("");
    choice->SetBounds(4, 200, 430, 66);
    choice->SetHint("Do you want to create a submenu?");
    auto radio = [this, choice](const char* Name, const char* Caption, int Top) {
        auto* r = New<THVKTransparentRadioButton>(this);
        r->SetName(Name);
        r->SetParent(choice);
        r->SetCaption(Caption);
        r->SetBounds(0, Top, 430, 20);
        return r;
    };
    RBSubmenu = radio("RBSubmenu", "Yes, I want to be able to set multiple values for this control channel", 0);
    RBNoSubmenu = radio("RBNoSubmenu", "No, I want to set only one value for this control channel", 24);
    // Set before the click handlers are assigned, so the default choice does not run
    // RBSubmenuClick.
    RBSubmenu->SetChecked(true);
    RBSubmenu->OnClick = [this](TObject* Sender) { RBSubmenuClick(Sender); };
    RBNoSubmenu->OnClick = [this](TObject* Sender) { RBNoSubmenuClick(Sender); };

    TopicLabel5 = New<TWizardTopicDotLabel>(this);
    TopicLabel5->SetName("TopicLabel5");
    TopicLabel5->SetParent(TSConfigureMenuItem);
    // Room for two text lines of at least 16 pixels each: a line height of 13 gives 2 * 16 = 32,
    // so the label ends at 38, above the list that starts at 44.
    TopicLabel5->SetBounds(8, 6, 420, 2 * std::max(16, TopicLabel5->LineHeight()));

    LVMenuSubItemEditAndCheck = New<TListView>(this);
    LVMenuSubItemEditAndCheck->SetName("LVMenuSubItemEditAndCheck");
    LVMenuSubItemEditAndCheck->SetParent(TSConfigureMenuItem);
    LVMenuSubItemEditAndCheck->SetBounds(8, 44, 424, 224);
    LVMenuSubItemEditAndCheck->SetCheckboxes(true);
    LVMenuSubItemEditAndCheck->Columns() = {{rsColumnCaption, 212}, {rsColumnValue, 212}};
    LVMenuSubItemEditAndCheck->OnChange = [this](TObject* Sender, TListItem* Item, TItemChange Change) {
        RowChanged(Sender, Item, Change);
    };
    // In-place editing changes the first column. That is a caption of the user's own only when the
    // item has a sub menu; otherwise the column stands for the value itself.
    LVMenuSubItemEditAndCheck->OnEditing = [this](TObject*, TListItem*, bool& Allow) {
        Allow = FActive && FActive->GetHasSubMenus();
    };
    LVMenuSubItemEditAndCheck->OnEdited = [this](TObject*, TListItem* Item, std::string& S) {
        // The row must take the new text first, because GetStringsFromDialog reads the captions
        // from the rows and would store the old one.
        Item->SetCaption(S);
        GetStringsFromDialog();
    };
    LVMenuSubItemEditAndCheck->OnDblClick = [this](TObject* Sender) { EditItemClick(Sender); };
    PopupMenu1 = New<TPopupMenu>(this);
    PopupMenu1->SetName("PopupMenu1");
    auto* edit = New<TMenuItem>(PopupMenu1);
    edit->SetName("EditItem1");
    edit->SetCaption("Edit item...");
    edit->OnClick = [this](TObject* Sender) { EditItemClick(Sender); };
    PopupMenu1->Items()->Add(edit);
    LVMenuSubItemEditAndCheck->SetPopupMenu(PopupMenu1);

    Switcher = New<THVKWizardSwitcher>(this);
    Switcher->SetName("Switcher");
    Switcher->SetParent(HVKDialogBackGroundPanel1);
    Switcher->SetBounds(8, 310, 444, 70);
    Switcher->SetPageControl(PGCWizard);
    Switcher->OnBackButtonClick = [this](TObject* Sender) { SwitcherStep(Sender); };
    Switcher->OnNextButtonClick = [this](TObject* Sender) { SwitcherStep(Sender); };
    // No definition is active yet, so this splits the list evenly between the two columns.
    LayoutColumns();
}

// Frees a definition the wizard made and nobody took over. One passed in through
// Settheactivenodedata belongs to the caller and is left alone.
TMenuWizzardForm::~TMenuWizzardForm() {
    if (FOwnsActive) delete FActive;
}

// The node's data is the address of a record that FNodeData owns, so the result is valid until the
// next FillTree. A null node gives null.
TNodeData* TMenuWizzardForm::NodeDataOf(const TTreeNode* Node) {
    return Node ? reinterpret_cast<TNodeData*>(Node->Data()) : nullptr;
}

// Clears the ownership flag along with the pointer, so the destructor does not free what the
// caller now holds. The result is null when no property was chosen, and the caller must take it
// before the form is destroyed.
TNodeDataObject* TMenuWizzardForm::TakeActiveNodeData() {
    TNodeDataObject* d = FActive;
    FActive = nullptr;
    FOwnsActive = false;
    return d;
}

// Frees the previous definition only if the form owns it and it is being replaced. Passing the
// current pointer again keeps the object and changes just the ownership; passing null drops the
// definition and frees an owned one.
void TMenuWizzardForm::SetActive(TNodeDataObject* Definition, bool Owned) {
    if (Definition != FActive && FOwnsActive) delete FActive;
    FActive = Definition;
    FOwnsActive = Owned && Definition;
}

// Searches the candidate list from the start and returns the first entry with both names. The
// entry stays the list's property, and null means no page, no list or no match.
TQvControlSourcePropListItem* TMenuWizzardForm::CandidateOf(const std::string& PanelName,
                                                            const std::string& PropertyName) const {
    if (!Page) return nullptr;
    TObjectList* list = Page->CtrlClientPropSelector1->AvailableList();
    for (int i = 0; list && i < list->Count(); ++i) {
        auto* entry = static_cast<TQvControlSourcePropListItem*>(list->Items(i));
        if (entry->FPanelName == PanelName && entry->FPropertyName == PropertyName) return entry;
    }
    return nullptr;
}

// Adds the icon of the panel's class to IMLPanels and returns its index there. The result is 0
// when the panel, its class or the icon is not found, and -1 when an exception comes up on the
// way.
int TMenuWizzardForm::PanelIcon(const std::string& PanelName) {
    try {
        TComponent* panel = Client ? Client->GetPanelByName(PanelName) : nullptr;
        const TQvMSSinkClass cls = panel ? FindQvMSSinkClass(panel->ClassType()) : TQvMSSinkClass{};
        TBitmap* icon = nullptr;
        if (!cls.Assigned() || !cls.GetClassIcon(icon)) return 0;
        // The bitmap handed out by GetClassIcon is freed here, also when Add throws.
        const std::unique_ptr<TBitmap> owned(icon);
        return IMLPanels->Add(*owned);
    } catch (const Exception&) {
        return -1;
    }
}

// Creates a tree node together with its record. A panel node's record also carries the property
// name of the entry it was made from, so code that looks for a property has to check TreeLevel
// too.
TTreeNode* TMenuWizzardForm::AddNode(TTreeNode* Parent, const TQvControlSourcePropListItem& Entry, bool PanelNode,
                                     int Image) {
    auto data = std::make_unique<TNodeData>();
    data->PanelName = Entry.FPanelName;
    data->PropertyName = Entry.FPropertyName;
    data->TreeLevel = PanelNode ? tliPanel : tliProperty;
    data->ImageIndex = Image;
    TTreeNode* node = VTVControlSources->Items()->AddChildObject(
        Parent, PanelNode ? Entry.PanelDescription : Entry.PropertyDescription, reinterpret_cast<intptr_t>(data.get()));
    node->SetImageIndex(Image);
    if (!PanelNode) node->SetStateIndex(PropertyNodeState);
    // Moving the unique_ptr does not move the record, so the address stored in the node stays
    // valid even when the vector grows.
    FNodeData.push_back(std::move(data));
    return node;
}

// Turns the flat candidate list into two levels by comparing each entry with the one before it.
// Entries A/x, A/x, A/y, B/x give node A with x and y and node B with x. This depends on a panel's
// entries being adjacent, and equal properties too; a panel that came up again later would get a
// second node.
void TMenuWizzardForm::FillTree() {
    // The nodes go before the records, because they hold the addresses of those records.
    VTVControlSources->Items()->Clear();
    FNodeData.clear();
    IMLPanels->Clear();
    if (!Page || !Client) return;
    TObjectList* list = Page->CtrlClientPropSelector1->AvailableList();
    TTreeNode* panelNode = nullptr;
    const TQvControlSourcePropListItem* previous = nullptr;
    for (int i = 0; list && i < list->Count(); ++i) {
        auto* entry = static_cast<TQvControlSourcePropListItem*>(list->Items(i));
        if (!previous || entry->FPanelName != previous->FPanelName) {
            Client->CheckPropertyConnnectionNoEventLink(entry);
            panelNode = AddNode(nullptr, *entry, true, PanelIcon(entry->FPanelName));
            AddNode(panelNode, *entry, false, PropertyNodeImage);
        } else if (entry->PropertyDescription != previous->PropertyDescription) {
            // An entry that gets here has the same panel name as its predecessor, so panelNode is
            // already set to the right parent.
            AddNode(panelNode, *entry, false, PropertyNodeImage);
        }
        previous = entry;
    }
}

// The tree is filled first, because selecting the definition's node in edit mode searches the
// nodes.
void TMenuWizzardForm::FormShow(TObject*) {
    FillTree();
    BuildRows();
    PGCWizard->SetActivePage(TSSelectProperty);
    if (FMode == twmEdit && FActive) {
        EDTSelectedPanelAndProperty->SetText(FActive->GetPanelUserDescription() + " - " +
                                             FActive->GetPropertyUserDescription());
        // Passing FActive to the setter leaves the definition and its ownership unchanged, but
        // enables step 2 and the radio buttons and selects the tree node.
        Settheactivenodedata(FActive);
    }
    Switcher->Update();
    LayoutColumns();
    HVKDialogBackGroundPanel1->SetCaption(rsWizardCaption);
}

// Brings step 1 in line with the active definition: tree selection, both edits and, on request,
// the radio buttons. SubMenuChosen passes false, as it runs because the user has just set those
// buttons.
void TMenuWizzardForm::SelectDefinitionNode(bool WithRadioButtons) {
    if (!FActive) return;
    for (int i = 0; i < VTVControlSources->Items()->Count(); ++i) {
        TTreeNode* node = VTVControlSources->Items()->Item(i);
        const TNodeData* data = NodeDataOf(node);
        // The level is tested as well as the names: a panel node holds the names of its first
        // entry and comes before its children, so names alone would select the panel node.
        if (data->TreeLevel != tliProperty || data->PanelName != FActive->Data.PanelName ||
            data->PropertyName != FActive->Data.PropertyName)
            continue;
        if (node->Parent()) node->Parent()->SetExpanded(true);
        VTVControlSources->SetSelected(node);
        VTVControlSources->Invalidate();
        break;
    }
    if (FActive->GetPanelUserDescription().empty()) FActive->SetPanelUserDescription(FActive->GetDefaultPanelDescription());
    // SetChecked below can fire the radio buttons' click handlers; with FBusy set, SubMenuChosen
    // returns at once.
    FBusy = true;
    EDTSelectedPanelAndProperty->SetText(FActive->GetDefaultPanelDescription());
    EDTMenuItemCaption->SetText(FActive->GetPanelUserDescription());
    if (WithRadioButtons) {
        (FActive->GetHasSubMenus() ? RBSubmenu : RBNoSubmenu)->SetChecked(true);
        // Called directly, since SubMenuChosen does nothing while FBusy is set.
        ShowSubMenuChoice(FActive->GetHasSubMenus());
        LayoutColumns();
    }
    FBusy = false;
}

// A definition that differs from the current one is taken in as not owned, while the current one
// keeps its ownership. A caller that wants the form to own a new definition therefore calls
// SetActive first. Null disables step 2 and both radio buttons.
void TMenuWizzardForm::Settheactivenodedata(TNodeDataObject* Definition) {
    if (Definition != FActive) SetActive(Definition, false);
    const bool active = FActive != nullptr;
    TSConfigureMenuItem->SetEnabled(active);
    RBSubmenu->SetEnabled(active);
    RBNoSubmenu->SetEnabled(active);
    if (active) SelectDefinitionNode(true);
    Switcher->Update();
}

// Points the active definition at the clicked property, or makes a new one when none is active.
// Clicks on panel nodes are ignored.
void TMenuWizzardForm::VTVControlSourcesClick(TObject*) {
    const TNodeData* data = NodeDataOf(VTVControlSources->Selected());
    if (!data || data->TreeLevel != tliProperty) return;
    const TQvControlSourcePropListItem* entry = CandidateOf(data->PanelName, data->PropertyName);
    if (!entry) return;
    const std::string text = entry->PanelDescription + " - " + entry->PropertyDescription;
    try {
        std::string remembered;
        TNodeDataObject* d = FActive;
        if (d) {
            // The caption must be compared while the definition still has its old target, because
            // the default is built from the target's names. A caption equal to the old default,
            // say "Pump - Mode", gives way to the new default; one the user typed, say "Start
            // pump", is carried over.
            if (d->GetPanelUserDescription() != d->GetDefaultPanelDescription()) remembered = d->GetPanelUserDescription();
        } else {
            d = new TNodeDataObject(Client);
            // Owned from the start, so that SetActive(nullptr, false) in the handler below frees
            // it if a later step throws.
            SetActive(d, true);
        }
        d->Client = Client;
        d->SetNodeData(*data);
        d->Data.PanelName = entry->FPanelName;
        d->Data.PropertyName = entry->FPropertyName;
        d->SetHasSubMenus(true);
        d->SetPanelUserDescription(remembered.empty() ? d->GetDefaultPanelDescription() : remembered);
        Settheactivenodedata(d);
        // SelectDefinitionNode has cleared FBusy and written the target's default description into
        // the selection edit; the candidate's descriptions replace it here.
        FBusy = true;
        EDTMenuItemCaption->SetText(d->GetPanelUserDescription());
        EDTSelectedPanelAndProperty->SetText(text);
        FBusy = false;
    } catch (const Exception&) {
        // A definition the wizard made goes; one of the panel's stays with the panel.
        FBusy = false;
        SetActive(nullptr, false);
        // FActive is already null, so this only disables step 2 and the radio buttons and updates
        // the switcher.
        Settheactivenodedata(nullptr);
    }
}

// Stores the text of the selection edit, not the caption; SwitcherStep and GetStringsFromDialog
// store the caption. The way forward is open while a property is selected.
void TMenuWizzardForm::EDTMenuItemCaptionChange(TObject*) {
    if (FActive) FActive->SetPropertyUserDescription(EDTSelectedPanelAndProperty->Text());
    Switcher->SetForwardEnabled(!EDTSelectedPanelAndProperty->Text().empty());
    Switcher->Update();
}

void TMenuWizzardForm::ShowSubMenuChoice(bool SubMenu) {
    TSConfigureMenuItem->SetHint(SubMenu ? rsSubmenuHint : rsNoSubmenuHint);
    TopicLabel5->SetCaption(SubMenu ? rsSubmenuTopic : rsNoSubmenuTopic);
    std::vector<TListColumn>& columns = LVMenuSubItemEditAndCheck->Columns();
    columns[0].Caption = SubMenu ? rsColumnCaption : rsColumnValue;
    // Without a sub menu the second title can stay as it is, since LayoutColumns gives that column
    // no width.
    if (SubMenu) columns[1].Caption = rsColumnValue;
}

// Leaves early when the change comes from SelectDefinitionNode rather than the user, or when there
// is no definition to change.
void TMenuWizzardForm::SubMenuChosen(bool SubMenu) {
    if (FBusy || !FActive) return;
    ShowSubMenuChoice(SubMenu);
    SelectDefinitionNode(false);
    // Has to precede LayoutColumns, which reads this flag to choose between one column and two.
    FActive->SetHasSubMenus(SubMenu);
    LayoutColumns();
    Switcher->Update();
}

void TMenuWizzardForm::RBSubmenuClick(TObject*) { SubMenuChosen(true); }

void TMenuWizzardForm::RBNoSubmenuClick(TObject*) { SubMenuChosen(false); }

// Splits a client width of 420 into 210 and 210 with a sub menu, or 420 and 0 without one. No
// active definition counts as having a sub menu.
void TMenuWizzardForm::LayoutColumns() {
    const int width = LVMenuSubItemEditAndCheck->ClientWidth();
    std::vector<TListColumn>& columns = LVMenuSubItemEditAndCheck->Columns();
    if (!FActive || FActive->GetHasSubMenus()) {
        columns[0].Width = width / 2;
        columns[1].Width = width / 2;
    } else {
        columns[0].Width = width;
        columns[1].Width = 0;
    }
    LVMenuSubItemEditAndCheck->Invalidate();
}

void TMenuWizzardForm::Resize() {
    TForm::Resize();
    // The list is null until the constructor has made it, so a resize that comes earlier must not
    // reach LayoutColumns.
    if (LVMenuSubItemEditAndCheck) LayoutColumns();
}

// Makes one row per value of the target's enumeration and matches the stored arrays by position.
// With values Off, On, Auto, used values "", On, "" and captions "", Start, "", the rows read Off,
// Start and Auto, with Start checked. Old rows go even when there is no definition or target,
// which leaves the list empty.
void TMenuWizzardForm::BuildRows() {
    TListItems* rows = LVMenuSubItemEditAndCheck->Items();
    FBusy = true;
    rows->Clear();
    FBusy = false;
    if (!Page || !FActive) return;
    TXqControlSource* target;
    TXqPropertyHandle handle;
    if (!FActive->FindTarget(target, handle)) return;
    const std::vector<std::string> items = FActive->TargetItems();
    const std::vector<std::string> captions = QvArrayTexts(FActive->Data.UsedPropValueDescriptions);
    const std::vector<std::string> used = QvArrayTexts(FActive->Data.UsedPropValue);
    const bool hasUsed = VarIsArray(FActive->Data.UsedPropValue);
    bool oneChecked = false;
    FBusy = true;
    for (size_t i = 0; i < items.size(); ++i) {
        TListItem* row = rows->Add();
        row->SetCaption(i < captions.size() && !captions[i].empty() ? captions[i] : items[i]);
        // Sub item 0 keeps the enumeration value however the caption is edited;
        // GetStringsFromDialog reads it back from there.
        row->SubItems()->Add(items[i]);
        if (!hasUsed || i >= used.size()) continue;
        row->SubItems()->Add(used[i]);
        // A row is checked only if the stored value still equals the value now at that position.
        // Without a sub menu the first match wins: stored Off and On leave just Off checked.
        if (used[i] == items[i] && (FActive->GetHasSubMenus() || !oneChecked)) {
            row->SetChecked(true);
            oneChecked = true;
        }
    }
    FBusy = false;
    if (FActive->GetPanelUserDescription().empty()) FActive->SetPanelUserDescription(FActive->GetDefaultPanelDescription());
    FBusy = true;
    EDTSelectedPanelAndProperty->SetText(FActive->GetDefaultPanelDescription());
    EDTMenuItemCaption->SetText(FActive->GetPanelUserDescription());
    FBusy = false;
}

// Without a sub menu only one value can be set, so checking a row unchecks the others. Unchecking
// a row is ignored, which allows none to be checked. FBusy stops the SetChecked calls below from
// entering here again.
void TMenuWizzardForm::RowChanged(TObject*, TListItem* Item, int Change) {
    if (FBusy || Change != ctState || !Item->Checked() || !FActive || FActive->GetHasSubMenus()) return;
    FBusy = true;
    TListItems* rows = LVMenuSubItemEditAndCheck->Items();
    for (int i = 0; i < rows->Count(); ++i) {
        if (rows->Item(i) != Item) rows->Item(i)->SetChecked(false);
    }
    FBusy = false;
}

void TMenuWizzardForm::EditItemClick(TObject*) {
    TListItem* row = LVMenuSubItemEditAndCheck->Selected();
    if (!row) return;
    const std::unique_ptr<TFormMenuItemEditText> dialog(New<TFormMenuItemEditText>(this));
    dialog->EMenuItemText->SetText(row->Caption());
    // The text goes into the row alone; the definition receives it when GetStringsFromDialog next
    // runs.
    if (dialog->ShowModal() == mrOk) row->SetCaption(dialog->EMenuItemText->Text());
}

// Saves the caption before the rows are built, as BuildRows writes the definition's text back into
// the edit. An empty edit leaves the stored caption unchanged.
void TMenuWizzardForm::SwitcherStep(TObject*) {
    if (FActive && !EDTMenuItemCaption->Text().empty()) FActive->SetPanelUserDescription(EDTMenuItemCaption->Text());
    if (PGCWizard->ActivePage() == TSConfigureMenuItem) BuildRows();
}

// Writes two arrays of equal length, indexed by row, with empty texts for unchecked rows. Rows
// Off, On (checked, caption Start) and Auto give used values "", On, "" and captions "", Start,
// "". BuildRows and the menu's lookups pair the two by position, so blanks must not be squeezed
// out.
void TMenuWizzardForm::GetStringsFromDialog() {
    if (!FActive || !Client) return;
    FActive->SetPanelUserDescription(EDTMenuItemCaption->Text());
    TListItems* rows = LVMenuSubItemEditAndCheck->Items();
    // The list is still empty if the definition was made after the form was shown and step 2 was
    // not opened.
    if (rows->Count() == 0) BuildRows();
    const int n = rows->Count();
    std::vector<std::string> used(n), captions(n);
    for (int i = 0; i < n; ++i) {
        TListItem* row = rows->Item(i);
        if (!row->Checked()) continue;
        used[i] = row->SubItems()->Count() > 0 ? row->SubItems()->Strings(0) : std::string();
        // A checked row always keeps its caption: an empty one would drop the value from the menu.
        captions[i] = row->Caption();
    }
    FActive->Data.UsedPropValue = VarArrayOfTexts(used);
    FActive->Data.UsedPropValueDescriptions = VarArrayOfTexts(captions);
}

void TMenuWizzardForm::BTNFinishClick(TObject*) {
    GetStringsFromDialog();
    SetModalResult(mrOk);
    Close();
    // In the VCL, Close on a modal form sets the result to mrCancel, so mrOk is set once more for
    // the caller of ShowModal.
    SetModalResult(mrOk);
}

// Serves the Cancel button and the Escape key.
void TMenuWizzardForm::BTNCancelClick(TObject*) {
    SetModalResult(mrCancel);
    Close();
}
