/*
 * Converts between millisecond counts and calendar fields by way of a day number. `daysFromCivil`
 * and `calendarFields` do opposite calculations on years that start in March, grouped into eras of
 * 400. Both rely on floor division, as truncation would give wrong days before 1970.
 */
#include "support/calendar.h"

#include <limits>

namespace quil {
namespace {

// 400 × 365 days plus 97 leap days.
constexpr std::int64_t kDaysPer400Years = 146097;
constexpr std::int64_t kInfinityMargin = 21600000;

// Rounds down where `/` rounds towards zero: -1 ms divided by a day gives -1, the day before 1970,
// and `floorMod` gives the matching 86,399,999 ms.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

std::int64_t floorMod(std::int64_t a, std::int64_t b) {
  std::int64_t r = a % b;
  return r != 0 && ((r < 0) != (b < 0)) ? r + b : r;
}

}  // namespace

std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
  // Years counted from March, so that the leap day ends the year; 400-year eras of 146,097 days.
  std::int64_t y = month <= 2 ? year - 1 : year;
  std::int64_t era = floorDiv(y, 400);
  std::int64_t yearOfEra = y - era * 400;
  std::int64_t monthFromMarch = month > 2 ? month - 3 : month + 9;
  // Five months from March have 153 days, and the formula spreads them: 1 April has month 1, so
  // (153 + 2) / 5 = 31 days precede it.
  std::int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + day - 1;
  std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * kDaysPer400Years + dayOfEra - 719468;
}

std::int64_t utcMillis(std::int64_t year, int month, int day, int hour, int minute, int second,
                       int millisecond) {
  return daysFromCivil(year, month, day) * kMillisPerDay + hour * kMillisPerHour +
         minute * kMillisPerMinute + second * kMillisPerSecond + millisecond;
}

CalendarFields calendarFields(std::int64_t millis, std::int64_t zoneOffsetMillis) {
  // Added as unsigned numbers, because signed overflow would be undefined.
  auto local = static_cast<std::int64_t>(static_cast<std::uint64_t>(millis) +
                                         static_cast<std::uint64_t>(zoneOffsetMillis));
  CalendarFields f{};
  f.days = floorDiv(local, kMillisPerDay);
  // From the remainder, not days × a day: that product leaves the 64-bit range near its ends.
  std::int64_t ofDay = floorMod(local, kMillisPerDay);
  f.hour = static_cast<int>(ofDay / kMillisPerHour);
  f.minute = static_cast<int>(ofDay / kMillisPerMinute % 60);
  f.second = static_cast<int>(ofDay / kMillisPerSecond % 60);
  f.millisecond = static_cast<int>(ofDay % kMillisPerSecond);
  // Day 0 was a Thursday.
  f.weekday = static_cast<int>(floorMod(f.days + 4, 7));

  std::int64_t z = f.days + 719468;  // days since 0000-03-01
  std::int64_t era = floorDiv(z, kDaysPer400Years);
  std::int64_t dayOfEra = z - era * kDaysPer400Years;
  // Removes the leap days before dividing. On the era's last day, 146096, this is (146096 - 100 +
  // 4 - 1) / 365 = 399; without the last term it would be 400.
  std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  f.day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  f.month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  f.year = yearOfEra + era * 400 + (f.month <= 2 ? 1 : 0);
  return f;
}

Infinity infinityOf(std::int64_t millis) {
  // The upper half fits in 32 bits, so the 64-bit differences below cannot overflow.
  std::int64_t upper = millis >> 32;  // arithmetic shift: the signed upper half
  if (std::numeric_limits<std::int32_t>::max() - upper <= kInfinityMargin)
    return Infinity::kPositive;
  if (upper - std::numeric_limits<std::int32_t>::min() <= kInfinityMargin)
    return Infinity::kNegative;
  return Infinity::kNone;
}

}  // namespace quil
