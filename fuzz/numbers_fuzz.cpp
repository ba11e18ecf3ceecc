// Number and date text. The input is a text to parse, a zero byte, then a picture. What parses as a
// number or date is written with the writers (the picture among them) and the writers' standard
// forms parse again; integers exactly.
#include <cmath>

#include "fuzz/fuzzing.h"
#include "platform/core/exception.h"
#include "platform/core/sysutils.h"

namespace {

// A second locale whose decimal and thousand separators are a comma and a point, and whose date
// separator is the thousand separator too, so that parsers and writers must follow the settings
// they are given. Built once, on first use.
const TFormatSettings& CommaSettings() {
    static const TFormatSettings settings = [] {
        TFormatSettings s;
        s.DecimalSeparator = ',';
        s.ThousandSeparator = '.';
        s.DateSeparator = '.';
        s.ShortDateFormat = "d.m.yy";
        return s;
    }();
    return settings;
}

// Runs one call that may refuse its arguments. Only Exception is accepted, and it must carry a
// message; an exception of another kind passes through and ends the run.
template <class F>
void Guarded(F&& f) {
    try {
        f();
    } catch (const Exception& e) {
        FuzzRefused(e);
    }
}

void Floats(const std::string& text, const std::string& picture, int precision, int digits) {
    for (const TFormatSettings* settings : {&InvariantFormatSettings(), &CommaSettings()}) {
        double value = 0;
        if (!TryStrToFloat(text, value, *settings)) continue;
        const std::string general = FloatToStr(value, *settings);
        double again = 0;
        // Only that the written text parses is checked; again is not compared with value.
        FuzzCheck(TryStrToFloat(general, again, *settings), "FloatToStr writes what StrToFloat refuses");
        for (TFloatFormat f : {ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency})
            Guarded([&] { FloatToStrF(value, f, precision, digits, *settings); });
        Guarded([&] { FormatFloat(picture, value, *settings); });
        // The picture comes from the input, so its format specifiers may not fit the argument; a
        // refusal is then a proper outcome.
        Guarded([&] { Format(picture, {value}, *settings); });
        Guarded([&] { FormatDateTime(picture, value, *settings); });
        Guarded([&] { RoundClamp(value, -1000, 1000, 0); });
        Guarded([&] { Round(value); });
        Guarded([&] { Trunc(value); });
    }
}

void Integers(const std::string& text, const std::string& picture) {
    int value = 0;
    if (TryStrToInt(text, value)) {
        // These parses stand outside Guarded, so a refusal of the written text ends the run just
        // as a different value does.
        FuzzCheck(StrToInt(IntToStr(value)) == value, "IntToStr writes another integer");
        // The "$" prefix marks hexadecimal for StrToInt: 255 is written as FF and has to come back
        // from "$FF" as 255.
        FuzzCheck(StrToInt(std::string("$").append(IntToHex(value, 1))) == value, "IntToHex writes another integer");
        Guarded([&] { Format(picture, {value, text}); });
    }
    int64_t wide = 0;
    // Tried whether or not the int parse took the text: 3000000000 does not fit an int but fits
    // here.
    if (TryStrToInt64(text, wide)) {
        FuzzCheck(StrToInt64(IntToStr(static_cast<long long>(wide))) == wide, "IntToStr writes another Int64");
        FuzzCheck(StrToInt64(std::string("$").append(IntToHex(static_cast<long long>(wide), 1))) == wide,
                  "IntToHex writes another Int64");
    }
}

void Dates(const std::string& text, const std::string& picture) {
    for (const TFormatSettings* settings : {&InvariantFormatSettings(), &CommaSettings()}) {
        TDateTime value = 0;
        if (!TryStrToDateTime(text, value, *settings)) continue;
        // "c" stands for the short date and time form. With d.m.yy the century is not written, so
        // the check asks only that the text parses, not that the date is equal.
        const std::string standard = FormatDateTime("c", value, *settings);
        TDateTime again = 0;
        FuzzCheck(TryStrToDateTime(standard, again, *settings), "DateTimeToStr writes what StrToDateTime refuses");
        Guarded([&] { FormatDateTime(picture, value, *settings); });
        uint16_t y, m, d, h, n, s, ms;
        DecodeDate(value, y, m, d);
        DecodeTime(value, h, n, s, ms);
        DayOfWeek(value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> pieces = FuzzPieces(data, size, 2);
    const std::string& text = pieces[0];
    const std::string& picture = pieces[1];
    // The bytes that pick precision and digits are also the start of the text: "12" gives 49 % 20
    // = 9 and 50 % 20 = 10. Both stay within 0 to 19; inputs too short to supply them use 15 and
    // 2.
    const int precision = size > 0 ? data[0] % 20 : 15;
    const int digits = size > 1 ? data[1] % 20 : 2;
    Floats(text, picture, precision, digits);
    Integers(text, picture);
    Dates(text, picture);
    return 0;
}
