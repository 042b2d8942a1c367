// One logged event as the sinks see it, and the names of the severities.
#pragma once

#include <cstdint>
#include <string>

#include "support/errors.h"
#include "support/log_target.h"

namespace quil::logging {

// The severity of a level value: its low seven bits (the bits above are markers).
constexpr std::uint32_t severityOf(std::uint32_t level) { return level & 0x7f; }

// "ERROR", "WARNING", "PROBLEM", "INFO", "DEBUG", "UNIMPORTANT" by severity (138 is "WARNING");
// any other severity gives "UNDEFINED(" + the whole level value + ")".
std::u16string levelName(std::uint32_t level);

// Made once per `log` call and shared read-only by both sinks for the duration of the call; the
// message refers to what the caller passed.
struct LogRecord {
  std::int64_t sequence = 0;         // number of `log` calls made in the process before this one
  std::int64_t time = 0;             // ms since 1970-01-01 00:00 UTC
  std::uint32_t level = 0;           // severity plus markers, as given
  std::u16string thread;             // the calling thread's name, cut before its first "\n"
  std::u16string context;            // the calling thread's context label, cut likewise
  std::u16string tag;                // cut likewise; empty when none
  std::u16string description;        // empty when none
  LogValue message;                  // kind kNone prints as "(null)"
  const Error* exception = nullptr;  // the message, when the message is an error
};

}  // namespace quil::logging
