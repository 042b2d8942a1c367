// The release installation in the Wine user's profile, as the end-to-end tests make and remove
// it: where the shipped installer is, where it installs, and a clean slate.
#pragma once

#include <string>

namespace quil::test {

extern const wchar_t kUninstallKey[];  // the Add/Remove Programs entry, under HKCU
extern const wchar_t kProductKey[];    // the product record, under HKCU

// The shipped installer in the build's output.
std::wstring installer();
// The installation directory of the release environment.
std::wstring installDir();

// No installation of the release environment: the installer's uninstallation, then whatever it
// left (the directory, the entry, the record).
void removeInstallation();

}  // namespace quil::test
