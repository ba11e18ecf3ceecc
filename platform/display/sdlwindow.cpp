/*
 * Keeps a native window at its control's bounds and paints the control's cairo image onto it
 * through SDL's window surface. Place asks only for what differs, and goes through MoveTo and
 * SizeTo so that each request is noted for comparison with later reports.
 */
#include "platform/display/sdlwindow.h"

#include <cairo.h>

#include "platform/gfx/rasterdevice.h"

namespace sdlwindow {

void Place(TWinControl& Window, TNative& native) {
    int x, y, w, h;
    SDL_GetWindowPosition(native.Window, &x, &y);
    SDL_GetWindowSize(native.Window, &w, &h);
    if (x != Window.Left() || y != Window.Top()) MoveTo(native, Window.Left(), Window.Top());
    // SDL accepts no size below 1, so a control of width 0 gets a window 1 wide.
    const int width = std::max(Window.Width(), 1);
    const int height = std::max(Window.Height(), 1);
    if (w != width || h != height) SizeTo(native, width, height);
}

void MoveTo(TNative& native, int x, int y) {
    // Noted before SDL is asked, so a report that comes during the call already finds it.
    native.Places.Add(TPoint{x, y});
    SDL_SetWindowPosition(native.Window, x, y);
}

void SizeTo(TNative& native, int width, int height) {
    native.Sizes.Add(TPoint{width, height});
    SDL_SetWindowSize(native.Window, width, height);
}

void Copy(TWinControl& Window, TNative& native, const TRect& Part) {
    TRasterDevice* image = Window.WindowImage();
    if (!image) return;
    SDL_Surface* target = SDL_GetWindowSurface(native.Window);
    if (!target) return;
    cairo_surface_t* surface = image->CairoSurface();
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    // The image and the window can differ in size: with 200 and 180 wide, a part from 150 to 220
    // is cut to 150 to 180.
    const TRect part = IntersectRect(Part, Bounds(0, 0, std::min(width, target->w), std::min(height, target->h)));
    if (part.IsEmpty()) return;
    const Uint32 format = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32 ? SDL_PIXELFORMAT_ARGB8888
                                                                                        : SDL_PIXELFORMAT_RGB888;
    // Borrows cairo's pixels without copying them; freeing source leaves them to the image.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(cairo_image_surface_get_data(surface), width, height,
                                                             32, cairo_image_surface_get_stride(surface), format);
    if (!source) return;
    // SDL would blend a source with alpha over the old pixels; here it must replace them.
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_Rect from{part.Left, part.Top, part.Width(), part.Height()};
    // The blit writes its clipped rectangle into to, so from stays intact for the update.
    SDL_Rect to = from;
    SDL_BlitSurface(source, &from, target, &to);
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurfaceRects(native.Window, &from, 1);
}

}  // namespace sdlwindow
