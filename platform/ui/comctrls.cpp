#include "platform/ui/comctrls.h"

#include <algorithm>

#include "platform/gfx/canvas.h"
#include "platform/ui/stdctrls.h"

namespace {
constexpr int kTabHeight = 20;
}

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) {
    ControlStyle.Include(csAcceptsControls);
    SetVisible(false);
}

TTabSheet::~TTabSheet() { SetPageControl(nullptr); }

void TTabSheet::SetPageControl(TPageControl* Value) {
    if (Value == FPageControl) return;
    if (FPageControl) FPageControl->RemovePage(this);
    FPageControl = Value;
    SetParent(Value);
    if (Value) Value->InsertPage(this);
}

void TTabSheet::SetParentComponent(TComponent* Value) {
    if (auto* pages = dynamic_cast<TPageControl*>(Value)) {
        SetPageControl(pages);
    } else {
        TWinControl::SetParentComponent(Value);
    }
}

int TTabSheet::PageIndex() const {
    if (!FPageControl) return -1;
    auto& pages = FPageControl->FPages;
    return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetPageIndex(int Value) {
    if (!FPageControl) return;
    auto& pages = FPageControl->FPages;
    pages.erase(std::remove(pages.begin(), pages.end(), this), pages.end());
    pages.insert(pages.begin() + std::clamp(Value, 0, static_cast<int>(pages.size())), this);
    FPageControl->Invalidate();
}

void TTabSheet::SetTabVisible(bool Value) {
    if (Value == FTabVisible) return;
    FTabVisible = Value;
    if (FPageControl) FPageControl->Invalidate();
}

void TTabSheet::TextChanged() {
    TWinControl::TextChanged();
    if (FPageControl) FPageControl->Invalidate();
}

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner) {
    SetTabStop(true);
    SetBounds(0, 0, 289, 193);
}

TPageControl::~TPageControl() {
    // The sheets are children and go with the control; they must not call back.
    for (TTabSheet* p : FPages) p->FPageControl = nullptr;
    FPages.clear();
    FActivePage = nullptr;
}

TTabSheet* TPageControl::Pages(int Index) const {
    if (Index < 0 || Index >= PageCount()) return nullptr;
    return FPages[static_cast<size_t>(Index)];
}

void TPageControl::InsertPage(TTabSheet* Page) {
    FPages.push_back(Page);
    PlacePages();
    if (!FActivePage) SetActivePage(Page);
    Invalidate();
}

void TPageControl::RemovePage(TTabSheet* Page) {
    const int index = Page->PageIndex();
    FPages.erase(std::remove(FPages.begin(), FPages.end(), Page), FPages.end());
    if (FActivePage == Page) {
        FActivePage = nullptr;
        Page->SetVisible(false);
        // the page that took its place, else the one before it
        SetActivePage(Pages(std::min(index, PageCount() - 1)));
    }
    Invalidate();
}

void TPageControl::SetActivePage(TTabSheet* Page) {
    if (Page && Page->FPageControl != this) return;
    if (Page == FActivePage) return;
    TTabSheet* old = FActivePage;
    FActivePage = Page;
    if (Page) {
        Page->SetVisible(true);
        Page->BringToFront();
    }
    if (old) old->SetVisible(false);
    Invalidate();
}

