#include "toolkit/UPlattformTools.h"

#include "platform/gfx/bitmap.h"
#include "platform/gfx/device.h"
#include "platform/gfx/rasterdevice.h"
#include "platform/ui/controls.h"

bool ActivateLayeredWindow(HWND Handle) { return true; }

bool DeactivateLayeredWindow(HWND Handle) {
    SetWindowLong(Handle, GWL_EXSTYLE, GetWindowLong(Handle, GWL_EXSTYLE) & ~WS_EX_LAYERED);
    return true;
}

TImagePixels LayeredWindowImage(TWinControl* Window) {
    TImagePixels result;
    TRasterDevice* image = Window ? Window->WindowImage() : nullptr;
    if (!image) return result;
    TLayeredAttributes layered;
    if (!Window->HandleAllocated() || !GetLayeredWindowAttributes(Window->Handle(), layered)) layered = {};
    const uint32_t alpha = layered.Flags & LWA_ALPHA ? layered.Alpha : 255u;
    const bool keyed = layered.Flags & LWA_COLORKEY;
    const TPixelBuffer pixels = image->Pixels();
    result.Width = pixels.Width;
    result.Height = pixels.Height;
    result.Alpha = true;
    result.Data.reserve(static_cast<std::size_t>(pixels.Width) * static_cast<std::size_t>(pixels.Height));
    for (int y = 0; y < pixels.Height; ++y) {
        const uint32_t* row = pixels.Row(y);
        for (int x = 0; x < pixels.Width; ++x) {
            const uint32_t rgb = row[x] & 0x00FFFFFF;
            const TColor colour = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
            const bool transparent = keyed && static_cast<uint32_t>(colour) == (layered.ColorKey & 0x00FFFFFF);
            result.Data.push_back((transparent ? 0u : alpha) << 24 | rgb);
        }
    }
    return result;
}
