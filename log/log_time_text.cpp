/*
 * Formats millisecond time stamps as UTC text with integer arithmetic alone, so neither the time
 * zone nor the locale of the machine matters.
 */
#include "log/log_time_text.h"

#include <cstdio>

namespace quil {
namespace {

std::u16string formatUtc(std::int64_t millis, bool withMillis) {
  std::int64_t days = millis / 86400000, ofDay = millis % 86400000;
  // Division truncates toward zero, so times before 1970 borrow a day: -1 ms becomes day -1 with
  // 86399999 ms, which is 1969-12-31 23:59:59.999.
  if (ofDay < 0) {
    ofDay += 86400000;
    --days;
  }
  // Civil date from days since 1970-01-01 (proleptic Gregorian).
  std::int64_t z = days + 719468;
  // Days are counted from 0000-03-01 in eras of 400 years, 146097 days each. Years that begin in
  // March put the leap day last.
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  std::int64_t doe = z - era * 146097;
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0. For time 0, `doy` is 306, so `mp` is 10, giving January 1, and
  // the year moves up from 1969 to 1970.
  std::int64_t mp = (5 * doy + 2) / 153;
  std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char text[64];
  int n = std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld",
                        static_cast<long long>(year), static_cast<long long>(month),
                        static_cast<long long>(day), static_cast<long long>(ofDay / 3600000),
                        static_cast<long long>(ofDay / 60000 % 60),
                        static_cast<long long>(ofDay / 1000 % 60));
  if (withMillis) {
    n += std::snprintf(text + n, sizeof text - n, ".%03lld",
                       static_cast<long long>(ofDay % 1000));
  }
  return std::u16string(text, text + n);
}

}  // namespace

std::u16string formatLogTime(std::int64_t millis) { return formatUtc(millis, true); }
std::u16string formatLogTimeWithZone(std::int64_t millis) {
  return formatUtc(millis, false) + u" GMT";
}

}  // namespace quil
