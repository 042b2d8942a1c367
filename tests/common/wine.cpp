/*
 * Puts Wine settings into the current user's registry for the lifetime of an object and takes them
 * out in its destructor, and spells a path through the Linux root with a function that Wine's
 * kernel32 exports. One settings class deletes its keys outright, before writing as well as at the
 * end; the other remembers the earlier value and puts it back.
 */
#include "common/wine.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace quil::test {
namespace {

std::wstring overridesKey(const std::wstring& program) {
  return L"Software\\Wine\\AppDefaults\\" + program;
}

constexpr const wchar_t* kDebuggerKey = L"Software\\Wine\\WineDbg";
constexpr const wchar_t* kCrashDialogValue = L"ShowCrashDialog";

void setCrashDialog(DWORD value) {
  ::RegSetKeyValueW(HKEY_CURRENT_USER, kDebuggerKey, kCrashDialogValue, REG_DWORD, &value,
                    sizeof value);
}

}  // namespace

NativeLibrariesFirst::NativeLibrariesFirst(std::vector<std::wstring> programs,
                                           const std::vector<std::string>& libraries)
    : programs_(std::move(programs)) {
  // Clears what a run that never reached its destructor left behind; otherwise overrides for
  // libraries not listed here would stay in force.
  remove();
  // An array, not a pointer, so that sizeof counts the whole text with the terminating null that
  // REG_SZ data includes: 15 characters, 30 bytes.
  static const wchar_t kOrder[] = L"native,builtin";
  for (const std::wstring& program : programs_) {
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, (overridesKey(program) + L"\\DllOverrides").c_str(), 0,
                          nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
      ADD_FAILURE() << "no library overrides for the program";
      continue;
    }
    for (const std::string& library : libraries) {
      // The override is named without the extension: "winmm.dll" gives "winmm", and a name without
      // a dot stays whole. Widening byte by byte suits ASCII names only.
      std::string base = library.substr(0, library.rfind('.'));
      std::wstring name(base.begin(), base.end());
      ::RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(kOrder),
                       sizeof kOrder);
    }
    ::RegCloseKey(key);
  }
}

NativeLibrariesFirst::~NativeLibrariesFirst() { remove(); }

void NativeLibrariesFirst::remove() {
  // Deletes the program's whole AppDefaults key, with any other settings kept there.
  for (const std::wstring& program : programs_) {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, overridesKey(program).c_str());
  }
}

NoCrashDialog::NoCrashDialog() {
  DWORD value = 0;
  DWORD size = sizeof value;
  // When the read fails, had_ stays false and the destructor deletes the value instead of
  // restoring one.
  had_ = ::RegGetValueW(HKEY_CURRENT_USER, kDebuggerKey, kCrashDialogValue, RRF_RT_REG_DWORD,
                        nullptr, &value, &size) == ERROR_SUCCESS;
  previous_ = value;
  setCrashDialog(0);
}

NoCrashDialog::~NoCrashDialog() {
  if (had_) {
    setCrashDialog(previous_);
  } else {
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kDebuggerKey, kCrashDialogValue);
  }
}

std::optional<std::wstring> throughRootDrive(const std::wstring& path) {
  using UnixFileNameFunction = char* CDECL(LPCWSTR);
  HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  auto* unixFileName = reinterpret_cast<UnixFileNameFunction*>(
      reinterpret_cast<void (*)()>(::GetProcAddress(kernel, "wine_get_unix_file_name")));
  if (!unixFileName) return std::nullopt;
  char* linuxName = unixFileName(path.c_str());
  if (!linuxName) return std::nullopt;
  // A UTF-8 Linux path.
  int length = ::MultiByteToWideChar(CP_UTF8, 0, linuxName, -1, nullptr, 0);
  // The length counts the terminating null, which the resize below drops. The fallback of 1 keeps
  // size() - 1 from wrapping around when the conversion fails.
  std::wstring linuxPath(length > 0 ? static_cast<std::size_t>(length) : 1, L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, linuxName, -1, linuxPath.data(), length);
  linuxPath.resize(linuxPath.size() - 1);
  // The leading slash becomes the backslash after the drive: "/home/a" gives "Z:\home\a".
  std::wstring spelt = L"Z:";
  for (wchar_t c : linuxPath) spelt += c == L'/' ? L'\\' : c;
  ::HeapFree(::GetProcessHeap(), 0, linuxName);
  return spelt;
}

}  // namespace quil::test
