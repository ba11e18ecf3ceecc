#pragma once
// Forms and the screen. A form is a top-level window with a frame by BorderStyle. ShowModal hands the form
// to the modal responder when one is set (tests and hosts set it), which may change the form's controls,
// click its buttons and sets ModalResult; when the responder leaves ModalResult at mrNone, the form ends
// with its default result (mrCancel; a message dialog's default button). Without a responder, on a
// display (display.h) it runs a modal loop until the person answers; headless it ends with the default
// result at once, so nothing waits for a user.
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/controls.h"

class TCanvas;
class TMainMenu;

enum TPosition {
    poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
    poMainFormCenter, poOwnerFormCenter
};
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
QV_ENUM_IDENTS(TPosition, poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter,
               poDesktopCenter, poMainFormCenter, poOwnerFormCenter)
QV_ENUM_IDENTS(TFormStyle, fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop)
QV_ENUM_IDENTS(TWindowState, wsNormal, wsMinimized, wsMaximized)

using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
                       mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10, mrClose = 11;

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class TCustomForm : public TWinControl {
    QV_CLASS(TCustomForm, TWinControl)
public:
    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;

    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition Value) { FPosition = Value; }
    TFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle Value) { FFormStyle = Value; }
    // Maximized fills the screen's work area; Normal gives back the bounds the form had before.
    TWindowState WindowState() const { return FWindowState; }
    void SetWindowState(TWindowState Value);
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult Value) { FModalResult = Value; }
    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool Value) { FKeyPreview = Value; }
    TWinControl* ActiveControl() const { return FActiveControl; }
    // Focuses the control at once when the form shows, else when it is shown.
    void SetActiveControl(TWinControl* Control);
    bool Modal() const { return FModal; }
    // The form's menu bar; its shortcuts work on keys the focused control leaves.
    TMainMenu* Menu() const { return FMenu; }
    void SetMenu(TMainMenu* Value);

    // Layered-window attributes, kept on the window for later composition.
    bool AlphaBlend() const { return FAlphaBlend; }
    void SetAlphaBlend(bool Value);
    uint8_t AlphaBlendValue() const { return FAlphaBlendValue; }
    void SetAlphaBlendValue(uint8_t Value);
    bool TransparentColor() const { return FTransparentColor; }
    void SetTransparentColor(bool Value);
    TColor TransparentColorValue() const { return FTransparentColorValue; }
    void SetTransparentColorValue(TColor Value);

    // Shows the form (OnCreate first if it has not run, then the position on the first show, OnShow).
    void Show();
    void Hide() { SetVisible(false); }
    // Shows the form modally and answers its modal result; see the top of this file.
    TModalResult ShowModal();
    // Asks OnCloseQuery, then OnClose for the action; hides, frees (through Release) or keeps the form.
    // On a modal form it sets ModalResult to mrCancel. Closing the main form ends the application.
    void Close();
    bool CloseQuery();
    // Frees the form once the messages queued now have been handled.
    void Release();
    // Fires OnCreate once (builders of forms in code call it after setting OnCreate; Show calls it).
    void DoCreate();
    // Names the form by the name it was designed with, as reading its form resource does: where its
    // owner holds a component of that name already (another form of its class), the first of Name_1,
    // Name_2, ... that is free.
    void SetDesignedName(const std::string& Name);

    // The result a modal run ends with when nobody chose one.
    virtual TModalResult DefaultModalResult() const { return mrCancel; }
    // Menu shortcuts, Enter, Escape and Tab on the form; clears Key when it was used.
    void DialogKey(TWinControl* From, uint16_t& Key, TShiftState Shift);
    // Focuses the next (or previous) focusable control in tab order after Current.
    void SelectNext(TWinControl* Current, bool GoForward, bool CheckTabStop);
    TCanvas* Canvas() { return ControlCanvas(); }

    TRect ClientRect() const override;
    TPoint ClientOffset() const override;
    // Streaming: the owned components without a parent (timers, menus) first, then the controls.
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
    TComponent* GetChildOwner() override { return this; }
    // The frame's width on each side and the caption's height for the border style.
    int FrameWidth() const;
    int CaptionHeight() const;

    // Internal: the form's record of its focused control (focus itself is set by the control).
    void SetActiveControlField(TWinControl* Control);

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnPaint;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDestroy;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

