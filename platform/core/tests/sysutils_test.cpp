/*
 * Checks the conversions between numbers and text, Format, rounding with and without bounds, UTF-8
 * case and comparison, quoting and the flag scope against fixed results. Larger groups are tables
 * that one loop runs through, with the row's input added to the failure message. The locale tests
 * change state that the whole process shares, so they set it again at their end; code added to
 * them must not return before that.
 */
#include "platform/core/sysutils.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>

#include "platform/core/exception.h"
#include "platform/core/tests/specialvalues.h"

namespace {

struct ParseIntCase {
    const char* text;
    bool ok;
    // Compared only where ok is true.
    int value;
};

// Hexadecimal digits fill the 32 bits as they are, so $80000000 is the smallest int and $FFFFFFFF
// is -1, while $100000000 needs a 33rd bit and fails. After a minus the digits must be a positive
// int, so -$7FFFFFFF passes and -$80000000 does not. Leading blanks are skipped, but a tab, a
// trailing blank or a blank after the sign is refused.
TEST(StrToInt, DecimalAndHexadecimal) {
    const ParseIntCase cases[] = {
        {"0", true, 0},
        {"42", true, 42},
        {"-42", true, -42},
        {"+7", true, 7},
        {"  12", true, 12},
        {"$1F", true, 31},
        {"$ff", true, 255},
        {"0x1F", true, 31},
        {"0X10", true, 16},
        {"-$10", true, -16},
        {"$7FFFFFFF", true, 2147483647},
        {"$80000000", true, -2147483647 - 1},
        {"$FFFFFFFF", true, -1},
        {"-$7FFFFFFF", true, -2147483647},
        {"-$80000000", false, 0},
        {"\t1", false, 0},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"$100000000", false, 0},
        {"99999999999999999999", false, 0},
        {"", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"12 ", false, 0},
        {"1.5", false, 0},
        {"--1", false, 0},
        {"- 1", false, 0},
        {"abc", false, 0},
    };
    for (const ParseIntCase& c : cases) {
        int v = -99;
        EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << "'" << c.text << "'";
        if (c.ok) {
            EXPECT_EQ(v, c.value) << "'" << c.text << "'";
        }
    }
    EXPECT_EQ(StrToIntDef("x", 5), 5);
    try {
        StrToInt("12a");
        // Reached when nothing was thrown; without it a missing exception would let the test pass.
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'12a' is not a valid integer value");
    }
}

TEST(StrToInt64, FullRange) {
    EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
    // Sixteen F fill all 64 bits and give -1; eight F are the positive 4294967295 here, though
    // StrToInt reads them as -1.
    EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
    EXPECT_EQ(StrToInt64("$FFFFFFFF"), 4294967295);
    EXPECT_EQ(StrToInt64("123456789012"), 123456789012);
    EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
    EXPECT_THROW(StrToInt64("$10000000000000000"), EConvertError);
    EXPECT_EQ(StrToInt64Def("", -3), -3);
}

