// The console sink: ERROR records go to standard error (standard output flushed first so that the
// two keep their order), all others to standard output. A console that cannot be written (a
// closed pipe, a full disk, no console to be had) never stops the program: at the first failed
// write or flush the sink logs one WARNING, which the log file still records, and prints nothing
// more.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "logging/console_stream.h"
#include "logging/log_sink.h"
#include "logging/logger.h"
#include "logging/record_formatters.h"
#include "logging/render_buffer.h"
#include "logging/sink_text_filter.h"
#include "support/message_codes.h"

namespace quil::logging {

class ConsoleLogWriter final : public LogSink {
 public:
  using Render = std::function<void(std::u16string& buffer)>;

  ConsoleLogWriter(ConsoleStream& output, ConsoleStream& error);

  // Renders the record in the console layout and prints it.
  void write(const LogRecord& record) override;
  // Prints one record of the given level as `render` gives it.
  void writeText(std::uint32_t level, const Render& render);
  // Standard output, then standard error.
  void flush() override;

 private:
  static constexpr std::int32_t kMaxLevel = 100;

  void switchOff(const Error& failure);

  LogLock lock_{u"logconsole"};
  ConsoleStream& output_;
  ConsoleStream& error_;
  RenderBuffer text_{16};
  ConsoleRecordFormatter formatter_;
  SinkTextFilter filter_{msg::consoleTag};
  bool switchedOff_ = false;
};

}  // namespace quil::logging
