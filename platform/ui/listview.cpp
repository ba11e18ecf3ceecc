/*
 * Implements a report-style list in which painting and hit testing share one geometry: RowHeight
 * gives the header its height and puts row i at (i + 1) times that height. Items hold a pointer
 * back to the view and hand it their changes; Changed then repaints and calls OnChange. The
 * selection lives in the view alone, so an item compares itself with FSelected, and removal must
 * drop that pointer before the item is freed.
 */
#include "platform/ui/listview.h"

#include <algorithm>

#include "platform/core/classes.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/graphics.h"
#include "platform/ui/stdctrls.h"

namespace {
constexpr int CheckSize = 13;
constexpr int CellGap = 4;
}  // namespace

// TListItem

TListItem::TListItem(TListView* View) : FView(View), FSubItems(std::make_unique<TStringList>()) {}

// Defined here because the header only forward-declares TStringList, and the unique_ptr needs the
// complete type to delete it.
TListItem::~TListItem() = default;

void TListItem::SetCaption(const std::string& Value) {
    if (Value == FCaption) return;
    FCaption = Value;
    FView->Changed(this, ctText);
}

TStrings* TListItem::SubItems() const { return FSubItems.get(); }

void TListItem::SetChecked(bool Value) {
    if (Value == FChecked) return;
    FChecked = Value;
    FView->Changed(this, ctState);
}

bool TListItem::Selected() const { return FView->Selected() == this; }

void TListItem::SetSelected(bool Value) {
    if (Value) FView->SetSelected(this);
    else if (Selected()) FView->SetSelected(nullptr);
}

int TListItem::Index() const {
    const auto& items = FView->Items()->FItems;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].get() == this) return static_cast<int>(i);
    }
    return -1;
}

TRect TListItem::DisplayRect() const {
    const int h = FView->RowHeight();
    // The extra h skips the header: with a row height of 20, item 2 starts at 20 + 2 * 20 = 60.
    const int top = h + Index() * h;
    if (top >= FView->ClientHeight()) return TRect{};
    return TRect{0, top, FView->ClientWidth(), top + h};
}

TRect TListItem::CheckBoxRect() const {
    const TRect row = DisplayRect();
    if (row.IsEmpty()) return row;
    return Bounds(2, row.Top + (row.Height() - CheckSize) / 2, CheckSize, CheckSize);
}

// TListItems

TListItem* TListItems::Item(int Index) const {
    if (Index < 0 || Index >= Count()) return nullptr;
    return FItems[Index].get();
}

TListItem* TListItems::Add() {
    // The vector holds pointers, so a returned item keeps its address when the vector grows.
    FItems.push_back(std::unique_ptr<TListItem>(new TListItem(FOwner)));
    FOwner->Invalidate();
    return FItems.back().get();
}

void TListItems::Delete(int Index) {
    if (Index < 0 || Index >= Count()) return;
    // Before the erase, while the pointer still names a live item: FSelected would otherwise be
    // left pointing at freed memory.
    FOwner->ItemRemoved(FItems[Index].get());
    FItems.erase(FItems.begin() + Index);
    FOwner->Invalidate();
}

void TListItems::Clear() {
    // nullptr stands for all items and clears the selection; no OnChange is called for it.
    FOwner->ItemRemoved(nullptr);
    FItems.clear();
    FOwner->Invalidate();
}

// TListView

TListView::TListView(TComponent* AOwner) : TCustomControl(AOwner), FItems(std::make_unique<TListItems>(this)) {
    SetBounds(0, 0, 250, 150);
    SetColor(clWindow);
    SetTabStop(true);
}

// The handler goes first, so tearing down the items cannot call out to it, and the items go while
// the view's other members still exist.
TListView::~TListView() {
    OnChange = nullptr;
    FSelected = nullptr;
    FItems.reset();
}

TListColumn* TListView::Column(int Index) {
    if (Index < 0 || Index >= static_cast<int>(FColumns.size())) return nullptr;
    return &FColumns[Index];
}

void TListView::SetCheckboxes(bool Value) {
    if (Value == FCheckboxes) return;
    FCheckboxes = Value;
    Invalidate();
}

// FSelected is already the new item when OnChange runs, first for the item that lost the
// selection, then for the one that gained it. Selecting nullptr reports only the loss.
void TListView::SetSelected(TListItem* Item) {
    if (Item == FSelected) return;
    TListItem* previous = FSelected;
    FSelected = Item;
    Invalidate();
    if (previous) Changed(previous, ctState);
    if (Item) Changed(Item, ctState);
}

