// What a run does, derived once from the switches and passed down: the flow, the restart under
// the desktop user and the licence code read it instead of the switches.
#pragma once

#include "app/switch_map.h"
#include "licence/licence_switches.h"

namespace quil {

enum class RunAction { kInstall, kUninstall };

struct RunMode {
  RunAction action = RunAction::kInstall;
  bool silent = false;
  bool installOnly = false;
  bool protectedModeInstall = false;
  bool restarted = false;
  bool promptAfterUninstall = false;

  bool operator==(const RunMode&) const = default;
};

RunMode deriveRunMode(const SwitchMap& switches);

// The licence switches of the run, with the silent flag of its `mode`.
licence::LicenceSwitches licenceSwitches(const SwitchMap& switches, const RunMode& mode);

}  // namespace quil
