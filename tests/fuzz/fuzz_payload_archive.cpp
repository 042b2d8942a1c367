// The payload archive reader on arbitrary bytes: every record's contents are read where the
// reader hands them out, so a size beyond the data shows as a read past the buffer.
#include <cstddef>
#include <cstdint>

#include "payload/archive/payload_archive.h"
#include "support/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quil::payload::archive::PayloadArchive archive =
      quil::payload::archive::openArchive(quil::Bytes(data, data + size));
  volatile std::uint32_t sum = 0;
  try {
    while (!archive.atEnd()) {
      quil::payload::archive::PayloadEntry entry = archive.readEntry();
      for (std::int32_t i = 0; i < entry.size; ++i) sum = sum + entry.contents[i];
      archive.skipContents(entry);
    }
  } catch (const quil::FormatError&) {
  }
  return 0;
}
