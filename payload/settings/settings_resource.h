// The settings resource as one run uses it: its content for the user's language.
#pragma once

#include <cstdint>
#include <optional>

#include "payload/settings/settings_content.h"
#include "win/file_path.h"

namespace quil::payload::settings {

using SettingsResource = SettingsContent;

// Reads the resource for the user's language (GetUserDefaultLangID). A malformed resource, one
// without a usable language or without a licence for the chosen language raises a FormatError.
SettingsResource readSettings(const Bytes& bytes);

// As `readSettings`, for a given user language.
SettingsResource readSettings(const Bytes& bytes, std::uint16_t userLanguage);

}  // namespace quil::payload::settings
