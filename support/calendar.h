// The calendar behind time stamps and durations: a millisecond count since 1970-01-01 00:00 UTC,
// shifted by a zone offset, split into proleptic Gregorian date fields and the time of day.
#pragma once

#include <cstdint>

namespace quil {

constexpr std::int64_t kMillisPerSecond = 1000;
constexpr std::int64_t kMillisPerMinute = 60 * kMillisPerSecond;
constexpr std::int64_t kMillisPerHour = 60 * kMillisPerMinute;
constexpr std::int64_t kMillisPerDay = 24 * kMillisPerHour;

struct CalendarFields {
  std::int64_t days;  // whole days since 1970-01-01 (floor), negative before it
  std::int64_t year;  // astronomical numbering: year 0 is 1 BC
  int month;          // 1 to 12
  int day;            // 1 to 31
  int weekday;        // 0 Sunday to 6 Saturday
  int hour;           // 0 to 23
  int minute;
  int second;
  int millisecond;
};

// The fields of `millis` + `zoneOffsetMillis` (the sum wraps around like 64-bit arithmetic).
CalendarFields calendarFields(std::int64_t millis, std::int64_t zoneOffsetMillis = 0);

// Day number since 1970-01-01 of a date of the proleptic Gregorian calendar (month 1 to 12).
std::int64_t daysFromCivil(std::int64_t year, int month, int day);

// Milliseconds since 1970 of a UTC date and time; the inverse of `calendarFields`.
std::int64_t utcMillis(std::int64_t year, int month, int day, int hour = 0, int minute = 0,
                       int second = 0, int millisecond = 0);

// Time values this close to the ends of the 64-bit range stand for "never" and "forever": their
// upper 32 bits lie within 21,600,000 of the most positive or most negative 32-bit value.
enum class Infinity { kNone, kPositive, kNegative };
Infinity infinityOf(std::int64_t millis);

}  // namespace quil
