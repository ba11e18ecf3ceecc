#pragma once
// The display on SDL (video only): every top-level window of the platform becomes a native window while
// the display is open; see platform/ui/display.h. Only programs that show windows link this library.
#include <string>

// Opens the display (SDL video only) and makes every top-level window of the platform a native window
// from now on, those already showing included. False, with the reason alone (the caller says that the
// display could not be opened), when no display can be opened:
// neither DISPLAY nor WAYLAND_DISPLAY is set, SDL cannot start, or it would choose a driver that shows
// nothing (offscreen, dummy). Call on the UI thread.
bool OpenDisplay(std::string* Reason = nullptr);
// Closes every native window and the display; the platform is headless again.
void CloseDisplay();
bool DisplayOpen();
