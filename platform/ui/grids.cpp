/*
 * Places cells by adding up column widths and row heights, each with a one-pixel line, and uses
 * these sums to draw, to find the cell under the mouse and to repaint. The lengths of the two size
 * lists are the column and row counts themselves. Mouse and arrow keys change the current cell
 * through FocusCell, which SelectCell can refuse. A row drag starts in MouseDown, ends in MouseUp
 * and goes through MoveRow to the virtual RowMoved, where TStringGrid takes its texts along.
 */
#include "platform/ui/grids.h"

#include <algorithm>

#include "platform/core/classes.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/graphics.h"
#include "platform/ui/stdctrls.h"

// With their lines the starting cells take 5 * 65 = 325 by 5 * 25 = 125 pixels, so the last column
// and row reach a little past the 320 by 120 bounds.
TCustomGrid::TCustomGrid(TComponent* AOwner) : TCustomControl(AOwner) {
    ControlStyle.Include(csAcceptsControls);
    SetTabStop(true);
    SetColor(clWindow);
    FColWidths.assign(5, FDefaultColWidth);
    FRowHeights.assign(5, FDefaultRowHeight);
    SetBounds(0, 0, 320, 120);
}

void TCustomGrid::SetColCount(int Value) {
    Value = std::max(Value, 1);
    if (Value == ColCount()) return;
    FColWidths.resize(static_cast<size_t>(Value), FDefaultColWidth);
    // The header count is cut first, since clamp needs its lower bound at or below the upper one.
    // With one header column, FCol 4 and a new count of 3, FFixedCols stays 1 and FCol becomes 2;
    // SelectCell is not asked.
    FFixedCols = std::min(FFixedCols, Value - 1);
    FCol = std::clamp(FCol, FFixedCols, Value - 1);
    Invalidate();
}

void TCustomGrid::SetRowCount(int Value) {
    Value = std::max(Value, 1);
    if (Value == RowCount()) return;
    FRowHeights.resize(static_cast<size_t>(Value), FDefaultRowHeight);
    FFixedRows = std::min(FFixedRows, Value - 1);
    FRow = std::clamp(FRow, FFixedRows, Value - 1);
    Invalidate();
}

void TCustomGrid::SetFixedCols(int Value) {
    // At least one column stays free of headers: 9 on a grid of 5 columns becomes 4, and FCol is
    // pushed to 4 with it.
    FFixedCols = std::clamp(Value, 0, ColCount() - 1);
    FCol = std::max(FCol, FFixedCols);
    Invalidate();
}

void TCustomGrid::SetFixedRows(int Value) {
    FFixedRows = std::clamp(Value, 0, RowCount() - 1);
    FRow = std::max(FRow, FFixedRows);
    Invalidate();
}

void TCustomGrid::SetDefaultColWidth(int Value) {
    FDefaultColWidth = std::clamp(Value, 0, MaxControlCoord);
    std::fill(FColWidths.begin(), FColWidths.end(), FDefaultColWidth);
    Invalidate();
}

void TCustomGrid::SetDefaultRowHeight(int Value) {
    FDefaultRowHeight = std::clamp(Value, 0, MaxControlCoord);
    std::fill(FRowHeights.begin(), FRowHeights.end(), FDefaultRowHeight);
    Invalidate();
}

int TCustomGrid::ColWidths(int Index) const {
    return Index >= 0 && Index < ColCount() ? FColWidths[static_cast<size_t>(Index)] : 0;
}

void TCustomGrid::SetColWidths(int Index, int Value) {
    if (Index < 0 || Index >= ColCount()) return;
    // A column of width 0 shows no cell, but its grid line still takes a pixel.
    FColWidths[static_cast<size_t>(Index)] = std::clamp(Value, 0, MaxControlCoord);
    Invalidate();
}

int TCustomGrid::RowHeights(int Index) const {
    return Index >= 0 && Index < RowCount() ? FRowHeights[static_cast<size_t>(Index)] : 0;
}

void TCustomGrid::SetRowHeights(int Index, int Value) {
    if (Index < 0 || Index >= RowCount()) return;
    FRowHeights[static_cast<size_t>(Index)] = std::clamp(Value, 0, MaxControlCoord);
    Invalidate();
}

// Sizes are limited to a control's, but many of them pass the int range: the sum saturates.
int TCustomGrid::ColLeft(int ACol) const {
    // The widths are read unchecked, so ACol must lie in 0 .. ColCount. At the default width
    // ColLeft(2) is 65 + 65 = 130.
    int x = 0;
    for (int i = 0; i < ACol; ++i) x = AddCoord(x, FColWidths[static_cast<size_t>(i)] + GridLineWidth());
    return x;
}

int TCustomGrid::RowTop(int ARow) const {
    int y = 0;
    for (int i = 0; i < ARow; ++i) y = AddCoord(y, FRowHeights[static_cast<size_t>(i)] + GridLineWidth());
    return y;
}

