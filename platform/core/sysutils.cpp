#include "platform/core/sysutils.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <vector>

#include "platform/core/exception.h"

TFormatSettings FormatSettings;

const TFormatSettings& InvariantFormatSettings() {
    static const TFormatSettings settings;
    return settings;
}

TFormatSettingsGuard::TFormatSettingsGuard() : FSaved(FormatSettings) {}

TFormatSettingsGuard::TFormatSettingsGuard(char decimalSeparator) : FSaved(FormatSettings) {
    FormatSettings.DecimalSeparator = decimalSeparator;
}

TFormatSettingsGuard::~TFormatSettingsGuard() { FormatSettings = FSaved; }

// =============================================================================================
// Decimal digits of a double

namespace {

// The most digits a double is converted to before any rounding to the caller's precision.
constexpr int MaxDigits = 18;

// value = 0.D1D2D3... x 10^Exponent; Digits holds no trailing zeros and is empty for zero.
struct TDecimal {
    bool Negative = false;
    int Exponent = 0;
    std::string Digits;
    bool IsZero() const { return Digits.empty(); }
};

// Correctly rounded 18 significant digits of |value|, then rounded half away from zero to at most
// `precision` significant digits and at most `decimals` digits after the decimal point.
TDecimal FloatToDecimal(double value, int precision, int decimals) {
    TDecimal d;
    d.Negative = std::signbit(value);
    if (value == 0) return d;
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, MaxDigits - 1);
    std::string_view text(buf, res.ptr - buf);  // d.ddddde+XX
    size_t e = text.find('e');
    std::string digits;
    digits += text[0];
    digits.append(text.substr(2, e - 2));
    int sciExp = 0;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), sciExp);
    int exponent = sciExp + 1;

    precision = std::clamp(precision, 1, MaxDigits);
    long keep = std::min<long>(precision, static_cast<long>(exponent) + std::min(decimals, 9999));
    if (keep < 0) return d;
    if (keep < static_cast<long>(digits.size())) {
        bool up = digits[keep] >= '5';
        digits.resize(keep);
        if (up) {
            long i = keep - 1;
            while (i >= 0 && digits[i] == '9') digits[i--] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {
                digits = "1";  // all nines (or nothing kept) carried into the next place
                ++exponent;
            }
        }
    }
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    if (digits.empty()) return d;
    d.Exponent = exponent;
    d.Digits = std::move(digits);
    return d;
}

char DigitAt(const TDecimal& d, long index) {
    return index >= 0 && index < static_cast<long>(d.Digits.size()) ? d.Digits[index] : '0';
}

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
    if (intDigits.empty()) intDigits = "0";
    std::string out;
    for (size_t i = 0; i < intDigits.size(); ++i) {
        out += intDigits[i];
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
    std::string out(1, d.Digits[0]);
    if (d.Digits.size() > 1) {
        out += decSep;
        out.append(d.Digits, 1);
    }
    out += 'E';
    AppendExponent(out, d.Exponent - 1, std::clamp(minExpDigits, 0, 4), false);
    return out;
}

std::string GeneralText(double value, int precision, int digits, const TFormatSettings& fs) {
    TDecimal d = FloatToDecimal(value, precision, 9999);
    if (d.IsZero()) return "0";
    std::string out = d.Negative ? "-" : "";
    if (d.Exponent > std::clamp(precision, 1, MaxDigits) || d.Exponent < -3) {
        out += GeneralExponentText(d, digits, fs.DecimalSeparator);
        return out;
    }
    if (d.Exponent <= 0) {
        out += '0';
        out += fs.DecimalSeparator;
        out.append(-d.Exponent, '0');
        out += d.Digits;
    } else {
        for (long i = 0; i < d.Exponent; ++i) out += DigitAt(d, i);
        if (static_cast<long>(d.Digits.size()) > d.Exponent) {
            out += fs.DecimalSeparator;
            out.append(d.Digits, d.Exponent);
        }
    }
    return out;
}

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
    precision = std::clamp(precision, 1, MaxDigits);
    switch (format) {
        case ffGeneral:
            return GeneralText(value, precision, digits, settings);
        case ffExponent: {
            TDecimal d = FloatToDecimal(value, precision, 9999);
            std::string out = d.Negative && !d.IsZero() ? "-" : "";
            out += DigitAt(d, 0);
            if (precision > 1) {
                out += settings.DecimalSeparator;
                for (int i = 1; i < precision; ++i) out += DigitAt(d, i);
            }
            out += 'E';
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
            bool negative = d.Negative && !d.IsZero();
            char thou = format == ffFixed ? '\0' : settings.ThousandSeparator;
            std::string number = FixedText(d, digits, settings.DecimalSeparator, thou);
            if (format == ffCurrency) return CurrencyText(number, negative, settings);
            return negative ? "-" + number : number;
        }
    }
    return GeneralText(value, precision, digits, settings);
}

