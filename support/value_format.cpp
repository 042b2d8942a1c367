/*
 * Turns integers into UTF-16 text, either as plain numbers or by the unit code in a format word.
 * formatValue splits the word into the compact bit and the unit and picks a renderer; for ppm,
 * thousandths and per-minute values signedForm first takes off the sign, so those renderers work
 * on an unsigned magnitude. Grouping and padding are built on appendUnsigned, which writes the
 * digits. No state is kept between calls.
 */
#include "support/value_format.h"

#include "support/date_format.h"
#include "support/decimal_text.h"
#include "support/duration_format.h"

namespace quil {
namespace {

// Indexed by the number of divisions by 1000; entry 0 is a filler, since no letter is added at
// zero steps. A 64-bit value needs at most five steps and so gets no further than P.
constexpr char16_t kMetricLetters[] = u".kMGTPEZY";

// Negates in unsigned arithmetic, because the smallest int64 has no positive counterpart; it gives
// 9223372036854775808.
std::uint64_t magnitude(std::int64_t value) {
  auto bits = static_cast<std::uint64_t>(value);
  return value < 0 ? ~bits + 1 : bits;
}

void appendUnsigned(std::u16string& out, std::uint64_t value) {
  // The largest uint64, 18446744073709551615, has 20 digits. They are produced last digit first
  // and copied out backwards.
  char16_t digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) out += digits[--n];
}

void appendGroupedMagnitude(std::u16string& out, std::uint64_t value) {
  std::u16string digits;
  appendUnsigned(digits, value);
  // The first group takes the leftover digits, or three when the length divides evenly, which
  // avoids a leading apostrophe: 1234567 splits into 1, 234 and 567.
  std::size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
  out.append(digits, 0, lead);
  for (std::size_t i = lead; i < digits.size(); i += 3) {
    out += u'\'';
    out.append(digits, i, 3);
  }
}

bool endsWithDigit(const std::u16string& text) {
  return !text.empty() && text.back() >= u'0' && text.back() <= u'9';
}

bool endsWithLetter(const std::u16string& text) {
  if (text.empty()) return false;
  char16_t c = text.back();
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The number text of `formatCompact` or `formatGrouped`, by the compact bit.
std::u16string countText(std::int64_t value, bool compact) {
  return compact ? formatCompact(value) : formatGrouped(value);
}

// Tests the coarsest form first, since a multiple of 10000 also passes the test for 1000. Compact
// 12000000 is "12/1", 250000 "25 %" and 125000 "12.5 %"; in full 123456 is "12.3456 %", while 999
// is "999 ppm".
std::u16string partsPerMillion(std::uint64_t m, bool compact) {
  std::u16string out;
  if (compact && m >= 10000000 && m % 1000000 == 0) {
    appendGroupedMagnitude(out, m / 1000000);
    out += u"/1";
    return out;
  }
  if (compact && m % 10000 == 0) {
    appendUnsigned(out, m / 10000);
    out += u" %";
    return out;
  }
  if (compact && m % 1000 == 0) {
    appendUnsigned(out, m / 10000);
    out += u'.';
    appendUnsigned(out, m / 1000 % 10);
    out += u" %";
    return out;
  }
  if (m < 1000 || m > 1000000) {
    appendGroupedMagnitude(out, m);
    out += u" ppm";
    return out;
  }
  appendUnsigned(out, m / 10000);
  out += u'.';
  std::u16string fraction;
  appendPadded(fraction, m % 10000, 4);
  if (compact) {
    while (fraction.size() > 1 && fraction.back() == u'0') fraction.pop_back();
  }
  out += fraction;
  out += u" %";
  return out;
}

std::u16string thousandths(std::uint64_t m, bool compact) {
  std::u16string out;
  std::uint64_t whole = m / 1000;
  std::uint64_t rest = m % 1000;
  if (compact && rest == 0) {
    out = formatCompact(static_cast<std::int64_t>(whole));
  } else {
    appendGroupedMagnitude(out, whole);
  }
  if (rest != 0) {
    std::u16string fraction;
    appendPadded(fraction, rest, 3);
    // rest is not zero here, so a nonzero digit stops the trimming before the fraction is empty:
    // 1500 gives "1.5", in full "1.500".
    if (compact) {
      while (fraction.back() == u'0') fraction.pop_back();
    }
    out += u'.';
    out += fraction;
  }
  return out;
}

std::u16string perMinute(std::uint64_t perHour, bool compact) {
  std::u16string out;
  std::uint64_t rest = perHour % 60;
  appendGroupedMagnitude(out, perHour / 60);
  // Tenths of a minute are six per hour; the hundredths digit is rounded from the rest.
  if (!compact || rest != 0) {
    out += u'.';
    appendUnsigned(out, rest / 6);
    // One to five sixths of a tenth round to 2, 3, 5, 7 or 8 hundredths. For 100 per hour the rest
    // is 40, six tenths and four sixths, so the text is "1.67/m".
    if (!compact || rest % 6 != 0) out += u"023578"[rest % 6];
  }
  out += u"/m";
  return out;
}

// The sign of the ppm, thousandths and per-minute forms: "-" and the text of the magnitude.
template <typename Render>
std::u16string signedForm(std::int64_t value, Render render) {
  if (value < 0) return u"-" + render(magnitude(value));
  return render(magnitude(value));
}

}  // namespace

void appendDecimal(std::u16string& out, std::int64_t value) { out += decimalText(value); }

std::u16string formatDecimal(std::int64_t value) { return decimalText(value); }

void appendPadded(std::u16string& out, std::uint64_t value, int width) {
  std::u16string digits;
  appendUnsigned(digits, value);
  for (int i = static_cast<int>(digits.size()); i < width; ++i) out += u'0';
  out += digits;
}

void appendGrouped(std::u16string& out, std::int64_t value) {
  if (value < 0) out += u'-';
  appendGroupedMagnitude(out, magnitude(value));
}

std::u16string formatGrouped(std::int64_t value) {
  std::u16string out;
  appendGrouped(out, value);
  return out;
}

std::u16string formatCompact(std::int64_t value) {
  int steps = 0;
  // Only exact thousands are divided away, so the short form loses nothing: 15000500 stays
  // "15'000'500".
  while ((value > 9999 || value < -9999) && value % 1000 == 0) {
    value /= 1000;
    ++steps;
  }
  std::u16string out = formatGrouped(value);
  if (steps > 0) {
    out += u' ';
    out += kMetricLetters[steps];
  }
  return out;
}

std::u16string formatValue(std::int64_t value, std::uint32_t format) {
  bool compact = (format & kFormatCompact) != 0;
  switch (format & kFormatUnitMask) {
    case kUnitDuration:
      return compact ? formatDurationCompact(value) : formatDuration(value);
    case kUnitBitsPerSecond: {
      if (!compact) return formatGrouped(value) + u" b/s";
      std::u16string out = formatCompact(value);
      // A metric letter joins the unit, as in "15 kb/s"; a bare number keeps the space, as in
      // "9'999 b/s".
      return out + (endsWithLetter(out) ? u"b/s" : u" b/s");
    }
    case kUnitBytes: {
      std::u16string out = countText(value, compact);
      return out + (endsWithDigit(out) ? u" B" : u"B");
    }
    case kUnitPercent:
      return value == 0 ? u"0" : formatDecimal(value) + u" %";
    case kUnitPartsPerMillion:
      if (value == 0) return u"0";
      return signedForm(value, [&](std::uint64_t m) { return partsPerMillion(m, compact); });
    case kUnitTime:
      return compact ? formatTimeCompact(value) : formatTime(value);
    case kUnitThousandths:
      if (value == 0) return u"0";
      return signedForm(value, [&](std::uint64_t m) { return thousandths(m, compact); });
    case kUnitPermille:
      return value == 0 ? u"0" : formatDecimal(value) + u" permille";
    case kUnitPerHour:
      // Keeping just the compact bit clears the unit, so the inner call formats a count and the
      // recursion ends there.
      return formatValue(value, format & kFormatCompact) + u"/h";
    case kUnitPerHourShownPerMinute:
      return signedForm(value, [&](std::uint64_t m) { return perMinute(m, compact); });
    case kUnitPerHourShownPerSecond: {
      // value × 5 / 18 without overflow: both parts truncate toward zero with the same sign.
      std::int64_t perSecond = value / 18 * 5 + value % 18 * 5 / 18;
      // Thousandths per second are value × 1000 / 3600, which is the 5 / 18 above. For 100 that is
      // 25 + 2 = 27, shown as "0.027/s".
      return formatValue(perSecond, (format & kFormatCompact) | kUnitThousandths) + u"/s";
    }
    default:
      return countText(value, compact);
  }
}

}  // namespace quil