int TPageControl::ActivePageIndex() const { return FActivePage ? FActivePage->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(int Value) { SetActivePage(Pages(Value)); }

bool TPageControl::UserChange(TTabSheet* Page) {
    if (!Page || Page == FActivePage) return false;
    bool allow = true;
    if (OnChanging) OnChanging(this, allow);
    if (!allow) return false;
    SetActivePage(Page);
    Change();
    return true;
}

void TPageControl::Change() {
    if (OnChange) OnChange(this);
}

void TPageControl::SelectNextPage(bool GoForward) {
    const int n = PageCount();
    if (n == 0) return;
    const int start = std::max(ActivePageIndex(), 0);
    for (int step = 1; step < n; ++step) {
        const int i = ((GoForward ? start + step : start - step) % n + n) % n;
        if (FPages[static_cast<size_t>(i)]->TabVisible()) {
            UserChange(FPages[static_cast<size_t>(i)]);
            return;
        }
    }
}

void TPageControl::SetTabPosition(TTabPosition Value) {
    if (Value == FTabPosition) return;
    FTabPosition = Value;
    PlacePages();
    Invalidate();
}

// The band the tabs run in: a row above or below the pages, or a column beside them as wide as the
// widest tab.
TRect TPageControl::TabStrip() const {
    const int w = ClientWidth();
    const int h = ClientHeight();
    if (FTabPosition == tpTop) return TRect{0, 0, w, kTabHeight};
    if (FTabPosition == tpBottom) return TRect{0, h - kTabHeight, w, h};
    int widest = 0;
    for (TTabSheet* p : FPages) {
        if (p->TabVisible()) widest = std::max(widest, ScreenTextExtent(Font(), p->Caption()).cx + 12);
    }
    const int strip = widest + 4;
    return FTabPosition == tpLeft ? TRect{0, 0, strip, h} : TRect{w - strip, 0, w, h};
}

TRect TPageControl::TabRect(int Index) const {
    const TRect strip = TabStrip();
    const bool row = FTabPosition == tpTop || FTabPosition == tpBottom;
    int pos = 2;
    for (int i = 0; i < PageCount(); ++i) {
        TTabSheet* p = FPages[static_cast<size_t>(i)];
        if (!p->TabVisible()) {
            if (i == Index) return TRect{};
            continue;
        }
        const int extent = row ? ScreenTextExtent(Font(), p->Caption()).cx + 12 : kTabHeight;
        if (i == Index) {
            if (row) return Bounds(pos, strip.Top + (FTabPosition == tpTop ? 2 : 0), extent, kTabHeight - 2);
            return Bounds(strip.Left + (FTabPosition == tpLeft ? 2 : 0), pos, strip.Width() - 2, extent - 2);
        }
        pos += extent;
    }
    return TRect{};
}

int TPageControl::IndexOfTabAt(int X, int Y) const {
    for (int i = 0; i < PageCount(); ++i) {
        if (TabRect(i).Contains(TPoint{X, Y})) return i;
    }
    return -1;
}

void TPageControl::AdjustClientRect(TRect& Rect) {
    TWinControl::AdjustClientRect(Rect);
    const TRect strip = TabStrip();
    switch (FTabPosition) {
        case tpTop: Rect.Top += strip.Height(); break;
        case tpBottom: Rect.Bottom -= strip.Height(); break;
        case tpLeft: Rect.Left += strip.Width(); break;
        case tpRight: Rect.Right -= strip.Width(); break;
    }
    Rect = TRect{Rect.Left + 4, Rect.Top + 4, Rect.Right - 4, Rect.Bottom - 4};
}

void TPageControl::PlacePages() {
    TRect r;
    AdjustClientRect(r);
    for (TTabSheet* p : FPages) p->SetBounds(r.Left, r.Top, std::max(r.Width(), 0), std::max(r.Height(), 0));
}

void TPageControl::Resize() {
    PlacePages();
    TWinControl::Resize();
}

void TPageControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft) {
        const int i = IndexOfTabAt(X, Y);
        if (i >= 0) UserChange(FPages[static_cast<size_t>(i)]);
    }
    TWinControl::MouseDown(Button, Shift, X, Y);
}

