/*
 * Builds log file names and orders them for pruning. The process start time becomes a UTC stamp by
 * integer arithmetic alone, and the rotation counter becomes letters. The comparison goes segment
 * by segment, length first, which keeps names that differ only in their letters in the order of
 * the counter.
 */
#include "log/log_file_names.h"

#include <cstdio>

namespace quil {
namespace {

// Days since 1970-01-01 to a proleptic Gregorian date (floor division, so negative times work).
void civilFromDays(std::int64_t days, std::int64_t& year, int& month, int& day) {
  // Counts from 0000-03-01, so that a leap day falls at the end of its year. Day 0 gives era 4,
  // year 369 of it and day 306, hence mp 10: 1 January, and the year goes up by one to 1970.
  days += 719468;
  std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  std::int64_t dayOfEra = days - era * 146097;
  std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  std::int64_t mp = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

// "_yyyyMMdd_HHmmss_" of a time in milliseconds since 1970, UTC.
std::u16string fileTimeStamp(std::int64_t millis) {
  // Rounds down, not towards zero: -1 ms becomes second -1, then day -1 and second 86399 of it,
  // 23:59:59 on 1969-12-31.
  std::int64_t seconds = millis >= 0 ? millis / 1000 : -((-millis + 999) / 1000);
  std::int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  std::int64_t secondOfDay = seconds - days * 86400;
  std::int64_t year = 0;
  int month = 0;
  int day = 0;
  civilFromDays(days, year, month, day);
  char text[48];
  std::snprintf(text, sizeof text, "_%04lld%02d%02d_%02d%02d%02d_", static_cast<long long>(year),
                month, day, static_cast<int>(secondOfDay / 3600),
                static_cast<int>(secondOfDay / 60 % 60), static_cast<int>(secondOfDay % 60));
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

std::u16string decimal(std::int64_t value) {
  std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}

}  // namespace

std::u16string rotationLetters(std::int64_t n) {
  if (n < 0) n = 0;
  int digits = 1;
  std::int64_t power = 26;
  // Takes off the counts of the shorter letter groups: 28 leaves 2 with two digits, which gives
  // "ac".
  while (n >= power) {
    n -= power;
    ++digits;
    power *= 26;
  }
  std::u16string letters(static_cast<std::size_t>(digits), u'a');
  for (int i = digits - 1; i >= 0; --i) {
    letters[static_cast<std::size_t>(i)] = static_cast<char16_t>(u'a' + n % 26);
    n /= 26;
  }
  return letters;
}

std::u16string logFileName(const FileLogSettings& settings, std::int64_t processStartTime,
                           std::int64_t logStartTime, std::int32_t rotationCounter) {
  std::u16string name(kLogFilePrefix);
  name += u'_';
  name += kLogProgramName;
  if (!settings.noDate) {
    // The stamp ends in an underscore, so the log start time follows it directly.
    name += fileTimeStamp(processStartTime);
    name += decimal(logStartTime);
  }
  if (settings.rotationSize > 0) {
    name += u'_';
    name += rotationLetters(rotationCounter);
  }
  name += kLogFileSuffix;
  return name;
}

bool logFileNameLess(std::u16string_view a, std::u16string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  for (;;) {
    // Past the size, not at it: a name ending in "_" still has an empty last segment. Equal names
    // run out together and give false, as a strict order needs.
    bool aDone = i > a.size();
    bool bDone = j > b.size();
    if (aDone || bDone) return aDone && !bDone;
    std::size_t aEnd = a.find(u'_', i);
    std::size_t bEnd = b.find(u'_', j);
    if (aEnd == std::u16string_view::npos) aEnd = a.size();
    if (bEnd == std::u16string_view::npos) bEnd = b.size();
    std::u16string_view aSegment = a.substr(i, aEnd - i);
    std::u16string_view bSegment = b.substr(j, bEnd - j);
    if (aSegment.size() != bSegment.size()) return aSegment.size() < bSegment.size();
    int order = aSegment.compare(bSegment);
    if (order != 0) return order < 0;
    i = aEnd + 1;
    j = bEnd + 1;
  }
}

}  // namespace quil
