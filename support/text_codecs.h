// Text codecs: UTF-8 conversions and the stream decoders chosen by charset name, with
// byte-order detection (AUTODETECT) and the switch an XML declaration may ask for.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "support/quil_buffer.h"

namespace quil {

Bytes encodeUtf8(std::u16string_view text);
Bytes encodeUtf8Terminated(std::u16string_view text);  // followed by one 0 byte
// Lenient: malformed sequences become U+FFFD; never fails.
std::u16string decodeUtf8(const std::uint8_t* bytes, std::size_t offset, std::size_t count);
inline std::u16string decodeUtf8(const Bytes& bytes) { return decodeUtf8(bytes.data(), 0, bytes.size()); }

// A stream decoder over a source buffer. Strict: malformed input throws FormatError and leaves
// the source at the byte that failed.
class TextDecoder {
 public:
  virtual ~TextDecoder() = default;
  // The next UTF-16 code unit, or -1 at the end of input.
  virtual std::int32_t readChar() = 0;
  virtual bool atEnd() = 0;
};

// `name` is a charset name or a MIME content type; "AUTODETECT" detects from the bytes.
// The decoder reads from `source`, which must outlive it.
std::unique_ptr<TextDecoder> makeDecoder(std::u16string_view name, QuilBuffer& source);

// The decoder to use from now on for the named charset, or null when `decoder` does not allow
// switching (only AUTODETECT's UTF-8 after an ASCII start, before any byte of 0x80 or above).
std::unique_ptr<TextDecoder> switchEncoding(TextDecoder& decoder, std::u16string_view name);

}  // namespace quil
