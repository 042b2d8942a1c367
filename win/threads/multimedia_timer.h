// The multimedia timer of Windows (winmm), found at run time in the system folder: winmm is no
// known library of the system, so importing it would let a winmm.dll beside the program run
// before any of the program's own code.
#pragma once

#include <cstdint>

namespace quil::threads {

// timeBeginPeriod(1): the millisecond counter and the sleeps get a resolution of 1 ms. Nothing
// when winmm cannot be loaded.
void beginOneMillisecondPeriod();

// timeGetTime: the system's 32-bit millisecond counter; GetTickCount, the same counter at the
// scheduler's resolution, when winmm cannot be loaded.
std::uint32_t millisecondCounter();

}  // namespace quil::threads
