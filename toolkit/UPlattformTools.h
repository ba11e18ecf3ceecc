#pragma once
// Layered windows. SetLayeredWindowAttributes(Handle, Key, Alpha, Flags) is the platform layer's own call
// (platform/ui/application.h), which every build offers, so this unit adds switching the layered style
// off and on, and the window image as a desktop would compose a layered window.
#include "platform/ui/application.h"

class TWinControl;
struct TImagePixels;

// Answers true and changes nothing.
bool ActivateLayeredWindow(HWND Handle);
// Removes the layered flag from the window's extended style; answers true.
bool DeactivateLayeredWindow(HWND Handle);

// The top-level window's image with an alpha channel: the layered alpha on every pixel (LWA_ALPHA) and
// the pixels of the colour key fully transparent (LWA_COLORKEY); opaque for a window that is not
// layered. Empty before the window has painted.
TImagePixels LayeredWindowImage(TWinControl* Window);
