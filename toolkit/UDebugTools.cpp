#include "toolkit/UDebugTools.h"

#include <cstring>

#include "platform/core/codepage.h"
#include "platform/ui/application.h"

namespace {

// At most 255 characters as single-byte Windows-1252 text, so the zero byte stays in the field.
void PutField(char* field, const std::string& text) {
    const std::string bytes = Utf8ToCp1252(text, DebugRecordFieldSize - 1);
    std::memcpy(field, bytes.data(), bytes.size());
    field[bytes.size()] = 0;
}

void SendRecord(unsigned code, const std::string& module, const std::string& text) {
    HWND viewer = FindWindow("TDebugOutputWindow", "DebugOutput Window");
    if (!viewer) return;
    char record[DebugRecordSize] = {};
    PutField(record, module);
    PutField(record + DebugRecordFieldSize, text);
    TCopyDataStruct data;
    data.dwData = code;
    data.cbData = DebugRecordSize;
    data.lpData = record;
    SendMessage(viewer, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

}  // namespace

void DebugOutput(const std::string& Module, const std::string& Text) { SendRecord(DebugCodeOutput, Module, Text); }
void ClearDebugOutput(const std::string& Module) { SendRecord(DebugCodeClear, Module, ""); }
void RemoveModul(const std::string& Module) { SendRecord(DebugCodeRemoveModule, Module, ""); }
void DebugOutputIncIndent(const std::string& Module, const std::string& Text) {
    SendRecord(DebugCodeIncIndent, Module, Text);
}
void DebugOutputDecIndent(const std::string& Module, const std::string& Text) {
    SendRecord(DebugCodeDecIndent, Module, Text);
}
