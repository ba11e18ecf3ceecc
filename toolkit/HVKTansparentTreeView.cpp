/*
 * Shows a flat list of channels as a folder tree and switches them on and off by mouse.
 * AddItemList copies the caller's items into FItems and builds the nodes; each leaf stores its
 * item's index as node data, and ItemOf leads from a node back to the item. Click and DblClick
 * find the node under the cursor, let SwitchItem apply the limit on active channels, and then
 * report the item's id and new state. Event handlers may call AddItemList, which replaces FItems,
 * so item pointers must not be used after a handler has run. CustomDrawItem paints each leaf's
 * mark from the item's current state.
 */
#include "toolkit/HVKTansparentTreeView.h"

#include <algorithm>
#include <memory>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "toolkit/ToolcrateResources.h"

namespace {

// The image index also tells folders from leaves: ItemOf treats each node with FolderImage as a
// folder, so the two values must stay different.
constexpr int FolderImage = -1;
constexpr int LeafImage = 1;

// A mark before a leaf's name; transparent by its top-left pixel. Null when it cannot be prepared.
std::unique_ptr<TBitmap> LoadMark(const char* Name) {
    auto mark = std::make_unique<TBitmap>();
    if (!LoadBitmapResource(*mark, Name) || mark->Empty()) return nullptr;
    mark->SetTransparent(true);
    mark->SetTransparentColor(mark->Canvas()->Pixels(0, 0));
    return mark;
}

// Loaded once and shared by all trees. A null mark is skipped when drawing, and the leaf then
// shows its text without one.
const std::unique_ptr<TBitmap> ChannelOn = LoadMark("CHANNEL_ON");
const std::unique_ptr<TBitmap> ChannelOff = LoadMark("CHANNEL_OFF");

}  // namespace

THVKTansparentTreeView::THVKTansparentTreeView(TComponent* AOwner) : TTreeView(AOwner) {
    ControlStyle.Include(csOpaque);
    SetAutoExpand(false);
}

THVKTansparentTreeView::~THVKTansparentTreeView() = default;

TTreeNode* THVKTansparentTreeView::GetThisNode(TTreeNode* Parent, const std::string& Text) const {
    TTreeNode* node = Parent ? Parent->Item(0) : Items()->GetFirstNode();
    for (; node; node = node->GetNextSibling()) {
        if (node->Text() == Text) return node;
    }
    return nullptr;
}

int THVKTansparentTreeView::AddItemList(const THVKTreeViewItem* List, int LastIndex) {
    FItems.clear();
    // LastIndex is an index, not a count, hence the + 1: 0 copies one item, and a negative value
    // gives an empty tree.
    if (List && LastIndex >= 0) FItems.assign(List, List + LastIndex + 1);
    FOnCount = CountOn();

    int count = 0;
    Items()->BeginUpdate();
    Items()->Clear();
    std::string path;             // the folder path of the previous item, "AD." say
    TTreeNode* folder = nullptr;  // its node
    for (size_t i = 0; i < FItems.size(); ++i) {
        std::string text = FItems[i].Name;
        // Neighbouring items of the same folder reuse its node without a search. For "AD.Ch1" and
        // "AD.Ch2" the first makes folder AD and leaf Ch1 and leaves path at "AD."; the second
        // starts with that path and only adds leaf Ch2, so count ends at 3.
        if (!path.empty() && text.compare(0, path.size(), path) == 0) {
            text.erase(0, path.size());
        } else {
            path.clear();
            folder = nullptr;
            for (size_t dot; (dot = text.find('.')) != std::string::npos;) {
                const std::string part = text.substr(0, dot);
                path += part + ".";
                // Items of one folder need not be adjacent in the list: a folder made earlier is
                // found here and used again instead of being added twice.
                TTreeNode* node = GetThisNode(folder, part);
                if (!node) {
                    node = Items()->AddChild(folder, part);
                    node->SetImageIndex(FolderImage);
                    ++count;
                }
                folder = node;
                text.erase(0, dot + 1);
            }
        }
        // The data is a position in FItems, so the vector must not be reordered or shortened while
        // these nodes exist.
        TTreeNode* leaf = Items()->AddChildObject(folder, text, static_cast<intptr_t>(i));
        leaf->SetImageIndex(LeafImage);
        ++count;
    }
    Items()->EndUpdate();
    FullExpand();
    return count;
}

int THVKTansparentTreeView::CountOn() const {
    return static_cast<int>(
        std::count_if(FItems.begin(), FItems.end(), [](const THVKTreeViewItem& i) { return i.State == tvisOn; }));
}

// The pointer goes into FItems and is valid until the next AddItemList. An index outside the
// vector gives nullptr, as a folder does.
THVKTreeViewItem* THVKTansparentTreeView::ItemOf(const TTreeNode* Node) {
    if (!Node || Node->ImageIndex() == FolderImage) return nullptr;
    const intptr_t index = Node->Data();
    if (index < 0 || index >= static_cast<intptr_t>(FItems.size())) return nullptr;
    return &FItems[static_cast<size_t>(index)];
}

// Uses the cursor position at the time of the call, since the click methods get no coordinates.
TTreeNode* THVKTansparentTreeView::NodeUnderCursor() const {
    const TPoint p = ScreenToClient(GetCursorPos());
    return GetNodeAt(p.X, p.Y);
}

