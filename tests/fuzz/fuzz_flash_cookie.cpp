// Arbitrary bytes as a Flash shared object written by a web page: decoded as the scanner
// decodes them, then searched for the marked acceptance values. Every outcome is either the
// values or a FormatError; a value never runs past its "-quilend".
#include <cstddef>
#include <cstdint>
#include <string>

#include "licence/flash_cookie_values.h"
#include "support/date_format.h"
#include "support/errors.h"
#include "support/text_codecs.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string text = quil::decodeUtf8(data, 0, size);
  quil::licence::isFlashCookieCandidate(text);
  try {
    quil::licence::FlashCookieValues values = quil::licence::extractFlashCookieValues(text);
    require(values.id.find(quil::licence::kFlashValueEnd) == std::u16string::npos);
    require(values.url.find(quil::licence::kFlashValueEnd) == std::u16string::npos);
    require(text.find(std::u16string(quil::licence::kFlashIdMarker) + values.id +
                      std::u16string(quil::licence::kFlashValueEnd)) != std::u16string::npos);
    quil::formatTime(values.timestamp);
  } catch (const quil::FormatError&) {
  }
  return 0;
}
