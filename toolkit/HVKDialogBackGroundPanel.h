#pragma once
// The self-drawn frame of every borderless dialog: it fills the form, draws the window border and the
// caption bar with the caption text and small icon buttons, moves the form when the caption is
// dragged and, when allowed, resizes it from its edges and corners.
#include <algorithm>
#include <string>

#include "platform/stream/sets.h"
#include "platform/stream/typinfo.h"
#include "platform/ui/controls.h"
#include "toolkit/HVKTransparentTypes.h"

class TCustomForm;

enum THVKBorderIcon { gbiClose, gbiMinimize, gbiMaximize, gbiCaptionize };
using THVKBorderIcons = TSet<THVKBorderIcon>;
QV_ENUM_IDENTS(THVKBorderIcon, gbiClose, gbiMinimize, gbiMaximize, gbiCaptionize)

class THVKDialogBackGroundPanel : public TCustomControl {
    QV_CLASS(THVKDialogBackGroundPanel, TCustomControl)
public:
    explicit THVKDialogBackGroundPanel(TComponent* AOwner);

    // Caption and SetCaption come from the control.
    bool Captionized() const { return FCaptionized; }
    void SetCaptionized(bool Value) { FCaptionized = Value; }
    // Stored with the form, but the caption colours come from the system.
    TColor CaptionBarColorLeft() const { return FCaptionBarColorLeft; }
    void SetCaptionBarColorLeft(TColor Value) { FCaptionBarColorLeft = Value; }
    TColor CaptionBarColorRight() const { return FCaptionBarColorRight; }
    void SetCaptionBarColorRight(TColor Value) { FCaptionBarColorRight = Value; }
    TColor ClientAreaColor1() const { return FClientAreaColor1; }
    void SetClientAreaColor1(TColor Value) { FClientAreaColor1 = Value; }
    TColor ClientAreaColor2() const { return FClientAreaColor2; }
    void SetClientAreaColor2(TColor Value) { FClientAreaColor2 = Value; }
    bool GradientAllowed() const { return FGradientAllowed; }
    void SetGradientAllowed(bool Value) { FGradientAllowed = Value; }
    // The raised frame of the icons.
    TColor BorderHighlightColor() const { return FBorderHighlightColor; }
    void SetBorderHighlightColor(TColor Value);
    TColor BorderShadowColor() const { return FBorderShadowColor; }
    void SetBorderShadowColor(TColor Value);
    THVKBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(THVKBorderIcons Value);
    // Without caption the panel draws nothing of its own and keeps its whole client area.
    bool HasCaption() const { return FHasCaption; }
    void SetHasCaption(bool Value);
    int CaptionHeight() const { return FCaptionHeight; }
    // Sizes from a file are limited as a control's are, so the frame's sums stay inside the int range.
    void SetCaptionHeight(int Value) { FCaptionHeight = std::clamp(Value, -MaxControlCoord, MaxControlCoord); }
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int Value);
    bool Resizeable() const { return FResizeable; }
    void SetResizeable(bool Value) { FResizeable = Value; }
    bool ToolWindow() const { return FToolWindow; }
    void SetToolWindow(bool Value) { FToolWindow = Value; }

    TNotifyEvent OnClose;
    TNotifyEvent OnMinimizeClicked;
    TNotifyEvent OnMaximizeClicked;
    TNotifyEvent OnCaptionizeClicked;
    TNotifyEvent OnMove;

    void AdjustClientRect(TRect& Rect) override;
    // The resize zone under a panel point.
    THVKResizingMethod CheckResizeArea(int X, int Y) const;

    // The icons' hit areas as last painted (empty when not shown).
    const TRect& CloseIconRect() const { return FCloseRect; }
    const TRect& MinimizeIconRect() const { return FMinimizeRect; }
    const TRect& MaximizeIconRect() const { return FMaximizeRect; }
    const TRect& CaptionizeIconRect() const { return FCaptionizeRect; }
    bool Dragging() const { return FDragging; }
    THVKResizingMethod ResizeZone() const { return FZone; }

    // The form the panel frames shows the panel's caption as its own, so that the window system
    // names the window as the person reads it.
    void SetParent(TWinControl* AParent) override;

protected:
    void TextChanged() override;
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    void GiveFormCaption();
    bool ActiveLook() const;
    bool InAnyIcon(const TPoint& P) const;
    void PaintIcons(int BarBottom);
    void ResizeParentForm(const TPoint& Screen);

    bool FCaptionized = false;
    TColor FCaptionBarColorLeft = 0;
    TColor FCaptionBarColorRight = 8388608;
    TColor FClientAreaColor1 = clBtnHighlight;
    TColor FClientAreaColor2 = clBtnShadow;
    bool FGradientAllowed = false;
    TColor FBorderHighlightColor = clBtnHighlight;
    TColor FBorderShadowColor = clBtnShadow;
    THVKBorderIcons FBorderIcons{gbiClose};
    bool FHasCaption = false;
    int FCaptionHeight = 26;
    int FBorderWidth = 1;
    bool FResizeable = false;
    bool FToolWindow = false;

    TRect FCloseRect;
    TRect FMinimizeRect;
    TRect FMaximizeRect;
    TRect FCaptionizeRect;
    // The icon drawn pressed between a mouse down on it and the mouse up (nullptr for none).
    const TRect* FPressedIcon = nullptr;
    bool FDragging = false;
    THVKResizingMethod FZone = resiNone;
    TShiftState FDownShift;
    TRect FFormBounds;
    TPoint FDownScreen;
};

// How a framed dialog looks once shown: the form's text in the window-text colour, the frame in the
// form's font.
void TakeFormFont(TCustomForm* Form, THVKDialogBackGroundPanel* Frame);
