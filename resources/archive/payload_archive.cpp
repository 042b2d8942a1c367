#include "resources/archive/payload_archive.h"

#include "support/decimal_text.h"
#include "support/errors.h"
#include "support/text_codecs.h"

namespace quil {
namespace {}  // namespace

PayloadArchive::PayloadArchive(QuilBuffer buffer) : buffer_(std::move(buffer)) {}

PayloadEntry PayloadArchive::readEntry() {
  QuilBuffer& cursor = buffer_;
  PayloadEntry entry;
  entry.name = cursor.readPrefixedString();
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
  // The archive's buffer is filled once and only read, so its unread bytes lie in one piece.
  if (cursor.isWrapped()) throw IllegalStateError(u"Payload archive buffer is wrapped");
  entry.contents = buffer_.storage() + buffer_.readPosition();
  return entry;
}

void PayloadArchive::skipContents(const PayloadEntry& entry) { buffer_.skip(entry.size); }

PayloadArchive openArchive(Bytes bytes) { return PayloadArchive(QuilBuffer(std::move(bytes))); }

void appendEntry(QuilBuffer& archive, std::u16string_view name, std::int64_t time,
                 const std::uint8_t* bytes, std::int32_t size) {
  // The length written is that of the UTF-8 bytes, not of the characters: "é" counts as 2. The
  // name is not checked here, so a caller must pass one that `checkPayloadEntryName` accepts, or
  // `readEntry` will refuse the record.
  Bytes utf8 = encodeUtf8(name);
  archive.writeInt(static_cast<std::int32_t>(utf8.size()));
  archive.writeBytes(utf8);
  archive.writeLong(time);
  archive.writeInt(size);
  archive.writeBytes(bytes, size);
}

bool isPlainFileName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  return name.find_first_of(u"\\/:") == std::u16string_view::npos;
}

void checkPayloadEntryName(std::u16string_view name) {
  if (!isPlainFileName(name)) {
    throw FormatError(u"Payload entry name is not a plain file name: " + std::u16string(name));
  }
}

}  // namespace quil
