// The version-resource reader on arbitrary bytes: it finds a text or none, or fails with a
// FormatError; it never crashes, loops or reads outside the resource.
#include <cstddef>
#include <cstdint>

#include "support/errors.h"
#include "tools/pe/pe_version_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    quil::pe::versionText(quil::Bytes(data, data + size), u"ProductVersion");
  } catch (const quil::FormatError&) {
  }
  return 0;
}
