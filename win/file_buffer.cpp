/*
 * Reads a file through a FileInput, passing its available byte count and the limit to QuilBuffer.
 */
#include "win/file_buffer.h"

#include "win/file_stream.h"

namespace quil::win {

QuilBuffer readFileBuffer(const FilePath& file, std::int64_t limit) {
  FileInput input(file);
  QuilBuffer buffer = QuilBuffer::fromStream(input, input.available(), limit);
  input.close();
  return buffer;
}

}  // namespace quil::win
