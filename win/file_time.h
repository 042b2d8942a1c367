// Windows file times (100-ns units since 1601-01-01 UTC) and the program's times (milliseconds
// since 1970-01-01 UTC).
#pragma once

#include <cstdint>

namespace quil::win {

// Milliseconds from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kFileTimeEpochOffsetMillis = 11644473600000;

constexpr std::int64_t fileTimeToMillis(std::uint64_t fileTime) {
  return static_cast<std::int64_t>(fileTime / 10000) - kFileTimeEpochOffsetMillis;
}

// Wraps instead of overflowing for times far outside what Windows accepts; Windows then
// refuses the time.
constexpr std::uint64_t millisToFileTime(std::int64_t millis) {
  return (static_cast<std::uint64_t>(millis) +
          static_cast<std::uint64_t>(kFileTimeEpochOffsetMillis)) *
         10000u;
}

}  // namespace quil::win
