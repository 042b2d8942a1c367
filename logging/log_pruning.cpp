/*
 * Lists the log files of a directory, picks those that exceed the configured limits and deletes
 * them. The picking works on plain entries and touches no disk; it relies on the list being sorted
 * oldest first, which the pruning call does just before. The log file writer prunes before it
 * opens its next file, so a file that does not exist yet is not counted against the limits. A
 * deletion that fails is logged and the rest go on.
 */
#include "logging/log_pruning.h"

#include <windows.h>

#include <algorithm>

#include "logging/log_clock.h"
#include "logging/log_file_names.h"
#include "support/decimal_text.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "win/file_time.h"
#include "win/scoped_handle.h"
#include "win/wide_text.h"

namespace quil::logging {
namespace {

constexpr std::u16string_view kPruneTag = msg::logPruningTag;
constexpr std::int64_t kSlowPruningMs = 5000;

bool hasPrefixAndSuffix(std::u16string_view name, std::u16string_view prefix,
                        std::u16string_view suffix) {
  // The size check comes first because it keeps the suffix position from wrapping below zero, and
  // it stops prefix and suffix from sharing characters in a short name.
  return name.size() >= prefix.size() + suffix.size() && name.substr(0, prefix.size()) == prefix &&
         name.substr(name.size() - suffix.size()) == suffix;
}

struct FoundFile {
  LogFileEntry entry;
  bool isDirectory = false;
};

std::vector<FoundFile> listLogFiles(std::u16string_view directory, std::u16string_view prefix,
                                    std::u16string_view suffix) {
  std::vector<FoundFile> found;
  std::u16string pattern(directory);
  pattern += u'*';
  WIN32_FIND_DATAW data;
  win::ScopedFindHandle find(::FindFirstFileW(win::wide(pattern), &data));
  if (!find.valid()) return found;
  // FindFirstFileW has already filled `data` with the first match, so the body runs before the
  // first FindNextFileW; `continue` still goes through that call.
  do {
    std::u16string name = win::fromWide(data.cFileName);
    if (!hasPrefixAndSuffix(name, prefix, suffix)) continue;
    FoundFile file;
    file.entry.name = std::move(name);
    file.entry.modified = win::fileTimeToMillis(
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
        data.ftLastWriteTime.dwLowDateTime);
    file.entry.size = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    file.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    found.push_back(std::move(file));
  } while (::FindNextFileW(find.get(), &data));
  return found;
}

}  // namespace

void sortOldestFirst(std::vector<LogFileEntry>& entries) {
  std::sort(entries.begin(), entries.end(), [](const LogFileEntry& a, const LogFileEntry& b) {
    if (a.modified != b.modified) return a.modified < b.modified;
    return logFileNameLess(a.name, b.name);
  });
}

// Applies the limits one after another, each to what the one before left over. A negative count
// turns its limit off, while for the total size only -1 does.
std::vector<LogFileEntry> choosePrunedFiles(std::vector<LogFileEntry> entries,
                                            std::u16string_view programPrefix,
                                            const FileLogSettings& settings) {
  std::vector<LogFileEntry> doomed;
  if (settings.rotationCount >= 0) {
    std::int32_t kept = 0;
    std::vector<LogFileEntry> survivors;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      bool ours = std::u16string_view(it->name).substr(0, programPrefix.size()) == programPrefix;
      // Walks from the newest file back. `kept` advances only for this program's files, so others
      // survive this step: with a count of 2 and four own files, the newest two stay and the third
      // newest is doomed first.
      if (ours && kept++ >= settings.rotationCount) {
        doomed.push_back(std::move(*it));
      } else {
        survivors.push_back(std::move(*it));
      }
    }
    // The survivors were gathered newest first; both steps below need them oldest first again.
    std::reverse(survivors.begin(), survivors.end());
    entries = std::move(survivors);
  }
  if (settings.maxTotalFiles >= 0 &&
      entries.size() > static_cast<std::size_t>(settings.maxTotalFiles)) {
    std::size_t excess = entries.size() - static_cast<std::size_t>(settings.maxTotalFiles);
    for (std::size_t i = 0; i < excess; ++i) doomed.push_back(std::move(entries[i]));
    // Removes the doomed entries so that the size step neither counts their bytes nor picks them
    // twice.
    entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(excess));
  }
  if (settings.maxTotalSize != -1) {
    std::int64_t total = 0;
    // Adds sizes from the newest back and dooms everything older than the file that crosses the
    // limit, which itself stays. With sizes 40, 50, 30 (oldest first) and a limit of 60, the sum
    // reaches 80 at the 50, so only the 40 goes.
    for (std::size_t i = entries.size(); i-- > 0;) {
      total += entries[i].size;
      if (total > settings.maxTotalSize) {
        for (std::size_t k = 0; k < i; ++k) doomed.push_back(std::move(entries[k]));
        break;
      }
    }
  }
  return doomed;
}

void pruneLogFiles(const FileLogSettings& settings, std::u16string_view directory,
                   std::u16string_view prefix, std::u16string_view middle,
                   std::u16string_view suffix) {
  std::int64_t started = logClock();
  std::vector<FoundFile> found = listLogFiles(directory, prefix, suffix);
  std::vector<LogFileEntry> entries;
  entries.reserve(found.size());
  // Copies the entries, so `found` keeps its names for the directory lookup below after the others
  // are sorted and moved away.
  for (const FoundFile& file : found) entries.push_back(file.entry);
  sortOldestFirst(entries);
  std::u16string programPrefix(prefix);
  programPrefix += middle;
  for (const LogFileEntry& entry : choosePrunedFiles(std::move(entries), programPrefix, settings)) {
    bool isDirectory = std::any_of(found.begin(), found.end(), [&](const FoundFile& file) {
      return file.isDirectory && file.entry.name == entry.name;
    });
    std::u16string path(directory);
    path += entry.name;
    // A directory can bear a matching name too, and DeleteFileW does not remove one;
    // RemoveDirectoryW succeeds only when it is empty.
    bool deleted =
        isDirectory ? ::RemoveDirectoryW(win::wide(path)) : ::DeleteFileW(win::wide(path));
    log(std::u16string(deleted ? msg::oldLogFileDeleted : msg::oldLogFileNotDeleted) + entry.name,
        deleted ? kLogDebug : kLogWarning, kPruneTag);
  }
  std::int64_t elapsed = logClock() - started;
  if (elapsed > kSlowPruningMs) {
    log(msg::logPruningTook + decimalText(elapsed) + msg::logPruningMilliseconds, kLogWarning,
        kPruneTag);
  }
}

}  // namespace quil::logging
