/*
 * Converts doubles to text and back. On the way out, FloatToDecimal turns a value into rounded
 * decimal digits and an exponent, and the later steps only lay those digits out, so the carry, the
 * sign of zero and the choice between plain and scientific form follow the rounded number. Number
 * pictures are split into sections and scanned first, because the layout pass needs the
 * placeholder totals before it writes its first digit. On the way in, the text is rewritten into
 * the one form std::from_chars takes, then converted. NAN and infinities bypass the digit code in
 * both directions.
 */
#include "platform/core/floattext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/core/exception.h"
#include "platform/core/picturetext.h"
#include "platform/core/sysutils.h"

namespace {

using picturetext::IsDigit;
using picturetext::QuotedText;
using picturetext::SkipQuoted;

constexpr int MaxDigits = FloatTextMaxDigits;

// value = 0.D1D2D3... x 10^Exponent; Digits holds no trailing zeros and is empty for zero.
struct TDecimal {
    // Copied from the sign bit, so it stays true for -0.0 and for a negative value that rounds to
    // nothing. Code that writes a minus sign from it has to rule out IsZero first.
    bool Negative = false;
    int Exponent = 0;
    std::string Digits;
    // True for a value that was rounded away as well as for a real zero. In both cases Exponent is
    // left at 0.
    bool IsZero() const { return Digits.empty(); }
};

// Correctly rounded 18 significant digits of |value|, then rounded half away from zero to at most
// `precision` significant digits and at most `decimals` digits after the decimal point.
TDecimal FloatToDecimal(double value, int precision, int decimals) {
    TDecimal d;
    d.Negative = std::signbit(value);
    if (value == 0) return d;
    char buf[64];
    // The precision counts digits after the point, hence one less than the 18 wanted. The call
    // writes a "." whatever the locale, which the fixed offsets below depend on.
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, MaxDigits - 1);
    std::string_view text(buf, res.ptr - buf);  // d.ddddde+XX
    size_t e = text.find('e');
    std::string digits;
    digits += text[0];
    digits.append(text.substr(2, e - 2));
    int sciExp = 0;
    // std::from_chars refuses a leading "+", so it is stepped over; a "-" is left for it to read.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), sciExp);
    // One more than the scientific exponent, because the point moves in front of the first digit:
    // 2.5 is 2.5e+00 and becomes 0.25 x 10^1.
    int exponent = sciExp + 1;

    precision = std::clamp(precision, 1, MaxDigits);
    // The number of leading digits that survive: the tighter of the two limits, where exponent +
    // decimals counts the digits down to the last wanted decimal. 12.345 with two decimals has
    // exponent 2 and keeps 4 digits. The 9999 callers pass for "no limit" exceeds the decimal
    // exponent of every double, so precision decides then.
    long keep = std::min<long>(precision, static_cast<long>(exponent) + std::min(decimals, 9999));
    // The first digit lies at least two places below the last one kept, so it can't round up: 0.05
    // to no decimals gives -1. At exactly 0 it still can: 0.5 to no decimals keeps nothing, sees
    // the "5" and becomes 1.
    if (keep < 0) return d;
    if (keep < static_cast<long>(digits.size())) {
        bool up = digits[keep] >= '5';
        digits.resize(keep);
        if (up) {
            // Carries leftwards through nines. 9.99 to one decimal keeps "99", both turn to "0",
            // and the result is "1" with exponent 2, which is 10.
            long i = keep - 1;
            while (i >= 0 && digits[i] == '9') digits[i--] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {
                digits.assign(1, '1');  // all nines (or nothing kept) carried into the next place
                ++exponent;
            }
        }
    }
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    // Everything was rounded away; returning before Exponent is set keeps it at 0 for zero.
    if (digits.empty()) return d;
    d.Exponent = exponent;
    d.Digits = std::move(digits);
    return d;
}

