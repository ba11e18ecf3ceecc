#pragma once
// The combo box's drop-down list: a window of its own below the field, with a scroll bar where the
// items are more than it shows at once.
#include <algorithm>

#include "platform/gfx/canvas.h"
#include "platform/ui/controlfaces.h"
#include "platform/ui/controls.h"
#include "platform/ui/scrollbarparts.h"
#include "platform/ui/stdctrls.h"

class TComboListWindow : public TCustomControl {
    QV_CLASS(TComboListWindow, TCustomControl)
public:
    explicit TComboListWindow(TComboBox* Combo) : TCustomControl(nullptr), FCombo(Combo) {
        SetVisible(false);
        SetColor(clWindow);
    }
    bool ScrollBarShown() const { return FCombo->Items()->Count() > FCombo->DropDownCount; }
    // Inside its one-pixel border, left of the scroll bar.
    TRect ClientRect() const override {
        TRect r = TCustomControl::ClientRect();
        if (ScrollBarShown()) r.Right = std::max(r.Left, r.Right - kScrollBarWidth);
        return r;
    }
    int ItemHeight() const { return std::max(ScreenTextExtent(FCombo->Font(), "Wg").cy, 1); }
    // How many items it shows at once.
    int Rows() const { return std::clamp(FCombo->Items()->Count(), 1, std::max(FCombo->DropDownCount, 1)); }
    int ItemAt(int Y) const {
        const int i = FTop + (Y - 1) / ItemHeight();
        return Y >= 1 && i < FCombo->Items()->Count() ? i : -1;
    }
    int TopIndex() const { return FTop; }
    // The first item shown, as far as the items reach.
    void SetTopIndex(int Index) {
        const int top = std::clamp(Index, 0, std::max(FCombo->Items()->Count() - Rows(), 0));
        if (top == FTop) return;
        FTop = top;
        Invalidate();
    }
    // Scrolls as little as it takes to show the item.
    void ShowItem(int Index) {
        if (Index < 0) return;
        if (Index < FTop) SetTopIndex(Index);
        else if (Index >= FTop + Rows()) SetTopIndex(Index - Rows() + 1);
    }

protected:
    void Paint() override {
        TCanvas* c = ControlCanvas();
        const TRect all{0, 0, Width(), Height()};
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(clWindowFrame);
        c->FrameRect(all);
        if (ScrollBarShown()) Bar().Paint(c, true);
        controlfaces::UseFont(c, FCombo->Font());
        const int h = ItemHeight();
        const int right = ClientRect().Right - 1;
        for (int i = FTop, y = 1; i < FCombo->Items()->Count() && y < Height() - 1; ++i, y += h) {
            const TRect item{1, y, right, std::min(y + h, Height() - 1)};
            const bool selected = i == FCombo->ItemIndex();
            controlfaces::Fill(c, item, selected ? clHighlight : clWindow);
            c->Font()->SetColor(selected ? clHighlightText : clWindowText);
            DrawControlText(c, FCombo->Items()->Strings(i), TRect{item.Left + 2, item.Top, item.Right, item.Bottom},
                            taLeftJustify, tlCenter, false, true);
        }
    }
    void WndProc(TMessage& Message) override {
        // A press outside the list closes it, except on the combo box, whose own press closes it.
        if (Message.Msg == CM_CANCELMODE) {
            if (reinterpret_cast<TControl*>(Message.LParam) != FCombo) FCombo->SetDroppedDown(false);
            return;
        }
        TCustomControl::WndProc(Message);
    }
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override {
        TCustomControl::MouseDown(Button, Shift, X, Y);
        if (Button != mbLeft || !OnScrollBar(X)) return;
        switch (Bar().PressAt(TPoint{X, Y})) {
            case scLineUp: SetTopIndex(FTop - 1); break;
            case scLineDown: SetTopIndex(FTop + 1); break;
            case scPageUp: SetTopIndex(FTop - Rows()); break;
            default: SetTopIndex(FTop + Rows()); break;
        }
    }
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override {
        TCustomControl::MouseUp(Button, Shift, X, Y);
        if (Button != mbLeft || OnScrollBar(X)) return;
        const int i = ItemAt(Y);
        TComboBox* combo = FCombo;
        combo->SetDroppedDown(false);
        if (i >= 0) combo->SelectByUser(i);
    }
    // A notch of the wheel scrolls three items, as a list does on the desktop.
    bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override {
        if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
        const int lines = WheelDelta * 3 / 120;
        SetTopIndex(FTop - (lines != 0 ? lines : (WheelDelta > 0 ? 1 : WheelDelta < 0 ? -1 : 0)));
        return true;
    }

private:
    static constexpr int kScrollBarWidth = 17;

    bool OnScrollBar(int X) const { return ScrollBarShown() && X >= ClientRect().Right; }
    TScrollBarParts Bar() const {
        return TScrollBarParts(TRect{Width() - kScrollBarWidth, 1, Width() - 1, Height() - 1}, false, FTop, 0,
                               std::max(FCombo->Items()->Count() - Rows(), 0));
    }
    TComboBox* FCombo;
    int FTop = 0;
};
