// Pausing the calling thread, for retries that must not spin.
#pragma once

#include <cstdint>

namespace quil::win::threads {

// Sleeps `ms` milliseconds; 0 returns at once; a negative time is logged as an error and nothing
// is slept.
void sleep(std::int64_t ms);

}  // namespace quil::win::threads
