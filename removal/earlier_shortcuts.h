// Shortcuts that an earlier version of an internal build made under names without the
// environment name. Those names are also another environment's (the release build's own links
// bear them), so a link by such a name is this installation's only when it leads into it.
#pragma once

#include <optional>
#include <vector>

#include "payload/settings/settings_format.h"
#include "win/file_path.h"

namespace quil::removal {

struct EarlierShortcuts {
  // The links to remove.
  std::vector<win::FilePath> links;
  // Their Start-menu folders, to remove when that leaves them empty.
  std::vector<win::FilePath> folders;
};

// The links that `names` give in the Start-menu `programs` folder (in the product's folder: the
// product's, licence and uninstall links) and on the `desktop` (the product's link) whose target
// is one of `targets` (the installation's launchers and licence text): the same file while it
// exists, otherwise the same full path. Found before the installation's files go, while the
// targets can still be recognised.
EarlierShortcuts findEarlierShortcuts(
    const std::vector<payload::settings::ShortcutNameRecord>& names,
    const std::optional<win::FilePath>& programs, const std::optional<win::FilePath>& desktop,
    const std::vector<win::FilePath>& targets);

}  // namespace quil::removal
