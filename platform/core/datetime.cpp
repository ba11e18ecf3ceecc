#include "platform/core/datetime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "platform/core/exception.h"
#include "platform/core/picturetext.h"
#include "platform/core/sysutils.h"

namespace {

using picturetext::IsDigit;
using picturetext::QuotedText;
using picturetext::SkipQuoted;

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
    std::string digits = IntToStr(value);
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
