#include "support/quil_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "support/decimal_text.h"
#include "support/errors.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "support/text_codecs.h"

namespace quil {
namespace {

constexpr std::int32_t kMinStreamCapacity = 256;
constexpr std::int64_t kMaxFillPiece = 16777216;
constexpr std::int32_t kUnknownSizePiece = 4096;
constexpr auto& kGrowthTag = msg::bufferTag;

std::u16string tooSmall(std::int32_t count, std::u16string_view operation) {
  return u"QuilBuffer not large enough (" + decimalText(count) + u") for " +
         std::u16string(operation);
}

bool allAscii(const std::uint8_t* bytes, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) {
    if (bytes[i] >= 0x80) return false;
  }
  return true;
}

std::u16string asciiOrUtf8(const std::uint8_t* bytes, std::int32_t n) {
  if (allAscii(bytes, n)) return std::u16string(bytes, bytes + n);
  return decodeUtf8(bytes, 0, static_cast<std::size_t>(n));
}

OutOfMemoryError outOfMemory(std::int64_t had, std::int64_t wanted) {
  return OutOfMemoryError(u"Had " + decimalText(had) + u" bytes. Wanted additional " +
                          decimalText(wanted) + u" bytes");
}

// Storage of `capacity` bytes for a buffer that had `had` and wants `wanted` more; a failed
// allocation, and a size beyond what the storage can hold at all, is the system's out-of-memory
// error.
Bytes allocate(std::int64_t capacity, std::int64_t had, std::int64_t wanted) {
  // A vector asked for more than max_size throws std::length_error, which the catch below would
  // miss, so such sizes are sorted out first.
  if (static_cast<std::uint64_t>(capacity) <= Bytes().max_size()) {
    try {
      return Bytes(static_cast<std::size_t>(capacity));
    } catch (const std::bad_alloc&) {
    }
  }
  throw outOfMemory(had, wanted);
}

}  // namespace

QuilBuffer::QuilBuffer() : storage_(kDefaultCapacity) {}

QuilBuffer::QuilBuffer(std::int32_t capacity) {
  if (capacity < 0) {
    throw ArgumentError(u"QuilBuffer capacity " + decimalText(capacity) + u" < 0");
  }
  storage_ = allocate(capacity, 0, capacity);
}

QuilBuffer::QuilBuffer(Bytes bytes) : storage_(std::move(bytes)) {
  // capacity() and count_ are 32-bit, so a larger vector could not be described. An accepted one
  // has no free space, and the first append grows it.
  if (storage_.size() > static_cast<std::size_t>(kMaxCapacity)) {
    throw outOfMemory(0, static_cast<std::int64_t>(storage_.size()));
  }
  count_ = static_cast<std::int32_t>(storage_.size());
}

QuilBuffer QuilBuffer::inPlace(const std::uint8_t* bytes, std::int32_t count) {
  if (count < 0) throw ArgumentError(u"QuilBuffer of " + decimalText(count) + u" bytes");
  QuilBuffer buffer(0);
  if (count == 0) return buffer;
  buffer.borrowed_ = bytes;
  buffer.borrowedSize_ = count;
  buffer.count_ = count;
  return buffer;
}

QuilBuffer QuilBuffer::fromStream(ByteStream& stream, std::int64_t reported, std::int64_t limit) {
  // A negative report counts as 0. Reported 1000 with limit 400 gives 400 bytes of storage;
  // reported 100 gives the minimum of 256.
  std::int64_t wanted = std::clamp<std::int64_t>(std::min(reported, limit), 0, kMaxCapacity);
  QuilBuffer buffer(static_cast<std::int32_t>(std::max<std::int64_t>(kMinStreamCapacity, wanted)));
  buffer.fill(stream, limit);
  return buffer;
}

// ---- positions ----

std::uint8_t QuilBuffer::at(std::int32_t offset) const {
  // Needs offset < count_. One subtraction is enough because position and offset are each below
  // the capacity; 64 bits keep their sum from overflowing near the largest capacity.
  std::int64_t index = static_cast<std::int64_t>(readPosition_) + offset;
  if (index >= capacity()) index -= capacity();
  return storage()[index];
}

