#include "payload/settings/settings_resource.h"

#include <windows.h>

#include "support/log_target.h"
#include "support/message_codes.h"

namespace quil::payload::settings {

SettingsResource readSettings(const Bytes& bytes) {
  return readSettings(bytes, ::GetUserDefaultLangID());
}

SettingsResource readSettings(const Bytes& bytes, std::uint16_t userLanguage) {
  return parseSettings(bytes, userLanguage);
}

}  // namespace quil::payload::settings
