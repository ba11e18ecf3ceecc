/*
 * Splits each channel name at its first two dots to build the tree, and later paints channel
 * colours over it. FillChannelTableTree asks Folder for the nodes of the leading parts, so
 * channels with the same parts share them, and hangs the channel's leaf below. The leaf's data is
 * the link to the painting: the handler set by DrawChannelColorSquares turns it back into a
 * channel index, so both must keep the same offset of one. Colours are read from the source at
 * paint time, while the leaf texts stay as they were until the next fill.
 */
#include "plugins/datasource/QvChannelTableTree.h"

#include <memory>
#include <string>
#include <vector>

#include "framework/XqMeasureSourceEx.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/imglist.h"
#include "platform/ui/treeview.h"

namespace {
// The values are positions in the list that ChannelTableImages builds, so a new kind needs its
// place both here and there.
enum TChannelImage { imgFirstPart = 1, imgSecondPart = 2, imgChannel = 3, imgTandrix = 4, imgVirtual = 5 };

// 16 x 16 on a transparent ground, inside columns 0 .. 13, where the channel's colour square does not reach.
std::unique_ptr<TBitmap> NodeImage(TChannelImage Kind) {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf24bit);
    b->SetSize(16, 16);
    TCanvas* c = b->Canvas();
    c->Brush()->SetColor(clFuchsia);
    c->FillRect(Rect(0, 0, 16, 16));
    c->Pen()->SetColor(clBlack);
    if (Kind == imgFirstPart) {
        // a board: a chip with its pins
        c->Brush()->SetColor(clGray);
        c->Rectangle(2, 4, 13, 12);
        // x takes 3, 6, 9 and 12, which gives four pins above the body and four below.
        for (int x = 3; x < 13; x += 3) {
            c->MoveTo(x, 2);
            c->LineTo(x, 4);
            c->MoveTo(x, 12);
            c->LineTo(x, 14);
        }
    } else if (Kind == imgSecondPart) {
        // a subsystem: a folder
        c->Brush()->SetColor(clOlive);
        c->Rectangle(1, 3, 7, 6);
        c->Brush()->SetColor(clYellow);
        c->Rectangle(1, 5, 14, 13);
    } else {
        // a channel: a trace in a frame, red for a channel of its own kind, purple for a virtual one
        c->Brush()->SetColor(clWhite);
        c->Rectangle(1, 2, 14, 14);
        c->Pen()->SetColor(Kind == imgTandrix ? clRed : Kind == imgVirtual ? clPurple : clNavy);
        c->Polyline(std::vector<TPoint>{{2, 10}, {5, 5}, {8, 10}, {11, 5}, {13, 8}});
    }
    b->SetTransparentColor(clFuchsia);
    b->SetTransparent(true);
    return b;
}

// The images of the node kinds by their index; index 0 is no kind's and stays empty.
TImageList* ChannelTableImages(TTreeView* Tree) {
    // The tree is passed as the owner, so the list lives and dies with it.
    auto* list = New<TImageList>(Tree);
    list->Add(TBitmap());
    // The order must follow the enum: with the empty image at 0, imgFirstPart lands at 1 and
    // imgVirtual at 5.
    for (TChannelImage kind : {imgFirstPart, imgSecondPart, imgChannel, imgTandrix, imgVirtual}) list->Add(*NodeImage(kind));
    return list;
}

// Looks only at direct children, or at the root nodes when Parent is null, and returns the first
// whose text matches exactly, letter case included.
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

// The image is set only on a new node. "A.x.1" and "A.y.1" therefore share one node "A", which
// gets two children.
TTreeNode* Folder(TTreeNodes* Nodes, TTreeNode* Parent, const std::string& Text, int Image) {
    TTreeNode* node = ChildNamed(Nodes, Parent, Text);
    if (!node) {
        node = Nodes->AddChild(Parent, Text);
        node->SetImageIndex(Image);
    }
    return node;
}

