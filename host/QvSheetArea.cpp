/*
 * Places a sheet in a view panel and scrolls by moving that panel, so the sheet's own coordinates
 * stay untouched. A new sheet, a resize and a bar's change all lead to Arrange, which works out
 * the bars first and then places the view from their positions.
 */
#include "host/QvSheetArea.h"

#include <algorithm>

#include "platform/ui/extctrls.h"
#include "platform/ui/stdctrls.h"

namespace {
// The thickness of a scroll bar, and how far one click on its arrow scrolls.
constexpr int BarSize = 16;
constexpr int LineStep = 16;

// Sets a bar that shows Shown of Whole pixels, keeping its position where it can.
void SetRange(TScrollBar* Bar, int Shown, int Whole) {
    const int max = std::max(Whole - Shown, 0);
    Bar->PageSize = Shown;
    Bar->LargeChange = std::max(Shown, 1);
    Bar->SmallChange = LineStep;
    // The position is cut to the new range: at 50, with the maximum shrunk to 30, it becomes 30.
    Bar->SetParams(std::min(Bar->Position(), max), 0, max);
}
}  // namespace

TQvSheetArea::TQvSheetArea(TComponent* AOwner) : TCustomControl(AOwner) {
    FView = New<TPanel>(this);
    FView->SetBevelOuter(bvNone);
    FView->SetParent(this);
    for (TScrollBar** bar : {&FHorz, &FVert}) {
        *bar = New<TScrollBar>(this);
        (*bar)->SetKind(bar == &FHorz ? sbHorizontal : sbVertical);
        (*bar)->SetVisible(false);
        (*bar)->SetParent(this);
        (*bar)->OnChange = [this](TObject*) { Arrange(); };
    }
}

void TQvSheetArea::SetSheet(TControl* Sheet) {
    FSheet = Sheet;
    if (Sheet) Sheet->SetParent(FView);
    Arrange();
}

void TQvSheetArea::Resize() {
    TCustomControl::Resize();
    Arrange();
}

void TQvSheetArea::Arrange() {
    // The bars' OnChange calls Arrange, so changing them below could re-enter it; a resize may
    // also come before the view exists.
    if (FArranging || !FView) return;
    FArranging = true;
    const int width = ClientWidth();
    const int height = ClientHeight();
    const bool aligned = !FSheet || FSheet->Align() != alNone;
    const int wholeWidth = aligned ? 0 : std::max(AddCoord(FSheet->Left(), FSheet->Width()), 0);
    const int wholeHeight = aligned ? 0 : std::max(AddCoord(FSheet->Top(), FSheet->Height()), 0);
    // A bar takes room from the other direction, which may then need a bar of its own.
    bool horz = false, vert = false;
    // Two passes are needed: with an area of 100 x 100 and a sheet of 100 x 150, the first finds
    // only the vertical bar, the second sees 100 > 84 and adds the horizontal one.
    for (int i = 0; i < 2; ++i) {
        horz = wholeWidth > width - (vert ? BarSize : 0);
        vert = wholeHeight > height - (horz ? BarSize : 0);
    }
    const int shownWidth = std::max(width - (vert ? BarSize : 0), 0);
    const int shownHeight = std::max(height - (horz ? BarSize : 0), 0);
    if (horz) {
        SetRange(FHorz, shownWidth, wholeWidth);
        FHorz->SetBounds(0, shownHeight, shownWidth, BarSize);
    } else {
        FHorz->SetPosition(0);
    }
    if (vert) {
        SetRange(FVert, shownHeight, wholeHeight);
        FVert->SetBounds(shownWidth, 0, BarSize, shownHeight);
    } else {
        FVert->SetPosition(0);
    }
    FHorz->SetVisible(horz);
    FVert->SetVisible(vert);
    const int x = FHorz->Position();
    const int y = FVert->Position();
    // Reaches at least to the shown area's far edge after the shift; without bars the view is
    // exactly the area.
    FView->SetBounds(-x, -y, std::max(shownWidth + x, wholeWidth), std::max(shownHeight + y, wholeHeight));
    FArranging = false;
}
