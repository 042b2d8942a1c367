// Every command line the installer gives to another process: its relaunched copy, the client
// launcher after an installation, the Start-menu shortcuts and the uninstall entry.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/switch_map.h"

namespace quil {

inline constexpr std::u16string_view kStartMenuClientArguments = u"-inv:startmenu";
inline constexpr std::u16string_view kStartMenuUninstallArguments =
    u"-inv:startmenu -uninstall -launchrunonce:false";

// The program followed by every switch plus "restarted", each quoted.
std::u16string relaunchCommandLine(std::u16string_view program, const SwitchMap& switches);

// The launcher quoted, " -inv:installer", the install-only switches, the after-install value.
std::u16string clientStartCommandLine(std::u16string_view launcherPath, bool installOnly,
                                      const std::optional<std::u16string>& afterInstall);

// The Add/Remove Programs uninstall command.
std::u16string uninstallCommandLine(std::u16string_view launcherPath);

}  // namespace quil
