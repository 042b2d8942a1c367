// The strings file parser and the code replacement on arbitrary input. A parse either fails with
// a FormatError or gives a map whose codes all have one length and share its prefix; applying the
// map to text without the prefix changes nothing, and applying it never reads past the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "logging/message_text_map.h"
#include "support/errors.h"
#include "support/text_codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first half is the strings file, the second half the text the map is applied to.
  std::size_t half = size / 2;
  quil::logging::MessageTextMap map;
  try {
    map = quil::logging::MessageTextMap::parse(data, half, u"fuzz.strings");
  } catch (const quil::FormatError&) {
    return 0;
  }
  std::u16string text = quil::decodeUtf8(data, half, size - half);
  std::u16string applied = map.apply(text);
  if (map.size() > 0) {
    if (map.prefix().empty() || map.prefix().size() > map.codeLength()) std::abort();
    if (text.find(map.prefix()) == std::u16string::npos && applied != text) std::abort();
  } else if (applied != text) {
    std::abort();
  }
  return 0;
}
