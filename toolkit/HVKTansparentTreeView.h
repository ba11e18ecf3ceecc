#pragma once
// The read-only channel chooser of the property pages: channel names are dotted paths, shown as
// folders with one leaf per channel, and each leaf carries an on/off mark. A click switches a
// channel, within the number that may be on at once; 1 makes the tree behave like radio buttons.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/treeview.h"

enum THVKTreeViewItemStates : uint8_t { tvisOff, tvisOn, tvisNone };

// One channel: the dotted path, its state, and an id of the caller's choice passed back in events.
// Callers hand over a contiguous array of them with the index of its last element.
struct THVKTreeViewItem {
    std::string Name;
    THVKTreeViewItemStates State = tvisOff;
    int32_t Id = 0;
};

// Index: the item's id (-1 for a folder), State its state after the click (tvisNone for a folder).
using TItemClickEvent = std::function<void(TObject* Sender, int Index, THVKTreeViewItemStates State)>;

class THVKTansparentTreeView : public TTreeView {
    QV_CLASS(THVKTansparentTreeView, TTreeView)
public:
    explicit THVKTansparentTreeView(TComponent* AOwner);
    ~THVKTansparentTreeView() override;

    // Copies List[0 .. LastIndex], builds the folders and leaves, expands them all and answers the
    // number of nodes made.
    int AddItemList(const THVKTreeViewItem* List, int LastIndex);
    int MaximalActiveChannel() const { return FMaximalActiveChannel; }
    void SetMaximalActiveChannel(int Value) { FMaximalActiveChannel = Value; }
    // Every item on (whatever MaximalActiveChannel says), or every item off; OnItemClick for each.
    void SetSelectAllNodes();
    void UnSelectAllNodes();
    // Copies the items that are on into List[0 .. LastIndex] and answers their number; -1, without
    // copying, when they do not fit.
    int GetAllSelectedNodes(THVKTreeViewItem* List, int LastIndex) const;
    int QuerySeletedNodesCount();
    // No item is off (true for none).
    bool QueryAllNodesSelected() const;
    // The child of Parent (a top-level node for none) with exactly this text, or nullptr.
    TTreeNode* GetThisNode(TTreeNode* Parent, const std::string& Text) const;

    // The tree's copy of the items, in the caller's order.
    const std::vector<THVKTreeViewItem>& ItemList() const { return FItems; }
    int OnCount() const { return FOnCount; }

    TItemClickEvent OnItemClick;
    TItemClickEvent OnItemDblClick;
    TNotifyEvent OnToMuchChannelsOn;
    TNotifyEvent OnAllNotesSelected;

protected:
    void Click() override;
    void DblClick() override;
    bool CustomDrawItem(TTreeNode* Node, TCustomDrawState State, TCustomDrawStage Stage, bool& PaintImages) override;

private:
    // The item a leaf stands for, or nullptr for a folder.
    THVKTreeViewItem* ItemOf(const TTreeNode* Node);
    TTreeNode* NodeUnderCursor() const;
    // A click's or double click's switch of a leaf's item, within MaximalActiveChannel (the radio
    // rule for a click only); answers the item's state afterwards.
    THVKTreeViewItemStates SwitchItem(THVKTreeViewItem* Item, bool RadioRule);
    int CountOn() const;
    void SetAll(THVKTreeViewItemStates State);

    int FMaximalActiveChannel = 0;
    std::vector<THVKTreeViewItem> FItems;
    int FOnCount = 0;
};

PUBLISHED(THVKTansparentTreeView, TTreeView,
    PROPERTY("MaximalActiveChannel", &THVKTansparentTreeView::MaximalActiveChannel,
             &THVKTansparentTreeView::SetMaximalActiveChannel));
