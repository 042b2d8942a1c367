// The ordered steps of an installation or an uninstallation.
#pragma once

#include <cstdint>

#include "app/run_context.h"
#include "app/run_mode.h"
#include "app/switch_map.h"

namespace quil {

// Returns the exit code; unexpected failures propagate to the top-level handling.
std::uint32_t runInstallationFlow(const SwitchMap& switches, const RunMode& mode,
                                  RunContext& context);

}  // namespace quil
