#include "toolkit/ToolcrateResources.h"

#include <cstdlib>
#include <functional>

#include "platform/gfx/bitmap.h"

namespace {

constexpr uint32_t Fuchsia = 0xFFFF00FF;
constexpr uint32_t White = 0xFFFFFFFF;
constexpr uint32_t ArrowColour = 0xFF000080;  // navy
constexpr uint32_t DotColour = 0xFF0066CC;    // the hot-light blue of topic labels
constexpr uint32_t ChannelOnColour = 0xFF00A000;
constexpr uint32_t ChannelOffColour = 0xFF909090;

void Paint(TBitmap& bitmap, int size, uint32_t background, const std::function<bool(int x, int y)>& inside,
           uint32_t colour) {
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(size, size);
    for (int y = 0; y < size; ++y) {
        uint32_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < size; ++x) row[x] = inside(x, y) ? colour : background;
    }
    bitmap.SetTransparent(true);
}

// Rows 2..13 of an arrow whose tip spans rows 7 and 8; d is the distance of a row from the tip, 0..5.
int ArrowDistance(int y) { return std::abs(2 * y - 15) / 2; }

// A disc filling a square of the given size.
std::function<bool(int, int)> Disc(int size) {
    return [size](int x, int y) {
        const int dx = 2 * x - (size - 1);
        const int dy = 2 * y - (size - 1);
        return dx * dx + dy * dy <= (size - 1) * (size - 1);
    };
}

}  // namespace

bool LoadBitmapResource(TBitmap& Bitmap, const std::string& Name) {
    if (Name == "BACKWARDGLYPH") {
        Paint(Bitmap, 16, Fuchsia,
              [](int x, int y) { return y >= 2 && y <= 13 && x >= 4 + ArrowDistance(y) && x <= 11; }, ArrowColour);
    } else if (Name == "FORWARDGLYPH") {
        Paint(Bitmap, 16, Fuchsia,
              [](int x, int y) { return y >= 2 && y <= 13 && x >= 4 && x <= 11 - ArrowDistance(y); }, ArrowColour);
    } else if (Name == "WIZARDTOPICDOT") {
        Paint(Bitmap, 8, White, Disc(8), DotColour);
    } else if (Name == "CHANNEL_ON") {
        Paint(Bitmap, 12, White, Disc(12), ChannelOnColour);
    } else if (Name == "CHANNEL_OFF") {
        Paint(Bitmap, 12, White, Disc(12), ChannelOffColour);
    } else {
        return false;
    }
    return true;
}