void THVKTansparentTreeView::SetAll(THVKTreeViewItemStates State) {
    // A handler may hand over a new list: the index is checked on every step.
    for (size_t i = 0; i < FItems.size(); ++i) {
        FItems[i].State = State;
        const int id = FItems[i].Id;
        if (OnItemClick) OnItemClick(this, id, State);
    }
    // Counted after the handlers have run, because one of them may have replaced the items.
    FOnCount = CountOn();
    Invalidate();
}

void THVKTansparentTreeView::SetSelectAllNodes() { SetAll(tvisOn); }

void THVKTansparentTreeView::UnSelectAllNodes() { SetAll(tvisOff); }

int THVKTansparentTreeView::GetAllSelectedNodes(THVKTreeViewItem* List, int LastIndex) const {
    const int on = CountOn();
    // The room is LastIndex + 1 entries: with LastIndex 3, four active items fit and five give -1.
    // A null List is accepted while no item is on, and the answer is then 0.
    if (on > std::max(LastIndex + 1, 0) || (on > 0 && !List)) return -1;
    int n = 0;
    for (const THVKTreeViewItem& item : FItems) {
        if (item.State == tvisOn) List[n++] = item;
    }
    return n;
}

// Counts afresh and also refreshes the number that OnCount reports.
int THVKTansparentTreeView::QuerySeletedNodesCount() {
    FOnCount = CountOn();
    return FOnCount;
}

// An item in state tvisNone does not count as off.
bool THVKTansparentTreeView::QueryAllNodesSelected() const {
    return std::none_of(FItems.begin(), FItems.end(), [](const THVKTreeViewItem& i) { return i.State == tvisOff; });
}

THVKTreeViewItemStates THVKTansparentTreeView::SwitchItem(THVKTreeViewItem* Item, bool RadioRule) {
    // The handler may hand over a new list, so the item is not used once it has run.
    THVKTreeViewItemStates state = Item->State;
    // Switching off is allowed whatever the limit. Switching on needs room: with a limit of 2 and
    // two channels on, the test is 2 >= 3, so the item stays off and OnToMuchChannelsOn fires.
    // With the radio rule and a limit of 1, the other channels go off instead.
    if (state == tvisOn) {
        Item->State = state = tvisOff;
    } else if (RadioRule && FMaximalActiveChannel == 1) {
        for (THVKTreeViewItem& i : FItems) i.State = tvisOff;
        Item->State = state = tvisOn;
    } else if (FMaximalActiveChannel >= FOnCount + 1) {
        Item->State = state = tvisOn;
    } else if (OnToMuchChannelsOn) {
        OnToMuchChannelsOn(this);
    }
    FOnCount = CountOn();
    Invalidate();
    return state;
}

void THVKTansparentTreeView::Click() {
    TTreeView::Click();
    TTreeNode* node = NodeUnderCursor();
    if (!node) return;
    SetSelected(node);
    THVKTreeViewItem* item = ItemOf(node);
    if (!item) {
        if (OnItemClick) OnItemClick(this, -1, tvisNone);
        return;
    }
    // The id is taken first, because SwitchItem can fire a handler that replaces FItems and leaves
    // item dangling.
    const int id = item->Id;
    const THVKTreeViewItemStates state = SwitchItem(item, true);
    if (OnItemClick) OnItemClick(this, id, state);
    if (OnAllNotesSelected && QueryAllNodesSelected()) OnAllNotesSelected(this);
}

void THVKTansparentTreeView::DblClick() {
    TTreeView::DblClick();
    TTreeNode* node = NodeUnderCursor();
    if (!node || node != Selected()) return;
    THVKTreeViewItem* item = ItemOf(node);
    if (!item) {
        if (OnItemDblClick) OnItemDblClick(this, -1, tvisNone);
        return;
    }
    const int id = item->Id;
    // Without the radio rule, a limit of 1 works like any other: if another channel is on, the
    // double click reports too many channels instead of moving the mark.
    const THVKTreeViewItemStates state = SwitchItem(item, false);
    if (OnItemDblClick) OnItemDblClick(this, id, state);
}

bool THVKTansparentTreeView::CustomDrawItem(TTreeNode* Node, TCustomDrawState State, TCustomDrawStage Stage,
                                            bool& PaintImages) {
    const bool defaultDraw = TTreeView::CustomDrawItem(Node, State, Stage, PaintImages);
    // The base class has drawn the leaf by this stage. Its label is painted over with the
    // background colour, and the mark and the text, moved 16 pixels right to make room, are drawn
    // in its place.
    if (Stage != cdPostPaint) return defaultDraw;
    const THVKTreeViewItem* item = ItemOf(Node);
    if (!item) return defaultDraw;
    TCanvas* c = Canvas();
    const TRect r = Node->DisplayRect(true);
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(r);
    // Any state other than tvisOn gets the off mark.
    if (TBitmap* mark = item->State == tvisOn ? ChannelOn.get() : ChannelOff.get()) c->Draw(r.Left, r.Top + 2, mark);
    c->Font()->Assign(Font());
    c->SetBkMode(bkTransparent);
    c->TextOut(r.Left + 16, r.Top + 2, Node->Text());
    return defaultDraw;
}

namespace {
const bool HVKTansparentTreeViewRegistered = [] {
    RegisterClass(THVKTansparentTreeView::StaticClass());
    return true;
}();
}  // namespace
