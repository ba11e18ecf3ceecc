#include "toolkit/UPlattformTools.h"

bool ActivateLayeredWindow(HWND Handle) { return true; }

bool DeactivateLayeredWindow(HWND Handle) {
    SetWindowLong(Handle, GWL_EXSTYLE, GetWindowLong(Handle, GWL_EXSTYLE) & ~WS_EX_LAYERED);
    return true;
}
