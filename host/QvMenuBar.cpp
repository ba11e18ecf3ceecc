/*
 * Draws a row of top-level menu entries gathered from the form's own menu and the branches that
 * panels add, and opens an entry as a popup built from copies of its items. A press or a mouse
 * move picks an index, and one loop runs the popups in turn, each telling which entry follows. An
 * event that comes while a popup runs only leaves the next index and closes that popup. A picked
 * copy leaves a caption path, which the host looks up and clicks once the last popup has ended.
 */
#include "host/QvMenuBar.h"

#include "host/QvHost.h"
#include "platform/core/debugout.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/menus.h"

namespace {
// Room on either side of an entry's caption.
constexpr int EntryMargin = 8;
}  // namespace

TQvMenuBar::TQvMenuBar(TComponent* AOwner, TFormMain* Host) : TCustomControl(AOwner), FHost(Host) {
    SetAlign(alTop);
    SetHeight(BarHeight);
    SetColor(clBtnFace);
}

// Gathered afresh on each call, so an index holds only while the menus stay as they are; hidden
// entries take no index.
std::vector<TMenuItem*> TQvMenuBar::Entries() const {
    std::vector<TMenuItem*> roots;
    if (FHost->Menu()) roots.push_back(FHost->Menu()->Items());
    for (TMainMenu* branch : FHost->MenuBranches()) roots.push_back(branch->Items());
    std::vector<TMenuItem*> entries;
    for (TMenuItem* root : roots) {
        for (int i = 0; i < root->Count(); ++i) {
            if (root->Items(i)->Visible()) entries.push_back(root->Items(i));
        }
    }
    return entries;
}

// Same order and count as Entries, so one index serves both. Captions 40 and 60 wide give entries
// from 0 to 56 and from 56 to 132.
std::vector<TRect> TQvMenuBar::EntryRects() const {
    std::vector<TRect> rects;
    int left = 0;
    for (TMenuItem* entry : Entries()) {
        const int width = ScreenTextExtent(Font(), entry->Caption()).cx + 2 * EntryMargin;
        rects.push_back(Bounds(left, 0, width, Height()));
        left += width;
    }
    return rects;
}

