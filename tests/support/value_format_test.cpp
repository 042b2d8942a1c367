/*
 * Checks how 64-bit integers become UTF-16 text: digits grouped by apostrophes, a compact form
 * with suffixes such as k and M, and formatValue, which picks the unit from a format word. The
 * compact flag is or-ed onto a unit code in that word, so the same value can be tested in both
 * forms. The tests loop over tables of inputs and exact expected texts, and a wrong row does not
 * stop the rows after it.
 */
#include "support/value_format.h"

#include <gtest/gtest.h>

#include <limits>

namespace quil {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
// The magnitude of kMin is 2^63, which std::int64_t cannot hold, so a formatter that simply
// negates the value would overflow. The rows with kMin guard against that.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Compact divides by 1000 while the value is an exact multiple and at least 10'000 in magnitude.
// 12000000000 passes through 12000000 k and 12000 M to 12 G, but 1000000 stops at 1'000 k. 15001
// is no multiple and keeps all its digits.
TEST(ValueFormatTest, GroupedAndCompact) {
  const std::tuple<std::int64_t, std::u16string_view, std::u16string_view> cases[] = {
      {0, u"0", u"0"},
      {999, u"999", u"999"},
      {-999, u"-999", u"-999"},
      {1000, u"1'000", u"1'000"},
      {-1000, u"-1'000", u"-1'000"},
      {9999, u"9'999", u"9'999"},
      {10000, u"10'000", u"10 k"},
      {15000, u"15'000", u"15 k"},
      {-15000, u"-15'000", u"-15 k"},
      {15001, u"15'001", u"15'001"},
      {100000, u"100'000", u"100 k"},
      {1000000, u"1'000'000", u"1'000 k"},
      {1234567, u"1'234'567", u"1'234'567"},
      {20000000, u"20'000'000", u"20 M"},
      {12000000000, u"12'000'000'000", u"12 G"},
      {1000000000000000000, u"1'000'000'000'000'000'000", u"1'000 P"},
      {kMax, u"9'223'372'036'854'775'807", u"9'223'372'036'854'775'807"},
      {kMin, u"-9'223'372'036'854'775'808", u"-9'223'372'036'854'775'808"},
  };
  for (const auto& [value, grouped, compact] : cases) {
    EXPECT_EQ(formatGrouped(value), grouped) << value;
    EXPECT_EQ(formatCompact(value), compact) << value;
  }
  EXPECT_EQ(formatDecimal(kMin), u"-9223372036854775808");
  EXPECT_EQ(formatDecimal(1234567), u"1234567");
}

// The expected text is only a view, which works because the rows point at string literals that
// outlive the test.
struct FormatCase {
  std::int64_t value;
  std::uint32_t format;
  std::u16string_view expected;
};

constexpr std::uint32_t kC = kFormatCompact;

TEST(ValueFormatTest, EveryUnit) {
  // Durations and time stamps count milliseconds: 90061001 is 86400000 + 3600000 + 60000 + 1000 +
  // 1, hence 1d 01:01:01.001. A compact time stamp at midnight drops the time of day. Zero percent
  // and zero permille lose their unit, while zero bytes keep it.
  const FormatCase cases[] = {
      // counts, also for codes without a unit of their own
      {15000, kUnitCount, u"15'000"},
      {15000, kUnitCount | kC, u"15 k"},
      {15000, 16, u"15'000"},
      {15000, 0x1C0 | kC, u"15 k"},
      {15000, 0x80000000, u"15'000"},
      {15000, 0x800000A0, u"15'000"},
      // durations and time stamps
      {90061001, kUnitDuration, u"1d 01:01:01.001"},
      {120000, kUnitDuration | kC, u"2 m"},
      {1231124645006, kUnitTime, u"2009-01-05 03:04:05.006"},
      {1231113600000, kUnitTime | kC, u"2009-01-05"},
      {1231113600000, kUnitTime, u"2009-01-05 00:00:00.000"},
      // bits per second
      {15000, kUnitBitsPerSecond, u"15'000 b/s"},
      {15000, kUnitBitsPerSecond | kC, u"15 kb/s"},
      {999, kUnitBitsPerSecond | kC, u"999 b/s"},
      {15001, kUnitBitsPerSecond | kC, u"15'001 b/s"},
      // bytes
      {0, kUnitBytes, u"0 B"},
      {999, kUnitBytes | kC, u"999 B"},
      {15000, kUnitBytes | kC, u"15 kB"},
      {15000, kUnitBytes, u"15'000 B"},
      {1048576, 96, u"1'048'576 B"},
      // percent and permille
      {0, kUnitPercent, u"0"},
      {45, kUnitPercent, u"45 %"},
      {-3, kUnitPercent | kC, u"-3 %"},
      {12345, kUnitPercent, u"12345 %"},
      {0, kUnitPermille, u"0"},
      {7, kUnitPermille, u"7 permille"},
      {12345, kUnitPermille, u"12345 permille"},
  };
  for (const FormatCase& c : cases) {
    // The value is streamed before std::hex, so it prints in decimal and only the format in hex.
    EXPECT_EQ(formatValue(c.value, c.format), c.expected)
        << c.value << " format 0x" << std::hex << c.format;
  }
}

TEST(ValueFormatTest, PartsPerMillion) {
  // One percent is 10000 ppm, so 12345 gives 1.2345 %. Without the compact flag, magnitudes from
  // 1000 to 1000000 become a percentage with four decimals, while 999 and 1000001 stay in ppm.
  // Compact trims trailing zeros and writes 20000000 as the ratio 20/1, yet 1000000 as 100 %.
  const FormatCase cases[] = {
      {0, kUnitPartsPerMillion, u"0"},
      {0, kUnitPartsPerMillion | kC, u"0"},
      {20000000, kUnitPartsPerMillion | kC, u"20/1"},
      {1000000000000, kUnitPartsPerMillion | kC, u"1'000'000/1"},
      {10500000, kUnitPartsPerMillion | kC, u"1050 %"},
      {10001000, kUnitPartsPerMillion | kC, u"1000.1 %"},
      {1000000, kUnitPartsPerMillion | kC, u"100 %"},
      {10000, kUnitPartsPerMillion | kC, u"1 %"},
      {12000, kUnitPartsPerMillion | kC, u"1.2 %"},
      {1000, kUnitPartsPerMillion | kC, u"0.1 %"},
      {12345, kUnitPartsPerMillion | kC, u"1.2345 %"},
      {1500, kUnitPartsPerMillion | kC, u"0.15 %"},
      {500, kUnitPartsPerMillion | kC, u"500 ppm"},
      {1234567, kUnitPartsPerMillion | kC, u"1'234'567 ppm"},
      {-12000, kUnitPartsPerMillion | kC, u"-1.2 %"},
      {12345, kUnitPartsPerMillion, u"1.2345 %"},
      {10000, kUnitPartsPerMillion, u"1.0000 %"},
      {1000, kUnitPartsPerMillion, u"0.1000 %"},
      {1000000, kUnitPartsPerMillion, u"100.0000 %"},
      {999, kUnitPartsPerMillion, u"999 ppm"},
      {1000001, kUnitPartsPerMillion, u"1'000'001 ppm"},
      {20000000, kUnitPartsPerMillion, u"20'000'000 ppm"},
      {-1500, kUnitPartsPerMillion, u"-0.1500 %"},
      {kMin, kUnitPartsPerMillion, u"-9'223'372'036'854'775'808 ppm"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(formatValue(c.value, c.format), c.expected)
        << c.value << " format 0x" << std::hex << c.format;
  }
}

TEST(ValueFormatTest, ThousandthsAndRates) {
  // Per minute rounds to two decimals: 61 / 60 is 1.0167 and gives 1.02. Per second cuts after
  // three: kMax / 3600 leaves a remainder of 1807, a fraction of 0.50194, and prints .501.
  // Multiplying kMax by 1000 before dividing would overflow. Thousandths and per-second values
  // drop a zero fraction even without the compact flag.
  const FormatCase cases[] = {
      {0, kUnitThousandths, u"0"},
      {1500, kUnitThousandths, u"1.500"},
      {1500, kUnitThousandths | kC, u"1.5"},
      {2000, kUnitThousandths, u"2"},
      {5, kUnitThousandths | kC, u"0.005"},
      {50, kUnitThousandths | kC, u"0.05"},
      {-1500, kUnitThousandths, u"-1.500"},
      {1234567, kUnitThousandths, u"1'234.567"},
      {15000000, kUnitThousandths, u"15'000"},
      {15000000, kUnitThousandths | kC, u"15 k"},
      {15000001, kUnitThousandths | kC, u"15'000.001"},
      {kMin, kUnitThousandths, u"-9'223'372'036'854'775.808"},
      // per hour
      {15000, kUnitPerHour, u"15'000/h"},
      {15000, kUnitPerHour | kC, u"15 k/h"},
      {0, kUnitPerHour, u"0/h"},
      // per hour shown per minute
      {90, kUnitPerHourShownPerMinute, u"1.50/m"},
      {90, kUnitPerHourShownPerMinute | kC, u"1.5/m"},
      {120, kUnitPerHourShownPerMinute, u"2.00/m"},
      {120, kUnitPerHourShownPerMinute | kC, u"2/m"},
      {61, kUnitPerHourShownPerMinute | kC, u"1.02/m"},
      {65, kUnitPerHourShownPerMinute, u"1.08/m"},
      {59, kUnitPerHourShownPerMinute, u"0.98/m"},
      {0, kUnitPerHourShownPerMinute, u"0.00/m"},
      {0, kUnitPerHourShownPerMinute | kC, u"0/m"},
      {-90, kUnitPerHourShownPerMinute, u"-1.50/m"},
      {360000, kUnitPerHourShownPerMinute, u"6'000.00/m"},
      // per hour shown per second
      {3600, kUnitPerHourShownPerSecond, u"1/s"},
      {3604, kUnitPerHourShownPerSecond, u"1.001/s"},
      {3600, kUnitPerHourShownPerSecond | kC, u"1/s"},
      {90, kUnitPerHourShownPerSecond, u"0.025/s"},
      {18, kUnitPerHourShownPerSecond | kC, u"0.005/s"},
      {-3600, kUnitPerHourShownPerSecond, u"-1/s"},
      {36000000, kUnitPerHourShownPerSecond | kC, u"10 k/s"},
      {kMax, kUnitPerHourShownPerSecond, u"2'562'047'788'015'215.501/s"},
      {-kMax, kUnitPerHourShownPerSecond, u"-2'562'047'788'015'215.501/s"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(formatValue(c.value, c.format), c.expected)
        << c.value << " format 0x" << std::hex << c.format;
  }
}

}  // namespace
}  // namespace quil
