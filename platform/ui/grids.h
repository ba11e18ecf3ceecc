#pragma once
// Grids: TCustomGrid lays out columns and rows (the first FixedCols and FixedRows are headers) and
// keeps a current cell; TStringGrid holds a text per cell. A click on a cell that is no header, or an
// arrow key, asks SelectCell before the current cell moves. With goRowMoving a row pressed with the left
// button and released over another row that is no header, inside the control, moves there (OnRowMoved
// tells of it). The grid does not scroll: every cell keeps its place, and cells past the client area are
// not seen.
#include <functional>
#include <string>
#include <vector>

#include "platform/stream/sets.h"
#include "platform/ui/controls.h"

enum TGridDrawStateFlag { gdSelected, gdFocused, gdFixed };
using TGridDrawState = TSet<TGridDrawStateFlag>;
enum TGridOption { goRowMoving };
using TGridOptions = TSet<TGridOption>;

using TSelectCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)>;
using TDrawCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, TRect Rect, TGridDrawState State)>;
using TMovedEvent = std::function<void(TObject* Sender, int FromIndex, int ToIndex)>;

class TCustomGrid : public TCustomControl {
    QV_CLASS(TCustomGrid, TCustomControl)
public:
    explicit TCustomGrid(TComponent* AOwner);

    int ColCount() const { return static_cast<int>(FColWidths.size()); }
    void SetColCount(int Value);  // at least 1
    int RowCount() const { return static_cast<int>(FRowHeights.size()); }
    void SetRowCount(int Value);  // at least 1
    int FixedCols() const { return FFixedCols; }
    void SetFixedCols(int Value);  // below ColCount
    int FixedRows() const { return FFixedRows; }
    void SetFixedRows(int Value);  // below RowCount
    // Setting a default size gives every column (row) that size.
    int DefaultColWidth() const { return FDefaultColWidth; }
    void SetDefaultColWidth(int Value);
    int DefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultRowHeight(int Value);
    int ColWidths(int Index) const;  // 0 outside the columns
    void SetColWidths(int Index, int Value);
    int RowHeights(int Index) const;
    void SetRowHeights(int Index, int Value);
    int GridLineWidth() const { return 1; }
    TGridOptions Options() const { return FOptions; }
    void SetOptions(TGridOptions Value) { FOptions = Value; }

    // The current cell. Setting it in code asks SelectCell as well.
    int Col() const { return FCol; }
    void SetCol(int Value) { FocusCell(Value, FRow); }
    int Row() const { return FRow; }
    void SetRow(int Value) { FocusCell(FCol, Value); }

    // A cell's rectangle in client coordinates, grid line excluded; empty outside the grid.
    TRect CellRect(int ACol, int ARow) const;
    // The cell at a client point; -1 for a point outside the cells. A point past the client area maps to
    // the cell laid out there.
    void MouseToCell(int X, int Y, int& ACol, int& ARow) const;

    TSelectCellEvent OnSelectCell;
    TDrawCellEvent OnDrawCell;
    // A row moved: it was at FromIndex and is at ToIndex now; the rows between shifted by one.
    TMovedEvent OnRowMoved;

protected:
    // Whether the cell may become the current one; asks OnSelectCell.
    virtual bool SelectCell(int ACol, int ARow);
    // Draws one cell (the grid line around it is drawn already); the default fills it and calls OnDrawCell.
    virtual void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState);
    // Takes the row at FromIndex out and puts it in at ToIndex with its height; the current row stays on
    // the row it was on. Calls RowMoved.
    void MoveRow(int FromIndex, int ToIndex);
    // After a row moved; the default fires OnRowMoved.
    virtual void RowMoved(int FromIndex, int ToIndex);
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;

private:
    void FocusCell(int ACol, int ARow);
    int ColLeft(int ACol) const;
    int RowTop(int ARow) const;

    std::vector<int> FColWidths;
    std::vector<int> FRowHeights;
    int FFixedCols = 1;
    int FFixedRows = 1;
    int FDefaultColWidth = 64;
    int FDefaultRowHeight = 24;
    int FCol = 1;
    int FRow = 1;
    TGridOptions FOptions;
    int FMovingRow = -1;  // the row pressed while rows may move, until the button is released
};

class TStringGrid : public TCustomGrid {
    QV_CLASS(TStringGrid, TCustomGrid)
public:
    explicit TStringGrid(TComponent* AOwner);

    // "" outside the grid; writes outside it are ignored.
    std::string Cells(int ACol, int ARow) const;
    void SetCells(int ACol, int ARow, const std::string& Value);

protected:
    // Fills the cell and writes its text.
    void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;
    // The texts move with their row.
    void RowMoved(int FromIndex, int ToIndex) override;

private:
    std::vector<std::vector<std::string>> FCells;  // by row, then column
};
