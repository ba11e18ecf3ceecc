#pragma once
// TListView in report style: columns with a header, one row per item (its caption in the first
// column, its sub items in the following ones), optional check boxes, one selected item and in-place
// editing of captions. A left button down selects the item of its row; on the row's check box it
// toggles the check mark.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls.h"

class TListView;
class TStringList;
class TStrings;

class TListItem {
public:
    TListItem(const TListItem&) = delete;
    TListItem& operator=(const TListItem&) = delete;
    ~TListItem();

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    TStrings* SubItems() const;
    bool Checked() const { return FChecked; }
    // A change tells the view's OnChange (ctState).
    void SetChecked(bool Value);
    bool Selected() const;
    void SetSelected(bool Value);
    int Index() const;
    TListView* ListView() const { return FView; }
    // The item's row in client coordinates (empty when it is scrolled out).
    TRect DisplayRect() const;
    // The check box of the row.
    TRect CheckBoxRect() const;
    intptr_t Data = 0;

private:
    friend class TListItems;
    explicit TListItem(TListView* View);
    TListView* FView;
    std::string FCaption;
    std::unique_ptr<TStringList> FSubItems;
    bool FChecked = false;
};

class TListItems {
public:
    explicit TListItems(TListView* Owner) : FOwner(Owner) {}
    TListItems(const TListItems&) = delete;
    TListItems& operator=(const TListItems&) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    TListItem* Item(int Index) const;  // nullptr outside the range
    TListItem* Add();
    void Delete(int Index);
    void Clear();

private:
    friend class TListItem;
    friend class TListView;
    TListView* FOwner;
    std::vector<std::unique_ptr<TListItem>> FItems;
};

struct TListColumn {
    std::string Caption;
    int Width = 50;
};

enum TItemChange { ctText, ctImage, ctState };
using TLVChangeEvent = std::function<void(TObject* Sender, TListItem* Item, TItemChange Change)>;
using TLVEditingEvent = std::function<void(TObject* Sender, TListItem* Item, bool& AllowEdit)>;
using TLVEditedEvent = std::function<void(TObject* Sender, TListItem* Item, std::string& S)>;

class TListView : public TCustomControl {
    QV_CLASS(TListView, TCustomControl)
public:
    explicit TListView(TComponent* AOwner);
    ~TListView() override;

    std::vector<TListColumn>& Columns() { return FColumns; }
    TListColumn* Column(int Index);  // nullptr outside the range
    TListItems* Items() const { return FItems.get(); }
    bool Checkboxes() const { return FCheckboxes; }
    void SetCheckboxes(bool Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    TListItem* Selected() const { return FSelected; }
    void SetSelected(TListItem* Item);
    // The item on the row at a client point, or nullptr.
    TListItem* GetItemAt(int X, int Y) const;
    int RowHeight() const;
    // A user's in-place edit of an item's caption: refused when read-only or by OnEditing; OnEdited
    // may change the text before it is stored. True when the caption was stored.
    bool EditCaption(TListItem* Item, const std::string& Text);

    TLVChangeEvent OnChange;
    TLVEditingEvent OnEditing;
    TLVEditedEvent OnEdited;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    friend class TListItem;
    friend class TListItems;
    void ItemRemoved(TListItem* Item);
    void Changed(TListItem* Item, TItemChange Change);

    std::vector<TListColumn> FColumns;
    std::unique_ptr<TListItems> FItems;
    TListItem* FSelected = nullptr;
    bool FCheckboxes = false;
    bool FReadOnly = false;
};
