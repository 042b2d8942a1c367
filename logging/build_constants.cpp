#include "logging/build_constants.h"

// Made by the build (cmake/reproducible.cmake): SOURCE_DATE_EPOCH, else the last commit's time.
#include "source_date_epoch.h"

namespace quil::logging {

std::int64_t buildTime() { return QUIL_SOURCE_DATE_EPOCH * 1000; }

}  // namespace quil::logging
