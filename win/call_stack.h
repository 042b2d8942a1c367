// The call stack of the current thread, read from the saved frame pointers (the program is
// built with frame pointers), for the stack that every error carries and for crash reports.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/errors.h"

namespace quil::win {

// Entries kept for one stack; deeper stacks keep their innermost frames.
constexpr std::size_t kMostFrames = 4095;

// Appends, for each frame on the chain of saved frame pointers starting at `framePointer`, its
// return address minus 1 (an address inside the call), innermost first, at most `most` of them.
// The walk stops at the first pointer that is not 4-byte aligned, lies outside the calling
// thread's stack or does not increase; frames with a return address of 0 are left out.
void walkFramePointers(std::uintptr_t framePointer, CallStack& out, std::size_t most);

// The same walk without collecting: calls `visit` with each address (return address minus 1);
// returns the number of frames visited. Allocates nothing, for reports made in a failing process.
using FrameVisitor = void (*)(std::uintptr_t address, void* context);
std::size_t visitFramePointers(std::uintptr_t framePointer, std::size_t most, FrameVisitor visit,
                               void* context);

// The capturer for errors: the frames of the caller and of everything that called it.
void captureCallStack(CallStack& out);

}  // namespace quil::win
