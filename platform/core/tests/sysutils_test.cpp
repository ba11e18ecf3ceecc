#include "platform/core/sysutils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <thread>

#include "platform/core/exception.h"

namespace {

const double Inf = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();

struct FloatCase {
    double value;
    const char* text;
};

TEST(FloatToStr, GeneralFormWith15Digits) {
    const FloatCase cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.0, "1"},
        {-1.5, "-1.5"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {100.0, "100"},
        {123.456, "123.456"},
        {0.0001, "0.0001"},
        {-0.0001, "-0.0001"},
        {0.00012345, "0.00012345"},
        {1e-5, "1E-5"},
        {1.5e-6, "1.5E-6"},
        {1e-7, "1E-7"},
        {-2.5e-10, "-2.5E-10"},
        {123456789012345.0, "123456789012345"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1E15"},
        {1.5e15, "1.5E15"},
        {9999999999999999.0, "1E16"},
        {999999999999999.9, "1E15"},
        {123456789012345678.0, "1.23456789012346E17"},
        {1.23456789012345e300, "1.23456789012345E300"},
        {5e-324, "4.94065645841247E-324"},
        {1.7976931348623157e308, "1.7976931348623157E308"},
        {-1.7976931348623157e308, "-1.7976931348623157E308"},
        {1.7976931348623155e308, "1.7976931348623155E308"},
        {1.7976931348623151e308, "1.7976931348623151E308"},
        {1.797693134862315e308, "1.79769313486231E308"},
        {1.5e308, "1.5E308"},
        {0.123456789012345678, "0.123456789012346"},
        {1.0000000000000002, "1"},
        {12345.678901234567, "12345.6789012346"},
        {Inf, "INF"},
        {-Inf, "-INF"},
        {NaN, "NAN"},
    };
    for (const FloatCase& c : cases) EXPECT_EQ(FloatToStr(c.value), c.text) << c.text;
}

TEST(FloatToStr, UsesTheDecimalSeparatorOfFormatSettings) {
    TFormatSettingsGuard guard(',');
    EXPECT_EQ(FloatToStr(1.25), "1,25");
    EXPECT_EQ(FloatToStr(1.5e-6), "1,5E-6");
    EXPECT_EQ(FloatToStr(1.25, InvariantFormatSettings()), "1.25");
}

TEST(FormatSettingsGuard, RestoresTheSettings) {
    {
        TFormatSettingsGuard guard(',');
        FormatSettings.ThousandSeparator = '.';
        EXPECT_EQ(FormatSettings.DecimalSeparator, ',');
    }
    EXPECT_EQ(FormatSettings.DecimalSeparator, '.');
    EXPECT_EQ(FormatSettings.ThousandSeparator, ',');
}

struct FloatFCase {
    double value;
    TFloatFormat format;
    int precision;
    int digits;
    const char* text;
};

TEST(FloatToStrF, AllFormats) {
    const FloatFCase cases[] = {
        {1234.5, ffGeneral, 15, 0, "1234.5"},
        {1234.5, ffGeneral, 3, 0, "1.23E3"},
        {1e-9, ffGeneral, 15, 2, "1E-09"},
        {1234.5, ffExponent, 4, 2, "1.235E+03"},
        {1.0, ffExponent, 4, 0, "1.000E+0"},
        {-0.00012, ffExponent, 3, 3, "-1.20E-004"},
        {0.0, ffExponent, 3, 2, "0.00E+00"},
        {1234.5, ffFixed, 15, 2, "1234.50"},
        {0.125, ffFixed, 15, 2, "0.13"},
        {-0.125, ffFixed, 15, 2, "-0.13"},
        {1.005, ffFixed, 15, 2, "1.00"},
        {2.5, ffFixed, 15, 0, "3"},
        {-0.001, ffFixed, 15, 2, "0.00"},
        {1.0 / 3.0, ffFixed, 5, 8, "0.33333000"},
        {0.5, ffFixed, 15, 0, "1"},
        {1234567.891, ffNumber, 15, 2, "1,234,567.89"},
        {-999.999, ffNumber, 15, 2, "-1,000.00"},
        {123.0, ffNumber, 15, 0, "123"},
        {1234.5, ffCurrency, 15, 2, "$1,234.50"},
        {-1234.5, ffCurrency, 15, 2, "($1,234.50)"},
        {1e20, ffFixed, 15, 2, "1E20"},
        {Inf, ffFixed, 15, 2, "INF"},
    };
    for (const FloatFCase& c : cases)
        EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits), c.text) << c.text;
}

