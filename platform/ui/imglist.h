#pragma once
// TImageList: small pictures of one size, kept in order and drawn by index (a tree's node images).
#include <memory>
#include <vector>

#include "platform/stream/component.h"

class TBitmap;
class TCanvas;

class TImageList : public TComponent {
    QV_CLASS(TImageList, TComponent)
public:
    explicit TImageList(TComponent* AOwner);
    ~TImageList() override;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // Another size clears the list. Sides are 1 .. 256.
    void SetSize(int AWidth, int AHeight);
    int Count() const { return static_cast<int>(FImages.size()); }
    // Appends a copy of Image, which is drawn in the list's size (stretched when it has another);
    // answers its index.
    int Add(const TBitmap& Image);
    void Clear();
    // Draws image Index with its top-left corner at (X, Y), transparent parts as the bitmap has them;
    // nothing for an index outside the list.
    void Draw(TCanvas* Canvas, int X, int Y, int Index) const;

private:
    int FWidth = 16;
    int FHeight = 16;
    std::vector<std::unique_ptr<TBitmap>> FImages;
};
