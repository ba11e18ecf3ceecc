/*
 * Keeps a two-column grid in which row 0 holds the titles and each further row a key, its value
 * and an item-properties object. InsertRow grows the grid and the properties list together, so
 * ItemProps can map a row number to its properties by subtracting one. MouseDown and DrawCell both
 * go through ItemProps, and the null it gives for the title row keeps them from acting there.
 */
#include "platform/ui/valedit.h"

#include <algorithm>

#include "platform/core/classes.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/graphics.h"

// TItemProp

TItemProp::TItemProp() : FPickList(std::make_unique<TStringList>()) {}
TItemProp::~TItemProp() = default;
TStrings* TItemProp::PickList() const { return FPickList.get(); }

// TValueListEditor

TValueListEditor::TValueListEditor(TComponent* AOwner) : TStringGrid(AOwner) {
    SetColCount(2);
    SetRowCount(1);
    SetFixedCols(1);
    SetDefaultRowHeight(18);
    SetDefaultColWidth(150);
    SetTitleCaptions("Key", "Value");
    SetBounds(0, 0, 306, 300);
}

TValueListEditor::~TValueListEditor() = default;

void TValueListEditor::SetTitleCaptions(const std::string& Key, const std::string& Value) {
    SetCells(0, 0, Key);
    SetCells(1, 0, Value);
}

int TValueListEditor::InsertRow(const std::string& KeyName, const std::string& Value, bool Append) {
    // The first row goes to 1 either way. With rows 1 to 3 and the current row 2, an insertion
    // yields row 2: rows 2 and 3 move down to 3 and 4, and the new properties go in at index 1.
    const int row = Append || FItemProps.empty() ? RowCount() : std::max(Row(), 1);
    SetRowCount(RowCount() + 1);
    SetFixedRows(1);
    for (int r = RowCount() - 1; r > row; --r) {
        SetCells(0, r, Cells(0, r - 1));
        SetCells(1, r, Cells(1, r - 1));
    }
    SetCells(0, row, KeyName);
    SetCells(1, row, Value);
    FItemProps.insert(FItemProps.begin() + (row - 1), std::make_unique<TItemProp>());
    return row;
}

TItemProp* TValueListEditor::ItemProps(int ARow) const {
    if (ARow < 1 || ARow > static_cast<int>(FItemProps.size())) return nullptr;
    return FItemProps[static_cast<size_t>(ARow - 1)].get();
}

void TValueListEditor::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TStringGrid::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !Shift.Contains(ssDouble)) return;
    int col = 0, row = 0;
    MouseToCell(X, Y, col, row);
    const TItemProp* props = ItemProps(row);
    if (col != 1 || !props || props->EditStyle != esPickList || props->PickList()->Count() == 0) return;
    const TStrings& list = *props->PickList();
    // IndexOf gives -1 for a value that is not in the list, which then starts at the first item;
    // in a list of three, index 2 wraps to 0.
    const int at = list.IndexOf(Cells(1, row));
    SetCells(1, row, list[at < 0 || at + 1 >= list.Count() ? 0 : at + 1]);
}

void TValueListEditor::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
    TStringGrid::DrawCell(ACol, ARow, ARect, AState);
    const TItemProp* props = ItemProps(ARow);
    if (!AState.Contains(gdSelected) || !props || props->EditStyle != esPickList) return;
    TCanvas* c = Canvas();
    TRect button{std::max(ARect.Left, ARect.Right - 16), ARect.Top, ARect.Right, ARect.Bottom};
    Frame3D(c, button, clBtnHighlight, clBtnShadow, 1);
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(button);
    const int cx = (button.Left + button.Right) / 2, cy = (button.Top + button.Bottom) / 2;
    c->Brush()->SetColor(clBtnText);
    c->Pen()->SetColor(clBtnText);
    c->Polygon(std::vector<TPoint>{{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}});
}
