#pragma once
// The debugger output sink: debug text goes to standard error, or to the listener the host set.
#include <functional>
#include <string>

using TDebugOutputListener = std::function<void(const std::string& text)>;

// Hands text on unchanged (no line end is added). Safe from any thread; calls are serialised, so a
// listener sees one text at a time and may itself call OutputDebugString.
void OutputDebugString(const std::string& text);
// An empty listener sends the text to standard error again.
void SetDebugOutputListener(TDebugOutputListener listener);
