#pragma once
// The host's menu bar: a strip at the top of the main form with the top items of the form's own menu
// and then of every user-menu branch. A click on one drops its items down below it as a pop-up menu;
// the item picked there is clicked by its captions, as it is at that moment.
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
    // Drops the items of the entry down, as a click on it does.
    void Open(int Index);

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    // Adds to Into a copy of each visible item under From, whose click clicks the original by Path.
    void Mirror(const TMenuItem* From, TMenuItem* Into, const std::string& Path);

    TFormMain* FHost;
    TPopupMenu* FDropDown = nullptr;
};