// Rest "Speed" with unit "km/h", 0 and 250 gives "   Speed [km/h] , min: 0, max: 250". The leading
// blanks leave room for the colour square, which is painted over the start of the text.
std::string LeafText(const std::string& Rest, const TXqMSExChannelInformation& c) {
    return "   " + Rest + " [" + c.Unit + "] " + ", min: " + FloatToStr(c.Min) + ", max: " + FloatToStr(c.Max);
}
}  // namespace

void FillChannelTableTree(TTreeView* Tree, const TXqMeasureSourceEx& Source, TQvChannelTreeStyle Style) {
    if (!Tree->Images()) Tree->SetImages(ChannelTableImages(Tree));
    TTreeNodes* nodes = Tree->Items();
    nodes->BeginUpdate();
    nodes->Clear();
    for (int i = 0; i < Source.GetChannelListCount(); ++i) {
        const TXqMSExChannelInformation& c = *Source.GetChannelList(i);
        const std::string& n = c.Name;
        const size_t dot1 = n.find('.');
        // Without a dot, substr takes the whole name, and the channel adds only this node.
        TTreeNode* level1 = Folder(nodes, nullptr, n.substr(0, dot1), imgFirstPart);
        if (dot1 == std::string::npos) continue;
        const size_t dot2 = n.find('.', dot1 + 1);
        const int kind = c.Flags.Contains(msexTANDRIXChannel) ? imgTandrix : imgChannel;
        TTreeNode* leaf = nullptr;
        // "Motor.Speed" becomes a leaf "Speed" right under "Motor" here; in the plain style it
        // becomes two nested folders and no leaf. On this path the virtual flag wins over the
        // TANDRIX one.
        if (dot2 == std::string::npos && Style == ctsJoined) {
            leaf = nodes->AddChildObject(level1, LeafText(n.substr(dot1 + 1), c), i + 1);
            leaf->SetImageIndex(c.Flags.Contains(msexVirtualChannel) ? imgVirtual : kind);
        } else {
            // For "A.BC.D" the dots are at 1 and 4, so the length is 2 and the part is "BC".
            const std::string second = n.substr(dot1 + 1, dot2 == std::string::npos ? std::string::npos : dot2 - dot1 - 1);
            TTreeNode* level2 = Folder(nodes, level1, second, imgSecondPart);
            if (dot2 == std::string::npos) continue;
            // Only two dots split a name; later ones stay in the leaf, so "A.B.C.D" ends in "C.D".
            leaf = nodes->AddChildObject(level2, LeafText(n.substr(dot2 + 1), c), i + 1);
            leaf->SetImageIndex(Style == ctsJoined ? kind : imgChannel);
        }
    }
    Tree->FullExpand();
    nodes->EndUpdate();
}

void DrawChannelColorSquares(TTreeView* Tree, const TXqMeasureSourceEx* Source) {
    // The handler keeps the pointer, not a copy, and replaces the one set before.
    Tree->OnAdvancedCustomDrawItem = [Source](TTreeView* Sender, TTreeNode* Node, TCustomDrawState,
                                              TCustomDrawStage Stage, bool&, bool&) {
        if (Stage != cdPostPaint || !Node || Node->Data() <= 0) return;
        // Data 1 means channel 0. The upper bound matters when the source has fewer channels than
        // at the last fill: such a leaf gets no square.
        const TXqMSExChannelInformation* c =
            Node->Data() <= Source->GetChannelListCount() ? Source->GetChannelList(static_cast<int>(Node->Data() - 1))
                                                          : nullptr;
        if (!c) return;
        const TRect text = Node->DisplayRect(true);
        // The side follows the row height: a text from 0 to 16 gives a square from 3 to 13, ten
        // wide, starting two left of the text.
        const int top = text.Top + 3;
        const int bottom = text.Bottom - 3;
        const int left = text.Left - 2;
        TCanvas* canvas = Sender->Canvas();
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(c->Color);
        canvas->FillRect(Rect(left, top, left + (bottom - top), bottom));
    };
}
