#pragma once
// The number, date and time conventions every text conversion reads: the process-wide settings,
// the invariant ones for persisted text, and a scope that saves and restores them.
#include <string>

struct TFormatSettings {
    char DecimalSeparator = '.';
    char ThousandSeparator = ',';
    char DateSeparator = '/';
    char TimeSeparator = ':';
    char ListSeparator = ',';
    std::string ShortDateFormat = "dd/mm/yyyy";
    std::string LongDateFormat = "dddd, d mmmm yyyy";
    std::string ShortTimeFormat = "hh:nn";
    std::string LongTimeFormat = "hh:nn:ss";
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
    std::string CurrencyString = "$";
    int CurrencyFormat = 0;    // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    int NegCurrFormat = 0;     // 0 "($1)" ... 15 "(1 $)", the usual sixteen negative layouts
    int CurrencyDecimals = 2;
    int TwoDigitYearCenturyWindow = 50;
    std::string ShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string LongMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                      "July",    "August",   "September", "October", "November", "December"};
    std::string ShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::string LongDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
};

// The process-wide settings; the UI thread changes them, and only around a call that needs it.
extern TFormatSettings FormatSettings;

// The default settings, which never change ("." as decimal separator): for text that is persisted.
const TFormatSettings& InvariantFormatSettings();

// Saves FormatSettings and restores them when it goes out of scope; the second form also switches the
// decimal separator for the scope (e.g. "." while a file is written).
class TFormatSettingsGuard {
public:
    TFormatSettingsGuard();
    explicit TFormatSettingsGuard(char decimalSeparator);
    ~TFormatSettingsGuard();
    TFormatSettingsGuard(const TFormatSettingsGuard&) = delete;
    TFormatSettingsGuard& operator=(const TFormatSettingsGuard&) = delete;

private:
    TFormatSettings FSaved;
};
