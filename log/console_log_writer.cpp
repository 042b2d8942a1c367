#include "log/console_log_writer.h"

namespace quil {

ConsoleLogWriter::ConsoleLogWriter(ConsoleStream& output, ConsoleStream& error)
    : output_(output), error_(error) {
  text_.reserve(16);
}

void ConsoleLogWriter::write(const LogRecord& record) {
  writeText(record.level, [&](std::u16string& buffer) {
    formatter_.format(filter_.get(), buffer, record);
  });
}

void ConsoleLogWriter::writeText(std::uint32_t level, const Render& render) {
  std::int32_t severity = static_cast<std::int32_t>(level & 0x7F);
  if (severity > kMaxLevel) return;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (firstRecord_) {
    firstRecord_ = false;
    // Loading the message texts may log its failure; that record comes first.
    filter_.get();
  }
  // A record made while one is being rendered gets its own buffer.
  std::u16string nested;
  std::u16string& text = renderDepth_ == 0 ? text_ : nested;
  text.clear();
  ++renderDepth_;
  try {
    render(text);
  } catch (...) {
    --renderDepth_;
    throw;
  }
  --renderDepth_;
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
  std::lock_guard<std::recursive_mutex> guard(lock_);
  output_.flush();
  error_.flush();
}

}  // namespace quil
