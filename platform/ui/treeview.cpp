#include "platform/ui/treeview.h"

#include <algorithm>
#include <cstdint>

#include "platform/gfx/canvas.h"
#include "platform/ui/imglist.h"
#include "platform/ui/stdctrls.h"

// ---------------------------------------------------------------------------------------------
// TTreeNode

namespace {
// Whether Node lies below Ancestor, at any depth.
bool IsBelow(const TTreeNode* Node, const TTreeNode* Ancestor) {
    for (const TTreeNode* p = Node->Parent(); p; p = p->Parent()) {
        if (p == Ancestor) return true;
    }
    return false;
}
}  // namespace

TTreeNode::~TTreeNode() {
    if (FTree) FTree->NodeRemoved(this);
}

TTreeNode* TTreeNode::Item(int Index) const {
    if (Index < 0 || Index >= Count()) return nullptr;
    return FChildren[static_cast<size_t>(Index)].get();
}

std::vector<std::unique_ptr<TTreeNode>>& TTreeNode::Siblings() const {
    return FParent ? FParent->FChildren : FTree->Items()->FRoots;
}

int TTreeNode::Index() const {
    const auto& siblings = Siblings();
    for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this) return static_cast<int>(i);
    }
    return -1;
}

int TTreeNode::Level() const {
    int level = 0;
    for (const TTreeNode* p = FParent; p; p = p->FParent) ++level;
    return level;
}

TTreeNode* TTreeNode::GetNextSibling() const {
    const auto& siblings = Siblings();
    const size_t next = static_cast<size_t>(Index() + 1);
    return next < siblings.size() ? siblings[next].get() : nullptr;
}

void TTreeNode::SetImageIndex(int Value) {
    if (Value == FImageIndex) return;
    FImageIndex = Value;
    FTree->Invalidate();
}

void TTreeNode::SetStateIndex(int Value) {
    if (Value == FStateIndex) return;
    FStateIndex = Value;
    FTree->Invalidate();
}

void TTreeNode::SetExpanded(bool Value) {
    if (Value == FExpanded) return;
    FExpanded = Value;
    FTree->Items()->Changed();
    // A node that closes over the selection takes it: the selected row goes out of sight, and the keys
    // would move on from no row.
    if (!Value && FTree->FSelected && IsBelow(FTree->FSelected, this)) FTree->SetSelected(this);
}

void TTreeNode::Expand(bool Recurse) {
    SetExpanded(true);
    if (Recurse) {
        for (auto& c : FChildren) c->Expand(true);
    }
}

TRect TTreeNode::DisplayRect(bool TextOnly) const {
    const int row = FTree->RowOf(this);
    if (row < 0) return TRect{};
    const int64_t top = FTree->RowTop(row);
    const TRect line{0, ClampToInt(top), FTree->RowWidth(), ClampToInt(top + FTree->ItemHeight())};
    if (!TextOnly) return line;
    const int left = FTree->TextLeft(this);
    return TRect{left, line.Top, AddCoord(left, ScreenTextExtent(FTree->Font(), FText).cx + 4), line.Bottom};
}

// ---------------------------------------------------------------------------------------------
// TTreeNodes

namespace {
// Visits the nodes in display order (a parent before its children); with ShownOnly only the children
// of expanded nodes.
template <class F>
void EachNode(const std::vector<std::unique_ptr<TTreeNode>>& roots, bool shownOnly, const F& f) {
    std::vector<TTreeNode*> stack;
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        TTreeNode* n = stack.back();
        stack.pop_back();
        f(n);
        if (shownOnly && !n->Expanded()) continue;
        for (int k = n->Count() - 1; k >= 0; --k) stack.push_back(n->Item(k));
    }
}
}  // namespace

int TTreeNodes::Count() const {
    int n = 0;
    EachNode(FRoots, false, [&n](TTreeNode*) { ++n; });
    return n;
}

TTreeNode* TTreeNodes::Item(int Index) const {
    TTreeNode* found = nullptr;
    int i = 0;
    EachNode(FRoots, false, [&](TTreeNode* n) {
        if (i++ == Index) found = n;
    });
    return found;
}

TTreeNode* TTreeNodes::GetFirstNode() const { return FRoots.empty() ? nullptr : FRoots.front().get(); }

