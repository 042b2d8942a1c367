// AUTODETECT: the decoder that takes the encoding from the first bytes (byte-order marks, the
// zero bytes of UTF-16 and UTF-32 text that starts with ASCII) and then forwards to it.
#include "support/errors.h"
#include "support/stream_decoders.h"

namespace quil {
namespace {

class AutodetectDecoder final : public TextDecoder {
 public:
  explicit AutodetectDecoder(QuilBuffer& source) : source_(source) {}

  std::int32_t readChar() override {
    switch (state_) {
      case State::kFirst:
        return readFirst();
      case State::kAfterAscii:
        return readSecond();
      case State::kDecided:
        break;
    }
    return delegate_->readChar();
  }

  bool atEnd() override {
    return state_ == State::kDecided ? delegate_->atEnd() : source_.isEmpty();
  }

  // Only text that began with an ASCII byte and has shown nothing but ASCII since may still say
  // what it is (the encoding of an XML declaration).
  std::unique_ptr<TextDecoder> switchTo(std::u16string_view name) override {
    bool allowed =
        state_ == State::kAfterAscii || (utf8AfterAscii_ && !utf8AfterAscii_->sawNonAscii());
    if (!allowed) return nullptr;
    return makeDecoder(name, source_);
  }

 private:
  enum class State { kFirst, kAfterAscii, kDecided };

  template <typename Decoder, typename... Args>
  Decoder& decide(Args... args) {
    auto decoder = std::make_unique<Decoder>(source_, args...);
    Decoder& chosen = *decoder;
    delegate_ = std::move(decoder);
    state_ = State::kDecided;
    return chosen;
  }

  std::int32_t readFirst() {
    std::int32_t first = source_.peekUnsignedByte(0);
    if (first < 0) return -1;
    if (first == 0x00) {
      // 00 00 is the start of a UTF-32BE character, 00 xx a UTF-16BE one.
      if (source_.peekUnsignedByte(1) == 0x00) return decide<Utf32Decoder>(true).readChar();
      return decide<Utf16Decoder>(true).readChar();
    }
    if (first == 0xFE) {
      if (source_.peekUnsignedByte(1) != 0xFF) throw FormatError(u"Unrecognized byte-order mark");
      source_.skip(2);
      return decide<Utf16Decoder>(true).readChar();
    }
    if (first == 0xFF) {
      if (source_.peekUnsignedByte(1) != 0xFE) throw FormatError(u"Unrecognized byte-order mark");
      if (source_.peekUnsignedByte(2) == 0x00 && source_.peekUnsignedByte(3) == 0x00) {
        source_.skip(4);
        return decide<Utf32Decoder>(false).readChar();
      }
      source_.skip(2);
      return decide<Utf16Decoder>(false).readChar();
    }
    if (first < 0x80) {
      source_.skip(1);
      state_ = State::kAfterAscii;
      return first;
    }
    std::int32_t c = decide<Utf8Decoder>().readChar();
    if (c == 0xFEFF) c = delegate_->readChar();  // the UTF-8 byte-order mark
    return c;
  }

  std::int32_t readSecond() {
    std::int32_t next = source_.peekUnsignedByte(0);
    if (next < 0) return -1;
    if (next != 0x00) {
      utf8AfterAscii_ = &decide<Utf8Decoder>();
      return delegate_->readChar();
    }
    // ASCII then 0: UTF-16LE, unless the next unit is 0 too, which makes it UTF-32LE.
    if (source_.size() == 1) {
      // A single UTF-16LE character and nothing after it.
      source_.skip(1);
      decide<Utf16Decoder>(false);
      return -1;
    }
    if (source_.size() < 3) {
      source_.skip(source_.size());
      throw FormatError(u"EOF in the middle of a character");
    }
    std::int32_t unit = source_.peekUnsignedByte(1) | (source_.peekUnsignedByte(2) << 8);
    source_.skip(3);
    if (unit != 0) {
      decide<Utf16Decoder>(false);
      return unit;
    }
    return decide<Utf32Decoder>(false).readChar();
  }

  QuilBuffer& source_;
  State state_ = State::kFirst;
  std::unique_ptr<TextDecoder> delegate_;
  const Utf8Decoder* utf8AfterAscii_ = nullptr;  // the delegate, when switching may happen
};

}  // namespace

std::unique_ptr<TextDecoder> makeAutodetectDecoder(QuilBuffer& source) {
  return std::make_unique<AutodetectDecoder>(source);
}

}  // namespace quil
