#include "platform/ui/clipbrd.h"

#include "platform/ui/display.h"

namespace {

std::string& OwnText() {
    static std::string text;
    return text;
}

}  // namespace

std::string TClipboard::AsText() const {
    if (TDisplay* display = Display()) return display->ClipboardText();
    return OwnText();
}

void TClipboard::SetAsText(const std::string& Value) {
    if (TDisplay* display = Display()) display->SetClipboardText(Value);
    else OwnText() = Value;
}

TClipboard* Clipboard() {
    static TClipboard clipboard;
    return &clipboard;
}
