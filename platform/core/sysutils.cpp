/*
 * Converts integers to and from text, formats argument lists, rounds with range checks, and
 * compares, searches and edits strings, including UTF-8 ones. The integer parsers share
 * ParseInteger and differ in range and in how they report failure: by a false result, by a default
 * or by EConvertError. Format reads one specifier at a time and hands numbers to the same digit
 * helpers and to FloatToStrF. The character-based functions all step through text with
 * NextUtf8Char, which takes a malformed byte as one character, so comparing, case mapping and
 * counting agree on where characters start.
 */
#include "platform/core/sysutils.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <vector>

#include "platform/core/exception.h"
#include "platform/core/picturetext.h"

// =============================================================================================
// Integer text

namespace {

using picturetext::IsDigit;

// The longest 64-bit decimal text has 20 characters, so the buffer always suffices and the error
// code needs no test.
template <class T>
std::string ToDecimal(T value) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

// `digits` is a least length, never a cut: 31 with 4 digits gives "001F", and with 1 digit "1F".
// At most 16 digits come from the value, so the capped width minus the size cannot wrap.
std::string ToHex(uint64_t value, int digits) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, value, 16);
    std::string out(buf, res.ptr);
    for (char& c : out) c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 32 : c);
    if (static_cast<int>(out.size()) < digits) out.insert(0, std::min(digits, 64) - out.size(), '0');
    return out;
}

// Parses a whole integer text into [minValue, maxValue]; a hexadecimal text may also give any bit
// pattern of `bits` bits, taken as two's complement.
bool ParseInteger(std::string_view text, int64_t minValue, int64_t maxValue, int bits, int64_t& value) {
    // Only leading spaces are skipped. A space after the digits fails below, because the parse
    // must reach the end of the text.
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size()) return false;
    uint64_t magnitude = 0;
    // For an unsigned target from_chars takes no sign, so "--5" and "$-5" fail, as does a number
    // beyond 64 bits.
    auto res = std::from_chars(text.data() + i, text.data() + text.size(), magnitude, base);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return false;
    if (base == 16) {
        // Shifting a 64-bit value by 64 is undefined, so the full width gets its mask directly.
        uint64_t limit = bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
        if (magnitude > limit) return false;
        int64_t pattern = static_cast<int64_t>(magnitude);
        // With 32 bits, $FFFFFFFF is 4294967295, above the largest int, and less 2^32 it becomes
        // -1. With 64 bits the cast above has already done this.
        if (bits < 64 && magnitude > static_cast<uint64_t>(maxValue)) pattern -= int64_t{1} << bits;
        if (negative) {
            // The lowest int64_t has no positive counterpart, so negating it would overflow.
            if (pattern == std::numeric_limits<int64_t>::min()) return false;
            pattern = -pattern;
        }
        // Still needed after a negation: for 32 bits, -$80000000 turns -2147483648 into
        // 2147483648, which is out of range.
        if (pattern < minValue || pattern > maxValue) return false;
        value = pattern;
        return true;
    }
    if (negative) {
        // The lowest value lies one further from zero than the highest, hence the + 1. The
        // negation is done unsigned, so that a magnitude of 2^63 does not overflow.
        if (magnitude > static_cast<uint64_t>(maxValue) + 1 ||
            static_cast<int64_t>(0 - magnitude) < minValue)
            return false;
        value = static_cast<int64_t>(0 - magnitude);
    } else {
        if (magnitude > static_cast<uint64_t>(maxValue)) return false;
        value = static_cast<int64_t>(magnitude);
    }
    return true;
}

[[noreturn]] void InvalidInteger(std::string_view text) {
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

}  // namespace

std::string IntToStr(int value) { return ToDecimal(value); }
std::string IntToStr(unsigned value) { return ToDecimal(value); }
std::string IntToStr(long value) { return ToDecimal(value); }
std::string IntToStr(unsigned long value) { return ToDecimal(value); }
std::string IntToStr(long long value) { return ToDecimal(value); }
std::string IntToStr(unsigned long long value) { return ToDecimal(value); }

// Goes through 32 bits first, so -1 gives FFFFFFFF; widening the int directly would give sixteen
// digits.
std::string IntToHex(int value, int digits) { return ToHex(static_cast<uint32_t>(value), digits); }
std::string IntToHex(unsigned value, int digits) { return ToHex(value, digits); }
std::string IntToHex(long value, int digits) { return ToHex(static_cast<uint64_t>(value), digits); }
std::string IntToHex(unsigned long value, int digits) { return ToHex(value, digits); }
std::string IntToHex(long long value, int digits) { return ToHex(static_cast<uint64_t>(value), digits); }
std::string IntToHex(unsigned long long value, int digits) { return ToHex(value, digits); }

