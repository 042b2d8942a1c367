// Durations in milliseconds as text: "1d 01:01:01.001", "4005 ms", "12.345 s", compact "2 m".
#pragma once

#include <cstdint>
#include <string>

namespace quil {

// 0 is "0 s"; negative durations are "-" + the text of the magnitude; durations at the ends of
// the 64-bit range print as infinite time stamps ("+INFINITY").
std::u16string formatDuration(std::int64_t millis);
// As `formatDuration`, but leaves out the zero fields below the smallest non-zero unit.
std::u16string formatDurationCompact(std::int64_t millis);

}  // namespace quil
