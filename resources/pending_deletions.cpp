#include "resources/pending_deletions.h"

#include "support/errors.h"
#include "support/log_target.h"
#include "win/pending_renames.h"

namespace quil::resources {
namespace {

constexpr std::u16string_view kTag = u"prem";

bool touches(std::u16string_view pendingPath, const std::vector<win::FilePath>& kept) {
  // A pending deletion has an empty target, which names no path and so cannot touch a kept one.
  if (pendingPath.empty()) return false;
  return touchesKept(win::FilePath(pendingRenamePath(pendingPath)), kept);
}

}  // namespace

bool touchesKept(const win::FilePath& path, const std::vector<win::FilePath>& kept) {
  for (const win::FilePath& keptPath : kept) {
    // With "C:\A\b.jar" kept, both that path and "C:\A" match, but "C:\A\c.jar" does not.
    if (keptPath == path || keptPath.isInside(path)) return true;
  }
  return false;
}

void withdrawPendingDeletions(const std::vector<win::FilePath>& kept,
                              win::InstallJournal* journal) {
  if (kept.empty()) return;
  std::vector<PendingRename> pending;
  try {
    pending = win::readPendingRenames();
  } catch (const IoError& error) {
    log(error, u"{%]d8G", kLogWarning, kTag);
    return;
  }
  std::vector<PendingRename> remaining;
  std::vector<std::u16string> withdrawn;
  for (PendingRename& rename : pending) {
    if (touches(rename.source, kept) || touches(rename.target, kept)) {
      withdrawn.push_back(pendingRenamePath(rename.source));
    } else {
      remaining.push_back(std::move(rename));
    }
  }
  if (withdrawn.empty()) return;
  try {
    win::changeRestartList(journal, [&remaining] { win::writePendingRenames(remaining); });
    for (const std::u16string& path : withdrawn) log(u"{%]d8E" + inQuotes(path), kLogInfo, kTag);
  } catch (const IoError& error) {
    for (const std::u16string& path : withdrawn)
      log(u"{%]d8F" + inQuotes(path), error.message(), kLogWarning, kTag);
  }
}

}  // namespace quil::resources
