#include "platform/display/windowsystem.h"

#include <SDL.h>
#include <SDL_syswm.h>

void RaiseWithoutFocus(SDL_Window* Window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(Window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    XRaiseWindow(info.info.x11.display, info.info.x11.window);
    XFlush(info.info.x11.display);
}
