// Every command line the installer gives to another process: its relaunched copy, the client
// launcher after an installation, the Start-menu shortcuts and the uninstall entry.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/switch_map.h"

namespace quil::app {

// The arguments of the Start-menu shortcut of the client: "-inv:startmenu".
std::u16string startMenuClientArguments();
// The arguments of the Start-menu uninstall shortcut: "-inv:startmenu" and the uninstall
// arguments of the Add/Remove Programs entry.
std::u16string startMenuUninstallArguments();

// The program followed by every switch plus "restarted", each quoted.
std::u16string relaunchCommandLine(std::u16string_view program, const SwitchMap& switches);

// The launcher quoted, " -inv:installer", the install-only switches, the after-install value.
std::u16string clientStartCommandLine(std::u16string_view launcherPath, bool installOnly,
                                      const std::optional<std::u16string>& afterInstall);

// The Add/Remove Programs uninstall command.
std::u16string uninstallCommandLine(std::u16string_view launcherPath);

}  // namespace quil::app
