// The shipped installer and the Wine user's installations, as the end-to-end tests make and
// remove them: where things are, running the installer (also as a copy with other resources),
// answering its message boxes, reading what it left in files and the registry, a clean slate.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/harness.h"
#include "common/scratch_folder.h"
#include "payload/settings/settings_format.h"
#include "support/quil_buffer.h"

namespace quil::test {

extern const std::wstring kUninstallKey;  // the Add/Remove Programs entry, under HKCU
extern const std::wstring kProductKey;    // the product record, under HKCU

// The shipped installer in the build's output.
std::wstring installer();
std::wstring shellFolder(int csidl);
// The installation directory of the release environment.
std::wstring installDir();
std::wstring installed(const std::wstring& name);
std::wstring launcher();
// The Start-menu folder of the shipped English texts.
std::wstring startMenuFolder();

bool exists(const std::wstring& path);
bool isFolder(const std::wstring& path);
bool keyExists(HKEY root, const std::wstring& path);
std::optional<std::wstring> stringValue(const std::wstring& path, const wchar_t* name);
std::optional<DWORD> dwordValue(const std::wstring& path, const wchar_t* name);
bool mutexExists(const std::wstring& name);
// Waits until `condition` holds, looking every 50 ms; whether it held in the end.
bool waitFor(const std::function<bool()>& condition, int milliseconds);
std::int64_t lastWriteMillis(const std::wstring& path);
// The names in a folder, in Windows' order.
std::vector<std::wstring> namesIn(const std::wstring& folder);
// The log file that a run with -logfile left in the folder, taken out of it; empty when none.
std::string takeLog(const TempFolder& folder);

// True when `path` is `folder` or lies below it, ignoring case.
bool isAtOrBelow(const std::wstring& path, const std::wstring& folder);

// Windows' list of what to rename or delete at its next restart (the Session Manager's value
// "PendingFileRenameOperations", which Wine carries out when its server starts again and at
// "wineboot -r"): every
// source and target path in it, without "\??\" and "!".
std::vector<std::wstring> pendingRestartPaths();
// Takes every rename or deletion whose source or target is at or below `folder` out of that
// list, so that a test leaves nothing of its own for the next start of Wine.
void forgetPendingRestartPaths(const std::wstring& folder);

// The environments the tests install: the release build's (empty name) and an internal one.
inline const wchar_t* const kEnvironments[] = {L"", L"TEST"};

// What an installation of one environment is called and where it lies; the names of an internal
// build carry its environment name, so that they never name the release's.
struct Environment {
  std::wstring name;
  std::wstring directory() const { return installDir() + name; }
  std::wstring launcher() const { return directory() + L"\\QuillavonClient.exe"; }
  std::wstring uninstallKey() const { return kUninstallKey + name; }
  std::wstring productKey() const { return kProductKey + name; }
  std::wstring displayName() const {
    return L"Farview HD\u2122 App" + (name.empty() ? L"" : L" " + name);
  }
  std::wstring uninstallLink() const {
    return L"Uninstall Farview HD\u2122 App" + (name.empty() ? L"" : L" " + name) + L".lnk";
  }
  std::wstring startMenuFolder() const;
  std::wstring desktopLink() const;
};

// Asks every running client of the environment to exit, as the installer would.
void stopClients(const std::wstring& environment = L"");
// For every environment of the tests: no client, no installation directory, no Start-menu folder
// or desktop link, no Add/Remove Programs entry, no product key.
void removeEverything();
// No installation of the release environment: the installer's uninstallation, then whatever it
// left (the directory, the entry, the record).
void removeInstallation();

std::optional<std::uint32_t> runInstaller(const std::wstring& arguments,
                                          std::uint32_t timeoutMs = 120000);
// Runs a copy of the installer (see below) the same way.
std::optional<std::uint32_t> runCopy(const std::wstring& copy, const std::wstring& arguments,
                                     std::uint32_t timeoutMs = 120000);

// The first visible top-level window of `process` that `accept` takes, waited for up to
// `milliseconds`; null after the time.
HWND waitForWindowOf(DWORD process, const std::function<bool(HWND)>& accept, int milliseconds);

// The installer started without waiting, for a test that answers its questions.
class StartedInstaller : public StartedProcess {
 public:
  explicit StartedInstaller(const std::wstring& arguments,
                            const std::wstring& program = installer())
      : StartedProcess(L"\"" + program + L"\" " + arguments) {}
  // The first message box (dialog class "#32770") the installer shows; null after the time.
  HWND waitForBox(int milliseconds) const;
};

// The text of a message box.
std::wstring messageText(HWND box);

// An end-to-end test that starts and ends with no installation of the release environment and
// leaves nothing of one in the list for the restart.
class ReleaseEnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// One resource of the shipped installer (10700 the payload, 10800 the settings).
Bytes shippedResource(int id);
// A copy of the shipped installer in `folder` with its settings changed by `change`; "" when it
// could not be made.
std::wstring installerWithSettings(
    const TempFolder& folder,
    const std::function<void(payload::settings::SettingsDocument&)>& change);
// A copy of the shipped installer in `folder` with `payload` as its payload archive; "" when it
// could not be made.
std::wstring installerWithPayload(const TempFolder& folder, const Bytes& payload);

}  // namespace quil::test