struct PictureCase {
    const char* format;
    double value;
    const char* text;
};

TEST(FormatFloat, Pictures) {
    const PictureCase cases[] = {
        // The classic table: 1234, -1234, 0.5 and 0 through each picture.
        {"", 1234, "1234"},
        {"", -1234, "-1234"},
        {"", 0.5, "0.5"},
        {"", 0, "0"},
        {"0", 1234, "1234"},
        {"0", -1234, "-1234"},
        {"0", 0.5, "1"},
        {"0", 0, "0"},
        {"0.00", 1234, "1234.00"},
        {"0.00", -1234, "-1234.00"},
        {"0.00", 0.5, "0.50"},
        {"0.00", 0, "0.00"},
        {"#.##", 1234, "1234"},
        {"#.##", -1234, "-1234"},
        {"#.##", 0.5, ".5"},
        {"#.##", 0, ""},
        {"#,##0.00", 1234, "1,234.00"},
        {"#,##0.00", -1234, "-1,234.00"},
        {"#,##0.00", 0.5, "0.50"},
        {"#,##0.00", 0, "0.00"},
        {"#,##0.00;(#,##0.00)", 1234, "1,234.00"},
        {"#,##0.00;(#,##0.00)", -1234, "(1,234.00)"},
        {"#,##0.00;(#,##0.00)", 0.5, "0.50"},
        {"#,##0.00;(#,##0.00)", 0, "0.00"},
        {"#,##0.00;;Zero", 1234, "1,234.00"},
        {"#,##0.00;;Zero", -1234, "-1,234.00"},
        {"#,##0.00;;Zero", 0.5, "0.50"},
        {"#,##0.00;;Zero", 0, "Zero"},
        {"0.000E+00", 1234, "1.234E+03"},
        {"0.000E+00", -1234, "-1.234E+03"},
        {"0.000E+00", 0.5, "5.000E-01"},
        {"0.000E+00", 0, "0.000E+00"},
        {"#.###E-0", 1234, "1.234E3"},
        {"#.###E-0", -1234, "-1.234E3"},
        {"#.###E-0", 0.5, "5E-1"},
        {"#.###E-0", 0, "0E0"},
        // Rounding: halves away from zero on the decimal digits of the value.
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0", 1.5, "2"},
        {"0.0", 0.25, "0.3"},
        {"0.00", 1.005, "1.00"},
        {"0.00", 1.015, "1.01"},
        {"0.000", 2.0005, "2.001"},
        {"0", 0.49999999999999994, "0"},
        // Rounded to zero: no minus sign; the zero section when there is one.
        {"0.00", -0.001, "0.00"},
        {"0.0;(0.0)", -0.01, "0.0"},
        {"0.0;(0.0);'nil'", -0.01, "nil"},
        {"0.0", -0.0, "0.0"},
        {"0.0;-0.0;'zero'", -0.0, "zero"},
        // Empty negative section: the positive one with a minus sign.
        {"0.0;;", -2, "-2.0"},
        {"0;(0);z;ignored", 0, "z"},
        {"0;'a;b'0", -5, "a;b5"},
        // Thousands, literals and quoted text.
        {"#,##0", 1234567, "1,234,567"},
        {"#,##0", 999, "999"},
        {"#,###", 1000, "1,000"},
        {"0000", 12, "0012"},
        {"00-00", 1234, "12-34"},
        {"0 'kg'", 12, "12 kg"},
        {"\"<\"0.0\">\"", 1.25, "<1.3>"},
        {"'#0.0' 0", 5, "#0.0 5"},
        {"0.#", 12.04, "12"},
        {"0.0#", 12.045, "12.04"},
        {"0.0#", 12.125, "12.13"},
        {"#", 0.4, ""},
        {".00", 12.5, "12.50"},
        {"00.00", 123.456, "123.46"},
        // Exponent pictures of the axis and gauge labels.
        {"#.##E-00", 123456, "1.23E05"},
        {"#.##E-00", 0.000123, "1.23E-04"},
        {"#.##E-00", -250000, "-2.5E05"},
        {"0.00E-00", 1e-5, "1.00E-05"},
        {"0.00E-00", 9.999e5, "1.00E06"},
        {"0.00e+0", 42, "4.20e+1"},
        {" 0.000;-0.000", -3.14159, "-3.142"},
        {" 0.000;-0.000", 3.14159, " 3.142"},
        {"0", 1e20, "1E20"},
        {"0", 999999999999999999.0, "1E18"},
        {"0.00E+00", 1e20, "1.00E+20"},
        {"#.##E-00", -2.5e300, "-2.5E300"},
        {"abc", 12, "abc"},
        {"0.00 '%'", 12.5, "12.50 %"},
        {"0", 123456789012345678.0, "123456789012346000"},
        {"0.00", NaN, "NAN"},
        {"0.00", -Inf, "-INF"},
    };
    for (const PictureCase& c : cases)
        EXPECT_EQ(FormatFloat(c.format, c.value), c.text) << "'" << c.format << "' " << c.value;
}

