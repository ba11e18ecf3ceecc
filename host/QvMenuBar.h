#pragma once
// The host's menu bar: a strip at the top of the main form with the top items of the form's own menu
// and then of every user-menu branch. A click on one drops its items down below it as a pop-up menu;
// the item picked there is clicked by its captions, as it is at that moment, once the drop-down has
// gone. While one is dropped down, the mouse on another entry (a move or a press) and Left or Right in
// the drop-down switch to that one; a press on the open entry closes it.
#include <string>
#include <vector>

#include "platform/ui/controls.h"

class TFormMain;
class TMenuItem;
class TPopupMenu;

class TQvMenuBar : public TCustomControl {
    QV_CLASS(TQvMenuBar, TCustomControl)
public:
    static constexpr int BarHeight = 20;

    TQvMenuBar(TComponent* AOwner, TFormMain* Host);

    // The visible top items, in the order they stand, and where each stands in the bar.
    std::vector<TMenuItem*> Entries() const;
    std::vector<TRect> EntryRects() const;
    // Drops the items of the entry down, as a click on it does. While a drop-down of the bar waits for
    // the person, it only makes that one end and this one come after it.
    void Open(int Index);
    // The entry whose items are dropped down, -1 when none is.
    int OpenIndex() const { return FOpenIndex; }

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;

private:
    // Adds to Into a copy of each visible item under From, whose click names the original by Path.
    void Mirror(const TMenuItem* From, TMenuItem* Into, const std::string& Path);
    // The entry at the point, -1 for none.
    int EntryAt(int X, int Y) const;
    // Drops the entry down and waits; the entry that is to come next (another entry, a neighbour by
    // Left or Right), -1 for none.
    int DropDown(int Index);

    TFormMain* FHost;
    TPopupMenu* FDropDown = nullptr;
    int FOpenIndex = -1;
    int FNext = -1;           // the entry asked for while another was open
    bool FNextByMove = false;  // ... by the mouse moved onto it
    bool FOpenByMove = false;  // the open entry came so
    std::string FPickedPath;  // the item picked in the drop-down, clicked once it has gone
};
