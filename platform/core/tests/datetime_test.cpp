/*
 * Checks date and time values held as a count of days from 1899-12-30, with the time of day as the
 * fraction. The tests build values from their parts, take them apart, write them by a format and
 * read them back from text. Writing and reading both depend on the global FormatSettings, so each
 * test that changes it first declares a TFormatSettingsGuard. The reading tests check their
 * results through FormatDateTime, so a fault there shows in them too.
 */
#include "platform/core/datetime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "platform/core/exception.h"
#include "platform/core/sysutils.h"
#include "platform/core/tests/specialvalues.h"

namespace {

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
    // At this size a double resolves only about half a microsecond, so a decode that cuts instead
    // of rounding to the millisecond could give 998.
    TDateTime t = EncodeDate(2024, 3, 15) + EncodeTime(23, 59, 59, 999);
    DecodeDate(t, y, m, d);
    DecodeTime(t, h, n, s, z);
    EXPECT_EQ((std::vector<int>{y, m, d, h, n, s, z}), (std::vector<int>{2024, 3, 15, 23, 59, 59, 999}));
    // Before 1899-12-30 the time still counts forward from midnight.
    DecodeDate(-1.25, y, m, d);
    // The whole part -1 is the 29th and the fraction's size, 0.25, is 06:00; rounding down to -2
    // would give the 28th at 18:00.
    DecodeTime(-1.25, h, n, s, z);
    EXPECT_EQ((std::vector<int>{y, m, d, h, n}), (std::vector<int>{1899, 12, 29, 6, 0}));
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 15)), 6);  // a Friday
    EXPECT_EQ(DayOfWeek(0), 7);                        // a Saturday
    // This is noon of the first valid day although the number lies below -693593, so the range has
    // to be checked on the whole part.
    DecodeDate(-693593.5, y, m, d);
    DecodeTime(-693593.5, h, n, s, z);
    EXPECT_EQ((std::vector<int>{y, m, d, h}), (std::vector<int>{1, 1, 1, 12}));
    EXPECT_THROW(DecodeDate(-693594.0, y, m, d), EConvertError);
    EXPECT_THROW(DecodeDate(2958466.0, y, m, d), EConvertError);
    // NaN and 1e300 must be refused before any conversion to an integer, which C++ leaves
    // undefined for them.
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
    // The bounds catch a wrong epoch or unit: a count from 1970 would fall below y2020.
    EXPECT_LT(before, y2020 + 100LL * 365 * 86400 * 10000000);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The sleep lasts at least 2 ms, which is 20,000 units of 100 ns.
    EXPECT_GE(CurrentFileTime() - before, 20000);
}

TEST(FormatDateTime, Letters) {
    TDateTime t = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);
    const struct {
        // Here mm means the minutes right after an hour and the month elsewhere: "hh:mm" gives
        // 14:07, but "yyyy-mm-dd" gives 03 for it.
        const char* format;
        // An am/pm marker changes only the nearest hour before it, so "h:nn h:nn am/pm" gives
        // "14:07 2:07 pm"; a lone or quoted a stays text.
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
    // With a time of exactly midnight, "c" writes the date alone.
    EXPECT_EQ(FormatDateTime("c", EncodeDate(2024, 3, 5)), "05/03/2024");
    EXPECT_EQ(FormatDateTime("h:nn am/pm", EncodeTime(0, 5, 0, 0)), "12:05 am");
    EXPECT_EQ(FormatDateTime("h:nn am/pm", EncodeTime(12, 5, 0, 0)), "12:05 pm");
    // The added 0.4 ms must not carry: 30.9994 seconds still prints as 30, never as 31.
    EXPECT_EQ(FormatDateTime("hh:nn:ss", EncodeTime(10, 20, 30, 999) + 0.4 / 86400000), "10:20:30");
}

TEST(FormatDateTime, Separators) {
    TFormatSettingsGuard guard;
    // In a format, '/' and ':' stand for these separators and are not copied literally.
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
    // The difference is 20,802 days and 37,230 seconds; it is rounded because a fraction of a day
    // is rarely exact in binary.
    EXPECT_EQ(Round((t - epoch) * 3600 * 24), 1797330030);
    TDateTime v = 0;
    // Failure is reported by false, not by an exception, for a wrong separator, a value out of
    // range, text left over and an empty text.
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
    // A time without a date leaves the day part zero.
    ASSERT_TRUE(TryStrToDateTime("10:30", v));
    EXPECT_DOUBLE_EQ(v, EncodeTime(10, 30, 0, 0));
    FormatSettings.ShortDateFormat = "dd/mm/yy";
    ASSERT_TRUE(TryStrToDateTime("05/03/24", v));
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", v), "2024-03-05");
    EXPECT_THROW(StrToDateTime("garbage"), EConvertError);
}

}  // namespace
