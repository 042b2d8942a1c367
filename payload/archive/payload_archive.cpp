#include "payload/archive/payload_archive.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "support/decimal_text.h"
#include "support/errors.h"
#include "support/file_name_case.h"
#include "support/path_syntax.h"
#include "support/text_codecs.h"

namespace quil::payload::archive {

PayloadArchive::PayloadArchive(QuilBuffer buffer) : buffer_(std::move(buffer)) {}

PayloadEntry PayloadArchive::readEntry() {
  QuilBuffer& cursor = buffer_;
  // The archive's buffer is filled once and only read, so its unread bytes lie in one piece.
  if (cursor.isWrapped()) throw IllegalStateError(u"Payload archive buffer is wrapped");
  QuilBuffer::ReadMark start = cursor.mark();
  PayloadEntry entry;
  try {
    const std::int32_t before = cursor.size();
    entry.name = cursor.readPrefixedString();
    // The reader turns malformed UTF-8 into other characters: such a name would be written as
    // a file that no removal knows by its name. (Read bytes stay where they are; only the
    // position starts over once everything is read.)
    if (!isValidUtf8(cursor.storage() + start.position + 4,
                     static_cast<std::size_t>(before - cursor.size() - 4))) {
      throw FormatError(u"Payload entry name is not UTF-8: " + entry.name);
    }
    entry.time = cursor.readLong();
    entry.size = cursor.readInt();
    if (entry.size < 0) {
      throw FormatError(u"Payload entry " + entry.name + u" has the negative size " +
                        decimalText(entry.size));
    }
    if (entry.size > cursor.size()) {
      throw FormatError(u"Payload entry " + entry.name + u" has " + decimalText(entry.size) +
                        u" bytes, the archive only " + decimalText(cursor.size()));
    }
    // Each record becomes a file of the installation directory: its name must not lead
    // elsewhere, open a device or be one that Windows cannot create.
    checkPayloadEntryName(entry.name);
  } catch (const FormatError&) {
    cursor.reset(start);
    throw;
  }
  entry.contents = buffer_.storage() + buffer_.readPosition();
  return entry;
}

void PayloadArchive::skipContents(const PayloadEntry& entry) { buffer_.skip(entry.size); }

std::vector<std::u16string> PayloadArchive::checkRecords() {
  QuilBuffer::ReadMark start = buffer_.mark();
  std::vector<std::u16string> names;
  try {
    while (!atEnd()) {
      PayloadEntry entry = readEntry();
      skipContents(entry);
      names.push_back(std::move(entry.name));
    }
  } catch (...) {
    buffer_.reset(start);
    throw;
  }
  buffer_.reset(start);
  // Two records that Windows takes for one file would overwrite each other, and the removal
  // would know only one of them. The names are ordered as folded, without a folded copy of each.
  std::vector<std::uint32_t> order(names.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  auto folded = [&names](std::uint32_t a, std::uint32_t b) {
    return fileNameCompare(names[a], names[b]);
  };
  std::stable_sort(order.begin(), order.end(),
                   [&folded](std::uint32_t a, std::uint32_t b) { return folded(a, b) < 0; });
  // Of the names that are one file, the first record that repeats an earlier one.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> repeated;
  for (std::size_t i = 1; i < order.size(); ++i) {
    if (folded(order[i - 1], order[i]) != 0) continue;
    std::size_t first = i - 1;
    while (first > 0 && folded(order[first - 1], order[i]) == 0) --first;
    if (!repeated || order[i] < repeated->second) repeated = {{order[first], order[i]}};
  }
  if (repeated) {
    throw FormatError(u"Payload entries " + names[repeated->first] + u" and " +
                      names[repeated->second] + u" name the same file");
  }
  return names;
}

PayloadArchive openArchive(Bytes bytes) { return PayloadArchive(QuilBuffer(std::move(bytes))); }

PayloadArchive openArchive(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > static_cast<std::size_t>(QuilBuffer::kMaxCapacity)) {
    throw FormatError(u"Payload archive of " +
                      decimalText(static_cast<std::int64_t>(bytes.size())) +
                      u" bytes is too large");
  }
  return PayloadArchive(QuilBuffer::inPlace(bytes.data(), static_cast<std::int32_t>(bytes.size())));
}

void appendEntry(QuilBuffer& archive, std::u16string_view name, std::int64_t time,
                 const std::uint8_t* bytes, std::int32_t size) {
  Bytes utf8 = encodeUtf8(name);
  archive.writeInt(static_cast<std::int32_t>(utf8.size()));
  archive.writeBytes(utf8);
  archive.writeLong(time);
  archive.writeInt(size);
  archive.writeBytes(bytes, size);
}

void checkPayloadEntryName(std::u16string_view name) {
  if (!isPlainFileName(name)) {
    throw FormatError(u"Payload entry name is not a plain file name: " + std::u16string(name));
  }
}

}  // namespace quil::payload::archive
