// Removing an installation, in an uninstall run and before every installation: its files, the
// shortcuts of every language, the browser registrations, the registry entries and the
// product's temporary folder. Nothing here stops on a missing or locked item; what cannot go at
// once is moved aside or left to Windows for the next restart.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "resources/settings/settings_format.h"
#include "win/file_path.h"
#include "win/user_context.h"

namespace quil {

// `previousDirectory` none: no installation directory is known, everything else is removed.
// Only an unexpected error (not an I/O failure) propagates.
void removeInstallation(const std::optional<win::FilePath>& previousDirectory,
                        std::u16string_view environmentName,
                        const std::vector<ShortcutNameRecord>& shortcutNames,
                        const std::vector<std::u16string>& extraFiles,
                        const win::UserContext& userContext);

}  // namespace quil
