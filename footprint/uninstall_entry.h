// The Add/Remove Programs entry of an installation: a key named after the product under
// "Software\Microsoft\Windows\CurrentVersion\Uninstall" of the per-user root, whose uninstaller
// is the installed client launcher started with "-uninstall -launchrunonce:false".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "payload/install_journal.h"
#include "win/registry_key.h"

namespace quil::footprint {

inline constexpr std::u16string_view kUninstallKeyPath =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr std::u16string_view kUninstallPublisher = u"Quillavon ApS";

// The launcher's arguments that uninstall: "-uninstall -launchrunonce:false".
std::u16string uninstallArguments();

// The "UninstallString" of the entry for the launcher at `launcherPath`: the path quoted, then
// the uninstall arguments.
std::u16string uninstallString(std::u16string_view launcherPath);

// The installer's switches of a silent uninstallation that asks nothing, the licence accepted:
// "-silent -accepteulaalways".
std::u16string silentUninstallArguments();

// The "QuietUninstallString": the "UninstallString" followed by the silent uninstall arguments, as
// package managers and scripts run it.
std::u16string quietUninstallString(std::u16string_view launcherPath);

// What the entry tells about the installed program besides its name, icon and uninstaller.
struct InstalledProgram {
  std::u16string version;                     // "DisplayVersion": the installer's release
  std::u16string location;                    // "InstallLocation": the installation folder
  std::uint32_t sizeKilobytes = 0;            // "EstimatedSize": the installed files, rounded up
  std::u16string installDate;                 // "InstallDate": "yyyymmdd", local
  std::optional<std::u16string> supportPage;  // "URLInfoAbout", where the build has one
};

// Today's local date as "yyyymmdd", the form of "InstallDate".
std::u16string localInstallDate();

// Writes the entry: "DisplayName", "UninstallString", "Publisher", "DisplayIcon" (the custom icon
// when there is one, else the launcher), "NoRepair" 1 and "NoModify" 1; then "DisplayVersion",
// "InstallLocation", "EstimatedSize" (REG_DWORD), "InstallDate", "QuietUninstallString" and,
// when there is a support page, "URLInfoAbout"; each a change of `journal`. Best effort: an I/O
// failure is logged as a WARNING, what was written of the entry is undone, and the call returns
// normally.
void writeUninstallEntry(std::u16string_view launcherPath,
                         const std::optional<std::u16string>& customIconPath,
                         std::u16string_view productName, std::u16string_view displayName,
                         const InstalledProgram& program, HKEY root,
                         payload::InstallJournal& journal);

// Deletes the entry of the product with all its values. An I/O failure (a missing entry too) is
// logged as a WARNING and the call returns normally.
void removeUninstallEntry(const win::RegistryKey& root, std::u16string_view environmentName);

}  // namespace quil::footprint
