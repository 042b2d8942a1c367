// One open log file: a Windows file handle behind an 8100-byte output buffer. Text that does not
// fit goes out first; text of a buffer's size or more is written directly. With a flusher, the
// operating-system buffers are flushed on the flusher's thread through a second handle of the
// file, so that neither a flush nor the next write waits for the other (Windows serialises the
// operations on one handle of a file).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quil::logging {

class LogFileFlusher;

class LogFileOutput {
 public:
  static constexpr std::size_t kBufferSize = 8100;

  // Opens `path` for writing, shared for reading and writing: truncated when `truncate` is set,
  // otherwise for appending (created when missing). Throws IoError. Without a flusher (or when
  // the second handle cannot be opened) every flush is done by the caller.
  LogFileOutput(std::u16string path, bool truncate, LogFileFlusher* flusher = nullptr);
  ~LogFileOutput();
  LogFileOutput(const LogFileOutput&) = delete;
  LogFileOutput& operator=(const LogFileOutput&) = delete;

  const std::u16string& path() const { return path_; }
  // Takes UTF-8 bytes. Throws IoError when writing out fails.
  void write(std::string_view bytes);
  // Writes out the buffer and flushes the operating-system buffers: on the flusher's thread
  // when there is one, else here.
  void flush();
  // Throws the error of a flush on the flusher's thread that failed since the last check.
  void checkFlushes();
  // Writes out the buffer, waits for the flusher, flushes here and closes; afterwards every
  // write fails with "Writer closed".
  void close();
  // Closes without writing out what the buffer holds (after a failed write).
  void abandon();

 private:
  void writeOut(const char* bytes, std::size_t count);
  void writeBuffer();
  // Waits for the flusher's flushes of this file and throws the error of one that failed.
  void finishFlushes();

  std::u16string path_;
  void* handle_;
  // The second handle, which the flusher flushes; INVALID_HANDLE_VALUE without a flusher.
  void* flushHandle_;
  LogFileFlusher* flusher_ = nullptr;
  std::string buffer_;
};

}  // namespace quil::logging
