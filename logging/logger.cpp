/*
 * Turns a log call into a record and writes it to the sinks on the calling thread. `enableLock_`
 * guards the sequence number and the enabled flag, `sinksLock_` the sink pointers and changes to
 * their flags. `log` releases the first before it takes the second, so records from different
 * threads can reach the sinks out of sequence order.
 */
#include "logging/logger.h"

#include <windows.h>

#include <string>

#include "win/threads/quil_thread.h"

namespace quil::logging {
namespace {

std::u16string cutAtNewline(std::u16string_view text) {
  // Without a newline `find` gives npos, and `substr` then keeps the whole text.
  return std::u16string(text.substr(0, text.find(u'\n')));
}

}  // namespace

std::int64_t currentTimeMillis() {
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  // A FILETIME counts 100 ns ticks from 1601, so 10000 ticks make a millisecond.
  std::int64_t ticks = (static_cast<std::int64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  constexpr std::int64_t kTicksFrom1601To1970 = 116444736000000000;
  // One tick before 1970 is -1, giving -((1 + 9999) / 10000) = -1 ms; plain division would give 0.
  std::int64_t sinceEpoch = ticks - kTicksFrom1601To1970;
  // Floor division, so that times before 1970 stay in their millisecond.
  return sinceEpoch >= 0 ? sinceEpoch / 10000 : -((-sinceEpoch + 9999) / 10000);
}

Logger::Logger() : logStartTime_(currentTimeMillis()), processStartTime_(currentTimeMillis()) {}

void Logger::log(const LogValue& message, OptionalText description, std::uint32_t level,
                 OptionalText tag) {
  std::int64_t sequence;
  {
    std::lock_guard<LogLock> hold(enableLock_);
    sequence = sequence_++;
    // Leaves after the number is taken but before the costlier time and thread lookups.
    if (!enabled_) return;
  }
  LogRecord record;
  record.sequence = sequence;
  record.time = currentTimeMillis();
  record.level = level;
  record.thread = cutAtNewline(win::threads::currentName());
  record.context = cutAtNewline(win::threads::currentLabel());
  if (tag) record.tag = cutAtNewline(*tag);
  if (description) record.description = std::u16string(*description);
  record.message = message;
  if (message.kind() == LogValue::Kind::kError) record.exception = message.error();

  // Held through both writes, so another thread cannot replace and thereby destroy a sink in use.
  std::lock_guard<LogLock> hold(sinksLock_);
  if (consoleOn_ && console_) console_->write(record);
  if (fileOn_ && file_) file_->write(record);
}

void Logger::setConsoleSink(std::unique_ptr<LogSink> sink) {
  std::lock_guard<LogLock> hold(sinksLock_);
  console_ = std::move(sink);
}

void Logger::setFileSink(std::unique_ptr<LogSink> sink) {
  std::lock_guard<LogLock> hold(sinksLock_);
  file_ = std::move(sink);
}

void Logger::setConsoleOn(bool on) {
  std::lock_guard<LogLock> hold(sinksLock_);
  consoleOn_ = on;
}

void Logger::setFileOn(bool on) {
  std::lock_guard<LogLock> hold(sinksLock_);
  fileOn_ = on;
}

void Logger::setEnabled(bool enabled) {
  std::lock_guard<LogLock> hold(enableLock_);
  enabled_ = enabled;
}

bool Logger::enabled() const {
  std::lock_guard<LogLock> hold(enableLock_);
  return enabled_;
}

std::int64_t Logger::nextSequence() const {
  std::lock_guard<LogLock> hold(enableLock_);
  return sequence_;
}

Logger& logger() {
  // Never deleted, so code running during static destruction can still log.
  static auto* const instance = new Logger();
  return *instance;
}

void installLogger() { setLogTarget(&logger()); }

}  // namespace quil::logging
