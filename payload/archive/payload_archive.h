// The payload archive: a flat sequence of file records (name, modification time, contents) with
// no header, count or end marker. The installer reads it from its resource 10700 and writes
// generated files through the same format; the resource builder writes it too.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/quil_buffer.h"

namespace quil::payload::archive {

// A record's time of -1: the written file keeps the time of writing.
inline constexpr std::int64_t kNoPayloadTime = -1;

// One record. `contents` points into the archive's buffer and stays valid until the archive
// moves past the record or is destroyed.
struct PayloadEntry {
  std::u16string name;
  std::int64_t time = kNoPayloadTime;  // milliseconds since 1970-01-01 UTC
  std::int32_t size = 0;
  const std::uint8_t* contents = nullptr;
};

// A read cursor over the archive bytes. The bytes are held once; record contents are handed
// out in place, never copied.
class PayloadArchive {
 public:
  explicit PayloadArchive(QuilBuffer buffer);

  bool atEnd() const { return buffer_.isEmpty(); }
  // Reads the next record's name, time and size and returns it with its contents in place; the
  // cursor stays at the contents until `skipContents`. A negative or too large length or size,
  // a name that is not UTF-8 and a name that is not a plain file name (one component of a
  // Windows path) is a FormatError and consumes nothing of the record.
  PayloadEntry readEntry();
  // Moves past the contents of the record `readEntry` returned.
  void skipContents(const PayloadEntry& entry);
  // Bytes not read yet.
  std::int32_t remaining() const { return buffer_.size(); }
  // Reads every remaining record as `readEntry` does and comes back to where it started: the
  // FormatError of the first malformed record or of the first name that Windows takes for the
  // same file as an earlier one (equal but for case), otherwise the records' names in order.
  // Only the records' headers are read, not their contents.
  std::vector<std::u16string> checkRecords();

 private:
  QuilBuffer buffer_;
};

// A cursor positioned at the first record of `bytes`.
PayloadArchive openArchive(Bytes bytes);
// The same over bytes it reads in place (the payload resource where Windows mapped it): nothing
// is copied, and the bytes must outlive the cursor. More than 2^31 - 1 bytes is a FormatError.
PayloadArchive openArchive(std::span<const std::uint8_t> bytes);

// Appends one record at the end of an in-memory archive: name length and UTF-8 name, the time,
// the size and the bytes.
void appendEntry(QuilBuffer& archive, std::u16string_view name, std::int64_t time,
                 const std::uint8_t* bytes, std::int32_t size);
inline void appendEntry(QuilBuffer& archive, std::u16string_view name, std::int64_t time,
                        const Bytes& bytes) {
  appendEntry(archive, name, time, bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

// The reader's check of a record's name: a FormatError unless it is a plain file name.
void checkPayloadEntryName(std::u16string_view name);

}  // namespace quil::payload::archive
