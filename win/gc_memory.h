// The collector as the memory manager of the program's objects.
//
// Every object made with `new` is an uncollectable collector object: it is scanned for pointers
// but only freed by `delete`. Objects whose only reference lives in memory that the collector
// cannot see (window data, thread parameters and other Windows-owned memory) are therefore safe.
// The collector's roots are the stacks and the program's own data, without its resources and
// without the data of the system's libraries.
#pragma once

namespace quil::win {

// Initialises the collector and lets threads register with it; first thing at entry.
void startMemoryManager();

}  // namespace quil::win
