// Where the `Logger` hands its records: the console sink and the log file sink.
#pragma once

#include "logging/log_record.h"

namespace quil::logging {

class LogSink {
 public:
  virtual ~LogSink() = default;
  // Called by the `Logger` under its sinks lock for every record while the sink is switched on.
  // A sink filters by severity itself; errors it does not absorb reach the code that logged.
  virtual void write(const LogRecord& record) = 0;
  // Pushes buffered output out (the console streams, the file's buffers).
  virtual void flush() {}
  // Ends the sink's output; later records are ignored.
  virtual void close() {}
};

}  // namespace quil::logging
