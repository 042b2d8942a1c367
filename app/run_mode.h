// What a run does, derived once from the switches.
#pragma once

#include "app/switch_map.h"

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

}  // namespace quil
