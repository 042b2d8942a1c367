// The Add/Remove Programs entry of an installation: a key named after the product under
// "Software\Microsoft\Windows\CurrentVersion\Uninstall" of the per-user root, whose uninstaller
// is the installed client launcher started with "-uninstall -launchrunonce:false".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "win/registry_key.h"

namespace quil::win {

inline constexpr std::u16string_view kUninstallKeyPath =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr std::u16string_view kUninstallPublisher = u"Quillavon ApS";

// The launcher's arguments that uninstall: "-uninstall -launchrunonce:false".
std::u16string uninstallArguments();

// The "UninstallString" of the entry for the launcher at `launcherPath`: the path quoted, then
// the uninstall arguments.
std::u16string uninstallString(std::u16string_view launcherPath);

// Writes the entry: "DisplayName", "UninstallString", "Publisher", "DisplayIcon" (the custom icon
// when there is one, else the launcher), "NoRepair" 1 and "NoModify" 1. Best effort: an I/O
// failure is logged as a WARNING and the call returns normally.
void writeUninstallEntry(std::u16string_view launcherPath,
                         const std::optional<std::u16string>& customIconPath,
                         std::u16string_view productName, std::u16string_view displayName,
                         const RegistryKey& root);

// Deletes the entry of the product. An I/O failure (a missing entry too) is logged as a WARNING
// and the call returns normally.
void removeUninstallEntry(const RegistryKey& root, std::u16string_view environmentName);

}  // namespace quil::win
