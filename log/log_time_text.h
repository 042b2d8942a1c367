// Time stamps as the log prints them, in UTC.
#pragma once

#include <cstdint>
#include <string>

namespace quil {

// "yyyy-MM-dd HH:mm:ss.SSS"
std::u16string formatLogTime(std::int64_t millis);
// "yyyy-MM-dd HH:mm:ss z", the zone printing as "GMT"
std::u16string formatLogTimeWithZone(std::int64_t millis);

}  // namespace quil
