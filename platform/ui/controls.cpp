// The two base classes of every control: TControl (any control) and TWinControl (one that holds
// others, takes the focus and the keys), in this order:
//   shared state     the focused control, the control under the mouse, the capture, the handles
//   TControlPainter  the paint pass of a top-level window
//   TDragging        the drag that runs
//   TControl         parent and bounds, client coordinates, alignment and visibility, colour, font
//                    and text, invalidation and painting, messages, dragging, clicks and the mouse
//   TWinControl      (from its marker line) the handle, the children and their alignment, showing,
//                    focus and tab order, window regions, keys, painting the window
//   the classes streams create by name
#include "platform/ui/controls.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "platform/core/exception.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/fontmap.h"
#include "platform/gfx/graphics.h"
#include "platform/gfx/rasterdevice.h"
#include "platform/ui/application.h"
#include "platform/ui/display.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"

namespace {

// At most one control has the focus. SetFocus is the only place that sends the focus messages;
// destroying, hiding, disabling or unparenting the focused control, or a control that contains it,
// just sets this to null, with no WM_KILLFOCUS.
TWinControl* FocusedWin = nullptr;
// Not owned. The control's destructor clears it, so the next SetMouseControl does not send
// CM_MOUSELEAVE to a deleted control.
TControl* MouseOver = nullptr;
// Changes go through SetCaptureControl, which tells the display and the control that loses the
// capture. Only the destructor clears it directly, since a dying control can take no more
// messages.
TControl* Capture = nullptr;
// The screen position of the last press, release or move that TControl::WndProc handled. BeginDrag
// takes it as the drag's starting point.
TPoint CursorPos;
// The control whose left press, once released over it, clicks it.
const TControl* ClickPending = nullptr;
// The control whose canvas is being set up by a paint pass (its canvas needs no other set-up).
const TControl* PaintingControl = nullptr;

// A static inside the function is built on first use, so a window created during static
// initialisation finds it ready. Handle adds entries, DestroyHandle removes them, and FindControl
// looks them up.
std::map<HWND, TWinControl*>& HandleMap() {
    static std::map<HWND, TWinControl*> map;
    return map;
}

// The smallest rectangle around both, where an empty one counts for nothing. Without the two tests
// an empty {0,0,0,0} joined with {10,10,20,20} would give {0,0,20,20} instead of {10,10,20,20}.
TRect UnionRect(const TRect& a, const TRect& b) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                 std::max(a.Bottom, b.Bottom)};
}

}  // namespace

// The paint pass of a top-level window, and where a control sits in its window.
struct TControlPainter {
    // The top-level control of c and c's bounds position inside it.
    static const TControl* Root(const TControl* c, TPoint& pos) {
        // The root's own Left and Top are left out, since they place the window on the screen and
        // not the control in the window. A control at (5,5) in a panel at (10,20) without a client
        // offset, in a form whose client offset is (4,23): (5,5), then (15,25), then (19,48).
        pos = TPoint{};
        while (c->FParent) {
            const TControl* p = c->FParent;
            pos = OffsetPoint(OffsetPoint(pos, TPoint{c->FLeft, c->FTop}), p->ClientOffset());
            c = p;
        }
        return c;
    }

    // The part of the window image where c shows (window coordinates), as painting clips it.
    static TRegion VisibleRegion(const TControl* c) {
        // Goes from the window down to c and narrows the clip as PaintTree does: each control to
        // its bounds and region, each child also to its parent's client rectangle. The two must
        // stay in step, or drawing outside a paint pass would reach other pixels than painting
        // does.
        std::vector<const TControl*> chain;
        for (const TControl* p = c; p; p = p->FParent) chain.push_back(p);
        std::reverse(chain.begin(), chain.end());
        TPoint pos;
        TRegion clip(Bounds(0, 0, chain.front()->FWidth, chain.front()->FHeight));
        for (size_t i = 0; i < chain.size(); ++i) {
            const TControl* ctl = chain[i];
            if (i > 0) {
                const TControl* parent = chain[i - 1];
                const TPoint clientPos = OffsetPoint(pos, parent->ClientOffset());
                clip = clip.Intersected(OffsetRect(parent->ClientRect(), clientPos));
                pos = OffsetPoint(clientPos, TPoint{ctl->FLeft, ctl->FTop});
            }
            clip = Clip(ctl, pos, clip);
        }
        return clip;
    }

    // clip narrowed to the control at pos (window coordinates): its bounds and window region.
    static TRegion Clip(const TControl* c, TPoint pos, const TRegion& clip) {
        TRegion r = clip.Intersected(Bounds(pos.X, pos.Y, c->FWidth, c->FHeight));
        if (auto* w = dynamic_cast<const TWinControl*>(c); w && w->FRegion) {
            // The region is kept in the control's own coordinates, so a copy is moved to the
            // window position and the stored one stays as it is.
            TRegion shape = *w->FRegion;
            shape.Offset(pos.X, pos.Y);
            r = r.Combine(shape, rgnAnd);
        }
        return r;
    }

    // clip is in window coordinates, so it is selected while the origin is zero. Only then does
    // the origin move to clientPos, which lets the control draw in its client coordinates.
    static void SetUp(TControl* c, TCanvasDevice* device, TPoint clientPos, const TRegion& clip) {
        TCanvas* canvas = c->FCanvas.get();
        canvas->SetDevice(device);
        canvas->SelectClipRgn(nullptr);
        canvas->SetOrigin(TPoint{});
        canvas->SelectClipRgn(&clip);
        canvas->SetOrigin(clientPos);
    }

    // A window with the transparent style keeps what its parent painted beneath it.
    static bool Transparent(const TWinControl* w) {
        // The style is read from the window itself, so a control without a handle counts as not
        // transparent and gets its background filled.
        return w->FHandle && (GetWindowLong(w->FHandle, GWL_EXSTYLE) & WS_EX_TRANSPARENT) != 0;
    }

    // Paints c and then its children, at pos in window coordinates. An empty clip ends the branch
    // early, because no child can show outside its parent's clip.
    static void PaintTree(TControl* c, TCanvasDevice* device, TPoint pos, const TRegion& parentClip) {
        const TRegion clip = Clip(c, pos, parentClip);
        if (clip.IsEmpty()) return;
        const TPoint clientPos = OffsetPoint(pos, c->ClientOffset());
        if (!c->FCanvas) c->FCanvas = std::make_unique<TCanvas>();
        SetUp(c, device, clientPos, clip);
        // While this is set, ControlCanvas hands out the canvas as prepared here. Otherwise the
        // control's first use of its canvas in Paint would count as drawing outside a pass and ask
        // for another paint. One pointer is enough because it is cleared before the children are
        // painted.
        PaintingControl = c;
        auto* win = dynamic_cast<TWinControl*>(c);
        try {
            // Only windowed controls get a background. A graphic control draws over what its
            // parent painted, and an opaque one promises to cover its whole area itself.
            if (win && !c->ControlStyle.Contains(csOpaque) && !Transparent(win)) {
                TCanvas* canvas = c->FCanvas.get();
                canvas->Brush()->SetColor(c->FColor);
                canvas->Brush()->SetStyle(bsSolid);
                canvas->FillRect(c->ClientRect());
            }
            c->Paint();
        } catch (...) {
            // An exception from one control's Paint is reported here and goes no further, so its
            // children and the rest of the window are still painted.
            Application->HandleException(c);
        }
        PaintingControl = nullptr;
        if (!win) return;
        const TRegion childClip = clip.Intersected(OffsetRect(c->ClientRect(), clientPos));
        // Graphic controls are painted in the first pass and windowed ones in the second, so a
        // windowed child covers a graphic sibling whatever their order in the list. Within a pass,
        // later entries lie on top. ControlAtPos searches in exactly the reverse order.
        for (int pass = 0; pass < 2; ++pass) {
            for (TControl* child : win->FControls) {
                const bool windowed = dynamic_cast<TWinControl*>(child) != nullptr;
                if (windowed != (pass == 1) || !child->FVisible) continue;
                PaintTree(child, device, OffsetPoint(clientPos, TPoint{child->FLeft, child->FTop}), childClip);
            }
        }
    }
};

