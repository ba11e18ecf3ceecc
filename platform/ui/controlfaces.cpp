#include "platform/ui/controlfaces.h"

#include <algorithm>

#include "platform/gfx/canvas.h"
#include "platform/ui/controls.h"

namespace controlfaces {

void Fill(TCanvas* c, const TRect& r, TColor color) {
    c->Brush()->SetColor(color);
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(r);
}

// The sunken frame of edit fields and list boxes, filled inside with color; answers the inner rectangle.
TRect SunkenField(TCanvas* c, TRect r, TColor color) {
    Frame3D(c, r, clBtnShadow, clBtnHighlight, 1);
    Frame3D(c, r, cl3DDkShadow, cl3DLight, 1);
    Fill(c, r, color);
    return r;
}

void RaisedFace(TCanvas* c, TRect r, bool down) {
    if (down) {
        Frame3D(c, r, cl3DDkShadow, clBtnHighlight, 1);
        Frame3D(c, r, clBtnShadow, cl3DLight, 1);
    } else {
        Frame3D(c, r, clBtnHighlight, cl3DDkShadow, 1);
        Frame3D(c, r, cl3DLight, clBtnShadow, 1);
    }
    Fill(c, r, clBtnFace);
}

void UseFont(TCanvas* c, const TFont* f) {
    c->Font()->Assign(f);
    c->SetBkMode(bkTransparent);
}

// The box of a check box or radio button: 13 pixels, centred vertically at the caption's side.
TRect MarkBox(const TControl* c, bool left) {
    const int size = 13;
    const int top = (c->ClientHeight() - size) / 2;
    const int l = left ? 0 : c->ClientWidth() - size;
    return Bounds(l, top, size, size);
}

// A check box's sunken box with its tick (grey when grayed).
void DrawCheckMark(TCanvas* c, const TRect& box, TCheckBoxState state, bool enabled) {
    TRect inner = SunkenField(c, box, enabled ? clWindow : clBtnFace);
    if (state == cbUnchecked) return;
    c->Pen()->SetColor(state == cbGrayed ? clGrayText : clWindowText);
    c->Pen()->SetWidth(1);
    for (int d = 0; d < 3; ++d) {
        c->MoveTo(inner.Left + 1, inner.Top + 3 + d);
        c->LineTo(inner.Left + 3, inner.Top + 5 + d);
        c->LineTo(inner.Left + 8, inner.Top + d);
    }
}

// Draws Text as DrawControlText does, in Format besides the alignment, layout and word wrap.
void DrawTextAs(TCanvas* Canvas, const std::string& Text, TRect Rect, TAlignment Alignment, TTextLayout Layout,
                bool WordWrap, bool Enabled, unsigned Format) {
    Format |= DT_EXPANDTABS;
    Format |= Alignment == taCenter ? DT_CENTER : Alignment == taRightJustify ? DT_RIGHT : DT_LEFT;
    if (WordWrap) Format |= DT_WORDBREAK;
    if (Layout != tlTop) {
        TRect calc = Rect;
        const int h = Canvas->DrawText(Text, calc, Format | DT_CALCRECT);
        Rect.Top += Layout == tlCenter ? (Rect.Height() - h) / 2 : Rect.Height() - h;
    }
    Canvas->SetBkMode(bkTransparent);
    const TColor color = Canvas->Font()->Color();
    if (!Enabled) Canvas->Font()->SetColor(clGrayText);
    Canvas->DrawText(Text, Rect, Format);
    Canvas->Font()->SetColor(color);
}

// A button's, check box's or radio button's caption: the letter after "&" is its accelerator, drawn
// underlined, and the "&" is not drawn ("&&" is one "&").
void DrawCaptionText(TCanvas* Canvas, const std::string& Caption, TRect Rect, TAlignment Alignment,
                     TTextLayout Layout, bool WordWrap, bool Enabled) {
    DrawTextAs(Canvas, Caption, Rect, Alignment, Layout, WordWrap, Enabled, 0);
}

// The platform's focus mark: a dotted frame just inside Rect, its dots on the even squares of a
// checkerboard from the top left corner, each inverting what is beneath it.
void DrawFocusMark(TCanvas* Canvas, const TRect& Rect) {
    if (Rect.IsEmpty()) return;
    const auto dot = [Canvas, &Rect](int x, int y) {
        if ((x - Rect.Left + y - Rect.Top) % 2 != 0) return;
        const TColor beneath = Canvas->Pixels(x, y);
        Canvas->SetPixels(x, y, beneath == clNone ? clBlack : static_cast<TColor>(ColorToRGB(beneath) ^ 0xFFFFFF));
    };
    for (int x = Rect.Left; x < Rect.Right; ++x) {
        dot(x, Rect.Top);
        if (Rect.Height() > 1) dot(x, Rect.Bottom - 1);
    }
    for (int y = Rect.Top + 1; y < Rect.Bottom - 1; ++y) {
        dot(Rect.Left, y);
        if (Rect.Width() > 1) dot(Rect.Right - 1, y);
    }
}

// The focus mark of a check box or radio button: around its caption, left aligned and centred in Rect.
void FocusMarkAroundCaption(TCanvas* Canvas, const std::string& Caption, const TRect& Rect) {
    TRect text = Rect;
    const int h = Canvas->DrawText(Caption, text, DT_CALCRECT);
    const int top = Rect.Top + (Rect.Height() - h) / 2;
    DrawFocusMark(Canvas, TRect{Rect.Left - 1, top - 1, std::min(text.Right + 1, Rect.Right), top + h + 1});
}

}  // namespace controlfaces
