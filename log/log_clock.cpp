#include "log/log_clock.h"

#include <atomic>

#include "log/logger.h"

namespace quil {
namespace {

std::atomic<LogClockSource> clockSource{&systemTimeMillis};

}  // namespace

std::int64_t systemTimeMillis() { return currentTimeMillis(); }

std::int64_t logClock() { return clockSource.load()(); }

LogClockSource setLogClockSource(LogClockSource source) {
  return clockSource.exchange(source ? source : &systemTimeMillis);
}

}  // namespace quil
