#include "logging/log_control.h"

#include <memory>

#include "logging/console_log_writer.h"
#include "logging/console_stream.h"
#include "logging/log_file_writer.h"
#include "logging/logger.h"
#include "support/message_codes.h"

namespace quil::logging {
namespace {

bool contains(const std::u16string& text, std::u16string_view part) {
  return text.find(part) != std::u16string::npos;
}

}  // namespace

LogSinkChoice chooseLogSinks(const std::optional<std::u16string>& environmentValue,
                             bool logfileSwitch) {
  LogSinkChoice choice;
  choice.file = logfileSwitch;
  if (environmentValue) {
    choice.file = choice.file || contains(*environmentValue, u"file");
    choice.console = contains(*environmentValue, u"console");
    choice.crashHandler = !contains(*environmentValue, u"nohandler");
  }
  return choice;
}

void applyLogSinks(Logger& logger, bool consoleEnabled, const FileLogSettings* file) {
  if (consoleEnabled && logger.consoleSink() == nullptr) {
    logger.setConsoleSink(std::make_unique<ConsoleLogWriter>(standardOutput(), standardError()));
  }
  logger.setConsoleOn(consoleEnabled);
  // The console takes records from here on, so that what the file sink reports while it opens
  // its first file (a file that cannot be opened) is not lost.
  logger.setEnabled(logger.consoleOn() || logger.fileOn());
  bool fileEnabled = file != nullptr && file->enabled;
  if (fileEnabled) {
    Logger* owner = &logger;
    auto writer = std::make_unique<LogFileWriter>(
        *file, logger.logStartTime(), logger.processStartTime(), [owner] { owner->writeHeader(); });
    std::lock_guard<LogLock> hold(logger.sinksLock());
    if (LogSink* previous = logger.fileSink()) previous->close();
    logger.setFileSink(std::move(writer));
    logger.setFileOn(true);
  }
  logger.setEnabled(logger.consoleOn() || logger.fileOn());
  logger.log(msg::logSettingsApplied, kLogDebug, msg::logSettingsTag);
}

void Logger::close() {
  std::lock_guard<LogLock> hold(sinksLock_);
  setConsoleOn(false);
  // The streams are written by the console sink alone; a failure to flush them is reported to
  // the file, still open.
  if (console_) console_->flush();
  setFileOn(false);
  if (file_) {
    std::unique_ptr<LogSink> file = std::move(file_);
    file->close();
  }
}

}  // namespace quil::logging
