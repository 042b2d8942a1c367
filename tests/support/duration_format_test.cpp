/*
 * Checks the two texts for a duration in milliseconds, a full one with fixed fields and a compact
 * one that leaves out what is zero. A single table drives both, so each duration shows its two
 * forms side by side. Durations near the ends of the 64-bit range print like infinite times.
 */
#include "support/duration_format.h"

#include <gtest/gtest.h>

#include <limits>

namespace quil {
namespace {

constexpr std::int64_t kSecond = 1000;
constexpr std::int64_t kMinute = 60 * kSecond;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;

struct DurationCase {
  std::int64_t millis;
  std::u16string_view full;
  std::u16string_view compact;
};

TEST(DurationFormatTest, FullAndCompactForms) {
  // The full form changes with size: 5000 is still in milliseconds, 10000 is in seconds with three
  // decimals, two minutes use minutes and seconds, and hours and days use clock fields. The
  // compact form shortens only when nothing is lost, so 5000 becomes 5 s but 4005 stays in
  // milliseconds. A negative duration is the positive text with a minus sign in front.
  const DurationCase cases[] = {
      {0, u"0 s", u"0 s"},
      {5, u"5 ms", u"5 ms"},
      {999, u"999 ms", u"999 ms"},
      {1000, u"1000 ms", u"1 s"},
      {4005, u"4005 ms", u"4005 ms"},
      {5000, u"5000 ms", u"5 s"},
      {10000, u"10.000 s", u"10 s"},
      {12345, u"12.345 s", u"12.345 s"},
      {59999, u"59.999 s", u"59.999 s"},
      {2 * kMinute, u"2m 0.000s", u"2 m"},
      {2 * kMinute + 5 * kSecond, u"2m 5.000s", u"2m 5s"},
      {2 * kMinute + 5123, u"2m 5.123s", u"2m 5.123s"},
      {kHour, u"1:00:00.000", u"1 h"},
      {kHour + kMinute, u"1:01:00.000", u"1:01"},
      {kHour + kMinute + kSecond, u"1:01:01.000", u"1:01:01"},
      {3723004, u"1:02:03.004", u"1:02:03.004"},
      {23 * kHour + 5 * kSecond, u"23:00:05.000", u"23:00:05"},
      {kDay, u"1d 00:00:00.000", u"1 d"},
      {kDay + kHour, u"1d 01:00:00.000", u"1d 1h"},
      {kDay + kMinute, u"1d 00:01:00.000", u"1d 00:01"},
      {kDay + kSecond, u"1d 00:00:01.000", u"1d 00:00:01"},
      {kDay + 1, u"1d 00:00:00.001", u"1d 00:00:00.001"},
      {90061001, u"1d 01:01:01.001", u"1d 01:01:01.001"},
      {1000 * kDay + 10 * kHour, u"1'000d 10:00:00.000", u"1'000d 10h"},
      {-4005, u"-4005 ms", u"-4005 ms"},
      {-2 * kMinute, u"-2m 0.000s", u"-2 m"},
      {-90061001, u"-1d 01:01:01.001", u"-1d 01:01:01.001"},
  };
  for (const DurationCase& c : cases) {
    EXPECT_EQ(formatDuration(c.millis), c.full) << c.millis;
    EXPECT_EQ(formatDurationCompact(c.millis), c.compact) << c.millis;
  }
}

TEST(DurationFormatTest, InfiniteDurationsPrintAsInfiniteTimes) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(formatDuration(kMax), u"+INFINITY");
  EXPECT_EQ(formatDurationCompact(kMax), u"+INFINITY");
  EXPECT_EQ(formatDuration(kMin), u"-INFINITY");
  EXPECT_EQ(formatDuration(kMin + 1000), u"-INFINITY+00:00:01.000");
  // Here even the compact form keeps the zero clock fields behind the day count.
  EXPECT_EQ(formatDurationCompact(kMax - kDay), u"+INFINITY-1d00:00:00.000");
}

}  // namespace
}  // namespace quil
