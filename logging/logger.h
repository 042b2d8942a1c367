// The process-wide `Logger`: every layer's log calls end here (it is the installed `LogTarget`).
// It numbers each call, stamps it with the time and the calling thread and hands the record to
// the console sink and the file sink while they are switched on.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include "logging/log_record.h"
#include "logging/log_sink.h"
#include "support/log_target.h"
#include "win/threads/monitor.h"

namespace quil {
class XmlElement;
}  // namespace quil

namespace quil::logging {

// A re-entrant monitor usable with std::lock_guard: sinks log while they hold it (pruning, the
// header after a rotation).
class LogLock {
 public:
  explicit LogLock(const char16_t* name) : monitor_(name) {}
  void lock() { monitor_.enter(); }
  void unlock() { monitor_.exit(); }

 private:
  win::threads::Monitor monitor_;
};

class Logger final : public LogTarget {
 public:
  // Disabled, both sinks off; takes the log start time and then the process start time.
  Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  // Every call consumes one sequence number, also while logging is disabled.
  void log(const LogValue& message, OptionalText description, std::uint32_t level,
           OptionalText tag) override;
  void log(const LogValue& message, std::uint32_t level, OptionalText tag) {
    log(message, std::nullopt, level, tag);
  }
  // The four records at the start of a log (tag "pinit", INFO).
  void writeHeader();

  // Switching the sinks on and off from the log settings (defined with the sinks).
  void configure(bool fileEnabled, bool consoleEnabled);
  void applySettings(const XmlElement* root);
  void close();

  // The sinks and their flags; each change is made under the sinks lock. A sink receives
  // records while its flag is set and logging is enabled.
  void setConsoleSink(std::unique_ptr<LogSink> sink);
  void setFileSink(std::unique_ptr<LogSink> sink);
  LogSink* consoleSink() const { return console_.get(); }
  LogSink* fileSink() const { return file_.get(); }
  void setConsoleOn(bool on);
  void setFileOn(bool on);
  bool consoleOn() const { return consoleOn_; }
  bool fileOn() const { return fileOn_; }
  // Logging as a whole; while disabled, calls only consume their sequence number.
  void setEnabled(bool enabled);
  bool enabled() const;

  // The number the next record will carry.
  std::int64_t nextSequence() const;
  // ms since 1970 UTC when the Logger was made, and read once more right after.
  std::int64_t logStartTime() const { return logStartTime_; }
  std::int64_t processStartTime() const { return processStartTime_; }
  // The lock under which records reach the sinks.
  LogLock& sinksLock() { return sinksLock_; }

 private:
  mutable LogLock enableLock_{u"logenable"};
  LogLock sinksLock_{u"logsinks"};
  std::int64_t sequence_ = 0;
  bool enabled_ = false;
  std::atomic<bool> consoleOn_{false};
  std::atomic<bool> fileOn_{false};
  std::unique_ptr<LogSink> console_;
  std::unique_ptr<LogSink> file_;
  std::int64_t logStartTime_;
  std::int64_t processStartTime_;
};

// The process's Logger, made on first use and never destroyed.
Logger& logger();
// Makes the process's Logger and installs it as the log target; once, at start-up.
void installLogger();

// The third header record: which strings file holds the texts of the log's codes.
std::u16string obfuscationKeyLine();

// ms since 1970-01-01 00:00 UTC from the system clock.
std::int64_t currentTimeMillis();

}  // namespace quil::logging
