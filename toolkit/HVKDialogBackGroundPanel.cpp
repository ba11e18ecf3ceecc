/*
 * Draws a dialog's frame, gradient caption bar and caption icons inside a panel, and lets the
 * mouse move, resize, minimize, maximize and close the form that holds it. Painting and mouse
 * handling share the four icon rectangles: PaintIcons stores them and the mouse methods hit-test
 * against them, so clicks follow what was last painted. MouseDown records the resize zone or drag,
 * the form's bounds and the screen point; MouseMove and MouseUp work from that snapshot. Border
 * width and caption height drive the painting, the client area and the resize zones alike.
 */
#include "toolkit/HVKDialogBackGroundPanel.h"

#include <algorithm>
#include <array>

#include "platform/core/sysutils.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/graphics.h"
#include "platform/ui/forms.h"

// The colour is set on the form's own font before the frame receives it, so the form's text colour
// changes as well.
void TakeFormFont(TCustomForm* Form, THVKDialogBackGroundPanel* Frame) {
    Form->Font()->SetColor(clWindowText);
    Frame->SetFont(Form->Font());
}

// csAcceptsControls lets the form designer drop controls into the panel as its children.
THVKDialogBackGroundPanel::THVKDialogBackGroundPanel(TComponent* AOwner) : TCustomControl(AOwner) {
    ControlStyle.Include(csAcceptsControls);
    SetBounds(0, 0, 100, 100);
}

void THVKDialogBackGroundPanel::SetBorderHighlightColor(TColor Value) {
    if (Value == FBorderHighlightColor) return;
    FBorderHighlightColor = Value;
    Invalidate();
}

void THVKDialogBackGroundPanel::SetBorderShadowColor(TColor Value) {
    if (Value == FBorderShadowColor) return;
    FBorderShadowColor = Value;
    Invalidate();
}

// The icon rectangles change only at the next paint, when PaintIcons places the shown icons and
// empties the others.
void THVKDialogBackGroundPanel::SetBorderIcons(THVKBorderIcons Value) {
    if (Value == FBorderIcons) return;
    FBorderIcons = Value;
    Invalidate();
}

// Switching the caption also changes the client area, because AdjustClientRect reserves room only
// while there is one; hence the Realign before the repaint.
void THVKDialogBackGroundPanel::SetHasCaption(bool Value) {
    if (Value == FHasCaption) return;
    FHasCaption = Value;
    GiveFormCaption();
    Realign();
    Invalidate();
}

// The base call comes first so that Parent() already returns the new parent. A caption set before
// the panel had a parent reaches the form here.
void THVKDialogBackGroundPanel::SetParent(TWinControl* AParent) {
    TCustomControl::SetParent(AParent);
    GiveFormCaption();
}

void THVKDialogBackGroundPanel::TextChanged() {
    TCustomControl::TextChanged();
    GiveFormCaption();
}

// Only a form that is the direct parent takes the caption; a panel nested in another control
// leaves the form's title alone. An empty caption does not erase the title either.
void THVKDialogBackGroundPanel::GiveFormCaption() {
    auto* form = dynamic_cast<TCustomForm*>(Parent());
    if (FHasCaption && form && !Caption().empty()) form->SetCaption(Caption());
}

void THVKDialogBackGroundPanel::SetBorderWidth(int Value) {
    // Clamping before the comparison means that an out-of-range value which ends at the current
    // width causes no realign.
    Value = std::clamp(Value, -MaxControlCoord, MaxControlCoord);
    if (Value == FBorderWidth) return;
    FBorderWidth = Value;
    Realign();
    Invalidate();
}

void THVKDialogBackGroundPanel::AdjustClientRect(TRect& Rect) {
    TCustomControl::AdjustClientRect(Rect);
    if (!FHasCaption) return;
    // The top gives way to the border, the caption and a second border. With a border of 1 and a
    // caption height of 26 it moves down by 28, the other three sides in by 1.
    Rect = TRect{Rect.Left + FBorderWidth, Rect.Top + FBorderWidth + FCaptionHeight + FBorderWidth,
                 Rect.Right - FBorderWidth, Rect.Bottom - FBorderWidth};
}

