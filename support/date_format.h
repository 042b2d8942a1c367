// Time stamps as text by pattern letters ("yyyy-MM-dd HH:mm:ss.SSS"). All times of this program
// are UTC: the zone offset is 0 unless a caller passes another one.
//
// Letters (a run of equal letters is one field of width n): y year ("yy" two digits, years up
// to 0 as 1 - year + "BC"), M month (1, 2 digits, 3 "Jan", 4+ "January"), d H m s (1 plain,
// 2+ two digits), S milliseconds (padded to n when n <= 3), D whole days (grouped), E weekday
// ("Thursday" when n > 3, else its first n letters), Z "+HHMM" ("Z" alone at offset 0),
// z zone ("GMT" at offset 0), u seconds since 1970. Text in single quotes is literal, "''" is one
// quote, an unclosed quote prints itself; any other character prints itself.
// Times at the ends of the 64-bit range print as "+INFINITY" / "-INFINITY" (see `infinityOf`).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/log_target.h"

namespace quil {

inline constexpr std::u16string_view kTimePattern = u"yyyy-MM-dd HH:mm:ss.SSS";
inline constexpr std::u16string_view kTimeZonePattern = u"yyyy-MM-dd HH:mm:ss z";

std::u16string formatDate(std::int64_t millis, std::u16string_view pattern,
                          std::int64_t zoneOffsetMillis = 0);
// `formatDate` appended to a buffer.
void appendDate(std::u16string& out, std::int64_t millis, std::u16string_view pattern,
                std::int64_t zoneOffsetMillis = 0);

// "yyyy-MM-dd HH:mm:ss.SSS" in UTC.
std::u16string formatTime(std::int64_t millis);
// The shortest of "yyyy-MM-dd HH:mm:ss.SSS", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm" and
// "yyyy-MM-dd" that shows every non-zero field.
std::u16string formatTimeCompact(std::int64_t millis);

// A time stamp that writes itself into a log record as `formatTime` does.
class Date : public Loggable {
 public:
  explicit Date(std::int64_t millis) : millis_(millis) {}
  std::int64_t millis() const { return millis_; }
  void appendTo(std::u16string& out) const override;

 private:
  std::int64_t millis_;
};

}  // namespace quil