TEST(FormatFloat, UsesTheSeparatorsOfFormatSettings) {
    TFormatSettingsGuard guard(',');
    FormatSettings.ThousandSeparator = '.';
    EXPECT_EQ(FormatFloat("#,##0.00", 1234567.891), "1.234.567,89");
    EXPECT_EQ(FormatFloat("0.00", 1.5, InvariantFormatSettings()), "1.50");
}

struct ParseFloatCase {
    const char* text;
    bool ok;
    double value;
};

TEST(StrToFloat, AcceptsDelphiNumberTexts) {
    const ParseFloatCase cases[] = {
        {"0", true, 0},
        {"1.5", true, 1.5},
        {"  -1.5  ", true, -1.5},
        {"+2", true, 2},
        {".5", true, 0.5},
        {"5.", true, 5},
        {"1e3", true, 1000},
        {"1.5E-6", true, 1.5e-6},
        {"-2.5e+10", true, -2.5e10},
        {"0.1", true, 0.1},
        {"1E-400", true, 0},
        {"INF", true, Inf},
        {"-inf", true, -Inf},
        {"", false, 0},
        {"   ", false, 0},
        {"-", false, 0},
        {".", false, 0},
        {"1e", false, 0},
        {"1e+", false, 0},
        {"1,5", false, 0},
        {"1.5.", false, 0},
        {"1 000", false, 0},
        {"0x10", false, 0},
        {"1e400", false, 0},
        {"\t1", false, 0},
        {"abc", false, 0},
    };
    for (const ParseFloatCase& c : cases) {
        double v = -99;
        EXPECT_EQ(TryStrToFloat(c.text, v), c.ok) << "'" << c.text << "'";
        if (c.ok) {
            EXPECT_EQ(v, c.value) << "'" << c.text << "'";
        }
    }
    double v = 0;
    EXPECT_TRUE(TryStrToFloat("NAN", v));
    EXPECT_TRUE(std::isnan(v));
}

TEST(StrToFloat, UsesTheDecimalSeparatorOfFormatSettings) {
    TFormatSettingsGuard guard(',');
    EXPECT_EQ(StrToFloat("1,25"), 1.25);
    EXPECT_EQ(StrToFloat("-3,5E2"), -350.0);
    EXPECT_THROW(StrToFloat("1.25"), EConvertError);
    EXPECT_EQ(StrToFloat("1.25", InvariantFormatSettings()), 1.25);
    EXPECT_EQ(StrToFloatDef("x", 7.5), 7.5);
}

TEST(StrToFloat, RaisesWithTheText) {
    try {
        StrToFloat("1x");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'1x' is not a valid floating point value");
    }
}

