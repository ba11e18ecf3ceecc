#pragma once
// Floating-point numbers as text and back: FloatToStr, FloatToStrF, number pictures (FormatFloat) and
// StrToFloat, all driven by the format settings, never by the C or C++ locale.
#include <string>
#include <string_view>

#include "platform/core/formatsettings.h"

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// The most digits a double is converted to before any rounding to the caller's precision.
constexpr int FloatTextMaxDigits = 18;

// General form with 15 significant digits: fixed unless the decimal exponent is below -4 or above 14
// ("0.0001", "1E-5", "123456789012345", "1E15"); "INF", "-INF" and "NAN" for the special values.
// Every finite value's text reads back as a number: where 15 digits would round beyond the largest
// double, 17 are written ("1.7976931348623157E308").
std::string FloatToStr(double value);
std::string FloatToStr(double value, const TFormatSettings& settings);
// Precision significant digits (1..18), Digits decimals or exponent digits; rounds as FormatFloat does.
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits);
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings& settings);
// Number pictures: up to three sections "positive;negative;zero", "0" "#" "." "," "E+00" "E-00",
// quoted literals. Halves are rounded away from zero on the value's correctly rounded 18-digit decimal
// form (so "0" gives 2.5 as "3", "0.00" gives 1.005, stored as 1.00499..., as "1.00"). A value that
// rounds to zero is written without its minus sign, in the zero section when there is one.
std::string FormatFloat(std::string_view format, double value);
std::string FormatFloat(std::string_view format, double value, const TFormatSettings& settings);
// The fixed picture of a number of decimals: "0" for none, else "0." and that many zeros, at most
// 324 (no double has a digit beyond it), so a decimals setting of any size gives a short picture.
std::string FixedDecimalsPicture(int decimals);

// Accept optional blanks around an optional sign, digits with at most one DecimalSeparator, an
// optional exponent; also "INF", "-INF" and "NAN". Nothing else.
bool TryStrToFloat(std::string_view text, double& value);
bool TryStrToFloat(std::string_view text, double& value, const TFormatSettings& settings);
double StrToFloat(std::string_view text);  // EConvertError when the text is no number
double StrToFloat(std::string_view text, const TFormatSettings& settings);
double StrToFloatDef(std::string_view text, double defaultValue);
double StrToFloatDef(std::string_view text, double defaultValue, const TFormatSettings& settings);
