/*
 * Treats a text-form component stream as plain lines and picks out one string property of the
 * outermost object. GetValueByName clears the result and hands over to GetValueLine, which walks
 * the lines while DepthChange tracks the nesting. A matching value is decoded by AddSingleChars,
 * directly when it starts on the property's own line, or through FillValueString when it is spread
 * over the lines below.
 */
#include "toolkit/UQVXReader.h"

#include "platform/core/classes.h"
#include "platform/core/sysutils.h"

namespace {

// A prefix longer than s gives false, because compare then sees only the shorter text.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Objects open with "object", "inherited" or "inline", collection items with "item"; both close with
// "end" ("end>" after a collection's last item).
int DepthChange(const std::string& Line) {
    const std::string lower = LowerCase(Line);
    // Line must already be trimmed. The space after each keyword keeps a property such as
    // "ObjectName = 1" from counting as an opening.
    if (StartsWith(lower, "object ") || StartsWith(lower, "inherited ") || StartsWith(lower, "inline ") ||
        lower == "item") {
        return 1;
    }
    if (lower == "end" || lower == "end>") return -1;
    return 0;
}

[[noreturn]] void InvalidCode(const std::string& Text) {
    throw EConvertError("Invalid character code in " + Text);
}

}  // namespace

TQVXReader::TQVXReader(const std::string& FileName) : FLines(std::make_unique<TStringList>()) {
    FLines->LoadFromFile(FileName);
}

TQVXReader::~TQVXReader() = default;

void TQVXReader::GetValueByName(const std::string& Name, TObjectLevel Level, std::string& Value,
                                const std::string&, const std::string&) const {
    Value.clear();
    if (Level != olRoot) return;
    GetValueLine(Name, Value);
}

void TQVXReader::GetValueLine(const std::string& Name, std::string& Value) const {
    const std::string opening = Name + " =";
    int depth = 0;
    for (int i = 0; i < FLines->Count(); ++i) {
        const std::string line = Trim(FLines->Get(i));
        if (const int change = DepthChange(line)) {
            depth += change;
            continue;
        }
        // Depth 1 is directly inside the root. The " =" in opening stops the name Color from
        // matching "ColorMap = 1".
        if (depth != 1 || !StartsWith(line, opening)) continue;
        // Decoding goes into a local, so a conversion error leaves Value as an earlier match set
        // it.
        std::string value;
        if (line == opening) {
            i = FillValueString(i, value);
        } else {
            AddSingleChars(line.substr(opening.size()), value);
        }
        Value = value;
    }
}

int TQVXReader::FillValueString(int Index, std::string& Value) const {
    Value.assign(1, '+');
    int last = Index;
    while (last + 1 < FLines->Count()) {
        const std::string line = FLines->Get(++last);
        AddSingleChars(Trim(line), Value);
        if (line.empty() || line.back() != '+') break;
    }
    return last;
}

void TQVXReader::AddSingleChars(const std::string& Text, std::string& Value) {
    if (Value == "+") Value.clear();
    bool quoted = false;
    uint32_t highSurrogate = 0;  // the first code of a UTF-16 pair, waiting for the second
    size_t i = 0;
    while (i < Text.size()) {
        const char c = Text[i];
        if (c == '\'') {
            // Inside quotes a doubled quote stands for one: 'it''s' gives it's.
            if (quoted && i + 1 < Text.size() && Text[i + 1] == '\'') {
                Value += '\'';
                i += 2;
            } else {
                quoted = !quoted;
                ++i;
            }
            continue;
        }
        if (quoted || c != '#') {
            if (quoted) Value += c;
            ++i;
            continue;
        }
        size_t end = i + 1;
        uint32_t code = 0;
        while (end < Text.size() && IsDigit(Text[end])) {
            code = code * 10 + static_cast<uint32_t>(Text[end] - '0');
            // Checking after every digit also prevents overflow: code is at most 1114111 before
            // the next step, so ten times that plus 9 still fits 32 bits.
            if (code > 0x10FFFF) InvalidCode(Text);
            ++end;
        }
        if (end == i + 1) InvalidCode(Text);
        i = end;
        if (highSurrogate) {
            if (code < 0xDC00 || code > 0xDFFF) InvalidCode(Text);
            // For #55357#56832 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, one character.
            code = 0x10000 + ((highSurrogate - 0xD800) << 10) + (code - 0xDC00);
            highSurrogate = 0;
        } else if (code >= 0xD800 && code <= 0xDBFF && i < Text.size() && Text[i] == '#') {
            // Held back only when another "#" follows at once, so a first half cannot be left over
            // when the loop ends.
            highSurrogate = code;
            continue;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            InvalidCode(Text);
        }
        AppendUtf8(Value, code);
    }
}
