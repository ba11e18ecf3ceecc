#pragma once
// A two-column string grid whose cells are edited through embedded editors: the grid asks which editor
// a cell takes, lets its user prepare it, lays it over the cell and writes its value back into that
// cell when the editor closes.
#include <functional>
#include <string>

#include "platform/ui/grids.h"

class TButton;
class TComboBox;
class TMemo;
class TPanel;
class TScrollBar;
class THVKSmartEdit;

enum THVKPropertyGridEmbededControlType {
    PCTNone, PCTPanel, PCTEdit, PCTComboBox, PCTScrollBar, PCTEditPass, PCTEditFileName, PCTMemo
};

using TGetEmbededControlTypeEvent =
    std::function<void(int ACol, int ARow, THVKPropertyGridEmbededControlType& ctrltype)>;
using TEmbededControlEvent = std::function<void(int ACol, int ARow, TWinControl* ctrl)>;

// An edit with a "..." button at its right.
class TEditSetButton : public TCustomControl {
    QV_CLASS(TEditSetButton, TCustomControl)
public:
    explicit TEditSetButton(TComponent* AOwner);
    THVKSmartEdit* Edit = nullptr;
    TButton* Button = nullptr;
    // The edit's text; setting it sets the edit's hint as well.
    std::string Text() const;
    void SetText(const std::string& Value);
    TNotifyEvent OnButtonClick;
};

class THVKPropertyGrid : public TStringGrid {
    QV_CLASS(THVKPropertyGrid, TStringGrid)
public:
    explicit THVKPropertyGrid(TComponent* AOwner);

    TGetEmbededControlTypeEvent OnGetEmbededControlType;
    TEmbededControlEvent OnInitEmbededControl;
    TEmbededControlEvent OnExitEmbededControl;
    TEmbededControlEvent OnChangeEmbededControl;  // for the grid's users; the grid does not fire it
    TNotifyEvent OnClickEmbededControl;

    // The editor now shown, or nullptr.
    TWinControl* EmbededControl() const { return FEditor; }
    // The editors, one of each kind, created hidden.
    TPanel* EditorPanel = nullptr;
    THVKSmartEdit* EditorEdit = nullptr;
    THVKSmartEdit* EditorPassword = nullptr;
    TComboBox* EditorComboBox = nullptr;
    TScrollBar* EditorScrollBar = nullptr;
    TMemo* EditorMemo = nullptr;
    TEditSetButton* EditorFileName = nullptr;
    // The cell of the editor shown.
    int EditCol() const { return FEditCol; }
    int EditRow() const { return FEditRow; }

    // Closes the shown editor (writing its value back) and opens the one the new cell takes; always true.
    bool SelectCell(int ACol, int ARow) override;
    // Writes the shown editor's value into its cell, then fires OnExitEmbededControl.
    void SelectedCellValue();
    // Closes the editor: its cell takes the value, then the cell (0, 0) is selected.
    void Finish();

protected:
    // Keeps the shown editor over its cell.
    void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;
    void DoExit() override;

private:
    TWinControl* EditorOf(THVKPropertyGridEmbededControlType Type) const;
    TRect EditorPlace(const TWinControl* Editor, const TRect& Cell) const;
    // An editor lost the focus: the grid closes it unless the focus stays inside it.
    void EditorExit(TWinControl* Editor);
    void SetButtonClick();
    void SafeFinish();

    TWinControl* FEditor = nullptr;
    THVKPropertyGridEmbededControlType FEditorType = PCTNone;
    int FEditCol = 0;
    int FEditRow = 0;
    bool FSelecting = false;
};
