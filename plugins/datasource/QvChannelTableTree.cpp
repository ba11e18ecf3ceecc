#include "plugins/datasource/QvChannelTableTree.h"

#include <string>

#include "framework/XqMeasureSourceEx.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/treeview.h"

namespace {
enum TChannelImage { imgFirstPart = 1, imgSecondPart = 2, imgChannel = 3, imgTandrix = 4, imgVirtual = 5 };

TTreeNode* ChildNamed(TTreeNodes* Nodes, TTreeNode* Parent, const std::string& Text) {
    const int count = Parent ? Parent->Count() : 0;
    if (!Parent) {
        for (TTreeNode* n = Nodes->GetFirstNode(); n; n = n->GetNextSibling())
            if (n->Text() == Text) return n;
        return nullptr;
    }
    for (int i = 0; i < count; ++i)
        if (Parent->Item(i)->Text() == Text) return Parent->Item(i);
    return nullptr;
}

TTreeNode* Folder(TTreeNodes* Nodes, TTreeNode* Parent, const std::string& Text, int Image) {
    TTreeNode* node = ChildNamed(Nodes, Parent, Text);
    if (!node) {
        node = Nodes->AddChild(Parent, Text);
        node->SetImageIndex(Image);
    }
    return node;
}

std::string LeafText(const std::string& Rest, const TXqMSExChannelInformation& c) {
    return "   " + Rest + " [" + c.Unit + "] " + ", min: " + FloatToStr(c.Min) + ", max: " + FloatToStr(c.Max);
}
}  // namespace

void FillChannelTableTree(TTreeView* Tree, const TXqMeasureSourceEx& Source, TQvChannelTreeStyle Style) {
    TTreeNodes* nodes = Tree->Items();
    nodes->BeginUpdate();
    nodes->Clear();
    for (int i = 0; i < Source.GetChannelListCount(); ++i) {
        const TXqMSExChannelInformation& c = *Source.GetChannelList(i);
        const std::string& n = c.Name;
        const size_t dot1 = n.find('.');
        TTreeNode* level1 = Folder(nodes, nullptr, n.substr(0, dot1), imgFirstPart);
        if (dot1 == std::string::npos) continue;
        const size_t dot2 = n.find('.', dot1 + 1);
        const int kind = c.Flags.Contains(msexTANDRIXChannel) ? imgTandrix : imgChannel;
        TTreeNode* leaf = nullptr;
        if (dot2 == std::string::npos && Style == ctsJoined) {
            leaf = nodes->AddChildObject(level1, LeafText(n.substr(dot1 + 1), c), i + 1);
            leaf->SetImageIndex(c.Flags.Contains(msexVirtualChannel) ? imgVirtual : kind);
        } else {
            const std::string second = n.substr(dot1 + 1, dot2 == std::string::npos ? std::string::npos : dot2 - dot1 - 1);
            TTreeNode* level2 = Folder(nodes, level1, second, imgSecondPart);
            if (dot2 == std::string::npos) continue;
            leaf = nodes->AddChildObject(level2, LeafText(n.substr(dot2 + 1), c), i + 1);
            leaf->SetImageIndex(Style == ctsJoined ? kind : imgChannel);
        }
    }
    Tree->FullExpand();
    nodes->EndUpdate();
}

void DrawChannelColorSquares(TTreeView* Tree, const TXqMeasureSourceEx* Source) {
    Tree->OnAdvancedCustomDrawItem = [Source](TTreeView* Sender, TTreeNode* Node, TCustomDrawState,
                                              TCustomDrawStage Stage, bool&, bool&) {
        if (Stage != cdPostPaint || !Node || Node->Data() <= 0) return;
        const TXqMSExChannelInformation* c =
            Node->Data() <= Source->GetChannelListCount() ? Source->GetChannelList(static_cast<int>(Node->Data() - 1))
                                                          : nullptr;
        if (!c) return;
        const TRect text = Node->DisplayRect(true);
        const int top = text.Top + 3;
        const int bottom = text.Bottom - 3;
        const int left = text.Left - 2;
        TCanvas* canvas = Sender->Canvas();
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(c->Color);
        canvas->FillRect(Rect(left, top, left + (bottom - top), bottom));
    };
}