void TPageControl::Paint() {
    TCanvas* c = ControlCanvas();
    TRect body;
    AdjustClientRect(body);
    body = TRect{body.Left - 4, body.Top - 4, body.Right + 4, body.Bottom + 4};
    Frame3D(c, body, clBtnHighlight, cl3DDkShadow, 1);
    c->Font()->Assign(Font());
    c->SetBkMode(bkTransparent);
    for (int i = 0; i < PageCount(); ++i) {
        TRect tab = TabRect(i);
        if (tab.IsEmpty()) continue;
        if (FPages[static_cast<size_t>(i)] == FActivePage) {
            // The active tab stands out and reaches into the pages' frame.
            tab = TRect{tab.Left - 2, tab.Top - 2, tab.Right + 2, tab.Bottom + 2};
            switch (FTabPosition) {
                case tpTop: tab.Bottom -= 1; break;
                case tpBottom: tab.Top += 1; break;
                case tpLeft: tab.Right -= 1; break;
                case tpRight: tab.Left += 1; break;
            }
        }
        c->Brush()->SetColor(clBtnFace);
        c->Brush()->SetStyle(bsSolid);
        c->FillRect(tab);
        c->Pen()->SetColor(clBtnHighlight);
        c->MoveTo(tab.Left, tab.Bottom);
        c->LineTo(tab.Left, tab.Top);
        c->LineTo(tab.Right - 1, tab.Top);
        c->Pen()->SetColor(cl3DDkShadow);
        c->LineTo(tab.Right - 1, tab.Bottom);
        DrawControlText(c, FPages[static_cast<size_t>(i)]->Caption(), tab, taCenter, tlCenter, false, Enabled());
    }
}

// TTrackBar

namespace {
constexpr int kThumbLength = 11;  // along the channel
}

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner) {
    SetTabStop(true);
    SetBounds(0, 0, 150, 45);
}

void TTrackBar::SetOrientation(TTrackBarOrientation Value) {
    if (Value == FOrientation) return;
    FOrientation = Value;
    // A form file gives the size the bar has in its orientation.
    if (!ComponentState().Contains(csLoading)) SetBounds(Left(), Top(), Height(), Width());
    Invalidate();
}

void TTrackBar::SetMin(int Value) {
    if (Value == FMin) return;
    FMin = Value;
    FMax = std::max(FMax, FMin);
    SetPosition(FPosition);
    Invalidate();
}

void TTrackBar::SetMax(int Value) {
    if (Value == FMax) return;
    FMax = Value;
    FMin = std::min(FMin, FMax);
    SetPosition(FPosition);
    Invalidate();
}

void TTrackBar::SetPosition(int Value) {
    Value = std::clamp(Value, FMin, FMax);
    if (Value == FPosition) return;
    FPosition = Value;
    Invalidate();
    if (OnChange) OnChange(this);
}

void TTrackBar::SetTickStyle(TTickStyle Value) {
    if (Value == FTickStyle) return;
    FTickStyle = Value;
    Invalidate();
}

void TTrackBar::SetFrequency(int Value) {
    Value = std::max(Value, 1);
    if (Value == FFrequency) return;
    FFrequency = Value;
    Invalidate();
}

int TTrackBar::ChannelStart() const { return kThumbLength / 2 + 2; }

int TTrackBar::ChannelEnd() const {
    const int length = FOrientation == trVertical ? Height() : Width();
    return std::max(length - kThumbLength / 2 - 3, ChannelStart());
}

int TTrackBar::PixelOf(int Position) const {
    const int range = FMax - FMin;
    if (range <= 0) return ChannelStart();
    const int64_t span = ChannelEnd() - ChannelStart();
    return ChannelStart() + static_cast<int>(span * (Position - FMin) / range);
}

int TTrackBar::PositionAt(int X, int Y) const {
    const int pixel = FOrientation == trVertical ? Y : X;
    const int span = ChannelEnd() - ChannelStart();
    if (span <= 0) return FMin;
    const int64_t offset = std::clamp(pixel - ChannelStart(), 0, span);
    // nearest position: half a step rounds up
    return FMin + static_cast<int>((offset * (FMax - FMin) * 2 + span) / (2 * span));
}

