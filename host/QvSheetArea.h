#pragma once
// The worksheet's place in the host's main form, below the menu bar. A worksheet aligned to a side or
// to the client fills the area as its alignment says. One that keeps its own place and size (no
// alignment) keeps them, and where it reaches past the area, scroll bars at the right and the bottom
// move it, as a scroll box does; its stored place is never changed by the scrolling.
#include "platform/ui/controls.h"

class TPanel;
class TScrollBar;

class TQvSheetArea : public TCustomControl {
    QV_CLASS(TQvSheetArea, TCustomControl)
public:
    explicit TQvSheetArea(TComponent* AOwner);

    // Puts Sheet into the area (nullptr: none).
    void SetSheet(TControl* Sheet);
    TControl* Sheet() const { return FSheet; }
    TScrollBar* HorzScrollBar() const { return FHorz; }
    TScrollBar* VertScrollBar() const { return FVert; }

    // Lays the sheet and the scroll bars out for the area's size and the sheet's.
    void Arrange();

protected:
    void Resize() override;

private:
    TControl* FSheet = nullptr;
    // Holds the sheet at its stored place; scrolling moves the view, not the sheet.
    TPanel* FView = nullptr;
    TScrollBar* FHorz = nullptr;
    TScrollBar* FVert = nullptr;
    bool FArranging = false;
};
