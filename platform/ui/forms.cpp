/*
 * Runs top-level windows: their list on the screen, frame and caption, placement, modal runs,
 * closing, dialog keys and PNG screenshots. A form joins Screen's list when constructed and leaves
 * it when destroyed. ShowModal shows the form and lets a responder answer it or, with a display
 * and no responder, handles messages in RunModalLoop; both normally end through CloseModal, which
 * asks OnCloseQuery and then OnClose. FModalResult carries the answer between these steps, and
 * mrNone in it keeps the run going. The responder, the observer and the stack of modal forms are
 * shared by the whole process.
 */
#include "platform/ui/forms.h"

#include <algorithm>

#include "platform/core/exception.h"
#include "platform/core/fileutils.h"
#include <cairo.h>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/rasterdevice.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/application.h"
#include "platform/ui/display.h"
#include "platform/ui/menus.h"

namespace {

// Built on the first call, so code that runs during another unit's static initialisation can
// already use it.
TModalResponder& Responder() {
    static TModalResponder responder;
    return responder;
}

TModalObserver& Observer() {
    static TModalObserver observer;
    return observer;
}

// The forms whose modal loops run on the display, the innermost last.
std::vector<TCustomForm*>& ModalForms() {
    static std::vector<TCustomForm*> forms;
    return forms;
}

// Rounds a responder may take to get a modal form past a refusing close query.
constexpr int kModalRounds = 10;

// Depth first, each control before its children; DialogKey offers Return and Escape in this order.
void CollectWinControls(TWinControl* parent, std::vector<TWinControl*>& out) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
        if (auto* w = dynamic_cast<TWinControl*>(parent->Controls(i))) {
            out.push_back(w);
            CollectWinControls(w, out);
        }
    }
}

}  // namespace

TScreen* Screen = new TScreen();  // never freed: forms may outlive static destruction

// A side is at least 1, so a request for 0 x 600 gives 1 x 600.
void TScreen::SetDesktopSize(int AWidth, int AHeight) {
    FWidth = std::max(AWidth, 1);
    FHeight = std::max(AHeight, 1);
}

TCustomForm* TScreen::Forms(int Index) const {
    if (Index < 0 || Index >= FormCount()) return nullptr;
    return FForms[static_cast<size_t>(Index)];
}

// The form holding the focus wins. Without one it is the form shown last, or nullptr when that
// form has been destroyed or none was shown.
TCustomForm* TScreen::ActiveForm() const {
    if (TWinControl* f = FocusedControl()) {
        if (TCustomForm* form = f->ParentForm()) return form;
    }
    return FLastShown;
}

TCustomForm* InnermostModalForm() { return ModalForms().empty() ? nullptr : ModalForms().back(); }

void SetModalResponder(TModalResponder Responder_) { Responder() = std::move(Responder_); }

const TModalResponder& ModalResponder() { return Responder(); }

// FPrevious takes the old responder before the body installs the new one, and the destructor puts
// it back. Nested scopes must therefore end in the reverse order of their start.
TModalResponderScope::TModalResponderScope(TModalResponder Responder_) : FPrevious(std::move(Responder())) {
    Responder() = std::move(Responder_);
}

TModalResponderScope::~TModalResponderScope() { Responder() = std::move(FPrevious); }

TModalObserverScope::TModalObserverScope(TModalObserver Observer_) : FPrevious(std::move(Observer())) {
    Observer() = std::move(Observer_);
}

TModalObserverScope::~TModalObserverScope() { Observer() = std::move(FPrevious); }

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
    SetVisible(false);
    SetParentFont(false);
    SetBounds(0, 0, 320, 240);
    Screen->FForms.push_back(this);
}

// OnDestroy runs first, while the form is still listed and its members are intact. An exception
// leaving a destructor would end the program, so it goes to the application instead. The rest
// drops the pointers that Screen and Application hold to this form.
TCustomForm::~TCustomForm() {
    if (OnDestroy) {
        try {
            OnDestroy(this);
        } catch (...) {
            Application->HandleException(this);
        }
    }
    auto& forms = Screen->FForms;
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
    if (Screen->FLastShown == this) Screen->FLastShown = nullptr;
    if (Application->MainForm() == this) Application->SetMainForm(nullptr);
}