TEST(FloatToStr, ReadsBackAtTheEdgeOfTheRange) {
    const double largest = std::numeric_limits<double>::max();
    const double values[] = {largest, -largest, std::nextafter(largest, 0.0), std::nextafter(-largest, 0.0),
                             std::nextafter(std::nextafter(largest, 0.0), 0.0), 1e308,
                             std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min()};
    for (double v : values) {
        double back = 0;
        ASSERT_TRUE(TryStrToFloat(FloatToStr(v), back)) << FloatToStr(v);
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-14) << FloatToStr(v);
    }
    TFormatSettingsGuard guard(',');
    EXPECT_EQ(FloatToStr(largest), "1,7976931348623157E308");
}

TEST(StrToFloat, RoundTripsTheGeneralForm) {
    const double values[] = {0.1, 1.0 / 3.0, 1e-5, 123456.789, -2.5e-300, 1e15};
    for (double v : values) {
        double back = StrToFloat(FloatToStr(v));
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-14) << v;
    }
}

struct ParseIntCase {
    const char* text;
    bool ok;
    int value;
};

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
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'12a' is not a valid integer value");
    }
}

TEST(StrToInt64, FullRange) {
    EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
    EXPECT_EQ(StrToInt64("$FFFFFFFF"), 4294967295);
    EXPECT_EQ(StrToInt64("123456789012"), 123456789012);
    EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
    EXPECT_THROW(StrToInt64("$10000000000000000"), EConvertError);
    EXPECT_EQ(StrToInt64Def("", -3), -3);
}

TEST(IntToStr, DecimalAndHex) {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(IntToStr(int64_t{1} << 40), "1099511627776");
    EXPECT_EQ(IntToStr(4000000000u), "4000000000");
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
    EXPECT_EQ(Format("%.4d", {-7}), "-0007");
    EXPECT_EQ(Format("%u", {-1}), "4294967295");
    EXPECT_EQ(Format("%u", {int64_t{-1}}), "18446744073709551615");
    EXPECT_EQ(Format("%x", {255}), "FF");
    EXPECT_EQ(Format("%.4x", {255}), "00FF");
    EXPECT_EQ(Format("%x", {-1}), "FFFFFFFF");
    EXPECT_EQ(Format("%s [%s]", {"Micro", "µ"}), "Micro [µ]");
    EXPECT_EQ(Format("%s", {std::string("text")}), "text");
    EXPECT_EQ(Format("%.2s", {"abc"}), "ab");
    EXPECT_EQ(Format("%.2s|%.0s", {"éüx", "x"}), "éü|");
    EXPECT_EQ(Format("%-6s|%6s", {"ab", "cd"}), "ab    |    cd");
    EXPECT_EQ(Format("%s", {'c'}), "c");
    EXPECT_EQ(Format("%f", {1.0}), "1.00");
    EXPECT_EQ(Format("%.3f", {2.0005}), "2.001");
    EXPECT_EQ(Format("%.0f", {0.5}), "1");
    EXPECT_EQ(Format("%8.2f|", {-3.14159}), "   -3.14|");
    EXPECT_EQ(Format("%e", {1.0}), "1.00000000000000E+000");
    EXPECT_EQ(Format("%.3e", {12345.0}), "1.23E+004");
    EXPECT_EQ(Format("%g", {0.1}), "0.1");
    EXPECT_EQ(Format("%g", {1e20}), "1E20");
    EXPECT_EQ(Format("%.3g", {1234.5}), "1.23E3");
    EXPECT_EQ(Format("%n", {1234567.891}), "1,234,567.89");
    EXPECT_EQ(Format("%m", {-5.0}), "($5.00)");
    EXPECT_EQ(Format("%f", {NaN}), "NAN");
    EXPECT_EQ(Format("100%%", {}), "100%");
    EXPECT_EQ(Format("%1:s %0:s %s", {"a", "b", "c"}), "b a b");
    EXPECT_EQ(Format("%*d|%-*d|", {4, 7, 3, 8}), "   7|8  |");
    EXPECT_EQ(Format("%.*f", {1, 2.25}), "2.3");
    EXPECT_EQ(Format("%D %S", {3, "x"}), "3 x");
    EXPECT_EQ(Format("TimerThread: WaitResult = %d?", {258}), "TimerThread: WaitResult = 258?");
    EXPECT_EQ(Format("%d.%d.%d.%d", {1, 2, 3, 4}), "1.2.3.4");
    int x = 0;
    EXPECT_EQ(Format("%p", {static_cast<const void*>(&x)}).size(), 16u);
}

