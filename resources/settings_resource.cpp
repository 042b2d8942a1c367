/*
 * Turns the resource bytes into the settings of one run: one overload asks Windows for the user's
 * language and hands it to the other, which parses the content and adds the run's own values.
 */
#include "resources/settings_resource.h"

#include <windows.h>

#include "resources/install_layout.h"
#include "support/log_target.h"

namespace quil::resources {

SettingsResource readSettings(const Bytes& bytes, bool protectedModeInstall,
                              const win::UserContext& userContext, bool silent) {
  return readSettings(bytes, ::GetUserDefaultLangID(), protectedModeInstall, userContext, silent);
}

SettingsResource readSettings(const Bytes& bytes, std::uint16_t userLanguage,
                              bool protectedModeInstall, const win::UserContext& userContext,
                              bool silent) {
  SettingsResource settings;
  // Assigns the base part alone. This must come before `installDirectory`, which needs the parsed
  // environment name.
  static_cast<SettingsContent&>(settings) = parseSettings(bytes, userLanguage);
  settings.silent = silent;
  settings.installDir =
      installDirectory(protectedModeInstall, userContext, settings.environmentName);
  log(u"{%]kS1" + (settings.installDir ? inQuotes(settings.installDir->toString()) : u"none"),
      kLogInfo, u"pset");
  return settings;
}

}  // namespace quil::resources
