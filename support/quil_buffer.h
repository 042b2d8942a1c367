// QuilBuffer: the growable first-in, first-out byte queue. Bytes are appended at the back and
// consumed from the front; numbers are big-endian unless a name says LE. Failed reads throw a
// FormatError and consume nothing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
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

class QuilBuffer {
 public:
  QuilBuffer();                               // capacity 52
  explicit QuilBuffer(std::int32_t capacity);  // 0: the shared empty storage
  explicit QuilBuffer(Bytes bytes);            // all bytes unread, no copy

  // Reading.
  std::int8_t readByte();
  std::uint8_t readUnsignedByte();
  bool readBoolean();
  std::int16_t readShort();
  std::int32_t readInt();
  std::int64_t readLong();
  std::vector<std::int16_t> readShorts(std::int32_t n);
  Bytes readBytes(std::int32_t n);
  std::u16string readString(std::int32_t n);
  std::u16string readPrefixedString();
  Bytes readTerminatedBytes();
  std::u16string readTerminatedString();
  std::u16string readLine();
  void readStringMap(std::map<std::u16string, std::u16string>& into);
  std::int64_t skip(std::int64_t n);
  Bytes readAll();
  Bytes takeAll();

  // Inspection.
  bool isEmpty() const;
  std::int32_t size() const;
  bool isWrapped() const;
  Bytes peekAll() const;
  std::int32_t indexOf(std::uint8_t value, std::int32_t from) const;
  // Direct access for callers that checked !isWrapped(): the next unread byte is
  // storage()[readPosition()].
  const std::uint8_t* storage() const;
  std::int32_t readPosition() const;
  std::int32_t capacity() const;

  // Writing; each returns the number of bytes appended.
  std::int32_t writeByte(std::int32_t v);
  std::int32_t writeShort(std::int32_t v);
  std::int32_t writeInt(std::int32_t v);
  std::int32_t writeLong(std::int64_t v);
  std::int32_t writeBytes(const Bytes& bytes);
  std::int32_t writeBytes(const std::uint8_t* bytes, std::int32_t count);
  std::int32_t writeRawString(std::u16string_view text);
  std::int32_t writePrefixedString(std::u16string_view text);
  std::int32_t fill(ByteStream& stream, std::int64_t n);

  // Little-endian view, for dialog templates.
  std::int32_t writeShortLE(std::int32_t v);
  std::int32_t writeIntLE(std::int32_t v);
  std::int32_t padToFour();

 private:
  // Implementation state is the buffer unit's own.
  std::shared_ptr<Bytes> storage_;
  std::int32_t readPosition_ = 0;
  std::int32_t count_ = 0;
};

}  // namespace quil
