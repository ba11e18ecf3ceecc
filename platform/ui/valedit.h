#pragma once
// TValueListEditor: a string grid of keys and values under a title row; the keys are fixed cells,
// so a click selects a row's value. A value may offer a pick list; a read-only pick list is changed
// only by choosing from it: a double click on the value shows the next item of the list (after the
// last, the first again).
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/grids.h"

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

class TValueListEditor : public TStringGrid {
    QV_CLASS(TValueListEditor, TStringGrid)
public:
    explicit TValueListEditor(TComponent* AOwner);
    ~TValueListEditor() override;

    // The captions of the key and the value column, in the title row.
    void SetTitleCaptions(const std::string& Key, const std::string& Value);
    // Adds a row at the end (Append) or before the current row; answers its row number. The rows of
    // keys and values start at 1.
    int InsertRow(const std::string& KeyName, const std::string& Value, bool Append);
    std::string Keys(int ARow) const { return Cells(0, ARow); }
    // nullptr outside the rows of keys and values.
    TItemProp* ItemProps(int ARow) const;

protected:
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    // A current value that offers a pick list shows the list's button.
    void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;

private:
    std::vector<std::unique_ptr<TItemProp>> FItemProps;  // one per row of keys and values
};