void TQvMenuBar::Paint() {
    TCanvas* c = Canvas();
    c->Brush()->SetColor(Color());
    c->FillRect(ClientRect());
    c->Font()->Assign(Font());
    const std::vector<TMenuItem*> entries = Entries();
    const std::vector<TRect> rects = EntryRects();
    for (size_t i = 0; i < entries.size(); ++i) {
        TRect r = rects[i];
        const bool open = static_cast<int>(i) == FOpenIndex;
        if (open) {
            c->Brush()->SetColor(clHighlight);
            c->FillRect(r);
        }
        c->SetBkMode(bkTransparent);
        c->Font()->SetColor(!entries[i]->Enabled() ? clGrayText : open ? clHighlightText : clWindowText);
        c->DrawText(entries[i]->Caption(), r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
}

int TQvMenuBar::EntryAt(int X, int Y) const {
    const std::vector<TRect> rects = EntryRects();
    for (size_t i = 0; i < rects.size(); ++i) {
        if (rects[i].Contains(TPoint{X, Y})) return static_cast<int>(i);
    }
    return -1;
}

void TQvMenuBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    const int index = EntryAt(X, Y);
    if (index < 0) return;
    // A press on the entry that a press opened closes it, as on any desktop; the press itself closed
    // the drop-down already. One the mouse opened on its way there opens again.
    if (index == FOpenIndex && !FOpenByMove) {
        FNext = -1;
        FDropDown->CloseMenu();
        return;
    }
    FNextByMove = false;
    Open(index);
}

void TQvMenuBar::MouseMove(TShiftState Shift, int X, int Y) {
    TCustomControl::MouseMove(Shift, X, Y);
    const int index = EntryAt(X, Y);
    // Moving only switches from an open entry to another; with nothing open, hovering opens
    // nothing.
    if (FOpenIndex < 0 || index < 0 || index == FOpenIndex) return;
    FNextByMove = true;
    Open(index);
}

void TQvMenuBar::Mirror(const TMenuItem* From, TMenuItem* Into, const std::string& Path) {
    for (int i = 0; i < From->Count(); ++i) {
        const TMenuItem* item = From->Items(i);
        if (!item->Visible()) continue;
        auto* copy = New<TMenuItem>(FDropDown);
        copy->SetCaption(item->Caption());
        copy->SetEnabled(item->Enabled());
        copy->SetChecked(item->Checked());
        copy->SetShortCut(item->ShortCut());
        copy->SetHint(item->Hint());
        Into->Add(copy);
        if (item->IsLine()) continue;
        const std::string path = Path + "|" + item->Caption();
        if (item->Count() > 0) {
            Mirror(item, copy, path);
            continue;
        }
        // Only records the choice, so the real item is clicked from Open after the popup has
        // ended. The path is captured by value because the copy outlives this call.
        copy->OnClick = [this, path](TObject*) { FPickedPath = path; };
    }
}

void TQvMenuBar::Open(int Index) {
    if (FOpenIndex >= 0) {
        // Its loop is running further up: it ends first, then this one opens.
        FNext = Index;
        FDropDown->CloseMenu();
        return;
    }
    FPickedPath.clear();
    for (int next = Index; next >= 0;) next = DropDown(next);
    const std::string picked = std::move(FPickedPath);
    FPickedPath.clear();
    if (picked.empty()) return;
    // The panel may have built its menu anew meanwhile; an item that went is clicked no more.
    try {
        FHost->ClickMenuItem(picked);
    } catch (const EQvHostError& e) {
        OutputDebugString(e.Message());
    }
}

int TQvMenuBar::DropDown(int Index) {
    const std::vector<TMenuItem*> entries = Entries();
    // A disabled entry ends the chain: moving onto it closes the open popup and opens nothing.
    if (Index < 0 || static_cast<size_t>(Index) >= entries.size() || !entries[Index]->Enabled()) return -1;
    // The drop-down of the last click goes: its copies name items that may be gone.
    delete FDropDown;
    FDropDown = New<TPopupMenu>(this);
    FDropDown->SetArrowsLeave(true);
    Mirror(entries[Index], FDropDown->Items(), entries[Index]->Caption());
    const TRect r = EntryRects()[Index];
    const TPoint at = ClientToScreen(TPoint{r.Left, r.Bottom});
    // Taken over before the flag is reset below. The reset makes an entry reached by an arrow key
    // count as pressed open, so a press on it closes it.
    FOpenByMove = FNextByMove;
    FNext = -1;
    FNextByMove = false;
    FOpenIndex = Index;
    Invalidate();
    try {
        FDropDown->Popup(at.X, at.Y);
    } catch (...) {
        // Left set, this would make later calls of Open wait for a popup that no longer runs.
        FOpenIndex = -1;
        Invalidate();
        throw;
    }
    FOpenIndex = -1;
    Invalidate();
    // A picked item wins over an entry the mouse asked for, which wins over an arrow key.
    if (!FPickedPath.empty()) return -1;
    if (FNext >= 0) return FNext;
    const int step = FDropDown->EndKey() == VK_LEFT ? -1 : FDropDown->EndKey() == VK_RIGHT ? 1 : 0;
    if (step == 0) return -1;
    // The neighbour that can open, round the ends of the bar.
    const int count = static_cast<int>(entries.size());
    for (int i = 1; i < count; ++i) {
        // The remainder keeps the sign in C++, hence the added count: left from entry 0 of 3 gives
        // -1, then 2. The entry itself is not tried again.
        const int next = ((Index + step * i) % count + count) % count;
        if (entries[static_cast<size_t>(next)]->Enabled()) return next;
    }
    return -1;
}