bool TryStrToInt(std::string_view text, int& value) {
    int64_t v = 0;
    // On failure the caller's value is left untouched.
    if (!ParseInteger(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 32, v)) return false;
    value = static_cast<int>(v);
    return true;
}

int StrToInt(std::string_view text) {
    int value = 0;
    if (!TryStrToInt(text, value)) InvalidInteger(text);
    return value;
}

int StrToIntDef(std::string_view text, int defaultValue) {
    int value = 0;
    return TryStrToInt(text, value) ? value : defaultValue;
}

bool TryStrToInt64(std::string_view text, int64_t& value) {
    return ParseInteger(text, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), 64, value);
}

int64_t StrToInt64(std::string_view text) {
    int64_t value = 0;
    if (!TryStrToInt64(text, value)) InvalidInteger(text);
    return value;
}

int64_t StrToInt64Def(std::string_view text, int64_t defaultValue) {
    int64_t value = 0;
    return TryStrToInt64(text, value) ? value : defaultValue;
}

// =============================================================================================
// Format

namespace {

[[noreturn]] void BadFormat(std::string_view format) {
    throw EConvertError("Format '" + std::string(format) + "' invalid or incompatible with argument");
}

}  // namespace

std::string Format(std::string_view format, std::initializer_list<TFormatArg> args) {
    return Format(format, args, FormatSettings);
}

