#pragma once
// The parts of a scroll bar: how it looks and what a press on it asks for.
#include <algorithm>
#include <cstdint>

#include "platform/gfx/canvas.h"
#include "platform/gfx/graphics.h"
#include "platform/ui/controlfaces.h"
#include "platform/ui/stdctrls.h"

// A scroll bar's parts in Area: an arrow box at each end, the track between and a thumb as long as an
// arrow box at the position's place in the track. The scroll bar control and the drop-down list, which
// draws one beside its items, share its look and what a press on it does.
class TScrollBarParts {
public:
    TScrollBarParts(const TRect& Area, bool Horizontal, int64_t Position, int64_t Min, int64_t Max)
        : FArea(Area), FHorizontal(Horizontal) {
        FArrow = Horizontal ? Area.Height() : Area.Width();
        FLength = Horizontal ? Area.Width() : Area.Height();
        const int64_t track = std::max(FLength - 3 * FArrow, 0);
        FThumb = FArrow + static_cast<int>((Position - Min) * track / std::max<int64_t>(Max - Min, 1));
    }
    void Paint(TCanvas* c, bool Enabled) const {
        controlfaces::Fill(c, FArea, cl3DLight);
        for (int i = 0; i < 2; ++i) {
            const TRect box = Along(i == 0 ? 0 : FLength - FArrow, FArrow);
            controlfaces::RaisedFace(c, box, false);
            const int cx = (box.Left + box.Right) / 2;
            const int cy = (box.Top + box.Bottom) / 2;
            const int d = i == 0 ? -2 : 2;  // the tip points away from the track
            const TPoint tri[3] = {FHorizontal ? TPoint{cx + d, cy} : TPoint{cx, cy + d},
                                   FHorizontal ? TPoint{cx - d, cy - 4} : TPoint{cx - 4, cy - d},
                                   FHorizontal ? TPoint{cx - d, cy + 4} : TPoint{cx + 4, cy - d}};
            c->Brush()->SetColor(Enabled ? clBtnText : clGrayText);
            c->Pen()->SetColor(Enabled ? clBtnText : clGrayText);
            c->Polygon(tri, 3);
        }
        controlfaces::RaisedFace(c, Along(FThumb, FArrow), false);
    }
    // What a press at P asks for: a line at the arrows, a page on the track before or after the thumb.
    TScrollCode PressAt(TPoint P) const {
        const int along = FHorizontal ? P.X - FArea.Left : P.Y - FArea.Top;
        if (along < FArrow) return scLineUp;
        if (along >= FLength - FArrow) return scLineDown;
        return along < FThumb ? scPageUp : scPageDown;
    }

private:
    // The part of the bar from Start along it, Size long, across its whole width.
    TRect Along(int Start, int Size) const {
        return FHorizontal ? TRect{FArea.Left + Start, FArea.Top, FArea.Left + Start + Size, FArea.Bottom}
                           : TRect{FArea.Left, FArea.Top + Start, FArea.Right, FArea.Top + Start + Size};
    }
    TRect FArea;
    bool FHorizontal;
    int FArrow = 0;
    int FLength = 0;
    int FThumb = 0;
};