// =============================================================================================
// FormatFloat

namespace {

// One section of a number picture, scanned.
struct TPicture {
    std::string_view Text;
    int IntCount = 0;        // digit placeholders before the decimal point
    int FracCount = 0;       // after it
    int MinInt = 0;          // integer places always written (from the first "0" on)
    int MinFrac = 0;         // fraction places always written (up to the last "0")
    bool Thousands = false;
    bool Scientific = false;
    size_t ExpPos = 0;       // position of the "E" and the length of the exponent group
    size_t ExpLen = 0;
    bool ExpPlus = false;
    int ExpDigits = 0;
};

// Skips a quoted literal starting at text[i]; returns the position after it.
size_t SkipQuoted(std::string_view text, size_t i) {
    char q = text[i];
    size_t end = text.find(q, i + 1);
    return end == std::string_view::npos ? text.size() : end + 1;
}

// The text inside the quoted literal at text[i], which SkipQuoted ends at `end`; an unterminated
// literal runs to the end of the text.
std::string_view QuotedText(std::string_view text, size_t i, size_t end) {
    bool closed = end - 1 > i && text[end - 1] == text[i];
    return text.substr(i + 1, end - i - 1 - (closed ? 1 : 0));
}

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
        if (!p.Scientific && (c == 'E' || c == 'e') && i + 1 < text.size() &&
            (text[i + 1] == '+' || text[i + 1] == '-')) {
            p.Scientific = true;
            p.ExpPos = i;
            p.ExpPlus = text[i + 1] == '+';
            size_t j = i + 2;
            while (j < text.size() && text[j] == '0') ++j;
            p.ExpDigits = std::min<int>(static_cast<int>(j - i - 2), 4);
            p.ExpLen = j - i;
            i = j;
            continue;
        }
        if (!p.Scientific) {
            if (c == '0' || c == '#') {
                if (afterPoint) {
                    ++p.FracCount;
                    if (c == '0') p.MinFrac = p.FracCount;
                } else {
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
        int significant = std::max(p.IntCount + p.FracCount, 1);
        TDecimal d = FloatToDecimal(value, significant, 9999);
        zero = d.IsZero();
        if (zero) {
            intDigits = p.IntCount > 0 ? "0" : "";
        } else {
            for (int i = 0; i < p.IntCount; ++i) intDigits += DigitAt(d, i);
            exponent = d.Exponent - p.IntCount;
        }
        for (int i = 0; i < p.FracCount; ++i) fracDigits += DigitAt(d, p.IntCount + i);
    } else {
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
            return;
        }
        if (p.Thousands && place > 1 && (place - 1) % 3 == 0) out += fs.ThousandSeparator;
    };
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
                if (intSeen == 1) putExcessInt(place + 1);
                putIntPlace(place);
            } else {
                ++fracSeen;
                // Without integer placeholders the integer digits go to the first placeholder.
                if (fracSeen == 1 && p.IntCount == 0) putExcessInt(1);
                if (fracSeen <= static_cast<int>(fracDigits.size())) {
                    if (!pointWritten) {
                        out += fs.DecimalSeparator;
                        pointWritten = true;
                    }
                    out += fracDigits[fracSeen - 1];
                }
            }
        } else if (c == '.') {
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
    auto has = [&](size_t k) { return k < sections.size() && !sections[k].empty(); };

    bool zero = false;
    if (value != 0) {
        bool negative = value < 0;
        size_t k = negative && has(1) ? 1 : 0;
        TPicture picture = ScanPicture(sections[k]);
        // More integer digits than the conversion carries: the general form, as for an empty picture.
        if (!picture.Scientific && std::fabs(value) >= 1e18) return FloatToStr(value, settings);
        std::string out = FormatSection(picture, value, settings, zero);
        if (!zero) return negative && k == 0 ? "-" + out : out;
        // Rounded to zero: the zero section when there is one, else the positive one without sign.
        if (!has(2)) return k == 0 ? out : FormatSection(ScanPicture(sections[0]), 0.0, settings, zero);
    }
    return FormatSection(ScanPicture(sections[has(2) ? 2 : 0]), 0.0, settings, zero);
}

