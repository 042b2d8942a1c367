#include "app/run_mode.h"

namespace quil {

RunMode deriveRunMode(const SwitchMap& switches) {
  RunMode mode;
  mode.action = switches.has(u"uninstall") ? RunAction::kUninstall : RunAction::kInstall;
  mode.silent = switches.has(u"silent");
  mode.installOnly = switches.has(u"installonly");
  mode.protectedModeInstall = switches.has(u"pminstall");
  mode.restarted = switches.has(u"restarted");
  mode.promptAfterUninstall = switches.has(u"promptafteruninstall");
  return mode;
}

}  // namespace quil
