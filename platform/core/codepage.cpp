#include "platform/core/codepage.h"

#include <cstdint>

#include "platform/core/sysutils.h"

namespace {

// Code points of the bytes 0x80..0x9F; the five unassigned bytes map to the same code point.
constexpr char32_t CHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char ByteOf(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    for (int i = 0; i < 32; ++i)
        if (CHigh[i] == cp) return static_cast<char>(0x80 + i);
    return '?';
}

}  // namespace

std::string Utf8ToCp1252(std::string_view Text, std::size_t MaxChars) {
    std::string out;
    std::size_t i = 0;
    while (i < Text.size() && out.size() < MaxChars) {
        const TUtf8Char c = NextUtf8Char(Text, i);
        out += c.Malformed ? '?' : ByteOf(c.CodePoint);
    }
    return out;
}

std::string Cp1252ToUtf8(std::string_view Bytes) {
    std::string out;
    for (char ch : Bytes) {
        const auto b = static_cast<unsigned char>(ch);
        AppendUtf8(out, b >= 0x80 && b < 0xA0 ? CHigh[b - 0x80] : static_cast<char32_t>(b));
    }
    return out;
}
