// TextFileWriter: text appended to a file as UTF-8 without a byte-order mark, through an
// 8100-byte buffer (the log files use it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "win/file_stream.h"

namespace quil::win {

class TextFileWriter {
 public:
  static constexpr std::int32_t kBufferSize = 8100;

  TextFileWriter(const FilePath& path, bool append) : TextFileWriter(path.toString(), append) {}
  TextFileWriter(const std::u16string& path, bool append);
  // Writes out what is buffered and closes; failures are swallowed here, so call close() to
  // learn of them.
  ~TextFileWriter();
  TextFileWriter(TextFileWriter&& other) noexcept;
  TextFileWriter& operator=(TextFileWriter&&) = delete;

  const std::u16string& name() const { return output_.name(); }
  bool isOpen() const { return open_; }

  void write(std::u16string_view text);
  // Writes out the buffer and asks Windows to write the file to disk.
  void flush();
  // Flushes and closes; the handle is closed even when writing out fails. A second close does
  // nothing.
  void close();

 private:
  void checkOpen() const;
  void writeOut();

  FileOutput output_;
  std::vector<std::uint8_t> buffer_;
  bool open_ = true;
};

}  // namespace quil::win
