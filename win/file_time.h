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

// The times a file time can hold: from 1601-01-01 up to where the 100-ns count would pass the
// largest file time Windows accepts (2^63 - 1).
constexpr bool isFileTimeMillis(std::int64_t millis) {
  return millis >= -kFileTimeEpochOffsetMillis &&
         millis <= INT64_MAX / 10000 - kFileTimeEpochOffsetMillis;
}

// Only for times that `isFileTimeMillis` accepts; any other wraps.
constexpr std::uint64_t millisToFileTime(std::int64_t millis) {
  return (static_cast<std::uint64_t>(millis) +
          static_cast<std::uint64_t>(kFileTimeEpochOffsetMillis)) *
         10000u;
}

}  // namespace quil::win
