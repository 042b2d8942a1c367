// The log file sink: appends rendered records to "log_NORMAL_setupwinnative…" files, starts a new
// file after `rotationsize` characters, prunes old files at each opening and writes the log header
// again at the top of every rotated file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "logging/file_log_settings.h"
#include "logging/log_file_flusher.h"
#include "logging/log_file_output.h"
#include "logging/log_sink.h"
#include "logging/logger.h"
#include "logging/record_formatters.h"
#include "logging/render_buffer.h"
#include "logging/sink_text_filter.h"
#include "support/message_codes.h"

namespace quil::logging {

class LogFileWriter final : public LogSink {
 public:
  // Appends the record's text (formatted and filtered) to the buffer.
  using Render = std::function<void(std::u16string& buffer)>;

  // Opens the first file (pruning first). When that fails even after creating the directory, one
  // INFO record says so and the writer tries again with later records. `writeHeader` logs the
  // start-of-log header; it is called after a file was opened following a rotation. The
  // operating-system buffers are flushed on a thread of the writer's own with `flush`
  // (FlushFileBuffers when null); the flush of a file that is closed is the closer's own.
  LogFileWriter(FileLogSettings settings, std::int64_t logStartTime, std::int64_t processStartTime,
                std::function<void()> writeHeader, LogFileFlusher::Flush flush = nullptr);
  ~LogFileWriter() override;
  LogFileWriter(const LogFileWriter&) = delete;
  LogFileWriter& operator=(const LogFileWriter&) = delete;

  // Renders the record in the file layout and writes it.
  void write(const LogRecord& record) override;
  // Writes one record of the given level (severity in the low seven bits) as `render` gives it.
  void writeText(std::uint32_t level, const Render& render);
  // Later records are ignored; the current file is closed.
  void close() override;

  // The path of the open file, empty when none is open.
  std::u16string currentPath() const;
  std::int32_t rotationCounter() const;

 private:
  void openFile(bool first);
  void closeCurrentFile();
  // Reports a failed write (never into the failing file) and drops the file; `written` is what
  // the file had received.
  void reportWriteFailure(const class Error& error, std::int64_t written);

  mutable LogLock lock_{u"logfile"};
  const FileLogSettings settings_;
  const std::int64_t logStartTime_;
  const std::int64_t processStartTime_;
  std::function<void()> writeHeader_;
  // Before the output, which waits for it when it closes.
  LogFileFlusher flusher_;
  std::unique_ptr<LogFileOutput> output_;
  std::int64_t charsWritten_ = 0;
  std::int32_t rotationCounter_ = 0;
  std::int64_t lastOpenAttempt_;
  bool lastOpenFailed_ = false;
  std::int64_t lastFlush_ = 0;
  bool open_ = true;
  bool inHeader_ = false;
  // Set while the writer itself opens a file or reports a failure: records then made on this
  // thread (pruning results, the failure warning) do not go into a file.
  bool busy_ = false;
  RenderBuffer text_{65536};
  std::string bytes_;
  FileRecordFormatter formatter_;
  SinkTextFilter filter_{msg::logFileTag};
};

}  // namespace quil::logging
