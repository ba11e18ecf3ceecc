#pragma once
// The look the standard controls share: their fields, faces, check marks, captions and focus marks.
#include <string>

#include "platform/gfx/graphics.h"
#include "platform/ui/stdctrls.h"

class TCanvas;
class TControl;
class TFont;

namespace controlfaces {

void Fill(TCanvas* c, const TRect& r, TColor color);

// The sunken frame of edit fields and list boxes, filled inside with color; answers the inner rectangle.
TRect SunkenField(TCanvas* c, TRect r, TColor color);

void RaisedFace(TCanvas* c, TRect r, bool down);

void UseFont(TCanvas* c, const TFont* f);

// The box of a check box or radio button: 13 pixels, centred vertically at the caption's side.
TRect MarkBox(const TControl* c, bool left);

// A check box's sunken box with its tick (grey when grayed).
void DrawCheckMark(TCanvas* c, const TRect& box, TCheckBoxState state, bool enabled);

// Draws Text as DrawControlText does, in Format besides the alignment, layout and word wrap.
void DrawTextAs(TCanvas* Canvas, const std::string& Text, TRect Rect, TAlignment Alignment, TTextLayout Layout,
                bool WordWrap, bool Enabled, unsigned Format);

// A button's, check box's or radio button's caption: the letter after "&" is its accelerator, drawn
// underlined, and the "&" is not drawn ("&&" is one "&").
void DrawCaptionText(TCanvas* Canvas, const std::string& Caption, TRect Rect, TAlignment Alignment,
                     TTextLayout Layout, bool WordWrap, bool Enabled);

// The platform's focus mark: a dotted frame just inside Rect, its dots on the even squares of a
// checkerboard from the top left corner, each inverting what is beneath it.
void DrawFocusMark(TCanvas* Canvas, const TRect& Rect);

// The focus mark of a check box or radio button: around its caption, left aligned and centred in Rect.
void FocusMarkAroundCaption(TCanvas* Canvas, const std::string& Caption, const TRect& Rect);

}  // namespace controlfaces
