// Deleting old log files when a new one is opened: the limits on files of this program
// (`rotationcount`), on all log files in the directory (`maxtotalfiles`) and on their total size
// (`maxtotalsize`).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "logging/file_log_settings.h"

namespace quil::logging {

struct LogFileEntry {
  std::u16string name;
  std::int64_t modified = 0;  // ms since 1970
  std::int64_t size = 0;      // bytes; only read when a total size limit applies
};

// Sorts oldest first: by modification time, ties by `logFileNameLess`.
void sortOldestFirst(std::vector<LogFileEntry>& entries);

// The entries to delete, in the order they are to be deleted. `entries` are the log files of
// the directory, oldest first; `programPrefix` starts the names of this program's files.
std::vector<LogFileEntry> choosePrunedFiles(std::vector<LogFileEntry> entries,
                                            std::u16string_view programPrefix,
                                            const FileLogSettings& settings);

// Lists `directory` (ending in a backslash), deletes what the limits ask for and logs each
// deletion. A directory that cannot be listed prunes nothing.
void pruneLogFiles(const FileLogSettings& settings, std::u16string_view directory,
                   std::u16string_view prefix, std::u16string_view middle,
                   std::u16string_view suffix);

}  // namespace quil::logging
