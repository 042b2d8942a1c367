/*
 * Writes a duration by treating it as a time after 1970 in UTC and formatting it with a date
 * pattern, so hours, minutes and seconds come from the calendar fields and whole days from the D
 * field. duration deals with infinite, zero and negative values first. It then splits the rest
 * into Parts, whose largest non-zero unit, and in compact form the smallest too, decides the
 * pattern.
 */
#include "support/duration_format.h"

#include <string_view>

#include "support/calendar.h"
#include "support/date_format.h"

namespace quil {
namespace {

enum class Unit { kMillisecond, kSecond, kMinute, kHour, kDay };

struct Parts {
  std::int64_t days, hours, minutes, seconds, millis;
};

// Expects a positive value. For example, 90061001 ms splits into 1 day, 1 hour, 1 minute, 1 second
// and 1 ms.
Parts partsOf(std::int64_t millis) {
  return {millis / kMillisPerDay, millis / kMillisPerHour % 24, millis / kMillisPerMinute % 60,
          millis / kMillisPerSecond % 60, millis % kMillisPerSecond};
}

Unit largestUnit(const Parts& p) {
  if (p.days != 0) return Unit::kDay;
  if (p.hours != 0) return Unit::kHour;
  if (p.minutes != 0) return Unit::kMinute;
  if (p.seconds != 0) return Unit::kSecond;
  return Unit::kMillisecond;
}

// Looks from the finest unit upward, the reverse of largestUnit; together they give the span of
// units a compact text must show.
Unit smallestUnit(const Parts& p) {
  if (p.millis != 0) return Unit::kMillisecond;
  if (p.seconds != 0) return Unit::kSecond;
  if (p.minutes != 0) return Unit::kMinute;
  if (p.hours != 0) return Unit::kHour;
  return Unit::kDay;
}

// Used below one minute. From 1 to 9 seconds the two fields stand side by side to read as
// milliseconds: 4005 gives "4" and "005", so "4005 ms". 250 prints as "250 ms" and 12345 as
// "12.345 s".
std::u16string_view secondsPattern(const Parts& p) {
  if (p.seconds == 0) return u"S 'ms'";
  if (p.seconds < 10) return u"sSSS 'ms'";
  return u"s.SSS 's'";
}

std::u16string_view fullPattern(const Parts& p) {
  switch (largestUnit(p)) {
    case Unit::kDay:
      return u"D'd' HH:mm:ss.SSS";
    case Unit::kHour:
      return u"H:mm:ss.SSS";
    case Unit::kMinute:
      return u"m'm' s.SSS's'";
    default:
      return secondsPattern(p);
  }
}

std::u16string_view compactPattern(const Parts& p) {
  Unit smallest = smallestUnit(p);
  switch (largestUnit(p)) {
    case Unit::kDay:
      switch (smallest) {
        case Unit::kMillisecond:
          return u"D'd' HH:mm:ss.SSS";
        case Unit::kSecond:
          return u"D'd' HH:mm:ss";
        case Unit::kMinute:
          return u"D'd' HH:mm";
        case Unit::kHour:
          return u"D'd' H'h'";
        default:
          return u"D 'd'";
      }
    case Unit::kHour:
      switch (smallest) {
        case Unit::kMillisecond:
          return u"H:mm:ss.SSS";
        case Unit::kSecond:
          return u"H:mm:ss";
        case Unit::kMinute:
          return u"H:mm";
        default:
          return u"H 'h'";
      }
    case Unit::kMinute:
      switch (smallest) {
        case Unit::kMillisecond:
          return u"m'm' s.SSS's'";
        case Unit::kSecond:
          return u"m'm' s's'";
        default:
          return u"m 'm'";
      }
    default:
      // Without milliseconds the seconds are not zero here, as duration has already returned for
      // 0; 5000 prints as "5 s".
      return p.millis != 0 ? secondsPattern(p) : u"s 's'";
  }
}

std::u16string duration(std::int64_t millis, bool compact) {
  // Has to come before the negation below, because the smallest 64-bit value has no positive
  // counterpart.
  if (infinityOf(millis) != Infinity::kNone) return formatDate(millis, kTimeZonePattern);
  if (millis == 0) return u"0 s";
  if (millis < 0) return u"-" + duration(-millis, compact);
  Parts p = partsOf(millis);
  return formatDate(millis, compact ? compactPattern(p) : fullPattern(p));
}

}  // namespace

std::u16string formatDuration(std::int64_t millis) { return duration(millis, false); }

std::u16string formatDurationCompact(std::int64_t millis) { return duration(millis, true); }

}  // namespace quil