TRect TCustomGrid::CellRect(int ACol, int ARow) const {
    if (ACol < 0 || ACol >= ColCount() || ARow < 0 || ARow >= RowCount()) return TRect{};
    return Bounds(ColLeft(ACol), RowTop(ARow), FColWidths[static_cast<size_t>(ACol)],
                  FRowHeights[static_cast<size_t>(ARow)]);
}

void TCustomGrid::MouseToCell(int X, int Y, int& ACol, int& ARow) const {
    ACol = ARow = -1;
    // Each span is half open and takes in the line after the cell: at the default width x from 0
    // to 64 is column 0, and 65 starts column 1.
    for (int c = 0; c < ColCount() && ACol < 0; ++c) {
        const int left = ColLeft(c);
        if (X >= left && X < AddCoord(left, FColWidths[static_cast<size_t>(c)] + GridLineWidth())) ACol = c;
    }
    for (int r = 0; r < RowCount() && ARow < 0; ++r) {
        const int top = RowTop(r);
        if (Y >= top && Y < AddCoord(top, FRowHeights[static_cast<size_t>(r)] + GridLineWidth())) ARow = r;
    }
    // A point that hits a column but no row, or the reverse, is no cell, so a caller may test
    // either value alone, as MouseUp does.
    if (ACol < 0 || ARow < 0) ACol = ARow = -1;
}

bool TCustomGrid::SelectCell(int ACol, int ARow) {
    bool can = true;
    if (OnSelectCell) OnSelectCell(this, ACol, ARow, can);
    return can;
}

// Header cells pass here; MouseDown and KeyDown rule them out before they call. SelectCell is
// asked even when the cell is the current one already.
void TCustomGrid::FocusCell(int ACol, int ARow) {
    if (ACol < 0 || ACol >= ColCount() || ARow < 0 || ARow >= RowCount()) return;
    if (!SelectCell(ACol, ARow)) return;
    FCol = ACol;
    FRow = ARow;
    Invalidate();
}

void TCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft) {
        if (CanFocus()) SetFocus();
        int c = 0, r = 0;
        MouseToCell(X, Y, c, r);
        if (c >= FFixedCols && r >= FFixedRows) FocusCell(c, r);
        // The column does not matter, so a press on a header column also starts a drag, as does
        // one that SelectCell refused.
        FMovingRow = FOptions.Contains(goRowMoving) && r >= FFixedRows ? r : -1;
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft && FMovingRow >= 0) {
        const int from = FMovingRow;
        // Cleared before MoveRow, so that a handler run by the move finds no drag under way.
        FMovingRow = -1;
        int c = 0, r = -1;
        // Only a row in view takes it: the cells laid out past the client area, or where a parent's edge
        // cuts the grid off, lie where no one sees them. Released there, over a header or outside the
        // cells, the row stays.
        if (ClientRect().Contains(TPoint{X, Y}) && InView(TPoint{X, Y})) MouseToCell(X, Y, c, r);
        if (r >= FFixedRows && r != from) MoveRow(from, r);
    }
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TCustomGrid::MoveRow(int FromIndex, int ToIndex) {
    if (FromIndex == ToIndex || FromIndex < 0 || FromIndex >= RowCount() || ToIndex < 0 || ToIndex >= RowCount()) return;
    MoveItem(FRowHeights, static_cast<size_t>(FromIndex), static_cast<size_t>(ToIndex));
    // FRow follows its row to the new index. Moving row 1 to 3 turns a current row of 2 into 1 and
    // 3 into 2; moving row 3 to 1 turns 1 into 2 and 2 into 3.
    if (FRow == FromIndex) {
        FRow = ToIndex;
    } else if (FromIndex < FRow && FRow <= ToIndex) {
        --FRow;
    } else if (ToIndex <= FRow && FRow < FromIndex) {
        ++FRow;
    }
    RowMoved(FromIndex, ToIndex);
    Invalidate();
}

void TCustomGrid::RowMoved(int FromIndex, int ToIndex) {
    if (OnRowMoved) OnRowMoved(this, FromIndex, ToIndex);
}

void TCustomGrid::KeyDown(uint16_t& Key, TShiftState Shift) {
    TCustomControl::KeyDown(Key, Shift);
    int c = FCol, r = FRow;
    switch (Key) {
        case VK_LEFT: --c; break;
        case VK_RIGHT: ++c; break;
        case VK_UP: --r; break;
        case VK_DOWN: ++r; break;
        default: return;
    }
    if (c >= FFixedCols && r >= FFixedRows) FocusCell(c, r);
    // The arrow counts as used even when the step would leave the cells or SelectCell refused it.
    Key = 0;
}

void TCustomGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
    if (OnDrawCell) OnDrawCell(this, ACol, ARow, ARect, AState);
}

