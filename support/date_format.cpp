/*
 * Turns a millisecond time stamp into text by walking a pattern. appendDate first sets apart the
 * values that infinityOf marks as infinite; the others go to appendPattern, which splits the time
 * into calendar fields once and then copies literals or hands each run of equal letters to
 * appendField. Every helper appends to the caller's buffer, so text already in it stays. The
 * remaining functions choose a pattern and pass through the same path.
 */
#include "support/date_format.h"

#include <limits>

#include "support/calendar.h"
#include "support/value_format.h"

namespace quil {
namespace {

constexpr std::u16string_view kMonthNames[] = {u"January",   u"February", u"March",    u"April",
                                               u"May",       u"June",     u"July",     u"August",
                                               u"September", u"October",  u"November", u"December"};
constexpr std::u16string_view kWeekdayNames[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                                 u"Thursday", u"Friday", u"Saturday"};

// Abbreviations that "zzz" prints for whole zone offsets (minutes east of UTC).
struct ZoneName {
  int offsetMinutes;
  std::u16string_view name;
};
constexpr ZoneName kZoneNames[] = {
    {-480, u"PST"}, {-420, u"MST"}, {-360, u"CST"}, {-300, u"EST"},
    {60, u"CET"},   {120, u"EET"},  {540, u"JST"},
};

// Runs longer than two still give two digits: 7 prints as "7" for run 1 and as "07" for run 2 or
// 5.
void appendNumber(std::u16string& out, std::int64_t value, int run) {
  appendPadded(out, static_cast<std::uint64_t>(value), run >= 2 ? 2 : 1);
}

// Year 0 is 1 BC, so years up to 0 print as 1 - year: 0 becomes 1 and -43 becomes 44, each
// followed by "BC". A run of two keeps the last two digits, so 2024 prints as "24"; other runs are
// the width to pad to.
void appendYear(std::u16string& out, std::int64_t year, int run) {
  bool beforeChrist = year <= 0;
  std::uint64_t shown =
      beforeChrist ? static_cast<std::uint64_t>(1 - year) : static_cast<std::uint64_t>(year);
  if (run == 2) {
    appendPadded(out, shown % 100, 2);
  } else {
    appendPadded(out, shown, run);
  }
  if (beforeChrist) out += u"BC";
}

// The sign is written first and the rest works on the magnitude, so hours and minutes are not
// negative. For example, -12600000 ms is 210 minutes and prints as "-03:30" with a colon, "-0330"
// without. Seconds of an offset are dropped.
void appendOffset(std::u16string& out, std::int64_t offsetMillis, bool withColon) {
  out += offsetMillis < 0 ? u'-' : u'+';
  std::uint64_t minutes =
      static_cast<std::uint64_t>(offsetMillis < 0 ? -offsetMillis : offsetMillis) /
      static_cast<std::uint64_t>(kMillisPerMinute);
  appendPadded(out, minutes / 60, 2);
  if (withColon) out += u':';
  appendPadded(out, minutes % 60, 2);
}

void appendZone(std::u16string& out, std::int64_t offsetMillis, int run) {
  if (offsetMillis == 0) {
    out += u"GMT";
    return;
  }
  // Names are tried for a run of exactly three and whole minutes. An offset of 3600000 ms gives
  // "CET" for "zzz" but "GMT+01:00" for "z"; an offset missing from the table takes the numeric
  // form as well.
  if (run == 3 && offsetMillis % kMillisPerMinute == 0) {
    for (const ZoneName& zone : kZoneNames) {
      if (zone.offsetMinutes * kMillisPerMinute == offsetMillis) {
        out += zone.name;
        return;
      }
    }
  }
  out += u"GMT";
  appendOffset(out, offsetMillis, true);
}

void appendField(std::u16string& out, char16_t letter, int run, const CalendarFields& f,
                 std::int64_t millis, std::int64_t offsetMillis) {
  switch (letter) {
    case u'y':
      appendYear(out, f.year, run);
      break;
    case u'M':
      // Months count from 1, hence the index f.month - 1. Runs of three or more print names,
      // shorter ones go through appendNumber.
      if (run >= 4) {
        out += kMonthNames[f.month - 1];
      } else if (run == 3) {
        out += kMonthNames[f.month - 1].substr(0, 3);
      } else {
        appendNumber(out, f.month, run);
      }
      break;
    case u'd':
      appendNumber(out, f.day, run);
      break;
    case u'H':
      appendNumber(out, f.hour, run);
      break;
    case u'm':
      appendNumber(out, f.minute, run);
      break;
    case u's':
      appendNumber(out, f.second, run);
      break;
    case u'S':
      // A run of up to three is the padding width, so 7 ms is "7" for "S" and "007" for "SSS"; a
      // longer run falls back to no padding.
      appendPadded(out, static_cast<std::uint64_t>(f.millisecond), run <= 3 ? run : 1);
      break;
    case u'D':
      appendGrouped(out, f.days);
      break;
    case u'E': {
      std::u16string_view name = kWeekdayNames[f.weekday];
      out += run > 3 ? name : name.substr(0, static_cast<std::size_t>(run));
      break;
    }
    case u'Z':
      if (run == 1 && offsetMillis == 0) {
        out += u'Z';
      } else {
        appendOffset(out, offsetMillis, false);
      }
      break;
    case u'z':
      appendZone(out, offsetMillis, run);
      break;
    case u'u': {
      // Division rounds toward zero, so a negative remainder needs one step down to reach the
      // floor: -1500 ms gives -1 with remainder -500 and prints as -2. The zone offset plays no
      // part here.
      std::int64_t seconds = millis / kMillisPerSecond;
      if (millis % kMillisPerSecond < 0) --seconds;
      appendDecimal(out, seconds);
      break;
    }
  }
}

// Must list the same letters as the cases of appendField: a letter that is only here would vanish
// from the output, one that is only there would print as itself.
bool isFieldLetter(char16_t c) {
  return std::u16string_view(u"yMdHmsSDEZzu").find(c) != std::u16string_view::npos;
}

void appendPattern(std::u16string& out, std::int64_t millis, std::u16string_view pattern,
                   std::int64_t offsetMillis) {
  CalendarFields f = calendarFields(millis, offsetMillis);
  std::size_t i = 0;
  while (i < pattern.size()) {
    char16_t c = pattern[i];
    if (c == u'\'') {
      // This test has to come before the search for a closing quote, or "''" would be read as an
      // empty literal and print nothing.
      if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
        out += u'\'';
        i += 2;
        continue;
      }
      // Quoted text up to the closing quote; "''" inside stands for one quote.
      std::u16string literal;
      std::size_t j = i + 1;
      bool closed = false;
      while (j < pattern.size()) {
        if (pattern[j] == u'\'') {
          if (j + 1 < pattern.size() && pattern[j + 1] == u'\'') {
            literal += u'\'';
            j += 2;
            continue;
          }
          closed = true;
          break;
        }
        literal += pattern[j++];
      }
      // Without a closing quote the collected literal is thrown away and reading resumes right
      // after the quote, so the letters behind it count as fields again: "'yy" prints a quote and
      // the two-digit year.
      if (!closed) {
        out += u'\'';
        ++i;
        continue;
      }
      out += literal;
      i = j + 1;
      continue;
    }
    if (!isFieldLetter(c)) {
      out += c;
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < pattern.size() && pattern[end] == c) ++end;
    appendField(out, c, static_cast<int>(end - i), f, millis, offsetMillis);
    i = end;
  }
}

}  // namespace

