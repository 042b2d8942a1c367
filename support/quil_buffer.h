// QuilBuffer: the growable first-in, first-out byte queue. Bytes are appended at the back and
// consumed from the front; numbers are big-endian unless a name says LE. Failed reads throw a
// FormatError and consume nothing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quil {

using Bytes = std::vector<std::uint8_t>;

// Where `fill` takes bytes from: a file or a pipe.
class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // Bytes that can be read without waiting (a file: size minus position, at most 1 GiB).
  virtual std::int64_t available() = 0;
  // Reads up to `count` bytes; returns the number read, 0 at the end of the stream.
  virtual std::int32_t read(std::uint8_t* into, std::int32_t count) = 0;
};

// The unread bytes lie circularly in the storage: from the read position to the end of the
// storage and on from index 0. A buffer is used by one thread at a time.
class QuilBuffer {
 public:
  static constexpr std::int32_t kDefaultCapacity = 52;
  static constexpr std::int32_t kMaxCapacity = 2147483647;
  // Above this capacity a growth is logged as an ERROR record (it still happens).
  static constexpr std::int64_t kLargeCapacity = 33554432;

  QuilBuffer();                                // capacity 52
  explicit QuilBuffer(std::int32_t capacity);  // 0: the shared empty storage; < 0: ArgumentError
  explicit QuilBuffer(Bytes bytes);            // all bytes unread, no copy
  // A buffer over `count` bytes it does not own (a resource mapped with the program's image):
  // they are read where they lie and must outlive the buffer. The first write moves the unread
  // bytes into storage of the buffer's own.
  static QuilBuffer inPlace(const std::uint8_t* bytes, std::int32_t count);

  // The whole-file read: a buffer of capacity max(256, min(reported, limit)) filled with at most
  // `limit` bytes from `stream`. `reported` is what the file says remains (size minus position).
  // The file layer opens and closes the file around this call. When the file delivers exactly
  // what it reported (and that is at least 256 bytes), `takeAll` hands the storage over uncopied.
  static QuilBuffer fromStream(ByteStream& stream, std::int64_t reported, std::int64_t limit);

  // Reading.
  std::int8_t readByte();
  std::uint8_t readUnsignedByte();
  bool readBoolean();
  std::int16_t readShort();
  std::int32_t readInt();
  std::int64_t readLong();
  std::vector<std::int16_t> readShorts(std::int32_t n);
  Bytes readBytes(std::int32_t n);
  // ASCII bytes become one character each; anything else is decoded as lenient UTF-8.
  std::u16string readString(std::int32_t n);
  std::u16string readPrefixedString();  // readInt gives the byte count
  Bytes readTerminatedBytes();          // up to the next 0 byte, which is consumed too
  std::u16string readTerminatedString();
  // One line ending at "\r\n", "\r", "\n" or the end of the bytes; "" on an empty buffer.
  std::u16string readLine();
  // readInt pairs of prefixed strings; a later equal key replaces the earlier value. On failure
  // neither the buffer nor the map changes.
  void readStringMap(std::map<std::u16string, std::u16string>& into);
  // Consumes min(n, size()) bytes and returns that number; n < 0 fails a checkNotNull.
  std::int64_t skip(std::int64_t n);
  Bytes readAll();
  // As readAll, but hands the storage itself over when the unread bytes fill it from index 0;
  // the buffer is then left with the empty storage.
  Bytes takeAll();

  // Where reading stands, to come back to with `reset` after reading ahead. Writing may reuse the
  // storage of bytes already read, so a mark holds only while nothing is written.
  struct ReadMark {
    std::int32_t position;
    std::int32_t count;
  };
  ReadMark mark() const { return {readPosition_, count_}; }
  void reset(const ReadMark& mark);

  // Inspection.
  bool isEmpty() const { return count_ == 0; }
  std::int32_t size() const { return count_; }
  bool isWrapped() const;
  Bytes peekAll() const;
  // The unread byte at `offset` from the read position, or -1 when there is none.
  std::int32_t peekUnsignedByte(std::int32_t offset) const;
  // Offset from the read position of the first unread byte equal to `value` at an offset of at
  // least `from` (negative counts as 0); -1 when there is none.
  std::int32_t indexOf(std::uint8_t value, std::int32_t from) const;
  // Direct access for callers that checked !isWrapped(): the next unread byte is
  // storage()[readPosition()].
  const std::uint8_t* storage() const { return borrowed_ ? borrowed_ : storage_.data(); }
  std::int32_t readPosition() const { return readPosition_; }
  std::int32_t capacity() const {
    return borrowed_ ? borrowedSize_ : static_cast<std::int32_t>(storage_.size());
  }

  // Writing; each returns the number of bytes appended. Growth beyond 2^31 - 1 bytes throws
  // OutOfMemoryError and appends nothing.
  std::int32_t writeByte(std::int32_t v);
  std::int32_t writeShort(std::int32_t v);
  std::int32_t writeInt(std::int32_t v);
  std::int32_t writeLong(std::int64_t v);
  std::int32_t writeBytes(const Bytes& bytes);
  std::int32_t writeBytes(const std::uint8_t* bytes, std::int32_t count);
  std::int32_t writeRawString(std::u16string_view text);  // low 8 bits of each character
  // writeInt of the length, then the text: one byte per character when all are ASCII (length in
  // characters), otherwise its UTF-8 bytes (length in bytes). Returns 4 + the text bytes.
  std::int32_t writePrefixedString(std::u16string_view text);
  // Appends up to n bytes from the stream, fewer when it ends first.
  std::int32_t fill(ByteStream& stream, std::int64_t n);

  // Little-endian view, for dialog templates.
  std::int32_t writeShortLE(std::int32_t v);
  std::int32_t writeIntLE(std::int32_t v);
  std::int32_t padToFour();  // 0 bytes until size() is a multiple of 4

 private:
  std::uint8_t at(std::int32_t offset) const;
  void copyOut(std::int32_t offset, std::int32_t n, std::uint8_t* into) const;
  void consume(std::int32_t n);
  std::int32_t writePosition() const;
  void ensureFree(std::int64_t n);
  void grow(std::int64_t n);
  void append(const std::uint8_t* bytes, std::int32_t n);
  template <std::size_t N>
  void appendFixed(const std::uint8_t (&bytes)[N]);
  template <std::size_t N>
  std::uint64_t readBigEndian();
  std::u16string decode(std::int32_t n);
  std::int32_t readIntoFree(ByteStream& stream, std::int32_t piece, bool& ended);

  // The storage's size is the capacity; an empty vector owns no memory, so every buffer of
  // capacity 0 shares the same (absent) storage.
  Bytes storage_;
  // The bytes of an in-place buffer (storage_ is then empty), until its first write.
  const std::uint8_t* borrowed_ = nullptr;
  std::int32_t borrowedSize_ = 0;
  std::int32_t readPosition_ = 0;
  std::int32_t count_ = 0;
};

}  // namespace quil
