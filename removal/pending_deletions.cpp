#include "removal/pending_deletions.h"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_set>

#include "support/errors.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "win/pending_renames.h"

namespace quil::removal {
namespace {

constexpr std::u16string_view kTag = u"prem";
// Reading, comparing and writing take a few milliseconds; a list that changes in each of these
// rounds belongs to a program that keeps rewriting it.
constexpr int kAttempts = 5;

// The paths of the withdrawn entries, as the log names them.
std::vector<std::u16string> pathsOf(const std::vector<PendingRename>& renames) {
  std::vector<std::u16string> paths;
  paths.reserve(renames.size());
  for (const PendingRename& rename : renames) paths.push_back(pendingRenamePath(rename.source));
  return paths;
}

// A value left with no entry at all (only its terminating zeros) is deleted, as Windows does.
bool holdsNoEntry(const Bytes& data) {
  return std::all_of(data.begin(), data.end(), [](std::uint8_t byte) { return byte == 0; });
}

}  // namespace

bool touchesKept(const win::FilePath& path, const std::vector<win::FilePath>& kept) {
  for (const win::FilePath& keptPath : kept) {
    if (keptPath == path || keptPath.isInside(path)) return true;
  }
  return false;
}

const std::vector<KeptPaths::Top>& KeptPaths::tops() const {
  if (tops_) return *tops_;
  std::vector<Top> tops;
  const std::unordered_set<win::FilePath> all(paths_.begin(), paths_.end());
  for (const win::FilePath& path : paths_) {
    bool held = false;
    for (std::optional<win::FilePath> above = path.parent(); above && !held;
         above = above->parent())
      held = all.contains(*above);
    if (held) continue;
    std::optional<win::FileIdentity> identity = win::fileIdentity(path);
    if (!identity) continue;
    Top top{path, *identity, {}};
    for (std::optional<win::FilePath> above = path.parent(); above; above = above->parent()) {
      if (std::optional<win::FileIdentity> aboveIdentity = win::fileIdentity(*above))
        top.above.push_back(*aboveIdentity);
    }
    tops.push_back(std::move(top));
  }
  tops_ = std::move(tops);
  return *tops_;
}

bool KeptPaths::touchedBy(const win::FilePath& path) const {
  if (paths_.empty()) return false;
  if (touchesKept(path, paths_)) return true;
  std::optional<win::FileIdentity> identity = win::fileIdentity(path);
  if (!identity) return false;
  for (const Top& top : tops()) {
    if (*identity == top.identity ||
        std::find(top.above.begin(), top.above.end(), *identity) != top.above.end()) {
      return true;
    }
  }
  // Below a kept folder under another spelling: the same path spelt from that folder.
  std::vector<std::u16string> below{std::u16string(path.name())};
  for (std::optional<win::FilePath> above = path.parent(); above; above = above->parent()) {
    if (std::optional<win::FileIdentity> aboveIdentity = win::fileIdentity(*above)) {
      for (const Top& top : tops()) {
        if (*aboveIdentity != top.identity) continue;
        win::FilePath respelt = top.path;
        for (auto name = below.rbegin(); name != below.rend(); ++name)
          respelt = win::FilePath(respelt, *name);
        return touchesKept(respelt, paths_);
      }
    }
    below.emplace_back(above->name());
  }
  return false;
}

void withdrawPendingDeletions(const std::vector<win::FilePath>& kept,
                              payload::InstallJournal* journal,
                              const std::function<void()>& beforeWrite) {
  if (kept.empty()) return;
  const KeptPaths keptPaths(kept);
  // An entry's paths are judged once, however often the list is read.
  std::map<std::u16string, bool> judged;
  auto touches = [&](const std::u16string& pendingPath) {
    if (pendingPath.empty()) return false;
    auto [known, added] = judged.try_emplace(pendingPath, false);
    if (added) known->second = keptPaths.touchedBy(win::FilePath(pendingRenamePath(pendingPath)));
    return known->second;
  };
  auto belongs = [&](const PendingRename& rename) {
    return touches(rename.source) || touches(rename.target);
  };
  std::vector<PendingRename> planned;
  try {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      std::optional<win::RegistryValue> read = win::readPendingRenameValue();
      if (!read) return;
      PendingWithdrawal withdrawal = withdrawPendingRenames(read->data, belongs);
      planned = withdrawal.withdrawn;
      if (planned.empty()) return;
      if (beforeWrite) beforeWrite();
      if (win::readPendingRenameValue() != read) {
        log(msg::restartListChangedReadAgain, kLogInfo, kTag);
        continue;
      }
      std::optional<win::RegistryValue> written;
      if (!holdsNoEntry(withdrawal.data))
        written = win::RegistryValue{.type = read->type, .data = std::move(withdrawal.data)};
      payload::changeRestartList(journal, [&written] { win::restorePendingRenameValue(written); });
      // A program that wrote its own copy of the list at the same moment brings the entries
      // back: then the list is taken up again.
      std::optional<win::RegistryValue> after;
      try {
        after = win::readPendingRenameValue();
      } catch (const IoError&) {
        // Written; what can no longer be read cannot be checked.
      }
      if (after && !withdrawPendingRenames(after->data, belongs).withdrawn.empty()) {
        log(msg::restartListChangedReadAgain, kLogInfo, kTag);
        continue;
      }
      for (const std::u16string& path : pathsOf(planned))
        log(msg::withdrewEarlierRestartEntry + inQuotes(path), kLogInfo, kTag);
      return;
    }
    for (const std::u16string& path : pathsOf(planned))
      log(msg::earlierRestartEntryNotWithdrawnListKeptChanging + inQuotes(path), kLogWarning, kTag);
  } catch (const IoError& error) {
    if (planned.empty()) {
      log(error, msg::restartListNotRead, kLogWarning, kTag);
      return;
    }
    for (const std::u16string& path : pathsOf(planned))
      log(msg::earlierRestartEntryNotWithdrawn + inQuotes(path), error.message(), kLogWarning,
          kTag);
  }
}

}  // namespace quil::removal