TEST(Format, RefusesBadSpecifiersAndArguments) {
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
    EXPECT_EQ(Format("%.2f", {1.5}, InvariantFormatSettings()), "1.50");
}

TEST(Rounding, RoundHalvesToEven) {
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
    EXPECT_EQ(Trunc(-9223372036854775808.0), INT64_MIN);
}

TEST(Rounding, NaNAndOutOfRangeRaise) {
    EXPECT_THROW(Round(NaN), EInvalidOp);
    EXPECT_THROW(Trunc(NaN), EInvalidOp);
    EXPECT_THROW(Round(1e300), EInvalidOp);
    EXPECT_THROW(Trunc(-1e300), EInvalidOp);
    EXPECT_THROW(Trunc(9223372036854775808.0), EInvalidOp);
    EXPECT_THROW(Round(Inf), EInvalidOp);
    EXPECT_THROW(Floor(3e9), EInvalidOp);
    EXPECT_THROW(Ceil(NaN), EInvalidOp);
    EXPECT_THROW(Floor(-Inf), EInvalidOp);
}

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
    EXPECT_TRUE(TryDoubleToSingle(NaN, single));
    EXPECT_TRUE(std::isnan(single));
}

TEST(DateTime, EncodeDecode) {
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(1970, 1, 1), 25569.0);
    EXPECT_EQ(EncodeDate(2000, 2, 29), 36585.0);
    EXPECT_EQ(EncodeDate(1, 1, 1), -693593.0);
    EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465.0);
    EXPECT_THROW(EncodeDate(2001, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(2000, 13, 1), EConvertError);
    EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
    EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    EXPECT_DOUBLE_EQ(EncodeTime(6, 30, 15, 500), (6 * 3600 + 30 * 60 + 15.5) / 86400);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);

    uint16_t y, m, d, h, n, s, z;
    TDateTime t = EncodeDate(2024, 3, 15) + EncodeTime(23, 59, 59, 999);
    DecodeDate(t, y, m, d);
    DecodeTime(t, h, n, s, z);
    EXPECT_EQ((std::vector<int>{y, m, d, h, n, s, z}), (std::vector<int>{2024, 3, 15, 23, 59, 59, 999}));
    // Before 1899-12-30 the time still counts forward from midnight.
    DecodeDate(-1.25, y, m, d);
    DecodeTime(-1.25, h, n, s, z);
    EXPECT_EQ((std::vector<int>{y, m, d, h, n}), (std::vector<int>{1899, 12, 29, 6, 0}));
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 15)), 6);  // a Friday
    EXPECT_EQ(DayOfWeek(0), 7);                        // a Saturday
    DecodeDate(-693593.5, y, m, d);
    DecodeTime(-693593.5, h, n, s, z);
    EXPECT_EQ((std::vector<int>{y, m, d, h}), (std::vector<int>{1, 1, 1, 12}));
    EXPECT_THROW(DecodeDate(-693594.0, y, m, d), EConvertError);
    EXPECT_THROW(DecodeDate(2958466.0, y, m, d), EConvertError);
    EXPECT_THROW(DecodeDate(NaN, y, m, d), EConvertError);
    EXPECT_THROW(DecodeDate(1e300, y, m, d), EConvertError);
}

TEST(DateTime, NowDateTime) {
    TDateTime now = Now();
    EXPECT_GT(now, EncodeDate(2020, 1, 1));
    EXPECT_EQ(Date(), std::trunc(Date()));
    EXPECT_GE(Time(), 0.0);
    EXPECT_LT(Time(), 1.0);
}

TEST(DateTime, CurrentFileTimeCountsFrom1601InTenthsOfMicroseconds) {
    // 2020-01-01 00:00 UTC as a file time.
    const int64_t y2020 = 132223104000000000;
    const int64_t before = CurrentFileTime();
    EXPECT_GT(before, y2020);
    EXPECT_LT(before, y2020 + 100LL * 365 * 86400 * 10000000);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_GE(CurrentFileTime() - before, 20000);
}