std::string FixedDecimalsPicture(int decimals) {
    constexpr int MaxDecimals = 324;
    return decimals <= 0 ? "0" : "0." + std::string(static_cast<size_t>(std::min(decimals, MaxDecimals)), '0');
}

// =============================================================================================
// StrToFloat

namespace {

std::string_view StripBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The exponent E of a normalised number text written as 0.D x 10^E with D starting non-zero
// ("-12.5e3" gives 5), saturated; tells an overflow from an underflow.
long DecimalMagnitude(std::string_view normal) {
    size_t e = normal.find('e');
    long exponent = 0;
    if (e != std::string_view::npos) {
        size_t i = e + 1;
        bool negative = normal[i] == '-';
        if (normal[i] == '-' || normal[i] == '+') ++i;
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
    return exponent - static_cast<long>(firstFrac == std::string_view::npos ? 0 : firstFrac);
}

}  // namespace

bool TryStrToFloat(std::string_view text, double& value) { return TryStrToFloat(text, value, FormatSettings); }

bool TryStrToFloat(std::string_view text, double& value, const TFormatSettings& settings) {
    text = StripBlanks(text);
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
    if (SameText(body, "NAN") && normal.empty() && i == 0) {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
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
        if (i >= text.size() || !IsDigit(text[i])) return false;
        while (i < text.size() && IsDigit(text[i])) normal += text[i++];
    }
    if (i != text.size()) return false;
    double result = 0;
    auto res = std::from_chars(normal.data(), normal.data() + normal.size(), result);
    if (res.ec == std::errc::result_out_of_range) {
        // Too small is zero; too large is no value a double can hold.
        if (DecimalMagnitude(normal) > 0) return false;
        value = normal[0] == '-' ? -0.0 : 0.0;
        return true;
    }
    if (res.ec != std::errc() || res.ptr != normal.data() + normal.size()) return false;
    value = result;
    return true;
}

double StrToFloat(std::string_view text) { return StrToFloat(text, FormatSettings); }

double StrToFloat(std::string_view text, const TFormatSettings& settings) {
    double value = 0;
    if (!TryStrToFloat(text, value, settings))
        throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
    return value;
}

double StrToFloatDef(std::string_view text, double defaultValue) {
    return StrToFloatDef(text, defaultValue, FormatSettings);
}

double StrToFloatDef(std::string_view text, double defaultValue, const TFormatSettings& settings) {
    double value = 0;
    return TryStrToFloat(text, value, settings) ? value : defaultValue;
}

// =============================================================================================
// Integer text

namespace {

template <class T>
std::string ToDecimal(T value) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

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
    auto res = std::from_chars(text.data() + i, text.data() + text.size(), magnitude, base);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return false;
    if (base == 16) {
        uint64_t limit = bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
        if (magnitude > limit) return false;
        int64_t pattern = static_cast<int64_t>(magnitude);
        if (bits < 64 && magnitude > static_cast<uint64_t>(maxValue)) pattern -= int64_t{1} << bits;
        if (negative) {
            if (pattern == std::numeric_limits<int64_t>::min()) return false;
            pattern = -pattern;
        }
        if (pattern < minValue || pattern > maxValue) return false;
        value = pattern;
        return true;
    }
    if (negative) {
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

std::string IntToHex(int value, int digits) { return ToHex(static_cast<uint32_t>(value), digits); }
std::string IntToHex(unsigned value, int digits) { return ToHex(value, digits); }
std::string IntToHex(long value, int digits) { return ToHex(static_cast<uint64_t>(value), digits); }
std::string IntToHex(unsigned long value, int digits) { return ToHex(value, digits); }
std::string IntToHex(long long value, int digits) { return ToHex(static_cast<uint64_t>(value), digits); }
std::string IntToHex(unsigned long long value, int digits) { return ToHex(value, digits); }

bool TryStrToInt(std::string_view text, int& value) {
    int64_t v = 0;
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
            return static_cast<long>(std::clamp<int64_t>(a.AsInt(), -1, 1 << 20));
        }
        if (i >= format.size() || !IsDigit(format[i])) return -1;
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
        if (width < 0) width = number();
        long precision = -1;
        if (i < format.size() && format[i] == '.') {
            ++i;
            precision = number();
            if (precision < 0) precision = 0;
        }
        if (i >= format.size()) BadFormat(format);
        char type = format[i++];
        if (type >= 'A' && type <= 'Z') type = static_cast<char>(type + 32);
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
                    magnitude = negative ? 0 - static_cast<uint64_t>(a.AsInt()) : a.AsUInt();
                } else {
                    magnitude = a.AsUInt();
                    if (!a.Wide()) magnitude &= 0xFFFFFFFFu;
                }
                std::string digits = type == 'x' ? ToHex(magnitude, 0) : ToDecimal(magnitude);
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
                    int decimals = precision < 0 ? (type == 'm' ? settings.CurrencyDecimals : 2)
                                                 : static_cast<int>(std::min<long>(precision, MaxDigits));
                    text = FloatToStrF(v, ff, MaxDigits, decimals, settings);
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
                if (precision >= 0) text.resize(Utf8CharsPrefix(text, static_cast<size_t>(precision)));
                break;
            }
            default:
                BadFormat(format);
        }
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
    if (std::isnan(value) || value < -Two63 || value >= Two63)
        throw EInvalidOp(std::string("Invalid floating point operation (") + what + ")");
    return static_cast<int64_t>(value);
}