TRect TTrackBar::ThumbRect() const {
    const int at = PixelOf(FPosition) - kThumbLength / 2;
    if (FOrientation == trVertical) return Bounds(2, at, std::max(Width() - 4, 1), kThumbLength);
    return Bounds(at, 2, kThumbLength, std::max(Height() - 4, 1));
}

void TTrackBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft) {
        if (CanFocus()) SetFocus();
        SetPosition(PositionAt(X, Y));
    }
    TWinControl::MouseDown(Button, Shift, X, Y);
}

void TTrackBar::MouseMove(TShiftState Shift, int X, int Y) {
    if (MouseCapture() && Shift.Contains(ssLeft)) SetPosition(PositionAt(X, Y));
    TWinControl::MouseMove(Shift, X, Y);
}

void TTrackBar::KeyDown(uint16_t& Key, TShiftState Shift) {
    TWinControl::KeyDown(Key, Shift);
    switch (Key) {
        case VK_LEFT:
        case VK_UP: SetPosition(FPosition - 1); break;
        case VK_RIGHT:
        case VK_DOWN: SetPosition(FPosition + 1); break;
        case VK_PRIOR: SetPosition(FPosition - PageSize); break;
        case VK_NEXT: SetPosition(FPosition + PageSize); break;
        case VK_HOME: SetPosition(FMin); break;
        case VK_END: SetPosition(FMax); break;
        default: return;
    }
    Key = 0;
}

void TTrackBar::Paint() {
    TCanvas* c = ControlCanvas();
    const bool vertical = FOrientation == trVertical;
    const int across = vertical ? Width() : Height();
    const int middle = across / 2;
    TRect channel = vertical ? TRect{middle - 2, ChannelStart() - 2, middle + 2, ChannelEnd() + 3}
                             : TRect{ChannelStart() - 2, middle - 2, ChannelEnd() + 3, middle + 2};
    Frame3D(c, channel, clBtnShadow, clBtnHighlight, 1);
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clWindow);
    c->FillRect(channel);
    if (FTickStyle == tsAuto && FMax > FMin) {
        c->Pen()->SetColor(clBtnText);
        const int64_t count = (static_cast<int64_t>(FMax) - FMin) / FFrequency;
        for (int64_t i = 0; i <= count && i <= 1000; ++i) {
            const int p = PixelOf(FMin + static_cast<int>(i * FFrequency));
            if (vertical) {
                c->MoveTo(across - 4, p);
                c->LineTo(across - 1, p);
            } else {
                c->MoveTo(p, across - 4);
                c->LineTo(p, across - 1);
            }
        }
    }
    TRect thumb = ThumbRect();
    Frame3D(c, thumb, clBtnHighlight, cl3DDkShadow, 1);
    Frame3D(c, thumb, cl3DLight, clBtnShadow, 1);
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(thumb);
}

// TUpDown

TUpDown::TUpDown(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 17, 21); }

void TUpDown::SetMin(int Value) {
    FMin = Value;
    if (FMax < FMin) FMax = FMin;
    SetPosition(FPosition);
}

void TUpDown::SetMax(int Value) {
    FMax = Value;
    if (FMin > FMax) FMin = FMax;
    SetPosition(FPosition);
}

void TUpDown::SetPosition(int Value) { FPosition = std::clamp(Value, FMin, FMax); }

void TUpDown::Press(TUDBtnType Button) {
    const TUpDownDirection direction = Button == btNext ? updUp : updDown;
    const int64_t step = Button == btNext ? Increment : -static_cast<int64_t>(Increment);
    int64_t next = FPosition + step;
    if (next > FMax) next = Wrap ? FMin : FMax;
    if (next < FMin) next = Wrap ? FMax : FMin;
    bool allow = true;
    if (OnChangingEx) OnChangingEx(this, allow, static_cast<int>(next), direction);
    if (!allow) return;
    FPosition = static_cast<int>(next);
    if (OnClick) OnClick(this, Button);
}

