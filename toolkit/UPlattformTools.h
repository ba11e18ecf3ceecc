#pragma once
// Layered windows. SetLayeredWindowAttributes(Handle, Key, Alpha, Flags) is the platform layer's own call
// (platform/ui/application.h), which every build offers, so this unit adds only switching the layered
// style off and on.
#include "platform/ui/application.h"

// Answers true and changes nothing.
bool ActivateLayeredWindow(HWND Handle);
// Removes the layered flag from the window's extended style; answers true.
bool DeactivateLayeredWindow(HWND Handle);