TEST(FormatDateTime, Letters) {
    TDateTime t = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);
    const struct {
        const char* format;
        const char* text;
    } cases[] = {
        {"d/m/yy", "5/3/24"},
        {"dd/mm/yyyy", "05/03/2024"},
        {"ddd dddd", "Tue Tuesday"},
        {"mmm mmmm", "Mar March"},
        {"yyyy_mm_dd_hh_nn_ss", "2024_03_05_14_07_09"},
        {"hh:nn:ss", "14:07:09"},
        {"h:n:s", "14:7:9"},
        {"hh:mm", "14:07"},
        {"z zzz", "45 045"},
        {"h am/pm", "2 pm"},
        {"hh AM/PM", "02 PM"},
        {"h a/p", "2 p"},
        {"h ampm", "2 PM"},
        {"c", "05/03/2024 14:07:09"},
        {"", "05/03/2024 14:07:09"},
        {"ddddd", "05/03/2024"},
        {"dddddd", "Tuesday, 5 March 2024"},
        {"t", "14:07"},
        {"tt", "14:07:09"},
        {"'day' d \"of\" mmmm", "day 5 of March"},
        {"yyyy-mm-dd", "2024-03-05"},
        {"HH:NN", "14:07"},
        {"mmmmm yyyyy", "March 2024"},
        {"hh:nn a", "14:07 a"},
        {"h 'a' am/pm", "2 a pm"},
        {"h:nn h:nn am/pm", "14:07 2:07 pm"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.format, t), c.text) << c.format;
    EXPECT_EQ(FormatDateTime("c", EncodeDate(2024, 3, 5)), "05/03/2024");
    EXPECT_EQ(FormatDateTime("h:nn am/pm", EncodeTime(0, 5, 0, 0)), "12:05 am");
    EXPECT_EQ(FormatDateTime("h:nn am/pm", EncodeTime(12, 5, 0, 0)), "12:05 pm");
    EXPECT_EQ(FormatDateTime("hh:nn:ss", EncodeTime(10, 20, 30, 999) + 0.4 / 86400000), "10:20:30");
}

TEST(FormatDateTime, Separators) {
    TFormatSettingsGuard guard;
    FormatSettings.DateSeparator = '.';
    FormatSettings.TimeSeparator = '-';
    TDateTime t = EncodeDate(2024, 12, 31) + EncodeTime(23, 5, 0, 0);
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", t), "31.12.2024 23-05");
}

TEST(StrToDateTime, WithTheFormatSettings) {
    TFormatSettingsGuard guard;
    FormatSettings.DateSeparator = '-';
    FormatSettings.TimeSeparator = '-';
    FormatSettings.ShortDateFormat = "dd-MM-yy";
    TDateTime t = StrToDateTime("15-12-2026 10-20-30");
    EXPECT_EQ(FormatDateTime("yyyy mm dd hh nn ss", t), "2026 12 15 10 20 30");
    TDateTime epoch = StrToDateTime("01-01-1970  00-00-00");
    EXPECT_EQ(epoch, 25569.0);
    EXPECT_EQ(Round((t - epoch) * 3600 * 24), 1797330030);
    TDateTime v = 0;
    EXPECT_FALSE(TryStrToDateTime("15-12_2026 10-20-30", v));
    EXPECT_FALSE(TryStrToDateTime("32-12-2026", v));
    EXPECT_FALSE(TryStrToDateTime("15-12-2026 25-00-00", v));
    EXPECT_FALSE(TryStrToDateTime("15-12-2026 10-20-30 x", v));
    EXPECT_FALSE(TryStrToDateTime("", v));
}

TEST(StrToDateTime, OrdersAndTimes) {
    TFormatSettingsGuard guard;
    TDateTime v = 0;
    FormatSettings.ShortDateFormat = "m/d/yyyy";
    ASSERT_TRUE(TryStrToDateTime("3/5/2024 2:07 PM", v));
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", v), "2024-03-05 14:07");
    FormatSettings.ShortDateFormat = "yyyy/mm/dd";
    ASSERT_TRUE(TryStrToDateTime("2024/03/05 12:00:01.250", v));
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", v), "2024-03-05 12:00:01.250");
    ASSERT_TRUE(TryStrToDateTime("10:30", v));
    EXPECT_DOUBLE_EQ(v, EncodeTime(10, 30, 0, 0));
    FormatSettings.ShortDateFormat = "dd/mm/yy";
    ASSERT_TRUE(TryStrToDateTime("05/03/24", v));
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", v), "2024-03-05");
    EXPECT_THROW(StrToDateTime("garbage"), EConvertError);
}