TControl::TControl(TComponent* AOwner)
    : TComponent(AOwner), FFont(std::make_unique<TFont>()) {
    ControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    // Perform and MainWndProc both call WindowProc, so code that replaces it sees every message
    // sent either way, and can call WndProc for those it does not handle.
    WindowProc = [this](TMessage& m) { WndProc(m); };
    // A change made to the font itself cuts the tie to the parent's font. ParentFontChanged takes
    // this handler off while it copies the parent's font, for that would otherwise cut the tie
    // too.
    FFont->OnChange = [this](TObject*) {
        FParentFont = false;
        FontChanged();
    };
}

// The drag that runs: its source, the control under the mouse and whether that one accepts.
struct TDragging {
    // Null while no drag runs; BeginDrag and WndProc test this field to tell.
    TControl* Source = nullptr;
    TControl* Target = nullptr;
    // The answer of the last DragOver call; Finish drops only when it is true.
    bool Accepted = false;
    // False until the mouse has moved far enough from Start; until then no control is asked and a
    // release drops nothing.
    bool Started = false;
    TPoint Start;
    int Threshold = 5;

    static TDragging& Current() {
        static TDragging drag;
        return drag;
    }
    // Asks the control under the screen point, telling the one left behind.
    void MoveTo(const TPoint& screen) {
        if (!Started) {
            // The drag stays unstarted while both distances are below Threshold. With 5 and a
            // start at (100,100), a move to (104,103) does nothing, and one to (105,100) starts
            // the drag.
            if (std::abs(screen.X - Start.X) < Threshold && std::abs(screen.Y - Start.Y) < Threshold) return;
            Started = true;
        }
        TControl* target = FindDragTarget(screen);
        // The control left behind hears dsDragLeave before the new one hears dsDragEnter. Its
        // answer has no meaning, so it goes into a throwaway variable.
        if (target != Target && Target) {
            bool ignored = false;
            const TPoint p = Target->ScreenToClient(screen);
            Target->DragOver(Source, p.X, p.Y, dsDragLeave, ignored);
        }
        // Must be worked out before Target is replaced, since it compares the new control with the
        // previous one.
        const TDragState state = target == Target ? dsDragMove : dsDragEnter;
        Target = target;
        Accepted = false;
        if (Target) {
            const TPoint p = Target->ScreenToClient(screen);
            // The answer starts as true when the target has an OnDragOver handler, so a handler
            // that leaves Accept alone accepts. Without one it starts as false, and only an
            // override of DragOver can accept.
            Accepted = static_cast<bool>(Target->OnDragOver);
            Target->DragOver(Source, p.X, p.Y, state, Accepted);
        }
    }
    void Finish(bool drop, const TPoint& screen) {
        // Source and target are copied and the shared state is reset before any handler runs. So
        // inside DragDrop and DoEndDrag the control no longer counts as dragging, and a handler
        // may begin a new drag that is not wiped out afterwards.
        TControl* source = Source;
        TControl* target = drop && Started && Accepted ? Target : nullptr;
        *this = TDragging{};
        if (source->MouseCapture()) source->SetMouseCapture(false);
        if (target) {
            const TPoint p = target->ScreenToClient(screen);
            target->DragDrop(source, p.X, p.Y);
        }
        // The end of the drag is reported in the target's client coordinates after a drop,
        // otherwise in the source's, and then with a null target.
        const TPoint p = target ? target->ScreenToClient(screen) : source->ScreenToClient(screen);
        source->DoEndDrag(target, p.X, p.Y);
    }
};

TControl::~TControl() {
    TDragging& drag = TDragging::Current();
    // When the source dies the drag ends silently, with no DoEndDrag. When only the target dies
    // the drag goes on, and the next move looks for a new one.
    if (drag.Source == this) drag = TDragging{};
    if (drag.Target == this) drag.Target = nullptr;
    if (Capture == this) Capture = nullptr;
    if (ClickPending == this) ClickPending = nullptr;
    if (MouseOver == this) MouseOver = nullptr;
    if (PaintingControl == this) PaintingControl = nullptr;
    if (FParent) {
        if (FVisible) TControl::Invalidate();  // what showed of the control goes too
        // By now the TWinControl part is gone, so RemoveControl's cast to TWinControl fails and it
        // leaves the focus alone; ~TWinControl has already given it up.
        FParent->RemoveControl(this);
    }
    FParent = nullptr;
}

void TControl::SetParent(TWinControl* AParent) {
    if (AParent == FParent) return;
    // Walks up from the new parent. Meeting this control there means it is the new parent itself
    // or contains it, and the resulting loop would make every walk to the root endless.
    for (TControl* p = AParent; p; p = p->FParent) {
        if (p == this) throw EInvalidOperation("A control cannot have itself as its parent");
    }
    // True for a control that never had a parent as well as for a real top-level window.
    const bool wasTopLevel = !FParent;
    if (FParent) {
        // Has to come before the control leaves the old parent, as Invalidate finds the window
        // through FParent.
        Invalidate();
        FParent->RemoveControl(this);
    }
    FParent = AParent;
    if (auto* win = dynamic_cast<TWinControl*>(this)) {
        // Only a top-level window keeps an image, and its children draw into that. A control that
        // changes parent drops its own, and PaintWindow makes a new one if it is top-level again.
        win->FImageCanvas.reset();
        win->FImage.reset();
        if (win->FHandle) SetWindowParent(win->FHandle, AParent ? AParent->Handle() : nullptr);
    }
    if (AParent) {
        AParent->InsertControl(this);
        ParentColorChanged();
        ParentFontChanged();
        // An aligned control makes the parent lay out its children anew. Any other keeps its
        // bounds, and its distances to the parent's right and bottom edges are noted for the
        // anchors.
        if (FAlign != alNone) AParent->Realign();
        else AParent->ChildBoundsChanged(this);
    }
    Invalidate();
    if (auto* win = dynamic_cast<TWinControl*>(this)) {
        // The display deals with top-level windows only, so it is told just when the control
        // enters or leaves that state.
        if (wasTopLevel || !AParent) win->UpdateDisplay();
        win->UpdateShowing();
    }
}

