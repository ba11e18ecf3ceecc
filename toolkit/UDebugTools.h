#pragma once
// Lines for an external debug viewer: the window of class "TDebugOutputWindow" titled
// "DebugOutput Window", reached by one blocking copy-data message per operation. Without such a window
// every operation does nothing.
#include <string>

// Operation codes of the viewer record.
enum : unsigned {
    DebugCodeOutput = 0,
    DebugCodeClear = 1,
    DebugCodeRemoveModule = 2,
    DebugCodeIncIndent = 3,
    DebugCodeDecIndent = 4,
};

// The record: module name in bytes 0..255, text in bytes 256..511, each as single-byte Windows-1252
// text cut to 255 characters and ended by a zero byte.
constexpr unsigned DebugRecordSize = 512;
constexpr unsigned DebugRecordFieldSize = 256;

void DebugOutput(const std::string& Module, const std::string& Text);
void ClearDebugOutput(const std::string& Module);
void RemoveModul(const std::string& Module);
void DebugOutputIncIndent(const std::string& Module, const std::string& Text);
void DebugOutputDecIndent(const std::string& Module, const std::string& Text);
