// Drives QuilBuffer with a sequence of operations chosen by the input's bytes and checks every
// result against a plain double-ended queue of the same bytes. Reads that fail must throw
// FormatError and consume nothing.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>

#include "support/errors.h"
#include "support/quil_buffer.h"
#include "support/text_codecs.h"

namespace {

using quil::Bytes;
using quil::QuilBuffer;

// Hands the fuzz input out one byte at a time. Past the end byte() gives 0 rather than failing, so
// an operation that has started always gets its operands.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool done() const { return at_ >= size_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::int32_t small() { return static_cast<std::int8_t>(byte()); }  // -128..127

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A function rather than an assert, so the condition is evaluated in every build. Callers rely on
// this: front() inside a condition also removes bytes from the model.
void require(bool condition) {
  if (!condition) std::abort();
}

// A read that may fail: it fails exactly when `enough` is false, and then consumes nothing.
template <typename Read>
bool attempt(QuilBuffer& buffer, bool enough, Read read) {
  // The snapshot comes before the read because a failed read is judged by comparing the whole
  // unread content with it. Exceptions other than FormatError pass through and end the run.
  Bytes before = buffer.peekAll();
  try {
    read();
  } catch (const quil::FormatError&) {
    require(!enough);
    require(buffer.peekAll() == before);
    return false;
  }
  require(enough);
  return true;
}

// After a read whose exact effect the model does not compute: the model takes the buffer's bytes.
void resync(const QuilBuffer& buffer, std::deque<std::uint8_t>& model) {
  Bytes now = buffer.peekAll();
  model.assign(now.begin(), now.end());
}

// Removes n bytes from the model and joins them most significant first: 0x12, 0x34 gives 0x1234.
// The model must hold n bytes, so callers run it only after attempt() succeeded.
std::uint64_t front(std::deque<std::uint8_t>& model, int n) {
  std::uint64_t value = 0;
  for (int i = 0; i < n; ++i) {
    value = (value << 8) | model.front();
    model.pop_front();
  }
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  QuilBuffer buffer(in.byte() % 24);
  std::deque<std::uint8_t> model;
  // Signed, so that comparisons with a negative n from small() are not turned into unsigned ones.
  auto count = [&] { return static_cast<std::int32_t>(model.size()); };
  int ops = 0;
  // At most 3999 operations run. Many of them copy the entire content through peekAll(), so the
  // cap bounds the cost of long inputs.
  while (!in.done() && ++ops < 4000) {
    std::uint8_t op = in.byte();
    switch (op % 20) {
      case 0:
      case 1: {  // append some bytes
        int n = in.byte() % 40;
        Bytes bytes;
        for (int i = 0; i < n; ++i) bytes.push_back(in.byte());
        require(buffer.writeBytes(bytes) == n);
        model.insert(model.end(), bytes.begin(), bytes.end());
        break;
      }
      case 2: {
        // One byte repeated in all four: every bit pattern, the sign bit included.
        auto v = static_cast<std::int32_t>(std::uint32_t{in.byte()} * 0x01010101u);
        buffer.writeInt(v);
        for (int s = 24; s >= 0; s -= 8) model.push_back(static_cast<std::uint8_t>(v >> s));
        break;
      }
      case 3: {
        std::uint8_t v = in.byte();
        // The value is below 256, so its little-endian form is the byte itself followed by 0.
        buffer.writeShortLE(v);
        model.push_back(v);
        model.push_back(0);
        break;
      }
      case 4: {
        // The padding counts from the unread bytes, not from everything ever written: 5 unread
        // bytes get 3 zeros.
        std::int32_t added = buffer.padToFour();
        model.insert(model.end(), static_cast<std::size_t>(added), 0);
        require(model.size() % 4 == 0);
        break;
      }
      case 5:
        if (attempt(buffer, count() >= 1,
                    [&] { require(buffer.readUnsignedByte() == model.front()); }))
          model.pop_front();
        break;
      case 6: {
        std::int16_t got = 0;
        // The model's two bytes are narrowed to a signed value before comparing: 0xFF, 0xFE must
        // read as -2.
        if (attempt(buffer, count() >= 2, [&] { got = buffer.readShort(); }))
          require(got == static_cast<std::int16_t>(front(model, 2)));
        break;
      }
      case 7: {
        std::int32_t got = 0;
        if (attempt(buffer, count() >= 4, [&] { got = buffer.readInt(); }))
          require(got == static_cast<std::int32_t>(front(model, 4)));
        break;
      }
      case 8: {
        std::int64_t got = 0;
        if (attempt(buffer, count() >= 8, [&] { got = buffer.readLong(); }))
          require(got == static_cast<std::int64_t>(front(model, 8)));
        break;
      }
      case 9: {
        std::int32_t n = in.small();
        Bytes got;
        if (attempt(buffer, n >= 0 && n <= count(), [&] { got = buffer.readBytes(n); })) {
          require(got == Bytes(model.begin(), model.begin() + n));
          model.erase(model.begin(), model.begin() + n);
        }
        break;
      }
      case 10: {
        std::int32_t n = in.small();
        // Only the number of bytes consumed is checked here; the decoded text is not compared.
        if (attempt(buffer, n >= 0 && n <= count(), [&] { buffer.readString(n); }))
          model.erase(model.begin(), model.begin() + n);
        break;
      }
      case 11: {
        // Stays -1 when the four length bytes are not all there, which makes the read count as one
        // that must fail. A length with its top bit set turns negative and must fail too. For 00
        // 00 00 02 41 42, n is 2 and all 6 bytes go.
        std::int64_t n = -1;
        if (count() >= 4) {
          n = static_cast<std::int32_t>((std::uint32_t{model[0]} << 24) | (model[1] << 16) |
                                        (model[2] << 8) | model[3]);
        }
        if (attempt(buffer, n >= 0 && n <= count() - 4, [&] { buffer.readPrefixedString(); }))
          model.erase(model.begin(), model.begin() + 4 + n);
        break;
      }
      case 12: {
        auto zero = std::find(model.begin(), model.end(), 0);
        bool found = zero != model.end();
        Bytes got;
        if (attempt(buffer, found, [&] { got = buffer.readTerminatedBytes(); })) {
          // Compared before the erase, which invalidates the iterator. The terminating zero is
          // consumed but is not part of the result.
          require(got == Bytes(model.begin(), zero));
          model.erase(model.begin(), zero + 1);
        }
        break;
      }
      case 13: {
        // Called without attempt() because it must succeed on any content, even none. A line ends
        // at CR, LF, CR LF or the end of the data; LF CR consumes only the LF.
        buffer.readLine();
        std::size_t n = 0;
        while (n < model.size() && model[n] != '\r' && model[n] != '\n') ++n;
        model.erase(model.begin(), model.begin() + static_cast<std::ptrdiff_t>(n));
        if (!model.empty() && model.front() == '\r') model.pop_front();
        if (!model.empty() && model.front() == '\n') model.pop_front();
        break;
      }
      case 14: {
        std::map<std::u16string, std::u16string> map;
        Bytes before = buffer.peekAll();
        try {
          buffer.readStringMap(map);
        } catch (const quil::FormatError&) {
          // A failure halfway must leave neither consumed bytes nor entries already put in the
          // map.
          require(buffer.peekAll() == before);
          require(map.empty());
        }
        resync(buffer, model);
        break;
      }
      case 15: {
        std::int32_t n = in.byte() % 64;
        std::int64_t skipped = buffer.skip(n);
        // Skipping too far is no error: with 10 bytes left, skip(50) returns 10.
        require(skipped == std::min(n, count()));
        model.erase(model.begin(), model.begin() + skipped);
        break;
      }
      case 16: {
        std::uint8_t value = in.byte();
        std::int32_t from = in.small();
        std::int32_t got = buffer.indexOf(value, from);
        std::int32_t expected = -1;
        // A negative start counts as 0, and one past the end finds nothing. Indexes are relative
        // to the first unread byte.
        for (std::int32_t i = std::max(from, 0); i < count(); ++i) {
          if (model[static_cast<std::size_t>(i)] == value) {
            expected = i;
            break;
          }
        }
        require(got == expected);
        break;
      }
      case 17: {
        std::u16string text;
        int n = in.byte() % 8;
        // Shifts of 0 to 8 reach units up to 0xFF00, lone surrogates among them: 0xD8 << 8 is
        // 0xD800.
        for (int i = 0; i < n; ++i) text += static_cast<char16_t>(in.byte() << (in.byte() % 9));
        Bytes before = buffer.peekAll();
        std::int32_t written = buffer.writePrefixedString(text);
        Bytes after = buffer.peekAll();
        require(static_cast<std::int32_t>(after.size() - before.size()) == written);
        require(Bytes(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(before.size())) ==
                before);
        resync(buffer, model);
        break;
      }
      case 18: {
        // The remainder already chose the case, so the top bit of op is free to pick the variant:
        // 18 reads, 138 takes. Both must leave the buffer empty.
        Bytes got = (op & 0x80) ? buffer.takeAll() : buffer.readAll();
        require(got == Bytes(model.begin(), model.end()));
        model.clear();
        break;
      }
      case 19: {
        std::int32_t n = in.small();
        // Only whole shorts count: 5 bytes allow n up to 2.
        bool enough = n >= 0 && n <= count() / 2;
        if (attempt(buffer, enough, [&] { buffer.readShorts(n); }))
          model.erase(model.begin(), model.begin() + 2 * std::ptrdiff_t{n});
        break;
      }
    }
    require(buffer.size() == count());
    require(buffer.capacity() >= buffer.size());
    // Content that ends exactly at the capacity is not wrapped: with capacity 24, position 20 and
    // size 4 is not, size 5 is. The sum is 64-bit so that it cannot overflow.
    require(buffer.isWrapped() ==
            (static_cast<std::int64_t>(buffer.readPosition()) + buffer.size() > buffer.capacity()));
  }
  // The checks after each operation compare sizes only, so bytes written but never read back are
  // compared here.
  require(buffer.peekAll() == Bytes(model.begin(), model.end()));
  return 0;
}
