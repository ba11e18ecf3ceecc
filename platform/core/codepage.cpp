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

// The code point of the well-formed sequence at s[i], moving i past it; -1 (and i past one byte)
// for a byte that starts none: no overlong forms, surrogates or code points above U+10FFFF.
int32_t NextCodePoint(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    int extra = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        extra = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        extra = 2;
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        extra = 3;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        ++i;
        return -1;
    }
    if (i + static_cast<std::size_t>(extra) >= s.size()) {
        ++i;
        return -1;
    }
    int32_t cp = b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if (k == 1 ? (c < lo || c > hi) : (c & 0xC0) != 0x80) {
            ++i;
            return -1;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

}  // namespace

std::string Utf8ToCp1252(std::string_view Text, std::size_t MaxChars) {
    std::string out;
    std::size_t i = 0;
    while (i < Text.size() && out.size() < MaxChars) {
        const int32_t cp = NextCodePoint(Text, i);
        out += cp < 0 ? '?' : ByteOf(static_cast<char32_t>(cp));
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
