/*
 * Pins down the exact texts that FloatToStr, FloatToStrF and FormatFloat produce, and which texts
 * TryStrToFloat, StrToFloat and StrToFloatDef take as numbers. The larger tests walk tables of
 * cases and name the failing row in the message. FormatSettings is shared by the whole program, so
 * a test that changes a separator holds a TFormatSettingsGuard, and the others rely on the point
 * and comma being in place. The last two tests join both directions: a double is written, read
 * back and compared within the loss that 15 digits bring.
 */
#include "platform/core/floattext.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/exception.h"
#include "platform/core/tests/specialvalues.h"

namespace {

struct FloatCase {
    double value;
    const char* text;
};

// Rounding to 15 significant digits and dropping trailing zeros turns 0.1 + 0.2 into 0.3 and
// 1.0000000000000002 into 1. The notation is chosen after rounding: 999999999999999 stays plain,
// but 999999999999999.9 rounds up to 1E15. At the small end 0.0001 is still plain and 1e-5 takes
// an exponent, written without plus sign or padding.
TEST(FloatToStr, GeneralFormWith15Digits) {
    // The rows near 1.79E308 guard the top of the range. Fifteen digits would round
    // 1.7976931348623157e308 up to 1.79769313486232E308, more than a double can hold, so 17 digits
    // are expected there. 1.797693134862315e308 rounds down instead and keeps the short form.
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
    // Settings passed as an argument win over the global ones, so the comma set by the guard has
    // no effect here.
    EXPECT_EQ(FloatToStr(1.25, InvariantFormatSettings()), "1.25");
}

struct FloatFCase {
    double value;
    TFloatFormat format;
    // For ffFixed this limits the significant digits, not the decimals: 1/3 with precision 5 and 8
    // digits gives 0.33333000, the rest filled with zeros.
    int precision;
    // The meaning depends on the format: decimals for ffFixed, ffNumber and ffCurrency, but the
    // least number of exponent digits for ffGeneral and ffExponent, so 1e-9 with 2 gives 1E-09.
    int digits;
    const char* text;
};

TEST(FloatToStrF, AllFormats) {
    // A value with more integer digits than the precision falls back to an exponent: 1234.5 with
    // precision 3 gives 1.23E3, and 1e20 as ffFixed gives 1E20. Halves go away from zero, but on
    // the value the double really holds: 0.125 gives 0.13, while 1.005 is stored slightly below
    // the tie and gives 1.00.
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

// A picture has up to three sections split by semicolons, for positive, negative and zero values.
// A negative section supplies its own sign, so -1234 through (#,##0.00) shows no minus. The
// section is settled after rounding: -0.01 through 0.0;(0.0);'nil' is rounded to zero and gives
// nil.
TEST(FormatFloat, Pictures) {
    // Rounding can also carry into the exponent: 9.999e5 through 0.00E-00 becomes 1.00E06. Plain
    // pictures show at most 15 significant digits and fill up with zeros, as in
    // 123456789012346000, and from 1E18 on the rows expect the general form instead.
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
    // The picture is quoted in the message because a leading blank, as in the one for 3.14159, is
    // part of it.
    for (const PictureCase& c : cases)
        EXPECT_EQ(FormatFloat(c.format, c.value), c.text) << "'" << c.format << "' " << c.value;
}

TEST(FormatFloat, UsesTheSeparatorsOfFormatSettings) {
    TFormatSettingsGuard guard(',');
    // The guard was made first, so this change is undone with it at the end of the test.
    FormatSettings.ThousandSeparator = '.';
    EXPECT_EQ(FormatFloat("#,##0.00", 1234567.891), "1.234.567,89");
    EXPECT_EQ(FormatFloat("0.00", 1.5, InvariantFormatSettings()), "1.50");
}

struct ParseFloatCase {
    const char* text;
    // When false, the value column is not compared.
    bool ok;
    double value;
};

TEST(StrToFloat, AcceptsDelphiNumberTexts) {
    // Blanks around the number are skipped, but a tab or an inner blank is refused. The two ends
    // of the range differ: 1E-400 is too small and reads as 0, whereas 1e400 is too large and
    // fails.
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
        // No row expects -99, so a call that reports success without storing a number is caught.
        double v = -99;
        EXPECT_EQ(TryStrToFloat(c.text, v), c.ok) << "'" << c.text << "'";
        if (c.ok) {
            EXPECT_EQ(v, c.value) << "'" << c.text << "'";
        }
    }
    // NaN stands outside the table because it compares unequal even to itself, which EXPECT_EQ
    // would report as a failure.
    double v = 0;
    EXPECT_TRUE(TryStrToFloat("NAN", v));
    EXPECT_TRUE(std::isnan(v));
}

TEST(StrToFloat, UsesTheDecimalSeparatorOfFormatSettings) {
    TFormatSettingsGuard guard(',');
    EXPECT_EQ(StrToFloat("1,25"), 1.25);
    EXPECT_EQ(StrToFloat("-3,5E2"), -350.0);
    // The point is not a second choice: while the comma is the decimal separator, a text with a
    // point raises.
    EXPECT_THROW(StrToFloat("1.25"), EConvertError);
    EXPECT_EQ(StrToFloat("1.25", InvariantFormatSettings()), 1.25);
    EXPECT_EQ(StrToFloatDef("x", 7.5), 7.5);
}

TEST(StrToFloat, RaisesWithTheText) {
    try {
        StrToFloat("1x");
        // Reached only when nothing was thrown; without it a missing exception would pass
        // unnoticed.
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'1x' is not a valid floating point value");
    }
}

TEST(FloatToStr, ReadsBackAtTheEdgeOfTheRange) {
    const double largest = std::numeric_limits<double>::max();
    // The nextafter values are the direct neighbours of the largest double, where rounding to 15
    // digits could step out of range.
    const double values[] = {largest, -largest, std::nextafter(largest, 0.0), std::nextafter(-largest, 0.0),
                             std::nextafter(std::nextafter(largest, 0.0), 0.0), 1e308,
                             std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min()};
    for (double v : values) {
        double back = 0;
        ASSERT_TRUE(TryStrToFloat(FloatToStr(v), back)) << FloatToStr(v);
        // Fifteen digits are off by at most 5e-15 of the value, so 1e-14 leaves room. For
        // denorm_min the tolerance itself underflows to 0, so that value must come back exactly.
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-14) << FloatToStr(v);
    }
    TFormatSettingsGuard guard(',');
    EXPECT_EQ(FloatToStr(largest), "1,7976931348623157E308");
}

TEST(StrToFloat, RoundTripsTheGeneralForm) {
    const double values[] = {0.1, 1.0 / 3.0, 1e-5, 123456.789, -2.5e-300, 1e15};
    for (double v : values) {
        double back = StrToFloat(FloatToStr(v));
        // The tolerance scales with the value, since one fixed bound could not suit both
        // 123456.789 and -2.5e-300.
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-14) << v;
    }
}

}  // namespace