TTreeNode* TTreeNodes::AddChild(TTreeNode* Parent, const std::string& Text) {
    auto node = std::unique_ptr<TTreeNode>(new TTreeNode(FOwner, Parent));
    node->FText = Text;
    TTreeNode* result = node.get();
    (Parent ? Parent->FChildren : FRoots).push_back(std::move(node));
    Changed();
    return result;
}

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* Parent, const std::string& Text, intptr_t Data) {
    TTreeNode* node = AddChild(Parent, Text);
    node->FData = Data;
    return node;
}

void TTreeNodes::Clear() {
    FRoots.clear();
    Changed();
}

void TTreeNodes::BeginUpdate() { ++FUpdateCount; }

void TTreeNodes::EndUpdate() {
    if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

void TTreeNodes::Changed() {
    if (FUpdateCount == 0) FOwner->RowsChanged();
}

// ---------------------------------------------------------------------------------------------
// TTreeView

TTreeView::TTreeView(TComponent* AOwner) : TCustomControl(AOwner), FItems(std::make_unique<TTreeNodes>(this)) {
    SetTabStop(true);
    SetColor(clWindow);
    FScrollBar = new TScrollBar(this);
    FScrollBar->SetSubComponent(true);
    FScrollBar->SetKind(sbVertical);
    FScrollBar->SetTabStop(false);
    FScrollBar->SetVisible(false);
    FScrollBar->SetParent(this);
    FScrollBar->SetAlign(alRight);
    FScrollBar->OnChange = [this](TObject*) { SetTopRow(FScrollBar->Position()); };
    SetBounds(Left(), Top(), 121, 97);
}

TTreeView::~TTreeView() {
    FSelected = nullptr;
    FItems.reset();
}

void TTreeView::NodeRemoved(TTreeNode* Node) {
    if (FSelected == Node) FSelected = nullptr;
}

void TTreeView::SetSelected(TTreeNode* Node) {
    if (Node && Node->FTree != this) return;
    if (Node == FSelected) return;
    FSelected = Node;
    if (Node) ScrollIntoView(RowOf(Node));
    Invalidate();
}

int TTreeView::ItemHeight() const {
    if (FItemHeight > 0) return FItemHeight;
    int h = std::max(16, ScreenTextExtent(Font(), "Hg").cy + 2);
    if (FImages) h = std::max(h, FImages->Height());
    if (FStateImages) h = std::max(h, FStateImages->Height());
    return h;
}

void TTreeView::SetItemHeight(int Value) {
    FItemHeight = std::clamp(Value, 0, MaxControlCoord);
    RowsChanged();
}

void TTreeView::SetImageList(TImageList*& List, TImageList* Value) {
    if (Value == List) return;
    if (List) List->RemoveFreeNotification(this);
    List = Value;
    if (List) List->FreeNotification(this);
    RowsChanged();
}

void TTreeView::SetImages(TImageList* Value) { SetImageList(FImages, Value); }

void TTreeView::SetStateImages(TImageList* Value) { SetImageList(FStateImages, Value); }

void TTreeView::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FImages) FImages = nullptr;
    if (AComponent == FStateImages) FStateImages = nullptr;
    if (AComponent == FScrollBar) FScrollBar = nullptr;
}

// Rows are counted in 64 bits: many rows of a large font pass the int range.
int64_t TTreeView::RowTop(int Row) const { return (int64_t{Row} - FTopRow) * ItemHeight(); }

int TTreeView::RowWidth() const {
    const bool bar = FScrollBar && FScrollBar->Visible();
    return std::max(0, ClientWidth() - (bar ? FScrollBar->Width() : 0));
}

int TTreeView::FullRows() const { return std::max(1, ClientHeight() / ItemHeight()); }

int TTreeView::LastTopRow(int Shown) const { return std::max(0, Shown - FullRows()); }

void TTreeView::RowsChanged() {
    const int shown = static_cast<int>(ShownNodes().size());
    const int last = LastTopRow(shown);
    FTopRow = std::clamp(FTopRow, 0, last);
    if (FScrollBar) {
        FScrollBar->SetVisible(last > 0);
        FScrollBar->SmallChange = 1;
        FScrollBar->LargeChange = FullRows();
        FScrollBar->PageSize = FullRows();
        FScrollBar->SetParams(FTopRow, 0, last);
    }
    Invalidate();
}

