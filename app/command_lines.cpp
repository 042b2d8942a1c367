#include "app/command_lines.h"

#include <string>
#include <utility>
#include <vector>

#include "footprint/switch_names.h"
#include "footprint/uninstall_entry.h"
#include "win/command_line.h"

namespace quil::app {

std::u16string startMenuClientArguments() {
  return win::switchArgument(footprint::kSwitchInvoker, footprint::kInvokerStartMenu);
}

std::u16string startMenuUninstallArguments() {
  return startMenuClientArguments() + u" " + footprint::uninstallArguments();
}

std::u16string relaunchCommandLine(std::u16string_view program, const SwitchMap& switches) {
  SwitchMap withRestart = switches;
  withRestart.set(std::u16string(footprint::kSwitchRestarted), u"");
  std::vector<std::u16string> parts{std::u16string(program)};
  for (const auto& [name, value] : withRestart.entries()) {
    // A switch given with an empty value is passed on without one.
    if (value.empty()) {
      parts.push_back(win::switchArgument(name));
    } else {
      parts.push_back(win::switchArgument(name, value));
    }
  }
  return win::joinCommandLine(parts);
}

std::u16string clientStartCommandLine(std::u16string_view launcherPath, bool installOnly,
                                      const std::optional<std::u16string>& afterInstall) {
  std::u16string line =
      win::quoteArgument(launcherPath) + u" " +
      win::switchArgument(footprint::kSwitchInvoker, footprint::kInvokerInstaller);
  if (installOnly) {
    line += u" " + win::switchArgument(footprint::kSwitchLauncherWait) + u" " +
            win::switchArgument(footprint::kSwitchInstallOnly);
  }
  // The after-install value is the settings' own text, passed as it stands (not quoted).
  if (afterInstall)
    line += u" " + win::switchArgument(footprint::kSwitchAfterInstall, *afterInstall);
  return line;
}

std::u16string uninstallCommandLine(std::u16string_view launcherPath) {
  return footprint::uninstallString(launcherPath);
}

}  // namespace quil::app
