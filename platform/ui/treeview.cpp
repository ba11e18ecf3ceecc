#include "platform/ui/treeview.h"

#include <algorithm>
#include <cstdint>

#include "platform/gfx/canvas.h"

// ---------------------------------------------------------------------------------------------
// TTreeNode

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

void TTreeNode::SetExpanded(bool Value) {
    if (Value == FExpanded) return;
    FExpanded = Value;
    FTree->Items()->Changed();
}

void TTreeNode::Expand(bool Recurse) {
    SetExpanded(true);
    if (Recurse) {
        for (auto& c : FChildren) c->Expand(true);
    }
}

namespace {
// The top of a row in 64 bits: many rows of a large font pass the int range.
int64_t RowTop(const TTreeView& Tree, int Row) { return int64_t{Row} * Tree.ItemHeight(); }
}  // namespace

TRect TTreeNode::DisplayRect(bool TextOnly) const {
    const int row = FTree->RowOf(this);
    if (row < 0) return TRect{};
    const int64_t top = RowTop(*FTree, row);
    const TRect line{0, ClampToInt(top), FTree->ClientWidth(), ClampToInt(top + FTree->ItemHeight())};
    if (!TextOnly) return line;
    const int left = (Level() + 1) * TTreeView::Indent;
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
    if (FUpdateCount == 0) FOwner->Invalidate();
}

// ---------------------------------------------------------------------------------------------
// TTreeView

TTreeView::TTreeView(TComponent* AOwner) : TCustomControl(AOwner), FItems(std::make_unique<TTreeNodes>(this)) {
    SetTabStop(true);
    SetColor(clWindow);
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
    Invalidate();
}

int TTreeView::ItemHeight() const { return std::max(16, ScreenTextExtent(Font(), "Hg").cy + 2); }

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
    if (X < 0 || Y < 0 || X >= ClientWidth()) return nullptr;
    const std::vector<TTreeNode*> shown = ShownNodes();
    const size_t row = static_cast<size_t>(Y / ItemHeight());
    return row < shown.size() ? shown[row] : nullptr;
}

void TTreeView::FullExpand() {
    FItems->BeginUpdate();
    for (auto& n : FItems->FRoots) n->Expand(true);
    FItems->EndUpdate();
}

TRect TTreeView::ButtonRect(const TTreeNode* Node, int Row) const {
    const int cx = Node->Level() * Indent + Indent / 2;
    const int cy = ClampToInt(RowTop(*this, Row) + ItemHeight() / 2);
    return TRect{cx - 4, SubCoord(cy, 4), cx + 5, AddCoord(cy, 5)};
}

void TTreeView::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft) {
        if (TTreeNode* node = GetNodeAt(X, Y)) {
            if (node->HasChildren() && ButtonRect(node, RowOf(node)).Contains(TPoint{X, Y})) {
                node->SetExpanded(!node->Expanded());
            } else {
                SetSelected(node);
                if (FAutoExpand) node->Expand(false);
            }
        }
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

bool TTreeView::CustomDrawItem(TTreeNode* Node, TCustomDrawState State, TCustomDrawStage Stage, bool& PaintImages) {
    bool defaultDraw = true;
    if (OnAdvancedCustomDrawItem) OnAdvancedCustomDrawItem(this, Node, State, Stage, PaintImages, defaultDraw);
    return defaultDraw;
}

void TTreeView::DrawDefault(TTreeNode* Node, int Row, TCustomDrawState State) {
    TCanvas* c = Canvas();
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
    for (size_t row = 0; row < shown.size(); ++row) {
        TTreeNode* node = shown[row];
        TCustomDrawState state;
        if (node == FSelected) state.Include(cdsSelected);
        if (node == FSelected && Focused()) state.Include(cdsFocused);
        bool paintImages = true;
        if (CustomDrawItem(node, state, cdPrePaint, paintImages)) DrawDefault(node, static_cast<int>(row), state);
        CustomDrawItem(node, state, cdPostPaint, paintImages);
    }
}

namespace {
const bool TreeviewRegistered = [] {
    RegisterClass(TTreeView::StaticClass());
    return true;
}();
}  // namespace
