#include "common/installation.h"

#include <windows.h>
// The shell folders, after windows.h.
#include <shlobj.h>

#include "common/harness.h"
#include "common/scratch_folder.h"

namespace quil::test {

const wchar_t kUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillavon Streaming Services";
const wchar_t kProductKey[] = L"Software\\Quillavon\\Quillavon Streaming Services";

std::wstring installer() { return environmentPath(L"QUIL_OUT_WIN") + L"\\QuillavonSetup.exe"; }

std::wstring installDir() {
  wchar_t appData[MAX_PATH] = {};
  ::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appData);
  return std::wstring(appData) + L"\\Quillavon\\Quillavon Streaming Services";
}

void removeInstallation() {
  runProcess(L"\"" + installer() + L"\" -uninstall -silent -accepteulaalways", 120000);
  removeTree(installDir());
  ::RegDeleteTreeW(HKEY_CURRENT_USER, kUninstallKey);
  ::RegDeleteTreeW(HKEY_CURRENT_USER, kProductKey);
}

}  // namespace quil::test
