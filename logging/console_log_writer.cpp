/*
 * Prints log records to the console streams until one of them fails. Both write and flush work
 * under the sink's lock and test switchedOff_ first; an IoError from a stream ends in switchOff,
 * which silences the sink for good.
 */
#include "logging/console_log_writer.h"

#include "logging/log_record.h"
#include "support/errors.h"
#include "support/log_target.h"
#include "support/message_codes.h"

namespace quil::logging {

ConsoleLogWriter::ConsoleLogWriter(ConsoleStream& output, ConsoleStream& error)
    : output_(output), error_(error) {}

void ConsoleLogWriter::write(const LogRecord& record) {
  writeText(record.level,
            [&](std::u16string& buffer) { formatter_.format(filter_.get(), buffer, record); });
}

void ConsoleLogWriter::writeText(std::uint32_t level, const Render& render) {
  auto severity = static_cast<std::int32_t>(severityOf(level));
  if (severity > kMaxLevel) return;
  std::lock_guard<LogLock> guard(lock_);
  if (switchedOff_) return;
  // The first record loads the message texts, which may log its failure; that record comes first.
  filter_.get();
  RenderBuffer::Scope scope(text_);
  std::u16string& text = scope.text();
  render(text);
  if (text.empty()) return;
  text += u'\n';
  // Only stream errors are handled here; rendering happens before the try block, so its exceptions
  // reach the caller.
  try {
    if (severity <= 5) {
      output_.flush();
      error_.write(text);
      error_.flush();
    } else {
      output_.write(text);
    }
  } catch (const IoError& failure) {
    switchOff(failure);
  }
}

void ConsoleLogWriter::flush() {
  std::lock_guard<LogLock> guard(lock_);
  if (switchedOff_) return;
  // If standard output fails, standard error is not flushed any more.
  try {
    output_.flush();
    error_.flush();
  } catch (const IoError& failure) {
    switchOff(failure);
  }
}

void ConsoleLogWriter::switchOff(const Error& failure) {
  // Must be set before logging: the warning comes back to this sink and would otherwise be written
  // to the failed stream again.
  switchedOff_ = true;
  // Passes this sink (switched off) and reaches the file sink.
  log(failure, msg::consoleNotWritten, kLogWarning, msg::consoleTag);
}

}  // namespace quil::logging
