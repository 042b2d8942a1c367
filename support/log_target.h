// The logging interface that every layer reports through. The `Logger` of the log layer
// implements `LogTarget` and installs itself at start-up; until then records are dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/errors.h"

namespace quil {

// Severities; a level is a 32-bit value whose low seven bits are the severity.
enum LogLevel : std::uint32_t {
  kLogError = 5,
  kLogWarning = 10,
  kLogProblem = 12,
  kLogInfo = 15,
  kLogDebug = 20,
  kLogUnimportant = 100,
};
constexpr std::uint32_t kLogWarningMarked = 138;  // WARNING with the marker bit 0x80

// A value that writes its own text form into a text buffer (XML elements, dates, buffers).
class Loggable {
 public:
  virtual ~Loggable() = default;
  virtual void appendTo(std::u16string& out) const = 0;
};

// The message of a log call: nothing, a text, an error, or a value that writes itself.
// It refers to what it was made from; it lives only for the duration of the call.
class LogValue {
 public:
  enum class Kind { kNone, kText, kError, kLoggable };
  LogValue() = default;
  LogValue(std::nullopt_t) {}
  LogValue(std::u16string_view text) : kind_(Kind::kText), text_(text) {}
  LogValue(const std::u16string& text) : kind_(Kind::kText), text_(text) {}
  LogValue(const char16_t* text)
      : kind_(text ? Kind::kText : Kind::kNone), text_(text ? text : u"") {}
  LogValue(const Error& error) : kind_(Kind::kError), error_(&error) {}
  LogValue(const Loggable& value) : kind_(Kind::kLoggable), loggable_(&value) {}

  Kind kind() const { return kind_; }
  std::u16string_view text() const { return text_; }
  const Error* error() const { return error_; }
  const Loggable* loggable() const { return loggable_; }

 private:
  Kind kind_ = Kind::kNone;
  std::u16string_view text_;
  const Error* error_ = nullptr;
  const Loggable* loggable_ = nullptr;
};

using OptionalText = std::optional<std::u16string_view>;

// A path or name inside a log message, in double quotes: it may hold spaces, and the reader sees
// where it ends.
inline std::u16string inQuotes(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size() + 2);
  out += u'"';
  out += text;
  out += u'"';
  return out;
}

class LogTarget {
 public:
  virtual ~LogTarget() = default;
  virtual void log(const LogValue& message, OptionalText description, std::uint32_t level,
                   OptionalText tag) = 0;
};

// The process-wide target; null until the logger installs itself.
LogTarget* logTarget();
void setLogTarget(LogTarget* target);

inline void log(const LogValue& message, std::uint32_t level, OptionalText tag) {
  if (LogTarget* t = logTarget()) t->log(message, std::nullopt, level, tag);
}
inline void log(const LogValue& message, OptionalText description, std::uint32_t level,
                OptionalText tag) {
  if (LogTarget* t = logTarget()) t->log(message, description, level, tag);
}
// `log` at ERROR. Before a target is installed (early start-up) the report goes to standard
// error instead, as two lines: "ERROR during init: " + description, then the message's text.
void logError(const LogValue& message, OptionalText description, OptionalText tag);
// When the condition is false, logs the message at ERROR ("{%]TMD", tag "{%]eN+").
void check(bool condition, const LogValue& message);
// Logs and throws an AssertionError carrying the message ("{%]TMD", tag "{%]eN+").
[[noreturn]] void failCheckNotNull(std::u16string_view message);
template <typename T>
const T& checkNotNull(const T& value, std::u16string_view message) {
  if (!value) failCheckNotNull(message);
  return value;
}

}  // namespace quil