// Reads the digits as if endless zeros stood on both sides. This supplies the zeros stripped from
// the end (1200 is "12" with exponent 4) and those after the point (0.05 is "5" with exponent -1,
// so its first decimal is index -1).
char DigitAt(const TDecimal& d, long index) {
    return index >= 0 && index < static_cast<long>(d.Digits.size()) ? d.Digits[index] : '0';
}

// These values have no digits to lay out, so the public functions call this before any conversion.
// The texts don't depend on the settings, and TryStrToFloat reads them back.
bool SpecialText(double value, std::string& out) {
    if (std::isnan(value)) {
        out = "NAN";
        return true;
    }
    if (std::isinf(value)) {
        out = value < 0 ? "-INF" : "INF";
        return true;
    }
    return false;
}

// Pads with zeros up to minDigits but never shortens: exponent 5 with minDigits 2 and plusSign
// gives "+05", and 123 stays "+123".
void AppendExponent(std::string& out, int exponent, int minDigits, bool plusSign) {
    if (exponent < 0) {
        out += '-';
    } else if (plusSign) {
        out += '+';
    }
    std::string digits = std::to_string(std::abs(exponent));
    if (static_cast<int>(digits.size()) < minDigits) out.append(minDigits - digits.size(), '0');
    out += digits;
}

// The integer digits of d (at least "0") and `decimals` fraction digits, grouped when thouSep != 0.
std::string FixedText(const TDecimal& d, int decimals, char decSep, char thouSep) {
    std::string intDigits;
    for (long i = 0; i < d.Exponent; ++i) intDigits += DigitAt(d, i);
    if (intDigits.empty()) intDigits.assign(1, '0');
    std::string out;
    for (size_t i = 0; i < intDigits.size(); ++i) {
        out += intDigits[i];
        // Digits still to come; a separator follows when they form whole groups of three. In
        // 1234567 that is after the "1" (6 left) and the "4" (3 left), giving "1,234,567" with a
        // comma.
        size_t left = intDigits.size() - 1 - i;
        if (thouSep && left > 0 && left % 3 == 0) out += thouSep;
    }
    if (decimals > 0) {
        out += decSep;
        for (int i = 0; i < decimals; ++i) out += DigitAt(d, static_cast<long>(d.Exponent) + i);
    }
    return out;
}

// "d.dddE-x": significant digits without trailing zeros, the exponent sign only when negative.
std::string GeneralExponentText(const TDecimal& d, int minExpDigits, char decSep) {
    // Needs a non-zero d, since it takes the first digit unchecked; GeneralText returns early for
    // zero.
    std::string out(1, d.Digits[0]);
    if (d.Digits.size() > 1) {
        out += decSep;
        out.append(d.Digits, 1);
    }
    out += 'E';
    // One less than the stored exponent, as one digit now stands before the point.
    AppendExponent(out, d.Exponent - 1, std::clamp(minExpDigits, 0, 4), false);
    return out;
}

std::string GeneralText(double value, int precision, int digits, const TFormatSettings& fs) {
    TDecimal d = FloatToDecimal(value, precision, 9999);
    if (d.IsZero()) return "0";
    std::string out = d.Negative ? "-" : "";
    // Tested on the rounded number. 0.0001 has exponent -3 and stays plain, 0.00001 has -4 and
    // becomes "1E-5". With precision 15, 999999999999999.9 carries to exponent 16 and is written
    // "1E15".
    if (d.Exponent > std::clamp(precision, 1, MaxDigits) || d.Exponent < -3) {
        out += GeneralExponentText(d, digits, fs.DecimalSeparator);
        return out;
    }
    if (d.Exponent <= 0) {
        out += '0';
        out += fs.DecimalSeparator;
        // Zeros between the point and the first digit: exponent -3 gives three, as in "0.0001".
        out.append(-d.Exponent, '0');
        out += d.Digits;
    } else {
        for (long i = 0; i < d.Exponent; ++i) out += DigitAt(d, i);
        // Only a number with digits left over gets a separator, so whole numbers end without one.
        if (static_cast<long>(d.Digits.size()) > d.Exponent) {
            out += fs.DecimalSeparator;
            out.append(d.Digits, d.Exponent);
        }
    }
    return out;
}

