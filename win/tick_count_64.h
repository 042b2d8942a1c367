// GetTickCount64 for the thread library of the toolchain (winpthreads), which imports it from
// kernel32. Windows XP has no such function, and Windows does not start a program that imports a
// function its DLLs lack. tick_count_64.cpp therefore supplies the import itself: Windows' own
// function where it exists, otherwise the 32-bit tick count carried on into 64 bits. It is linked
// as an object into every program that ships (CMake: quil_tick_count), ahead of kernel32.
#pragma once

#include <cstdint>

namespace quil::win {

// The 64-bit tick count that follows `last` when the 32-bit count reads `now`: a `now` below the
// low half of `last` means the 32-bit count wrapped since (it does every 49.7 days).
constexpr std::uint64_t carryTickCount(std::uint64_t last, std::uint32_t now) {
  std::uint64_t high = last & ~std::uint64_t{0xFFFFFFFF};
  if (now < static_cast<std::uint32_t>(last)) high += std::uint64_t{1} << 32;
  return high | now;
}

}  // namespace quil::win