TEST(IntToStr, DecimalAndHex) {
    EXPECT_EQ(IntToStr(0), "0");
    // Written as a difference because 2147483648 does not fit an int, so the plain negated literal
    // would have a wider type.
    EXPECT_EQ(IntToStr(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(IntToStr(int64_t{1} << 40), "1099511627776");
    EXPECT_EQ(IntToStr(4000000000u), "4000000000");
    // The second argument is a least width: 255 at 4 is padded to 00FF, while ABCDEF at 2 keeps
    // its six digits. A negative number shows the bits of its own type, eight digits for an int
    // and sixteen for an int64_t.
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    EXPECT_EQ(IntToHex(0xABCDEF, 2), "ABCDEF");
    EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
    EXPECT_EQ(IntToHex(int64_t{-1}, 0), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(IntToHex(0, 0), "0");
}

TEST(Format, Specifiers) {
    EXPECT_EQ(Format("%d", {42}), "42");
    EXPECT_EQ(Format("%d", {-42}), "-42");
    EXPECT_EQ(Format("%5d|%-5d|", {42, 42}), "   42|42   |");
    // The precision of %d is a least number of digits and leaves the sign out: -7 at 4 gives four
    // digits after the minus.
    EXPECT_EQ(Format("%.4d", {-7}), "-0007");
    // The width of the argument decides: -1 as an int wraps to 2^32 - 1, as an int64_t to 2^64 -
    // 1.
    EXPECT_EQ(Format("%u", {-1}), "4294967295");
    EXPECT_EQ(Format("%u", {int64_t{-1}}), "18446744073709551615");
    EXPECT_EQ(Format("%x", {255}), "FF");
    EXPECT_EQ(Format("%.4x", {255}), "00FF");
    EXPECT_EQ(Format("%x", {-1}), "FFFFFFFF");
    EXPECT_EQ(Format("%s [%s]", {"Micro", "µ"}), "Micro [µ]");
    EXPECT_EQ(Format("%s", {std::string("text")}), "text");
    EXPECT_EQ(Format("%.2s", {"abc"}), "ab");
    // The precision of %s counts characters, not bytes: two characters of "éüx" are the four bytes
    // of "éü".
    EXPECT_EQ(Format("%.2s|%.0s", {"éüx", "x"}), "éü|");
    EXPECT_EQ(Format("%-6s|%6s", {"ab", "cd"}), "ab    |    cd");
    EXPECT_EQ(Format("%s", {'c'}), "c");
    EXPECT_EQ(Format("%f", {1.0}), "1.00");
    EXPECT_EQ(Format("%.3f", {2.0005}), "2.001");
    // An exact half goes up here, 0.5 to 1 and further down 2.25 to 2.3, while Round(0.5) gives 0.
    EXPECT_EQ(Format("%.0f", {0.5}), "1");
    EXPECT_EQ(Format("%8.2f|", {-3.14159}), "   -3.14|");
    EXPECT_EQ(Format("%e", {1.0}), "1.00000000000000E+000");
    // The precision of %e counts all significant digits, those before the point included: 12345 at
    // 3 is 1.23E+004. Without one there are 15, and the exponent has a sign and three digits.
    EXPECT_EQ(Format("%.3e", {12345.0}), "1.23E+004");
    EXPECT_EQ(Format("%g", {0.1}), "0.1");
    EXPECT_EQ(Format("%g", {1e20}), "1E20");
    // 1234.5 has four digits before the point, more than the three allowed, so the exponent form
    // is taken.
    EXPECT_EQ(Format("%.3g", {1234.5}), "1.23E3");
    EXPECT_EQ(Format("%n", {1234567.891}), "1,234,567.89");
    EXPECT_EQ(Format("%m", {-5.0}), "($5.00)");
    EXPECT_EQ(Format("%f", {NaN}), "NAN");
    EXPECT_EQ(Format("100%%", {}), "100%");
    // An index also moves the place from which plain specifiers go on: after %1 and %0 the last %s
    // takes argument 1, again "b", and "c" stays unused.
    EXPECT_EQ(Format("%1:s %0:s %s", {"a", "b", "c"}), "b a b");
    // Each star takes the width from the list just before the value: 4 for 7, then 3 for 8.
    EXPECT_EQ(Format("%*d|%-*d|", {4, 7, 3, 8}), "   7|8  |");
    EXPECT_EQ(Format("%.*f", {1, 2.25}), "2.3");
    EXPECT_EQ(Format("%D %S", {3, "x"}), "3 x");
    EXPECT_EQ(Format("TimerThread: WaitResult = %d?", {258}), "TimerThread: WaitResult = 258?");
    EXPECT_EQ(Format("%d.%d.%d.%d", {1, 2, 3, 4}), "1.2.3.4");
    int x = 0;
    // The address differs from run to run, so the length alone is checked.
    EXPECT_EQ(Format("%p", {static_cast<const void*>(&x)}).size(), 16u);
}

TEST(Format, RefusesBadSpecifiersAndArguments) {
    // Arguments are not converted to suit the specifier: a float is refused by %d and an integer
    // by %f or %s.
    EXPECT_THROW(Format("%d", {1.5}), EConvertError);
    EXPECT_THROW(Format("%f", {1}), EConvertError);
    EXPECT_THROW(Format("%s", {1}), EConvertError);
    EXPECT_THROW(Format("%d", {"1"}), EConvertError);
    EXPECT_THROW(Format("%d %d", {1}), EConvertError);
    EXPECT_THROW(Format("%q", {1}), EConvertError);
    EXPECT_THROW(Format("abc %", {1}), EConvertError);
    EXPECT_THROW(Format("%5:d", {1}), EConvertError);
    try {
        Format("%d", {"x"});
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Format '%d' invalid or incompatible with argument");
    }
}

TEST(Format, UsesTheDecimalSeparatorOfFormatSettings) {
    TFormatSettingsGuard guard(',');
    EXPECT_EQ(Format("%.2f", {1.5}), "1,50");
    // Settings handed to the call win over the comma that the guard has set.
    EXPECT_EQ(Format("%.2f", {1.5}, InvariantFormatSettings()), "1.50");
}

TEST(Rounding, RoundHalvesToEven) {
    // Neighbouring doubles near 1e15 lie 0.125 apart, so 1e15 + 0.5 is an exact half and goes to
    // the even 1000000000000000.
    const struct {
        double value;
        int64_t result;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3},
                 {1e15 + 0.5, 1000000000000000}, {-7.0, -7}, {9.2e18, 9200000000000000000}};
    for (const auto& c : cases) EXPECT_EQ(Round(c.value), c.result) << c.value;
}

TEST(Rounding, TruncFloorCeil) {
    EXPECT_EQ(Trunc(2.9), 2);
    EXPECT_EQ(Trunc(-2.9), -2);
    EXPECT_EQ(Floor(-2.1), -3);
    EXPECT_EQ(Floor(2.9), 2);
    EXPECT_EQ(Ceil(2.1), 3);
    EXPECT_EQ(Ceil(-2.9), -2);
    // -2^63 is exactly a double and the smallest int64_t, so it still converts.
    EXPECT_EQ(Trunc(-9223372036854775808.0), INT64_MIN);
}

TEST(Rounding, NaNAndOutOfRangeRaise) {
    EXPECT_THROW(Round(NaN), EInvalidOp);
    EXPECT_THROW(Trunc(NaN), EInvalidOp);
    EXPECT_THROW(Round(1e300), EInvalidOp);
    EXPECT_THROW(Trunc(-1e300), EInvalidOp);
    // 2^63 is one more than the largest int64_t, which no double holds exactly, so a range check
    // must refuse this very value and not just those above it.
    EXPECT_THROW(Trunc(9223372036854775808.0), EInvalidOp);
    EXPECT_THROW(Round(Inf), EInvalidOp);
    // 3e9 is far inside the 64-bit range, so Floor has a narrower range than Trunc: that of 32
    // bits.
    EXPECT_THROW(Floor(3e9), EInvalidOp);
    EXPECT_THROW(Ceil(NaN), EInvalidOp);
    EXPECT_THROW(Floor(-Inf), EInvalidOp);
}

// A value beyond a bound, infinity included, gives that bound instead of raising. NaN lies on
// neither side, so the last argument is the answer for it. Halves inside the bounds still go to
// the even number, 2.5 to 2 and 3.5 to 4.
TEST(Rounding, ClampedForPixels) {
    EXPECT_EQ(TruncClamp(12.9, -100, 100, 0), 12);
    EXPECT_EQ(TruncClamp(-12.9, -100, 100, 0), -12);
    EXPECT_EQ(TruncClamp(1e300, -100, 100, 0), 100);
    EXPECT_EQ(TruncClamp(-1e300, -100, 100, 0), -100);
    EXPECT_EQ(TruncClamp(Inf, -100, 100, 0), 100);
    EXPECT_EQ(TruncClamp(NaN, -100, 100, -1), -1);
    EXPECT_EQ(RoundClamp(2.5, -100, 100, 0), 2);
    EXPECT_EQ(RoundClamp(3.5, -100, 100, 0), 4);
    EXPECT_EQ(RoundClamp(-Inf, -100, 100, 0), -100);
    EXPECT_EQ(RoundClamp(NaN, 0, 10, 7), 7);
}

TEST(Rounding, DoubleToTheNearestSingle) {
    const float largest = std::numeric_limits<float>::max();
    const double overflow = 0x1.ffffffp+127;  // midway between the largest Single and 2^128
    struct Case {
        double value;
        bool converts;
        float single;
    };
    // 3.4028235e38 is a little above the largest Single but nearer to it than to 2^128, so it
    // converts to it; nextafter gives the last double for which this holds. From the midway point
    // on a finite value is refused, though infinity itself converts. 1e-50 is too small for a
    // Single and becomes 0, which counts as converted.
    const Case cases[] = {
        {0.1, true, 0.1f},
        {-2.5, true, -2.5f},
        {largest, true, largest},
        {3.4028235e38, true, largest},
        {-3.4028235e38, true, -largest},
        {std::nextafter(overflow, 0.0), true, largest},
        {-std::nextafter(overflow, 0.0), true, -largest},
        {overflow, false, 0},
        {-overflow, false, 0},
        {3.5e38, false, 0},
        {1e300, false, 0},
        {1e-50, true, 0.0f},
        {Inf, true, std::numeric_limits<float>::infinity()},
        {-Inf, true, -std::numeric_limits<float>::infinity()},
    };
    for (const Case& c : cases) {
        float single = 0;
        EXPECT_EQ(TryDoubleToSingle(c.value, single), c.converts) << c.value;
        if (c.converts) {
            EXPECT_EQ(single, c.single) << c.value;
        }
    }
    float single = 0;
    // NaN equals nothing, itself included, so it cannot be a row of the table.
    EXPECT_TRUE(TryDoubleToSingle(NaN, single));
    EXPECT_TRUE(std::isnan(single));
}

TEST(Strings, Case) {
    // UpperCase and LowerCase change ASCII letters alone; the Ansi forms also change letters such
    // as é and ł, but leave ß, ı and µ as they are.
    EXPECT_EQ(UpperCase("abc xyz é"), "ABC XYZ é");
    EXPECT_EQ(LowerCase("ABC É"), "abc É");
    EXPECT_EQ(AnsiUpperCase("straße café ÿ ł ő ž ×÷ ı µ"), "STRAßE CAFÉ Ÿ Ł Ő Ž ×÷ ı µ");
    EXPECT_EQ(AnsiLowerCase("STRASSE CAFÉ Ÿ Ł Ő Ž ÀÞ"), "strasse café ÿ ł ő ž àþ");
    // Malformed bytes pass through untouched.
    EXPECT_EQ(AnsiUpperCase(std::string("a\xE9z\xC3")), std::string("A\xE9Z\xC3"));
}

TEST(Strings, Compare) {
    EXPECT_EQ(CompareText("abc", "ABC"), 0);
    EXPECT_LT(CompareText("abc", "abd"), 0);
    EXPECT_GT(CompareText("abcd", "ABC"), 0);
    EXPECT_LT(CompareText("a", "_"), 0);  // letters compare as upper case
    EXPECT_TRUE(SameText("Hello", "hELLO"));
    EXPECT_FALSE(SameText("Hello", "Hell"));
    EXPECT_FALSE(SameText("é", "É"));
    EXPECT_TRUE(AnsiSameText("Café", "CAFÉ"));
    EXPECT_LT(AnsiCompareText("cafe", "CAFÉ"), 0);
    EXPECT_LT(CompareStr("ABC", "abc"), 0);
    EXPECT_EQ(CompareStr("abc", "abc"), 0);
    // é is U+00E9 and z is U+007A, so the order follows the character numbers and not a
    // dictionary.
    EXPECT_GT(AnsiCompareStr("é", "z"), 0);
}

TEST(Strings, Utf8IsReadOneWayAndMalformedBytesEqualNoCharacter) {
    const struct {
        std::string Bytes;
        uint32_t First;  // the first character, or the byte of a malformed one
        bool Malformed;
    } cases[] = {
        {"A", 'A', false},
        {"\xC3\xA9", 0xE9, false},
        {"\xE0\xA0\x80", 0x800, false},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, false},
        {"\xF4\x90\x82\x80", 0xF4, true},  // above U+10FFFF
        {"\xC0\x80", 0xC0, true},            // overlong
        {"\xE0\x83\xBF", 0xE0, true},        // overlong U+00FF
        {"\xED\xA0\x80", 0xED, true},        // surrogate
        {"\xE2\x82", 0xE2, true},             // cut short
        {"\x80", 0x80, true},
    };
    for (const auto& c : cases) {
        size_t i = 0;
        const TUtf8Char ch = NextUtf8Char(c.Bytes, i);
        EXPECT_EQ(ch.CodePoint, c.First) << c.Bytes;
        EXPECT_EQ(ch.Malformed, c.Malformed) << c.Bytes;
        // The index moves past a whole character, but past just one byte of a malformed one, so
        // reading goes on at the very next byte. Each byte of a malformed row therefore counts as
        // a character: F4 90 82 80 counts as four.
        EXPECT_EQ(i, c.Malformed ? 1u : c.Bytes.size()) << c.Bytes;
        EXPECT_EQ(Utf8CharCount(c.Bytes), c.Malformed ? c.Bytes.size() : 1u) << c.Bytes;
    }
    // Different bytes never compare equal case-sensitively, and case-blind only where letters differ.
    for (const auto& a : cases) {
        for (const auto& b : cases) {
            EXPECT_EQ(AnsiCompareStr(a.Bytes, b.Bytes) == 0, a.Bytes == b.Bytes) << a.Bytes << " " << b.Bytes;
            // The case-blind answer is the same here because no two rows are the upper and lower
            // case of one letter.
            EXPECT_EQ(AnsiSameText(a.Bytes, b.Bytes), a.Bytes == b.Bytes) << a.Bytes << " " << b.Bytes;
        }
    }
    // Case changes leave malformed bytes alone, so positions found case-blind hold in the original.
    const std::string overlong = "\xE0\x83\xBF\xE0\x83\xBF" "ab";
    EXPECT_EQ(AnsiUpperCase(overlong), "\xE0\x83\xBF\xE0\x83\xBF" "AB");
    EXPECT_EQ(StringReplace(overlong, "B", "_", rfReplaceAll | rfIgnoreCase), "\xE0\x83\xBF\xE0\x83\xBF" "a_");
    // The malformed byte E9 becomes the character of the same number, U+00E9, written C3 A9; the é
    // that was already well formed stays.
    EXPECT_EQ(ValidUtf8("a\xE9\xC3\xA9"), "a\xC3\xA9\xC3\xA9");
    // The stray byte 80 counts as the second character, so it is kept and z is cut off.
    EXPECT_EQ(Format("%.2s", {std::string("\xC3\xA9\x80z")}), "\xC3\xA9\x80");
}

TEST(Strings, TrimReplacePosCopy) {
    EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a "), "  a");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(StringReplace("a_b_c", "_", " ", rfReplaceAll), "a b c");
    EXPECT_EQ(StringReplace("a_b_c", "_", " ", 0), "a b_c");
    EXPECT_EQ(StringReplace("Abc aBC", "bc", "X", rfReplaceAll | rfIgnoreCase), "AX aX");
    EXPECT_EQ(StringReplace("Été été", "ÉTÉ", "x", rfReplaceAll | rfIgnoreCase), "x x");
    // The search goes on after the inserted text, so each of the three letters is doubled once and
    // the call ends.
    EXPECT_EQ(StringReplace("aaa", "a", "aa", rfReplaceAll), "aaaaaa");
    // An empty pattern matches nowhere.
    EXPECT_EQ(StringReplace("abc", "", "x", rfReplaceAll), "abc");
    // Positions count from 1, which leaves 0 for "not found"; an empty pattern also gives 0.
    EXPECT_EQ(Pos("lo", "hello"), 4);
    EXPECT_EQ(Pos("x", "hello"), 0);
    EXPECT_EQ(Pos("", "hello"), 0);
    EXPECT_EQ(Copy("hello", 2, 3), "ell");
    // A start below 1 is taken as 1 without shortening the count, so two characters are still
    // copied.
    EXPECT_EQ(Copy("hello", 0, 2), "he");
    EXPECT_EQ(Copy("hello", 4, 100), "lo");
    EXPECT_EQ(Copy("hello", 6, 1), "");
    EXPECT_EQ(Copy("hello", 2, -1), "");
    EXPECT_EQ(StringOfChar('/', 3), "///");
    EXPECT_EQ(StringOfChar('/', -1), "");
}

// A case-blind replace compares the text's own characters: a case pair whose bytes differ (ÿ c3 bf,
// Ÿ c5 b8) matches, and a pattern byte never matches inside a character.
TEST(Strings, CaseBlindReplaceMatchesWholeCharacters) {
    // In C5 B8 C3 BF C3 BF the pattern C3 BF C5 B8 takes the first two characters, whatever their
    // case; the one left over is too short for a second match and stays behind the x.
    const struct {
        std::string Text, Pattern, Replacement, Result;
    } cases[] = {
        {"\xC3\xBF\x01\x11", "\xC5", "", "\xC3\xBF\x01\x11"},
        {"\xC3\xBF\x01\x11", "\xC5", "x", "\xC3\xBF\x01\x11"},
        {"\xC5\xB8", "\xC5", "x", "\xC5\xB8"},
        {"\xC3\xBF", "\xBF", "x", "\xC3\xBF"},
        {"a\xC5" "b\xC5", "\xC5", "-", "a-b-"},
        {"a\xC3\xBF" "b", "\xC5\xB8", "-", "a-b"},
        {"\xC5\xB8\xC3\xBF\xC3\xBF", "\xC3\xBF\xC5\xB8", "x", "x\xC3\xBF"},
        {"\xC3\xBF", "\xC3\xBF\xC3\xBF", "x", "\xC3\xBF"},
        {"A\xE2\x82\xAC" "a", "\xE2\x82" "A", "x", "A\xE2\x82\xAC" "a"},
        {"\xE2\x82" "a\xE2\x82\xAC", "\xE2\x82" "A", "x", "x\xE2\x82\xAC"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringReplace(c.Text, c.Pattern, c.Replacement, rfReplaceAll | rfIgnoreCase), c.Result)
            << c.Text << " / " << c.Pattern;
        // Replacing each match by the pattern itself may change nothing but case, so both sides
        // are equal once in upper case; a match that began or ended inside a character would break
        // this.
        EXPECT_EQ(AnsiUpperCase(StringReplace(c.Text, c.Pattern, c.Pattern, rfReplaceAll | rfIgnoreCase)),
                  AnsiUpperCase(c.Text))
            << c.Text << " / " << c.Pattern;
    }
    EXPECT_EQ(StringReplace("ÿ-ÿ", "Ÿ", "y", rfIgnoreCase), "y-ÿ");
}

TEST(Strings, Quoting) {
    EXPECT_EQ(QuotedStr("it's"), "'it''s'");
    EXPECT_EQ(AnsiQuotedStr("a\"b", '"'), "\"a\"\"b\"");
    std::string_view rest = "\"a\"\"b\",next";
    // The view is moved past the closing quote, and a doubled quote inside counts as one. Text
    // that does not start with the quote gives an empty string and leaves the view where it was.
    EXPECT_EQ(AnsiExtractQuotedStr(rest, '"'), "a\"b");
    EXPECT_EQ(rest, ",next");
    rest = "plain";
    EXPECT_EQ(AnsiExtractQuotedStr(rest, '"'), "");
    EXPECT_EQ(rest, "plain");
    EXPECT_EQ(AnsiDequotedStr("'it''s'", '\''), "it's");
    EXPECT_EQ(AnsiDequotedStr("plain", '\''), "plain");
    // Text after the closing quote leaves the whole string as it was, while a quote that is not
    // closed, as in the next case, is just dropped.
    EXPECT_EQ(AnsiDequotedStr("'a'b", '\''), "'a'b");
    EXPECT_EQ(AnsiDequotedStr("'open", '\''), "open");
    EXPECT_EQ(BoolToStr(true), "-1");
    EXPECT_EQ(BoolToStr(false), "0");
    EXPECT_EQ(BoolToStr(true, true), "True");
}

TEST(Locale, ProcessLocaleIsNeverChanged) {
    // Copied into a string at once, since a later setlocale may overwrite the text that the
    // pointer leads to.
    std::string before = std::setlocale(LC_ALL, nullptr);
    // The results do not matter here, just what the calls might do to the locale.
    FloatToStr(1.5);
    FormatFloat("#,##0.00", 1234.5);
    StrToFloat("1.5");
    Format("%f", {1.5});
    FormatDateTime("c", Now());
    EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), before);
}

