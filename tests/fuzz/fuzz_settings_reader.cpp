// The settings resource reader on arbitrary bytes: the first two bytes pick the user's language,
// the rest is the resource. Malformed input must end in a FormatError, never a crash or a read
// past the data.
#include <cstddef>
#include <cstdint>

#include "payload/settings/settings_content.h"
#include "support/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  auto language = static_cast<std::uint16_t>((data[0] << 8) | data[1]);
  quil::Bytes bytes(data + 2, data + size);
  try {
    quil::payload::settings::SettingsContent settings =
        quil::payload::settings::parseSettings(bytes, language);
    (void)settings.recordTemplate->toCompactString();
  } catch (const quil::FormatError&) {
  }
  return 0;
}