// number comes without a sign, because the pattern decides where the minus or the parentheses go.
// For "5.00" and "$", negative format 1 gives "-$5.00", 5 gives "-5.00$" and 15 gives "(5.00 $)".
// A setting outside the listed cases falls back to pattern 0.
std::string CurrencyText(const std::string& number, bool negative, const TFormatSettings& fs) {
    const std::string& c = fs.CurrencyString;
    const std::string& n = number;
    if (!negative) {
        switch (fs.CurrencyFormat) {
            case 1: return n + c;
            case 2: return c + " " + n;
            case 3: return n + " " + c;
            default: return c + n;
        }
    }
    switch (fs.NegCurrFormat) {
        case 1: return "-" + c + n;
        case 2: return c + "-" + n;
        case 3: return c + n + "-";
        case 4: return "(" + n + c + ")";
        case 5: return "-" + n + c;
        case 6: return n + "-" + c;
        case 7: return n + c + "-";
        case 8: return "-" + n + " " + c;
        case 9: return "-" + c + " " + n;
        case 10: return n + " " + c + "-";
        case 11: return c + " " + n + "-";
        case 12: return c + " -" + n;
        case 13: return n + "- " + c;
        case 14: return "(" + c + " " + n + ")";
        case 15: return "(" + n + " " + c + ")";
        default: return "(" + c + n + ")";
    }
}

}  // namespace

// =============================================================================================
// FloatToStr, FloatToStrF

std::string FloatToStr(double value) { return FloatToStr(value, FormatSettings); }

std::string FloatToStr(double value, const TFormatSettings& settings) {
    std::string text = FloatToStrF(value, ffGeneral, 15, 0, settings);
    // Next to the largest double the 15 digits can round beyond it (1.79769313486232E308), a text no
    // reader takes; the 17 digits that name the value itself always read back.
    double back;
    // The size test keeps the extra parse away from ordinary values. The same settings must be
    // used to read back, or a different decimal separator would make a good text fail.
    if (std::isfinite(value) && std::fabs(value) >= 1e308 && !TryStrToFloat(text, back, settings))
        text = FloatToStrF(value, ffGeneral, 17, 0, settings);
    return text;
}

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
    return FloatToStrF(value, format, precision, digits, FormatSettings);
}

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings& settings) {
    std::string special;
    if (SpecialText(value, special)) return special;
    // Clamped here because the ffExponent loop and the ffFixed overflow test below use the number
    // directly, and it must match what FloatToDecimal applies.
    precision = std::clamp(precision, 1, MaxDigits);
    switch (format) {
        case ffGeneral:
            return GeneralText(value, precision, digits, settings);
        case ffExponent: {
            TDecimal d = FloatToDecimal(value, precision, 9999);
            std::string out = d.Negative && !d.IsZero() ? "-" : "";
            // For zero DigitAt supplies "0" here and in the loop. 1234.5 with precision 3 and two
            // exponent digits gives "1.23E+03", zero gives "0.00E+00".
            out += DigitAt(d, 0);
            if (precision > 1) {
                out += settings.DecimalSeparator;
                for (int i = 1; i < precision; ++i) out += DigitAt(d, i);
            }
            out += 'E';
            // Zero has stored exponent 0, which would come out as -1 without the special case.
            AppendExponent(out, d.IsZero() ? 0 : d.Exponent - 1, std::clamp(digits, 0, 4), true);
            return out;
        }
        case ffFixed:
        case ffNumber:
        case ffCurrency: {
            digits = std::clamp(digits, 0, MaxDigits);
            TDecimal d = FloatToDecimal(value, precision, digits);
            // More integer digits than the precision can show: the general scientific form.
            if (d.Exponent > precision) return GeneralText(value, precision, 0, settings);
            // A value rounded to zero loses its sign: -0.001 with two decimals is "0.00".
            bool negative = d.Negative && !d.IsZero();
            char thou = format == ffFixed ? '\0' : settings.ThousandSeparator;
            std::string number = FixedText(d, digits, settings.DecimalSeparator, thou);
            // The sign is handed over separately, since CurrencyText places it by NegCurrFormat.
            if (format == ffCurrency) return CurrencyText(number, negative, settings);
            return negative ? "-" + number : number;
        }
    }
    // Reached only with a format value outside the enumeration, which is treated as ffGeneral.
    return GeneralText(value, precision, digits, settings);
}