// A specifier is %, an optional index with a colon, an optional minus, width, point with
// precision, and a type letter. Arguments are taken in order, and an index moves that order: "%1:s
// %0:s" with "a" and "b" gives "b a", and a plain specifier after an index continues from there.
std::string Format(std::string_view format, std::initializer_list<TFormatArg> args, const TFormatSettings& settings) {
    const TFormatArg* argv = args.begin();
    const size_t argc = args.size();
    size_t next = 0;
    std::string out;
    size_t i = 0;
    auto nextArg = [&]() -> const TFormatArg& {
        if (next >= argc) throw EConvertError("No argument for format '" + std::string(format) + "'");
        return argv[next++];
    };
    // A number of the specifier, or "*" for one taken from the arguments; -1 when there is none.
    auto number = [&]() -> long {
        if (i < format.size() && format[i] == '*') {
            ++i;
            const TFormatArg& a = nextArg();
            if (a.Kind() != TFormatArg::akInt) BadFormat(format);
            // A negative argument becomes -1, which counts as no number; the upper bound limits
            // how much padding a caller can ask for.
            return static_cast<long>(std::clamp<int64_t>(a.AsInt(), -1, 1 << 20));
        }
        if (i >= format.size() || !IsDigit(format[i])) return -1;
        // The cap is applied after each digit, so even a very long run of digits cannot overflow.
        long n = 0;
        while (i < format.size() && IsDigit(format[i])) n = std::min<long>(n * 10 + (format[i++] - '0'), 1 << 20);
        return n;
    };
    while (i < format.size()) {
        char c = format[i++];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i < format.size() && format[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // This number may be an index or a width; only the colon after it tells which.
        long width = number();
        if (i < format.size() && format[i] == ':') {
            ++i;
            if (width < 0) BadFormat(format);
            next = static_cast<size_t>(width);
            width = -1;
        }
        bool left = false;
        if (width < 0 && i < format.size() && format[i] == '-') {
            left = true;
            ++i;
        }
        // Reached without a width when the first number was an index, or when there was none, as
        // before a minus.
        if (width < 0) width = number();
        long precision = -1;
        if (i < format.size() && format[i] == '.') {
            ++i;
            precision = number();
            // A point with no number after it means precision 0, not the default.
            if (precision < 0) precision = 0;
        }
        if (i >= format.size()) BadFormat(format);
        char type = format[i++];
        if (type >= 'A' && type <= 'Z') type = static_cast<char>(type + 32);
        // Taken after width and precision, so the arguments for "*" come before the value they
        // apply to: "%*d" reads the width first.
        const TFormatArg& a = nextArg();
        const bool isInt = a.Kind() == TFormatArg::akInt || a.Kind() == TFormatArg::akUInt;
        std::string text;
        switch (type) {
            case 'd':
            case 'u':
            case 'x': {
                if (!isInt) BadFormat(format);
                bool negative = false;
                uint64_t magnitude = 0;
                if (type == 'd') {
                    negative = a.Kind() == TFormatArg::akInt && a.AsInt() < 0;
                    // Subtracting in unsigned arithmetic gives the magnitude of the lowest int64_t
                    // too, which a signed negation could not hold.
                    magnitude = negative ? 0 - static_cast<uint64_t>(a.AsInt()) : a.AsUInt();
                } else {
                    magnitude = a.AsUInt();
                    // Keeps a narrow negative argument from showing the sign bits of its 64-bit
                    // form: at most eight hexadecimal digits remain.
                    if (!a.Wide()) magnitude &= 0xFFFFFFFFu;
                }
                std::string digits = type == 'x' ? ToHex(magnitude, 0) : ToDecimal(magnitude);
                // Precision is a least count of digits and leaves the sign out: "%.4d" of -42 pads
                // "42" to "0042" and gives "-0042".
                if (precision > static_cast<long>(digits.size())) digits.insert(0, precision - digits.size(), '0');
                text = negative ? "-" + digits : digits;
                break;
            }
            case 'e':
            case 'f':
            case 'g':
            case 'n':
            case 'm': {
                if (a.Kind() != TFormatArg::akFloat) BadFormat(format);
                double v = a.AsFloat();
                if (type == 'e') {
                    text = FloatToStrF(v, ffExponent, precision < 0 ? 15 : static_cast<int>(precision), 3, settings);
                } else if (type == 'g') {
                    text = FloatToStrF(v, ffGeneral, precision < 0 ? 15 : static_cast<int>(precision), 0, settings);
                } else {
                    TFloatFormat ff = type == 'f' ? ffFixed : type == 'n' ? ffNumber : ffCurrency;
                    // Without a precision, money takes its decimals from the settings and the
                    // other two forms take 2.
                    int decimals = precision < 0 ? (type == 'm' ? settings.CurrencyDecimals : 2)
                                                 : static_cast<int>(std::min<long>(precision, FloatTextMaxDigits));
                    text = FloatToStrF(v, ff, FloatTextMaxDigits, decimals, settings);
                }
                break;
            }
            case 'p': {
                if (a.Kind() != TFormatArg::akPointer) BadFormat(format);
                text = ToHex(reinterpret_cast<uintptr_t>(a.AsPointer()), 16);
                break;
            }
            case 's': {
                if (a.Kind() == TFormatArg::akString) {
                    text = a.AsString();
                } else if (a.Kind() == TFormatArg::akChar) {
                    text = std::string(1, a.AsChar());
                } else {
                    BadFormat(format);
                }
                // Precision counts characters, not bytes, so a UTF-8 sequence is never cut in the
                // middle.
                if (precision >= 0) text.resize(Utf8CharsPrefix(text, static_cast<size_t>(precision)));
                break;
            }
            default:
                BadFormat(format);
        }
        // Width only pads; a text that is already longer stays whole.
        if (width > static_cast<long>(text.size())) {
            std::string pad(width - text.size(), ' ');
            text = left ? text + pad : pad + text;
        }
        out += text;
    }
    return out;
}

// =============================================================================================
// Rounding

namespace {

// 2^63 as a double: the first value that no longer fits int64_t.
constexpr double Two63 = 9223372036854775808.0;

int64_t CheckedInt64(double value, const char* what) {
    // NaN needs its own test, since it compares false with both limits. -2^63 itself fits, while
    // 2^63 does not, hence < on one side and >= on the other.
    if (std::isnan(value) || value < -Two63 || value >= Two63)
        throw EInvalidOp(std::string("Invalid floating point operation (") + what + ")");
    return static_cast<int64_t>(value);
}

int CheckedInt(double value, const char* what) {
    // The callers pass values already rounded to whole numbers, so nothing lies between 2147483647
    // and the next value refused.
    if (std::isnan(value) || value < -2147483648.0 || value > 2147483647.0)
        throw EInvalidOp(std::string("Invalid floating point operation (") + what + ")");
    return static_cast<int>(value);
}

}  // namespace

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int64_t Round(double value) { return CheckedInt64(std::nearbyint(value), "Round"); }
int64_t Trunc(double value) { return CheckedInt64(std::trunc(value), "Trunc"); }
int Floor(double value) { return CheckedInt(std::floor(value), "Floor"); }
int Ceil(double value) { return CheckedInt(std::ceil(value), "Ceil"); }

bool TryDoubleToSingle(double value, float& single) {
    // Infinities and NaN exist in both types, so they carry over and do not count as overflow.
    if (!std::isfinite(value)) {
        single = static_cast<float>(value);
        return true;
    }
    // Round to nearest takes a Double up to the midpoint between the largest Single and 2^128 to the
    // largest Single (the midpoint itself goes up, to the even 2^128).
    constexpr double overflow = 0x1.ffffffp+127;
    if (std::fabs(value) >= overflow) return false;
    constexpr double largest = std::numeric_limits<float>::max();
    // Values between the largest Single and the limit above are pulled down first, because casting
    // a double beyond the float range is undefined.
    single = static_cast<float>(std::clamp(value, -largest, largest));
    return true;
}

// =============================================================================================
// Strings

namespace {

// Malformed bytes decode to values above the Unicode range, so no case mapping touches them and
// they equal no character.
constexpr uint32_t MalformedBase = 0x110000;

// Reads one character at s[i] and moves i past it.
uint32_t DecodeAt(std::string_view s, size_t& i) {
    // i must be below s.size(), as NextUtf8Char reads s[i] without a test.
    const TUtf8Char c = NextUtf8Char(s, i);
    return c.Malformed ? MalformedBase + c.CodePoint : c.CodePoint;
}

// Letter case of the Latin-1 and Latin Extended-A letters; every pair has the same UTF-8 length,
// so case changes never move byte positions.
uint32_t UpperOf(uint32_t cp) {
    if (cp >= 'a' && cp <= 'z') return cp - 32;
    if (cp < 0xE0) return cp;
    // 0xF7 is the division sign, which sits among the lower-case letters without being one.
    if (cp <= 0xFE) return cp == 0xF7 ? cp : cp - 0x20;
    if (cp == 0xFF) return 0x178;
    if (cp == 0x131) return cp;  // dotless i has no upper case of its own length
    // In these ranges the upper-case letter is the even one of each pair, so clearing the lowest
    // bit finds it: 0x101 gives 0x100.
    if ((cp >= 0x100 && cp <= 0x137) || (cp >= 0x14A && cp <= 0x177)) return cp & ~1u;
    // Here the pairs start at an odd number, so the even one is lower case: 0x13A gives 0x139.
    if ((cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E)) return (cp % 2 == 0) ? cp - 1 : cp;
    return cp;
}

uint32_t LowerOf(uint32_t cp) {
    if (cp >= 'A' && cp <= 'Z') return cp + 32;
    if (cp < 0xC0) return cp;
    // 0xD7 is the multiplication sign, the counterpart of 0xF7 in UpperOf.
    if (cp <= 0xDE) return cp == 0xD7 ? cp : cp + 0x20;
    if (cp == 0x178) return 0xFF;
    if (cp == 0x130) return cp;  // nor dotted capital I a lower case
    if ((cp >= 0x100 && cp <= 0x137) || (cp >= 0x14A && cp <= 0x177)) return cp | 1u;
    if ((cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E)) return (cp % 2 == 1) ? cp + 1 : cp;
    return cp;
}


template <class F>
std::string MapCase(std::string_view s, F map) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        size_t start = i;
        uint32_t cp = DecodeAt(s, i);
        uint32_t mapped = map(cp);
        // Unchanged characters are copied as their source bytes. This is what preserves malformed
        // bytes: their decoded values lie outside Unicode and must not reach AppendUtf8.
        if (mapped == cp) {
            out.append(s.substr(start, i - start));
        } else {
            AppendUtf8(out, mapped);
        }
    }
    return out;
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

int Sign(long v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

template <class F>
int CompareCodePoints(std::string_view a, std::string_view b, F fold) {
    // Each text has its own position, because characters that are compared with each other may
    // take different numbers of bytes.
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        uint32_t x = fold(DecodeAt(a, i));
        uint32_t y = fold(DecodeAt(b, j));
        if (x != y) return x < y ? -1 : 1;
    }
    // One text has run out here, so the other is greater if it has bytes left; when both have
    // ended the result is 0.
    return Sign(static_cast<long>(a.size() - i) - static_cast<long>(b.size() - j));
}

// Control characters count as blank too. Without the cast, bytes from 0x80 up would be negative
// where char is signed, and Trim would eat parts of UTF-8 characters.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// The byte length of the characters of text from `at` (a character start) that equal the characters of
// pattern with letter case ignored; npos when they do not. Case pairs may differ in their bytes, so the
// text itself is compared, never its upper case: a malformed byte of the pattern matches only the same
// malformed byte, not part of a character.
size_t MatchTextAt(std::string_view text, size_t at, std::string_view pattern) {
    size_t i = at, j = 0;
    while (j < pattern.size()) {
        if (i >= text.size() || UpperOf(DecodeAt(text, i)) != UpperOf(DecodeAt(pattern, j)))
            return std::string_view::npos;
    }
    return i - at;
}

// Where pattern occurs in text from `from` (a character start) on, and how many bytes of text it takes;
// at is npos when nowhere.
struct TMatch {
    size_t At;
    size_t Length;
};
TMatch FindFrom(std::string_view text, std::string_view pattern, size_t from, bool ignoreCase) {
    if (!ignoreCase) return {text.find(pattern, from), pattern.size()};
    // Steps by whole characters, so a match can begin only where a character does, as MatchTextAt
    // requires.
    for (size_t i = from; i < text.size(); DecodeAt(text, i)) {
        const size_t length = MatchTextAt(text, i, pattern);
        if (length != std::string_view::npos) return {i, length};
    }
    return {std::string_view::npos, 0};
}

}  // namespace