// Copies n unread bytes starting `offset` bytes after the read position, across the seam.
void QuilBuffer::copyOut(std::int32_t offset, std::int32_t n, std::uint8_t* into) const {
  if (n <= 0) return;
  std::int64_t start = static_cast<std::int64_t>(readPosition_) + offset;
  if (start >= capacity()) start -= capacity();
  // With capacity 52, read position 50 and n = 6, the first piece is 2 bytes from index 50 and the
  // second 4 bytes from index 0.
  std::int64_t first = std::min<std::int64_t>(n, capacity() - start);
  std::memcpy(into, storage() + start, static_cast<std::size_t>(first));
  if (first < n) std::memcpy(into + first, storage(), static_cast<std::size_t>(n - first));
}

// The caller has checked n <= count_. Bytes are not erased, which is what lets reset and the
// failure paths step back to them.
void QuilBuffer::consume(std::int32_t n) {
  count_ -= n;
  if (count_ == 0) {
    // Starting over at index 0 keeps later content in one piece.
    readPosition_ = 0;
    return;
  }
  std::int64_t next = static_cast<std::int64_t>(readPosition_) + n;
  if (next >= capacity()) next -= capacity();
  readPosition_ = static_cast<std::int32_t>(next);
}

// Capacity 52, read position 50 and 10 unread bytes give index 8. On a full buffer this equals the
// read position, so callers need free space before writing there.
std::int32_t QuilBuffer::writePosition() const {
  std::int64_t index = static_cast<std::int64_t>(readPosition_) + count_;
  if (index >= capacity()) index -= capacity();
  return static_cast<std::int32_t>(index);
}

bool QuilBuffer::isWrapped() const {
  // Bytes ending exactly at the end of the storage are still in one piece, hence > and not >=.
  return static_cast<std::int64_t>(readPosition_) + count_ > capacity();
}

// ---- growth ----

void QuilBuffer::ensureFree(std::int64_t n) {
  // Borrowed bytes are never written: the first write moves them into storage of our own.
  if (borrowed_ || n > static_cast<std::int64_t>(capacity()) - count_) grow(n);
}

void QuilBuffer::grow(std::int64_t n) {
  std::int64_t required = static_cast<std::int64_t>(count_) + n;
  if (required > kMaxCapacity) throw outOfMemory(count_, n);
  std::int64_t old = capacity();
  std::int64_t fresh = std::max<std::int64_t>(2, old);
  while (fresh <= required) fresh = fresh * 3 / 2;
  fresh = std::min<std::int64_t>(fresh, kMaxCapacity);
  if (fresh == old && !(borrowed_ && fresh >= required)) {
    // Already at the limit: there is no room to make, and writing on would lose bytes.
    logError(msg::bufferAtLargestCapacity + decimalText(old) + u" " + decimalText(n), std::nullopt,
             kGrowthTag);
    throw outOfMemory(count_, n);
  }
  if (fresh > kLargeCapacity) {
    logError(msg::bufferGrowsBeyond32MiB + decimalText(old) + msg::bufferGrowthWanted +
                 decimalText(n) + msg::bufferGrowthAfter + decimalText(fresh),
             std::nullopt, kGrowthTag);
  }
  Bytes storage = allocate(fresh, count_, n);
  copyOut(0, count_, storage.data());
  storage_ = std::move(storage);
  borrowed_ = nullptr;
  borrowedSize_ = 0;
  readPosition_ = 0;
}

void QuilBuffer::append(const std::uint8_t* bytes, std::int32_t n) {
  if (n <= 0) return;
  ensureFree(n);
  // Taken after ensureFree, because growing moves the unread bytes to index 0. Bytes that do not
  // fit before the end of the storage continue at index 0.
  std::int32_t at = writePosition();
  std::int32_t first = std::min(n, capacity() - at);
  std::memcpy(storage_.data() + at, bytes, static_cast<std::size_t>(first));
  if (first < n) std::memcpy(storage_.data(), bytes + first, static_cast<std::size_t>(n - first));
  count_ += n;
}

