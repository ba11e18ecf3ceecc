#pragma once
// TTreeView with its TTreeNodes: a hierarchy of text nodes, one row each, children indented under
// their parent and shown while it is expanded. A left button down selects the node of its row, or
// opens and closes it on its button. Nodes are not edited. Each node is drawn through CustomDrawItem: before the default
// drawing (which a handler may skip) and after it. The default drawing puts the node's state image and
// image (from StateImages and Images) between its button and its text.
// A tree with more rows than fit scrolls: a vertical scroll bar shows at its right side, the mouse wheel
// moves three rows a notch, and the keys that move the selection (arrows, page keys, Home, End) scroll
// the selected node into view.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls.h"

class TImageList;
class TScrollBar;
class TTreeView;
class TTreeNodes;

class TTreeNode {
public:
    TTreeNode(const TTreeNode&) = delete;
    TTreeNode& operator=(const TTreeNode&) = delete;
    ~TTreeNode();

    const std::string& Text() const { return FText; }
    // The node's image in the tree's Images and its state image in StateImages; an index outside the
    // list draws none (-1 for no state image takes no room either).
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    int StateIndex() const { return FStateIndex; }
    void SetStateIndex(int Value);
    intptr_t Data() const { return FData; }

    TTreeNode* Parent() const { return FParent; }
    int Count() const { return static_cast<int>(FChildren.size()); }
    TTreeNode* Item(int Index) const;  // a child; nullptr outside the range
    bool HasChildren() const { return !FChildren.empty(); }
    int Index() const;                 // among its siblings
    int Level() const;                 // 0 for a top-level node
    TTreeNode* GetNextSibling() const;

    bool Expanded() const { return FExpanded; }
    // A node that closes (by the mouse, a key or in code) while a node below it is selected takes the
    // selection.
    void SetExpanded(bool Value);
    void Expand(bool Recurse);
    // The node's row, or with TextOnly the part its text takes (client coordinates); empty when
    // the node is not shown.
    TRect DisplayRect(bool TextOnly) const;
    TTreeView* TreeView() const { return FTree; }

private:
    friend class TTreeNodes;
    friend class TTreeView;
    TTreeNode(TTreeView* Tree, TTreeNode* Parent) : FTree(Tree), FParent(Parent) {}
    std::vector<std::unique_ptr<TTreeNode>>& Siblings() const;

    TTreeView* FTree;
    TTreeNode* FParent;
    std::string FText;
    int FImageIndex = 0;
    int FStateIndex = -1;
    intptr_t FData = 0;
    bool FExpanded = false;
    std::vector<std::unique_ptr<TTreeNode>> FChildren;
};

class TTreeNodes {
public:
    explicit TTreeNodes(TTreeView* Owner) : FOwner(Owner) {}
    TTreeNodes(const TTreeNodes&) = delete;
    TTreeNodes& operator=(const TTreeNodes&) = delete;

    // All nodes; Item counts them in display order (parents before their children).
    int Count() const;
    TTreeNode* Item(int Index) const;
    TTreeNode* GetFirstNode() const;
    // A node at the end of Parent's children (a top-level node for no parent).
    TTreeNode* AddChild(TTreeNode* Parent, const std::string& Text);
    TTreeNode* AddChildObject(TTreeNode* Parent, const std::string& Text, intptr_t Data);
    void Clear();
    // Between them nothing is repainted.
    void BeginUpdate();
    void EndUpdate();

private:
    friend class TTreeNode;
    friend class TTreeView;
    void Changed();

    TTreeView* FOwner;
    std::vector<std::unique_ptr<TTreeNode>> FRoots;
    int FUpdateCount = 0;
};

enum TCustomDrawStage { cdPrePaint, cdPostPaint };
enum TCustomDrawStateFlag { cdsSelected, cdsFocused };
using TCustomDrawState = TSet<TCustomDrawStateFlag>;

using TTVAdvancedCustomDrawItemEvent = std::function<void(TTreeView* Sender, TTreeNode* Node, TCustomDrawState State,
                                                          TCustomDrawStage Stage, bool& PaintImages, bool& DefaultDraw)>;

class TTreeView : public TCustomControl {
    QV_CLASS(TTreeView, TCustomControl)
public:
    explicit TTreeView(TComponent* AOwner);
    ~TTreeView() override;

    TTreeNodes* Items() const { return FItems.get(); }
    TTreeNode* Selected() const { return FSelected; }
    void SetSelected(TTreeNode* Node);
    // The node on the row at a client point, or nullptr.
    TTreeNode* GetNodeAt(int X, int Y) const;
    void FullExpand();
    // The node on the top row, or nullptr when no node is shown.
    TTreeNode* TopItem() const;

    // A node the user selects opens.
    bool AutoExpand() const { return FAutoExpand; }
    void SetAutoExpand(bool Value) { FAutoExpand = Value; }
    // The height of every row: the one set, or with 0 (the default) the font's and the images' heights.
    int ItemHeight() const;
    void SetItemHeight(int Value);
    static constexpr int Indent = 19;
    // The image lists the nodes' images and state images are drawn from; nullptr for none. The tree
    // forgets a list that is freed.
    TImageList* Images() const { return FImages; }
    void SetImages(TImageList* Value);
    TImageList* StateImages() const { return FStateImages; }
    void SetStateImages(TImageList* Value);

    TTVAdvancedCustomDrawItemEvent OnAdvancedCustomDrawItem;

protected:
    // One stage of drawing a node; answers whether the default drawing is to follow (pre-paint).
    // The default asks OnAdvancedCustomDrawItem.
    virtual bool CustomDrawItem(TTreeNode* Node, TCustomDrawState State, TCustomDrawStage Stage, bool& PaintImages);
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void Resize() override;
    void FontChanged() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TTreeNode;
    friend class TTreeNodes;
    // The shown nodes, top to bottom.
    std::vector<TTreeNode*> ShownNodes() const;
    int RowOf(const TTreeNode* Node) const;  // -1 when not shown
    // The top of a shown row in client coordinates (rows above the top row lie above 0).
    int64_t RowTop(int Row) const;
    // The width the rows take: the client width less the scroll bar's when it shows.
    int RowWidth() const;
    // Where a node's state image, image and text start on its row.
    int StateImageLeft(const TTreeNode* Node) const;
    int ImageLeft(const TTreeNode* Node) const;
    int TextLeft(const TTreeNode* Node) const;
    TRect ButtonRect(const TTreeNode* Node, int Row) const;
    void DrawDefault(TTreeNode* Node, int Row, TCustomDrawState State, bool PaintImages);
    void NodeRemoved(TTreeNode* Node);
    void SetImageList(TImageList*& List, TImageList* Value);
    // After the shown rows or the room for them changed: the top row stays inside the rows and the
    // scroll bar shows when some rows do not fit.
    void RowsChanged();
    int FullRows() const;  // the rows that fit whole
    int LastTopRow(int Shown) const;
    void SetTopRow(int Row);
    // Scrolls as little as puts the row whole into view.
    void ScrollIntoView(int Row);
    // A selection by the user: the node scrolls into view and with AutoExpand opens.
    void SelectByUser(TTreeNode* Node);

    std::unique_ptr<TTreeNodes> FItems;
    TTreeNode* FSelected = nullptr;
    bool FAutoExpand = false;
    int FItemHeight = 0;
    TImageList* FImages = nullptr;
    TImageList* FStateImages = nullptr;
    TScrollBar* FScrollBar = nullptr;
    int FTopRow = 0;
};
