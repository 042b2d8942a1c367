// The Windows system a test runs on, as the system reports it to a 32-bit program with the
// installer's manifest, and what the installer is expected to make of it: the name and version text
// in its log, where the machine-wide keys of a 32-bit program live, whether the known-folder
// function exists.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace quil::test {

struct TestSystem {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t build = 0;
  std::uint32_t platformId = 0;
  std::wstring servicePack;
  bool workstation = false;
  bool is64Bit = false;       // 64-bit Windows: this process, like the installer, runs under WOW64
  std::wstring systemFolder;  // GetSystemDirectoryW of this process

  // What the installer's log names the system: "Windows XP", "Windows 7", "Windows 7 64", ...,
  // "Unknown Windows" for Windows 10 (and 11); empty for a system the tests do not know.
  std::wstring osName() const;
  // major.minor.build.platformId.servicePack, as the log writes it.
  std::wstring versionText() const;
  // The system's short name in the test run ("win7", "win7-64", "winxp", "win10"); empty when
  // unknown.
  std::wstring runName() const;
};

const TestSystem& testSystem();

// Where the key `path` ("Software\...") below HKEY_LOCAL_MACHINE that a 32-bit program made lies
// in the 64-bit view: below "Software\Wow6432Node" on 64-bit Windows, for the keys that Windows
// keeps apart for the two kinds of programs (HKLM\Software and the class ids in
// Software\Classes\CLSID; not the shared keys of Software\Classes such as TypeLib); `path`
// itself on 32-bit Windows, which has one view.
std::wstring redirectedMachineKey(const std::wstring& path);

// The user's low-integrity application data folder from SHGetKnownFolderPath (created when
// missing); none when shell32 has no such function, as on Windows XP.
std::optional<std::wstring> lowIntegrityFolder();

}  // namespace quil::test
