#include "platform/ui/buttons.h"

#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/stdctrls.h"

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner), FGlyph(std::make_unique<TBitmap>()) {
    FGlyph->SetTransparent(true);
    FGlyph->OnChange = [this](TObject*) { Invalidate(); };
    SetBounds(0, 0, 23, 22);
}

TSpeedButton::~TSpeedButton() { FGlyph->OnChange = nullptr; }

void TSpeedButton::ForEachInGroup(const std::function<void(TSpeedButton*)>& action) {
    if (FGroupIndex == 0 || !Parent()) return;
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
        auto* other = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
        if (other && other != this && other->FGroupIndex == FGroupIndex) action(other);
    }
}

void TSpeedButton::SetGroupIndex(int Value) {
    if (Value == FGroupIndex) return;
    FGroupIndex = Value;
    if (Value == 0) SetDown(false);
    else if (FDown) ForEachInGroup([](TSpeedButton* b) {
        b->FDown = false;
        b->Invalidate();
    });
}

void TSpeedButton::SetDown(bool Value) {
    if (FGroupIndex == 0) Value = false;
    if (Value == FDown) return;
    if (FDown && !FAllowAllUp) return;  // one button of a group stays down unless all may be up
    FDown = Value;
    if (Value) {
        ForEachInGroup([](TSpeedButton* b) {
            if (b->FDown) {
                b->FDown = false;
                b->Invalidate();
            }
        });
    }
    Invalidate();
}

void TSpeedButton::SetAllowAllUp(bool Value) {
    FAllowAllUp = Value;
    ForEachInGroup([Value](TSpeedButton* b) { b->FAllowAllUp = Value; });
}

void TSpeedButton::SetGlyph(const TBitmap* Value) {
    FGlyph->Assign(Value);
    FGlyph->SetTransparent(true);
}

void TSpeedButton::SetFlat(bool Value) {
    if (Value == FFlat) return;
    FFlat = Value;
    Invalidate();
}

void TSpeedButton::Click() {
    if (FGroupIndex != 0) SetDown(!FDown);
    TGraphicControl::Click();
}

void TSpeedButton::Paint() {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    const bool pressed = FDown || MouseCapture();
    if (!FFlat || pressed) {
        if (pressed) {
            Frame3D(c, r, clBtnShadow, clBtnHighlight, 1);
        } else {
            Frame3D(c, r, clBtnHighlight, cl3DDkShadow, 1);
            Frame3D(c, r, cl3DLight, clBtnShadow, 1);
        }
    }
    c->Brush()->SetColor(FDown ? cl3DLight : clBtnFace);
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(r);
    const int shift = pressed ? 1 : 0;
    int textLeft = r.Left;
    if (!FGlyph->Empty()) {
        const int gw = FGlyph->Width();
        const int gh = FGlyph->Height();
        const int x = Caption().empty() ? (r.Left + r.Right - gw) / 2 : r.Left + 2;
        const int y = (r.Top + r.Bottom - gh) / 2;
        c->Draw(x + shift, y + shift, FGlyph.get());
        textLeft = x + gw + 2;
    }
    if (!Caption().empty()) {
        c->Font()->Assign(Font());
        c->SetBkMode(bkTransparent);
        DrawControlText(c, Caption(), TRect{textLeft + shift, r.Top + shift, r.Right + shift, r.Bottom + shift},
                        FGlyph->Empty() ? taCenter : taLeftJustify, tlCenter, false, Enabled());
    }
}

PUBLISHED(TSpeedButton, TGraphicControl,
    PROPERTY("Caption", &TSpeedButton::Caption, &TSpeedButton::SetCaption),
    PROPERTY("GroupIndex", &TSpeedButton::GroupIndex, &TSpeedButton::SetGroupIndex, Default(0)),
    PROPERTY("AllowAllUp", &TSpeedButton::AllowAllUp, &TSpeedButton::SetAllowAllUp, Default(false)),
    PROPERTY("Down", &TSpeedButton::Down, &TSpeedButton::SetDown, Default(false)),
    PROPERTY("Flat", &TSpeedButton::Flat, &TSpeedButton::SetFlat, Default(false)),
    PROPERTY("Glyph", &TSpeedButton::Glyph, &TSpeedButton::SetGlyph));

// Streams create these classes by name.
namespace {
const bool ButtonsRegistered = [] {
    RegisterClass(TSpeedButton::StaticClass());
    return true;
}();
}  // namespace