// Corners are tested before edges because their areas overlap. A corner reaches s pixels along the
// sides, an edge only e, and the lower corners are just e high. With a border of 1 in a 200 by 100
// panel, (195, 99) is the lower right corner, since 195 >= 188 and 99 >= 98, while (195, 50) is in
// no zone, since 195 < 198.
THVKResizingMethod THVKDialogBackGroundPanel::CheckResizeArea(int X, int Y) const {
    const TRect r = ClientRect();
    if (!r.Contains(TPoint{X, Y})) return resiNone;
    const int s = FCaptionHeight > 8 ? 12 : FCaptionHeight;
    const int e = FBorderWidth + 1;
    const bool left = X < r.Left + s, right = X >= r.Right - s;
    const bool top = Y < r.Top + s, bottomEdge = Y >= r.Bottom - e;
    if (right && bottomEdge) return resiLowerRight;
    if (right && top) return resiUpperRight;
    if (left && top) return resiUpperLeft;
    if (left && bottomEdge) return resiLowerLeft;
    if (X < r.Left + e) return resiLeft;
    if (X >= r.Right - e) return resiRight;
    if (Y < r.Top + e) return resiUpper;
    if (bottomEdge) return resiLower;
    return resiNone;
}

bool THVKDialogBackGroundPanel::InAnyIcon(const TPoint& P) const {
    for (const TRect* r : {&FCloseRect, &FMinimizeRect, &FMaximizeRect, &FCaptionizeRect}) {
        if (r->Contains(P)) return true;
    }
    return false;
}

// One of the four conditions is enough, so a form with an active control looks active even when
// Screen reports another form as active. Without a form the look is inactive.
bool THVKDialogBackGroundPanel::ActiveLook() const {
    TCustomForm* form = ParentForm();
    if (!form) return false;
    return form->Modal() || form->Name() == "QvFileDialogs" || form->ActiveControl() || Screen->ActiveForm() == form;
}

// ---- painting ---------------------------------------------------------------------------------------

void THVKDialogBackGroundPanel::Paint() {
    if (!Visible() || !FHasCaption) return;
    TCanvas* c = Canvas();
    const bool active = ActiveLook();
    TColor frameLight, frameDark, caption, gradient;
    if (Screen->GradientCaptions) {
        frameLight = clBtnHighlight;
        frameDark = clBtnShadow;
        caption = active ? clActiveCaption : clInactiveCaption;
        gradient = active ? clGradientActiveCaption : clGradientInactiveCaption;
    } else {
        frameLight = frameDark = active ? clActiveBorder : clInactiveBorder;
        // Equal end colours let the strip code below serve the plain bar too.
        caption = gradient = active ? clActiveCaption : clInactiveCaption;
    }
    // Has to follow the choice above, as it replaces both frame colours for a modal form.
    if (TCustomForm* form = ParentForm(); form && form->Modal()) frameLight = frameDark = clWindowFrame;

    TRect inside = ClientRect();
    // Frame3D shrinks the rectangle by the border it draws, so the bar starts inside the frame.
    // With a border of 1 and a caption height of 26 the bar runs from 1 to 29.
    Frame3D(c, inside, frameLight, frameDark, FBorderWidth);
    const TRect bar{inside.Left, inside.Top, inside.Right, inside.Top + FCaptionHeight + 2 * FBorderWidth};

    // The strip of 256 colours stretched over the bar, each column taking the strip's nearest pixel.
    const std::array<TColor, 256> strip = CaptionGradient(caption, gradient);
    c->Brush()->SetStyle(bsSolid);
    const int barWidth = std::max(bar.Width(), 1);
    for (int x = bar.Left; x < bar.Right; ++x) {
        // The index stays below 256 because x - bar.Left is at most barWidth - 1. In a bar 512
        // wide, columns 0 and 1 take entry 0 and column 511 takes entry 255.
        c->Brush()->SetColor(strip[static_cast<size_t>((x - bar.Left) * 256 / barWidth)]);
        c->FillRect(TRect{x, bar.Top, x + 1, bar.Bottom});
    }

    TCustomForm* form = ParentForm();
    // The font is copied to the canvas first, so bold and white affect only this drawing and not
    // the form's font.
    c->Font()->Assign(form ? form->Font() : Font());
    c->Font()->SetStyle(c->Font()->Style() + TFontStyles{fsBold});
    c->Font()->SetColor(clWhite);
    c->SetBkMode(bkTransparent);
    // The sample strings are only measured: the width of two digits gives the left indent, and
    // half the text height centres the caption in the bar.
    c->TextOut(bar.Left + c->TextWidth("89"), (bar.Top + bar.Bottom) / 2 - c->TextHeight("209345432,") / 2, Caption());

    // Icons come after the text so that they cover the end of a long caption.
    PaintIcons(bar.Bottom);
}

