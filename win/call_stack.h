// The call stack of the current thread, read from the saved frame pointers (the program is
// built with frame pointers), for the stack that every error carries.
#pragma once

#include "support/errors.h"

namespace quil::win {

// Appends the return addresses of the calling thread's frames, innermost first (at most
// kMostFrames). Never fails: the walk stops at the first frame pointer outside the thread's
// stack or not above the previous one.
void captureCallStack(CallStack& out);

constexpr std::size_t kMostFrames = 64;

}  // namespace quil::win
