/*
 * Checks the conversion between milliseconds since 1970 and calendar fields in both directions.
 * Fixed instants cover leap years and dates before 1970, and a walk over more than three thousand
 * years compares each day with the one derived from its predecessor. The remaining tests cover
 * zone offsets, the limits at which an instant counts as infinite, and the smallest and largest
 * 64-bit values.
 */
#include "support/calendar.h"

#include <gtest/gtest.h>

#include <limits>

namespace quil {
namespace {

// Months and days count from 1. The weekday counts from 0 for Sunday, so 1970-01-01, a Thursday,
// has 4.
struct KnownInstant {
  std::int64_t millis;
  std::int64_t year;
  int month, day, hour, minute, second, millisecond, weekday;
};

TEST(CalendarTest, SplitsKnownInstantsIntoUtcFields) {
  // 1900 and 2100 are divisible by 100 but not by 400 and have no 29 February: the two instants of
  // 1900 lie 86,400,000 ms apart, yet go from 28 February straight to 1 March. 1600 and 2000 do
  // have the day.
  const KnownInstant cases[] = {
      {0, 1970, 1, 1, 0, 0, 0, 0, 4},
      {-1, 1969, 12, 31, 23, 59, 59, 999, 3},
      {1425284130250, 2015, 3, 2, 8, 15, 30, 250, 1},
      {951782400000, 2000, 2, 29, 0, 0, 0, 0, 2},
      {951868800000, 2000, 3, 1, 0, 0, 0, 0, 3},
      {-2203977600000, 1900, 2, 28, 0, 0, 0, 0, 3},
      {-2203891200000, 1900, 3, 1, 0, 0, 0, 0, 4},
      {4107456000000, 2100, 2, 28, 0, 0, 0, 0, 0},
      {-11670998400000, 1600, 2, 29, 0, 0, 0, 0, 2},
      {-62135596800000, 1, 1, 1, 0, 0, 0, 0, 1},
      {253402300799999, 9999, 12, 31, 23, 59, 59, 999, 5},
  };
  for (const KnownInstant& c : cases) {
    SCOPED_TRACE(c.millis);
    CalendarFields f = calendarFields(c.millis);
    EXPECT_EQ(f.year, c.year);
    EXPECT_EQ(f.month, c.month);
    EXPECT_EQ(f.day, c.day);
    EXPECT_EQ(f.hour, c.hour);
    EXPECT_EQ(f.minute, c.minute);
    EXPECT_EQ(f.second, c.second);
    EXPECT_EQ(f.millisecond, c.millisecond);
    EXPECT_EQ(f.weekday, c.weekday);
    // The way back must give the same instant, so no field may lose information.
    EXPECT_EQ(utcMillis(c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond),
              c.millis);
  }
}

// Also holds for zero and negative years, because the remainder of an exact multiple is 0 whatever
// its sign.
bool isLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int monthLength(std::int64_t y, int m) {
  static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month counts from 1 and must lie in 1 to 12, since it indexes the table directly.
  return m == 2 && isLeap(y) ? 29 : lengths[m - 1];
}

// Walks day by day across several 400-year cycles (years -801 to 2400) and checks that each day
// follows the previous one by the Gregorian rules, and that the weekday advances by one.
TEST(CalendarTest, ConsecutiveDaysFollowTheGregorianCalendar) {
  std::int64_t first = daysFromCivil(-801, 1, 1);
  std::int64_t last = daysFromCivil(2400, 12, 31);
  CalendarFields prev = calendarFields(first * kMillisPerDay);
  ASSERT_EQ(prev.year, -801);
  ASSERT_EQ(prev.month, 1);
  ASSERT_EQ(prev.day, 1);
  for (std::int64_t d = first + 1; d <= last; ++d) {
    // Noon is used so that the division into days meets a remainder that is not zero.
    CalendarFields f = calendarFields(d * kMillisPerDay + 12 * kMillisPerHour);
    std::int64_t y = prev.year;
    int m = prev.month, day = prev.day + 1;
    if (day > monthLength(y, m)) {
      day = 1;
      if (++m > 12) {
        m = 1;
        ++y;
      }
    }
    // FAIL leaves the test at the first wrong day; going on would measure later days against a
    // wrong predecessor.
    if (f.year != y || f.month != m || f.day != day || f.days != d ||
        f.weekday != (prev.weekday + 1) % 7 || f.hour != 12) {
      FAIL() << "day " << d << " gives " << f.year << "-" << f.month << "-" << f.day
             << ", expected " << y << "-" << m << "-" << day;
    }
    prev = f;
  }
}

TEST(CalendarTest, InstantsBefore1970UseFloorDivision) {
  // The instant is -86,400,001 ms. Floor division gives day -2 and 86,399,999 ms, which is
  // 1969-12-30 23:59:59.999; truncation would give day -1 and a negative time of day.
  CalendarFields f = calendarFields(-kMillisPerDay - 1);
  EXPECT_EQ(f.days, -2);
  EXPECT_EQ(f.day, 30);
  EXPECT_EQ(f.hour, 23);
  EXPECT_EQ(f.millisecond, 999);
  // Year 0 is 1 BC and a leap year.
  EXPECT_EQ(daysFromCivil(1, 1, 1) - daysFromCivil(0, 1, 1), 366);
}

TEST(CalendarTest, ZoneOffsetShiftsTheFields) {
  CalendarFields f = calendarFields(0, -kMillisPerHour);
  EXPECT_EQ(f.year, 1969);
  EXPECT_EQ(f.hour, 23);
  EXPECT_EQ(f.weekday, 3);
}

TEST(CalendarTest, InfinityIsDecidedByTheUpperHalf) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  // The upper 32 bits are 2125883647 here, the smallest upper half that counts as positive
  // infinity. Subtracting 1 lowers that half to 2125883646, and the instant is finite again.
  constexpr std::int64_t kUpperEdge = static_cast<std::int64_t>(2147483647 - 21600000) << 32;
  // Multiplied instead of shifted, because shifting a negative value to the left was undefined
  // before C++20. Any lower half still belongs to this edge, so adding 0xFFFFFFFF stays infinite,
  // while adding 2^32 moves to the next upper half.
  constexpr std::int64_t kLowerEdge =
      static_cast<std::int64_t>(-2147483648LL + 21600000) * (std::int64_t{1} << 32);
  EXPECT_EQ(infinityOf(kMax), Infinity::kPositive);
  EXPECT_EQ(infinityOf(kUpperEdge), Infinity::kPositive);
  EXPECT_EQ(infinityOf(kUpperEdge - 1), Infinity::kNone);
  EXPECT_EQ(infinityOf(kMin), Infinity::kNegative);
  EXPECT_EQ(infinityOf(kLowerEdge + 0xFFFFFFFFLL), Infinity::kNegative);
  EXPECT_EQ(infinityOf(kLowerEdge + (std::int64_t{1} << 32)), Infinity::kNone);
  EXPECT_EQ(infinityOf(0), Infinity::kNone);
  EXPECT_EQ(infinityOf(-1), Infinity::kNone);
}

TEST(CalendarTest, FieldsOfTheExtremeInstantsStayInRange) {
  CalendarFields lowest = calendarFields(std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(lowest.days, -106751991168);
  // 60,424,192 ms into its day.
  EXPECT_EQ(lowest.hour, 16);
  EXPECT_EQ(lowest.minute, 47);
  EXPECT_EQ(lowest.second, 4);
  EXPECT_EQ(lowest.millisecond, 192);
  CalendarFields highest = calendarFields(std::numeric_limits<std::int64_t>::max());
  // The largest value lies 25,975,807 ms into its day, which is 07:12:55.807.
  EXPECT_EQ(highest.days, 106751991167);
  EXPECT_EQ(highest.hour, 7);
  EXPECT_EQ(highest.millisecond, 807);
}

}  // namespace
}  // namespace quil
