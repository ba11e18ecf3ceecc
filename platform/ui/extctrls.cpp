/*
 * Paints and lays out bevelled panels, pictures scaled into a client area, and boxes painted by
 * their owner's handler. A panel setter that changes the room inside calls Changed, which realigns
 * the children and repaints, so AdjustClientRect and Paint must count the same border, bevels and
 * widths. An image reacts to its picture through the picture's OnChange: every change passes
 * PictureChanged, which settles transparency first, then size, then repaints. Registration of the
 * classes runs at static initialisation.
 */
#include "platform/ui/extctrls.h"

#include <algorithm>

#include "platform/gfx/canvas.h"
#include "platform/gfx/picture.h"

namespace {

// Takes r by reference so that the next piece of the panel is drawn inside this one. bvNone uses
// no room, while bvSpace draws nothing but still takes width from each side.
void Bevel(TCanvas* c, TRect& r, TPanelBevel bevel, int width) {
    if (bevel == bvNone) return;
    if (bevel == bvSpace) {
        r = DeflateRect(r, width);
        return;
    }
    const bool raised = bevel == bvRaised;
    Frame3D(c, r, raised ? clBtnHighlight : clBtnShadow, raised ? clBtnShadow : clBtnHighlight, width);
}

}  // namespace

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
    ControlStyle.Include(csAcceptsControls);
    SetBounds(0, 0, 185, 41);
}

void TCustomPanel::Changed() {
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelInner(TPanelBevel Value) {
    if (Value == FBevelInner) return;
    FBevelInner = Value;
    Changed();
}

void TCustomPanel::SetBevelOuter(TPanelBevel Value) {
    if (Value == FBevelOuter) return;
    FBevelOuter = Value;
    Changed();
}

void TCustomPanel::SetBevelWidth(int Value) {
    // Clamped before the comparison, so that setting 0 on a panel of width 1 counts as no change
    // and causes no layout.
    Value = std::clamp(Value, 1, MaxControlCoord);
    if (Value == FBevelWidth) return;
    FBevelWidth = Value;
    Changed();
}

void TCustomPanel::SetBorderWidth(int Value) {
    Value = std::clamp(Value, 0, MaxControlCoord);
    if (Value == FBorderWidth) return;
    FBorderWidth = Value;
    Changed();
}

void TCustomPanel::SetBorderStyle(TBorderStyle Value) {
    if (Value == FBorderStyle) return;
    FBorderStyle = Value;
    Changed();
}

void TCustomPanel::SetAlignment(TAlignment Value) {
    if (Value == FAlignment) return;
    // The alignment moves the caption only, so a repaint is enough and the children are not
    // realigned.
    FAlignment = Value;
    Invalidate();
}

void TCustomPanel::AdjustClientRect(TRect& Rect) {
    TCustomControl::AdjustClientRect(Rect);
    // A bvSpace bevel counts like a drawn one. With bsSingle, a BorderWidth of 3 and two bevels of
    // width 2, the inset is 1 + 3 + 2 + 2 = 8 on each side.
    int inset = AddCoord(FBorderWidth, FBorderStyle == bsSingle ? 1 : 0);
    if (FBevelOuter != bvNone) inset = AddCoord(inset, FBevelWidth);
    if (FBevelInner != bvNone) inset = AddCoord(inset, FBevelWidth);
    Rect = DeflateRect(Rect, inset);
}

// Works from the outside in, in the order that AdjustClientRect adds up: frame line, outer bevel,
// border, inner bevel, then the caption in what is left. OnPaint comes last, so a handler draws
// over all of it.
void TCustomPanel::Paint() {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    if (FBorderStyle == bsSingle) {
        c->Brush()->SetColor(clWindowFrame);
        c->FrameRect(r);
        r = DeflateRect(r, 1);
    }
    Bevel(c, r, FBevelOuter, FBevelWidth);
    r = DeflateRect(r, FBorderWidth);
    Bevel(c, r, FBevelInner, FBevelWidth);
    c->Font()->Assign(Font());
    c->SetBkMode(bkTransparent);
    DrawControlText(c, Caption(), r, FAlignment, tlCenter, false, Enabled());
    if (OnPaint) OnPaint(this);
}

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), FPicture(std::make_unique<TPicture>()) {
    FPicture->OnChange = [this](TObject*) { PictureChanged(); };
    SetBounds(0, 0, 105, 105);
}

// The handler captures this, so it is taken off before the members go and no late change can reach
// a half-destroyed image.
TImage::~TImage() { FPicture->OnChange = nullptr; }

void TImage::SetPicture(const TPicture* Value) { FPicture->Assign(Value); }