void TCustomForm::SetBorderStyle(TBorderStyle Value) {
    if (Value == FBorderStyle) return;
    FBorderStyle = Value;
    // The style decides the frame width and the caption height, so the client area changes and the
    // controls need aligning again.
    Realign();
    Invalidate();
}

namespace {
bool WindowSystemFramesOn = false;
}  // namespace

void SetWindowSystemFrames(bool On) {
    if (On == WindowSystemFramesOn) return;
    WindowSystemFramesOn = On;
    // FrameWidth and CaptionHeight become 0, or stop being 0, for the forms with a border, so
    // their client areas change size.
    for (int i = 0; i < Screen->FormCount(); ++i) {
        TCustomForm* form = Screen->Forms(i);
        form->Realign();
        form->Invalidate();
    }
}

bool WindowSystemFrames() { return WindowSystemFramesOn; }

bool WindowSystemFramed(const TCustomForm& Form) { return WindowSystemFramesOn && Form.BorderStyle() != bsNone; }

int TCustomForm::FrameWidth() const { return FBorderStyle == bsNone || WindowSystemFramed(*this) ? 0 : 3; }

int TCustomForm::CaptionHeight() const {
    if (WindowSystemFramed(*this)) return 0;
    switch (FBorderStyle) {
        case bsNone: return 0;
        case bsToolWindow:
        case bsSizeToolWin: return 16;
        default: return 20;
    }
}

// In client coordinates, so it starts at 0, 0. A sizeable form of 320 x 240 that draws its own
// frame has 320 - 6 = 314 by 240 - 6 - 20 = 214; a form smaller than its frame gets 0 rather than
// a negative size.
TRect TCustomForm::ClientRect() const {
    const int f = FrameWidth();
    return Bounds(0, 0, std::max(Width() - 2 * f, 0), std::max(Height() - 2 * f - CaptionHeight(), 0));
}

void TCustomForm::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
    for (int i = 0; i < ComponentCount(); ++i) {
        TComponent* c = Components(i);
        // Components without a parent are no part of the control tree, so they are passed on here;
        // those with a parent are left to the base class. Passing both here could report a control
        // twice.
        if (!c->HasParent() && !c->ComponentStyle().Contains(csSubComponent)) Proc(c);
    }
    TWinControl::GetChildren(Proc, Root);
}

TPoint TCustomForm::ClientOffset() const { return TPoint{FrameWidth(), FrameWidth() + CaptionHeight()}; }

// The control is remembered even when it cannot take the focus yet; VisibleChanged then focuses it
// when the form shows.
void TCustomForm::SetActiveControl(TWinControl* Control) {
    SetActiveControlField(Control);
    if (Control && Showing() && Control->CanFocus()) Control->SetFocus();
}

// Only records the control and moves the free notification from the old one to the new, so that
// Notification can clear the field when the control is destroyed.
void TCustomForm::SetActiveControlField(TWinControl* Control) {
    if (Control == FActiveControl) return;
    if (FActiveControl) FActiveControl->RemoveFreeNotification(this);
    FActiveControl = Control;
    if (Control) Control->FreeNotification(this);
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    // Past this point the component is going away, and a pointer kept to it would later be used by
    // VisibleChanged or DialogKey.
    if (Operation != opRemove) return;
    if (AComponent == FActiveControl) FActiveControl = nullptr;
    if (AComponent == FMenu) FMenu = nullptr;
}

void TCustomForm::SetMenu(TMainMenu* Value) {
    if (Value == FMenu) return;
    if (FMenu) FMenu->RemoveFreeNotification(this);
    FMenu = Value;
    if (Value) Value->FreeNotification(this);
}

void TCustomForm::SetAlphaBlend(bool Value) {
    FAlphaBlend = Value;
    UpdateLayered();
}

void TCustomForm::SetAlphaBlendValue(uint8_t Value) {
    FAlphaBlendValue = Value;
    UpdateLayered();
}

void TCustomForm::SetTransparentColor(bool Value) {
    FTransparentColor = Value;
    UpdateLayered();
}

void TCustomForm::SetTransparentColorValue(TColor Value) {
    FTransparentColorValue = Value;
    UpdateLayered();
}

