/*
 * Paints a panel as a signal lamp whose colour follows a boolean value, set directly or derived by
 * comparing a number with a limit or range. The setters keep FLampColor, the colour now showing,
 * in step with the value, and LedPaint draws whatever it holds. A timer swaps that colour while
 * the value is true and flashing is on. At design time the timer is not started, and during
 * loading SetFlashing only stores its flag, leaving the start to Loaded.
 */
#include "signal/XqLedInt.h"

#include <algorithm>

#include "platform/gfx/canvas.h"
#include "platform/ui/timer.h"
#include "signal/xqGaugeUtils.h"
#include "signal/xqVersion.h"

TXqLedInt::TXqLedInt(TComponent* AOwner) : TCustomPanel(AOwner), FTimer(New<TTimer>(nullptr)) {
    // Declares that the control covers its whole area, which Paint honours by filling the client
    // rectangle.
    ControlStyle.Include(csOpaque);
    // The timer stays off until both the value and flashing are on.
    FTimer->SetEnabled(false);
    FTimer->SetInterval(1000);
    FTimer->OnTimer = [this](TObject*) { Flash(); };
    SetWidth(16);
    SetHeight(16);
}

TXqLedInt::~TXqLedInt() = default;

std::string TXqLedInt::Version() const { return XqVersionText; }

std::string TXqLedInt::Copyright() const { return XqCopyrightText; }

void TXqLedInt::RunTimer(bool Enabled) { FTimer->SetEnabled(Enabled); }

void TXqLedInt::SetValue(bool Value) {
    if (Value == FValue) {
        return;
    }
    FValue = Value;
    // The colour must be settled before painting, because LedPaint reads FLampColor and not the
    // value. A lamp switched on thus begins with its active colour.
    FLampColor = StateColor();
    LedPaint(Canvas());
    if (!ComponentState().Contains(csDesigning)) {
        // Also stops the timer when the value goes false, so a dark lamp does not keep ticking.
        RunTimer(FFlashing && FValue);
    }
}

void TXqLedInt::SetFlashing(bool Value) {
    if (Value == FFlashing) {
        return;
    }
    FFlashing = Value;
    // While loading, the value may not have been read yet, so only the flag is kept.
    if (ComponentState().Contains(csDesigning) || ComponentState().Contains(csLoading)) {
        return;
    }
    if (FFlashing && FValue) {
        RunTimer(true);
    } else {
        RunTimer(false);
        // Flashing can end in the dark half of the cycle, so the colour for the current state is
        // restored.
        FLampColor = StateColor();
        LedPaint(Canvas());
    }
}

void TXqLedInt::SetFlashInterval(int Value) {
    if (Value == FFlashInterval) {
        return;
    }
    FFlashInterval = Value;
    // A negative interval becomes 0 for the timer, since converting -1 to unsigned would give
    // 4294967295. The property itself keeps the number it was given.
    FTimer->SetInterval(static_cast<uint32_t>(std::max(Value, 0)));
}

void TXqLedInt::SetColorInactive(TColor Value) {
    if (Value == FColorInactive) {
        return;
    }
    FColorInactive = Value;
    // The colour on show changes only if it belongs to the current state; otherwise it is just
    // stored for later.
    if (!FValue) {
        FLampColor = Value;
    }
    Invalidate();
}

void TXqLedInt::SetColorActive(TColor Value) {
    if (Value == FColorActive) {
        return;
    }
    FColorActive = Value;
    if (FValue) {
        FLampColor = Value;
    }
    Invalidate();
}

void TXqLedInt::SetStyle(TXqLedStyle Value) {
    if (Value == FStyle) {
        return;
    }
    FStyle = Value;
    // Needs a full repaint, because drawing the new shape alone would leave parts of the old one
    // visible.
    Invalidate();
}

void TXqLedInt::Flash() {
    if (!FValue) {
        return;
    }
    // Any colour other than the inactive one counts as lit, so the cycle carries on even if a
    // colour property changes between two ticks.
    FLampColor = FLampColor == FColorInactive ? FColorActive : FColorInactive;
    LedPaint(Canvas());
}

void TXqLedInt::Loaded() {
    TCustomPanel::Loaded();
    // Makes up for the start that SetFlashing skips during loading, now that flag and value are
    // both known.
    if (!ComponentState().Contains(csDesigning) && FFlashing && FValue) {
        RunTimer(true);
    }
}

void TXqLedInt::UpdateValue(float x) {
    // The number is remembered so that a change to the comparison settings can be judged against
    // it without waiting for a new one.
    FLastValue = x;
    SetValue(XqLedCompare<double>(FCompare, x, FLimit, FRangeLower, FRangeUpper));
}

void TXqLedInt::SetCompare(TXqLEDCompare Value) {
    // When XqStore reports true, the last number is judged again, so the lamp may switch at once.
    // This also replaces a value that was set directly through SetValue. The three setters below
    // work alike.
    if (XqStore(FCompare, Value)) UpdateValue(static_cast<float>(FLastValue));
}

