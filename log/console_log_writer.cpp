#include "log/console_log_writer.h"

namespace quil {

ConsoleLogWriter::ConsoleLogWriter(ConsoleStream& output, ConsoleStream& error,
                                   std::function<void()> beforeFirstRecord)
    : output_(output), error_(error), beforeFirstRecord_(std::move(beforeFirstRecord)) {
  text_.reserve(16);
}

void ConsoleLogWriter::write(std::uint32_t level, const Render& render) {
  std::int32_t severity = static_cast<std::int32_t>(level & 0x7F);
  if (severity > kMaxLevel) return;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (firstRecord_) {
    firstRecord_ = false;
    if (beforeFirstRecord_) beforeFirstRecord_();
  }
  text_.clear();
  render(text_);
  if (text_.empty()) return;
  text_ += u'\n';
  if (severity <= 5) {
    output_.flush();
    error_.write(text_);
    error_.flush();
  } else {
    output_.write(text_);
  }
}

void ConsoleLogWriter::flush() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  output_.flush();
  error_.flush();
}

}  // namespace quil