// Both effects share the one WS_EX_LAYERED bit, so it goes only when neither is on. The bit is set
// before the attributes, which apply to a layered window only. Colour and alpha are both passed
// each time, and the flags say which of them count.
void TCustomForm::UpdateLayered() {
    HWND wnd = Handle();
    int32_t ex = GetWindowLong(wnd, GWL_EXSTYLE);
    if (!FAlphaBlend && !FTransparentColor) {
        SetWindowLong(wnd, GWL_EXSTYLE, ex & ~WS_EX_LAYERED);
        return;
    }
    SetWindowLong(wnd, GWL_EXSTYLE, ex | WS_EX_LAYERED);
    uint32_t flags = (FAlphaBlend ? LWA_ALPHA : 0) | (FTransparentColor ? LWA_COLORKEY : 0);
    SetLayeredWindowAttributes(wnd, static_cast<uint32_t>(ColorToRGB(FTransparentColorValue)), FAlphaBlendValue,
                               flags);
}

void TCustomForm::SetWindowState(TWindowState Value) {
    if (Value == FWindowState) return;
    // Saved only when leaving wsNormal: going from normal to maximized to minimized and back to
    // normal returns to the first bounds, not to the maximized ones.
    if (FWindowState == wsNormal) FNormalBounds = BoundsRect();
    FWindowState = Value;
    if (Value == wsMaximized) SetBoundsRect(Screen->WorkAreaRect());
    else if (Value == wsNormal) SetBoundsRect(FNormalBounds);
}

void TCustomForm::DoCreate() {
    if (FCreated) return;
    // Set before the handler runs, so an OnCreate that calls Show does not fire it a second time.
    FCreated = true;
    if (OnCreate) OnCreate(this);
}

void TCustomForm::ApplyPosition() {
    // A form shown inside another control keeps the bounds it was given there.
    if (FPositioned || Parent()) return;
    // Set whatever the position is, so a form that is hidden, moved and shown again stays where it
    // was put.
    FPositioned = true;
    TRect area = Screen->DesktopRect();
    // Without a main form, or with an owner that is no form, the area stays the desktop. Positions
    // not listed here, such as poDesigned, keep the form's bounds.
    switch (FPosition) {
        case poScreenCenter:
        case poDesktopCenter: break;
        case poMainFormCenter:
            if (TCustomForm* main = Application->MainForm(); main && main != this) area = main->BoundsRect();
            break;
        case poOwnerFormCenter:
            if (auto* owner = dynamic_cast<TCustomForm*>(Owner())) area = owner->BoundsRect();
            break;
        default: return;
    }
    const TPoint at = CentredOnScreen(area, Width(), Height());
    SetBounds(at.X, at.Y, Width(), Height());
}

TPoint CentredOnScreen(const TRect& Area, int Width, int Height) {
    // A window larger than what it centres on would reach past the screen's top or left edge, out of reach.
    const TRect desktop = Screen->DesktopRect();
    // On a desktop from 0 to 1024, a window 400 wide centred on an area from 50 to 250 comes to 50
    // - 100 = -50 and moves to 0. The left and top limits are applied last, so a window larger
    // than the desktop still shows its top left corner.
    const int left = std::max(std::min(Area.Left + (Area.Width() - Width) / 2, desktop.Right - Width), desktop.Left);
    const int top = std::max(std::min(Area.Top + (Area.Height() - Height) / 2, desktop.Bottom - Height), desktop.Top);
    return TPoint{left, top};
}

// Component names must be unique within an owner. If the owner already has another Form1, this one
// becomes Form1_1, the next Form1_2; the number is added to the given name, not to the last try. A
// form that already bears the name keeps it.
void TCustomForm::SetDesignedName(const std::string& Name) {
    std::string name = Name;
    for (int i = 1; Owner() && Owner()->FindComponent(name) && Owner()->FindComponent(name) != this; ++i)
        name = Name + "_" + std::to_string(i);
    SetName(name);
}

// OnCreate runs before the placing, so a size it sets is the one that gets centred, and both
// happen before the form is visible.
void TCustomForm::Show() {
    DoCreate();
    ApplyPosition();
    SetVisible(true);
}

void TCustomForm::VisibleChanged() {
    TWinControl::VisibleChanged();
    if (Visible()) {
        // Recorded before OnShow, and the focus is given after it, so the handler can still choose
        // the active control.
        Screen->FLastShown = this;
        if (OnShow) OnShow(this);
        if (FActiveControl && FActiveControl->CanFocus()) FActiveControl->SetFocus();
    } else if (OnHide) {
        OnHide(this);
    }
}

