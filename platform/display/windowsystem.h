#pragma once
// What the display asks of the window system beneath SDL itself, kept apart so that its headers meet no
// other code. It does nothing where the window system is not X11.
struct SDL_Window;

// The window raised above its siblings without being activated, which SDL_RaiseWindow always asks the
// window manager for.
void RaiseWithoutFocus(SDL_Window* Window);