int CheckedInt(double value, const char* what) {
    if (std::isnan(value) || value < -2147483648.0 || value > 2147483647.0)
        throw EInvalidOp(std::string("Invalid floating point operation (") + what + ")");
    return static_cast<int>(value);
}

}  // namespace

int64_t Round(double value) { return CheckedInt64(std::nearbyint(value), "Round"); }
int64_t Trunc(double value) { return CheckedInt64(std::trunc(value), "Trunc"); }
int Floor(double value) { return CheckedInt(std::floor(value), "Floor"); }
int Ceil(double value) { return CheckedInt(std::ceil(value), "Ceil"); }

bool TryDoubleToSingle(double value, float& single) {
    if (!std::isfinite(value)) {
        single = static_cast<float>(value);
        return true;
    }
    // Round to nearest takes a Double up to the midpoint between the largest Single and 2^128 to the
    // largest Single (the midpoint itself goes up, to the even 2^128).
    constexpr double overflow = 0x1.ffffffp+127;
    if (std::fabs(value) >= overflow) return false;
    constexpr double largest = std::numeric_limits<float>::max();
    single = static_cast<float>(std::clamp(value, -largest, largest));
    return true;
}

// =============================================================================================
// Dates and times

namespace {

constexpr int64_t MSecsPerDay = 86400000;
// Beyond these (exclusive) a date-time lies outside 0001-01-01 .. 9999-12-31; before 1899-12-30 the
// time of day counts from the day number towards more negative values.
constexpr double MinDateTime = -693594.0;
constexpr double MaxDateTime = 2958466.0;
// Days from 1899-12-30 to 1970-01-01.
constexpr int64_t UnixDateDelta = 25569;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

int DaysInMonth(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Splits a date-time into its day number and the milliseconds of its time of day; the time of a
// negative value counts forward from midnight like that of a positive one.
struct TStamp {
    int64_t Day = 0;
    int64_t MSec = 0;
};

TStamp ToStamp(TDateTime value) {
    if (!(value > MinDateTime && value < MaxDateTime))
        throw EConvertError("Invalid argument to date decode");
    TStamp s;
    double whole = std::trunc(value);
    s.Day = static_cast<int64_t>(whole);
    s.MSec = static_cast<int64_t>(std::nearbyint(std::fabs(value - whole) * MSecsPerDay));
    if (s.MSec >= MSecsPerDay) {
        s.MSec -= MSecsPerDay;
        s.Day += value < 0 ? -1 : 1;
    }
    return s;
}

struct TDateParts {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, MSec = 0, DayOfWeek = 0;
};

TDateParts Split(TDateTime value) {
    TStamp s = ToStamp(value);
    TDateParts p;
    CivilFromDays(s.Day - UnixDateDelta, p.Year, p.Month, p.Day);
    p.Hour = static_cast<int>(s.MSec / 3600000);
    p.Minute = static_cast<int>(s.MSec / 60000 % 60);
    p.Second = static_cast<int>(s.MSec / 1000 % 60);
    p.MSec = static_cast<int>(s.MSec % 1000);
    // 1899-12-30 was a Saturday.
    p.DayOfWeek = static_cast<int>(((s.Day % 7) + 7 + 6) % 7) + 1;
    return p;
}

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

bool TryEncodeDate(int year, int month, int day, TDateTime& value) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    value = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                                UnixDateDelta);
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime value = 0;
    if (!TryEncodeDate(year, month, day, value)) throw EConvertError("Invalid argument to date encode");
    return value;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& value) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return false;
    value = static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + msec) / MSecsPerDay;
    return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    TDateTime value = 0;
    if (!TryEncodeTime(hour, minute, second, msec, value)) throw EConvertError("Invalid argument to time encode");
    return value;
}