void TCustomGrid::Paint() {
    TCanvas* c = Canvas();
    c->Brush()->SetStyle(bsSolid);
    for (int row = 0; row < RowCount(); ++row) {
        for (int col = 0; col < ColCount(); ++col) {
            const TRect r = CellRect(col, row);
            const bool fixed = col < FFixedCols || row < FFixedRows;
            // the grid line right of and below the cell
            c->Brush()->SetColor(fixed ? cl3DDkShadow : clBtnFace);
            // At default sizes cell (0, 0) gets its lines at x 64 and y 24; both strips run
            // through the corner pixel, so no gap is left there.
            const int right = AddCoord(r.Right, 1), bottom = AddCoord(r.Bottom, 1);
            c->FillRect(TRect{r.Right, r.Top, right, bottom});
            c->FillRect(TRect{r.Left, r.Bottom, right, bottom});
            TGridDrawState state;
            if (fixed) state.Include(gdFixed);
            if (col == FCol && row == FRow && !fixed) {
                state.Include(gdSelected);
                if (Focused()) state.Include(gdFocused);
            }
            c->Brush()->SetColor(fixed ? clBtnFace : state.Contains(gdSelected) ? clHighlight : Color());
            c->FillRect(r);
            if (fixed) {
                // Frame3D gets a copy, so that r reaches DrawCell unchanged.
                TRect bevel = r;
                Frame3D(c, bevel, clBtnHighlight, clBtnShadow, 1);
            }
            DrawCell(col, row, r, state);
        }
    }
}

// TStringGrid

TStringGrid::TStringGrid(TComponent* AOwner) : TCustomGrid(AOwner) {}

// FCells grows on demand and its rows differ in length, so the stored sizes are tested, and a cell
// not written yet reads as "".
std::string TStringGrid::Cells(int ACol, int ARow) const {
    if (ARow < 0 || ARow >= static_cast<int>(FCells.size())) return {};
    const auto& row = FCells[static_cast<size_t>(ARow)];
    return ACol >= 0 && ACol < static_cast<int>(row.size()) ? row[static_cast<size_t>(ACol)] : std::string();
}

void TStringGrid::SetCells(int ACol, int ARow, const std::string& Value) {
    if (ACol < 0 || ACol >= ColCount() || ARow < 0 || ARow >= RowCount()) return;
    if (static_cast<int>(FCells.size()) <= ARow) FCells.resize(static_cast<size_t>(ARow) + 1);
    auto& row = FCells[static_cast<size_t>(ARow)];
    if (static_cast<int>(row.size()) <= ACol) row.resize(static_cast<size_t>(ACol) + 1);
    if (row[static_cast<size_t>(ACol)] == Value) return;
    row[static_cast<size_t>(ACol)] = Value;
    InvalidateRect(CellRect(ACol, ARow));
}

void TStringGrid::RowMoved(int FromIndex, int ToIndex) {
    // FCells can be shorter than the grid: with two stored rows, moving row 1 to 3 first grows it
    // to four, so both indexes exist.
    const size_t last = static_cast<size_t>(std::max(FromIndex, ToIndex));
    if (FCells.size() <= last) FCells.resize(last + 1);
    MoveItem(FCells, static_cast<size_t>(FromIndex), static_cast<size_t>(ToIndex));
    // The texts have moved before OnRowMoved fires, so a handler that reads Cells gets the new
    // order.
    TCustomGrid::RowMoved(FromIndex, ToIndex);
}

void TStringGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
    TCanvas* c = Canvas();
    // The font is set afresh for each cell, so the highlight colour of the selected cell does not
    // carry over to the next.
    c->Font()->Assign(Font());
    if (AState.Contains(gdSelected)) c->Font()->SetColor(clHighlightText);
    DrawControlText(c, Cells(ACol, ARow), TRect{AddCoord(ARect.Left, 2), ARect.Top, SubCoord(ARect.Right, 2), ARect.Bottom}, taLeftJustify,
                    tlCenter, false, Enabled());
    TCustomGrid::DrawCell(ACol, ARow, ARect, AState);
}

// Each Default repeats what a new grid starts with, so the two must change together. The counts
// stand before the header counts, which are clamped to the count of the moment: FixedCols 7 set on
// 5 columns would become 4.
PUBLISHED(TCustomGrid, TCustomControl,
    PROPERTY("ColCount", &TCustomGrid::ColCount, &TCustomGrid::SetColCount, Default(5)),
    PROPERTY("RowCount", &TCustomGrid::RowCount, &TCustomGrid::SetRowCount, Default(5)),
    PROPERTY("FixedCols", &TCustomGrid::FixedCols, &TCustomGrid::SetFixedCols, Default(1)),
    PROPERTY("FixedRows", &TCustomGrid::FixedRows, &TCustomGrid::SetFixedRows, Default(1)),
    PROPERTY("DefaultColWidth", &TCustomGrid::DefaultColWidth, &TCustomGrid::SetDefaultColWidth, Default(64)),
    PROPERTY("DefaultRowHeight", &TCustomGrid::DefaultRowHeight, &TCustomGrid::SetDefaultRowHeight, Default(24)));

namespace {
// The constant is there to run the registration during static initialisation.
const bool GridsRegistered = [] {
    RegisterClass(TCustomGrid::StaticClass());
    RegisterClass(TStringGrid::StaticClass());
    return true;
}();
}  // namespace