// Lays the icons out from right to left, with sizes derived from the bar's bottom. For 29 the
// margin d is 5 and the side 19, so the first icon starts 34 pixels from the right edge. x moves
// only when an icon is shown, so a hidden one leaves no gap.
void THVKDialogBackGroundPanel::PaintIcons(int BarBottom) {
    TCanvas* c = Canvas();
    const int d = BarBottom / 5;
    const int side = BarBottom - 2 * d;
    int x = Width() - BarBottom - d;
    const TColor glyph = clWindowText;

    // Draws an empty button and stores its hit area. Frame3D has shrunk r by then, so the
    // one-pixel frame is not part of the hit area and glyph offsets count from inside it. The
    // pressed button is recognised by the address of its member rectangle, which stays the same
    // when painting rewrites the contents; swapping the two frame colours makes it look sunken.
    auto icon = [&](TRect& hit) {
        TRect r = Bounds(x, d, side, side);
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(clBtnFace);
        c->FillRect(r);
        const bool pressed = FPressedIcon == &hit;
        Frame3D(c, r, pressed ? FBorderShadowColor : FBorderHighlightColor,
                pressed ? FBorderHighlightColor : FBorderShadowColor, 1);
        hit = r;
        c->Pen()->SetColor(glyph);
        c->Pen()->SetWidth(1);
        c->Brush()->SetColor(glyph);
        return r;
    };
    auto line = [&](int x1, int y1, int x2, int y2) {
        c->MoveTo(x1, y1);
        c->LineTo(x2, y2);
    };
    // An arrow of three rows with its tip at (cx, tipY), pointing up (dir -1) or down (dir 1).
    auto arrow = [&](int cx, int tipY, int dir) {
        // LineTo leaves out its end point, hence the + 1: the rows are 1, 3 and 5 pixels wide.
        for (int i = 0; i < 3; ++i) line(cx - i, tipY - dir * i, cx + i + 1, tipY - dir * i);
    };

    if (FBorderIcons.Contains(gbiClose)) {
        const TRect r = icon(FCloseRect);
        line(r.Left + 3, r.Top + 3, r.Right - 3, r.Bottom - 3);
        // Starts at Right - 4 and ends at Left + 2 because the end pixel is not drawn; both
        // strokes of the cross thus cover the same columns.
        line(r.Right - 4, r.Top + 3, r.Left + 2, r.Bottom - 3);
        x -= side + 1;
    } else {
        // MouseUp recognises a click on close by this rectangle alone, so it has to be emptied
        // when the icon is not shown.
        FCloseRect = TRect{};
    }
    if (FBorderIcons.Contains(gbiMaximize)) {
        const TRect r = icon(FMaximizeRect);
        c->FrameRect(TRect{r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2});
        c->FillRect(TRect{r.Left + 2, r.Top + 3, r.Right - 2, r.Top + 4});
        // Stepping by side - 1 makes neighbouring buttons share one frame column, whereas the
        // close button's side + 1 leaves a one-pixel gap.
        x -= side - 1;
    } else {
        FMaximizeRect = TRect{};
    }
    if (FBorderIcons.Contains(gbiMinimize)) {
        const TRect r = icon(FMinimizeRect);
        c->FillRect(TRect{r.Left + 3, r.Bottom - 5, r.Right - 3, r.Bottom - 3});
        x -= side - 1;
    } else {
        FMinimizeRect = TRect{};
    }
    if (FBorderIcons.Contains(gbiCaptionize)) {
        const TRect r = icon(FCaptionizeRect);
        const int cx = (r.Left + r.Right) / 2;
        // In both states the arrow points at the bar, which lies at the top when captionized and
        // at the bottom otherwise.
        if (FCaptionized) {
            c->FillRect(TRect{r.Left + 3, r.Top + 2, r.Right - 3, r.Top + 4});
            arrow(cx, r.Top + 6, -1);
            line(cx, r.Top + 8, cx, r.Bottom - 2);
        } else {
            c->FillRect(TRect{r.Left + 3, r.Bottom - 4, r.Right - 3, r.Bottom - 2});
            arrow(cx, r.Bottom - 7, 1);
            line(cx, r.Top + 2, cx, r.Bottom - 8);
        }
    } else {
        FCaptionizeRect = TRect{};
    }
}

