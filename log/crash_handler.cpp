#include "log/crash_handler.h"

namespace quil {

// The emergency report is not part of this build yet; faults end the process the system's way.
void installCrashHandler() {}

}  // namespace quil
