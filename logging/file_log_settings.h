// The settings of the log file sink, as read from the `file` element of the log settings.
// Every value has a default, so a writer made from an empty element behaves as a plain run does.
#pragma once

#include <cstdint>
#include <string>

namespace quil::logging {

struct FileLogSettings {
  bool enabled = false;
  // Directory of the log files, always ending in a backslash.
  std::u16string directory = u".\\";
  bool noDate = false;
  // A file is closed once more than this many characters went into it; 0 or less: never.
  std::int64_t rotationSize = 0x20000000;
  // Earlier files of this program kept when a file is opened; negative: no limit.
  std::int32_t rotationCount = -1;
  // Total bytes of all log files in the directory; exactly -1: no limit.
  std::int64_t maxTotalSize = -1;
  // Number of log files in the directory; negative: no limit.
  std::int32_t maxTotalFiles = 1000;
  // Records above this severity are not written.
  std::int32_t maxLogLevel = 100;
};

}  // namespace quil::logging
