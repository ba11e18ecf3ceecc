/*
 * Keeps its own copies of the bitmaps added to it and draws them by position, stretched to the
 * list's size.
 */
#include "platform/ui/imglist.h"

#include <algorithm>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"

namespace {
constexpr int MaxImageListSide = 256;
}  // namespace

TImageList::TImageList(TComponent* AOwner) : TComponent(AOwner) {}

// Defined here because destroying the unique_ptr elements needs the complete TBitmap, which the
// header only declares.
TImageList::~TImageList() = default;

void TImageList::Clear() { FImages.clear(); }

void TImageList::SetSize(int AWidth, int AHeight) {
    // Clamped before the comparison: 300 by 0 means 256 by 1, and asking for that again keeps the
    // images.
    AWidth = std::clamp(AWidth, 1, MaxImageListSide);
    AHeight = std::clamp(AHeight, 1, MaxImageListSide);
    if (AWidth == FWidth && AHeight == FHeight) return;
    FWidth = AWidth;
    FHeight = AHeight;
    Clear();
}

int TImageList::Add(const TBitmap& Image) {
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(&Image);
    FImages.push_back(std::move(copy));
    return Count() - 1;
}

void TImageList::Draw(TCanvas* Canvas, int X, int Y, int Index) const {
    if (Index < 0 || Index >= Count()) return;
    Canvas->StretchDraw(Bounds(X, Y, FWidth, FHeight), FImages[static_cast<size_t>(Index)].get());
}

namespace {
const bool ImageListRegistered = [] {
    RegisterClass(TImageList::StaticClass());
    return true;
}();
}  // namespace