void TImage::PictureChanged() {
    // A mismatch is settled first and the rest left to the nested call, which finds the flags
    // equal and does the sizing and repainting once.
    if (TGraphic* g = FPicture->Graphic(); g && g->Transparent() != FTransparent) {
        g->SetTransparent(FTransparent);  // comes back here through the picture's OnChange
        return;
    }
    // An empty picture leaves the control at its present size instead of shrinking it to nothing.
    if (FAutoSize && FPicture->Width() > 0 && FPicture->Height() > 0)
        SetBounds(Left(), Top(), FPicture->Width(), FPicture->Height());
    Invalidate();
}

void TImage::SetStretch(bool Value) {
    if (Value == FStretch) return;
    FStretch = Value;
    Invalidate();
}

void TImage::SetCenter(bool Value) {
    if (Value == FCenter) return;
    FCenter = Value;
    Invalidate();
}

void TImage::SetProportional(bool Value) {
    if (Value == FProportional) return;
    FProportional = Value;
    Invalidate();
}

void TImage::SetTransparent(bool Value) {
    if (Value == FTransparent) return;
    FTransparent = Value;
    PictureChanged();
}

void TImage::SetAutoSize(bool Value) {
    if (Value == FAutoSize) return;
    FAutoSize = Value;
    PictureChanged();
}

TRect TImage::DestRect() const {
    int w = FPicture->Width();
    int h = FPicture->Height();
    const int cw = ClientWidth();
    const int ch = ClientHeight();
    // Proportional without Stretch only shrinks: a picture that already fits keeps its own size.
    if (FStretch || (FProportional && (w > cw || h > ch))) {
        if (FProportional && w > 0 && h > 0) {
            // the largest size of the picture's aspect that fits
            if (static_cast<int64_t>(cw) * h > static_cast<int64_t>(ch) * w) {
                // The height is the limit here; otherwise the width is. A 200 x 100 picture in a
                // 100 x 100 area compares 10000 with 20000, so it takes the other branch and
                // becomes 100 x 50. The 64-bit products keep large sizes from overflowing.
                w = static_cast<int>(static_cast<int64_t>(ch) * w / h);
                h = ch;
            } else {
                h = static_cast<int>(static_cast<int64_t>(cw) * h / w);
                w = cw;
            }
        } else {
            w = cw;
            h = ch;
        }
    }
    TRect r = Bounds(0, 0, w, h);
    // The 100 x 50 result above lands at top 25. An unscaled picture larger than the area gets a
    // negative offset, which shows its middle.
    if (FCenter) r = Bounds((cw - w) / 2, (ch - h) / 2, w, h);
    return r;
}

void TImage::Paint() {
    TGraphic* graphic = FPicture->Graphic();
    if (!graphic || graphic->Empty()) return;
    Canvas()->StretchDraw(DestRect(), graphic);
}

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 105, 105); }

void TPaintBox::Paint() {
    if (OnPaint) OnPaint(this);
}

// Each Default equals the starting value of its field in the class, so change both together.
PUBLISHED(TCustomPanel, TCustomControl,
    PROPERTY("Caption", &TCustomPanel::Caption, &TCustomPanel::SetCaption),
    PROPERTY("Alignment", &TCustomPanel::Alignment, &TCustomPanel::SetAlignment, Default(taCenter)),
    PROPERTY("BevelInner", &TCustomPanel::BevelInner, &TCustomPanel::SetBevelInner, Default(bvNone)),
    PROPERTY("BevelOuter", &TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter, Default(bvRaised)),
    PROPERTY("BevelWidth", &TCustomPanel::BevelWidth, &TCustomPanel::SetBevelWidth, Default(1)),
    PROPERTY("BorderWidth", &TCustomPanel::BorderWidth, &TCustomPanel::SetBorderWidth, Default(0)),
    PROPERTY("BorderStyle", &TCustomPanel::BorderStyle, &TCustomPanel::SetBorderStyle, Default(bsNone)));

PUBLISHED(TImage, TGraphicControl,
    PROPERTY("Picture", &TImage::Picture, &TImage::SetPicture),
    PROPERTY("Stretch", &TImage::Stretch, &TImage::SetStretch, Default(false)),
    PROPERTY("Center", &TImage::Center, &TImage::SetCenter, Default(false)),
    PROPERTY("Proportional", &TImage::Proportional, &TImage::SetProportional, Default(false)),
    PROPERTY("Transparent", &TImage::Transparent, &TImage::SetTransparent, Default(false)),
    PROPERTY("AutoSize", &TImage::AutoSize, &TImage::SetAutoSize, Default(false)));

// Streams create these classes by name.
namespace {
// The constant exists to have an initialiser: the lambda's registrations are its side effect.
const bool ExtctrlsRegistered = [] {
    RegisterClass(TCustomPanel::StaticClass());
    RegisterClass(TPanel::StaticClass());
    RegisterClass(TImage::StaticClass());
    RegisterClass(TPaintBox::StaticClass());
    return true;
}();
}  // namespace
