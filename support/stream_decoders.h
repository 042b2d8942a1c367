// The strict stream decoders behind `makeDecoder`, shared by the name table and by AUTODETECT.
#pragma once

#include <cstdint>
#include <memory>

#include "support/text_codecs.h"

namespace quil {

// A decoder that reads its bytes from a source buffer and hands out code points above U+FFFF as
// two surrogates, the low one at the next read.
class StreamDecoder : public TextDecoder {
 public:
  explicit StreamDecoder(QuilBuffer& source) : source_(source) {}
  std::int32_t readChar() final;
  bool atEnd() override { return pending_ < 0 && source_.isEmpty(); }

 protected:
  // The next code unit from the source, or -1 at its end.
  virtual std::int32_t decodeNext() = 0;
  // The first unit of a code point up to U+10FFFF; keeps the low surrogate for the next read.
  std::int32_t startCodePoint(std::uint32_t value);
  // Consumes what is left (fewer bytes than a character needs) and fails.
  [[noreturn]] void failTruncated(std::u16string_view message);

  QuilBuffer& source_;

 private:
  std::int32_t pending_ = -1;
};

// US-ASCII, or ISO-8859-1/-2 with the upper half (0xA0-0xFF) from `upperHalf`.
class SingleByteDecoder final : public StreamDecoder {
 public:
  SingleByteDecoder(QuilBuffer& source, const char16_t* upperHalf)
      : StreamDecoder(source), upperHalf_(upperHalf) {}

 protected:
  std::int32_t decodeNext() override;

 private:
  const char16_t* upperHalf_;  // 96 characters, or null for 7-bit ASCII
};

// The characters 0xA0 to 0xFF of ISO 8859-1 (Latin-1) and ISO 8859-2 (Latin-2).
extern const char16_t kLatin1Upper[96];
extern const char16_t kLatin2Upper[96];

class Utf8Decoder final : public StreamDecoder {
 public:
  using StreamDecoder::StreamDecoder;
  // Whether a byte of 0x80 or above has been met.
  bool sawNonAscii() const { return sawNonAscii_; }

 protected:
  std::int32_t decodeNext() override;

 private:
  bool sawNonAscii_ = false;
};

class Utf16Decoder final : public StreamDecoder {
 public:
  Utf16Decoder(QuilBuffer& source, bool bigEndian) : StreamDecoder(source), bigEndian_(bigEndian) {}

 protected:
  std::int32_t decodeNext() override;

 private:
  bool bigEndian_;
};

class Utf32Decoder final : public StreamDecoder {
 public:
  Utf32Decoder(QuilBuffer& source, bool bigEndian) : StreamDecoder(source), bigEndian_(bigEndian) {}

 protected:
  std::int32_t decodeNext() override;

 private:
  bool bigEndian_;
};

// "UTF-16" and "UTF-32": the byte order is taken from the first bytes at the first read.
std::unique_ptr<TextDecoder> makeUtf16OrderDecoder(QuilBuffer& source);
std::unique_ptr<TextDecoder> makeUtf32OrderDecoder(QuilBuffer& source);
std::unique_ptr<TextDecoder> makeAutodetectDecoder(QuilBuffer& source);

}  // namespace quil