// Numbers: the common case of room in one piece without a call to the general copy.
template <std::size_t N>
void QuilBuffer::appendFixed(const std::uint8_t (&bytes)[N]) {
  constexpr auto n = static_cast<std::int32_t>(N);
  // The free space must be enough in total and also lie in one piece at the write position;
  // otherwise append splits the bytes or grows the storage.
  if (!borrowed_ && capacity() - count_ >= n) {
    std::int32_t at = writePosition();
    if (at <= capacity() - n) {
      std::memcpy(storage_.data() + at, bytes, N);
      count_ += n;
      return;
    }
  }
  append(bytes, n);
}

// The next N unread bytes as a big-endian number, consumed; the caller checked count_ >= N.
template <std::size_t N>
std::uint64_t QuilBuffer::readBigEndian() {
  constexpr auto n = static_cast<std::int32_t>(N);
  std::uint64_t value = 0;
  if (readPosition_ <= capacity() - n) {
    const std::uint8_t* p = storage() + readPosition_;
    for (std::size_t i = 0; i < N; ++i) value = (value << 8) | p[i];
  } else {
    for (std::int32_t i = 0; i < n; ++i) value = (value << 8) | at(i);
  }
  consume(n);
  return value;
}

// ---- reading ----

std::int8_t QuilBuffer::readByte() { return static_cast<std::int8_t>(readUnsignedByte()); }

std::uint8_t QuilBuffer::readUnsignedByte() {
  if (count_ < 1) throw FormatError(u"QuilBuffer empty on read()");
  std::uint8_t value = storage()[readPosition_];
  consume(1);
  return value;
}

bool QuilBuffer::readBoolean() { return readUnsignedByte() != 0; }

std::int16_t QuilBuffer::readShort() {
  if (count_ < 2) throw FormatError(tooSmall(count_, u"readShort()"));
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(readBigEndian<2>()));
}

std::int32_t QuilBuffer::readInt() {
  if (count_ < 4) throw FormatError(tooSmall(count_, u"readInt()"));
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(readBigEndian<4>()));
}

std::int64_t QuilBuffer::readLong() {
  if (count_ < 8) throw FormatError(tooSmall(count_, u"readLong()"));
  return static_cast<std::int64_t>(readBigEndian<8>());
}

std::vector<std::int16_t> QuilBuffer::readShorts(std::int32_t n) {
  // Dividing the count instead of doubling n avoids overflow; 5 unread bytes allow 2 shorts. The
  // whole request is checked before the first short is consumed.
  if (n < 0 || n > count_ / 2) {
    throw FormatError(u"Cannot read " + decimalText(n) + u" shorts in buffer of size " +
                      decimalText(count_));
  }
  std::vector<std::int16_t> values(static_cast<std::size_t>(n));
  for (auto& value : values) {
    value = static_cast<std::int16_t>(static_cast<std::uint16_t>(readBigEndian<2>()));
  }
  return values;
}

Bytes QuilBuffer::readBytes(std::int32_t n) {
  if (n < 0) {
    throw FormatError(u"QuilBuffer cannot read negative bytes in readBytes(" + decimalText(n) +
                      u").");
  }
  if (n > count_) {
    throw FormatError(tooSmall(count_, u"readBytes(" + decimalText(n) + u")."));
  }
  Bytes bytes(static_cast<std::size_t>(n));
  copyOut(0, n, bytes.data());
  consume(n);
  return bytes;
}

// Decodes and consumes the next n bytes (n <= count_).
std::u16string QuilBuffer::decode(std::int32_t n) {
  std::u16string text;
  // A UTF-8 sequence may lie across the seam, so wrapped bytes are joined in a temporary piece
  // before decoding instead of being decoded in two halves.
  if (static_cast<std::int64_t>(readPosition_) + n <= capacity()) {
    text = asciiOrUtf8(storage() + readPosition_, n);
  } else {
    Bytes piece(static_cast<std::size_t>(n));
    copyOut(0, n, piece.data());
    text = asciiOrUtf8(piece.data(), n);
  }
  consume(n);
  return text;
}

