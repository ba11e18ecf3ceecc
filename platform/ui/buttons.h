#pragma once
// TSpeedButton: a graphic button with a glyph; buttons of one parent that share a GroupIndex other
// than 0 act as a group of which one is down (or none, with AllowAllUp).
#include <memory>

#include "platform/ui/controls.h"

class TBitmap;

class TSpeedButton : public TGraphicControl {
    QV_CLASS(TSpeedButton, TGraphicControl)
public:
    explicit TSpeedButton(TComponent* AOwner);
    ~TSpeedButton() override;
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value);
    bool Down() const { return FDown; }
    // Only a grouped button stays down; going down raises the others of its group; going up needs
    // AllowAllUp.
    void SetDown(bool Value);
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool Value);
    // The glyph is drawn transparently by its bottom-left pixel's colour.
    TBitmap* Glyph() const { return FGlyph.get(); }
    void SetGlyph(const TBitmap* Value);
    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);
    // A grouped button goes down (or up with AllowAllUp), then OnClick.
    void Click() override;

protected:
    void Paint() override;

private:
    void ForEachInGroup(const std::function<void(TSpeedButton*)>& action);
    int FGroupIndex = 0;
    bool FDown = false;
    bool FAllowAllUp = false;
    bool FFlat = false;
    std::unique_ptr<TBitmap> FGlyph;
};