// =============================================================================================
// FormatFloat

namespace {

// One section of a number picture, scanned.
struct TPicture {
    // A view into the caller's format string, which has to outlive the picture.
    std::string_view Text;
    int IntCount = 0;        // digit placeholders before the decimal point
    int FracCount = 0;       // after it
    // "#,##0.00" has IntCount 4 and MinInt 1, so 5 is "5.00"; "0000" has MinInt 4, so 5 is "0005".
    int MinInt = 0;          // integer places always written (from the first "0" on)
    int MinFrac = 0;         // fraction places always written (up to the last "0")
    bool Thousands = false;
    bool Scientific = false;
    // Set only when Scientific is true. The group covers the "E", its sign and the zeros after it:
    // "0.00E+00" has ExpPos 4 and ExpLen 4.
    size_t ExpPos = 0;       // position of the "E" and the length of the exponent group
    size_t ExpLen = 0;
    bool ExpPlus = false;
    int ExpDigits = 0;
};

// "positive;negative;zero": the sections split at ";" outside quoted text; more than three are ignored.
std::vector<std::string_view> SplitSections(std::string_view format) {
    std::vector<std::string_view> sections;
    size_t start = 0;
    size_t i = 0;
    while (i < format.size()) {
        char c = format[i];
        if (c == '\'' || c == '"') {
            i = SkipQuoted(format, i);
        } else if (c == ';') {
            sections.push_back(format.substr(start, i - start));
            start = ++i;
        } else {
            ++i;
        }
    }
    // The rest after the last ";" is always added, even when empty, so there is at least one
    // section and callers may use the first without a check.
    sections.push_back(format.substr(start));
    if (sections.size() > 3) sections.resize(3);
    return sections;
}

TPicture ScanPicture(std::string_view text) {
    TPicture p;
    p.Text = text;
    bool afterPoint = false;
    int firstZero = -1;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\'' || c == '"') {
            i = SkipQuoted(text, i);
            continue;
        }
        // An "E" counts as an exponent only with a sign right after it; otherwise it is a literal.
        // Only the first such group is taken.
        if (!p.Scientific && (c == 'E' || c == 'e') && i + 1 < text.size() &&
            (text[i + 1] == '+' || text[i + 1] == '-')) {
            p.Scientific = true;
            p.ExpPos = i;
            p.ExpPlus = text[i + 1] == '+';
            size_t j = i + 2;
            while (j < text.size() && text[j] == '0') ++j;
            // Capped at four for the padding, while ExpLen keeps all the zeros so that
            // FormatSection skips the whole group.
            p.ExpDigits = std::min<int>(static_cast<int>(j - i - 2), 4);
            p.ExpLen = j - i;
            i = j;
            continue;
        }
        // Placeholders after the exponent aren't counted, in step with FormatSection, which copies
        // them as literals.
        if (!p.Scientific) {
            if (c == '0' || c == '#') {
                if (afterPoint) {
                    ++p.FracCount;
                    if (c == '0') p.MinFrac = p.FracCount;
                } else {
                    // Remembers how many placeholders precede the first "0". Every place from
                    // there on is required, even one marked "#": "#0#" has firstZero 1 and MinInt
                    // 2.
                    if (c == '0' && firstZero < 0) firstZero = p.IntCount;
                    ++p.IntCount;
                }
            } else if (c == '.') {
                afterPoint = true;
            } else if (c == ',') {
                p.Thousands = true;
            }
        }
        ++i;
    }
    p.MinInt = firstZero < 0 ? 0 : p.IntCount - firstZero;
    return p;
}