std::u16string QuilBuffer::readString(std::int32_t n) {
  if (n < 0) throw FormatError(u"readString in Quilbuffer: " + decimalText(n) + u" < 0");
  if (n > count_) {
    throw FormatError(u"readString in Quilbuffer: " + decimalText(n) + u" > " +
                      decimalText(count_));
  }
  return decode(n);
}

std::u16string QuilBuffer::readPrefixedString() {
  // Both numbers are saved, since the length can be the last 4 bytes: with read position 10,
  // readInt then drains the buffer and sets the position to 0, and subtracting from it would not
  // lead back.
  std::int32_t position = readPosition_;
  std::int32_t count = count_;
  std::int32_t n = readInt();
  try {
    return readString(n);
  } catch (...) {
    // Put the length back: a failed read consumes nothing.
    readPosition_ = position;
    count_ = count;
    throw;
  }
}

Bytes QuilBuffer::readTerminatedBytes() {
  std::int32_t end = indexOf(0, 0);
  if (end < 0)
    throw FormatError(u"Did not find 0 terminator. Buffer size is " + decimalText(count_));
  Bytes bytes(static_cast<std::size_t>(end));
  copyOut(0, end, bytes.data());
  consume(end + 1);
  return bytes;
}

std::u16string QuilBuffer::readTerminatedString() {
  std::int32_t end = indexOf(0, 0);
  if (end < 0)
    throw FormatError(u"Did not find 0 terminator. Buffer size is " + decimalText(count_));
  std::u16string text = decode(end);
  consume(1);
  return text;
}

std::u16string QuilBuffer::readLine() {
  // One pass for both line ends, so that reading a whole file line by line stays linear.
  std::int32_t end = 0;
  for (; end < count_; ++end) {
    std::uint8_t byte = at(end);
    if (byte == '\r' || byte == '\n') break;
  }
  std::u16string line = decode(end);
  // decode has consumed the line, so its end is now at offset 0. "\r\n" goes in one call, while
  // "\n\r" counts as two line ends.
  if (count_ > 0 && at(0) == '\r') consume(1);
  if (count_ > 0 && at(0) == '\n') consume(1);
  return line;
}

void QuilBuffer::readStringMap(std::map<std::u16string, std::u16string>& into) {
  std::int32_t position = readPosition_;
  std::int32_t count = count_;
  // Pairs are collected aside and reach the map only after all have been read. A zero or negative
  // pair count reads none.
  std::vector<std::pair<std::u16string, std::u16string>> pairs;
  try {
    std::int32_t m = readInt();
    for (std::int32_t i = 0; i < m; ++i) {
      // The key is read in its own statement because the order in which call arguments are
      // evaluated is not fixed.
      std::u16string key = readPrefixedString();
      pairs.emplace_back(std::move(key), readPrefixedString());
    }
  } catch (...) {
    readPosition_ = position;
    count_ = count;
    throw;
  }
  for (auto& [key, value] : pairs) into[std::move(key)] = std::move(value);
}

void QuilBuffer::reset(const ReadMark& mark) {
  // The position is tested only with a count above 0: an empty buffer of capacity 0 marks position
  // 0, which is not below its capacity, and that mark must be accepted.
  if (mark.position < 0 || mark.count < 0 || mark.count > capacity() ||
      (mark.count > 0 && mark.position >= capacity())) {
    throw ArgumentError(u"QuilBuffer reset to a mark outside its storage");
  }
  readPosition_ = mark.position;
  count_ = mark.count;
}

std::int64_t QuilBuffer::skip(std::int64_t n) {
  if (n < 0) failCheckNotNull(msg::negativeSkip + decimalText(n));
  auto skipped = static_cast<std::int32_t>(std::min<std::int64_t>(n, count_));
  consume(skipped);
  return skipped;
}