void DecodeDate(TDateTime value, uint16_t& year, uint16_t& month, uint16_t& day) {
    TDateParts p = Split(value);
    year = static_cast<uint16_t>(p.Year);
    month = static_cast<uint16_t>(p.Month);
    day = static_cast<uint16_t>(p.Day);
}

void DecodeTime(TDateTime value, uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& msec) {
    TDateParts p = Split(value);
    hour = static_cast<uint16_t>(p.Hour);
    minute = static_cast<uint16_t>(p.Minute);
    second = static_cast<uint16_t>(p.Second);
    msec = static_cast<uint16_t>(p.MSec);
}

int DayOfWeek(TDateTime value) { return Split(value).DayOfWeek; }

TDateTime Now() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           EncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), ms < 0 ? 0 : ms);
}

int64_t CurrentFileTime() {
    using namespace std::chrono;
    // 1601-01-01 to 1970-01-01 in 100-ns units.
    constexpr int64_t UnixEpoch = 116444736000000000;
    return UnixEpoch + duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
}

TDateTime Date() { return std::trunc(Now()); }

TDateTime Time() {
    TDateTime now = Now();
    return now - std::trunc(now);
}

// ---------------------------------------------------------------------------------------------
// FormatDateTime

namespace {

void AppendNumber(std::string& out, int value, int width) {
    std::string digits = ToDecimal(value);
    if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), '0');
    out += digits;
}

bool StartsWithNoCase(std::string_view text, size_t i, std::string_view word) {
    return text.size() - i >= word.size() && SameText(text.substr(i, word.size()), word);
}

// Whether the hours at position i are 12-hour: the next "a" outside quoted text, before any
// further hours, starts an am/pm specifier.
bool HasAmPm(std::string_view format, size_t i) {
    while (i < format.size()) {
        char c = format[i];
        if (c == '\'' || c == '"') {
            i = SkipQuoted(format, i);
        } else if (c == 'a' || c == 'A') {
            return StartsWithNoCase(format, i, "am/pm") || StartsWithNoCase(format, i, "a/p") ||
                   StartsWithNoCase(format, i, "ampm");
        } else if (c == 'h' || c == 'H') {
            return false;
        } else {
            ++i;
        }
    }
    return false;
}

