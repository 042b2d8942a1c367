// Numbers as text for log records and reports: plain and grouped decimals, the compact form with
// metric letters, and `formatValue`, which renders a value by the unit code of a format word.
#pragma once

#include <cstdint>
#include <string>

namespace quil {

// Format words for `formatValue`: `kFormatCompact` asks for the short form; the unit is the word
// AND `kFormatUnitMask`. Codes not listed format as a count.
enum ValueFormat : std::uint32_t {
  kFormatCompact = 0x200,
  kFormatUnitMask = 0x800001E0,
  kUnitCount = 0x000,
  kUnitDuration = 0x020,  // milliseconds
  kUnitBitsPerSecond = 0x040,
  kUnitBytes = 0x060,
  kUnitPercent = 0x080,
  kUnitPartsPerMillion = 0x0A0,
  kUnitTime = 0x0E0,  // milliseconds since 1970, UTC
  kUnitThousandths = 0x100,
  kUnitPermille = 0x180,
  kUnitPerHour = 0x80000020,
  kUnitPerHourShownPerMinute = 0x80000040,
  kUnitPerHourShownPerSecond = 0x80000060,
};

// Plain decimal, "-" for negative values.
std::u16string formatDecimal(std::int64_t value);
void appendDecimal(std::u16string& out, std::int64_t value);
// Decimal of `value`, with leading zeros up to `width` digits.
void appendPadded(std::u16string& out, std::uint64_t value, int width);

// Decimal with apostrophes between groups of three digits outside -999 ... 999 ("-1'234'567").
std::u16string formatGrouped(std::int64_t value);
void appendGrouped(std::u16string& out, std::int64_t value);

// Above 9,999 in magnitude, whole thousands become a metric letter: 15000 "15 k",
// 20000000 "20 M", 1000000 "1'000 k", 15001 "15'001".
std::u16string formatCompact(std::int64_t value);

std::u16string formatValue(std::int64_t value, std::uint32_t format);

}  // namespace quil
