#include "win/tick_count_64.h"

#include <windows.h>

#include <atomic>

namespace quil::win {
namespace {

using TickCount64Function = ULONGLONG WINAPI();

// The last count handed out by the fallback: its low half is the 32-bit count of then. A caller
// at least every 49 days keeps it right; the thread library asks at every timed wait.
std::atomic<std::uint64_t> gLastTicks{0};

ULONGLONG carriedTickCount() {
  std::uint64_t last = gLastTicks.load();
  for (;;) {
    std::uint64_t next = carryTickCount(last, ::GetTickCount());
    if (next == last || gLastTicks.compare_exchange_weak(last, next)) return next;
  }
}

// Kernel32 is in every process; the look-up is repeated rather than kept in a function-local
// static, whose guard would wait through the very thread library that calls here.
ULONGLONG WINAPI tickCount64() {
  auto* windows = reinterpret_cast<TickCount64Function*>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetTickCount64")));
  return windows ? windows() : carriedTickCount();
}

}  // namespace
}  // namespace quil::win

// The import pointer that the linker would otherwise take from kernel32's import library.
extern "C" {
extern ULONGLONG(WINAPI* const quilTickCount64Import)() __asm__("__imp__GetTickCount64@0");
ULONGLONG(WINAPI* const quilTickCount64Import)() = quil::win::tickCount64;
}