// ---- mouse -----------------------------------------------------------------------------------------

void THVKDialogBackGroundPanel::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    const TPoint p{X, Y};
    // Kept for MouseUp, whose own Shift no longer contains the released button.
    FDownShift = Shift;
    if (Button == mbLeft && FResizeable) FZone = CheckResizeArea(X, Y);
    // A resize zone takes precedence over dragging. The exact comparison with ssLeft means that a
    // press with Shift or Ctrl held, or a double click, starts no drag.
    if (FZone == resiNone && Shift == TShiftState{ssLeft} && Bounds(0, 0, Width(), FCaptionHeight).Contains(p) &&
        !InAnyIcon(p))
        FDragging = true;
    if (!ComponentState().Contains(csDesigning)) {
        for (const TRect* r : {&FCloseRect, &FMinimizeRect, &FMaximizeRect, &FCaptionizeRect}) {
            if (r->Contains(p)) {
                FPressedIcon = r;
                Invalidate();
                break;
            }
        }
    }
    if (TCustomForm* form = ParentForm()) FFormBounds = form->BoundsRect();
    // Screen coordinates are needed because client coordinates shift along with the form while it
    // is being moved.
    FDownScreen = ClientToScreen(p);
}

void THVKDialogBackGroundPanel::MouseMove(TShiftState Shift, int X, int Y) {
    TCustomControl::MouseMove(Shift, X, Y);
    const TPoint screen = ClientToScreen(TPoint{X, Y});
    if (FDragging) {
        if (TCustomForm* form = ParentForm()) {
            // Each move is computed from the bounds at the press, so errors do not add up. With
            // the form at 100 and the press at screen x 300, a pointer at 340 puts the form at
            // 140.
            form->SetBounds(FFormBounds.Left + screen.X - FDownScreen.X, FFormBounds.Top + screen.Y - FDownScreen.Y,
                            form->Width(), form->Height());
        }
        if (OnMove) OnMove(this);
    } else if (FZone != resiNone) {
        ResizeParentForm(screen);
    } else if (FResizeable) {
        // With no drag or resize under way, only the cursor follows the zone; resiNone restores
        // the default once the pointer leaves the border.
        switch (CheckResizeArea(X, Y)) {
            case resiUpperLeft:
            case resiLowerRight: SetCursor(crSizeNWSE); break;
            case resiUpper:
            case resiLower: SetCursor(crSizeNS); break;
            case resiLowerLeft:
            case resiUpperRight: SetCursor(crSizeNESW); break;
            case resiLeft:
            case resiRight: SetCursor(crSizeWE); break;
            case resiNone: SetCursor(crDefault); break;
        }
    }
}

