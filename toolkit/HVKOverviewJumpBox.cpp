/*
 * Maps the coordinates of a large view window onto a small box and scrolls that window when the
 * frame on the map is dragged. The shared state is the virtual rectangle in FVirtualLeft,
 * FVirtualTop, FVirtualWidth and FVirtualHeight, in view window pixels. The setters and the mouse
 * handlers change it, PlaceViewWindow turns it into the window's bounds, and Paint scales it down
 * to box pixels. A drag runs from MouseDown through MouseMove to MouseUp, and FDragging marks that
 * it is under way.
 */
#include "toolkit/HVKOverviewJumpBox.h"

#include <algorithm>

#include "platform/core/exception.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/graphics.h"
#include "platform/ui/forms.h"

namespace {
// Turns a view window length into box pixels. The limits keep extreme products inside the int
// range; with a factor of 0.1, 340 becomes 34.
int Scaled(double factor, int value) { return RoundClamp(factor * value, -1000000, 1000000, 0); }
}  // namespace

THVKOverviewJumpBox::THVKOverviewJumpBox(TComponent* AOwner) : THVKTransparentControl(AOwner) {
    // Must stay equal to the Default of the Color property below.
    SetColor(clWindow);
    FViewportWidth = Screen->Width();
    FViewportHeight = Screen->Height();
}

void THVKOverviewJumpBox::SetViewWindow(TWinControl* Value) {
    // The old window's notification is dropped first, so that only the current window reports its
    // end to the box.
    if (FViewWindow) FViewWindow->RemoveFreeNotification(this);
    FViewWindow = Value;
    if (FViewWindow) {
        FViewWindow->FreeNotification(this);
        SetAlign(alNone);
        // The fields are written directly, not through the setters, so the window is not moved or
        // resized here. A window at Left -300 gives a virtual left of 300. The virtual width and
        // height keep their values.
        FVirtualLeft = -FViewWindow->Left();
        FVirtualTop = -FViewWindow->Top();
    }
    Invalidate();
}

void THVKOverviewJumpBox::Notification(TComponent* AComponent, TOperation Operation) {
    THVKTransparentControl::Notification(AComponent, Operation);
    // Without this, Paint and PlaceViewWindow would go on using a window that has been freed.
    if (Operation == opRemove && AComponent == FViewWindow) FViewWindow = nullptr;
}

// Applies all four virtual values at once, so setting only the width also applies the current
// height and position. An Exception from the window is swallowed, and the box still repaints from
// its own values.
void THVKOverviewJumpBox::PlaceViewWindow() {
    if (FViewWindow) {
        try {
            FViewWindow->SetBounds(-FVirtualLeft, -FVirtualTop, FVirtualWidth, FVirtualHeight);
        } catch (const Exception&) {
        }
    }
    Invalidate();
}

void THVKOverviewJumpBox::SetVirtualWidth(int Value) {
    FVirtualWidth = Value;
    PlaceViewWindow();
}

void THVKOverviewJumpBox::SetVirtualHeight(int Value) {
    FVirtualHeight = Value;
    PlaceViewWindow();
}

void THVKOverviewJumpBox::SetVirtualLeft(int Value) {
    FVirtualLeft = Value;
    PlaceViewWindow();
}

void THVKOverviewJumpBox::SetVirtualTop(int Value) {
    FVirtualTop = Value;
    PlaceViewWindow();
}

void THVKOverviewJumpBox::SetCompFrameColor(TColor Value) {
    if (Value == FCompFrameColor) return;
    FCompFrameColor = Value;
    Invalidate();
}

void THVKOverviewJumpBox::SetViewportFrameColor(TColor Value) {
    if (Value == FViewportFrameColor) return;
    FViewportFrameColor = Value;
    Invalidate();
}

// One axis is enough. With a viewport of 1920 x 1080 and a virtual size of 1600 x 3000 the result
// is true because of the height.
bool THVKOverviewJumpBox::ViewportSmaller() const {
    return FViewportWidth < FVirtualWidth || FViewportHeight < FVirtualHeight;
}

TRect THVKOverviewJumpBox::ScaledViewport(double Sx, double Sy) const {
    return Bounds(Scaled(Sx, FVirtualLeft), Scaled(Sy, FVirtualTop), Scaled(Sx, FViewportWidth),
                  Scaled(Sy, FViewportHeight));
}

void THVKOverviewJumpBox::Paint() {
    THVKTransparentControl::Paint();
    // The virtual sizes are divisors below, so a zero leaves the map undrawn.
    if (!FViewWindow || FVirtualWidth == 0 || FVirtualHeight == 0) return;
    TCanvas* c = Canvas();
    // Two pixels are held back on each axis. A box 202 wide over a virtual width of 2000 gives
    // 0.1, so a child at 300 with width 500 is drawn at 30 with width 50.
    const double sx = (Width() - 2) / static_cast<double>(FVirtualWidth);
    const double sy = (Height() - 2) / static_cast<double>(FVirtualHeight);
    c->Pen()->SetWidth(1);
    c->Pen()->SetColor(FCompFrameColor);
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clBtnShadow);
    for (int i = 0; i < FViewWindow->ControlCount(); ++i) {
        const TControl* child = FViewWindow->Controls(i);
        if (!child->Visible()) continue;
        c->Rectangle(Bounds(Scaled(sx, child->Left()), Scaled(sy, child->Top()), Scaled(sx, child->Width()),
                            Scaled(sy, child->Height())));
    }
    if (ViewportSmaller()) {
        // The clear brush lets the child rectangles show through the frame, which is drawn last to
        // lie on top of them.
        c->Brush()->SetStyle(bsClear);
        c->Pen()->SetColor(FViewportFrameColor);
        c->Rectangle(ScaledViewport(sx, sy));
    }
}

void THVKOverviewJumpBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    THVKTransparentControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || FVirtualWidth == 0 || FVirtualHeight == 0) return;
    const double sx = Width() / static_cast<double>(FVirtualWidth);
    const double sy = Height() / static_cast<double>(FVirtualHeight);
    // A drag starts only on the viewport frame; a click elsewhere on the map does not move it.
    if (!ScaledViewport(sx, sy).Contains(TPoint{X, Y})) return;
    FDragging = true;
    FLastPoint = TPoint{X, Y};
}

void THVKOverviewJumpBox::MouseMove(TShiftState Shift, int X, int Y) {
    THVKTransparentControl::MouseMove(Shift, X, Y);
    // When the whole virtual area fits the viewport there is nothing to scroll, so the move is
    // ignored.
    if (!FDragging || !ViewportSmaller() || FVirtualWidth == 0 || FVirtualHeight == 0) return;
    const double sx = Width() / static_cast<double>(FVirtualWidth);
    const double sy = Height() / static_cast<double>(FVirtualHeight);
    // a box without width or height has no scale to move by
    if (sx == 0 || sy == 0) return;
    // Dividing by the scale turns box pixels back into view window pixels: at 0.1, a move of 5
    // becomes 50.
    const int dx = RoundClamp((X - FLastPoint.X) / sx, -1000000000, 1000000000, 0);
    const int dy = RoundClamp((Y - FLastPoint.Y) / sy, -1000000000, 1000000000, 0);
    // With a virtual width of 2000 and a viewport of 800 the left edge stops at 1200, so 1180 + 50
    // becomes 1200. The outer max must come last: on an axis where the viewport is the larger one
    // the difference is negative, and the result has to be 0.
    FVirtualLeft = std::max(0, std::min(FVirtualLeft + dx, FVirtualWidth - FViewportWidth));
    FVirtualTop = std::max(0, std::min(FVirtualTop + dy, FVirtualHeight - FViewportHeight));
    // Each move counts from the previous point, not from the start of the drag.
    FLastPoint = TPoint{X, Y};
    if (FViewpLiveUpdate) PlaceViewWindow();
    else Invalidate();
}

void THVKOverviewJumpBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    THVKTransparentControl::MouseUp(Button, Shift, X, Y);
    if (!FDragging) return;
    FDragging = false;
    // Without live update the drag has changed only the fields and the map, so the window takes
    // its new place here.
    PlaceViewWindow();
}

// The defaults repeat the start values from the constructor and the header; change both together.
PUBLISHED(THVKOverviewJumpBox, THVKTransparentControl,
    PROPERTY("Color", &THVKOverviewJumpBox::Color, &THVKOverviewJumpBox::SetColor, Idents("TColor"), Default(clWindow)),
    PROPERTY("ViewWindow", &THVKOverviewJumpBox::ViewWindow, &THVKOverviewJumpBox::SetViewWindow),
    PROPERTY("VirtualWidth", &THVKOverviewJumpBox::VirtualWidth, &THVKOverviewJumpBox::SetVirtualWidth),
    PROPERTY("VirtualHeight", &THVKOverviewJumpBox::VirtualHeight, &THVKOverviewJumpBox::SetVirtualHeight),
    PROPERTY("VirtualLeft", &THVKOverviewJumpBox::VirtualLeft, &THVKOverviewJumpBox::SetVirtualLeft),
    PROPERTY("VirtualTop", &THVKOverviewJumpBox::VirtualTop, &THVKOverviewJumpBox::SetVirtualTop),
    PROPERTY("CompFrameColor", &THVKOverviewJumpBox::CompFrameColor, &THVKOverviewJumpBox::SetCompFrameColor,
             Idents("TColor"), Default(clBlack)),
    PROPERTY("CompFillColor", &THVKOverviewJumpBox::CompFillColor, &THVKOverviewJumpBox::SetCompFillColor,
             Idents("TColor"), Default(clBtnShadow)),
    PROPERTY("ViewportFrameColor", &THVKOverviewJumpBox::ViewportFrameColor,
             &THVKOverviewJumpBox::SetViewportFrameColor, Idents("TColor"), Default(clRed)),
    PROPERTY("ViewpLiveUpdate", &THVKOverviewJumpBox::ViewpLiveUpdate, &THVKOverviewJumpBox::SetViewpLiveUpdate,
             Default(false)));

namespace {
// The constant exists only to run the registration during static initialization.
const bool HVKOverviewJumpBoxRegistered = [] {
    RegisterClass(THVKOverviewJumpBox::StaticClass());
    return true;
}();
}  // namespace
