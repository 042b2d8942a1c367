// Decodes arbitrary bytes with AUTODETECT and the named decoders (a first byte picks the name and
// when to switch encodings). Malformed input must end in a FormatError; every read makes progress.
// The lenient UTF-8 conversions run over the same bytes and must round-trip their own output.
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

#include "support/errors.h"
#include "support/quil_buffer.h"
#include "support/text_codecs.h"

namespace {

using quil::Bytes;
using quil::QuilBuffer;

const char16_t* const kNames[] = {
    u"AUTODETECT", u"US-ASCII", u"ISO-8859-1", u"ISO-8859-2",
    u"UTF-8",      u"UTF8",     u"UTF-16",     u"ISO-10646-UCS-2",
    u"UTF-16LE",   u"UTF-16BE", u"UTF-32",     u"ISO-10646-UCS-4",
    u"UTF-32BE",   u"UTF-32LE", u"",           u"text/xml; charset=\"utf_16\"",
    u"text/plain", u"nonsense",
};

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const char16_t* name = kNames[data[0] % std::size(kNames)];
  const char16_t* switchName = kNames[(data[0] / std::size(kNames)) % std::size(kNames)];
  std::size_t switchAt = data[1] % 8;
  Bytes bytes(data + 2, data + size);

  QuilBuffer source(bytes);
  try {
    auto decoder = quil::makeDecoder(name, source);
    // Each code unit needs at least one byte, or is the low half of a pair: at most two per byte.
    std::size_t limit = 2 * bytes.size() + 4;
    for (std::size_t n = 0;; ++n) {
      require(n <= limit);
      if (n == switchAt) {
        if (auto next = quil::switchEncoding(*decoder, switchName)) decoder = std::move(next);
      }
      bool atEnd = decoder->atEnd();
      std::int32_t c = decoder->readChar();
      require(c >= -1 && c <= 0xFFFF);
      if (c < 0) {
        require(source.isEmpty());
        break;
      }
      require(!atEnd);
    }
  } catch (const quil::FormatError&) {
    // Malformed input, or a name no decoder has.
  }

  std::u16string text = quil::decodeUtf8(bytes);
  require(text.size() <= bytes.size());
  require(quil::decodeUtf8(quil::encodeUtf8(text)) == text);
  return 0;
}
