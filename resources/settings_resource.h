// The settings resource as one run uses it: its content for the user's language, and the
// installation directory the run derives from it.
#pragma once

#include <cstdint>
#include <optional>

#include "resources/settings/settings_content.h"
#include "win/file_path.h"
#include "win/user_context.h"

namespace quil::resources {

using SettingsResource = SettingsContent;

// Reads the resource for the user's language (GetUserDefaultLangID). A malformed resource, one
// without a usable language or without a licence for the chosen language raises a FormatError.
SettingsResource readSettings(const Bytes& bytes);

// As `readSettings`, for a given user language.
SettingsResource readSettings(const Bytes& bytes, std::uint16_t userLanguage);

// The installation directory of a run with these settings (`installDirectory`), logged; none
// when Application Data cannot be determined.
std::optional<win::FilePath> runInstallDirectory(const SettingsResource& settings,
                                                 bool protectedModeInstall,
                                                 const win::UserContext& userContext);

}  // namespace quil::resources