// Formats |value| into one picture section; `zero` tells whether the rounded number is zero.
std::string FormatSection(const TPicture& p, double value, const TFormatSettings& fs, bool& zero) {
    value = std::fabs(value);
    std::string intDigits;
    std::string fracDigits;
    int exponent = 0;
    if (p.Scientific) {
        // A scientific picture shows exactly as many significant digits as it has placeholders.
        // 12345 in "0.00E+00" keeps "123", which gives "1", "23" and exponent 4, so "1.23E+04";
        // "00.0E+0" gives "12.3E+3".
        int significant = std::max(p.IntCount + p.FracCount, 1);
        TDecimal d = FloatToDecimal(value, significant, 9999);
        zero = d.IsZero();
        if (zero) {
            intDigits.assign(p.IntCount > 0 ? 1 : 0, '0');
        } else {
            for (int i = 0; i < p.IntCount; ++i) intDigits += DigitAt(d, i);
            exponent = d.Exponent - p.IntCount;
        }
        for (int i = 0; i < p.FracCount; ++i) fracDigits += DigitAt(d, p.IntCount + i);
    } else {
        // At most 15 significant digits; longer integers are filled up with zeros by DigitAt.
        // Below 1 intDigits stays empty, so "#.##" writes 0.5 as ".5" and zero as an empty text.
        TDecimal d = FloatToDecimal(value, 15, p.FracCount);
        zero = d.IsZero();
        for (long i = 0; i < d.Exponent; ++i) intDigits += DigitAt(d, i);
        for (int i = 0; i < p.FracCount; ++i) fracDigits += DigitAt(d, static_cast<long>(d.Exponent) + i);
    }
    while (static_cast<int>(fracDigits.size()) > p.MinFrac && fracDigits.back() == '0') fracDigits.pop_back();

    const long len = static_cast<long>(intDigits.size());
    std::string out;
    // Writes the integer digit at place `place` (1 = units) when it is significant or required.
    auto putIntPlace = [&](long place) {
        if (place <= len) {
            out += intDigits[len - place];
        } else if (place <= p.MinInt) {
            out += '0';
        } else {
            // Leaving here also skips the separator, so an unwritten place leaves no stray one.
            // Required zeros do get it: 5 in "0,000" is "0,005".
            return;
        }
        if (p.Thousands && place > 1 && (place - 1) % 3 == 0) out += fs.ThousandSeparator;
    };
    // Writes the digits for which the picture has no place, so a short picture never cuts off an
    // integer.
    auto putExcessInt = [&](long fromPlace) {
        for (long place = len; place >= fromPlace; --place) putIntPlace(place);
    };

    int intSeen = 0;
    int fracSeen = 0;
    bool pointSeen = false;
    bool pointWritten = false;
    size_t i = 0;
    while (i < p.Text.size()) {
        char c = p.Text[i];
        if (c == '\'' || c == '"') {
            size_t end = SkipQuoted(p.Text, i);
            out.append(QuotedText(p.Text, i, end));
            i = end;
            continue;
        }
        if (p.Scientific && i == p.ExpPos) {
            // Copies the picture's own letter, so "e+0" gives a small "e".
            out += c;
            AppendExponent(out, exponent, p.ExpDigits, p.ExpPlus);
            i += p.ExpLen;
            continue;
        }
        if (p.Scientific && i > p.ExpPos) {
            out += c;
        } else if (c == '0' || c == '#') {
            if (!pointSeen) {
                ++intSeen;
                long place = p.IntCount - intSeen + 1;
                // The surplus digits go in front of the first placeholder. 12345 in "00-00" puts
                // "1" there, then fills the four places, giving "123-45".
                if (intSeen == 1) putExcessInt(place + 1);
                putIntPlace(place);
            } else {
                ++fracSeen;
                // Without integer placeholders the integer digits go to the first placeholder.
                if (fracSeen == 1 && p.IntCount == 0) putExcessInt(1);
                // Optional decimals were trimmed from fracDigits before, so placeholders past its
                // end write nothing. The separator waits for the first decimal actually written: 3
                // in "0.##" is "3", not "3.".
                if (fracSeen <= static_cast<int>(fracDigits.size())) {
                    if (!pointWritten) {
                        out += fs.DecimalSeparator;
                        pointWritten = true;
                    }
                    out += fracDigits[fracSeen - 1];
                }
            }
        } else if (c == '.') {
            // Only switches to the decimals and writes nothing itself.
            pointSeen = true;
        } else if (c != ',') {
            out += c;
        }
        ++i;
    }
    return out;
}

}  // namespace

