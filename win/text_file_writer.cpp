#include "win/text_file_writer.h"

#include "support/errors.h"
#include "support/text_codecs.h"

namespace quil::win {

TextFileWriter::TextFileWriter(const std::u16string& path, bool append) : output_(path, append) {
  buffer_.reserve(kBufferSize);
}

TextFileWriter::TextFileWriter(TextFileWriter&& other) noexcept
    : output_(std::move(other.output_)), buffer_(std::move(other.buffer_)), open_(other.open_) {
  other.open_ = false;
}

TextFileWriter::~TextFileWriter() {
  try {
    close();
  } catch (const Error&) {
    // Nobody is left to tell; close() reports to callers that ask.
  }
}

void TextFileWriter::checkOpen() const {
  if (!open_) throw IoError(u"Writer closed");
}

void TextFileWriter::writeOut() {
  if (buffer_.empty()) return;
  // Emptied first, so that bytes a failing write did not take are not written twice later.
  std::vector<std::uint8_t> pending;
  pending.swap(buffer_);
  buffer_.reserve(kBufferSize);
  output_.write(pending);
}

void TextFileWriter::write(std::u16string_view text) {
  checkOpen();
  const Bytes bytes = encodeUtf8(text);
  const std::uint8_t* data = bytes.data();
  const auto size = static_cast<std::int32_t>(bytes.size());
  if (size < kBufferSize) {
    if (static_cast<std::int32_t>(buffer_.size()) + size > kBufferSize) writeOut();
    buffer_.insert(buffer_.end(), data, data + size);
    return;
  }
  writeOut();
  output_.write(data, 0, size);
}

void TextFileWriter::flush() {
  checkOpen();
  writeOut();
  output_.flush();
}

void TextFileWriter::close() {
  if (!open_) return;
  open_ = false;
  try {
    writeOut();
    output_.flush();
  } catch (const Error&) {
    try {
      output_.close();
    } catch (const Error&) {
      // The first failure is the one to report.
    }
    throw;
  }
  output_.close();
}

}  // namespace quil::win