TComponent* TControl::GetParentComponent() const { return FParent; }

void TControl::SetParentComponent(TComponent* Value) {
    // A parent component that is no windowed control is ignored, and the control keeps the parent
    // it has.
    if (auto* win = dynamic_cast<TWinControl*>(Value)) SetParent(win);
}

TCustomForm* TControl::ParentForm() const {
    for (const TControl* c = this; c; c = c->FParent) {
        // The search starts at the control itself, so a form answers itself. Callers that want an
        // enclosing form compare the result with this.
        if (auto* f = dynamic_cast<const TCustomForm*>(c)) return const_cast<TCustomForm*>(f);
    }
    return nullptr;
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    ALeft = std::clamp(ALeft, -MaxControlCoord, MaxControlCoord);
    ATop = std::clamp(ATop, -MaxControlCoord, MaxControlCoord);
    if (AWidth != FWidth || AHeight != FHeight) {
        // The maximum is applied after the minimum, so it wins if the two conflict: with a minimum
        // of 50 and a maximum of 40, a request for 30 becomes 50 and then 40. A value of 0 sets no
        // limit, and a pure move skips all this.
        if (Constraints.MinWidth > 0) AWidth = std::max(AWidth, Constraints.MinWidth);
        if (Constraints.MaxWidth > 0) AWidth = std::min(AWidth, Constraints.MaxWidth);
        if (Constraints.MinHeight > 0) AHeight = std::max(AHeight, Constraints.MinHeight);
        if (Constraints.MaxHeight > 0) AHeight = std::min(AHeight, Constraints.MaxHeight);
        int w = AWidth;
        int h = AHeight;
        // A stream restores width and height one after the other: the size in between is no
        // user's request, so it is not offered to CanResize.
        if (ComponentState().Contains(csLoading) || CanResize(w, h)) {
            AWidth = w;
            AHeight = h;
        } else {
            // A refusal keeps the old size only; the new position still takes effect.
            AWidth = FWidth;
            AHeight = FHeight;
        }
    }
    // Comes after CanResize because a handler may have set any size, even a negative one.
    AWidth = std::clamp(AWidth, 0, MaxControlCoord);
    AHeight = std::clamp(AHeight, 0, MaxControlCoord);
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    const bool resized = AWidth != FWidth || AHeight != FHeight;
    SetBoundsNoResize(ALeft, ATop, AWidth, AHeight);
    if (resized) {
        // The children are aligned before Resize, so an OnResize handler finds them in their new
        // places.
        if (auto* win = dynamic_cast<TWinControl*>(this)) win->Realign();
        Resize();
    }
    if (FParent) {
        // An aligned control may not keep the bounds it was just given: the parent works them out
        // again. This does not loop, because Realign returns at once while the parent is already
        // aligning.
        if (FAlign != alNone) FParent->Realign();
        else FParent->ChildBoundsChanged(this);
    } else if (TDisplay* display = Display()) {
        if (auto* win = dynamic_cast<TWinControl*>(this)) display->WindowMoved(*win);
    }
}

void TControl::SetBoundsNoResize(int ALeft, int ATop, int AWidth, int AHeight) {
    // Called before and after the change, so that both the place left and the place taken are
    // repainted.
    Invalidate();
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    Invalidate();
}

bool TControl::CanResize(int& NewWidth, int& NewHeight) {
    bool resize = true;
    if (OnCanResize) OnCanResize(this, NewWidth, NewHeight, resize);
    return resize;
}

void TControl::Resize() {
    if (OnResize) OnResize(this);
}

TRect TControl::ClientRect() const { return Bounds(0, 0, FWidth, FHeight); }

// Keeps the difference between outer and client width: with a width of 200, a client width of 192
// and a Value of 300, the new width is 300 + 8 = 308.
void TControl::SetClientWidth(int Value) { SetWidth(AddCoord(Value, SubCoord(FWidth, ClientWidth()))); }

void TControl::SetClientHeight(int Value) { SetHeight(AddCoord(Value, SubCoord(FHeight, ClientHeight()))); }

// Adds up positions and client offsets to the top. A top-level window's Left and Top are screen
// coordinates, so the sum is too.
TPoint TControl::ClientOrigin() const {
    const TPoint p = OffsetPoint(TPoint{FLeft, FTop}, ClientOffset());
    return FParent ? OffsetPoint(p, FParent->ClientOrigin()) : p;
}

TPoint TControl::ClientToScreen(const TPoint& p) const { return OffsetPoint(p, ClientOrigin()); }

TPoint TControl::ScreenToClient(const TPoint& p) const {
    const TPoint o = ClientOrigin();
    return TPoint{SubCoord(p.X, o.X), SubCoord(p.Y, o.Y)};
}

// True when a click at the client point p would land on this control. It is false where a sibling
// covers it, a parent clips it, or it or a parent is hidden or disabled. Only its own top-level
// window is searched, so other windows on top are not noticed.
bool TControl::InView(const TPoint& p) const {
    TControl* root = const_cast<TControl*>(this);
    while (root->Parent()) root = root->Parent();
    return ControlAtScreenPos(root, ClientToScreen(p)) == this;
}

void TControl::SetAlign(TAlign Value) {
    if (Value == FAlign) return;
    FAlign = Value;
    if (FParent) FParent->Realign();
}

void TControl::SetVisible(bool Value) {
    if (Value == FVisible) return;
    // Hiding invalidates before the flag changes and showing after it, since InvalidateInWindow
    // requests a paint only while the top-level window is visible.
    if (!Value) Invalidate();
    FVisible = Value;
    VisibleChanged();
    if (Value) Invalidate();
    // Hidden controls take no space in the alignment, so the aligned siblings must close the gap
    // or make room.
    if (FParent && FAlign != alNone) FParent->Realign();
    if (auto* win = dynamic_cast<TWinControl*>(this)) {
        if (!FParent) win->UpdateDisplay();
        win->UpdateShowing();
    }
}

// A control without a parent does not show by this rule; TWinControl overrides it for top-level
// windows.
bool TControl::Showing() const { return FVisible && FParent && FParent->Showing(); }

void TControl::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    EnabledChanged();
}

void TControl::SetColor(TColor Value) {
    // Setting a colour cuts the tie to the parent's colour even when the value is the one already
    // in use, hence before the comparison.
    FParentColor = false;
    if (Value == FColor) return;
    FColor = Value;
    ColorChanged();
}

void TControl::SetParentColor(bool Value) {
    if (Value == FParentColor) return;
    FParentColor = Value;
    ParentColorChanged();
}

void TControl::ParentColorChanged() {
    // Stops when the colour is already the same, which also ends the walk down the tree, as
    // TWinControl::ColorChanged passes a change on to the children from here.
    if (!FParentColor || !FParent || FColor == FParent->FColor) return;
    FColor = FParent->FColor;
    ColorChanged();
}

void TControl::SetFont(const TFont* Value) { FFont->Assign(Value); }

void TControl::SetParentFont(bool Value) {
    if (Value == FParentFont) return;
    FParentFont = Value;
    ParentFontChanged();
}

