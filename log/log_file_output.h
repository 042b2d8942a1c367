// One open log file: a Windows file handle behind an 8100-byte output buffer. Text that does not
// fit goes out first; text of a buffer's size or more is written directly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quil {

class LogFileOutput {
 public:
  static constexpr std::size_t kBufferSize = 8100;

  // Opens `path` for writing, shared for reading and writing: truncated when `truncate` is set,
  // otherwise for appending (created when missing). Throws IoError.
  LogFileOutput(std::u16string path, bool truncate);
  ~LogFileOutput();
  LogFileOutput(const LogFileOutput&) = delete;
  LogFileOutput& operator=(const LogFileOutput&) = delete;

  const std::u16string& path() const { return path_; }
  // Takes UTF-8 bytes. Throws IoError when writing out fails.
  void write(std::string_view bytes);
  // Writes out the buffer and flushes the operating-system buffers.
  void flush();
  // Flushes and closes; afterwards every write fails with "Writer closed".
  void close();
  // Closes without writing out what the buffer holds (after a failed write).
  void abandon();

 private:
  void writeOut(const char* bytes, std::size_t count);
  void writeBuffer();

  std::u16string path_;
  void* handle_;
  std::string buffer_;
};

}  // namespace quil
