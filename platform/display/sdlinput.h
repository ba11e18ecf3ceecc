#pragma once
// SDL's keys, modifiers, mouse buttons and cursors in the platform's terms.
#include <SDL.h>

#include <cstdint>

#include "platform/ui/controls.h"

// The platform's virtual key of an SDL key, 0 for one it has none for.
uint16_t VirtualKey(SDL_Keycode key);
// The shift state of SDL's modifier keys and mouse buttons.
TShiftState ShiftOf(Uint16 mods, Uint32 buttons);
// The system cursor that shows the platform's cursor.
SDL_SystemCursor SystemCursor(TCursor cursor);
// The platform's mouse button of an SDL button; false for one it has none for.
bool SdlButton(Uint8 button, TMouseButton& result);
