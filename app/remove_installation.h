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

#include "resources/protected_folders.h"
#include "resources/removal.h"
#include "resources/settings/settings_format.h"
#include "win/file_path.h"
#include "win/user_context.h"

namespace quil {

// What one removal removes.
struct InstallationToRemove {
  // None: no installation directory is known, everything else is removed.
  std::optional<win::FilePath> directory;
  // When `directory` is this folder, which other programs share, only this product's files go
  // from it (the fixed names, `productFileNames`: the launchers, the payload's and the generated
  // files' names, and what module descriptions list) and the folder stays.
  std::optional<win::FilePath> protectedModeDirectory;
  std::u16string environmentName;
  // The names of every translation, formatted with the environment name.
  std::vector<ShortcutNameRecord> shortcutNames;
  std::vector<std::u16string> extraFiles;
  // The settings' and the record's launcher, which go from an ordinary installation directory
  // too.
  std::vector<std::u16string> launcherNames;
  std::vector<std::u16string> productFileNames;
  win::UserContext userContext;
  // The folders no removal takes away, as far as they have been looked up.
  resources::ProtectedFolders protectedFolders;
};

// Returns what is left for the restart, for the caller to hand over once it knows what the run
// leaves. Only an unexpected error (not an I/O failure) propagates.
resources::DeferredDeletions removeInstallation(const InstallationToRemove& installation);

}  // namespace quil