void AppendDateTime(std::string& out, std::string_view format, const TDateParts& p, bool hasTime,
                    const TFormatSettings& fs, int depth) {
    if (depth > 2) return;  // nested pictures ("c", "t", "ddddd") go no deeper than that
    char lastToken = ' ';
    size_t i = 0;
    // The length of the run of one letter (either case) at i.
    auto count = [&](char letter) {
        size_t n = 1;
        while (i + n < format.size() && (format[i + n] | 0x20) == letter) ++n;
        return n;
    };
    while (i < format.size()) {
        char c = format[i];
        char token = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        if (token >= 'A' && token <= 'Z') {
            if (token == 'M' && lastToken == 'H') token = 'N';
            lastToken = token;
        }
        switch (token) {
            case 'Y': {
                size_t n = count('y');
                if (n <= 2) {
                    AppendNumber(out, p.Year % 100, 2);
                } else {
                    AppendNumber(out, p.Year, 4);
                }
                i += n;
                break;
            }
            case 'M': {
                size_t n = count('m');
                if (n <= 2) {
                    AppendNumber(out, p.Month, static_cast<int>(n));
                } else {
                    out += (n == 3 ? fs.ShortMonthNames : fs.LongMonthNames)[p.Month - 1];
                }
                i += n;
                break;
            }
            case 'D': {
                size_t n = count('d');
                if (n <= 2) {
                    AppendNumber(out, p.Day, static_cast<int>(n));
                } else if (n <= 4) {
                    out += (n == 3 ? fs.ShortDayNames : fs.LongDayNames)[p.DayOfWeek - 1];
                } else {
                    AppendDateTime(out, n == 5 ? fs.ShortDateFormat : fs.LongDateFormat, p, hasTime, fs, depth + 1);
                }
                i += n;
                break;
            }
            case 'H': {
                size_t n = count('h');
                int hour = p.Hour;
                if (HasAmPm(format, i + n)) {
                    hour %= 12;
                    if (hour == 0) hour = 12;
                }
                AppendNumber(out, hour, n == 1 ? 1 : 2);
                i += n;
                break;
            }
            case 'N': {
                size_t n = count(static_cast<char>(c | 0x20));
                AppendNumber(out, p.Minute, n == 1 ? 1 : 2);
                i += n;
                break;
            }
            case 'S': {
                size_t n = count('s');
                AppendNumber(out, p.Second, n == 1 ? 1 : 2);
                i += n;
                break;
            }
            case 'Z': {
                size_t n = count('z');
                AppendNumber(out, p.MSec, n <= 2 ? 0 : 3);
                i += n;
                break;
            }
            case 'T': {
                size_t n = count('t');
                AppendDateTime(out, n == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, p, hasTime, fs, depth + 1);
                i += n;
                break;
            }
            case 'C': {
                AppendDateTime(out, fs.ShortDateFormat, p, hasTime, fs, depth + 1);
                if (hasTime) {
                    out += ' ';
                    AppendDateTime(out, fs.LongTimeFormat, p, hasTime, fs, depth + 1);
                }
                ++i;
                break;
            }
            case 'A': {
                bool pm = p.Hour >= 12;
                if (StartsWithNoCase(format, i, "am/pm")) {
                    std::string_view word = format.substr(i + (pm ? 3 : 0), 2);
                    out += word;
                    i += 5;
                } else if (StartsWithNoCase(format, i, "a/p")) {
                    out += format[i + (pm ? 2 : 0)];
                    i += 3;
                } else if (StartsWithNoCase(format, i, "ampm")) {
                    out += pm ? fs.TimePMString : fs.TimeAMString;
                    i += 4;
                } else {
                    out += c;
                    ++i;
                }
                break;
            }
            case '/':
                out += fs.DateSeparator;
                ++i;
                break;
            case ':':
                out += fs.TimeSeparator;
                ++i;
                break;
            case '\'':
            case '"': {
                size_t end = SkipQuoted(format, i);
                out.append(QuotedText(format, i, end));
                i = end;
                break;
            }
            default:
                out += c;
                ++i;
        }
    }
}

}  // namespace

std::string FormatDateTime(std::string_view format, TDateTime value) {
    return FormatDateTime(format, value, FormatSettings);
}

std::string FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& settings) {
    TDateParts p = Split(value);
    bool hasTime = p.Hour != 0 || p.Minute != 0 || p.Second != 0 || p.MSec != 0;
    std::string out;
    AppendDateTime(out, format.empty() ? std::string_view("c") : format, p, hasTime, settings, 0);
    return out;
}

std::string DateToStr(TDateTime value) { return FormatDateTime("ddddd", value); }
std::string TimeToStr(TDateTime value) { return FormatDateTime("tt", value); }
std::string DateTimeToStr(TDateTime value) { return FormatDateTime("c", value); }

// ---------------------------------------------------------------------------------------------
// StrToDateTime

namespace {

class TDateScanner {
public:
    TDateScanner(std::string_view text, const TFormatSettings& fs) : FText(text), FSettings(fs) {}

    bool AtEnd() {
        SkipBlanks();
        return FPos == FText.size();
    }

    bool ScanDate(TDateTime& date) {
        size_t start = FPos;
        int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
        if (!ScanNumber(n1, l1) || !ScanChar(FSettings.DateSeparator) || !ScanNumber(n2, l2)) {
            FPos = start;
            return false;
        }
        int y = 0, m = 0, d = 0, yearLength = 4;
        char order = DateOrder();
        if (ScanChar(FSettings.DateSeparator)) {
            if (!ScanNumber(n3, l3)) {
                FPos = start;
                return false;
            }
            if (order == 'Y') {
                y = n1, m = n2, d = n3, yearLength = l1;
            } else if (order == 'D') {
                d = n1, m = n2, y = n3, yearLength = l3;
            } else {
                m = n1, d = n2, y = n3, yearLength = l3;
            }
            if (y <= 99 && yearLength <= 2) y = WidenYear(y);
        } else {
            y = CurrentYear();
            if (order == 'D') {
                d = n1, m = n2;
            } else {
                m = n1, d = n2;
            }
        }
        ScanChar(FSettings.DateSeparator);  // a trailing separator is allowed
        if (!TryEncodeDate(y, m, d, date)) {
            FPos = start;
            return false;
        }
        return true;
    }

