#include "app/run_mode.h"

#include "footprint/switch_names.h"

namespace quil::app {

RunMode deriveRunMode(const SwitchMap& switches) {
  return RunMode{
      .action =
          switches.has(footprint::kSwitchUninstall) ? RunAction::kUninstall : RunAction::kInstall,
      .silent = switches.has(footprint::kSwitchSilent),
      .installOnly = switches.has(footprint::kSwitchInstallOnly),
      .protectedModeInstall = switches.has(footprint::kSwitchProtectedModeInstall),
      .restarted = switches.has(footprint::kSwitchRestarted),
      .promptAfterUninstall = switches.has(footprint::kSwitchPromptAfterUninstall),
      .licence =
          licence::LicenceSwitches{
              .eulaAccepted = switches.get(footprint::kSwitchEulaAccepted),
              .invoker = switches.get(footprint::kSwitchInvoker),
              .eulaAcceptedUrl = switches.get(footprint::kSwitchEulaAcceptedUrl),
              .acceptEulaAlways = switches.has(footprint::kSwitchAcceptEulaAlways),
              .loggedText = switchesText(switches),
          },
  };
}

}  // namespace quil::app