std::string FormatFloat(std::string_view format, double value) { return FormatFloat(format, value, FormatSettings); }

std::string FormatFloat(std::string_view format, double value, const TFormatSettings& settings) {
    std::string special;
    if (SpecialText(value, special)) return special;
    if (format.empty()) return FloatToStr(value, settings);
    std::vector<std::string_view> sections = SplitSections(format);
    // An empty section counts as absent, so "0;;-" has a zero section but no negative one.
    auto has = [&](size_t k) { return k < sections.size() && !sections[k].empty(); };

    bool zero = false;
    if (value != 0) {
        bool negative = value < 0;
        // A negative section carries its own sign, so no minus is added for it: -5 in "0;(0)" is
        // "(5)". Without one, the minus goes before the whole positive section, literals included:
        // -5 in "$0" is "-$5".
        size_t k = negative && has(1) ? 1 : 0;
        TPicture picture = ScanPicture(sections[k]);
        // More integer digits than the conversion carries: the general form, as for an empty picture.
        if (!picture.Scientific && std::fabs(value) >= 1e18) return FloatToStr(value, settings);
        std::string out = FormatSection(picture, value, settings, zero);
        if (!zero) return negative && k == 0 ? "-" + out : out;
        // Rounded to zero: the zero section when there is one, else the positive one without sign.
        if (!has(2)) return k == 0 ? out : FormatSection(ScanPicture(sections[0]), 0.0, settings, zero);
    }
    // Serves zero itself, -0.0 included, and values that rounded to zero when there is a zero
    // section.
    return FormatSection(ScanPicture(sections[has(2) ? 2 : 0]), 0.0, settings, zero);
}

// Negative counts are taken as none. Built from "0" rather than "#", so FormatFloat always writes
// every decimal: 2 gives "0.00".
std::string FixedDecimalsPicture(int decimals) {
    constexpr int MaxDecimals = 324;
    return decimals <= 0 ? "0" : "0." + std::string(static_cast<size_t>(std::min(decimals, MaxDecimals)), '0');
}

// =============================================================================================
// StrToFloat

