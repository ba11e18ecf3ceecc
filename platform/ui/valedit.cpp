#include "platform/ui/valedit.h"

#include <algorithm>

#include "platform/core/classes.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/graphics.h"
#include "platform/ui/stdctrls.h"

// TItemProp

TItemProp::TItemProp() : FPickList(std::make_unique<TStringList>()) {}
TItemProp::~TItemProp() = default;
TStrings* TItemProp::PickList() const { return FPickList.get(); }

// TValueListEditor

TValueListEditor::TValueListEditor(TComponent* AOwner)
    : TCustomControl(AOwner), FTitleCaptions(std::make_unique<TStringList>()) {
    FTitleCaptions->Add("Key");
    FTitleCaptions->Add("Value");
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, 306, 300);
}

TValueListEditor::~TValueListEditor() = default;

TStrings* TValueListEditor::TitleCaptions() const { return FTitleCaptions.get(); }

int TValueListEditor::ColWidths(int Index) const { return Index == 0 || Index == 1 ? FColWidths[Index] : 0; }

void TValueListEditor::SetColWidths(int Index, int Value) {
    if ((Index != 0 && Index != 1) || Value < 0 || FColWidths[Index] == Value) return;
    FColWidths[Index] = Value;
    Invalidate();
}

int TValueListEditor::InsertRow(const std::string& KeyName, const std::string& Value, bool Append) {
    const int index = Append || FRows.empty() ? static_cast<int>(FRows.size()) : FRow - 1;
    FRows.insert(FRows.begin() + index, TRow{KeyName, Value, std::make_unique<TItemProp>()});
    Invalidate();
    return index + 1;
}

std::string TValueListEditor::Keys(int ARow) const { return Cells(0, ARow); }

std::string TValueListEditor::Cells(int ACol, int ARow) const {
    if (ACol < 0 || ACol > 1 || ARow < 0 || ARow >= RowCount()) return "";
    if (ARow == 0) return ACol < FTitleCaptions->Count() ? (*FTitleCaptions)[ACol] : std::string();
    const TRow& row = FRows[static_cast<size_t>(ARow - 1)];
    return ACol == 0 ? row.Key : row.Value;
}

void TValueListEditor::SetCells(int ACol, int ARow, const std::string& Value) {
    if (ACol < 0 || ACol > 1 || ARow < 1 || ARow >= RowCount()) return;
    TRow& row = FRows[static_cast<size_t>(ARow - 1)];
    std::string& cell = ACol == 0 ? row.Key : row.Value;
    if (cell == Value) return;
    cell = Value;
    Invalidate();
    if (ACol == 1 && OnValueChange) OnValueChange(this);
}

TItemProp* TValueListEditor::ItemProps(int ARow) const {
    if (ARow < 1 || ARow >= RowCount()) return nullptr;
    return FRows[static_cast<size_t>(ARow - 1)].Props.get();
}

void TValueListEditor::SetRow(int Value) {
    if (Value < 1 || Value >= RowCount() || Value == FRow) return;
    FRow = Value;
    Invalidate();
}

TRect TValueListEditor::CellRect(int ACol, int ARow) const {
    if (ACol < 0 || ACol > 1 || ARow < 0 || ARow >= RowCount()) return TRect{};
    const int left = ACol == 0 ? 0 : FColWidths[0] + 1;
    const int top = ARow * (FDefaultRowHeight + 1);
    return TRect{left, top, left + FColWidths[ACol], top + FDefaultRowHeight};
}

void TValueListEditor::MouseToCell(int X, int Y, int& ACol, int& ARow) const {
    ACol = ARow = -1;
    for (int r = 0; r < RowCount(); ++r) {
        for (int c = 0; c < 2; ++c) {
            const TRect cell = CellRect(c, r);
            if (X >= cell.Left && X < cell.Right + 1 && Y >= cell.Top && Y < cell.Bottom + 1) {
                ACol = c;
                ARow = r;
                return;
            }
        }
    }
}

void TValueListEditor::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    if (CanFocus()) SetFocus();
    int col, row;
    MouseToCell(X, Y, col, row);
    if (row < 1) return;
    SetRow(row);
    TItemProp* props = ItemProps(row);
    if (col != 1 || !Shift.Contains(ssDouble) || props->EditStyle != esPickList) return;
    const TStrings* list = props->PickList();
    if (list->Count() == 0) return;
    const int at = list->IndexOf(Cells(1, row));
    SetCells(1, row, (*list)[at < 0 || at + 1 >= list->Count() ? 0 : at + 1]);
}

void TValueListEditor::Paint() {
    TCanvas* c = ControlCanvas();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(ClientRect());
    c->Font()->Assign(Font());
    c->SetBkMode(bkTransparent);
    for (int r = 0; r < RowCount(); ++r) {
        for (int col = 0; col < 2; ++col) {
            const TRect cell = CellRect(col, r);
            // Titles and keys are fixed cells; the current row's value is highlighted.
            const bool fixed = r == 0 || col == 0;
            const bool current = !fixed && r == FRow;
            c->Brush()->SetColor(fixed ? clBtnFace : current ? clHighlight : Color());
            c->FillRect(cell);
            c->Pen()->SetColor(clBtnShadow);
            c->MoveTo(cell.Left, cell.Bottom);
            c->LineTo(cell.Right, cell.Bottom);
            c->LineTo(cell.Right, cell.Top - 1);
            c->Font()->SetColor(current ? clHighlightText : Font()->Color());
            const TRect text{cell.Left + 2, cell.Top, cell.Right - 2, cell.Bottom};
            DrawControlText(c, Cells(col, r), text, taLeftJustify, tlCenter, false, Enabled());
        }
        // A value that offers a pick list shows the list's button while its row is current.
        const TItemProp* props = ItemProps(r);
        if (r == FRow && props && props->EditStyle == esPickList) {
            const TRect cell = CellRect(1, r);
            TRect button{std::max(cell.Left, cell.Right - 16), cell.Top, cell.Right, cell.Bottom};
            Frame3D(c, button, clBtnHighlight, clBtnShadow, 1);
            c->Brush()->SetColor(clBtnFace);
            c->FillRect(button);
            const int cx = (button.Left + button.Right) / 2, cy = (button.Top + button.Bottom) / 2;
            c->Brush()->SetColor(clBtnText);
            c->Pen()->SetColor(clBtnText);
            c->Polygon(std::vector<TPoint>{{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}});
        }
    }
}