Bytes QuilBuffer::readAll() {
  Bytes bytes(static_cast<std::size_t>(count_));
  copyOut(0, count_, bytes.data());
  consume(count_);
  return bytes;
}

Bytes QuilBuffer::takeAll() {
  // The vector is the result as it stands, so it must be owned, start with the first unread byte
  // and hold no free space; otherwise a copy is made.
  if (borrowed_ || readPosition_ != 0 || count_ != capacity()) return readAll();
  Bytes bytes = std::move(storage_);
  storage_ = Bytes();
  readPosition_ = 0;
  count_ = 0;
  return bytes;
}

// ---- inspection ----

Bytes QuilBuffer::peekAll() const {
  Bytes bytes(static_cast<std::size_t>(count_));
  copyOut(0, count_, bytes.data());
  return bytes;
}

std::int32_t QuilBuffer::peekUnsignedByte(std::int32_t offset) const {
  if (offset < 0 || offset >= count_) return -1;
  return at(offset);
}

std::int32_t QuilBuffer::indexOf(std::uint8_t value, std::int32_t from) const {
  from = std::max(from, 0);
  if (from >= count_) return -1;
  // The unread bytes in at most two pieces: up to the end of the storage, then from index 0.
  std::int64_t start = static_cast<std::int64_t>(readPosition_) + from;
  std::int64_t offset = from;
  if (start >= capacity()) start -= capacity();
  std::int64_t left = count_ - from;
  // offset counts from the read position, start within the storage. With capacity 10, read
  // position 8 and 5 unread bytes, the pieces are 2 and 3 long; a hit at index 1 returns 2 + 1 =
  // 3.
  while (left > 0) {
    std::int64_t piece = std::min<std::int64_t>(left, capacity() - start);
    const void* hit = std::memchr(storage() + start, value, static_cast<std::size_t>(piece));
    if (hit) {
      return static_cast<std::int32_t>(
          offset + (static_cast<const std::uint8_t*>(hit) - (storage() + start)));
    }
    offset += piece;
    left -= piece;
    start = 0;
  }
  return -1;
}

// ---- writing ----

std::int32_t QuilBuffer::writeByte(std::int32_t v) {
  auto byte = static_cast<std::uint8_t>(v);
  append(&byte, 1);
  return 1;
}

std::int32_t QuilBuffer::writeShort(std::int32_t v) {
  std::uint8_t bytes[2] = {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
  appendFixed(bytes);
  return 2;
}

std::int32_t QuilBuffer::writeInt(std::int32_t v) {
  auto u = static_cast<std::uint32_t>(v);
  std::uint8_t bytes[4] = {static_cast<std::uint8_t>(u >> 24), static_cast<std::uint8_t>(u >> 16),
                           static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u)};
  appendFixed(bytes);
  return 4;
}

std::int32_t QuilBuffer::writeLong(std::int64_t v) {
  auto u = static_cast<std::uint64_t>(v);
  std::uint8_t bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(u >> (56 - 8 * i));
  appendFixed(bytes);
  return 8;
}