TListItem* TListView::GetItemAt(int X, int Y) const {
    const int h = RowHeight();
    // The header must be ruled out here: at height 20, Y = 10 gives (10 - 20) / 20, which
    // truncates to 0 and would hit the first item. Y = 45 gives 25 / 20 = 1, the second item.
    if (X < 0 || X >= ClientWidth() || Y < h) return nullptr;
    return FItems->Item((Y - h) / h);
}

// At least the check box plus one pixel above and below, whatever the font, and whether or not the
// boxes are shown.
int TListView::RowHeight() const { return std::max(ScreenTextExtent(Font(), "Wg").cy + 4, CheckSize + 2); }

bool TListView::EditCaption(TListItem* Item, const std::string& Text) {
    if (!Item || FReadOnly) return false;
    bool allow = true;
    if (OnEditing) OnEditing(this, Item, allow);
    if (!allow) return false;
    std::string s = Text;
    if (OnEdited) OnEdited(this, Item, s);
    Item->SetCaption(s);
    return true;
}

void TListView::ItemRemoved(TListItem* Item) {
    if (!Item || Item == FSelected) FSelected = nullptr;
}

void TListView::Changed(TListItem* Item, TItemChange Change) {
    Invalidate();
    if (OnChange && FItems) OnChange(this, Item, Change);
}

void TListView::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft) {
        if (TListItem* item = GetItemAt(X, Y)) {
            // Selection comes before the check box, so a press on the box of an unselected row
            // reports the selection first and then the toggle.
            SetSelected(item);
            if (FCheckboxes && item->CheckBoxRect().Contains(TPoint{X, Y})) item->SetChecked(!item->Checked());
        }
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TListView::Paint() {
    TCanvas* c = Canvas();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(ClientRect());
    c->Font()->Assign(Font());
    c->SetBkMode(bkTransparent);
    const int h = RowHeight();
    int x = 0;
    for (const TListColumn& col : FColumns) {
        const TRect cell{x, 0, x + col.Width, h};
        c->Brush()->SetColor(clBtnFace);
        c->FillRect(cell);
        TRect edge = cell;
        Frame3D(c, edge, clBtnHighlight, clBtnShadow, 1);
        DrawControlText(c, col.Caption, TRect{cell.Left + CellGap, 0, cell.Right, h}, taLeftJustify, tlCenter, false,
                        Enabled());
        x += col.Width;
    }
    for (int i = 0; i < FItems->Count(); ++i) {
        TListItem* item = FItems->Item(i);
        const TRect row = item->DisplayRect();
        if (row.IsEmpty()) break;
        const bool selected = item == FSelected;
        if (selected) {
            c->Brush()->SetColor(clHighlight);
            c->FillRect(row);
        }
        c->Font()->SetColor(selected ? clHighlightText : Font()->Color());
        int left = 0;
        // Without columns a single pass still runs and the caption gets the full client width.
        for (size_t k = 0; k < std::max<size_t>(FColumns.size(), 1); ++k) {
            const int width = FColumns.empty() ? ClientWidth() : FColumns[k].Width;
            int textLeft = left + CellGap;
            if (k == 0 && FCheckboxes) {
                TRect box = item->CheckBoxRect();
                c->Brush()->SetColor(clWindow);
                c->FillRect(box);
                Frame3D(c, box, clBtnShadow, clBtnHighlight, 1);
                if (item->Checked()) {
                    c->Pen()->SetColor(clWindowText);
                    for (int d = 0; d < 3; ++d) {
                        c->MoveTo(box.Left + 2, box.Top + 4 + d);
                        c->LineTo(box.Left + 4, box.Top + 6 + d);
                        c->LineTo(box.Left + 9, box.Top + 1 + d);
                    }
                }
                // Puts the text past the box: 13 + 2 * 4 = 21, while the box ends at 2 + 13 = 15.
                textLeft = CheckSize + 2 * CellGap;
            }
            // Column k shows sub item k - 1; an item with fewer sub items leaves the cell blank.
            const std::string text = k == 0 ? item->Caption()
                                     : static_cast<int>(k) - 1 < item->SubItems()->Count()
                                         ? item->SubItems()->Strings(static_cast<int>(k) - 1)
                                         : std::string();
            if (width > 0)
                DrawControlText(c, text, TRect{textLeft, row.Top, left + width, row.Bottom}, taLeftJustify, tlCenter,
                                false, Enabled());
            left += width;
        }
    }
}