void TTreeView::SetTopRow(int Row) {
    Row = std::clamp(Row, 0, LastTopRow(static_cast<int>(ShownNodes().size())));
    if (Row == FTopRow) return;
    FTopRow = Row;
    if (FScrollBar) FScrollBar->SetPosition(Row);
    Invalidate();
}

void TTreeView::ScrollIntoView(int Row) {
    if (Row < 0) return;
    if (Row < FTopRow) {
        SetTopRow(Row);
    } else if (Row >= FTopRow + FullRows()) {
        SetTopRow(Row - FullRows() + 1);
    }
}

TTreeNode* TTreeView::TopItem() const {
    const std::vector<TTreeNode*> shown = ShownNodes();
    return static_cast<size_t>(FTopRow) < shown.size() ? shown[static_cast<size_t>(FTopRow)] : nullptr;
}

void TTreeView::Resize() {
    TCustomControl::Resize();
    RowsChanged();
}

void TTreeView::FontChanged() {
    TCustomControl::FontChanged();
    RowsChanged();
}

int TTreeView::StateImageLeft(const TTreeNode* Node) const { return (Node->Level() + 1) * Indent; }

int TTreeView::ImageLeft(const TTreeNode* Node) const {
    const bool state = FStateImages && Node->StateIndex() >= 0;
    return StateImageLeft(Node) + (state ? FStateImages->Width() : 0);
}

int TTreeView::TextLeft(const TTreeNode* Node) const { return ImageLeft(Node) + (FImages ? FImages->Width() : 0); }

std::vector<TTreeNode*> TTreeView::ShownNodes() const {
    std::vector<TTreeNode*> shown;
    EachNode(FItems->FRoots, true, [&shown](TTreeNode* n) { shown.push_back(n); });
    return shown;
}

int TTreeView::RowOf(const TTreeNode* Node) const {
    const std::vector<TTreeNode*> shown = ShownNodes();
    const auto it = std::find(shown.begin(), shown.end(), Node);
    return it == shown.end() ? -1 : static_cast<int>(it - shown.begin());
}

TTreeNode* TTreeView::GetNodeAt(int X, int Y) const {
    if (X < 0 || Y < 0 || X >= RowWidth()) return nullptr;
    const std::vector<TTreeNode*> shown = ShownNodes();
    const size_t row = static_cast<size_t>(FTopRow) + static_cast<size_t>(Y / ItemHeight());
    return row < shown.size() ? shown[row] : nullptr;
}

void TTreeView::FullExpand() {
    FItems->BeginUpdate();
    for (auto& n : FItems->FRoots) n->Expand(true);
    FItems->EndUpdate();
}

TRect TTreeView::ButtonRect(const TTreeNode* Node, int Row) const {
    const int cx = Node->Level() * Indent + Indent / 2;
    const int cy = ClampToInt(RowTop(Row) + ItemHeight() / 2);
    return TRect{cx - 4, SubCoord(cy, 4), cx + 5, AddCoord(cy, 5)};
}

void TTreeView::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft) {
        if (CanFocus()) SetFocus();
        if (TTreeNode* node = GetNodeAt(X, Y)) {
            if (node->HasChildren() && ButtonRect(node, RowOf(node)).Contains(TPoint{X, Y})) {
                node->SetExpanded(!node->Expanded());
            } else {
                SelectByUser(node);
            }
        }
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TTreeView::SelectByUser(TTreeNode* Node) {
    SetSelected(Node);
    if (FAutoExpand) Node->Expand(false);
}

bool TTreeView::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
    if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
    if (LastTopRow(static_cast<int>(ShownNodes().size())) == 0) return false;
    // Three rows a notch of 120; a finer wheel's step moves its share of them, rounded towards none.
    const int64_t rows = -int64_t{WheelDelta} * 3 / 120;
    SetTopRow(ClampToInt(int64_t{FTopRow} + rows));
    return true;
}