// Every normal way out hides the form and returns the result; an exception hides it too and goes
// on to the caller. FModal is true for the whole run and makes Close set a result instead of
// hiding the form.
TModalResult TCustomForm::ShowModal() {
    if (Visible() || FModal) throw EInvalidOperation("Cannot make a visible window modal");
    FModal = true;
    // Cleared before Show, so an answer that OnShow gives is kept.
    FModalResult = mrNone;
    try {
        Show();
        Update();
        if (const TModalObserver& observer = Observer()) observer(*this);
        const TModalResponder& responder = Responder();
        bool ended = false;
        // The message loop runs only when no responder is set and there is a display. With
        // neither, both branches are passed over and the block below ends the run.
        if (!responder && Display()) {
            RunModalLoop();
            ended = true;
        }
        for (int round = 0; responder && round < kModalRounds && !ended; ++round) {
            responder(*this);
            // A responder that gives no answer gets the form's default one. A refused close sets
            // the result back to mrNone, which starts the next round, up to kModalRounds.
            if (FModalResult == mrNone) FModalResult = DefaultModalResult();
            ended = CloseModal();
        }
        if (!ended) {
            // nobody can answer: the run ends anyway, so nothing waits for a user
            if (FModalResult == mrNone) FModalResult = DefaultModalResult();
            // The refusal is overruled here: CloseModal has reset the result to mrNone, so the
            // default answer is put back for the caller.
            if (!CloseModal() || FModalResult == mrNone) FModalResult = DefaultModalResult();
        }
    } catch (...) {
        FModal = false;
        Hide();
        throw;
    }
    // Read before Hide, because an OnHide handler may change FModalResult.
    const TModalResult result = FModalResult;
    FModal = false;
    Hide();
    return result;
}

void TCustomForm::RunModalLoop() {
    // The modal form takes the mouse, as on the desktop the system was written for: a control that the
    // press opening it captured the mouse for would hold every click of the window system until the
    // press's release is handled, which may come after the person's next click.
    SetCaptureControl(nullptr);
    std::vector<HWND> disabled;
    for (HWND wnd : TopLevelWindows()) {
        TWinControl* window = FindControl(wnd);
        // Only windows that are enabled now are disabled and remembered. One that an outer modal
        // loop has disabled is not in the list, so it stays disabled when this inner loop ends.
        if (window && !TakesInputDuringLoopOf(window) && IsWindowEnabled(wnd)) {
            EnableWindow(wnd, false);
            disabled.push_back(wnd);
        }
    }
    ModalForms().push_back(this);
    // Called on both the normal and the exceptional way out; otherwise the other windows would
    // stay disabled.
    auto enable = [this, &disabled] {
        std::erase(ModalForms(), this);
        for (HWND wnd : disabled) EnableWindow(wnd, true);
    };
    try {
        for (;;) {
            Application->HandleMessage();
            if (Application->Terminated()) {
                // the application ends: nobody is left to answer
                if (FModalResult == mrNone) FModalResult = mrCancel;
                break;
            }
            // Handling a message may set the result, so it is looked at after each one. A refused
            // close resets it to mrNone and the loop goes on.
            if (FModalResult != mrNone && CloseModal()) break;
        }
    } catch (...) {
        enable();
        throw;
    }
    enable();
}

// True for a window that must stay usable while this form is modal. The owners are followed to the
// end of the chain: a pop-up owned by an edit on this form counts, a form owned only by another
// form does not.
bool TCustomForm::TakesInputDuringLoopOf(TWinControl* Window) const {
    // The window this form sits in (itself, or the frame that holds it).
    if (Window->ContainsControl(this)) return true;
    // What this form, or a control on it, owns: the forms it made, its pop-ups.
    for (TComponent* c = Window; c; c = c->Owner()) {
        auto* control = dynamic_cast<TControl*>(c);
        if (c == this || (control && ContainsControl(control))) return true;
    }
    return false;
}

// Either handler can refuse, OnCloseQuery through its flag and OnClose with caNone, and both
// refusals reset FModalResult so that the run continues. Hiding is left to ShowModal.
bool TCustomForm::CloseModal() {
    if (!CloseQuery()) {
        FModalResult = mrNone;
        return false;
    }
    TCloseAction action = caHide;
    if (OnClose) OnClose(this, action);
    if (action == caNone) {
        FModalResult = mrNone;
        return false;
    }
    // Release only posts a message, so the form still exists when ShowModal reads the result and
    // hides it.
    if (action == caFree) Release();
    return true;
}

