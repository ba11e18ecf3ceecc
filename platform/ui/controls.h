#pragma once
// Controls: TControl (bounds, alignment, visibility, appearance, mouse, painting), TWinControl (a window
// handle, child controls, keys and focus, a window region), TCustomControl and TGraphicControl (controls
// that paint themselves on a canvas).
//
// Headless painting: a top-level window keeps a window image. When it handles WM_PAINT it paints what
// is invalid into that image: its frame, then each control in z-order (a windowed control's graphic
// children before its windowed ones), each through its own canvas whose origin is the control's client
// origin and whose clip is the control's visible part (inside its parent chain and its window region).
// A windowed control is filled with its colour first unless it is csOpaque or its window has the
// extended style WS_EX_TRANSPARENT, which leaves what its parent painted beneath it.
// Drawing on a control's canvas outside Paint lands in the window image as well.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/types.h"
#include "platform/gfx/color.h"
#include "platform/gfx/region.h"
#include "platform/stream/component.h"
#include "platform/stream/sets.h"
#include "platform/stream/typinfo.h"
#include "platform/ui/messages.h"

class TRasterDevice;
class TCanvas;
class TFont;
class TPopupMenu;
class TWinControl;
class TCustomForm;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;

enum TShiftStateFlag { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateFlag>;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum TDragMode { dmManual, dmAutomatic };
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
QV_ENUM_IDENTS(TDragMode, dmManual, dmAutomatic)

enum TControlStyleFlag {
    csAcceptsControls,  // may be the Parent of other controls at design time
    csCaptureMouse,     // captures the mouse while a button is down
    csClickEvents,      // a left button released over the control clicks it
    csDoubleClicks,     // double clicks arrive as such (else as a second click)
    csOpaque,           // paints its whole area: the pixels beneath are not copied in first
    csSetCaption        // the name set at design time becomes the caption
};
using TControlStyle = TSet<TControlStyleFlag>;

using TCursor = int;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSizeNESW = -6,
                  crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10, crHourGlass = -11,
                  crDrag = -12, crNoDrop = -13, crHSplit = -14, crVSplit = -15, crNo = -18, crHelp = -20,
                  crHandPoint = -21, crSizeAll = -22;

enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TFormBorderStyle = TBorderStyle;

QV_ENUM_IDENTS(TAlign, alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom)
QV_ENUM_IDENTS(TAnchorKind, akLeft, akTop, akRight, akBottom)
QV_ENUM_IDENTS(TBorderStyle, bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin)

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;
using TKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
using TCanResizeEvent = std::function<void(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize)>;
using TDragOverEvent =
    std::function<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;

// The largest position and size of a control, far beyond any screen: values from a file are limited
// to it, so sums of a few coordinates in layout and painting stay inside the int range.
constexpr int MaxControlCoord = 1 << 24;

// Limits a control's size; 0 means no limit.
struct TSizeConstraints {
    int MinWidth = 0;
    int MinHeight = 0;
    int MaxWidth = 0;
    int MaxHeight = 0;
};

class TControl : public TComponent {
    QV_CLASS(TControl, TComponent)
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    // Parent and streaming links.
    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* AParent);
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* Value) override;
    bool HasParent() const override { return true; }
    // The form the control is on, or nullptr.
    TCustomForm* ParentForm() const;

    // Bounds, relative to the parent's client area (screen coordinates for a control without parent).
    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
    void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
    void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
    void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
    // A size change is offered to CanResize first (and limited by Constraints); a refused size keeps the
    // old size but the position still moves. Positions and sizes are limited to MaxControlCoord.
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
    void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
    virtual TRect ClientRect() const;
    int ClientWidth() const { return ClientRect().Width(); }
    int ClientHeight() const { return ClientRect().Height(); }
    void SetClientWidth(int Value);
    void SetClientHeight(int Value);
    // Where the client area starts inside the bounds (a form's frame and caption).
    virtual TPoint ClientOffset() const { return TPoint{}; }
    TPoint ClientOrigin() const;  // screen position of client (0, 0)
    TPoint ClientToScreen(const TPoint& p) const;
    TPoint ScreenToClient(const TPoint& p) const;
    // Whether a point of the client area is seen: this control is the topmost one there, inside the
    // client area of every parent.
    bool InView(const TPoint& p) const;
    TSizeConstraints Constraints;

    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign Value);
    TAnchors Anchors() const { return FAnchors; }
    void SetAnchors(TAnchors Value) { FAnchors = Value; }

    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible and on a parent chain that shows (a top-level window shows when visible).
    virtual bool Showing() const;
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool Value);

    // Appearance. ParentColor and ParentFont follow the parent until the own value is set.
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);
    TFont* Font() const { return FFont.get(); }
    void SetFont(const TFont* Value);
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    const std::string& Caption() const { return FText; }
    void SetCaption(const std::string& Value) { SetText(Value); }
    const std::string& Text() const { return FText; }
    virtual void SetText(const std::string& Value);
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value) { FHint = Value; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value) { FShowHint = Value; }
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value) { FCursor = Value; }
    // Streamed only when not taken from the parent.
    bool IsColorStored() const { return !FParentColor; }
    bool IsFontStored() const { return !FParentFont; }
    TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* Value);
    TControlStyle ControlStyle;

    // Z-order among the siblings; a showing top-level window comes to the front of the screen's windows.
    void BringToFront();
    void SendToBack();

    // Painting: Invalidate marks the control (or a rectangle of its client area) for the next paint of
    // its window; Update paints what is marked now; Repaint does both.
    virtual void Invalidate();
    void InvalidateRect(const TRect& r);
    virtual void Update();
    void Repaint();
    void Refresh() { Repaint(); }

    // Messages: Perform calls WindowProc (WndProc unless replaced); WndProc handles the messages the
    // control knows, then Dispatch gives the rest to DefaultHandler.
    LRESULT Perform(UINT Msg, WPARAM WParam, LPARAM LParam);
    TWndMethod WindowProc;
    virtual void WndProc(TMessage& Message);
    virtual void DefaultHandler(TMessage& Message) {}

    bool MouseCapture() const;
    void SetMouseCapture(bool Value);
    // Whether the point (client coordinates) belongs to the control: inside its bounds and its region.
    virtual bool HitTest(int X, int Y) const;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TMouseWheelEvent OnMouseWheel;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TNotifyEvent OnResize;
    TCanResizeEvent OnCanResize;

    // Calls Click as a user's click would (buttons answer with their action).
    virtual void Click();

    // Dragging. With dmAutomatic a left press starts a drag instead of a mouse-down. While a drag runs
    // the source has the mouse: each move asks the control under the mouse DragOver (entering, moving,
    // leaving), the release drops on it when it accepted, and the source's EndDrag names the control
    // that took the drop (nullptr when none did).
    TDragMode DragMode() const { return FDragMode; }
    void SetDragMode(TDragMode Value) { FDragMode = Value; }
    // Not immediate: the drag starts once the mouse moved Threshold pixels (5 when negative).
    void BeginDrag(bool Immediate, int Threshold = -1);
    void EndDrag(bool Drop);
    bool Dragging() const;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TEndDragEvent OnEndDrag;