    bool ScanTime(TDateTime& time) {
        size_t start = FPos;
        int hour = 0, minute = 0, second = 0, msec = 0, l = 0;
        if (!ScanNumber(hour, l) || !ScanChar(FSettings.TimeSeparator) || !ScanNumber(minute, l)) {
            FPos = start;
            return false;
        }
        if (ScanChar(FSettings.TimeSeparator)) {
            if (!ScanNumber(second, l)) {
                FPos = start;
                return false;
            }
            if (ScanChar(FSettings.DecimalSeparator) && !ScanNumber(msec, l)) {
                FPos = start;
                return false;
            }
        }
        SkipBlanks();
        int half = ScanAmPm();
        if (half >= 0) {
            if (hour < 1 || hour > 12) {
                FPos = start;
                return false;
            }
            hour = hour % 12 + half * 12;
        }
        if (!TryEncodeTime(hour, minute, second, msec, time)) {
            FPos = start;
            return false;
        }
        return true;
    }

private:
    void SkipBlanks() {
        while (FPos < FText.size() && FText[FPos] == ' ') ++FPos;
    }

    bool ScanNumber(int& value, int& length) {
        SkipBlanks();
        size_t start = FPos;
        value = 0;
        while (FPos < FText.size() && IsDigit(FText[FPos]) && FPos - start < 9) value = value * 10 + (FText[FPos++] - '0');
        length = static_cast<int>(FPos - start);
        return length > 0 && (FPos == FText.size() || !IsDigit(FText[FPos]));
    }

    bool ScanChar(char ch) {
        SkipBlanks();
        if (FPos < FText.size() && FText[FPos] == ch) {
            ++FPos;
            return true;
        }
        return false;
    }

    // 0 for am, 1 for pm, -1 for neither.
    int ScanAmPm() {
        const std::string_view words[4] = {FSettings.TimeAMString, FSettings.TimePMString, "AM", "PM"};
        for (int k = 0; k < 4; ++k) {
            if (!words[k].empty() && StartsWithNoCase(FText, FPos, words[k])) {
                FPos += words[k].size();
                return k % 2;
            }
        }
        return -1;
    }

    // 'D', 'M' or 'Y': the first of the three letters in the short date format.
    char DateOrder() const {
        const std::string& f = FSettings.ShortDateFormat;
        for (size_t i = 0; i < f.size(); ++i) {
            if (f[i] == '\'' || f[i] == '"') {
                i = SkipQuoted(f, i) - 1;
                continue;
            }
            char c = static_cast<char>(f[i] & ~0x20);
            if (c == 'D' || c == 'M' || c == 'Y') return c;
        }
        return 'M';
    }

    int WidenYear(int y) const {
        int window = FSettings.TwoDigitYearCenturyWindow;
        int base = CurrentYear() - window;
        y += base / 100 * 100;
        if (window > 0 && y < base) y += 100;
        return y;
    }

    static int CurrentYear() {
        uint16_t y = 0, m = 0, d = 0;
        DecodeDate(Now(), y, m, d);
        return y;
    }

    std::string_view FText;
    const TFormatSettings& FSettings;
    size_t FPos = 0;
};

}  // namespace

bool TryStrToDateTime(std::string_view text, TDateTime& value) {
    return TryStrToDateTime(text, value, FormatSettings);
}

bool TryStrToDateTime(std::string_view text, TDateTime& value, const TFormatSettings& settings) {
    TDateScanner scanner(text, settings);
    TDateTime date = 0, time = 0;
    if (scanner.ScanDate(date)) {
        if (!scanner.AtEnd() && (!scanner.ScanTime(time) || !scanner.AtEnd())) return false;
        value = date >= 0 ? date + time : date - time;
        return true;
    }
    if (!scanner.ScanTime(time) || !scanner.AtEnd()) return false;
    value = time;
    return true;
}

TDateTime StrToDateTime(std::string_view text) { return StrToDateTime(text, FormatSettings); }

