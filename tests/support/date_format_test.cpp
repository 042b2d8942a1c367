/*
 * Checks the formatting of instants by pattern, with and without a zone offset, and the ready-made
 * full and compact forms. Most tests are tables of an instant, a pattern and the expected text.
 * Instants near either end of the 64-bit range leave the pattern aside and print as a distance
 * from infinity. The last test covers the functions that append to an existing buffer.
 */
#include "support/date_format.h"

#include <gtest/gtest.h>

#include <limits>

#include "support/calendar.h"

namespace quil {
namespace {

constexpr std::int64_t kMonday = 1231124645006;  // 2009-01-05 03:04:05.006 UTC, a Monday
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

struct PatternCase {
  std::int64_t millis;
  std::u16string_view pattern;
  std::u16string_view expected;
};

TEST(DateFormatTest, PatternLetters) {
  // The number of repeated letters selects the form: MM is padded, MMM is the short name, and four
  // or more give the full name. S is padded only up to three letters, so SSSS prints a plain 6. D
  // is the number of whole days since 1970, grouped by an apostrophe: 1231124645006 / 86,400,000
  // gives 14'249.
  const PatternCase cases[] = {
      {kMonday, u"yyyy-MM-dd HH:mm:ss.SSS", u"2009-01-05 03:04:05.006"},
      {kMonday, u"y yy yyy yyyyy", u"2009 09 2009 02009"},
      {kMonday, u"M|MM|MMM|MMMM|MMMMM", u"1|01|Jan|January|January"},
      {kMonday, u"d H m s", u"5 3 4 5"},
      {kMonday, u"dd HH mm ss ddd", u"05 03 04 05 05"},
      {kMonday, u"S|SS|SSS|SSSS", u"6|06|006|6"},
      {kMonday, u"E|EE|EEE|EEEE|EEEEE", u"M|Mo|Mon|Monday|Monday"},
      {kMonday, u"D", u"14'249"},
      {kMonday, u"Z|ZZ|z|zzz", u"Z|+0000|GMT|GMT"},
      {kMonday, u"u", u"1231124645"},
      {kMonday, u"_yyyyMMdd_HHmmss_", u"_20090105_030405_"},
      {1425284130250, u"yyyy-MM-dd HH:mm:ss z", u"2015-03-02 08:15:30 GMT"},
      {0, u"EEEE d MMMM yyyy", u"Thursday 1 January 1970"},
      {951782400000, u"EEE yyyy-MM-dd", u"Tue 2000-02-29"},
      {-1, u"yyyy-MM-dd HH:mm:ss.SSS", u"1969-12-31 23:59:59.999"},
      {-1, u"u", u"-1"},
      {-11670998400000, u"yyyy-MM-dd EEE", u"1600-02-29 Tue"},
  };
  for (const PatternCase& c : cases) {
    SCOPED_TRACE(std::string(c.pattern.begin(), c.pattern.end()));
    EXPECT_EQ(formatDate(c.millis, c.pattern), c.expected);
  }
}

TEST(DateFormatTest, QuotesAndOtherCharacters) {
  // Text between apostrophes is copied as it stands, and a doubled apostrophe yields one. An
  // apostrophe that is never closed prints itself, and the letters after it keep their meaning, so
  // 'HH gives '03. Letters without a meaning, such as a, h and k, pass through.
  const PatternCase cases[] = {
      {kMonday, u"'at' HH 'h'", u"at 03 h"},
      {kMonday, u"HH''mm", u"03'04"},
      {kMonday, u"'o''clock' H", u"o'clock 3"},
      {kMonday, u"'yyyy'", u"yyyy"},
      {kMonday, u"''", u"'"},
      {kMonday, u"'HH", u"'03"},
      {kMonday, u"x-/ :#", u"x-/ :#"},
      {kMonday, u"ahk", u"ahk"},
      {kMonday, u"", u""},
  };
  for (const PatternCase& c : cases) {
    SCOPED_TRACE(std::string(c.pattern.begin(), c.pattern.end()));
    EXPECT_EQ(formatDate(c.millis, c.pattern), c.expected);
  }
}

TEST(DateFormatTest, YearsBeforeChrist) {
  std::int64_t yearZero = daysFromCivil(0, 1, 1) * kMillisPerDay;
  EXPECT_EQ(formatDate(yearZero, u"yyyy-MM-dd"), u"0001BC-01-01");
  EXPECT_EQ(formatDate(yearZero, u"yy"), u"01BC");
  // There is no year 0 in the BC count, so the printed year is 1 minus the calendar year: 1 -
  // (-43) = 44.
  EXPECT_EQ(formatDate(daysFromCivil(-43, 3, 15) * kMillisPerDay, u"y-MM-dd"), u"44BC-03-15");
  EXPECT_EQ(formatDate(daysFromCivil(1, 1, 1) * kMillisPerDay, u"yyyy"), u"0001");
}

TEST(DateFormatTest, ZoneOffsets) {
  constexpr std::int64_t kHour = kMillisPerHour;
  EXPECT_EQ(formatDate(0, u"HH:mm Z", kHour), u"01:00 +0100");
  // Three letters give the abbreviation where the offset has one, a single letter the GMT form.
  // The offset +05:30 below has no abbreviation and falls back to the GMT form.
  EXPECT_EQ(formatDate(0, u"zzz|z", kHour), u"CET|GMT+01:00");
  EXPECT_EQ(formatDate(0, u"zzz Z", 5 * kHour + 30 * kMillisPerMinute), u"GMT+05:30 +0530");
  EXPECT_EQ(formatDate(0, u"yyyy-MM-dd HH Z", -5 * kHour), u"1969-12-31 19 -0500");
  EXPECT_EQ(formatDate(0, u"zzz", -5 * kHour), u"EST");
  // Seconds since 1970 do not depend on the zone.
  EXPECT_EQ(formatDate(kMonday, u"u", kHour), u"1231124645");
}

TEST(DateFormatTest, InfiniteTimes) {
  EXPECT_EQ(formatDate(kMax, kTimePattern), u"+INFINITY");
  EXPECT_EQ(formatDate(kMin, kTimePattern), u"-INFINITY");
  EXPECT_EQ(formatDate(kMax - 1000, kTimePattern), u"+INFINITY-00:00:01.000");
  // 90061001 is 86,400,000 + 3,600,000 + 60,000 + 1,000 + 1, that is one day, one hour, one
  // minute, one second and one millisecond.
  EXPECT_EQ(formatDate(kMin + 90061001, kTimeZonePattern), u"-INFINITY+1d01:01:01.001");
  EXPECT_EQ(formatTime(kMax - 2 * kMillisPerDay), u"+INFINITY-2d00:00:00.000");
  EXPECT_EQ(formatTimeCompact(kMax), u"+INFINITY");
  EXPECT_EQ(formatTimeCompact(kMin), u"-INFINITY");
  EXPECT_EQ(formatTimeCompact(kMin + 1), u"-INFINITY+00:00:00.001");
}

TEST(DateFormatTest, CompactTimeShowsEveryNonZeroField) {
  // Trailing zero fields are dropped from the right, but a later field that is not zero keeps
  // those before it. 1231113605000 is five seconds past midnight and so prints 00:00:05, while
  // midnight itself prints the date alone.
  const std::pair<std::int64_t, std::u16string_view> cases[] = {
      {1231124645006, u"2009-01-05 03:04:05.006"},
      {1231124645000, u"2009-01-05 03:04:05"},
      {1231124640000, u"2009-01-05 03:04"},
      {1231114020000, u"2009-01-05 00:07"},
      {1231113605000, u"2009-01-05 00:00:05"},
      {1231113600000, u"2009-01-05"},
      {-kMillisPerDay, u"1969-12-31"},
  };
  for (const auto& [millis, expected] : cases) {
    EXPECT_EQ(formatTimeCompact(millis), expected) << millis;
  }
  EXPECT_EQ(formatTime(1231113600000), u"2009-01-05 00:00:00.000");
}

TEST(DateFormatTest, DateWritesItselfIntoALogBuffer) {
  std::u16string buffer = u"at ";
  // Text already in the buffer stays, and the date is added behind it.
  Date(1425284130250).appendTo(buffer);
  EXPECT_EQ(buffer, u"at 2015-03-02 08:15:30.250");
  std::u16string more = u"x";
  appendDate(more, 0, u"yyyy");
  EXPECT_EQ(more, u"x1970");
}

}  // namespace
}  // namespace quil