protected:
    // True when the new size is acceptable; may change it. Fires OnCanResize.
    virtual bool CanResize(int& NewWidth, int& NewHeight);
    virtual void Resize();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
    // Accept starts true when OnDragOver is assigned, which may change it.
    virtual void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept);
    virtual void DragDrop(TObject* Source, int X, int Y);
    virtual void DoEndDrag(TObject* Target, int X, int Y);
    // Draws the control on its Canvas (client coordinates); the default draws nothing.
    virtual void Paint() {}
    // The control's canvas, set up on the window image at the control's place (no device while the
    // control is on no showing window).
    TCanvas* ControlCanvas();

    virtual void ColorChanged();
    virtual void FontChanged();
    virtual void TextChanged();
    virtual void EnabledChanged();
    virtual void VisibleChanged();
    void ParentColorChanged();
    void ParentFontChanged();
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // The window that paints this control (a windowed control itself, else its parent), or nullptr.
    virtual TWinControl* PaintTarget() const;
    // Marks a rectangle in window-image coordinates of the top-level window.
    void InvalidateInWindow(const TRect& r);

private:
    friend class TWinControl;
    friend struct TControlPainter;
    friend struct TInputDispatch;
    friend struct TDragging;
    void SetBoundsNoResize(int ALeft, int ATop, int AWidth, int AHeight);

    TWinControl* FParent = nullptr;
    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    TAlign FAlign = alNone;
    TAnchors FAnchors{akLeft, akTop};
    bool FVisible = true;
    bool FEnabled = true;
    TColor FColor = clBtnFace;
    bool FParentColor = false;
    std::unique_ptr<TFont> FFont;
    bool FParentFont = true;
    std::string FText;
    std::string FHint;
    bool FShowHint = false;
    TCursor FCursor = crDefault;
    TPopupMenu* FPopupMenu = nullptr;
    TDragMode FDragMode = dmManual;
    std::unique_ptr<TCanvas> FCanvas;
    // Anchor distances to the parent's right and bottom client edges, kept while the parent resizes.
    int FAnchorRight = 0;
    int FAnchorBottom = 0;
};