void TControl::ParentFontChanged() {
    if (!FParentFont || !FParent) return;
    // The font's handler would clear FParentFont, so it is set aside during the copy. That also
    // keeps it from calling FontChanged, which is therefore called below.
    auto keep = std::move(FFont->OnChange);
    FFont->Assign(FParent->FFont.get());
    FFont->OnChange = std::move(keep);
    FontChanged();
}

void TControl::SetText(const std::string& Value) {
    if (Value == FText) return;
    FText = Value;
    TextChanged();
}

void TControl::SetPopupMenu(TPopupMenu* Value) {
    if (Value == FPopupMenu) return;
    // The control asks to be told when the menu is freed, and Notification then clears the
    // pointer. The old menu's request is withdrawn, so that its end no longer concerns this
    // control.
    if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
    FPopupMenu = Value;
    if (Value) Value->FreeNotification(this);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
}

void TControl::ColorChanged() { Invalidate(); }
void TControl::FontChanged() { Invalidate(); }
void TControl::TextChanged() { Invalidate(); }
void TControl::EnabledChanged() { Invalidate(); }
void TControl::VisibleChanged() {}

void TControl::BringToFront() {
    if (!FParent) {
        // A top-level window has no siblings in a list; the display raises it, and only while it
        // is showing.
        auto* window = dynamic_cast<TWinControl*>(this);
        if (TDisplay* display = Display(); display && window && Showing()) display->WindowRaised(*window);
        return;
    }
    // The order in FControls is the stacking order, last on top. The tab order is a list of its
    // own and does not change here.
    auto& list = FParent->FControls;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    list.push_back(this);
    Invalidate();
}

void TControl::SendToBack() {
    if (!FParent) return;
    auto& list = FParent->FControls;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    list.insert(list.begin(), this);
    Invalidate();
}

// Takes window coordinates and joins the part inside the window to FInvalid, the one rectangle the
// next PaintWindow paints. Two small changes in opposite corners therefore repaint everything
// between them. Without a handle, or while hidden, the area is only remembered.
void TControl::InvalidateInWindow(const TRect& r) {
    TPoint pos;
    const TControl* root = TControlPainter::Root(this, pos);
    auto* win = dynamic_cast<TWinControl*>(const_cast<TControl*>(root));
    if (!win) return;
    const TRect part = IntersectRect(r, Bounds(0, 0, win->FWidth, win->FHeight));
    if (part.IsEmpty()) return;
    win->FInvalid = UnionRect(win->FInvalid, part);
    if (win->FHandle && win->FVisible) InvalidateWindow(win->FHandle);
}

void TControl::Invalidate() {
    TPoint pos;
    TControlPainter::Root(this, pos);
    InvalidateInWindow(Bounds(pos.X, pos.Y, FWidth, FHeight));
}

// r is in client coordinates and is cut to the client area, so unlike Invalidate this cannot have
// the frame repainted.
void TControl::InvalidateRect(const TRect& r) {
    TPoint pos;
    TControlPainter::Root(this, pos);
    InvalidateInWindow(OffsetRect(IntersectRect(r, ClientRect()), OffsetPoint(pos, ClientOffset())));
}

void TControl::Update() {
    TPoint pos;
    auto* win = dynamic_cast<TWinControl*>(const_cast<TControl*>(TControlPainter::Root(this, pos)));
    if (win) win->Update();
}

void TControl::Repaint() {
    Invalidate();
    Update();
}

// Sends the message at once, without a queue. The result is 0 unless a handler sets it.
LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
    TMessage m{Msg, WParam, LParam, 0};
    if (WindowProc) WindowProc(m);
    else WndProc(m);
    return m.Result;
}

void TControl::WndProc(TMessage& Message) {
    const TShiftState keys = KeysToShiftState(Message.WParam);
    const int x = LParamX(Message.LParam);
    const int y = LParamY(Message.LParam);
    switch (Message.Msg) {
        case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
        case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK:
        case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP:
        case WM_MOUSEMOVE:
            // Must come first, as BeginDrag, called further down or from a MouseDown handler,
            // reads it. The wheel is not in this list because its coordinates are screen
            // coordinates already.
            CursorPos = ClientToScreen(TPoint{x, y});
            break;
        default: break;
    }
    auto down = [&](TMouseButton button, bool dbl) {
        TShiftState shift = keys;
        if (dbl) shift.Include(ssDouble);
        // The capture is taken before the handlers run, so the release arrives here even when the
        // mouse has left the control by then. Without csCaptureMouse there is no capture, and so
        // no Click either.
        if (button == mbLeft && ControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
        // The release of a double click's second press is no click of its own.
        if (button == mbLeft) ClickPending = dbl ? nullptr : this;
        if (dbl && ControlStyle.Contains(csDoubleClicks)) DblClick();
        MouseDown(button, shift, x, y);
    };
    auto up = [&](TMouseButton button) {
        // Decided before the capture and the pending click are given up, since it depends on both.
        const bool clicked = button == mbLeft && Capture == this && ClickPending == this;
        if (button == mbLeft) {
            // Released before MouseUp and Click, so a handler that takes the capture for something
            // else keeps it.
            if (Capture == this) SetMouseCapture(false);
            if (ClickPending == this) ClickPending = nullptr;
        }
        MouseUp(button, keys, x, y);
        // Click follows MouseUp, and only when the release is over the client area. In a control
        // 100 by 20, a press inside and a release at (120,5) gives MouseUp but no Click.
        if (clicked && ControlStyle.Contains(csClickEvents) && ClientRect().Contains(TPoint{x, y})) Click();
        if (button == mbRight && FPopupMenu) {
            const TPoint screen = ClientToScreen(TPoint{x, y});
            FPopupMenu->SetPopupComponent(this);
            FPopupMenu->Popup(screen.X, screen.Y);
        }
    };
    TDragging& drag = TDragging::Current();
    // While a drag runs, the moves and the left release of its source go to the drag, and
    // MouseMove, MouseUp and Click do not see them.
    if (drag.Source == this) {
        const TPoint screen = ClientToScreen(TPoint{x, y});
        if (Message.Msg == WM_MOUSEMOVE) {
            drag.MoveTo(screen);
            return;
        }
        if (Message.Msg == WM_LBUTTONUP) {
            // The release may come at a point no move was reported for, so the target there is
            // asked before the drop.
            drag.MoveTo(screen);
            drag.Finish(true, screen);
            return;
        }
    }
    // With dmAutomatic the press itself starts the drag, so the control gets neither MouseDown nor
    // Click from it. In the designer the press is handled in the usual way.
    if ((Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) && FDragMode == dmAutomatic &&
        !ComponentState().Contains(csDesigning)) {
        BeginDrag(true);
        return;
    }
    switch (Message.Msg) {
        case WM_LBUTTONDOWN: down(mbLeft, false); return;
        case WM_RBUTTONDOWN: down(mbRight, false); return;
        case WM_MBUTTONDOWN: down(mbMiddle, false); return;
        case WM_LBUTTONDBLCLK: down(mbLeft, true); return;
        case WM_RBUTTONDBLCLK: down(mbRight, true); return;
        case WM_MBUTTONDBLCLK: down(mbMiddle, true); return;
        case WM_LBUTTONUP: up(mbLeft); return;
        case WM_RBUTTONUP: up(mbRight); return;
        case WM_MBUTTONUP: up(mbMiddle); return;
        case WM_MOUSEMOVE: MouseMove(keys, x, y); return;
        case WM_MOUSEWHEEL: {
            // WParam: key flags low, signed delta high; LParam: screen position.
            const int delta = static_cast<int16_t>((Message.WParam >> 16) & 0xFFFF);
            // The cast to 16 bits keeps the sign: a WParam of 0xFF880000 has the high word 0xFF88,
            // which gives -120. x and y are passed on unchanged, as they are screen coordinates
            // here. A result of 1 tells the sender that the wheel was handled.
            Message.Result = DoMouseWheel(KeysToShiftState(Message.WParam & 0xFFFF), delta, TPoint{x, y}) ? 1 : 0;
            return;
        }
        case CM_MOUSEENTER:
            if (OnMouseEnter) OnMouseEnter(this);
            return;
        case CM_MOUSELEAVE:
            if (OnMouseLeave) OnMouseLeave(this);
            return;
        default: DefaultHandler(Message);
    }
}

void TControl::BeginDrag(bool Immediate, int Threshold) {
    TDragging& drag = TDragging::Current();
    // One drag runs at a time, and a second request is ignored.
    if (drag.Source) return;
    drag.Source = this;
    // An immediate drag counts as started without any movement, but it has no target until the
    // next mouse message asks for one.
    drag.Started = Immediate;
    drag.Threshold = Threshold < 0 ? 5 : Threshold;
    drag.Start = CursorPos;
    SetMouseCapture(true);
}

// Ends the drag from code. With Drop, the control last under the mouse gets the drop if it had
// accepted. The point passed on is the one where the drag started.
void TControl::EndDrag(bool Drop) {
    TDragging& drag = TDragging::Current();
    if (drag.Source != this) return;
    drag.Finish(Drop, drag.Start);
}

bool TControl::Dragging() const { return TDragging::Current().Source == this; }

void TControl::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
    if (OnDragOver) OnDragOver(this, Source, X, Y, State, Accept);
}

