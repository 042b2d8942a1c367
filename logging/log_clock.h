// The clock of the log sinks: milliseconds since 1970-01-01 00:00 UTC from the system time.
// It may step backwards when the system time is set; the sinks cope with that. Tests replace
// it to drive retries, flushes and pruning times.
#pragma once

#include <cstdint>

namespace quil::logging {

using LogClockSource = std::int64_t (*)();

std::int64_t logClock();
// The system time in milliseconds since 1970 (the default source).
std::int64_t systemTimeMillis();
// Replaces the source; null restores the system time. Returns the previous source.
LogClockSource setLogClockSource(LogClockSource source);

}  // namespace quil::logging
