#pragma once
// The clipboard: the display's (the window system's, shared with other programs) while a display is set
// (display.h), else one of the process's own, so that a copy and a paste within the program work
// headless too. UI thread only.
#include <string>

class TClipboard {
public:
    // The text on the clipboard; empty when it holds none.
    std::string AsText() const;
    void SetAsText(const std::string& Value);
};

TClipboard* Clipboard();