std::string UpperCase(std::string_view s) {
    std::string out(s);
    // Only a to z change; the bytes of UTF-8 sequences pass through untouched.
    for (char& c : out) c = AsciiUpper(c);
    return out;
}

std::string LowerCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = AsciiLower(c);
    return out;
}

std::string AnsiUpperCase(std::string_view s) { return MapCase(s, UpperOf); }
std::string AnsiLowerCase(std::string_view s) { return MapCase(s, LowerOf); }

int CompareStr(std::string_view a, std::string_view b) { return Sign(a.compare(b)); }

// Folding to upper case fixes the order of the signs between the cases: "_" (0x5F) sorts after
// every letter, since "a" counts as 0x41. The unsigned bytes put non-ASCII text after ASCII.
int CompareText(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(AsciiUpper(a[i]));
        unsigned char y = static_cast<unsigned char>(AsciiUpper(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return Sign(static_cast<long>(a.size()) - static_cast<long>(b.size()));
}

// ASCII folding never changes a length, so texts of different sizes can be refused at once.
bool SameText(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareText(a, b) == 0; }

int AnsiCompareStr(std::string_view a, std::string_view b) {
    return CompareCodePoints(a, b, [](uint32_t cp) { return cp; });
}

int AnsiCompareText(std::string_view a, std::string_view b) { return CompareCodePoints(a, b, UpperOf); }

bool AnsiSameText(std::string_view a, std::string_view b) { return AnsiCompareText(a, b) == 0; }

std::string Trim(std::string_view s) { return TrimLeft(TrimRight(s)); }

std::string TrimLeft(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && IsBlank(s[n - 1])) --n;
    return std::string(s.substr(0, n));
}

std::string StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                          TReplaceFlags flags) {
    // An empty pattern would match at every position without moving on, so the text is returned as
    // it is.
    if (oldPattern.empty()) return std::string(s);
    std::string out;
    size_t from = 0;
    while (from <= s.size()) {
        const TMatch match = FindFrom(s, oldPattern, from, flags & rfIgnoreCase);
        if (match.At == std::string_view::npos) break;
        out.append(s.substr(from, match.At - from));
        out.append(newPattern);
        // The search goes on in the source behind the match, so replacements are never searched
        // themselves and matches do not overlap: replacing each "aa" in "aaa" with "b" gives "ba".
        from = match.At + match.Length;
        if (!(flags & rfReplaceAll)) break;
    }
    out.append(s.substr(std::min(from, s.size())));
    return out;
}

