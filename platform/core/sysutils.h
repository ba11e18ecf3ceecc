#pragma once
// Strings, numbers and dates: the formatting and parsing every module shares, one header for all of
// it. This pair holds integer text, Format, rounding and the string functions; the format settings,
// floating-point text and dates are pairs of their own, included here.
// All of it is driven by the process-wide FormatSettings, never by the C or C++ locale.
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/core/datetime.h"
#include "platform/core/floattext.h"
#include "platform/core/formatsettings.h"
#include "platform/core/types.h"

// ---------------------------------------------------------------------------------------------
// Integer text

std::string IntToStr(int value);
std::string IntToStr(unsigned value);
std::string IntToStr(long value);
std::string IntToStr(unsigned long value);
std::string IntToStr(long long value);
std::string IntToStr(unsigned long long value);
// Upper-case hexadecimal with at least `digits` digits; a negative value shows its two's complement
// in the width of its type (IntToHex(-1, 2) is "FFFFFFFF").
std::string IntToHex(int value, int digits);
std::string IntToHex(unsigned value, int digits);
std::string IntToHex(long value, int digits);
std::string IntToHex(unsigned long value, int digits);
std::string IntToHex(long long value, int digits);
std::string IntToHex(unsigned long long value, int digits);

// Decimal or hexadecimal ("$1F", "0x1F", after an optional sign) after optional leading blanks.
// A hexadecimal text may give the full bit pattern of the type ("$FFFFFFFF" is -1); anything out of
// range is refused.
bool TryStrToInt(std::string_view text, int& value);
int StrToInt(std::string_view text);  // EConvertError
int StrToIntDef(std::string_view text, int defaultValue);
bool TryStrToInt64(std::string_view text, int64_t& value);
int64_t StrToInt64(std::string_view text);  // EConvertError
int64_t StrToInt64Def(std::string_view text, int64_t defaultValue);

// ---------------------------------------------------------------------------------------------
// Format

// One argument of Format: integers, floats, strings, characters and pointers.
class TFormatArg {
public:
    enum TKind { akInt, akUInt, akFloat, akString, akChar, akPointer };
    TFormatArg(int v) : FKind(akInt), FInt(v), FWide(false) {}
    TFormatArg(long v) : FKind(akInt), FInt(v), FWide(true) {}
    TFormatArg(long long v) : FKind(akInt), FInt(v), FWide(true) {}
    TFormatArg(unsigned v) : FKind(akUInt), FUInt(v), FWide(false) {}
    TFormatArg(unsigned long v) : FKind(akUInt), FUInt(v), FWide(true) {}
    TFormatArg(unsigned long long v) : FKind(akUInt), FUInt(v), FWide(true) {}
    TFormatArg(double v) : FKind(akFloat), FFloat(v) {}
    TFormatArg(char v) : FKind(akChar), FChar(v) {}
    TFormatArg(const char* v) : FKind(akString), FString(v ? v : "") {}
    TFormatArg(std::string_view v) : FKind(akString), FString(v) {}
    TFormatArg(const std::string& v) : FKind(akString), FString(v) {}
    TFormatArg(const void* v) : FKind(akPointer), FPointer(v) {}
    TFormatArg(bool) = delete;  // no specifier takes a Boolean

    TKind Kind() const { return FKind; }
    int64_t AsInt() const { return FInt; }
    uint64_t AsUInt() const { return FUInt; }
    bool Wide() const { return FWide; }  // 64 bits wide (matters for %x and %u of negatives)
    double AsFloat() const { return FFloat; }
    std::string_view AsString() const { return FString; }
    char AsChar() const { return FChar; }
    const void* AsPointer() const { return FPointer; }

private:
    TKind FKind;
    union {
        int64_t FInt;
        uint64_t FUInt;
        double FFloat;
        char FChar;
        const void* FPointer;
    };
    std::string_view FString;
    bool FWide = false;
};

// "%" [index ":"] ["-"] [width] ["." precision] type, type one of d u x e f g n m p s; "*" takes a
// width or precision from the arguments; "%%" is one "%". The precision of %s counts characters, so
// a cut never splits one. EConvertError on a bad specifier, a missing argument or an argument of the
// wrong kind.
std::string Format(std::string_view format, std::initializer_list<TFormatArg> args);
std::string Format(std::string_view format, std::initializer_list<TFormatArg> args,
                   const TFormatSettings& settings);

// ---------------------------------------------------------------------------------------------
// Rounding and checked conversion to integers

