#pragma once
// The debugger output sink: debug text goes to the listener a program set, and nowhere without one, as
// it does where no debugger listens. A program that wants it on standard error sets a listener that
// writes it there.
#include <functional>
#include <string>

using TDebugOutputListener = std::function<void(const std::string& text)>;

// Hands text on unchanged (no line end is added). Safe from any thread; calls are serialised, so a
// listener sees one text at a time and may itself call OutputDebugString.
void OutputDebugString(const std::string& text);
// An empty listener drops the text again.
void SetDebugOutputListener(TDebugOutputListener listener);
