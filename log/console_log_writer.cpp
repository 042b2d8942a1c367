/*
 * Renders a log record under the sink's lock and sends the finished line to one of two console
 * streams, chosen by severity.
 */
#include "log/console_log_writer.h"

namespace quil {

ConsoleLogWriter::ConsoleLogWriter(ConsoleStream& output, ConsoleStream& error)
    : output_(output), error_(error) {}

void ConsoleLogWriter::write(const LogRecord& record) {
  writeText(record.level, [&](std::u16string& buffer) {
    formatter_.format(filter_.get(), buffer, record);
  });
}

void ConsoleLogWriter::writeText(std::uint32_t level, const Render& render) {
  // The low seven bits are the severity: level 0x86 gives 6 and goes to standard output, while 101
  // to 127 print nothing.
  std::int32_t severity = static_cast<std::int32_t>(level & 0x7F);
  if (severity > kMaxLevel) return;
  std::lock_guard<LogLock> guard(lock_);
  // The first record loads the message texts, which may log its failure; that record comes first.
  filter_.get();
  RenderBuffer::Scope scope(text_);
  std::u16string& text = scope.text();
  render(text);
  // A record rendered to nothing leaves no blank line.
  if (text.empty()) return;
  text += u'\n';
  if (severity <= 5) {
    output_.flush();
    error_.write(text);
    error_.flush();
  } else {
    output_.write(text);
  }
}

void ConsoleLogWriter::flush() {
  std::lock_guard<LogLock> guard(lock_);
  output_.flush();
  error_.flush();
}

}  // namespace quil