bool TCustomForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::Close() {
    if (FModal) {
        // The modal run sees this result and closes through CloseModal, which asks the handlers;
        // asking them here too would fire them twice.
        FModalResult = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = FFormStyle == fsMDIChild ? caMinimize : caHide;
    if (OnClose) OnClose(this, action);
    if (action == caNone) return;
    // Closing the main form ends the application.
    if (Application->MainForm() == this) Application->Terminate();
    if (action == caFree) Release();
    else Hide();
}

// Posted rather than deleted at once, so the form's own handlers further up the call stack can
// finish first.
void TCustomForm::Release() { PostMessage(Handle(), CM_RELEASE, 0, 0); }

void TCustomForm::WndProc(TMessage& Message) {
    switch (Message.Msg) {
        // Nothing may touch the form after the delete, hence the return straight away. The form
        // must have been made with new.
        case CM_RELEASE: delete this; return;
        case WM_CLOSE: Close(); return;
        default: TWinControl::WndProc(Message);
    }
}

void TCustomForm::Paint() {
    if (OnPaint) OnPaint(this);
}

// The two Frame3D calls and FrameRect each draw a line one pixel wide, each inside the last, which
// together fill the 3 pixels of FrameWidth. On a form 320 wide the caption runs from 3 to 317 and
// its text from 7 to 313.
void TCustomForm::PaintNonClient(TCanvas& Canvas) {
    const int f = FrameWidth();
    if (f == 0) return;
    TRect r = Bounds(0, 0, Width(), Height());
    Frame3D(&Canvas, r, clBtnFace, cl3DDkShadow, 1);
    Frame3D(&Canvas, r, clBtnHighlight, clBtnShadow, 1);
    Canvas.Brush()->SetColor(clBtnFace);
    Canvas.Brush()->SetStyle(bsSolid);
    Canvas.FrameRect(r);
    const TRect caption = Bounds(f, f, Width() - 2 * f, CaptionHeight());
    Canvas.Brush()->SetColor(clActiveCaption);
    Canvas.FillRect(caption);
    Canvas.Font()->Assign(Font());
    Canvas.Font()->SetColor(clCaptionText);
    Canvas.Font()->SetStyle(TFontStyles{fsBold});
    Canvas.SetBkMode(bkTransparent);
    TRect text{caption.Left + 4, caption.Top, caption.Right - 4, caption.Bottom};
    Canvas.DrawText(Caption(), text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
}

// Setting Key to 0 marks the key as used. The menu's shortcuts come first, so they win over
// Return, Escape and Tab.
void TCustomForm::DialogKey(TWinControl* From, uint16_t& Key, TShiftState Shift) {
    if (FMenu && FMenu->IsShortCut(ShortCut(Key, Shift))) {
        Key = 0;
        return;
    }
    if (Key == VK_RETURN || Key == VK_ESCAPE) {
        std::vector<TWinControl*> all;
        CollectWinControls(this, all);
        for (TWinControl* w : all) {
            // The first showing, enabled control that acts on the key takes it; if none does, Key
            // keeps its value.
            if (w->Showing() && w->Enabled() && w->DialogKeyAction(Key)) {
                Key = 0;
                return;
            }
        }
    } else if (Key == VK_TAB && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt)) {
        // Shift turns the direction round. Tab with Ctrl or Alt is left unused.
        SelectNext(From, !Shift.Contains(ssShift), true);
        Key = 0;
    }
}

void TCustomForm::SelectNext(TWinControl* Current, bool GoForward, bool CheckTabStop) {
    // Tab order: parents before their children, siblings by TabOrder.
    std::vector<TWinControl*> order;
    std::function<void(TWinControl*)> walk = [&](TWinControl* parent) {
        std::vector<TWinControl*> kids;
        for (int i = 0; i < parent->ControlCount(); ++i) {
            if (auto* w = dynamic_cast<TWinControl*>(parent->Controls(i))) kids.push_back(w);
        }
        // A stable sort, so siblings with equal TabOrder keep the order in which the parent lists
        // them.
        std::stable_sort(kids.begin(), kids.end(),
                         [](TWinControl* a, TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
        for (TWinControl* k : kids) {
            order.push_back(k);
            walk(k);
        }
    };
    walk(this);
    if (order.empty()) return;
    const int n = static_cast<int>(order.size());
    int start = static_cast<int>(std::find(order.begin(), order.end(), Current) - order.begin());
    // When Current is not on the form, the start is chosen so that the first step wraps: forward
    // from the last control to the first, backward from the first to the last.
    if (start >= n) start = GoForward ? n - 1 : 0;
    for (int step = 1; step <= n; ++step) {
        // The added n keeps the index from going negative: with 5 controls, one step back from 0
        // gives -1, then 4. Step n comes back to the start, so that control is tried last.
        const int i = ((GoForward ? start + step : start - step) % n + n) % n;
        TWinControl* w = order[static_cast<size_t>(i)];
        if ((!CheckTabStop || w->TabStop()) && w->CanFocus()) {
            w->SetFocus();
            return;
        }
    }
}

namespace {
// Returns false in every case, so a caller can record the reason and fail in one statement. Error
// may be nullptr.
bool ShotFailure(std::string* Error, const std::string& Why) {
    if (Error) *Error = Why;
    return false;
}
}  // namespace

bool TakeScreenshot(TControl* Window, const std::string& FileName, std::string* Error) {
    const std::string notShown = "it is on no window that is shown";
    if (!Window || !Window->Showing()) return ShotFailure(Error, notShown);
    if (Window->Width() < 1 || Window->Height() < 1 || Window->Width() > MaxImageSide || Window->Height() > MaxImageSide)
        return ShotFailure(Error, "the size " + std::to_string(Window->Width()) + " x " +
                                      std::to_string(Window->Height()) + " of " + Window->Name() +
                                      " is outside what a screenshot can take (1 to " + std::to_string(MaxImageSide) +
                                      " pixels a side)");
    // The picture is taken from the window image of the outermost parent; a control inside it is
    // cut out below.
    TControl* root = Window;
    while (root->Parent()) root = root->Parent();
    auto* win = dynamic_cast<TWinControl*>(root);
    if (!win) return ShotFailure(Error, notShown);
    // Pending painting has to reach the image before it is copied.
    win->Update();
    TRasterDevice* image = win->WindowImage();
    if (!image) return ShotFailure(Error, notShown);
    TFileAside file(FileName);
    if (!file.Open()) return ShotFailure(Error, file.Error());
    cairo_surface_t* surface = image->CairoSurface();
    cairo_surface_flush(surface);
    cairo_surface_t* part = surface;
    if (root != Window) {
        const TPoint origin = Window->ClientOrigin();
        const TPoint off = Window->ClientOffset();
        // ClientOrigin less ClientOffset is the control's outer corner, and taking off the root's
        // position turns it into a place in the image. With an origin of 143, 96, an offset of 2,
        // 2 and a root at 100, 50 the cut starts at 41, 44.
        part = cairo_surface_create_for_rectangle(surface, origin.X - off.X - root->Left(),
                                                  origin.Y - off.Y - root->Top(), Window->Width(),
                                                  Window->Height());
    }
    const cairo_status_t status = cairo_surface_write_to_png_stream(part, WriteToFileAside, &file);
    // Only the cut-out made here is destroyed; the full surface belongs to the window's image.
    if (part != surface) cairo_surface_destroy(part);
    if (status != CAIRO_STATUS_SUCCESS)
        return ShotFailure(Error, file.Error().empty() ? cairo_status_to_string(status) : file.Error());
    return file.Commit() || ShotFailure(Error, file.Error());
}

// Form texts set the properties by these names, so a renamed entry no longer matches the texts
// that use the old name.
PUBLISHED(TCustomForm, TWinControl,
    PROPERTY("Caption", &TCustomForm::Caption, &TCustomForm::SetCaption),
    PROPERTY("BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle, Default(bsSizeable)),
    PROPERTY("Position", &TCustomForm::Position, &TCustomForm::SetPosition, Default(poDesigned)),
    PROPERTY("FormStyle", &TCustomForm::FormStyle, &TCustomForm::SetFormStyle, Default(fsNormal)),
    PROPERTY("WindowState", &TCustomForm::WindowState, &TCustomForm::SetWindowState, Default(wsNormal)),
    PROPERTY("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview, Default(false)));

// Streams create these classes by name.
namespace {
// The constant exists for its initialiser, which registers the classes during static
// initialisation.
const bool FormsRegistered = [] {
    RegisterClass(TCustomForm::StaticClass());
    RegisterClass(TForm::StaticClass());
    return true;
}();
}  // namespace
