// Text codecs: UTF-8 conversions and the stream decoders chosen by charset name, with
// byte-order detection (AUTODETECT) and the switch an XML declaration may ask for.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "support/errors.h"
#include "support/quil_buffer.h"

namespace quil {

// UTF-8 of UTF-16 text; a surrogate pair gives one 4-byte sequence, a lone surrogate the 3-byte
// form of its own value. Never fails.
Bytes encodeUtf8(std::u16string_view text);
Bytes encodeUtf8Terminated(std::u16string_view text);  // followed by one 0 byte
void appendUtf8(std::u16string_view text, Bytes& out);
std::string encodeUtf8String(std::u16string_view text);  // the same bytes as a std::string
// Lenient: malformed sequences become U+FFFD; never fails.
std::u16string decodeUtf8(const std::uint8_t* bytes, std::size_t offset, std::size_t count);
inline std::u16string decodeUtf8(const Bytes& bytes) {
  return decodeUtf8(bytes.data(), 0, bytes.size());
}
std::u16string decodeUtf8(std::string_view text);
// Strict: true when the bytes are UTF-8 as the standard defines it (shortest forms, no
// surrogates, nothing above U+10FFFF, no sequence cut short).
bool isValidUtf8(const std::uint8_t* bytes, std::size_t count);
inline bool isValidUtf8(const Bytes& bytes) { return isValidUtf8(bytes.data(), bytes.size()); }

// A charset name nobody decodes; the message is the normalised name.
class UnsupportedEncodingError : public FormatError {
 public:
  using FormatError::FormatError;
};

// A stream decoder over a source buffer. Strict: malformed input throws FormatError and leaves
// the source at the byte that failed.
class TextDecoder {
 public:
  virtual ~TextDecoder() = default;
  // The next UTF-16 code unit, or -1 at the end of input.
  virtual std::int32_t readChar() = 0;
  virtual bool atEnd() = 0;
  // The decoder for the rest of the input in the named charset, or null when this decoder does
  // not allow switching. Use `switchEncoding`.
  virtual std::unique_ptr<TextDecoder> switchTo(std::u16string_view name);
};

// "AUTODETECT" for an empty name; a MIME content type gives its charset parameter (or
// "AUTODETECT" without one); trimmed, upper-cased, "_" replaced by "-".
std::u16string normaliseCharsetName(std::u16string_view name);

// `name` is a charset name or a MIME content type; "AUTODETECT" detects from the bytes.
// The decoder reads from `source`, which must outlive it. An unknown name throws
// UnsupportedEncodingError.
std::unique_ptr<TextDecoder> makeDecoder(std::u16string_view name, QuilBuffer& source);

// The decoder to use from now on for the named charset, or null when `decoder` does not allow
// switching (only AUTODETECT's UTF-8 after an ASCII start, before any byte of 0x80 or above).
std::unique_ptr<TextDecoder> switchEncoding(TextDecoder& decoder, std::u16string_view name);

}  // namespace quil
