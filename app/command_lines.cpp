#include "app/command_lines.h"

#include <string>
#include <utility>
#include <vector>

#include "win/command_line.h"
#include "win/uninstall_entry.h"

namespace quil {

std::u16string relaunchCommandLine(std::u16string_view program, const SwitchMap& switches) {
  SwitchMap withRestart = switches;
  withRestart.set(u"restarted", u"");
  std::vector<std::u16string> parts{std::u16string(program)};
  for (const auto& [name, value] : withRestart.entries()) {
    std::u16string part = u"-" + name;
    if (!value.empty()) part.append(u":").append(value);
    parts.push_back(std::move(part));
  }
  return win::joinCommandLine(parts);
}

std::u16string clientStartCommandLine(std::u16string_view launcherPath, bool installOnly,
                                      const std::optional<std::u16string>& afterInstall) {
  std::u16string line = win::quoteArgument(launcherPath) + u" -inv:installer";
  if (installOnly) line += u" -launcherwait -installonly";
  if (afterInstall) line += u" -afterinstall:" + *afterInstall;
  return line;
}

std::u16string uninstallCommandLine(std::u16string_view launcherPath) {
  return win::uninstallString(launcherPath);
}

}  // namespace quil
