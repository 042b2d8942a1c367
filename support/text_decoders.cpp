// The strict stream decoders: 7-bit ASCII, ISO-8859-1/-2, UTF-8, UTF-16 and UTF-32.
#include "support/decimal_text.h"
#include "support/errors.h"
#include "support/stream_decoders.h"

namespace quil {
namespace {

constexpr char16_t kEofInCharacter[] = u"EOF in the middle of a character";

// Reads without consuming, most significant byte first, so a little-endian unit is walked from its
// last byte back: FE FF gives 0xFEFF as big-endian and 0xFFFE as little-endian. Callers check the
// source size first, because a negative end-of-data result would be cast into the value.
std::uint32_t peekUnit(const QuilBuffer& source, int width, bool bigEndian) {
  std::uint32_t value = 0;
  for (int i = 0; i < width; ++i) {
    auto byte = static_cast<std::uint32_t>(source.peekUnsignedByte(bigEndian ? i : width - 1 - i));
    value = (value << 8) | byte;
  }
  return value;
}

}  // namespace

// The upper halves of the published code tables, 0xA0 to 0xFF.
const char16_t kLatin1Upper[96] = {
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0, 0x00C1, 0x00C2, 0x00C3,
    0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA, 0x00DB,
    0x00DC, 0x00DD, 0x00DE, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3,
    0x00F4, 0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

const char16_t kLatin2Upper[96] = {
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7,  // A0
    0x00A8, 0x0160, 0x015E, 0x0164, 0x0179, 0x00AD, 0x017D, 0x017B,  // A8
    0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7,  // B0
    0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

// Hands out the low surrogate kept by startCodePoint before decoding more, so a code point above
// U+FFFF takes two calls. In pending_, -1 means that nothing is kept.
std::int32_t StreamDecoder::readChar() {
  if (pending_ >= 0) {
    std::int32_t low = pending_;
    pending_ = -1;
    return low;
  }
  return decodeNext();
}

// Returns the only or the high unit and stores a low one in pending_. For 0x1F600 the offset is
// 0xF600, which gives 0xD83D now and 0xDE00 on the next read. Callers have already refused values
// above 0x10FFFF, which keeps the high unit below 0xDC00.
std::int32_t StreamDecoder::startCodePoint(std::uint32_t value) {
  if (value <= 0xFFFF) return static_cast<std::int32_t>(value);
  value -= 0x10000;
  pending_ = static_cast<std::int32_t>(0xDC00 + (value & 0x3FF));
  return static_cast<std::int32_t>(0xD800 + (value >> 10));
}

// Drops the incomplete tail before throwing, so that a later read finds the end of the data
// instead of failing again on the same bytes.
void StreamDecoder::failTruncated(std::u16string_view message) {
  source_.skip(source_.size());
  throw FormatError(std::u16string(message));
}

std::int32_t SingleByteDecoder::decodeNext() {
  std::int32_t byte = source_.peekUnsignedByte(0);
  if (byte < 0x80) {
    if (byte >= 0) source_.skip(1);
    return byte;
  }
  // A null table means pure ASCII. Both errors are thrown before the skip, so the rejected byte
  // stays at the front of the source.
  if (!upperHalf_) throw FormatError(u"Not 7-bit ASCII: " + decimalText(byte));
  if (byte < 0xA0) throw FormatError(u"Invalid ISO-8859-X byte: " + decimalText(byte));
  source_.skip(1);
  return upperHalf_[byte - 0xA0];
}

std::int32_t Utf8Decoder::decodeNext() {
  std::int32_t lead = source_.peekUnsignedByte(0);
  if (lead < 0x80) {
    if (lead >= 0) source_.skip(1);
    return lead;
  }
  sawNonAscii_ = true;
  int length;
  std::uint32_t value;
  std::uint32_t minimum;
  // In each branch minimum is the smallest code point that needs this length; the check after the
  // loop uses it to refuse longer spellings, such as C0 AF for 0x2F.
  if (lead >= 0xC0 && lead < 0xE0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead < 0xF8) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    throw FormatError(u"Illegal UTF-8 start " + decimalText(lead));
  }
  for (int i = 1; i < length; ++i) {
    std::int32_t next = source_.peekUnsignedByte(i);
    if (next < 0) failTruncated(u"EOF in the middle of an UTF sequence");
    if ((next & 0xC0) != 0x80) {
      source_.skip(i);  // the source stays at the byte that failed
      throw FormatError(u"Illegal UTF-8 continuation " + decimalText(next));
    }
    value = (value << 6) | (next & 0x3F);
  }
  // The two-byte form of U+0000 is the one overlong form that is accepted.
  if (value < minimum && !(length == 2 && value == 0)) {
    throw FormatError(u"Overlong UTF-8 encoding of " + decimalText(value));
  }
  // Four bytes can carry values up to 0x1FFFFF, so F4 90 80 80, which is 0x110000, has to be
  // refused here.
  if (value > 0x10FFFF) throw FormatError(u"Non-unicode codepoint " + decimalText(value));
  // Consumed only once the value has passed, so an overlong or out-of-range sequence is still in
  // the source after the throw.
  source_.skip(length);
  return startCodePoint(value);
}

// Passes each unit on as it stands; surrogates are neither paired nor checked here, so pending_ is
// not needed.
std::int32_t Utf16Decoder::decodeNext() {
  if (source_.isEmpty()) return -1;
  if (source_.size() < 2) failTruncated(kEofInCharacter);
  auto unit = static_cast<std::int32_t>(peekUnit(source_, 2, bigEndian_));
  source_.skip(2);
  return unit;
}

std::int32_t Utf32Decoder::decodeNext() {
  if (source_.isEmpty()) return -1;
  if (source_.size() < 4) failTruncated(kEofInCharacter);
  std::uint32_t value = peekUnit(source_, 4, bigEndian_);
  if (value > 0x10FFFF) throw FormatError(u"Non-unicode codepoint " + decimalText(value));
  source_.skip(4);
  return startCodePoint(value);
}

namespace {

// Decides the byte order of "UTF-16" or "UTF-32" at the first read, then forwards.
class ByteOrderDecoder final : public TextDecoder {
 public:
  ByteOrderDecoder(QuilBuffer& source, int width) : source_(source), width_(width) {}

  std::int32_t readChar() override {
    if (!delegate_) {
      // An empty source leaves the order undecided, so a read made after more bytes arrive can
      // still settle it.
      if (source_.isEmpty()) return -1;
      delegate_ = width_ == 2 ? decideUtf16() : decideUtf32();
    }
    return delegate_->readChar();
  }

  bool atEnd() override { return delegate_ ? delegate_->atEnd() : source_.isEmpty(); }

 private:
  std::unique_ptr<TextDecoder> decideUtf16() {
    if (source_.size() < 2) truncated();
    std::uint32_t unit = peekUnit(source_, 2, false);
    // Read as little-endian, a unit below 0x100 has a zero second byte: 41 00 is "A" and picks
    // little-endian. Only a byte order mark is skipped; a plain character stays for the delegate.
    if (unit < 0x100 || unit == 0xFEFF) {
      if (unit == 0xFEFF) source_.skip(2);
      return std::make_unique<Utf16Decoder>(source_, false);
    }
    // The mirror case: 00 41 has a zero first byte. Two zero bytes never get here, since the test
    // above takes them as little-endian.
    if (unit == 0xFFFE || source_.peekUnsignedByte(0) == 0) {
      if (unit == 0xFFFE) source_.skip(2);
      return std::make_unique<Utf16Decoder>(source_, true);
    }
    throw FormatError(u"Cannot detect UTF-16 byte order");
  }

  std::unique_ptr<TextDecoder> decideUtf32() {
    if (source_.size() < 4) truncated();
    bool firstTwoZero = source_.peekUnsignedByte(0) == 0 && source_.peekUnsignedByte(1) == 0;
    bool lastTwoZero = source_.peekUnsignedByte(2) == 0 && source_.peekUnsignedByte(3) == 0;
    // The upper two bytes of a unit are zero for code points up to U+FFFF, so the side with the
    // zero pair shows the order. Four zero bytes count as big-endian.
    if (!firstTwoZero && !lastTwoZero) throw FormatError(u"Cannot detect UTF-32 byte order");
    bool bigEndian = firstTwoZero;
    // The order is settled before the mark is looked for, so both 00 00 FE FF and FF FE 00 00 read
    // as 0xFEFF here.
    if (peekUnit(source_, 4, bigEndian) == 0xFEFF) source_.skip(4);
    return std::make_unique<Utf32Decoder>(source_, bigEndian);
  }

  [[noreturn]] void truncated() {
    source_.skip(source_.size());
    throw FormatError(kEofInCharacter);
  }

  QuilBuffer& source_;
  int width_;
  std::unique_ptr<TextDecoder> delegate_;
};

}  // namespace

std::unique_ptr<TextDecoder> makeUtf16OrderDecoder(QuilBuffer& source) {
  return std::make_unique<ByteOrderDecoder>(source, 2);
}

std::unique_ptr<TextDecoder> makeUtf32OrderDecoder(QuilBuffer& source) {
  return std::make_unique<ByteOrderDecoder>(source, 4);
}

}  // namespace quil
