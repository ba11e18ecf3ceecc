#pragma once
// Panels, images and paint boxes.
#include <memory>

#include "platform/ui/controls.h"
#include "platform/ui/stdctrls.h"

class TPicture;

enum TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };
QV_ENUM_IDENTS(TPanelBevel, bvNone, bvLowered, bvRaised, bvSpace)

// A panel: an outer and an inner bevel of BevelWidth, BorderWidth between them, and its caption.
class TCustomPanel : public TCustomControl {
    QV_CLASS(TCustomPanel, TCustomControl)
public:
    explicit TCustomPanel(TComponent* AOwner);
    TPanelBevel BevelInner() const { return FBevelInner; }
    void SetBevelInner(TPanelBevel Value);
    TPanelBevel BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TPanelBevel Value);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int Value);  // 1 .. MaxControlCoord
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int Value);  // 0 .. MaxControlCoord
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);  // bsNone or bsSingle
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    // Aligned children keep inside the bevels and the border.
    void AdjustClientRect(TRect& Rect) override;
    TNotifyEvent OnPaint;

protected:
    void Paint() override;

private:
    void Changed();
    TPanelBevel FBevelInner = bvNone;
    TPanelBevel FBevelOuter = bvRaised;
    int FBevelWidth = 1;
    int FBorderWidth = 0;
    TBorderStyle FBorderStyle = bsNone;
    TAlignment FAlignment = taCenter;
};

class TPanel : public TCustomPanel {
    QV_CLASS(TPanel, TCustomPanel)
public:
    explicit TPanel(TComponent* AOwner) : TCustomPanel(AOwner) {}
};

class TImage : public TGraphicControl {
    QV_CLASS(TImage, TGraphicControl)
public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;
    TPicture* Picture() const { return FPicture.get(); }
    void SetPicture(const TPicture* Value);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool Value);
    bool Center() const { return FCenter; }
    void SetCenter(bool Value);
    bool Proportional() const { return FProportional; }
    void SetProportional(bool Value);
    // Leaves the background visible where the picture is transparent.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    // Where the picture is drawn in the client area.
    TRect DestRect() const;

protected:
    void Paint() override;

private:
    void PictureChanged();
    std::unique_ptr<TPicture> FPicture;
    bool FStretch = false;
    bool FCenter = false;
    bool FProportional = false;
    bool FTransparent = false;
    bool FAutoSize = false;
};

// A control that paints through OnPaint on its Canvas.
class TPaintBox : public TGraphicControl {
    QV_CLASS(TPaintBox, TGraphicControl)
public:
    explicit TPaintBox(TComponent* AOwner);
    TNotifyEvent OnPaint;

protected:
    void Paint() override;
};
