#pragma once
// TPageControl with its TTabSheet pages, TTrackBar, TUpDown and TToolBar.
//
// TPageControl with its TTabSheet pages. Only the active page shows. A user's change of page (a click
// on a tab, SelectNextPage) asks OnChanging first, which may refuse, then calls Change, which fires
// OnChange; setting ActivePage in code does neither. The tabs run along the side TabPosition names.
#include <functional>
#include <vector>

#include "platform/ui/controls.h"

class TPageControl;

enum TTabPosition { tpTop, tpBottom, tpLeft, tpRight };
QV_ENUM_IDENTS(TTabPosition, tpTop, tpBottom, tpLeft, tpRight)

using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

class TTabSheet : public TWinControl {
    QV_CLASS(TTabSheet, TWinControl)
public:
    explicit TTabSheet(TComponent* AOwner);
    ~TTabSheet() override;
    TPageControl* PageControl() const { return FPageControl; }
    void SetPageControl(TPageControl* Value);
    int PageIndex() const;
    void SetPageIndex(int Value);
    bool TabVisible() const { return FTabVisible; }
    void SetTabVisible(bool Value);
    // A page read inside a page control becomes one of its pages.
    void SetParentComponent(TComponent* Value) override;

protected:
    void TextChanged() override;

private:
    friend class TPageControl;
    TPageControl* FPageControl = nullptr;
    bool FTabVisible = true;
};

class TPageControl : public TWinControl {
    QV_CLASS(TPageControl, TWinControl)
public:
    explicit TPageControl(TComponent* AOwner);
    ~TPageControl() override;
    int PageCount() const { return static_cast<int>(FPages.size()); }
    TTabSheet* Pages(int Index) const;  // nullptr outside the range
    TTabSheet* ActivePage() const { return FActivePage; }
    void SetActivePage(TTabSheet* Page);
    int ActivePageIndex() const;
    void SetActivePageIndex(int Value);
    // The next (or previous) page with a visible tab, as a user's change.
    void SelectNextPage(bool GoForward);
    TTabPosition TabPosition() const { return FTabPosition; }
    void SetTabPosition(TTabPosition Value);
    // The tab's rectangle in client coordinates (empty for a hidden tab).
    TRect TabRect(int Index) const;
    int IndexOfTabAt(int X, int Y) const;
    void AdjustClientRect(TRect& Rect) override;
    TTabChangingEvent OnChanging;
    TNotifyEvent OnChange;

protected:
    // The page has changed by the user's choice.
    virtual void Change();
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Resize() override;

private:
    friend class TTabSheet;
    TRect TabStrip() const;
    bool UserChange(TTabSheet* Page);
    void InsertPage(TTabSheet* Page);
    void RemovePage(TTabSheet* Page);
    void PlacePages();
    std::vector<TTabSheet*> FPages;
    TTabSheet* FActivePage = nullptr;
    TTabPosition FTabPosition = tpTop;
};

enum TTrackBarOrientation { trHorizontal, trVertical };
enum TTickStyle { tsNone, tsAuto, tsManual };
QV_ENUM_IDENTS(TTrackBarOrientation, trHorizontal, trVertical)
QV_ENUM_IDENTS(TTickStyle, tsNone, tsAuto, tsManual)

// A slider: a thumb on a channel from Min (left, or top when vertical) to Max. A press or a drag on the
// channel moves the thumb there; the arrow keys step by one, Page Up and Page Down by PageSize.
class TTrackBar : public TWinControl {
    QV_CLASS(TTrackBar, TWinControl)
public:
    explicit TTrackBar(TComponent* AOwner);
    TTrackBarOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TTrackBarOrientation Value);
    int Min() const { return FMin; }
    void SetMin(int Value);
    int Max() const { return FMax; }
    void SetMax(int Value);
    int Position() const { return FPosition; }
    // Limited to Min..Max; a change fires OnChange.
    void SetPosition(int Value);
    TTickStyle TickStyle() const { return FTickStyle; }
    void SetTickStyle(TTickStyle Value);
    int Frequency() const { return FFrequency; }
    void SetFrequency(int Value);  // at least 1
    int PageSize = 2;
    // The position a client point on the channel stands for.
    int PositionAt(int X, int Y) const;
    // The thumb's rectangle in client coordinates.
    TRect ThumbRect() const;
    TNotifyEvent OnChange;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;

private:
    // The channel's first and last pixel along the slider's length.
    int ChannelStart() const;
    int ChannelEnd() const;
    int PixelOf(int Position) const;
    TTrackBarOrientation FOrientation = trHorizontal;
    int FMin = 0;
    int FMax = 10;
    int FPosition = 0;
    TTickStyle FTickStyle = tsAuto;
    int FFrequency = 1;
};

enum TUpDownDirection { updNone, updUp, updDown };
enum TUDBtnType { btNext, btPrev };
QV_ENUM_IDENTS(TUpDownDirection, updNone, updUp, updDown)
QV_ENUM_IDENTS(TUDBtnType, btNext, btPrev)

using TUDChangingEventEx =
    std::function<void(TObject* Sender, bool& AllowChange, int NewValue, TUpDownDirection Direction)>;
using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;

// A pair of arrow buttons, up above down. A press on the upper one steps Position up by Increment, on
// the lower one down: OnChangingEx is asked first with the new position and the direction (also at an
// end of the range) and may refuse; then Position moves, past an end to the other end with Wrap, else
// held at the end, and OnClick follows with the button.
class TUpDown : public TWinControl {
    QV_CLASS(TUpDown, TWinControl)
public:
    explicit TUpDown(TComponent* AOwner);
    int Min() const { return FMin; }
    void SetMin(int Value);
    int Max() const { return FMax; }
    void SetMax(int Value);
    int Position() const { return FPosition; }
    // Limited to Min..Max; fires nothing.
    void SetPosition(int Value);
    int Increment = 1;
    bool Wrap = false;
    // What a press on one of the buttons does.
    void Press(TUDBtnType Button);
    TUDChangingEventEx OnChangingEx;
    TUDClickEvent OnClick;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
};

// A strip for tool buttons, aligned to the top of its parent.
class TToolBar : public TWinControl {
    QV_CLASS(TToolBar, TWinControl)
public:
    explicit TToolBar(TComponent* AOwner);

protected:
    void Paint() override;
};