TDateTime StrToDateTime(std::string_view text, const TFormatSettings& settings) {
    TDateTime value = 0;
    if (!TryStrToDateTime(text, value, settings))
        throw EConvertError("'" + std::string(text) + "' is not a valid date and time");
    return value;
}

// =============================================================================================
// Strings

namespace {

// Malformed bytes decode to values above the Unicode range, so no case mapping touches them and
// they equal no character.
constexpr uint32_t MalformedBase = 0x110000;

// Reads one character at s[i] and moves i past it.
uint32_t DecodeAt(std::string_view s, size_t& i) {
    const TUtf8Char c = NextUtf8Char(s, i);
    return c.Malformed ? MalformedBase + c.CodePoint : c.CodePoint;
}

// Letter case of the Latin-1 and Latin Extended-A letters; every pair has the same UTF-8 length,
// so case changes never move byte positions.
uint32_t UpperOf(uint32_t cp) {
    if (cp >= 'a' && cp <= 'z') return cp - 32;
    if (cp < 0xE0) return cp;
    if (cp <= 0xFE) return cp == 0xF7 ? cp : cp - 0x20;
    if (cp == 0xFF) return 0x178;
    if (cp == 0x131) return cp;  // dotless i has no upper case of its own length
    if ((cp >= 0x100 && cp <= 0x137) || (cp >= 0x14A && cp <= 0x177)) return cp & ~1u;
    if ((cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E)) return (cp % 2 == 0) ? cp - 1 : cp;
    return cp;
}

uint32_t LowerOf(uint32_t cp) {
    if (cp >= 'A' && cp <= 'Z') return cp + 32;
    if (cp < 0xC0) return cp;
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
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        uint32_t x = fold(DecodeAt(a, i));
        uint32_t y = fold(DecodeAt(b, j));
        if (x != y) return x < y ? -1 : 1;
    }
    return Sign(static_cast<long>(a.size() - i) - static_cast<long>(b.size() - j));
}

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
    for (size_t i = from; i < text.size(); DecodeAt(text, i)) {
        const size_t length = MatchTextAt(text, i, pattern);
        if (length != std::string_view::npos) return {i, length};
    }
    return {std::string_view::npos, 0};
}

}  // namespace

std::string UpperCase(std::string_view s) {
    std::string out(s);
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

int CompareText(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(AsciiUpper(a[i]));
        unsigned char y = static_cast<unsigned char>(AsciiUpper(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return Sign(static_cast<long>(a.size()) - static_cast<long>(b.size()));
}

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
    if (oldPattern.empty()) return std::string(s);
    std::string out;
    size_t from = 0;
    while (from <= s.size()) {
        const TMatch match = FindFrom(s, oldPattern, from, flags & rfIgnoreCase);
        if (match.At == std::string_view::npos) break;
        out.append(s.substr(from, match.At - from));
        out.append(newPattern);
        from = match.At + match.Length;
        if (!(flags & rfReplaceAll)) break;
    }
    out.append(s.substr(std::min(from, s.size())));
    return out;
}

int Pos(std::string_view sub, std::string_view s) {
    if (sub.empty()) return 0;
    size_t at = s.find(sub);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

std::string Copy(std::string_view s, int index, int count) {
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
        if (c == quote) out += quote;
    }
    out += quote;
    return out;
}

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
    std::string out = AnsiExtractQuotedStr(rest, quote);
    // Not quoted, or text after the closing quote: not a quoted string.
    if (s.empty() || s[0] != quote || !rest.empty()) return std::string(s);
    return out;
}

std::string BoolToStr(bool value, bool useBoolStrs) {
    if (useBoolStrs) return value ? "True" : "False";
    return value ? "-1" : "0";
}

size_t Utf8SequenceLength(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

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
    bool valid = extra > 0 && s.size() - i > extra;
    uint32_t cp = b & (0x3Fu >> extra);
    for (size_t k = 1; valid && k <= extra; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        valid = k == 1 ? (c >= low && c <= high) : (c & 0xC0) == 0x80;
        cp = (cp << 6) | (c & 0x3Fu);
    }
    if (!valid) {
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
        if (c.Malformed) AppendUtf8(out, c.CodePoint);
        else out.append(text.substr(start, i - start));
    }
    return out;
}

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
    return std::string(text.substr(0, Utf8CharsPrefix(text, n > 0 ? n - 1 : 0)));
}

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
