#pragma once
// The item wizard of the user menu page: step 1 picks a panel's enumerated property in a tree and
// sets the item's caption and whether it opens a sub menu; step 2 lists the property's values with
// check boxes and editable captions.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/forms.h"

class TEdit;
class TImageList;
class TListItem;
class TListView;
class TNodeDataObject;
class TPageControl;
class TPanel;
class TPopupMenu;
class TQvControlSourcePropListItem;
class TQvUserMenu;
class TRadioButton;
class TTabSheet;
class TTreeNode;
class TTreeView;
class TTUQvPropUserMenuForm;
class THVKDialogBackGroundPanel;
class THVKTransparentButton;
class THVKWizardSwitcher;
class TWizardTopicDotLabel;
struct TNodeData;

enum TWizardMode { twmAdd, twmEdit };

class TMenuWizzardForm : public TForm {
    QV_CLASS(TMenuWizzardForm, TForm)
public:
    explicit TMenuWizzardForm(TComponent* AOwner);
    ~TMenuWizzardForm() override;

    THVKDialogBackGroundPanel* HVKDialogBackGroundPanel1 = nullptr;
    TPageControl* PGCWizard = nullptr;
    TTabSheet* TSSelectProperty = nullptr;
    TTabSheet* TSConfigureMenuItem = nullptr;
    TTreeView* VTVControlSources = nullptr;
    TEdit* EDTSelectedPanelAndProperty = nullptr;
    TEdit* EDTMenuItemCaption = nullptr;
    TRadioButton* RBSubmenu = nullptr;
    TRadioButton* RBNoSubmenu = nullptr;
    TWizardTopicDotLabel* TopicLabel5 = nullptr;
    TListView* LVMenuSubItemEditAndCheck = nullptr;
    TPopupMenu* PopupMenu1 = nullptr;
    THVKWizardSwitcher* Switcher = nullptr;
    THVKTransparentButton* BTNFinish = nullptr;
    THVKTransparentButton* BTNCancel = nullptr;
    // The panel icons of the tree's panel nodes (32 x 32).
    TImageList* IMLPanels = nullptr;

    void SetMode(TWizardMode Value) { FMode = Value; }
    TWizardMode GetMode() const { return FMode; }
    void Settheactivenodedata(TNodeDataObject* Definition);
    TNodeDataObject* Gettheactivenodedata() const { return FActive; }
    // Hands a definition the wizard made over to the caller.
    TNodeDataObject* TakeActiveNodeData();
    TQvUserMenu* Client = nullptr;
    TTUQvPropUserMenuForm* Page = nullptr;

    void FormShow(TObject* Sender);
    void VTVControlSourcesClick(TObject* Sender);
    void EDTMenuItemCaptionChange(TObject* Sender);
    void RBSubmenuClick(TObject* Sender);
    void RBNoSubmenuClick(TObject* Sender);
    void SwitcherStep(TObject* Sender);
    void EditItemClick(TObject* Sender);
    void BTNFinishClick(TObject* Sender);
    void BTNCancelClick(TObject* Sender);
    // Builds step 2's rows from the active definition.
    void BuildRows();
    // Stores the rows into the active definition.
    void GetStringsFromDialog();
    void LayoutColumns();
    // The tree node record of a node.
    static TNodeData* NodeDataOf(const TTreeNode* Node);

protected:
    void Resize() override;

private:
    void FillTree();
    TTreeNode* AddNode(TTreeNode* Parent, const TQvControlSourcePropListItem& Entry, bool PanelNode, int Image);
    int PanelIcon(const std::string& PanelName);
    // The candidate of the page's hidden editor with that panel and property name.
    TQvControlSourcePropListItem* CandidateOf(const std::string& PanelName, const std::string& PropertyName) const;
    void SelectDefinitionNode(bool WithRadioButtons);
    void SetActive(TNodeDataObject* Definition, bool Owned);
    // The hint, topic and columns of step 2 for the sub-menu choice.
    void ShowSubMenuChoice(bool SubMenu);
    void SubMenuChosen(bool SubMenu);
    void RowChanged(TObject* Sender, TListItem* Item, int Change);

    TWizardMode FMode = twmAdd;
    TNodeDataObject* FActive = nullptr;
    bool FOwnsActive = false;
    bool FBusy = false;
    std::vector<std::unique_ptr<TNodeData>> FNodeData;
};
