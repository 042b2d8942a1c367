/*
 * Wraps the compile-time build stamp in a function for its callers.
 */
#include "log/build_constants.h"

#ifndef QUIL_BUILD_TIME
#error "QUIL_BUILD_TIME (ms since 1970 UTC) is set by the build"
#endif

namespace quil {

std::int64_t buildTime() { return QUIL_BUILD_TIME; }

}  // namespace quil
