#include "win/call_stack.h"

#include <windows.h>

namespace quil::win {

// Each frame starts with the caller's frame pointer, followed by the return address.
std::size_t visitFramePointers(std::uintptr_t framePointer, std::size_t most, FrameVisitor visit,
                               void* context) {
  // The thread information block at fs:0 holds the stack's base (fs:4) and limit (fs:8).
  std::uintptr_t high;
  std::uintptr_t low;
  asm("movl %%fs:4, %0" : "=r"(high));
  asm("movl %%fs:8, %0" : "=r"(low));
  constexpr std::uintptr_t kFrameSize = 2 * sizeof(std::uintptr_t);
  std::size_t taken = 0;
  std::uintptr_t frame = framePointer;
  while (taken < most) {
    if (frame < low || frame > high - kFrameSize || frame % 4 != 0) break;
    const auto* slots = reinterpret_cast<const std::uintptr_t*>(frame);
    const std::uintptr_t next = slots[0];
    const std::uintptr_t returnAddress = slots[1];
    if (returnAddress != 0) {
      visit(returnAddress - 1, context);
      ++taken;
    }
    if (next <= frame) break;
    frame = next;
  }
  return taken;
}

void walkFramePointers(std::uintptr_t framePointer, CallStack& out, std::size_t most) {
  visitFramePointers(
      framePointer, most,
      [](std::uintptr_t address, void* context) {
        static_cast<CallStack*>(context)->push_back(address);
      },
      &out);
}

__attribute__((noinline)) void captureCallStack(CallStack& out) {
  walkFramePointers(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)), out, kMostFrames);
}

}  // namespace quil::win