void TTreeView::KeyDown(uint16_t& Key, TShiftState Shift) {
    TCustomControl::KeyDown(Key, Shift);
    const std::vector<TTreeNode*> shown = ShownNodes();
    if (shown.empty()) return;
    const int last = static_cast<int>(shown.size()) - 1;
    const int row = FSelected ? RowOf(FSelected) : -1;
    const int page = std::max(1, FullRows() - 1);
    int to = row;
    switch (Key) {
        case VK_UP: to = row < 0 ? 0 : row - 1; break;
        case VK_DOWN: to = row + 1; break;
        case VK_PRIOR: to = row - page; break;
        case VK_NEXT: to = row < 0 ? page : row + page; break;
        case VK_HOME: to = 0; break;
        case VK_END: to = last; break;
        case VK_LEFT:
            if (FSelected && FSelected->Expanded() && FSelected->HasChildren()) {
                FSelected->SetExpanded(false);
            } else if (FSelected && FSelected->Parent()) {
                to = RowOf(FSelected->Parent());
            }
            break;
        case VK_RIGHT:
            if (FSelected && FSelected->HasChildren()) {
                if (!FSelected->Expanded()) FSelected->SetExpanded(true);
                else to = row + 1;
            }
            break;
        default: return;
    }
    Key = 0;
    if (to == row) return;
    to = std::clamp(to, 0, last);
    if (to != row) SelectByUser(shown[static_cast<size_t>(to)]);
}

bool TTreeView::CustomDrawItem(TTreeNode* Node, TCustomDrawState State, TCustomDrawStage Stage, bool& PaintImages) {
    bool defaultDraw = true;
    if (OnAdvancedCustomDrawItem) OnAdvancedCustomDrawItem(this, Node, State, Stage, PaintImages, defaultDraw);
    return defaultDraw;
}

void TTreeView::DrawDefault(TTreeNode* Node, int Row, TCustomDrawState State, bool PaintImages) {
    TCanvas* c = Canvas();
    const int top = ClampToInt(RowTop(Row));
    if (PaintImages && FStateImages && Node->StateIndex() >= 0)
        FStateImages->Draw(c, StateImageLeft(Node), top + (ItemHeight() - FStateImages->Height()) / 2, Node->StateIndex());
    if (PaintImages && FImages)
        FImages->Draw(c, ImageLeft(Node), top + (ItemHeight() - FImages->Height()) / 2, Node->ImageIndex());
    if (Node->HasChildren()) {
        const TRect b = ButtonRect(Node, Row);
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(clWindow);
        c->Pen()->SetColor(clGray);
        c->Rectangle(b.Left, b.Top, b.Right, b.Bottom);
        c->Pen()->SetColor(clWindowText);
        const int cx = (b.Left + b.Right) / 2;
        const int cy = ClampToInt((int64_t{b.Top} + b.Bottom) / 2);
        c->MoveTo(b.Left + 2, cy);
        c->LineTo(b.Right - 2, cy);
        if (!Node->Expanded()) {
            c->MoveTo(cx, b.Top + 2);
            c->LineTo(cx, b.Bottom - 2);
        }
    }
    const TRect text = Node->DisplayRect(true);
    c->Font()->Assign(Font());
    if (State.Contains(cdsSelected)) {
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(clHighlight);
        c->FillRect(text);
        c->Font()->SetColor(clHighlightText);
    }
    c->SetBkMode(bkTransparent);
    c->TextOut(text.Left + 2, text.Top + (text.Height() - c->TextHeight(Node->Text())) / 2, Node->Text());
}

void TTreeView::Paint() {
    TCanvas* c = Canvas();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(ClientRect());
    const std::vector<TTreeNode*> shown = ShownNodes();
    const size_t end = std::min(shown.size(), static_cast<size_t>(FTopRow) + static_cast<size_t>(FullRows()) + 1);
    for (size_t row = static_cast<size_t>(FTopRow); row < end; ++row) {
        TTreeNode* node = shown[row];
        TCustomDrawState state;
        if (node == FSelected) state.Include(cdsSelected);
        if (node == FSelected && Focused()) state.Include(cdsFocused);
        bool paintImages = true;
        if (CustomDrawItem(node, state, cdPrePaint, paintImages))
            DrawDefault(node, static_cast<int>(row), state, paintImages);
        CustomDrawItem(node, state, cdPostPaint, paintImages);
    }
}

namespace {
const bool TreeviewRegistered = [] {
    RegisterClass(TTreeView::StaticClass());
    return true;
}();
}  // namespace
