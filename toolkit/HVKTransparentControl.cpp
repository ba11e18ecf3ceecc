/*
 * Provides the framed container that other controls build on: it draws one of several borders,
 * keeps its children inside that border and remembers the dialog panel it sits in. The border
 * style drives both DrawControlBorder and AdjustClientRect, so the two must agree on the room a
 * frame takes. The panel pointer is looked up whenever a parent is assigned and is guarded by free
 * notification, so it does not outlive the panel. A parent change higher up does not reach nested
 * controls by itself; SetParentAgain passes it down.
 */
#include "toolkit/HVKTransparentControl.h"

#include "platform/gfx/canvas.h"
#include "platform/gfx/graphics.h"
#include "toolkit/HVKDialogBackGroundPanel.h"

THVKTransparentControl::THVKTransparentControl(TComponent* AOwner) : TCustomControl(AOwner) {
    ControlStyle.Include(csAcceptsControls);
    SetTabStop(true);
}

void THVKTransparentControl::SetShadowDepth(int Value) {
    if (Value == FShadowDepth) return;
    FShadowDepth = Value;
    Invalidate();
}

void THVKTransparentControl::SetControlBorderStyle(TControlBorderStyle Value) {
    if (Value == FControlBorderStyle) return;
    FControlBorderStyle = Value;
    // The inset depends on the style, so the children have to be aligned again: going from cbsIn
    // to cbsFrameIn moves them from 2 to 4 pixels inside the edge.
    Realign();
    Invalidate();
}

void THVKTransparentControl::SetEnabled(bool) {}

bool THVKTransparentControl::CanResize(int&, int&) { return true; }

void THVKTransparentControl::SetParent(TWinControl* AParent) {
    // The inherited call comes first, because the lookup that follows walks the new parent chain.
    TCustomControl::SetParent(AParent);
    ParentAssigned();
}

void THVKTransparentControl::ParentAssigned() {
    THVKDialogBackGroundPanel* found = nullptr;
    // The walk starts at the control itself, so a control that is a dialog panel finds itself. It
    // ends at the nearest match, or with nullptr at the top of the chain.
    for (TControl* c = this; c && !found; c = c->Parent()) found = dynamic_cast<THVKDialogBackGroundPanel*>(c);
    if (found == FDialogPanel) return;
    // The notification moves along with the pointer: the old panel drops this control before the
    // new one registers it.
    if (FDialogPanel) FDialogPanel->RemoveFreeNotification(this);
    FDialogPanel = found;
    if (FDialogPanel) FDialogPanel->FreeNotification(this);
}

void THVKTransparentControl::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    // Clears the pointer when the panel is destroyed, so that DialogPanel cannot return a dead
    // object.
    if (Operation == opRemove && AComponent == FDialogPanel) FDialogPanel = nullptr;
}

void THVKTransparentControl::AdjustClientRect(TRect& Rect) {
    TCustomControl::AdjustClientRect(Rect);
    int inset = 0;
    switch (FControlBorderStyle) {
        case cbsIn:
        case cbsOut: inset = 2; break;
        case cbsFrameIn:
        case cbsFrameOut: inset = 4; break;
        case cbsNone: break;
    }
    // A rectangle of 0, 0, 100, 50 becomes 4, 4, 96, 46 with a double frame.
    Rect = TRect{Rect.Left + inset, Rect.Top + inset, Rect.Right - inset, Rect.Bottom - inset};
}

void THVKTransparentControl::SetParentAgain(TWinControl* Control) {
    if (!Control) return;
    for (int i = 0; i < Control->ControlCount(); ++i) {
        // Recursion goes through framed controls alone; a child of another class is passed over
        // together with everything inside it.
        if (auto* child = dynamic_cast<THVKTransparentControl*>(Control->Controls(i))) {
            SetParentAgain(child);
            child->ParentAssigned();
        }
    }
}

std::unique_ptr<TFont> THVKTransparentControl::RotateFont(const TFont* Font, int Angle, std::unique_ptr<TFont> OldFont) {
    // OldFont is destroyed before Font is read, so Font must not point to the object that OldFont
    // owns.
    OldFont.reset();
    auto font = std::make_unique<TFont>();
    font->SetName(Font->Name());
    font->SetHeight(Font->Height());
    const TFontStyles keep{fsBold, fsItalic, fsUnderline, fsStrikeOut};
    font->SetStyle(Font->Style() * keep);
    font->SetCharset(ANSI_CHARSET);
    // Any pitch other than fixed becomes variable, so the copy does not carry a default pitch.
    font->SetPitch(Font->Pitch() == fpFixed ? fpFixed : fpVariable);
    font->SetOrientation(Angle);
    font->SetColor(Font->Color());
    return font;
}

// Rect is a copy, so the caller's rectangle stays as it was. The double frames rely on Frame3D
// shrinking Rect by the line width, which puts the second line inside the first; their opposite
// colour order gives a groove or a ridge.
void DrawControlBorder(TCanvas* Canvas, TRect Rect, TControlBorderStyle Style) {
    switch (Style) {
        case cbsIn: Frame3D(Canvas, Rect, clBtnShadow, clBtnHighlight, 1); break;
        case cbsOut: Frame3D(Canvas, Rect, clBtnHighlight, clBtnShadow, 1); break;
        case cbsFrameIn:
            Frame3D(Canvas, Rect, clBtnShadow, clBtnHighlight, 1);
            Frame3D(Canvas, Rect, clBtnHighlight, clBtnShadow, 1);
            break;
        case cbsFrameOut:
            Frame3D(Canvas, Rect, clBtnHighlight, clBtnShadow, 1);
            Frame3D(Canvas, Rect, clBtnShadow, clBtnHighlight, 1);
            break;
        case cbsNone: break;
    }
}

void THVKTransparentControl::Paint() { DrawControlBorder(Canvas(), ClientRect(), FControlBorderStyle); }

void THVKTransparentControl::DoEnter() {
    TCustomControl::DoEnter();
    Invalidate();
}

void THVKTransparentControl::DoExit() {
    TCustomControl::DoExit();
    Invalidate();
}

PUBLISHED(THVKTransparentControl, TCustomControl,
    PROPERTY("TransparentMode", &THVKTransparentControl::TransparentMode, &THVKTransparentControl::SetTransparentMode,
             Default(true)),
    PROPERTY("Caption", &THVKTransparentControl::Caption, &THVKTransparentControl::SetCaption),
    PROPERTY("ShadowDepth", &THVKTransparentControl::ShadowDepth, &THVKTransparentControl::SetShadowDepth, Default(3)),
    PROPERTY("ControlBorderStyle", &THVKTransparentControl::ControlBorderStyle,
             &THVKTransparentControl::SetControlBorderStyle, Default(cbsFrameIn)),
    PROPERTY("TabStop", &THVKTransparentControl::TabStopFlag, &THVKTransparentControl::SetTabStopFlag,
             Default(false)));

namespace {
const bool HVKTransparentControlRegistered = [] {
    // The button, check-box and similar classes have no source file of their own, so their
    // registration is done here too.
    for (TClass cls : {THVKTransparentControl::StaticClass(), THVKTransparentButton::StaticClass(),
                       THVKTransparentPageButton::StaticClass(), THVKTransparentCheckBox::StaticClass(),
                       THVKTransparentRadioButton::StaticClass(), THVKTransparentGroupBox::StaticClass(),
                       THVKTransparentToolbar::StaticClass()})
        RegisterClass(cls);
    return true;
}();
}  // namespace