std::int32_t QuilBuffer::writeBytes(const Bytes& bytes) {
  // Sizes above the 32-bit maximum must not reach the cast below; grow rejects them before it
  // changes anything.
  if (bytes.size() > static_cast<std::size_t>(kMaxCapacity)) {
    grow(static_cast<std::int64_t>(bytes.size()));  // throws
  }
  return writeBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

std::int32_t QuilBuffer::writeBytes(const std::uint8_t* bytes, std::int32_t count) {
  if (count < 0) {
    throw ArgumentError(u"QuilBuffer cannot write negative bytes in writeBytes(" +
                        decimalText(count) + u").");
  }
  append(bytes, count);
  return count;
}

std::int32_t QuilBuffer::writeRawString(std::u16string_view text) {
  auto n = static_cast<std::int64_t>(text.size());
  // Also needed to leave borrowed bytes, since the loop writes into storage_ directly. It throws
  // for texts too long for the 32-bit casts below.
  ensureFree(n);
  std::int32_t at = writePosition();
  for (char16_t c : text) {
    storage_[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(c);
    if (++at == capacity()) at = 0;
  }
  count_ += static_cast<std::int32_t>(n);
  return static_cast<std::int32_t>(n);
}

std::int32_t QuilBuffer::writePrefixedString(std::u16string_view text) {
  bool ascii = std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
  if (ascii) {
    // Room for the length and the text first, so that a failed growth appends nothing.
    ensureFree(4 + static_cast<std::int64_t>(text.size()));
    writeInt(static_cast<std::int32_t>(text.size()));
    return 4 + writeRawString(text);
  }
  // The length depends on the encoding, so the text is encoded before the length is written: one
  // U+00E9 becomes 2 bytes, length 2, and the call returns 6.
  Bytes utf8 = encodeUtf8(text);
  ensureFree(4 + static_cast<std::int64_t>(utf8.size()));
  writeInt(static_cast<std::int32_t>(utf8.size()));
  return 4 + writeBytes(utf8);
}

std::int32_t QuilBuffer::writeShortLE(std::int32_t v) {
  std::uint8_t bytes[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
  appendFixed(bytes);
  return 2;
}

std::int32_t QuilBuffer::writeIntLE(std::int32_t v) {
  auto u = static_cast<std::uint32_t>(v);
  std::uint8_t bytes[4] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                           static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
  appendFixed(bytes);
  return 4;
}

std::int32_t QuilBuffer::padToFour() {
  static constexpr std::uint8_t kZeros[4] = {};
  // 5 bytes need 3 more; the outer % 4 turns the 4 of an already aligned count into 0. Only unread
  // bytes are counted, so reading in between shifts the alignment.
  std::int32_t n = (4 - count_ % 4) % 4;
  append(kZeros, n);
  return n;
}

// ---- filling from a stream ----

// Reads up to `piece` bytes into the free space (which must hold them), at most up to the end of
// the storage per read. Sets `ended` when the stream ended first.
std::int32_t QuilBuffer::readIntoFree(ByteStream& stream, std::int32_t piece, bool& ended) {
  std::int32_t done = 0;
  while (done < piece) {
    std::int32_t at = writePosition();
    std::int32_t room = std::min(piece - done, capacity() - at);
    std::int32_t got = stream.read(storage_.data() + at, room);
    if (got <= 0) {
      ended = true;
      break;
    }
    // Limits count_ to the room offered, even if a stream returns a larger number.
    got = std::min(got, room);
    count_ += got;
    done += got;
  }
  return done;
}

std::int32_t QuilBuffer::fill(ByteStream& stream, std::int64_t n) {
  // Each pass picks a piece, makes room and reads it. A growth that fails throws, but bytes
  // appended by earlier passes stay in the buffer.
  std::int64_t appended = 0;
  bool ended = false;
  while (appended < n && !ended) {
    std::int64_t available = stream.available();
    std::int64_t freeSpace = static_cast<std::int64_t>(capacity()) - count_;
    std::int64_t piece;
    if (available > 0) {
      piece = std::max(available, freeSpace);
    } else if (freeSpace > 0) {
      piece = freeSpace;
    } else {
      // Full and the stream cannot tell: one byte shows whether it has ended before the buffer
      // grows for an unknown amount (a file read to its end then keeps its exact storage).
      std::uint8_t probe = 0;
      if (stream.read(&probe, 1) <= 0) break;
      append(&probe, 1);
      ++appended;
      piece = kUnknownSizePiece;
    }
    piece = std::min({piece, n - appended, kMaxFillPiece});
    // The probe byte may have been the last one wanted, which leaves nothing for this pass.
    if (piece <= 0) break;
    ensureFree(piece);
    appended += readIntoFree(stream, static_cast<std::int32_t>(piece), ended);
  }
  return static_cast<std::int32_t>(appended);
}

}  // namespace quil
