/*
 * Builds command lines as plain text; nothing here starts a process. The relaunch line is
 * collected as a list of arguments and joined at the end, while the client line is appended piece
 * by piece, because its last value must stay unquoted.
 */
#include "app/command_lines.h"

#include <string>
#include <utility>
#include <vector>

#include "win/command_line.h"
#include "win/switch_names.h"
#include "win/uninstall_entry.h"

namespace quil {

std::u16string startMenuClientArguments() {
  return win::switchArgument(win::kSwitchInvoker, win::kInvokerStartMenu);
}

std::u16string startMenuUninstallArguments() {
  // The uninstall shortcut starts the same launcher as the client shortcut, so only the arguments
  // after the shared invoker switch tell the two apart.
  return startMenuClientArguments() + u" " + win::uninstallArguments();
}

std::u16string relaunchCommandLine(std::u16string_view program, const SwitchMap& switches) {
  // The added switch goes into a copy, so the caller's map stays unchanged.
  SwitchMap withRestart = switches;
  withRestart.set(std::u16string(win::kSwitchRestarted), u"");
  // The program must come first: the started copy skips argument 0 when it reads its switches.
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
  std::u16string line = win::quoteArgument(launcherPath) + u" " +
                        win::switchArgument(win::kSwitchInvoker, win::kInvokerInstaller);
  if (installOnly) {
    line += u" " + win::switchArgument(win::kSwitchLauncherWait) + u" " +
            win::switchArgument(win::kSwitchInstallOnly);
  }
  // The after-install value is the settings' own text, passed as it stands (not quoted).
  if (afterInstall) line += u" " + win::switchArgument(win::kSwitchAfterInstall, *afterInstall);
  return line;
}

std::u16string uninstallCommandLine(std::u16string_view launcherPath) {
  return win::uninstallString(launcherPath);
}

}  // namespace quil