void TControl::DragDrop(TObject* Source, int X, int Y) {
    if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}

void TControl::DoEndDrag(TObject* Target, int X, int Y) {
    if (OnEndDrag) OnEndDrag(this, Target, X, Y);
}

bool TControl::MouseCapture() const { return Capture == this; }

void TControl::SetMouseCapture(bool Value) {
    if (Value) SetCaptureControl(this);
    else if (Capture == this) SetCaptureControl(nullptr);
}

bool TControl::HitTest(int X, int Y) const { return X >= 0 && Y >= 0 && X < FWidth && Y < FHeight; }

void TControl::Click() {
    if (OnClick) OnClick(this);
}

void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
    bool handled = false;
    if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
    return handled;
}

// Three cases: inside the control's own Paint, the canvas as the paint pass set it up; outside it
// while showing, a canvas that draws straight into the window's image; otherwise a canvas without
// a device.
TCanvas* TControl::ControlCanvas() {
    if (!FCanvas) FCanvas = std::make_unique<TCanvas>();
    if (PaintingControl == this) return FCanvas.get();
    TPoint pos;
    auto* root = dynamic_cast<TWinControl*>(const_cast<TControl*>(TControlPainter::Root(this, pos)));
    if (!root || !root->FImage || !Showing()) {
        FCanvas->SetDevice(nullptr);
        return FCanvas.get();
    }
    const TRegion visible = TControlPainter::VisibleRegion(this);
    TControlPainter::SetUp(this, root->FImage.get(), OffsetPoint(pos, ClientOffset()), visible);
    if (Display()) {
        // What is drawn now reaches the display with the window's next paint.
        root->FDrawn = UnionRect(root->FDrawn, visible.Bounds());
        if (root->FHandle) InvalidateWindow(root->FHandle);
    }
    return FCanvas.get();
}

TWinControl* TControl::PaintTarget() const { return FParent; }

// TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
    // The display hears of it while the children and the handle still exist. Each child then takes
    // itself out of FControls in its destructor, which is what ends the loop below.
    if (TDisplay* display = Display(); display && !FParent) display->WindowDestroyed(*this);
    if (FocusedWin == this) FocusedWin = nullptr;
    // Child controls go with their parent, whoever owns them.
    while (!FControls.empty()) delete FControls.back();
    DestroyHandle();
}

// The handle is made on first use, after those of all its parents. A paint requested before the
// window existed was only noted in FInvalid, so it is asked for again here.
HWND TWinControl::Handle() {
    if (!FHandle) {
        HWND parent = FParent ? FParent->Handle() : nullptr;
        FHandle = CreateWindowHandle(WindowClassName(), Text(), parent, [this](TMessage& m) { MainWndProc(m); });
        HandleMap()[FHandle] = this;
        if (!FInvalid.IsEmpty() && FVisible) InvalidateWindow(FHandle);
    }
    return FHandle;
}

void TWinControl::DestroyHandle() {
    if (!FHandle) return;
    // Taken out of the map first, so FindControl cannot find the control under a handle that no
    // longer exists.
    HandleMap().erase(FHandle);
    DestroyWindowHandle(FHandle);
    FHandle = nullptr;
}

std::string TWinControl::WindowClassName() const {
    return FWindowClassName.empty() ? ClassName() : FWindowClassName;
}

void TWinControl::MainWndProc(TMessage& Message) {
    if (WindowProc) WindowProc(Message);
    else WndProc(Message);
}

TControl* TWinControl::Controls(int Index) const {
    if (Index < 0 || Index >= ControlCount()) return nullptr;
    return FControls[static_cast<size_t>(Index)];
}

bool TWinControl::ContainsControl(const TControl* Control) const {
    for (const TControl* c = Control; c; c = c->FParent) {
        if (c == this) return true;
    }
    return false;
}

TControl* TWinControl::ControlAtPos(const TPoint& Pos, bool AllowDisabled) const {
    // Windowed children are searched first and graphic ones second, each from the end of the list,
    // so the topmost control at the point is found. Pos is in this control's client coordinates.
    for (int pass = 0; pass < 2; ++pass) {
        for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
            TControl* c = *it;
            const bool windowed = dynamic_cast<TWinControl*>(c) != nullptr;
            if (windowed != (pass == 0) || !c->FVisible || (!c->FEnabled && !AllowDisabled)) continue;
            if (c->HitTest(SubCoord(Pos.X, c->FLeft), SubCoord(Pos.Y, c->FTop))) return c;
        }
    }
    return nullptr;
}

void TWinControl::InsertControl(TControl* AControl) {
    FControls.push_back(AControl);
    // A new windowed child goes to the end of the tab order; graphic controls have no place in it.
    if (auto* w = dynamic_cast<TWinControl*>(AControl)) FTabList.push_back(w);
}

