// Crash handling: processor faults and uncaught errors end in the emergency report.
#pragma once

namespace quil {

void installCrashHandler();

}  // namespace quil
