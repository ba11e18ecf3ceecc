#pragma once
// The user menu panel's page: name, branch caption, initial visibility and enabling, and the ordered
// list of item definitions, added and edited through the item wizard. The candidates of the wizard
// come from a connection editor the page carries hidden.
#include "plugins/operator/QvOperatorPage.h"

class TButton;
class TEdit;
class TListBox;
class TPanel;
class TRadioButton;
class THVKSmartEdit;
class TQvUserMenu;

class TTUQvPropUserMenuForm : public TQvOperatorPropertyPage {
    QV_CLASS(TTUQvPropUserMenuForm, TQvOperatorPropertyPage)
public:
    explicit TTUQvPropUserMenuForm(TComponent* AOwner);

    TTabSheet* TSGeneral = nullptr;
    TTabSheet* TSMenuMap = nullptr;
    THVKSmartEdit* EName = nullptr;
    TEdit* EDTMenuCaption = nullptr;
    TRadioButton* RBMenuVisibleYes = nullptr;
    TRadioButton* RBMenuVisibleNo = nullptr;
    TRadioButton* RBMenuEnabledYes = nullptr;
    TRadioButton* RBMenuEnabledNo = nullptr;
    TCtrlClientPropSelector* CtrlClientPropSelector1 = nullptr;
    TButton* BTNAddMenuItem = nullptr;
    TButton* BTNEditSelectedMenuItem = nullptr;
    TButton* BTNRemoveSelectedMenuItem = nullptr;
    TPanel* PNLMenuMainCaption = nullptr;
    TListBox* LBMenuItemList = nullptr;
    TButton* BTNMoveUp = nullptr;
    TButton* BTNMoveDown = nullptr;

    TQvUserMenu* Menu() const;

    void EDTMenuCaptionChange(TObject* Sender);
    void LBMenuItemListClick(TObject* Sender);
    void BTNAddMenuItemClick(TObject* Sender);
    void BTNEditSelectedMenuItemClick(TObject* Sender);
    void BTNRemoveSelectedMenuItemClick(TObject* Sender);
    void BTNMoveUpClick(TObject* Sender);
    void BTNMoveDownClick(TObject* Sender);
    // One line per definition, the definition as the line's object.
    void FillList();
    void SetMoveButtons();

protected:
    void ReadPanel() override;
    void WritePanel() override;

private:
    void MoveSelected(int Delta);
};