// Halves to even; EInvalidOp for NaN and values outside the 64-bit range.
int64_t Round(double value);
// Towards zero; EInvalidOp for NaN and values outside the 64-bit range.
int64_t Trunc(double value);
// EInvalidOp for NaN and values outside the 32-bit range.
int Floor(double value);
int Ceil(double value);
// The Single a Double rounds to: one a little above the largest Single (3.4028235E38) is the largest
// Single. False for a finite Double from the midpoint between the largest Single and 2^128 on, which
// has none. Infinities and NaN carry over.
bool TryDoubleToSingle(double value, float& single);
// For pixel maths: the result limited to lo..hi (infinities included); NaN gives nanValue. Inline,
// since drawing converts every point with them.
namespace sysutils_detail {
inline int Clamped(double whole, int lo, int hi, int nanValue) {
    if (std::isnan(whole)) return nanValue;
    if (whole <= lo) return lo;
    if (whole >= hi) return hi;
    return static_cast<int>(whole);
}
}  // namespace sysutils_detail
inline int TruncClamp(double value, int lo, int hi, int nanValue) {
    return sysutils_detail::Clamped(std::trunc(value), lo, hi, nanValue);
}
inline int RoundClamp(double value, int lo, int hi, int nanValue) {
    return sysutils_detail::Clamped(std::nearbyint(value), lo, hi, nanValue);
}

// ---------------------------------------------------------------------------------------------
// Strings (UTF-8; positions and lengths count bytes, 1-based where the name says so)

std::string UpperCase(std::string_view s);  // ASCII letters only
std::string LowerCase(std::string_view s);
std::string AnsiUpperCase(std::string_view s);  // also the Latin-1 and Latin Extended-A letters
std::string AnsiLowerCase(std::string_view s);
int CompareStr(std::string_view a, std::string_view b);   // byte order; < 0, 0 or > 0
int CompareText(std::string_view a, std::string_view b);  // ASCII case ignored
bool SameText(std::string_view a, std::string_view b);
int AnsiCompareStr(std::string_view a, std::string_view b);   // code-point order
int AnsiCompareText(std::string_view a, std::string_view b);  // code-point order, letter case ignored
bool AnsiSameText(std::string_view a, std::string_view b);

std::string Trim(std::string_view s);  // removes blanks and control characters
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

enum TReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
using TReplaceFlags = unsigned;  // rfReplaceAll | rfIgnoreCase
// With rfIgnoreCase the pattern matches whole characters of s whose letter case differs.
std::string StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                          TReplaceFlags flags);

int Pos(std::string_view sub, std::string_view s);                 // 1-based, 0 when absent
std::string Copy(std::string_view s, int index, int count);        // 1-based, clipped to s
std::string StringOfChar(char ch, int count);
std::string QuotedStr(std::string_view s);                         // 'it''s'
std::string AnsiQuotedStr(std::string_view s, char quote);
// Takes a quoted string from the front of `text` (which then starts after it) and returns it
// unquoted; returns "" and leaves `text` as it is when it does not start with `quote`.
std::string AnsiExtractQuotedStr(std::string_view& text, char quote);
// `s` unquoted when it is quoted with `quote`, else unchanged.
std::string AnsiDequotedStr(std::string_view s, char quote);
std::string BoolToStr(bool value, bool useBoolStrs = false);  // "-1"/"0" or "True"/"False"

// Appends a code point as UTF-8.
void AppendUtf8(std::string& out, uint32_t codePoint);

// UTF-8 as every text function reads it. A character is a well-formed sequence: the shortest form
// of a code point up to U+10FFFF that is no surrogate. Any other byte is malformed and stands alone:
// it is shown and written in the text form as the Latin-1 character of its value, a single-byte code
// page gets '?' for it, and it compares as a value above the Unicode range, so it equals no
// character and two different texts never compare equal.
struct TUtf8Char {
    uint32_t CodePoint;  // for a malformed byte: the byte's value
    bool Malformed;
};
// The byte length of the shortest form a lead byte starts; 1 for a byte that starts none.
size_t Utf8SequenceLength(unsigned char lead);
// The character at text[i] (i < text.size()); moves i past it.
TUtf8Char NextUtf8Char(std::string_view text, size_t& i);
// The text with each malformed byte replaced by its Latin-1 character, for those that need valid UTF-8.
std::string ValidUtf8(std::string_view text);
// The byte length of the first count characters (all of the text when it has fewer).
size_t Utf8CharsPrefix(std::string_view text, size_t count);
size_t Utf8CharCount(std::string_view text);
// The text without its last character.
std::string DropLastUtf8Char(std::string_view text);

// ---------------------------------------------------------------------------------------------
// Scopes

// Holds Flag set while it lives, also when an exception leaves the scope: a unit marks so that it is
// busy with something (writing its connections, moving a cursor) and does not act again when that
// comes back to it.
class TQvFlagScope {
public:
    explicit TQvFlagScope(bool& Flag) : FFlag(Flag) { FFlag = true; }
    ~TQvFlagScope() { FFlag = false; }
    TQvFlagScope(const TQvFlagScope&) = delete;
    TQvFlagScope& operator=(const TQvFlagScope&) = delete;

private:
    bool& FFlag;
};
