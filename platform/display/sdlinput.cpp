/*
 * Translates SDL's input values into the platform's, and the platform's cursors into SDL's, with
 * functions that keep no state and may run in any order. A value without a counterpart is no
 * error: it yields key 0, button false or the arrow cursor.
 */
#include "platform/display/sdlinput.h"

namespace {

struct TKeyMap {
    SDL_Keycode Sdl;
    uint16_t Key;
};
// Keys whose codes follow no common range. Left and right modifiers share one virtual key, and so
// do Return and the keypad's Enter.
constexpr TKeyMap kKeys[] = {
    {SDLK_BACKSPACE, VK_BACK},  {SDLK_TAB, VK_TAB},        {SDLK_RETURN, VK_RETURN},   {SDLK_KP_ENTER, VK_RETURN},
    {SDLK_ESCAPE, VK_ESCAPE},   {SDLK_SPACE, VK_SPACE},    {SDLK_PAGEUP, VK_PRIOR},    {SDLK_PAGEDOWN, VK_NEXT},
    {SDLK_END, VK_END},         {SDLK_HOME, VK_HOME},      {SDLK_LEFT, VK_LEFT},       {SDLK_UP, VK_UP},
    {SDLK_RIGHT, VK_RIGHT},     {SDLK_DOWN, VK_DOWN},      {SDLK_INSERT, VK_INSERT},   {SDLK_DELETE, VK_DELETE},
    {SDLK_LSHIFT, VK_SHIFT},    {SDLK_RSHIFT, VK_SHIFT},   {SDLK_LCTRL, VK_CONTROL},   {SDLK_RCTRL, VK_CONTROL},
    {SDLK_LALT, VK_MENU},       {SDLK_RALT, VK_MENU},
};

}  // namespace

// The platform's virtual key of an SDL key, 0 for one it has none for.
uint16_t VirtualKey(SDL_Keycode key) {
    // SDL codes letters as lower case, virtual keys as upper case: SDLK_c gives 'A' + 2, 'C'.
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint16_t>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uint16_t>('0' + (key - SDLK_0));
    // SDLK_F5 gives VK_F1 + 4. The range ends at F12 because SDL's code for F13 does not follow
    // it.
    if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<uint16_t>(VK_F1 + (key - SDLK_F1));
    for (const TKeyMap& k : kKeys) {
        if (k.Sdl == key) return k.Key;
    }
    return 0;
}

// Each KMOD mask covers the left and right key, so either one counts. Buttons is a bit mask, not a
// button number.
TShiftState ShiftOf(Uint16 mods, Uint32 buttons) {
    TShiftState s;
    if (mods & KMOD_SHIFT) s.Include(ssShift);
    if (mods & KMOD_CTRL) s.Include(ssCtrl);
    if (mods & KMOD_ALT) s.Include(ssAlt);
    if (buttons & SDL_BUTTON_LMASK) s.Include(ssLeft);
    if (buttons & SDL_BUTTON_RMASK) s.Include(ssRight);
    if (buttons & SDL_BUTTON_MMASK) s.Include(ssMiddle);
    return s;
}

SDL_SystemCursor SystemCursor(TCursor cursor) {
    switch (cursor) {
        case crIBeam: return SDL_SYSTEM_CURSOR_IBEAM;
        case crHourGlass: return SDL_SYSTEM_CURSOR_WAIT;
        case crCross: return SDL_SYSTEM_CURSOR_CROSSHAIR;
        case crSizeNWSE: return SDL_SYSTEM_CURSOR_SIZENWSE;
        case crSizeNESW: return SDL_SYSTEM_CURSOR_SIZENESW;
        case crSizeWE:
        case crHSplit: return SDL_SYSTEM_CURSOR_SIZEWE;
        case crSizeNS:
        case crVSplit: return SDL_SYSTEM_CURSOR_SIZENS;
        case crSizeAll:
        case crDrag: return SDL_SYSTEM_CURSOR_SIZEALL;
        case crNo:
        case crNoDrop: return SDL_SYSTEM_CURSOR_NO;
        case crHandPoint: return SDL_SYSTEM_CURSOR_HAND;
        default: return SDL_SYSTEM_CURSOR_ARROW;
    }
}

// On false, result keeps its old value.
bool SdlButton(Uint8 button, TMouseButton& result) {
    switch (button) {
        case SDL_BUTTON_LEFT: result = mbLeft; return true;
        case SDL_BUTTON_RIGHT: result = mbRight; return true;
        case SDL_BUTTON_MIDDLE: result = mbMiddle; return true;
        default: return false;
    }
}
