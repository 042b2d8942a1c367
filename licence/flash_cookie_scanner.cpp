#include "licence/flash_cookie_scanner.h"

#include <algorithm>
#include <utility>

#include "licence/flash_cookie_values.h"
#include "logging/log_clock.h"
#include "support/date_format.h"
#include "support/decimal_text.h"
#include "support/errors.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "win/shell_folders.h"

namespace quil::licence {

// The header's extern declaration gives this constant external linkage. The order of the entries
// decides the order of the roots, and so which of two equally old findings comes first.
const FlashStore kFlashStores[2] = {
    {win::kFolderAppData, u"Macromedia/Flash Player/#SharedObjects/"},
    {win::kFolderLocalAppData,
     u"Google/Chrome/User Data/Default/Pepper Data/Shockwave Flash/WritableRoot/#SharedObjects/"},
};

namespace {

constexpr std::u16string_view kTag = u"pflash";

void info(const std::u16string& message) { log(message, kLogInfo, kTag); }

std::u16string joined(const std::vector<std::u16string>& names) {
  std::u16string text;
  for (const std::u16string& name : names) {
    if (!text.empty()) text += u", ";
    text += name;
  }
  return text;
}

// A folder of a Flash shared-object chain: Flash keeps a long object name as folders whose names
// end with "#".
bool isChainFolder(const win::FilePath& entry) {
  // The directory test matters: a plain file whose name ends in "#" is no chain and stands for
  // itself.
  return entry.name().ends_with(u'#') && entry.isDirectory();
}

// The per-installation folders of every store that exists, in store order.
std::vector<win::FilePath> storeRoots(const FlashCookieScanner::ShellFolderLookup& shellFolders,
                                      HANDLE userToken) {
  std::vector<win::FilePath> roots;
  for (const FlashStore& store : kFlashStores) {
    std::optional<std::u16string> base = shellFolders(store.shellFolder, userToken);
    if (!base) {
      info(msg::noFlashStoreShellFolder + decimalText(store.shellFolder));
      continue;
    }
    win::FilePath folder(win::FilePath(*base), store.relativePath);
    if (!folder.isDirectory()) {
      info(msg::flashStoreNotListed + inQuotes(folder.toString()));
      continue;
    }
    std::vector<win::FilePath> entries = folder.listFiles();
    if (entries.empty()) {
      info(msg::flashStoreEmpty + inQuotes(folder.toString()));
      continue;
    }
    info(msg::flashStoreEntries + decimalText(static_cast<std::int64_t>(entries.size())) +
         msg::flashInFolder + inQuotes(folder.toString()));
    roots.insert(roots.end(), entries.begin(), entries.end());
  }
  info(msg::flashRoots + decimalText(static_cast<std::int64_t>(roots.size())));
  return roots;
}

// Keeps the time stamp beside the record, because PreAccEULA has no field for it and the sort
// needs it.
struct Finding {
  std::int64_t timestamp;
  PreAccEULA record;
};

// Follows a chain of "#" folders to its file; the logical name is the chain's names without
// their "#" followed by the file's name. None when a folder of the chain is empty or unreadable.
std::optional<std::pair<std::u16string, win::FilePath>> resolveEntry(const win::FilePath& entry) {
  if (!isChainFolder(entry)) return std::pair{std::u16string(entry.name()), entry};
  std::u16string logicalName;
  win::FilePath current = entry;
  while (isChainFolder(current)) {
    std::u16string_view name = current.name();
    logicalName += name.substr(0, name.size() - 1);
    info(msg::flashObjectNameSoFar + logicalName);
    std::vector<win::FilePath> listed = current.listFiles();
    if (listed.empty()) {
      info(msg::flashFolderChainWithoutFile + inQuotes(current.toString()));
      return std::nullopt;
    }
    current = listed.front();
  }
  logicalName += current.name();
  return std::pair{std::move(logicalName), std::move(current)};
}

}  // namespace

FlashCookieScanner::FlashCookieScanner()
    : FlashCookieScanner(
          [](int folderId, HANDLE userToken) { return win::shellFolderPath(folderId, userToken); },
          [] { return logging::systemTimeMillis(); }) {}

FlashCookieScanner::FlashCookieScanner(ShellFolderLookup shellFolders, Clock clock)
    : shellFolders_(std::move(shellFolders)), clock_(std::move(clock)) {}

std::vector<PreAccEULA> FlashCookieScanner::scan(
    const std::vector<std::u16string>& checkDirectories, HANDLE userToken) const {
  if (checkDirectories.empty()) return {};
  const std::int64_t cutOff = clock_() - kFlashCookieMaxAge;
  const std::vector<win::FilePath> roots = storeRoots(shellFolders_, userToken);

  std::vector<Finding> findings;
  for (const std::u16string& directory : checkDirectories) {
    for (const win::FilePath& root : roots) {
      win::FilePath folder(root, directory);
      info(msg::searchingFlashFolder + inQuotes(folder.toString()));
      if (!folder.exists()) {
        info(msg::noFlashFolder + inQuotes(folder.toString()));
        continue;
      }
      std::vector<win::FilePath> kept =
          folder.listFiles([](const win::FilePath& in, std::u16string_view name) {
            info(msg::flashEntryOfferedToFilter + inQuotes(name) + msg::flashInFolder +
                 inQuotes(in.toString()));
            return isFlashCookieCandidate(name);
          });
      std::vector<std::u16string> keptNames;
      keptNames.reserve(kept.size());
      for (const win::FilePath& entry : kept) keptNames.emplace_back(entry.name());
      info(msg::flashEntriesKept + joined(keptNames));

      for (const win::FilePath& entry : kept) {
        try {
          std::optional<std::pair<std::u16string, win::FilePath>> resolved = resolveEntry(entry);
          if (!resolved) continue;
          const auto& [logicalName, file] = *resolved;
          info(msg::flashObjectName + logicalName);
          if (!logicalName.starts_with(kFlashCookiePrefix)) {
            info(msg::flashObjectOfOtherPageDropped + logicalName);
            continue;
          }
          FlashCookieValues values = extractFlashCookieValues(readFlashCookieText(file));
          PreAccEULA record(std::move(values.id), kMethodFlashCookie, std::move(values.url));
          const std::u16string when = formatTime(values.timestamp);
          if (values.timestamp >= cutOff) {
            info(msg::flashAcceptanceAccepted + when + msg::flashAcceptanceRecord +
                 record.toString());
            findings.push_back(Finding{values.timestamp, std::move(record)});
          } else {
            info(msg::flashAcceptanceTooOld + when + msg::flashAcceptanceRecord +
                 record.toString());
          }
        } catch (const Error& error) {
          log(msg::flashCookieFileSkipped + inQuotes(entry.toString()), error.message(), kLogInfo,
              kTag);
        } catch (const std::bad_alloc&) {
          // A huge file need not fit into a 32-bit process; it is skipped like a broken one.
          log(msg::flashCookieFileSkipped + inQuotes(entry.toString()), u"Out of memory", kLogInfo,
              kTag);
        }
      }
    }
  }

  std::stable_sort(findings.begin(), findings.end(),
                   [](const Finding& a, const Finding& b) { return a.timestamp > b.timestamp; });
  std::vector<PreAccEULA> records;
  records.reserve(findings.size());
  for (Finding& finding : findings) records.push_back(std::move(finding.record));
  return records;
}

}  // namespace quil::licence
