/*
 * Finds out which Windows the tests run on and derives from it the texts and paths that depend on
 * the system. testSystem reads the facts once, and the TestSystem methods turn them into names.
 * redirectedMachineKey uses the same facts to find a key's 32-bit view, while lowIntegrityFolder
 * asks the shell directly.
 */
#include "common/test_system.h"

#include <shlobj.h>

namespace quil::test {
namespace {

// The version the system reports to a program that declares every Windows up to 10 in its
// manifest, as the installer's does: its own, which RtlGetVersion gives to any program.
// GetVersionExW would give this test program (which declares none) at most 6.2.
TestSystem readTestSystem() {
  TestSystem system;
  OSVERSIONINFOEXW info{};
  // RtlGetVersion tells from this size which structure it was given, and so whether to fill in
  // service pack and product type.
  info.dwOSVersionInfoSize = sizeof info;
  using GetVersionFunction = LONG WINAPI(OSVERSIONINFOEXW*);
  auto* getVersion = reinterpret_cast<GetVersionFunction*>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  // Zero is success. Otherwise the default values of TestSystem are returned.
  if (getVersion == nullptr || getVersion(&info) != 0) return system;
  system.major = info.dwMajorVersion;
  system.minor = info.dwMinorVersion;
  system.build = info.dwBuildNumber;
  system.platformId = info.dwPlatformId;
  system.servicePack = info.szCSDVersion;
  system.workstation = info.wProductType == VER_NT_WORKSTATION;
  BOOL wow64 = FALSE;
  // IsWow64Process reports true only for a 32-bit program on 64-bit Windows, so this relies on the
  // tests being built as 32-bit.
  system.is64Bit = ::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64;
  wchar_t folder[MAX_PATH] = {};
  UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  // On success the length excludes the terminator; for a buffer too small it is the size needed,
  // and the folder is left empty.
  system.systemFolder.assign(folder, length < MAX_PATH ? length : 0);
  return system;
}

}  // namespace

const TestSystem& testSystem() {
  // Read on the first call and kept for the life of the process.
  static const TestSystem system = readTestSystem();
  return system;
}

std::wstring TestSystem::osName() const {
  struct Known {
    std::uint32_t major, minor;
    const wchar_t* name;
    bool named64;  // " 64" on 64-bit Windows
  };
  // The workstation systems the tests run on; the installer knows no name for a Windows after 8.
  const Known known[] = {{5, 1, L"Windows XP", false},
                         {6, 0, L"Windows Vista", false},
                         {6, 1, L"Windows 7", true},
                         {6, 2, L"Windows 8", true},
                         {10, 0, L"Unknown Windows", false}};
  for (const Known& system : known) {
    if (system.major != major || system.minor != minor || !workstation) continue;
    return std::wstring(system.name) + (system.named64 && is64Bit ? L" 64" : L"");
  }
  return L"";
}

// Five parts joined by dots. Without a service pack the text ends in a dot, as in "10.0.19045.2.".
std::wstring TestSystem::versionText() const {
  return std::to_wstring(major) + L"." + std::to_wstring(minor) + L"." + std::to_wstring(build) +
         L"." + std::to_wstring(platformId) + L"." + servicePack;
}

std::wstring TestSystem::runName() const {
  if (major == 5 && minor == 1 && !is64Bit) return L"winxp";
  if (major == 6 && minor == 1) return is64Bit ? L"win7-64" : L"win7";
  if (major == 10 && minor == 0 && is64Bit) return L"win10";
  return L"";
}

// On 64-bit Windows "Software\Foo" becomes "Software\Wow6432Node\Foo". The prefix is matched with
// its case and backslash; other paths come back unchanged.
std::wstring redirectedMachineKey(const std::wstring& path) {
  const std::wstring software = L"Software\\";
  if (!testSystem().is64Bit || path.compare(0, software.size(), software) != 0) return path;
  return software + L"Wow6432Node\\" + path.substr(software.size());
}

std::optional<std::wstring> lowIntegrityFolder() {
  using Function = HRESULT WINAPI(REFGUID, DWORD, HANDLE, PWSTR*);
  HMODULE shell = ::GetModuleHandleW(L"shell32.dll");
  if (shell == nullptr) shell = ::LoadLibraryW(L"shell32.dll");
  auto* function = reinterpret_cast<Function*>(
      reinterpret_cast<void*>(::GetProcAddress(shell, "SHGetKnownFolderPath")));
  // SHGetKnownFolderPath exists only from Windows Vista on. Looking it up at run time lets the
  // program still start on XP, where the result is nullopt.
  if (function == nullptr) return std::nullopt;
  // FOLDERID_LocalAppDataLow
  const GUID localAppDataLow = {
      0xA520A1A4, 0x1780, 0x4FF6, {0xBD, 0x18, 0x16, 0x73, 0x43, 0xC5, 0xAF, 0x16}};
  PWSTR text = nullptr;
  // KF_FLAG_CREATE makes the folder if it does not exist yet, so a call can change the profile.
  if (FAILED(function(localAppDataLow, KF_FLAG_CREATE, nullptr, &text))) return std::nullopt;
  // Copied before the shell's buffer is freed.
  std::wstring folder = text;
  ::CoTaskMemFree(text);
  return folder;
}

}  // namespace quil::test
