/*
 * Builds log file names whose rotation letters grow longer as the counter rises, and compares
 * names with shorter segments first, so that the files of one run sort in the order of their
 * rotation.
 */
#include "logging/log_file_names.h"

#include "support/date_format.h"
#include "support/decimal_text.h"

namespace quil::logging {
std::u16string rotationLetters(std::int64_t n) {
  if (n < 0) n = 0;
  int digits = 1;
  std::int64_t power = 26;
  // Takes off the count of all shorter strings, so that n becomes the index among those of the
  // final length: 27 loses the 26 one-letter strings and leaves 1 with two digits, which gives
  // "ab".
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
    appendDate(name, processStartTime, u"_yyyyMMdd_HHmmss_");
    name += decimalText(logStartTime);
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
    // The index passes the size only after the last segment, so a name ending in "_" still has an
    // empty one to compare. Equal names run out together and give false, as std::sort requires.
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

}  // namespace quil::logging