namespace {

// Removes spaces only; a tab stays and makes the text fail as a number.
std::string_view StripBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// The exponent E of a normalised number text written as 0.D x 10^E with D starting non-zero
// ("-12.5e3" gives 5), saturated; tells an overflow from an underflow.
long DecimalMagnitude(std::string_view normal) {
    // Relies on the form TryStrToFloat builds: a small "e" followed by at least one digit, "." as
    // the point and no leading "+".
    size_t e = normal.find('e');
    long exponent = 0;
    if (e != std::string_view::npos) {
        size_t i = e + 1;
        bool negative = normal[i] == '-';
        if (normal[i] == '-' || normal[i] == '+') ++i;
        // Capped after each digit, so a long run of exponent digits keeps a bounded value.
        for (; i < normal.size(); ++i) exponent = std::min(exponent * 10 + (normal[i] - '0'), 1000000000L);
        if (negative) exponent = -exponent;
    }
    std::string_view mantissa = normal.substr(0, e);
    if (!mantissa.empty() && mantissa[0] == '-') mantissa.remove_prefix(1);
    size_t point = mantissa.find('.');
    std::string_view intPart = mantissa.substr(0, point);
    std::string_view fracPart = point == std::string_view::npos ? std::string_view() : mantissa.substr(point + 1);
    size_t firstInt = intPart.find_first_not_of('0');
    if (firstInt != std::string_view::npos) return exponent + static_cast<long>(intPart.size() - firstInt);
    size_t firstFrac = fracPart.find_first_not_of('0');
    // Zeros after the point lower the magnitude: "0.005e3" has two of them and gives 3 - 2 = 1, as
    // 5 is 0.5 x 10^1.
    return exponent - static_cast<long>(firstFrac == std::string_view::npos ? 0 : firstFrac);
}

}  // namespace

bool TryStrToFloat(std::string_view text, double& value) { return TryStrToFloat(text, value, FormatSettings); }

bool TryStrToFloat(std::string_view text, double& value, const TFormatSettings& settings) {
    text = StripBlanks(text);
    // The number rewritten for std::from_chars: without a leading "+", with "." for the settings'
    // separator and a small "e". value is written only on success, so a failed call leaves the
    // caller's variable as it was.
    std::string normal;
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') normal += '-';
        ++i;
    }
    std::string_view body = text.substr(i);
    if (SameText(body, "INF")) {
        value = normal.empty() ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
        return true;
    }
    // Unlike INF, NAN is refused with either sign.
    if (SameText(body, "NAN") && normal.empty() && i == 0) {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    // Counted over both sides of the separator, so "5." and ".5" pass while a lone separator or
    // sign doesn't.
    int mantissaDigits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        normal += text[i++];
        ++mantissaDigits;
    }
    if (i < text.size() && text[i] == settings.DecimalSeparator) {
        normal += '.';
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            normal += text[i++];
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        normal += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) normal += text[i++];
        // An exponent without digits, as in "1e" or "1e+", makes the whole text invalid instead of
        // being ignored.
        if (i >= text.size() || !IsDigit(text[i])) return false;
        while (i < text.size() && IsDigit(text[i])) normal += text[i++];
    }
    // Refuses anything left over, including thousand separators, so text from ffNumber or
    // ffCurrency reads back only if it has none and no currency sign.
    if (i != text.size()) return false;
    double result = 0;
    auto res = std::from_chars(normal.data(), normal.data() + normal.size(), result);
    if (res.ec == std::errc::result_out_of_range) {
        // Too small is zero; too large is no value a double can hold.
        if (DecimalMagnitude(normal) > 0) return false;
        // Keeps the sign on the zero: "-1e-400" has magnitude -399 and gives -0.0, while "1e400"
        // has 401 and was refused above.
        value = normal[0] == '-' ? -0.0 : 0.0;
        return true;
    }
    if (res.ec != std::errc() || res.ptr != normal.data() + normal.size()) return false;
    value = result;
    return true;
}

double StrToFloat(std::string_view text) { return StrToFloat(text, FormatSettings); }

// The exception quotes the text as passed in, with its blanks.
double StrToFloat(std::string_view text, const TFormatSettings& settings) {
    double value = 0;
    if (!TryStrToFloat(text, value, settings))
        throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
    return value;
}

double StrToFloatDef(std::string_view text, double defaultValue) {
    return StrToFloatDef(text, defaultValue, FormatSettings);
}

// Any refusal by TryStrToFloat gives the default, an empty text and a number too large for a
// double included; one too small gives zero instead.
double StrToFloatDef(std::string_view text, double defaultValue, const TFormatSettings& settings) {
    double value = 0;
    return TryStrToFloat(text, value, settings) ? value : defaultValue;
}