// A windowed control frees its child controls when it goes (whoever owns them), so children are
// allocated with new.
class TWinControl : public TControl {
    QV_CLASS(TWinControl, TControl)
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    // The window handle, created on first use with WindowClassName and the caption as title.
    HWND Handle();
    bool HandleAllocated() const { return FHandle != nullptr; }
    void HandleNeeded() { Handle(); }
    // The window's class name: the control's class name unless set before the handle exists.
    std::string WindowClassName() const;
    void SetWindowClassName(const std::string& Value) { FWindowClassName = Value; }

    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int Index) const;  // in z-order, bottom first; nullptr outside the range
    bool ContainsControl(const TControl* Control) const;
    // The visible child at a client point (topmost first; windowed children above graphic ones).
    TControl* ControlAtPos(const TPoint& Pos, bool AllowDisabled) const;

    // Narrows the rectangle that aligned children share; the default gives the client rectangle.
    virtual void AdjustClientRect(TRect& Rect);
    // Lays out aligned and anchored children again.
    void Realign();
    void DisableAlign() { ++FAlignDisabled; }
    void EnableAlign();

    bool Showing() const override;
    void SetText(const std::string& Value) override;

    // Streaming: the child controls that Root owns are written inside their parent; children read
    // inside a control belong to the control's owner (the form).
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
    TComponent* GetChildOwner() override { return Owner() ? Owner() : this; }

    // Enter and Escape on the form: true when this control took the key (a default or cancel button).
    virtual bool DialogKeyAction(uint16_t Key) { return false; }

    // Keyboard focus.
    virtual bool CanFocus() const;
    bool Focused() const;
    virtual void SetFocus();
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool Value) { FTabStop = Value; }
    int TabOrder() const;
    void SetTabOrder(int Value);

    // The window region (client coordinates of the bounds): painting and hit tests keep inside it.
    void SetWindowRegion(const TRegion& Region, bool Redraw);
    void RemoveWindowRegion(bool Redraw);
    const TRegion* WindowRegion() const { return FRegion ? &*FRegion : nullptr; }
    bool HitTest(int X, int Y) const override;

    void WndProc(TMessage& Message) override;
    void Invalidate() override;
    void Update() override;

    // The window image of a top-level window (window coordinates, frame included) once it has painted;
    // nullptr for a child.
    TRasterDevice* WindowImage() const { return FImage.get(); }
    // The part of the window image that waits for painting.
    const TRect& InvalidRect() const { return FInvalid; }

    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyUp;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