TEST(Strings, Case) {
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
        EXPECT_EQ(i, c.Malformed ? 1u : c.Bytes.size()) << c.Bytes;
        EXPECT_EQ(Utf8CharCount(c.Bytes), c.Malformed ? c.Bytes.size() : 1u) << c.Bytes;
    }
    // Different bytes never compare equal case-sensitively, and case-blind only where letters differ.
    for (const auto& a : cases) {
        for (const auto& b : cases) {
            EXPECT_EQ(AnsiCompareStr(a.Bytes, b.Bytes) == 0, a.Bytes == b.Bytes) << a.Bytes << " " << b.Bytes;
            EXPECT_EQ(AnsiSameText(a.Bytes, b.Bytes), a.Bytes == b.Bytes) << a.Bytes << " " << b.Bytes;
        }
    }
    // Case changes leave malformed bytes alone, so positions found case-blind hold in the original.
    const std::string overlong = "\xE0\x83\xBF\xE0\x83\xBF" "ab";
    EXPECT_EQ(AnsiUpperCase(overlong), "\xE0\x83\xBF\xE0\x83\xBF" "AB");
    EXPECT_EQ(StringReplace(overlong, "B", "_", rfReplaceAll | rfIgnoreCase), "\xE0\x83\xBF\xE0\x83\xBF" "a_");
    EXPECT_EQ(ValidUtf8("a\xE9\xC3\xA9"), "a\xC3\xA9\xC3\xA9");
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
    EXPECT_EQ(StringReplace("aaa", "a", "aa", rfReplaceAll), "aaaaaa");
    EXPECT_EQ(StringReplace("abc", "", "x", rfReplaceAll), "abc");
    EXPECT_EQ(Pos("lo", "hello"), 4);
    EXPECT_EQ(Pos("x", "hello"), 0);
    EXPECT_EQ(Pos("", "hello"), 0);
    EXPECT_EQ(Copy("hello", 2, 3), "ell");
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
    EXPECT_EQ(AnsiExtractQuotedStr(rest, '"'), "a\"b");
    EXPECT_EQ(rest, ",next");
    rest = "plain";
    EXPECT_EQ(AnsiExtractQuotedStr(rest, '"'), "");
    EXPECT_EQ(rest, "plain");
    EXPECT_EQ(AnsiDequotedStr("'it''s'", '\''), "it's");
    EXPECT_EQ(AnsiDequotedStr("plain", '\''), "plain");
    EXPECT_EQ(AnsiDequotedStr("'a'b", '\''), "'a'b");
    EXPECT_EQ(AnsiDequotedStr("'open", '\''), "open");
    EXPECT_EQ(BoolToStr(true), "-1");
    EXPECT_EQ(BoolToStr(false), "0");
    EXPECT_EQ(BoolToStr(true, true), "True");
}

TEST(Locale, ProcessLocaleIsNeverChanged) {
    std::string before = std::setlocale(LC_ALL, nullptr);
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
    std::string do_grouping() const override { return "\3"; }
};

TEST(Locale, FormattingIgnoresTheGlobalCppLocale) {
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
        std::locale::global(std::locale("de_DE.UTF-8"));
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "no German locale on this machine";
    }
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(FloatToStr(1.5), "1.5");
    EXPECT_EQ(FormatFloat("0.00", 1234.5), "1234.50");
    EXPECT_EQ(Format("%.1f %e", {2.5, 1.0}), "2.5 1.00000000000000E+000");
    EXPECT_EQ(StrToFloat("1.25"), 1.25);
    EXPECT_EQ(StrToFloat("1e-400"), 0.0);
    std::locale::global(saved);
    std::setlocale(LC_ALL, "C");
}

TEST(FlagScope, HoldsTheFlagSetWhileItLivesAndClearsItAlsoWhenAnExceptionLeaves) {
    bool flag = false;
    {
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