void TWinControl::RemoveControl(TControl* AControl) {
    FControls.erase(std::remove(FControls.begin(), FControls.end(), AControl), FControls.end());
    FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), AControl), FTabList.end());
    // The focus is lost as well when it is on a control deeper inside the one removed.
    if (auto* w = dynamic_cast<TWinControl*>(AControl); w && FocusedWin && w->ContainsControl(FocusedWin))
        FocusedWin = nullptr;
}

void TWinControl::AdjustClientRect(TRect& Rect) { Rect = ClientRect(); }

void TWinControl::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
    // A control's own parts (a tree's scroll bar) are made by it, not read from the stream.
    for (TControl* c : FControls) {
        // Children with another owner are left out, so that each component is handed over only
        // under the root that owns it.
        if (c->Owner() == Root && !c->ComponentStyle().Contains(csSubComponent)) Proc(c);
    }
}

void TWinControl::Realign() {
    // Aligning sets the children's bounds, and each SetBounds calls back to the parent. FAligning
    // stops that from starting again, and it is also reset when a handler throws, or the parent
    // would never align again.
    if (FAlignDisabled > 0 || FAligning) return;
    TRect r;
    AdjustClientRect(r);
    FAligning = true;
    try {
        AlignControls(nullptr, r);
    } catch (...) {
        FAligning = false;
        throw;
    }
    FAligning = false;
}

void TWinControl::EnableAlign() {
    // Disabling can be nested, and only the last EnableAlign aligns. A call without a matching
    // disable does nothing.
    if (FAlignDisabled > 0 && --FAlignDisabled == 0) Realign();
}

// Each aligned control takes a strip off Rect, and the next gets what is left. The list being
// sorted is a copy, so the stacking order in FControls stays as it is.
void TWinControl::AlignControls(TControl*, TRect& Rect) {
    auto take = [&](TAlign align) {
        std::vector<TControl*> list;
        for (TControl* c : FControls) {
            if (c->FAlign == align && c->FVisible) list.push_back(c);
        }
        // Controls with the same alignment are taken in the order of their present positions, the
        // one nearest the edge first. Those at the same position keep their order in FControls.
        std::stable_sort(list.begin(), list.end(), [align](TControl* a, TControl* b) {
            switch (align) {
                case alTop: return a->FTop < b->FTop;
                case alBottom: return AddCoord(a->FTop, a->FHeight) > AddCoord(b->FTop, b->FHeight);
                case alLeft: return a->FLeft < b->FLeft;
                case alRight: return AddCoord(a->FLeft, a->FWidth) > AddCoord(b->FLeft, b->FWidth);
                default: return false;
            }
        });
        for (TControl* c : list) {
            switch (align) {
                case alTop:
                    c->SetBounds(Rect.Left, Rect.Top, Rect.Width(), c->FHeight);
                    // Reads the height again after SetBounds, because constraints or CanResize may
                    // have changed it.
                    Rect.Top = AddCoord(Rect.Top, c->FHeight);
                    break;
                case alBottom:
                    c->SetBounds(Rect.Left, SubCoord(Rect.Bottom, c->FHeight), Rect.Width(), c->FHeight);
                    Rect.Bottom = SubCoord(Rect.Bottom, c->FHeight);
                    break;
                case alLeft:
                    c->SetBounds(Rect.Left, Rect.Top, c->FWidth, std::max(Rect.Height(), 0));
                    Rect.Left = AddCoord(Rect.Left, c->FWidth);
                    break;
                case alRight:
                    c->SetBounds(SubCoord(Rect.Right, c->FWidth), Rect.Top, c->FWidth, std::max(Rect.Height(), 0));
                    Rect.Right = SubCoord(Rect.Right, c->FWidth);
                    break;
                case alClient:
                    // Rect is not reduced here, so several alClient controls get the same
                    // rectangle and lie on top of each other.
                    c->SetBounds(Rect.Left, Rect.Top, std::max(Rect.Width(), 0), std::max(Rect.Height(), 0));
                    break;
                default: break;
            }
        }
    };
    // This order gives top and bottom strips the full width. In 100 by 100, a top strip 20 high, a
    // left one 30 wide and a client control get (0,0) 100 by 20, (0,20) 30 by 80, and (30,20) 70
    // by 80.
    for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) take(a);
    // Anchored controls keep their distance to the right and bottom edges.
    const TRect client = ClientRect();
    for (TControl* c : FControls) {
        if (c->FAlign != alNone) continue;
        int l = c->FLeft, t = c->FTop, w = c->FWidth, h = c->FHeight;
        // A control at left 10, 50 wide, in a client width of 200 has the distance 140. When the
        // client grows to 300, its right edge goes to 160. With akLeft as well it becomes 150
        // wide, and without it moves to left 110.
        if (c->FAnchors.Contains(akRight)) {
            const int right = SubCoord(client.Right, c->FAnchorRight);
            if (c->FAnchors.Contains(akLeft)) w = SubCoord(right, l);
            else l = SubCoord(right, w);
        }
        if (c->FAnchors.Contains(akBottom)) {
            const int bottom = SubCoord(client.Bottom, c->FAnchorBottom);
            if (c->FAnchors.Contains(akTop)) h = SubCoord(bottom, t);
            else t = SubCoord(bottom, h);
        }
        c->SetBounds(l, t, w, h);
    }
}

void TWinControl::ChildBoundsChanged(TControl* Child) {
    // Bounds set by the alignment itself must not change the distances. A control squeezed to
    // width 0 in a small parent would otherwise forget its distance and not grow back with the
    // parent.
    if (FAligning) return;
    const TRect client = ClientRect();
    Child->FAnchorRight = SubCoord(client.Right, AddCoord(Child->FLeft, Child->FWidth));
    Child->FAnchorBottom = SubCoord(client.Bottom, AddCoord(Child->FTop, Child->FHeight));
}

bool TWinControl::Showing() const { return FVisible && (!FParent || FParent->Showing()); }

void TWinControl::UpdateShowing() {
    // Every control in the tree is brought up to date even if one throws; the first exception is
    // kept and thrown again at the end.
    std::exception_ptr failure;
    UpdateShowing(failure);
    if (failure) std::rethrow_exception(failure);
}

void TWinControl::UpdateShowing(std::exception_ptr& Failure) {
    const bool showing = Showing();
    auto children = [&] {
        // A copy: a notification may add or remove controls.
        const std::vector<TWinControl*> windowed = FTabList;
        for (TWinControl* child : windowed) {
            // An earlier child's notification may have removed this one, so it is looked up in the
            // present list before it is used.
            if (std::find(FTabList.begin(), FTabList.end(), child) != FTabList.end()) child->UpdateShowing(Failure);
        }
    };
    // When showing, the children are notified before their parent, and when hiding after it.
    // FShowing holds the last state reported, so ShowingChanged runs only when that changes.
    if (showing) children();
    if (FShowing != showing) {
        FShowing = showing;
        try {
            ShowingChanged();
        } catch (...) {
            if (!Failure) Failure = std::current_exception();
        }
    }
    if (!showing) children();
}

