#include "app/run_mode.h"

#include "win/switch_names.h"

namespace quil {

RunMode deriveRunMode(const SwitchMap& switches) {
  return RunMode{
      .action = switches.has(win::kSwitchUninstall) ? RunAction::kUninstall : RunAction::kInstall,
      .silent = switches.has(win::kSwitchSilent),
      .installOnly = switches.has(win::kSwitchInstallOnly),
      .protectedModeInstall = switches.has(win::kSwitchProtectedModeInstall),
      .restarted = switches.has(win::kSwitchRestarted),
      .promptAfterUninstall = switches.has(win::kSwitchPromptAfterUninstall),
      .licence =
          licence::LicenceSwitches{
              .eulaAccepted = switches.get(win::kSwitchEulaAccepted),
              .invoker = switches.get(win::kSwitchInvoker),
              .eulaAcceptedUrl = switches.get(win::kSwitchEulaAcceptedUrl),
              .acceptEulaAlways = switches.has(win::kSwitchAcceptEulaAlways),
              .loggedText = switchesText(switches),
          },
  };
}

}  // namespace quil