void TUpDown::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TWinControl::MouseDown(Button, Shift, X, Y);
    if (Button == mbLeft) Press(Y < ClientHeight() / 2 ? btNext : btPrev);
}

void TUpDown::Paint() {
    TCanvas* c = ControlCanvas();
    const int half = ClientHeight() / 2;
    const TRect halves[2] = {TRect{0, 0, ClientWidth(), half}, TRect{0, half, ClientWidth(), ClientHeight()}};
    for (int i = 0; i < 2; ++i) {
        TRect r = halves[i];
        Frame3D(c, r, clBtnHighlight, cl3DDkShadow, 1);
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(clBtnFace);
        c->FillRect(r);
        // A small triangle pointing away from the middle.
        const int cx = (halves[i].Left + halves[i].Right) / 2;
        const int cy = (halves[i].Top + halves[i].Bottom) / 2;
        const int dir = i == 0 ? -1 : 1;
        c->Pen()->SetColor(Enabled() ? clBtnText : clGrayText);
        for (int row = 0; row < 3; ++row) {
            const int y = cy + dir * (1 - row);
            c->MoveTo(cx - row, y);
            c->LineTo(cx + row + 1, y);
        }
    }
}

// TToolBar

TToolBar::TToolBar(TComponent* AOwner) : TWinControl(AOwner) {
    ControlStyle.Include(csAcceptsControls);
    SetBounds(0, 0, 150, 29);
    SetAlign(alTop);
}

void TToolBar::Paint() {
    TCanvas* c = ControlCanvas();
    c->Pen()->SetColor(clBtnShadow);
    c->MoveTo(0, Height() - 2);
    c->LineTo(Width(), Height() - 2);
    c->Pen()->SetColor(clBtnHighlight);
    c->MoveTo(0, Height() - 1);
    c->LineTo(Width(), Height() - 1);
}

PUBLISHED(TTrackBar, TWinControl,
    PROPERTY("Orientation", &TTrackBar::Orientation, &TTrackBar::SetOrientation, Default(trHorizontal)),
    PROPERTY("Min", &TTrackBar::Min, &TTrackBar::SetMin, Default(0)),
    PROPERTY("Max", &TTrackBar::Max, &TTrackBar::SetMax, Default(10)),
    PROPERTY("Position", &TTrackBar::Position, &TTrackBar::SetPosition, Default(0)),
    PROPERTY("TickStyle", &TTrackBar::TickStyle, &TTrackBar::SetTickStyle, Default(tsAuto)),
    PROPERTY("Frequency", &TTrackBar::Frequency, &TTrackBar::SetFrequency, Default(1)));

PUBLISHED(TTabSheet, TWinControl,
    // The page control shows and hides its pages: which one shows is its state, not the page's.
    PROPERTY("Visible", &TControl::Visible, &TControl::SetVisible, Stored(false)),
    PROPERTY("Caption", &TTabSheet::Caption, &TTabSheet::SetCaption),
    PROPERTY("TabVisible", &TTabSheet::TabVisible, &TTabSheet::SetTabVisible, Default(true)));

PUBLISHED(TUpDown, TWinControl,
    PROPERTY("Min", &TUpDown::Min, &TUpDown::SetMin, Default(0)),
    PROPERTY("Max", &TUpDown::Max, &TUpDown::SetMax, Default(100)),
    PROPERTY("Position", &TUpDown::Position, &TUpDown::SetPosition, Default(0)));

// Streams create these classes by name.
namespace {
const bool ComctrlsRegistered = [] {
    RegisterClass(TTabSheet::StaticClass());
    RegisterClass(TPageControl::StaticClass());
    RegisterClass(TTrackBar::StaticClass());
    RegisterClass(TUpDown::StaticClass());
    RegisterClass(TToolBar::StaticClass());
    return true;
}();
}  // namespace