// A global C++ locale with "," as decimal point, available everywhere.
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The byte 3, not the digit: groups of three, so a stream under this locale would write
    // 1234567 as 1.234.567.
    std::string do_grouping() const override { return "\3"; }
};

TEST(Locale, FormattingIgnoresTheGlobalCppLocale) {
    // The locale owns the facet and deletes it, so the test must not.
    std::locale saved = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    EXPECT_EQ(FloatToStr(1.5), "1.5");
    EXPECT_EQ(FormatFloat("0.00", 1234.5), "1234.50");
    EXPECT_EQ(Format("%.1f %d", {2.5, 1234}), "2.5 1234");
    EXPECT_EQ(StrToFloat("1.25"), 1.25);
    EXPECT_EQ(IntToStr(1234567), "1234567");
    std::locale::global(saved);
}

TEST(Locale, FormattingIgnoresTheGlobalLocales) {
    std::locale saved;
    try {
        // Throws when the machine lacks this locale; the test is then skipped before it has
        // changed anything.
        std::locale::global(std::locale("de_DE.UTF-8"));
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "no German locale on this machine";
    }
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(FloatToStr(1.5), "1.5");
    EXPECT_EQ(FormatFloat("0.00", 1234.5), "1234.50");
    EXPECT_EQ(Format("%.1f %e", {2.5, 1.0}), "2.5 1.00000000000000E+000");
    EXPECT_EQ(StrToFloat("1.25"), 1.25);
    // The value is below the smallest double and becomes 0 instead of an error.
    EXPECT_EQ(StrToFloat("1e-400"), 0.0);
    std::locale::global(saved);
    std::setlocale(LC_ALL, "C");
}

TEST(FlagScope, HoldsTheFlagSetWhileItLivesAndClearsItAlsoWhenAnExceptionLeaves) {
    bool flag = false;
    {
        // The scope needs a name: an unnamed one would end with its own statement and clear the
        // flag before the check.
        const TQvFlagScope busy(flag);
        EXPECT_TRUE(flag);
    }
    EXPECT_FALSE(flag);
    EXPECT_THROW(
        {
            const TQvFlagScope busy(flag);
            throw Exception("leaves");
        },
        Exception);
    EXPECT_FALSE(flag);
}

}  // namespace
