#include "win/call_stack.h"

#include <windows.h>

#include <cstdint>

namespace quil::win {

// Each frame starts with the caller's frame pointer, followed by the return address.
__attribute__((noinline)) void captureCallStack(CallStack& out) {
  // The thread information block at fs:0 holds the stack's base (fs:4) and limit (fs:8).
  std::uintptr_t high;
  std::uintptr_t low;
  asm("movl %%fs:4, %0" : "=r"(high));
  asm("movl %%fs:8, %0" : "=r"(low));
  auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  constexpr std::uintptr_t kFrameSize = 2 * sizeof(std::uintptr_t);
  while (out.size() < kMostFrames) {
    if (frame < low || frame > high - kFrameSize || frame % sizeof(std::uintptr_t) != 0) break;
    const auto* slots = reinterpret_cast<const std::uintptr_t*>(frame);
    const std::uintptr_t next = slots[0];
    const std::uintptr_t returnAddress = slots[1];
    if (returnAddress == 0) break;
    out.push_back(returnAddress);
    if (next <= frame) break;
    frame = next;
  }
}

}  // namespace quil::win