// Positions count bytes from 1, which leaves 0 for not found: "b" in "abc" gives 2.
int Pos(std::string_view sub, std::string_view s) {
    if (sub.empty()) return 0;
    size_t at = s.find(sub);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

std::string Copy(std::string_view s, int index, int count) {
    // An index below 1 is moved to 1 without shortening the count: Copy("abc", 0, 2) gives "ab". A
    // count beyond the end is cut by substr.
    if (index < 1) index = 1;
    if (count <= 0 || static_cast<size_t>(index) > s.size()) return std::string();
    return std::string(s.substr(static_cast<size_t>(index) - 1, static_cast<size_t>(count)));
}

std::string StringOfChar(char ch, int count) { return count > 0 ? std::string(static_cast<size_t>(count), ch) : ""; }

std::string QuotedStr(std::string_view s) { return AnsiQuotedStr(s, '\''); }

std::string AnsiQuotedStr(std::string_view s, char quote) {
    std::string out(1, quote);
    for (char c : s) {
        out += c;
        // A quote inside the text is doubled, which AnsiExtractQuotedStr turns back into one.
        if (c == quote) out += quote;
    }
    out += quote;
    return out;
}

// Moves the view past the closing quote: from 'a''b'c it returns a'b and leaves c. A text that
// does not start with the quote gives "" and an unmoved view, which tells it apart from an empty
// literal. An unterminated literal is taken to the end.
std::string AnsiExtractQuotedStr(std::string_view& text, char quote) {
    if (text.empty() || text[0] != quote) return std::string();
    std::string out;
    size_t i = 1;
    while (i < text.size()) {
        if (text[i] == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote) {
                out += quote;
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        out += text[i++];
    }
    text.remove_prefix(i);
    return out;
}

std::string AnsiDequotedStr(std::string_view s, char quote) {
    std::string_view rest = s;
    // An unterminated literal leaves no rest either, so it is also returned without its opening
    // quote.
    std::string out = AnsiExtractQuotedStr(rest, quote);
    // Not quoted, or text after the closing quote: not a quoted string.
    if (s.empty() || s[0] != quote || !rest.empty()) return std::string(s);
    return out;
}

std::string BoolToStr(bool value, bool useBoolStrs) {
    if (useBoolStrs) return value ? "True" : "False";
    return value ? "-1" : "0";
}

// The lead bytes C0, C1 and F5 to FF begin no valid sequence and give 1, as do continuation bytes.
// NextUtf8Char relies on this: length 1 for a byte from 0x80 up marks it as malformed.
size_t Utf8SequenceLength(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

// Needs i below s.size(). It always moves i by at least one byte, so loops over a text end
// whatever its bytes are.
TUtf8Char NextUtf8Char(std::string_view s, size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        ++i;
        return {b, false};
    }
    // The range of the byte after the lead that leaves out overlong forms, surrogates and code
    // points above U+10FFFF.
    const size_t extra = Utf8SequenceLength(b) - 1;
    unsigned char low = 0x80, high = 0xBF;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
    // The size test refuses a sequence cut off by the end of the text before its missing bytes are
    // read.
    bool valid = extra > 0 && s.size() - i > extra;
    // The shift leaves just the payload bits of the lead: five, four or three for one, two or
    // three further bytes. E2 82 AC starts with 2, grows to 0x82 and ends as 0x20AC.
    uint32_t cp = b & (0x3Fu >> extra);
    for (size_t k = 1; valid && k <= extra; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        valid = k == 1 ? (c >= low && c <= high) : (c & 0xC0) == 0x80;
        cp = (cp << 6) | (c & 0x3Fu);
    }
    if (!valid) {
        // Only the lead is consumed. The bytes after it are looked at afresh, so a valid character
        // right behind a broken sequence is not lost.
        ++i;
        return {b, true};
    }
    i += extra + 1;
    return {cp, false};
}

std::string ValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t start = i;
        const TUtf8Char c = NextUtf8Char(text, i);
        // A malformed byte becomes the character with the same number, as in Latin-1: a lone E9 is
        // written as C3 A9.
        if (c.Malformed) AppendUtf8(out, c.CodePoint);
        else out.append(text.substr(start, i - start));
    }
    return out;
}

// Returns a byte length that ends between characters; a count larger than the text has gives the
// whole size.
size_t Utf8CharsPrefix(std::string_view text, size_t count) {
    size_t i = 0;
    for (; i < text.size() && count > 0; --count) NextUtf8Char(text, i);
    return i;
}

size_t Utf8CharCount(std::string_view text) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++n) NextUtf8Char(text, i);
    return n;
}

std::string DropLastUtf8Char(std::string_view text) {
    const size_t n = Utf8CharCount(text);
    // The test for 0 keeps n - 1 from wrapping round on an empty text.
    return std::string(text.substr(0, Utf8CharsPrefix(text, n > 0 ? n - 1 : 0)));
}

// Picks the shortest form that holds cp: 0x20AC needs three bytes and gives E2 82 AC. cp must be
// no higher than 0x10FFFF and no surrogate for the result to be valid UTF-8, since neither is
// tested here.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
