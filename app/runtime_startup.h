// The runtime services the program relies on, started once on the main thread at entry.
#pragma once

namespace quil::app {

// The search for libraries narrowed to the system folder, the memory manager, the thread layer,
// the rich edit library and the system information.
void startRuntime();

}  // namespace quil::app
