#include "toolkit/UDebugTools.h"

#include <cstring>

#include "platform/ui/application.h"

namespace {

// Copies at most 255 bytes, backing off to a character start so no UTF-8 sequence is split.
void PutField(char* field, const std::string& text) {
    std::size_t length = std::min<std::size_t>(text.size(), DebugRecordFieldSize - 1);
    if (length < text.size())
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    std::memcpy(field, text.data(), length);
    field[length] = 0;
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