void THVKDialogBackGroundPanel::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseUp(Button, Shift, X, Y);
    const TPoint p{X, Y};
    const bool designing = ComponentState().Contains(csDesigning);
    if (FPressedIcon) {
        FPressedIcon = nullptr;
        Invalidate();
    }
    // Icon actions need a press with the left button alone that did not become a drag, and the
    // release point decides which icon acts.
    if (!FDragging && !designing && FDownShift == TShiftState{ssLeft}) {
        TCustomForm* form = ParentForm();
        // The form is used below without a null check, which relies on the direct parent being a
        // form.
        if (FCloseRect.Contains(p) && dynamic_cast<TCustomForm*>(Parent())) {
            form->SetModalResult(mrCancel);
            // The handler runs before the form's Close. Members are still used after both calls,
            // so neither may destroy this panel at once.
            if (OnClose) OnClose(this);
            form->Close();
        } else if (FBorderIcons.Contains(gbiMinimize) && FMinimizeRect.Contains(p)) {
            // A handler replaces the default action; the window state changes only when none is
            // assigned.
            if (OnMinimizeClicked) OnMinimizeClicked(this);
            else if (form) form->SetWindowState(wsMinimized);
        } else if (FBorderIcons.Contains(gbiMaximize) && FMaximizeRect.Contains(p)) {
            if (OnMaximizeClicked) OnMaximizeClicked(this);
            else if (form) form->SetWindowState(wsMaximized);
        } else if (FBorderIcons.Contains(gbiCaptionize) && FCaptionizeRect.Contains(p) && OnCaptionizeClicked) {
            // There is no default action here: without a handler the click does nothing, and
            // FCaptionized is left to others.
            OnCaptionizeClicked(this);
        }
    }
    if (FZone != resiNone) {
        // Applies the release position as the final size, and must precede the reset because
        // ResizeParentForm reads FZone.
        ResizeParentForm(ClientToScreen(p));
        FZone = resiNone;
    }
    FDragging = false;
}

// The edges named by the zone follow the mouse; the form never gets smaller than its constraints allow
// nor than the frame's caption and borders, and a moved left or top edge stops where the opposite
// edge would have to give way.
void THVKDialogBackGroundPanel::ResizeParentForm(const TPoint& Screen) {
    TCustomForm* form = ParentForm();
    if (!form) return;
    const int dx = Screen.X - FDownScreen.X;
    const int dy = Screen.Y - FDownScreen.Y;
    const TRect& b = FFormBounds;
    const bool left = FZone == resiUpperLeft || FZone == resiLowerLeft || FZone == resiLeft;
    const bool right = FZone == resiUpperRight || FZone == resiLowerRight || FZone == resiRight;
    const bool upper = FZone == resiUpperLeft || FZone == resiUpperRight || FZone == resiUpper;
    const bool lower = FZone == resiLowerLeft || FZone == resiLowerRight || FZone == resiLower;
    // The maximum is applied last and so wins over the minimum; 0 means no maximum. The floor of
    // caption plus two borders, 28 for 26 and 1, holds for width and height alike.
    auto limit = [&](int size, int minimum, int maximum) {
        size = std::max(size, std::max(minimum, FCaptionHeight + 2 * FBorderWidth));
        return maximum > 0 ? std::min(size, maximum) : size;
    };
    int width = b.Width(), height = b.Height();
    if (left) width = b.Width() - dx;
    if (right) width = b.Width() + dx;
    if (upper) height = b.Height() - dy;
    if (lower) height = b.Height() + dy;
    width = limit(width, form->Constraints.MinWidth, form->Constraints.MaxWidth);
    height = limit(height, form->Constraints.MinHeight, form->Constraints.MaxHeight);
    // A dragged left or top edge is derived from the limited size, which keeps the opposite edge
    // fixed. For a form from 100 to 400 with a minimum width of 200, dragging the left edge by 150
    // gives 150, limited to 200, so the left edge stops at 200 and the right stays at 400.
    form->SetBounds(left ? b.Right - width : b.Left, upper ? b.Bottom - height : b.Top, width, height);
}