void appendDate(std::u16string& out, std::int64_t millis, std::u16string_view pattern,
                std::int64_t zoneOffsetMillis) {
  Infinity infinity = infinityOf(millis);
  if (infinity == Infinity::kNone) {
    appendPattern(out, millis, pattern, zoneOffsetMillis);
    return;
  }
  // The distance to the end of the range, after the opposite sign.
  std::int64_t distance;
  // Each subtraction starts from the limit on the value's own side, so it cannot overflow. The
  // sign points back from that limit: 5000 ms below the largest value prints as
  // "+INFINITY-00:00:05.000". The caller's pattern and offset are not used for these values.
  if (infinity == Infinity::kPositive) {
    out += u"+INFINITY";
    distance = std::numeric_limits<std::int64_t>::max() - millis;
    if (distance != 0) out += u'-';
  } else {
    out += u"-INFINITY";
    distance = millis - std::numeric_limits<std::int64_t>::min();
    if (distance != 0) out += u'+';
  }
  if (distance == 0) return;
  // The distance is formatted as a time after 1970 at offset 0, where the time of day equals the
  // elapsed hours, minutes and seconds. From one day on the D field is needed, because HH starts
  // again at 0 after 24 hours.
  appendPattern(out, distance, distance >= kMillisPerDay ? u"D'd'HH:mm:ss.SSS" : u"HH:mm:ss.SSS",
                0);
}

std::u16string formatDate(std::int64_t millis, std::u16string_view pattern,
                          std::int64_t zoneOffsetMillis) {
  std::u16string out;
  appendDate(out, millis, pattern, zoneOffsetMillis);
  return out;
}

std::u16string formatTime(std::int64_t millis) { return formatDate(millis, kTimePattern); }

// Tests the finest field first, since a pattern that shows it shows the coarser ones too. A time
// of 12:30:00.000 fails the first two tests and prints with "HH:mm"; midnight exactly prints the
// date alone.
std::u16string formatTimeCompact(std::int64_t millis) {
  CalendarFields f = calendarFields(millis);
  std::u16string_view pattern = u"yyyy-MM-dd";
  if (f.millisecond != 0) {
    pattern = kTimePattern;
  } else if (f.second != 0) {
    pattern = u"yyyy-MM-dd HH:mm:ss";
  } else if (f.hour != 0 || f.minute != 0) {
    pattern = u"yyyy-MM-dd HH:mm";
  }
  return formatDate(millis, pattern);
}

void Date::appendTo(std::u16string& out) const { appendDate(out, millis_, kTimePattern); }

}  // namespace quil