protected:
    virtual void KeyDown(uint16_t& Key, TShiftState Shift);
    virtual void KeyPress(char& Key);
    virtual void KeyUp(uint16_t& Key, TShiftState Shift);
    virtual void DoEnter();
    virtual void DoExit();
    virtual void AlignControls(TControl* AControl, TRect& Rect);
    // Called on every change of Showing(): the control's own visibility, its parent's or an
    // ancestor's (a form shown or hidden, a page switched), a new parent. A control that starts
    // showing hears it after its windowed children, one that stops showing before them.
    virtual void ShowingChanged() {}
    // The non-client part of a top-level window (frame, caption) on its window image.
    virtual void PaintNonClient(TCanvas& Canvas) {}
    TWinControl* PaintTarget() const override { return const_cast<TWinControl*>(this); }
    void VisibleChanged() override;
    void ColorChanged() override;
    void FontChanged() override;
    void EnabledChanged() override;
    virtual void DestroyHandle();

private:
    friend class TControl;
    friend struct TControlPainter;
    friend struct TInputDispatch;
    void InsertControl(TControl* AControl);
    void RemoveControl(TControl* AControl);
    void MainWndProc(TMessage& Message);
    void PaintWindow();
    void ChildBoundsChanged(TControl* Child);
    // Calls ShowingChanged here and below wherever Showing() no longer is what it was; the first
    // exception goes on once every control has been told.
    void UpdateShowing();
    void UpdateShowing(std::exception_ptr& Failure);
    // Tells the display whether this window shows as a top-level window.
    void UpdateDisplay();

    HWND FHandle = nullptr;
    std::string FWindowClassName;
    std::vector<TControl*> FControls;  // z-order, bottom first
    std::vector<TWinControl*> FTabList;
    bool FTabStop = false;
    int FAlignDisabled = 0;
    bool FAligning = false;
    std::optional<TRegion> FRegion;
    std::unique_ptr<TRasterDevice> FImage;
    std::unique_ptr<TCanvas> FImageCanvas;
    TRect FInvalid;
    TRect FDrawn;  // drawn outside a paint while a display shows the window
    bool FShowing = false;  // Showing() as ShowingChanged last reported it
};

class TCustomControl : public TWinControl {
    QV_CLASS(TCustomControl, TWinControl)
public:
    explicit TCustomControl(TComponent* AOwner);
    TCanvas* Canvas() { return ControlCanvas(); }
};

class TGraphicControl : public TControl {
    QV_CLASS(TGraphicControl, TControl)
public:
    explicit TGraphicControl(TComponent* AOwner);
    TCanvas* Canvas() { return ControlCanvas(); }
};

// The windowed control that owns a handle, or nullptr.
TWinControl* FindControl(HWND Wnd);
// Window regions by handle: Region nullptr removes the region. Answers 0 for an unknown window.
int SetWindowRgn(HWND Wnd, const TRegion* Region, bool Redraw);

// The extent of a line of text in a font, measured as the screen draws it.
TSize ScreenTextExtent(const TFont* Font, const std::string& Text);

// The shift state of a mouse message's key flags (WParam).
TShiftState KeysToShiftState(WPARAM Keys);
WPARAM ShiftStateToKeys(TShiftState Shift);

// The control that has the keyboard focus, or nullptr.
TWinControl* FocusedControl();
// The control under the mouse; a change sends CM_MOUSELEAVE to the old one and CM_MOUSEENTER to the new.
TControl* MouseControl();
void SetMouseControl(TControl* Control);
// The mouse cursor's screen position: the point of the last mouse message a control took.
TPoint GetCursorPos();
// The topmost control at a screen point inside the top-level control Root (by hit test, window regions
// included), or nullptr when none is there or it sits on a disabled parent; a disabled graphic control
// lets the point through to its parent.
TControl* ControlAtScreenPos(TControl* Root, const TPoint& Pos);
// The same over all showing top-level windows, the last created first.
TControl* FindDragTarget(const TPoint& Pos);

// The control that captures the mouse, or nullptr.
TControl* GetCaptureControl();
void SetCaptureControl(TControl* Control);
