// What a run does, derived once from the switches and passed down: the flow, the restart under
// the desktop user and the licence code read it instead of the switches.
#pragma once

#include "app/switch_map.h"
#include "licence/licence_switches.h"

namespace quil::app {

enum class RunAction { kInstall, kUninstall };

struct RunMode {
  RunAction action = RunAction::kInstall;
  // No window is ever shown; every question takes its silent answer. The run's one silent flag.
  bool silent = false;
  bool installOnly = false;
  bool protectedModeInstall = false;
  bool restarted = false;
  bool promptAfterUninstall = false;
  // The switches the licence decision reads.
  licence::LicenceSwitches licence{};

  bool operator==(const RunMode&) const = default;
};

RunMode deriveRunMode(const SwitchMap& switches);

}  // namespace quil::app
