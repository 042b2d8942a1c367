// The process's standard output and standard error as text streams. Redirected to a file or a
// pipe they take UTF-8 bytes; on a console, or with no usable handle, they write UTF-16 text to
// a console, creating one for the process at the first write when it has none.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quil::logging {

class ConsoleStream {
 public:
  enum class Mode { kConsole, kBytes };

  // `handle` is the standard handle as found at start-up; `name` names the stream in errors.
  ConsoleStream(void* handle, std::u16string name);
  ConsoleStream(const ConsoleStream&) = delete;
  ConsoleStream& operator=(const ConsoleStream&) = delete;

  Mode mode() const { return mode_; }
  // Throws IoError when the console cannot be obtained or the write fails.
  void write(std::u16string_view text);
  // The text and "\r\n".
  void printLine(std::u16string_view text);
  // Flushes a file's operating-system buffers; a console or a pipe holds nothing back.
  void flush();

 private:
  void* handle_;
  std::u16string name_;
  Mode mode_{Mode::kConsole};
  bool ownConsole_{false};  // the handle itself is a console
  bool isDiskFile_{false};
  std::string bytes_;
};

// The two process-wide streams, made from the standard handles at their first use.
ConsoleStream& standardOutput();
ConsoleStream& standardError();

}  // namespace quil::logging