// Streaming leaves out a property that equals its Default, so each default here has to match the
// member's initial value. GradientAllowed is never written.
PUBLISHED(THVKDialogBackGroundPanel, TCustomControl,
    PROPERTY("Caption", &THVKDialogBackGroundPanel::Caption, &THVKDialogBackGroundPanel::SetCaption),
    PROPERTY("Captionized", &THVKDialogBackGroundPanel::Captionized, &THVKDialogBackGroundPanel::SetCaptionized),
    PROPERTY("CaptionBarColorLeft", &THVKDialogBackGroundPanel::CaptionBarColorLeft,
             &THVKDialogBackGroundPanel::SetCaptionBarColorLeft, Idents("TColor"), Default(TColor{0})),
    PROPERTY("CaptionBarColorRight", &THVKDialogBackGroundPanel::CaptionBarColorRight,
             &THVKDialogBackGroundPanel::SetCaptionBarColorRight, Idents("TColor"), Default(TColor{8388608})),
    PROPERTY("ClientAreaColor1", &THVKDialogBackGroundPanel::ClientAreaColor1,
             &THVKDialogBackGroundPanel::SetClientAreaColor1, Idents("TColor"), Default(clBtnHighlight)),
    PROPERTY("ClientAreaColor2", &THVKDialogBackGroundPanel::ClientAreaColor2,
             &THVKDialogBackGroundPanel::SetClientAreaColor2, Idents("TColor"), Default(clBtnShadow)),
    PROPERTY("GradientAllowed", &THVKDialogBackGroundPanel::GradientAllowed,
             &THVKDialogBackGroundPanel::SetGradientAllowed, Stored(false)),
    PROPERTY("BorderHighlightColor", &THVKDialogBackGroundPanel::BorderHighlightColor,
             &THVKDialogBackGroundPanel::SetBorderHighlightColor, Idents("TColor"), Default(clBtnHighlight)),
    PROPERTY("BorderShadowColor", &THVKDialogBackGroundPanel::BorderShadowColor,
             &THVKDialogBackGroundPanel::SetBorderShadowColor, Idents("TColor"), Default(clBtnShadow)),
    PROPERTY("BorderIcons", &THVKDialogBackGroundPanel::BorderIcons, &THVKDialogBackGroundPanel::SetBorderIcons),
    PROPERTY("HasCaption", &THVKDialogBackGroundPanel::HasCaption, &THVKDialogBackGroundPanel::SetHasCaption),
    PROPERTY("CaptionHeight", &THVKDialogBackGroundPanel::CaptionHeight, &THVKDialogBackGroundPanel::SetCaptionHeight,
             Default(26)),
    PROPERTY("BorderWidth", &THVKDialogBackGroundPanel::BorderWidth, &THVKDialogBackGroundPanel::SetBorderWidth,
             Default(1)),
    PROPERTY("Resizeable", &THVKDialogBackGroundPanel::Resizeable, &THVKDialogBackGroundPanel::SetResizeable,
             Default(false)),
    PROPERTY("ToolWindow", &THVKDialogBackGroundPanel::ToolWindow, &THVKDialogBackGroundPanel::SetToolWindow,
             Default(false)));

namespace {
// The constant exists for its initialiser, which registers the class during static initialisation
// so that streamed forms can create it by name.
const bool HVKDialogBackGroundPanelRegistered = [] {
    RegisterClass(THVKDialogBackGroundPanel::StaticClass());
    return true;
}();
}  // namespace