void TWinControl::SetText(const std::string& Value) {
    if (Value == Text()) return;
    TControl::SetText(Value);
    if (FHandle) SetWindowText(FHandle, Value);
    if (TDisplay* display = Display(); display && !FParent) display->WindowCaptionChanged(*this);
}

void TWinControl::UpdateDisplay() {
    TDisplay* display = Display();
    if (!display) return;
    if (!FParent && Showing()) display->WindowShown(*this);
    else display->WindowHidden(*this);
}

// Every parent up to the top must be visible and enabled too, not just this control.
bool TWinControl::CanFocus() const {
    for (const TControl* c = this; c; c = c->FParent) {
        if (!c->FVisible || !c->FEnabled) return false;
    }
    return true;
}

bool TWinControl::Focused() const { return FocusedWin == this; }

void TWinControl::SetFocus() {
    if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    // The form records its active control even when this control already has the focus.
    if (TCustomForm* form = ParentForm(); form && form != this) form->SetActiveControlField(this);
    if (FocusedWin == this) return;
    TWinControl* old = FocusedWin;
    // Set before the messages go out, so the old control's exit handler already sees the new
    // focus. That handler may move the focus again, and in that case this control gets no
    // WM_SETFOCUS.
    FocusedWin = this;
    if (old) old->Perform(WM_KILLFOCUS, 0, 0);
    if (FocusedWin == this) Perform(WM_SETFOCUS, 0, 0);
}

int TWinControl::TabOrder() const {
    if (!FParent) return -1;
    auto& list = FParent->FTabList;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int Value) {
    if (!FParent) return;
    auto& list = FParent->FTabList;
    // The control is taken out first, so Value counts positions among the others. Moving the first
    // of three to 2 leaves two in the list and puts it after both; any larger value also puts it
    // last.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    const int pos = std::clamp(Value, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + pos, this);
}

void TWinControl::SetWindowRegion(const TRegion& Region, bool Redraw) {
    if (Redraw) Invalidate();
    FRegion = Region;
    if (Redraw) Invalidate();
}

void TWinControl::RemoveWindowRegion(bool Redraw) {
    FRegion.reset();
    if (Redraw) Invalidate();
}

bool TWinControl::HitTest(int X, int Y) const {
    if (!TControl::HitTest(X, Y)) return false;
    // Points inside the bounds but outside the region miss, so the mouse reaches whatever lies
    // beneath.
    return !FRegion || FRegion->Contains(X, Y);
}

void TWinControl::WndProc(TMessage& Message) {
    switch (Message.Msg) {
        case WM_PAINT:
            PaintWindow();
            return;
        // A control that shows the focus (its focus mark, a caret) paints the change.
        case WM_SETFOCUS:
            Invalidate();
            DoEnter();
            return;
        case WM_KILLFOCUS:
            Invalidate();
            DoExit();
            return;
        case WM_KEYDOWN:
        case WM_KEYUP: {
            // WParam: the key; LParam: the shift state's bits.
            uint16_t key = static_cast<uint16_t>(Message.WParam);
            const TShiftState shift = TShiftState::FromBits(static_cast<uint64_t>(Message.LParam));
            const bool down = Message.Msg == WM_KEYDOWN;
            TCustomForm* form = ParentForm();
            // A form with KeyPreview sees the key before the control does. The key is passed by
            // reference, and a handler that sets it to 0 ends the matter: whoever would come next
            // does not see it.
            if (form && form != this && form->KeyPreview()) {
                auto* f = static_cast<TWinControl*>(form);
                if (down) f->KeyDown(key, shift);
                else f->KeyUp(key, shift);
            }
            if (key == 0) return;
            if (down) KeyDown(key, shift);
            else KeyUp(key, shift);
            // Only a key press that both the form and the control left over reaches the form's own
            // key handling.
            if (down && key != 0 && form) form->DialogKey(this, key, shift);
            return;
        }
        case WM_CHAR: {
            char key = static_cast<char>(Message.WParam);
            TCustomForm* form = ParentForm();
            if (form && form != this && form->KeyPreview()) static_cast<TWinControl*>(form)->KeyPress(key);
            if (key != 0) KeyPress(key);
            return;
        }
        default: TControl::WndProc(Message);
    }
}

