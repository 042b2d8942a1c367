// The monotonic millisecond clock over the system's 32-bit millisecond counter (`timeGetTime`):
// it survives the counter's wrap-around after 49.7 days and irregular steps backwards.
#pragma once

#include <cstdint>
#include <functional>

#include "win/threads/monitor.h"

namespace quil::win::threads {

class MonotonicClock {
 public:
  // Reads the 32-bit millisecond counter; `timeGetTime` for the process's clock.
  using Counter = std::function<std::uint32_t()>;

  explicit MonotonicClock(Counter counter);

  // Milliseconds; 1 on the first call, never decreasing, advancing with the counter. Unusual
  // steps of the counter are logged (marker bit 0x1000) after the clock's monitor is left.
  std::int64_t now();

  // What is added to the counter's reading; moves on wrap-around and backward steps.
  std::int64_t offset();

 private:
  Counter counter_;
  Monitor monitor_{u"clock"};
  std::int64_t offset_ = 0;
  std::int64_t last_;
  std::int64_t lastReported_ = 0;
  std::int64_t nextErrorTime_ = 0;
};

// The process's clock.
std::int64_t now();

}  // namespace quil::win::threads
