#pragma once
// A small overview map of a large scrolled area: the view window's child controls as rectangles and
// the screen-sized viewport as a frame that can be dragged to move the view window.
#include "toolkit/HVKTransparentControl.h"

class THVKOverviewJumpBox : public THVKTransparentControl {
    QV_CLASS(THVKOverviewJumpBox, THVKTransparentControl)
public:
    explicit THVKOverviewJumpBox(TComponent* AOwner);

    TWinControl* ViewWindow() const { return FViewWindow; }
    // The box is no longer aligned, and the viewport takes the view window's place.
    void SetViewWindow(TWinControl* Value);
    // Each places the view window at (-VirtualLeft, -VirtualTop), VirtualWidth x VirtualHeight.
    int VirtualWidth() const { return FVirtualWidth; }
    void SetVirtualWidth(int Value);
    int VirtualHeight() const { return FVirtualHeight; }
    void SetVirtualHeight(int Value);
    int VirtualLeft() const { return FVirtualLeft; }
    void SetVirtualLeft(int Value);
    int VirtualTop() const { return FVirtualTop; }
    void SetVirtualTop(int Value);
    TColor CompFrameColor() const { return FCompFrameColor; }
    void SetCompFrameColor(TColor Value);
    TColor CompFillColor() const { return FCompFillColor; }
    void SetCompFillColor(TColor Value) { FCompFillColor = Value; }
    TColor ViewportFrameColor() const { return FViewportFrameColor; }
    void SetViewportFrameColor(TColor Value);
    // Moves the view window while the viewport is dragged, not only when it is dropped.
    bool ViewpLiveUpdate() const { return FViewpLiveUpdate; }
    void SetViewpLiveUpdate(bool Value) { FViewpLiveUpdate = Value; }
    // The screen size, taken at construction.
    int ViewportWidth() const { return FViewportWidth; }
    int ViewportHeight() const { return FViewportHeight; }
    bool Dragging() const { return FDragging; }

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void PlaceViewWindow();
    bool ViewportSmaller() const;
    // The viewport's rectangle with the box's scale factors.
    TRect ScaledViewport(double Sx, double Sy) const;

    TWinControl* FViewWindow = nullptr;
    int FVirtualWidth = 0;
    int FVirtualHeight = 0;
    int FVirtualLeft = 0;
    int FVirtualTop = 0;
    TColor FCompFrameColor = clBlack;
    TColor FCompFillColor = clBtnShadow;
    TColor FViewportFrameColor = clRed;
    bool FViewpLiveUpdate = false;
    int FViewportWidth = 0;
    int FViewportHeight = 0;
    bool FDragging = false;
    TPoint FLastPoint;
};
