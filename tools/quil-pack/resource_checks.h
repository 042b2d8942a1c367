// The checks a resource passes before quil-pack accepts it, listed or packed: those of the
// installer's own readers, and for the settings the names that become paths in an installation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "payload/settings/settings_format.h"
#include "support/quil_buffer.h"

namespace quil {

struct PayloadRecord {
  std::u16string name;
  std::int64_t time = 0;
  std::int32_t size = 0;
};

// Every record of a payload archive, read as the installer reads it: bounds and sizes, and a
// plain file name each. FormatError with the reader's message otherwise.
std::vector<PayloadRecord> checkPayload(const Bytes& archive);

// The settings resource field by field, after the installer's reader has accepted it for every
// language it serves; every name that becomes a path (the launcher, the extra files, the
// environment name, the Start-menu folder and shortcut names) must be a plain file name.
payload::settings::SettingsDocument checkSettings(const Bytes& resource);

}  // namespace quil