void TWinControl::KeyDown(uint16_t& Key, TShiftState Shift) {
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyPress(char& Key) {
    if (OnKeyPress) OnKeyPress(this, Key);
}

void TWinControl::KeyUp(uint16_t& Key, TShiftState Shift) {
    if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::DoEnter() {
    if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
    if (OnExit) OnExit(this);
}

void TWinControl::Invalidate() { TControl::Invalidate(); }

void TWinControl::Update() {
    if (FParent) {
        TControl::Update();
        return;
    }
    // Without a handle there is no window to paint. The invalid area stays noted until there is
    // one.
    if (!FHandle) return;
    ValidateWindow(FHandle);
    PaintWindow();
}

void TWinControl::PaintWindow() {
    // Children have no image of their own; they are painted as part of their top-level window.
    if (FParent || !Showing()) return;
    if (!FImage) {
        FImage = std::make_unique<TRasterDevice>(FWidth, FHeight);
        FImageCanvas = std::make_unique<TCanvas>(FImage.get());
        FInvalid = Bounds(0, 0, FWidth, FHeight);
    } else if (FImage->Width() != FWidth || FImage->Height() != FHeight) {
        FImage->SetSize(FWidth, FHeight, false);
        // After a change of size the whole window is painted, whatever was invalid before.
        FInvalid = Bounds(0, 0, FWidth, FHeight);
    }
    // Both areas are taken and cleared before painting, so an Invalidate called from a Paint
    // handler counts for the next pass and is not lost.
    const TRect drawn = FDrawn;
    FDrawn = TRect{};
    const TRect painted = FInvalid;
    FInvalid = TRect{};
    // When there was only direct drawing, nothing is painted and the pass just shows the image as
    // it is.
    if (!painted.IsEmpty()) {
        const TRegion clip(painted);
        FImageCanvas->SelectClipRgn(&clip);
        PaintNonClient(*FImageCanvas);
        FImageCanvas->SelectClipRgn(nullptr);
        TControlPainter::PaintTree(this, FImage.get(), TPoint{}, clip);
    }
    const TRect shown = UnionRect(painted, drawn);
    if (TDisplay* display = Display(); display && !shown.IsEmpty()) display->WindowPainted(*this, shown);
}

void TWinControl::VisibleChanged() {
    // A hidden control cannot keep the focus, nor can anything inside it.
    if (!FVisible && FocusedWin && ContainsControl(FocusedWin)) FocusedWin = nullptr;
    if (!FParent && FVisible) {
        // Showing a top-level window is what creates its handle, if it has none yet, and its whole
        // area is then to be painted.
        Handle();
        FInvalid = Bounds(0, 0, FWidth, FHeight);
        InvalidateWindow(FHandle);
    }
}

void TWinControl::ColorChanged() {
    TControl::ColorChanged();
    for (TControl* c : FControls) c->ParentColorChanged();
}

void TWinControl::FontChanged() {
    TControl::FontChanged();
    for (TControl* c : FControls) c->ParentFontChanged();
}

void TWinControl::EnabledChanged() {
    TControl::EnabledChanged();
    if (!FEnabled && FocusedWin && ContainsControl(FocusedWin)) FocusedWin = nullptr;
}

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl* FindControl(HWND Wnd) {
    auto& map = HandleMap();
    auto it = map.find(Wnd);
    return it == map.end() ? nullptr : it->second;
}

// Answers 0 for a handle that belongs to no control and 1 otherwise. A null Region gives the
// control its full rectangle back.
int SetWindowRgn(HWND Wnd, const TRegion* Region, bool Redraw) {
    TWinControl* c = FindControl(Wnd);
    if (!c) return 0;
    if (Region) c->SetWindowRegion(*Region, Redraw);
    else c->RemoveWindowRegion(Redraw);
    return 1;
}

TSize ScreenTextExtent(const TFont* Font, const std::string& Text) {
    TFont screenFont;  // at the screen's resolution
    screenFont.Assign(Font);
    return MeasureText(Text, screenFont.Data());
}

// The reverse of ShiftStateToKeys. A double click has no flag here, so ssDouble is lost on the
// way, and WndProc adds it from the message instead.
TShiftState KeysToShiftState(WPARAM Keys) {
    TShiftState s;
    if (Keys & MK_SHIFT) s.Include(ssShift);
    if (Keys & MK_CONTROL) s.Include(ssCtrl);
    if (Keys & MK_LBUTTON) s.Include(ssLeft);
    if (Keys & MK_RBUTTON) s.Include(ssRight);
    if (Keys & MK_MBUTTON) s.Include(ssMiddle);
    if (Keys & MK_ALT) s.Include(ssAlt);
    return s;
}

WPARAM ShiftStateToKeys(TShiftState Shift) {
    WPARAM k = 0;
    if (Shift.Contains(ssShift)) k |= MK_SHIFT;
    if (Shift.Contains(ssCtrl)) k |= MK_CONTROL;
    if (Shift.Contains(ssLeft)) k |= MK_LBUTTON;
    if (Shift.Contains(ssRight)) k |= MK_RBUTTON;
    if (Shift.Contains(ssMiddle)) k |= MK_MBUTTON;
    if (Shift.Contains(ssAlt)) k |= MK_ALT;
    return k;
}

TWinControl* FocusedControl() { return FocusedWin; }

TControl* ControlAtScreenPos(TControl* Root, const TPoint& Pos) {
    // Answers the control a mouse message at this screen position belongs to, or null.
    if (!Root->Showing()) return nullptr;
    TControl* c = Root;
    if (!c->HitTest(Pos.X - Root->Left(), Pos.Y - Root->Top())) return nullptr;
    for (;;) {
        auto* win = dynamic_cast<TWinControl*>(c);
        if (!win) break;
        const TPoint local = win->ScreenToClient(Pos);
        // A point on a control's frame, outside its client area, belongs to that control and to
        // none of its children.
        if (!win->ClientRect().Contains(local)) break;
        // Disabled children are found too, so a disabled windowed control shields what lies
        // beneath it.
        TControl* child = win->ControlAtPos(local, true);
        if (!child) break;
        // A disabled graphic control lets the point through to its parent.
        if (!child->Enabled() && !dynamic_cast<TWinControl*>(child)) break;
        c = child;
    }
    // If the control found or any of its parents is disabled, nobody gets the message.
    for (TControl* p = c; p; p = p->Parent()) {
        if (!p->Enabled()) return nullptr;
    }
    return c;
}

TControl* FindDragTarget(const TPoint& Pos) {
    const std::vector<HWND> windows = TopLevelWindows();
    // Goes from the end of the list to its start, and the first window with a control at the point
    // wins. A window that answers null lets the search go on to the next.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        TWinControl* root = FindControl(*it);
        if (root && !root->Parent()) {
            if (TControl* c = ControlAtScreenPos(root, Pos)) return c;
        }
    }
    return nullptr;
}

TControl* MouseControl() { return MouseOver; }

TPoint GetCursorPos() { return CursorPos; }

void SetMouseControl(TControl* Control) {
    if (Control == MouseOver) return;
    TControl* old = MouseOver;
    // Changed before the messages are sent. If the handler for leaving sets yet another control,
    // the check below keeps this one from hearing an entry that no longer holds.
    MouseOver = Control;
    if (old) old->Perform(CM_MOUSELEAVE, 0, 0);
    if (MouseOver == Control && Control) Control->Perform(CM_MOUSEENTER, 0, 0);
}

TControl* GetCaptureControl() { return Capture; }

void SetCaptureControl(TControl* Control) {
    if (Control == Capture) return;
    TControl* old = Capture;
    // The old holder is told last, when MouseCapture already answers false for it.
    Capture = Control;
    if (TDisplay* display = Display()) display->CaptureChanged(Capture);
    if (old) old->Perform(WM_CAPTURECHANGED, 0, 0);
}

// Setting Color clears ParentColor, and setting ParentColor to true takes the parent's colour
// again, so the order in which the two are set decides the result. The same holds for Font and
// ParentFont.
PUBLISHED(TControl, TComponent,
    PROPERTY("Left", &TControl::Left, &TControl::SetLeft),
    PROPERTY("Top", &TControl::Top, &TControl::SetTop),
    PROPERTY("Width", &TControl::Width, &TControl::SetWidth),
    PROPERTY("Height", &TControl::Height, &TControl::SetHeight),
    PROPERTY("Align", &TControl::Align, &TControl::SetAlign, Default(alNone)),
    PROPERTY("Anchors", &TControl::Anchors, &TControl::SetAnchors, Default(TAnchors{akLeft, akTop})),
    PROPERTY("Visible", &TControl::Visible, &TControl::SetVisible, Default(true)),
    PROPERTY("Enabled", &TControl::Enabled, &TControl::SetEnabled, Default(true)),
    PROPERTY("Color", &TControl::Color, &TControl::SetColor, Idents("TColor"), Stored(&TControl::IsColorStored)),
    PROPERTY("ParentColor", &TControl::ParentColor, &TControl::SetParentColor, Default(false)),
    PROPERTY("Font", &TControl::Font, &TControl::SetFont, Stored(&TControl::IsFontStored)),
    PROPERTY("ParentFont", &TControl::ParentFont, &TControl::SetParentFont, Default(true)),
    PROPERTY("Hint", &TControl::Hint, &TControl::SetHint),
    PROPERTY("ShowHint", &TControl::ShowHint, &TControl::SetShowHint, Default(false)),
    PROPERTY("Cursor", &TControl::Cursor, &TControl::SetCursor, Default(crDefault)));

PUBLISHED(TWinControl, TControl,
    PROPERTY("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, Default(false)));

// Streams create these classes by name.
namespace {
// The constant exists for its initialiser, which registers the classes while the program's static
// objects are being set up.
const bool ControlsRegistered = [] {
    RegisterClass(TControl::StaticClass());
    RegisterClass(TWinControl::StaticClass());
    RegisterClass(TCustomControl::StaticClass());
    RegisterClass(TGraphicControl::StaticClass());
    return true;
}();
}  // namespace
