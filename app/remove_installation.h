// Removing an installation, in an uninstall run and before every installation: its files, the
// shortcuts of every language, the browser registrations, the registry entries and the
// product's temporary folder. Nothing here stops on a missing or locked item; what cannot go at
// once is moved aside or recorded for the next restart of Windows, which the caller hands over
// once it knows what the run leaves.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "footprint/user_context.h"
#include "payload/settings/settings_format.h"
#include "removal/previous_installation.h"
#include "removal/protected_folders.h"
#include "removal/removal.h"
#include "win/file_path.h"

namespace quil::app {

// What one removal removes.
struct InstallationToRemove {
  // None: no installation directory is known, everything else is removed. From the product's
  // own folder (`exclusive`) everything that an installation may leave goes, and the folder
  // itself; from any other folder only this product's files (the descriptions of the modules
  // `moduleNames` with the files they list, and `productFileNames`), and the folder only when
  // that empties it.
  std::optional<removal::PreviousInstallation> previous;
  std::u16string environmentName;
  // The names of every translation, formatted with the environment name.
  std::vector<payload::settings::ShortcutNameRecord> shortcutNames;
  // An earlier version's names without it: links by them go only when they lead to the
  // installation's launcher or licence.
  std::vector<payload::settings::ShortcutNameRecord> earlierShortcutNames;
  std::vector<std::u16string> extraFiles;
  // The settings' launchers (and, for the product's own folder, the record's), which go from
  // the product's own folder.
  std::vector<std::u16string> launcherNames;
  // The payload's module names.
  std::vector<std::u16string> moduleNames;
  // This product's names: the settings' launchers, the payload's and the generated files'.
  std::vector<std::u16string> productFileNames;
  footprint::UserContext userContext;
  // The folders no removal takes away, as far as they have been looked up.
  removal::ProtectedFolders protectedFolders;
};

// Returns what is left for the restart, for the caller to hand over once it knows what the run
// leaves. Only an unexpected error (not an I/O failure) propagates.
removal::DeferredDeletions removeInstallation(const InstallationToRemove& installation);

}  // namespace quil::app