protected:
    void Paint() override;
    void PaintNonClient(TCanvas& Canvas) override;
    void VisibleChanged() override;
    void WndProc(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    bool CloseModal();
    // The modal loop on a display: until the person answers, the top-level windows take no input
    // (they are disabled) but those that take it during this form's loop.
    void RunModalLoop();
    // The window holds this form (it is the form, or the frame the form sits in), or it is owned by
    // this form or by a control on it.
    bool TakesInputDuringLoopOf(TWinControl* Window) const;
    void ApplyPosition();
    void UpdateLayered();

    TBorderStyle FBorderStyle = bsSizeable;
    TPosition FPosition = poDesigned;
    TFormStyle FFormStyle = fsNormal;
    TWindowState FWindowState = wsNormal;
    TRect FNormalBounds;
    TModalResult FModalResult = mrNone;
    bool FKeyPreview = false;
    TWinControl* FActiveControl = nullptr;
    TMainMenu* FMenu = nullptr;
    bool FModal = false;
    bool FCreated = false;
    bool FPositioned = false;
    bool FAlphaBlend = false;
    uint8_t FAlphaBlendValue = 255;
    bool FTransparentColor = false;
    TColor FTransparentColorValue = clBlack;
};

class TForm : public TCustomForm {
    QV_CLASS(TForm, TCustomForm)
public:
    explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
};

// The virtual desktop and the forms on it.
class TScreen : public TObject {
    QV_CLASS(TScreen, TObject)
public:
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetDesktopSize(int AWidth, int AHeight);
    TRect DesktopRect() const { return Bounds(0, 0, FWidth, FHeight); }
    TRect WorkAreaRect() const { return DesktopRect(); }
    int PixelsPerInch() const { return 96; }
    int FormCount() const { return static_cast<int>(FForms.size()); }
    TCustomForm* Forms(int Index) const;  // in creation order; nullptr outside the range
    TCustomForm* ActiveForm() const;      // the form of the focused control, else the last shown
    TWinControl* ActiveControl() const { return FocusedControl(); }
    TCursor Cursor = crDefault;
    // The system's setting for caption bars that shade from the caption colour to its gradient colour.
    bool GradientCaptions = true;

private:
    friend class TCustomForm;
    int FWidth = 1920;
    int FHeight = 1080;
    std::vector<TCustomForm*> FForms;
    TCustomForm* FLastShown = nullptr;
};

extern TScreen* Screen;

// Where a window of that size stands centred on Area (screen coordinates), kept on the desktop where it fits.
TPoint CentredOnScreen(const TRect& Area, int Width, int Height);

// The form whose modal loop runs innermost on the display (see ShowModal), nullptr when none runs: what a
// press on a window that the loop disabled brings to the front.
TCustomForm* InnermostModalForm();

using TModalResponder = std::function<void(TCustomForm& Form)>;
// Sets the responder of every modal run (forms and standard dialogs); an empty one removes it.
void SetModalResponder(TModalResponder Responder);
const TModalResponder& ModalResponder();

// Answers every modal run with Responder while it lives; then the responder before it answers again.
class TModalResponderScope {
public:
    explicit TModalResponderScope(TModalResponder Responder);
    ~TModalResponderScope();
    TModalResponderScope(const TModalResponderScope&) = delete;
    TModalResponderScope& operator=(const TModalResponderScope&) = delete;

private:
    TModalResponder FPrevious;
};

using TModalObserver = std::function<void(const TCustomForm& Form)>;

// Shows every form of a modal run to Observer, once it shows and before anything answers it, while it
// lives; the run is answered as without it (by the responder, or by the person on the display). Then
// the observer before it sees them again.
class TModalObserverScope {
public:
    explicit TModalObserverScope(TModalObserver Observer);
    ~TModalObserverScope();
    TModalObserverScope(const TModalObserverScope&) = delete;
    TModalObserverScope& operator=(const TModalObserverScope&) = delete;

private:
    TModalObserver FPrevious;
};

// Paints what is pending and writes the window's image (or the control's part of it) as PNG through
// the one writer (TFileAside), so a failure leaves an earlier file as it was. False when the control
// is on no showing window, its size is outside what a PNG image can take, or the file cannot be
// written; Error, when given, then gets why (the system's reason for a write).
bool TakeScreenshot(TControl* Window, const std::string& FileName, std::string* Error = nullptr);
