#pragma once
// The framed container from which the framed page control, its tab sheet and the overview box derive,
// and the plain framed button, check-box, radio-button, group-box and toolbar classes that dialogs
// name.
#include <memory>

#include "platform/ui/comctrls.h"
#include "platform/ui/stdctrls.h"

class TFont;
class THVKDialogBackGroundPanel;

enum TControlBorderStyle { cbsNone, cbsIn, cbsOut, cbsFrameIn, cbsFrameOut };
QV_ENUM_IDENTS(TControlBorderStyle, cbsNone, cbsIn, cbsOut, cbsFrameIn, cbsFrameOut)

class THVKTransparentControl : public TCustomControl {
    QV_CLASS(THVKTransparentControl, TCustomControl)
public:
    explicit THVKTransparentControl(TComponent* AOwner);

    bool TransparentMode() const { return FTransparentMode; }
    void SetTransparentMode(bool Value) { FTransparentMode = Value; }
    // Stored with the form; drawing does not use it.
    int ShadowDepth() const { return FShadowDepth; }
    void SetShadowDepth(int Value);
    TControlBorderStyle ControlBorderStyle() const { return FControlBorderStyle; }
    void SetControlBorderStyle(TControlBorderStyle Value);
    // The published TabStop is a flag of its own; the control itself always is a tab stop.
    bool TabStopFlag() const { return FTabStopFlag; }
    void SetTabStopFlag(bool Value) { FTabStopFlag = Value; }
    // The nearest dialog frame among the control and its parents, or nullptr.
    THVKDialogBackGroundPanel* DialogPanel() const { return FDialogPanel; }

    // The enabled state never changes through this.
    void SetEnabled(bool Value) override;
    void SetParent(TWinControl* AParent) override;
    // Inside the frame: 2 pixels for the single frames, 4 for the double ones.
    void AdjustClientRect(TRect& Rect) override;

    // Assigns the parent of every framed child of Control again (their children first), so each finds
    // its dialog frame under the new parent chain.
    static void SetParentAgain(TWinControl* Control);
    // A copy of Font turned by Angle (tenths of a degree); OldFont goes.
    static std::unique_ptr<TFont> RotateFont(const TFont* Font, int Angle, std::unique_ptr<TFont> OldFont = nullptr);

protected:
    bool CanResize(int& NewWidth, int& NewHeight) override;
    void Paint() override;
    void DoEnter() override;
    void DoExit() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Finds the dialog frame again; runs whenever the parent is assigned.
    void ParentAssigned();

private:
    bool FTransparentMode = false;
    int FShadowDepth = 3;
    TControlBorderStyle FControlBorderStyle = cbsFrameIn;
    bool FTabStopFlag = false;
    THVKDialogBackGroundPanel* FDialogPanel = nullptr;
};

// Draws the border of a framed control inside Rect.
void DrawControlBorder(TCanvas* Canvas, TRect Rect, TControlBorderStyle Style);

class THVKTransparentButton : public TButton {
    QV_CLASS(THVKTransparentButton, TButton)
public:
    explicit THVKTransparentButton(TComponent* AOwner) : TButton(AOwner) {}
};

class THVKTransparentPageButton : public TButton {
    QV_CLASS(THVKTransparentPageButton, TButton)
public:
    explicit THVKTransparentPageButton(TComponent* AOwner) : TButton(AOwner) {}
};

class THVKTransparentCheckBox : public TCheckBox {
    QV_CLASS(THVKTransparentCheckBox, TCheckBox)
public:
    explicit THVKTransparentCheckBox(TComponent* AOwner) : TCheckBox(AOwner) {}
};

class THVKTransparentRadioButton : public TRadioButton {
    QV_CLASS(THVKTransparentRadioButton, TRadioButton)
public:
    explicit THVKTransparentRadioButton(TComponent* AOwner) : TRadioButton(AOwner) {}
};

class THVKTransparentGroupBox : public TGroupBox {
    QV_CLASS(THVKTransparentGroupBox, TGroupBox)
public:
    explicit THVKTransparentGroupBox(TComponent* AOwner) : TGroupBox(AOwner) {}
};

class THVKTransparentToolbar : public TToolBar {
    QV_CLASS(THVKTransparentToolbar, TToolBar)
public:
    explicit THVKTransparentToolbar(TComponent* AOwner) : TToolBar(AOwner) {}
};
