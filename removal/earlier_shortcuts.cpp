#include "removal/earlier_shortcuts.h"

#include <algorithm>

#include "removal/removal.h"
#include "support/errors.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "win/file_identity.h"
#include "win/shortcut.h"

namespace quil::removal {
namespace {

constexpr std::u16string_view kTag = u"prem";

bool contains(const std::vector<win::FilePath>& paths, const win::FilePath& path) {
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

// One of the targets, by what its target is.
class Targets {
 public:
  explicit Targets(const std::vector<win::FilePath>& targets) {
    for (const win::FilePath& target : targets) {
      fullPaths_.emplace_back(target.fullPath());
      if (std::optional<win::FileIdentity> identity = win::fileIdentity(target))
        identities_.push_back(*identity);
    }
  }

  bool ledToBy(const win::FilePath& link) const {
    std::optional<std::u16string> target;
    try {
      target = win::shortcutTarget(link.toString());
    } catch (const IoError& error) {
      log(msg::shortcutNotReadTakenForOthers + inQuotes(link.toString()), error.message(), kLogInfo,
          kTag);
      return false;
    }
    if (!target) return false;
    win::FilePath path(*target);
    if (std::optional<win::FileIdentity> identity = win::fileIdentity(path)) {
      return std::find(identities_.begin(), identities_.end(), *identity) != identities_.end();
    }
    return contains(fullPaths_, win::FilePath(path.fullPath()));
  }

 private:
  std::vector<win::FilePath> fullPaths_;
  std::vector<win::FileIdentity> identities_;
};

}  // namespace

EarlierShortcuts findEarlierShortcuts(
    const std::vector<payload::settings::ShortcutNameRecord>& names,
    const std::optional<win::FilePath>& programs, const std::optional<win::FilePath>& desktop,
    const std::vector<win::FilePath>& targets) {
  EarlierShortcuts found;
  std::optional<Targets> ours;  // made at the first link that exists
  // Whether the link was taken.
  auto take = [&](const std::optional<win::FilePath>& link) {
    if (!link || !link->exists() || link->isDirectory()) return false;
    if (contains(found.links, *link)) return true;
    if (!ours) ours.emplace(targets);
    if (!ours->ledToBy(*link)) {
      log(msg::shortcutLeadsElsewhereStays + inQuotes(link->toString()), kLogInfo, kTag);
      return false;
    }
    found.links.push_back(*link);
    return true;
  };
  for (const payload::settings::ShortcutNameRecord& record : names) {
    if (programs) {
      if (std::optional<win::FilePath> folder = resolveInside(*programs, record.product)) {
        bool taken = false;
        for (const std::u16string* name : {&record.product, &record.licence, &record.uninstall})
          taken = take(resolveInside(*folder, *name + u".lnk")) || taken;
        if (taken && !contains(found.folders, *folder)) found.folders.push_back(*folder);
      }
    }
    if (desktop) take(resolveInside(*desktop, record.product + u".lnk"));
  }
  return found;
}

}  // namespace quil::removal
