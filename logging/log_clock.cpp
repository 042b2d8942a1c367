/*
 * Reads log time through an atomic function pointer, which can be swapped while other threads read
 * the clock.
 */
#include "logging/log_clock.h"

#include <atomic>

#include "logging/logger.h"

namespace quil::logging {
namespace {

std::atomic<LogClockSource> clockSource{&systemTimeMillis};

}  // namespace

std::int64_t systemTimeMillis() { return currentTimeMillis(); }

std::int64_t logClock() { return clockSource.load()(); }

LogClockSource setLogClockSource(LogClockSource source) {
  // Null is never stored, so `logClock` can call the source unchecked.
  return clockSource.exchange(source ? source : &systemTimeMillis);
}

}  // namespace quil::logging
