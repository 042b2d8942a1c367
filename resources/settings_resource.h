// The settings resource as one run uses it: the content chosen for the user's language, the
// installation directory and the run's silent flag.
#pragma once

#include <optional>

#include "resources/settings/settings_content.h"
#include "win/file_path.h"
#include "win/user_context.h"

namespace quil::resources {

struct SettingsResource : SettingsContent {
  std::optional<win::FilePath> installDir;  // none when Application Data cannot be determined
  bool silent = false;                      // no window is shown; questions take silent answers
};

// Reads the resource for the user's language (GetUserDefaultLangID) and decides the installation
// directory. A malformed resource, one without a usable language or without a licence for the
// chosen language raises a FormatError.
SettingsResource readSettings(const Bytes& bytes, bool protectedModeInstall,
                              const win::UserContext& userContext, bool silent);

// As `readSettings`, for a given user language.
SettingsResource readSettings(const Bytes& bytes, std::uint16_t userLanguage,
                              bool protectedModeInstall, const win::UserContext& userContext,
                              bool silent);

}  // namespace quil::resources
