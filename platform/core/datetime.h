#pragma once
// Dates and times (TDateTime: days since 1899-12-30, the fraction is the time of day): encoding,
// decoding, the clock, and date-time text by picture and by the format settings.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/formatsettings.h"
#include "platform/core/types.h"

bool TryEncodeDate(int year, int month, int day, TDateTime& value);
TDateTime EncodeDate(int year, int month, int day);  // EConvertError for an invalid date
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& value);
TDateTime EncodeTime(int hour, int minute, int second, int msec);  // EConvertError
void DecodeDate(TDateTime value, uint16_t& year, uint16_t& month, uint16_t& day);
void DecodeTime(TDateTime value, uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& msec);
int DayOfWeek(TDateTime value);  // 1 = Sunday ... 7 = Saturday
bool IsLeapYear(int year);
TDateTime Now();
// The current time as a file time: 100-ns units since 1601-01-01, UTC.
int64_t CurrentFileTime();
TDateTime Date();
TDateTime Time();

// The usual picture letters: c d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz
// t tt am/pm a/p ampm, "/" and ":" for the separators, '...' and "..." literals. An empty format is "c".
std::string FormatDateTime(std::string_view format, TDateTime value);
std::string FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& settings);
std::string DateToStr(TDateTime value);
std::string TimeToStr(TDateTime value);
std::string DateTimeToStr(TDateTime value);

// A date in the order of ShortDateFormat with DateSeparator, optionally followed by a time with
// TimeSeparator (hours, minutes, optional seconds and milliseconds, optional am/pm), or a time alone.
bool TryStrToDateTime(std::string_view text, TDateTime& value);
bool TryStrToDateTime(std::string_view text, TDateTime& value, const TFormatSettings& settings);
TDateTime StrToDateTime(std::string_view text);  // EConvertError
TDateTime StrToDateTime(std::string_view text, const TFormatSettings& settings);
