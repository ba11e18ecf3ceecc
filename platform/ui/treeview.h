#pragma once
// TTreeView with its TTreeNodes: a hierarchy of text nodes, one row each, children indented under
// their parent and shown while it is expanded. A left button down selects the node of its row, or
// opens and closes it on its button. Nodes are not edited. Each node is drawn through CustomDrawItem: before the default
// drawing (which a handler may skip) and after it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls.h"

class TTreeView;
class TTreeNodes;

class TTreeNode {
public:
    TTreeNode(const TTreeNode&) = delete;
    TTreeNode& operator=(const TTreeNode&) = delete;
    ~TTreeNode();

    const std::string& Text() const { return FText; }
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value) { FImageIndex = Value; }
    intptr_t Data() const { return FData; }

    TTreeNode* Parent() const { return FParent; }
    int Count() const { return static_cast<int>(FChildren.size()); }
    TTreeNode* Item(int Index) const;  // a child; nullptr outside the range
    bool HasChildren() const { return !FChildren.empty(); }
    int Index() const;                 // among its siblings
    int Level() const;                 // 0 for a top-level node
    TTreeNode* GetNextSibling() const;

    bool Expanded() const { return FExpanded; }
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

    // A node the user selects opens.
    bool AutoExpand() const { return FAutoExpand; }
    void SetAutoExpand(bool Value) { FAutoExpand = Value; }
    // The height of every row and the indent of each level.
    int ItemHeight() const;
    static constexpr int Indent = 19;

    TTVAdvancedCustomDrawItemEvent OnAdvancedCustomDrawItem;

protected:
    // One stage of drawing a node; answers whether the default drawing is to follow (pre-paint).
    // The default asks OnAdvancedCustomDrawItem.
    virtual bool CustomDrawItem(TTreeNode* Node, TCustomDrawState State, TCustomDrawStage Stage, bool& PaintImages);
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    friend class TTreeNode;
    friend class TTreeNodes;
    // The shown nodes, top to bottom.
    std::vector<TTreeNode*> ShownNodes() const;
    int RowOf(const TTreeNode* Node) const;  // -1 when not shown
    TRect ButtonRect(const TTreeNode* Node, int Row) const;
    void DrawDefault(TTreeNode* Node, int Row, TCustomDrawState State);
    void NodeRemoved(TTreeNode* Node);

    std::unique_ptr<TTreeNodes> FItems;
    TTreeNode* FSelected = nullptr;
    bool FAutoExpand = false;
};
