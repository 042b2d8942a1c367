// The runtime services the program relies on, started once on the main thread at entry.
#pragma once

namespace quil {

// The memory manager, the thread layer, the rich edit library and the system information.
void startRuntime();

}  // namespace quil
