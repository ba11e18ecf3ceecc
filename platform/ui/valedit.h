#pragma once
// TValueListEditor: a two-column grid of keys and values under a title row. A value may offer a
// pick list; a read-only pick list is changed only by choosing from it: a double click on the value
// shows the next item of the list (after the last, the first again). A click selects a row.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls.h"

class TStrings;
class TStringList;

enum TEditStyle { esSimple, esEllipsis, esPickList };

// What a row's value offers.
class TItemProp : public TObject {
    QV_CLASS(TItemProp, TObject)
public:
    TItemProp();
    ~TItemProp() override;
    TStrings* PickList() const;
    TEditStyle EditStyle = esSimple;
    bool ReadOnly = false;

private:
    std::unique_ptr<TStringList> FPickList;
};

class TValueListEditor : public TCustomControl {
    QV_CLASS(TValueListEditor, TCustomControl)
public:
    explicit TValueListEditor(TComponent* AOwner);
    ~TValueListEditor() override;

    // The captions of the key and the value column.
    TStrings* TitleCaptions() const;
    int ColWidths(int Index) const;  // 0 outside the two columns
    void SetColWidths(int Index, int Value);
    int DefaultRowHeight() const { return FDefaultRowHeight; }

    // The title row is row 0; the keys and values start at row 1.
    int RowCount() const { return static_cast<int>(FRows.size()) + 1; }
    // Adds a row at the end (Append) or before the current row; answers its row number.
    int InsertRow(const std::string& KeyName, const std::string& Value, bool Append);
    std::string Keys(int ARow) const;  // "" outside the rows
    // Column 0 is the key, column 1 the value; row 0 the titles. "" outside the grid.
    std::string Cells(int ACol, int ARow) const;
    void SetCells(int ACol, int ARow, const std::string& Value);
    // nullptr outside the rows.
    TItemProp* ItemProps(int ARow) const;

    int Row() const { return FRow; }
    void SetRow(int Value);  // a row below 1 or beyond the last is ignored

    // A cell's rectangle in client coordinates, grid line excluded; empty outside the grid.
    TRect CellRect(int ACol, int ARow) const;
    // The cell at a client point; -1 for a point outside the cells.
    void MouseToCell(int X, int Y, int& ACol, int& ARow) const;

    TNotifyEvent OnValueChange;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    struct TRow {
        std::string Key;
        std::string Value;
        std::unique_ptr<TItemProp> Props;
    };
    std::unique_ptr<TStringList> FTitleCaptions;
    int FColWidths[2] = {150, 150};
    int FDefaultRowHeight = 18;
    std::vector<TRow> FRows;
    int FRow = 1;
};
