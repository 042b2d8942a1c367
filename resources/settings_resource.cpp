#include "resources/settings_resource.h"

#include <windows.h>

#include "resources/install_layout.h"
#include "support/log_target.h"
#include "support/message_codes.h"

namespace quil::resources {

SettingsResource readSettings(const Bytes& bytes) {
  return readSettings(bytes, ::GetUserDefaultLangID());
}

SettingsResource readSettings(const Bytes& bytes, std::uint16_t userLanguage) {
  return parseSettings(bytes, userLanguage);
}

std::optional<win::FilePath> runInstallDirectory(const SettingsResource& settings,
                                                 bool protectedModeInstall,
                                                 const win::UserContext& userContext) {
  std::optional<win::FilePath> directory =
      installDirectory(protectedModeInstall, userContext, settings.environmentName);
  log(msg::settingsInstallDir + (directory ? inQuotes(directory->toString()) : u"none"), kLogInfo,
      u"pset");
  return directory;
}

}  // namespace quil::resources