void TXqLedInt::SetLimit(double Value) {
    if (XqStore(FLimit, Value)) UpdateValue(static_cast<float>(FLastValue));
}

void TXqLedInt::SetRangeLower(double Value) {
    if (XqStore(FRangeLower, Value)) UpdateValue(static_cast<float>(FLastValue));
}

void TXqLedInt::SetRangeUpper(double Value) {
    if (XqStore(FRangeUpper, Value)) UpdateValue(static_cast<float>(FLastValue));
}

void TXqLedInt::Paint() {
    TCustomPanel::Paint();
    TCanvas* canvas = Canvas();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(Color());
    // The circle and the arrows leave corners uncovered, so the background is filled first.
    canvas->FillRect(ClientRect());
    LedPaint(canvas);
}

void TXqLedInt::LedPaint(TCanvas* Canvas) {
    const int W = Width();
    const int H = Height();
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(FLampColor);
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetColor(clBtnShadow);
    const auto triangle = [Canvas](TPoint a, TPoint b, TPoint c) { Canvas->Polygon({a, b, c}); };
    switch (FStyle) {
        case lesCircle: {
            // The circle takes the shorter side and is centred along the longer one: at 30 by 16,
            // d is 16, x0 is 7 and y0 is 0.
            const int d = std::min(W, H);
            const int x0 = W >= H ? (W - H) / 2 : 0;
            const int y0 = W >= H ? 0 : (H - W) / 2;
            Canvas->Ellipse(x0, y0, x0 + d, y0 + d);
            Canvas->Brush()->SetColor(clWhite);
            Canvas->Pen()->SetColor(clWhite);
            // Corner of a white highlight in the upper left of the circle. At 16 by 16, left and
            // top are both 4, and the polygon runs through (4,8), (8,4), (5,4) and (4,5).
            const int left = W / 2 - d / 4;
            const int top = H / 2 - d / 4;
            Canvas->Polygon({TPoint{left, H / 2}, TPoint{W / 2, top}, TPoint{(3 * left + W / 2) / 4, top},
                             TPoint{left, (3 * top + H / 2) / 4}});
            break;
        }
        case lesRectangle:
            Canvas->Rectangle(0, 0, W, H);
            break;
        case lesArrowLeft:
            // Corners use W - 1 and H - 1, the last column and row inside the control.
            triangle({W - 1, 0}, {W - 1, H - 1}, {0, H / 2});
            break;
        case lesArrowRight:
            triangle({0, 0}, {0, H - 1}, {W - 1, H / 2});
            break;
        case lesArrowUp:
            triangle({0, H - 1}, {W - 1, H - 1}, {W / 2, 0});
            break;
        case lesArrowDown:
            triangle({0, 0}, {W - 1, 0}, {W / 2, H - 1});
            break;
        // Both double arrows are drawn as one diamond touching the middle of each side.
        case lesArrowLeftRight:
        case lesArrowUpDown:
            Canvas->Polygon({TPoint{W / 2, 0}, TPoint{W - 1, H / 2}, TPoint{W / 2, H - 1}, TPoint{0, H / 2}});
            break;
    }
}

// The default of 1000 for FlashInterval equals the interval the constructor gives the timer, so
// the two must be changed together.
PUBLISHED(TXqLedInt, TCustomPanel,
    PROPERTY("Version", &TXqLedInt::Version, &TXqLedInt::SetNothing),
    PROPERTY("Copyright", &TXqLedInt::Copyright, &TXqLedInt::SetNothing),
    PROPERTY("ColorInactive", &TXqLedInt::ColorInactive, &TXqLedInt::SetColorInactive, Idents("TColor"),
             Default(clSilver)),
    PROPERTY("ColorActive", &TXqLedInt::ColorActive, &TXqLedInt::SetColorActive, Idents("TColor"),
             Default(clRed)),
    PROPERTY("Flashing", &TXqLedInt::Flashing, &TXqLedInt::SetFlashing, Default(false)),
    PROPERTY("FlashInterval", &TXqLedInt::FlashInterval, &TXqLedInt::SetFlashInterval, Default(1000)),
    PROPERTY("Style", &TXqLedInt::Style, &TXqLedInt::SetStyle, Default(lesCircle)),
    PROPERTY("Value", &TXqLedInt::Value, &TXqLedInt::SetValue, Default(false)),
    PROPERTY("Compare", &TXqLedInt::Compare, &TXqLedInt::SetCompare),
    PROPERTY("Limit", &TXqLedInt::Limit, &TXqLedInt::SetLimit),
    PROPERTY("RangeLower", &TXqLedInt::RangeLower, &TXqLedInt::SetRangeLower),
    PROPERTY("RangeUpper", &TXqLedInt::RangeUpper, &TXqLedInt::SetRangeUpper));
