/*
 * Turns Windows file times into milliseconds since 1970; the source sits in an atomic, so one
 * thread can swap it while others read the clock.
 */
#include "log/log_clock.h"

#include <windows.h>

#include <atomic>

namespace quil {
namespace {

std::atomic<LogClockSource> clockSource{&systemTimeMillis};

}  // namespace

std::int64_t millisFromFileTime(std::uint32_t high, std::uint32_t low) {
  std::uint64_t ticks = (static_cast<std::uint64_t>(high) << 32) | low;
  // Ticks become milliseconds first; the subtraction then moves zero from 1601 to 1970.
  return static_cast<std::int64_t>(ticks / 10000) - 11644473600000LL;
}

std::int64_t systemTimeMillis() {
  FILETIME time;
  ::GetSystemTimeAsFileTime(&time);
  return millisFromFileTime(time.dwHighDateTime, time.dwLowDateTime);
}

std::int64_t logClock() { return clockSource.load()(); }

LogClockSource setLogClockSource(LogClockSource source) {
  return clockSource.exchange(source ? source : &systemTimeMillis);
}

}  // namespace quil
