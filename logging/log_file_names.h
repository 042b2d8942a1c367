// Names of log files: "log_NORMAL_" + program + optional start time + optional rotation letters +
// ".txt", and the order in which old log files are pruned.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "logging/file_log_settings.h"

namespace quil::logging {

inline constexpr std::u16string_view kLogFilePrefix = u"log_NORMAL";
inline constexpr std::u16string_view kLogFileSuffix = u".txt";
inline constexpr std::u16string_view kLogProgramName = u"setupwinnative";

// Bijective base 26 over "a".."z": 0 -> "a", 25 -> "z", 26 -> "aa", 702 -> "aaa".
std::u16string rotationLetters(std::int64_t n);

// The name of the next log file of this program (no directory). The time part is the process
// start time as "_yyyyMMdd_HHmmss_" (UTC) and the log start time in milliseconds.
std::u16string logFileName(const FileLogSettings& settings, std::int64_t processStartTime,
                           std::int64_t logStartTime, std::int32_t rotationCounter);

// The order of log file names of equal age: segment by segment ("_" separates), a shorter
// segment first, equal lengths by code units, a name that runs out first before the other.
// Thus "..._z.txt" sorts before "..._aa.txt".
bool logFileNameLess(std::u16string_view a, std::u16string_view b);

}  // namespace quil::logging
