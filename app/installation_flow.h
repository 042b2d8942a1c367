// The installer's main sequence, for both actions: read the settings, decide the licence, take
// the installation lock, replace what exists and, when installing, write the new installation
// and start the client. An uninstall run ends after the removal of the existing installation.
#pragma once

#include <cstdint>

#include "app/run_context.h"
#include "app/run_mode.h"
#include "app/switch_map.h"

namespace quil::app {

// Returns the exit code; unexpected failures propagate to the top-level handling.
std::uint32_t runFlow(const SwitchMap& switches, const RunMode& mode, RunContext& context);

}  // namespace quil::app
