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

#include "resources/removal.h"
#include "resources/settings/settings_format.h"
#include "win/file_path.h"
#include "win/user_context.h"

namespace quil {

// `previousDirectory` none: no installation directory is known, everything else is removed.
// When it is `protectedModeDirectory`, a folder that other programs share, only this product's
// files go from it (the fixed names, `productFileNames`: the launchers, the payload's and the
// generated files' names, and what module descriptions list) and the folder stays. `shortcutNames`
// are the names of every translation, formatted with the environment name. `launcherNames` (the
// settings' and the record's launcher) go from an ordinary installation directory too. What is
// left for the
// restart is added to `deferred`. Only an unexpected error (not an I/O failure) propagates.
void removeInstallation(const std::optional<win::FilePath>& previousDirectory,
                        const std::optional<win::FilePath>& protectedModeDirectory,
                        std::u16string_view environmentName,
                        const std::vector<ShortcutNameRecord>& shortcutNames,
                        const std::vector<std::u16string>& extraFiles,
                        const std::vector<std::u16string>& launcherNames,
                        const std::vector<std::u16string>& productFileNames,
                        const win::UserContext& userContext,
                        resources::DeferredDeletions& deferred);

}  // namespace quil
