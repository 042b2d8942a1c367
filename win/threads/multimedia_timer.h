// The multimedia timer of Windows (winmm), found at run time in the system folder: winmm is no
// known library of the system, so importing it would let a winmm.dll beside the program run
// before any of the program's own code.
#pragma once

#include <cstdint>

namespace quil::win::threads {

// timeBeginPeriod(1), once: the millisecond counter and the sleeps get a resolution of 1 ms.
// Nothing when winmm cannot be loaded. Called before the first reading of the counter and before
// a sleep or a wait that relies on the resolution, not at start-up: loading winmm (and the COM
// library it brings) costs every run that never waits a seventh of its time under Wine.
void beginOneMillisecondPeriod();

// timeGetTime: the system's 32-bit millisecond counter; GetTickCount, the same counter at the
// scheduler's resolution, when winmm cannot be loaded. The first call begins the 1 ms period.
std::uint32_t millisecondCounter();

}  // namespace quil::win::threads
