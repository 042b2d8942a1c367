/*
 * Changes Wine's settings below HKEY_CURRENT_USER for the lifetime of an object, and reaches Linux
 * paths and links from a Windows program. Both classes write to the registry in the constructor
 * and undo it in the destructor. The link functions first map their paths to Linux ones, which
 * fails outside Wine, then start ln or rm and judge success by what the file system shows.
 */
#include "common/wine.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <optional>
#include <string>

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
  // Clears what a run that never reached its destructor left behind; `programs_` is already filled
  // here.
  remove();
  // An array, not a pointer, so that sizeof gives the bytes with the terminator that REG_SZ needs:
  // 15 characters, 30 bytes.
  static const wchar_t kOrder[] = L"native,builtin";
  for (const std::wstring& program : programs_) {
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, (overridesKey(program) + L"\\DllOverrides").c_str(), 0,
                          nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
      ADD_FAILURE() << "no library overrides for the program";
      continue;
    }
    for (const std::string& library : libraries) {
      // "winmm.dll" becomes the value name "winmm"; a name without a dot stays whole. The widening
      // goes byte by byte, so names must be ASCII.
      std::string base = library.substr(0, library.rfind('.'));
      std::wstring name(base.begin(), base.end());
      ::RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(kOrder),
                       sizeof kOrder);
    }
    ::RegCloseKey(key);
  }
}

NativeLibrariesFirst::~NativeLibrariesFirst() { remove(); }

// Deletes the program's whole AppDefaults key, not just DllOverrides; a missing key is ignored.
void NativeLibrariesFirst::remove() {
  for (const std::wstring& program : programs_) {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, overridesKey(program).c_str());
  }
}

NoCrashDialog::NoCrashDialog() {
  DWORD value = 0;
  DWORD size = sizeof value;
  // A value of another type counts as absent. Nested objects must end in reverse order, as an
  // inner one saves the 0 of the outer one.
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

namespace {

// The Linux path of a Windows path of the prefix; none outside Wine.
std::optional<std::wstring> linuxPathOf(const std::wstring& path) {
  using UnixFileNameFunction = char* CDECL(LPCWSTR);
  HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  auto* unixFileName = reinterpret_cast<UnixFileNameFunction*>(
      reinterpret_cast<void (*)()>(::GetProcAddress(kernel, "wine_get_unix_file_name")));
  // Only Wine's kernel32 exports this function, so null means real Windows.
  if (!unixFileName) return std::nullopt;
  char* linuxName = unixFileName(path.c_str());
  if (!linuxName) return std::nullopt;
  // A UTF-8 Linux path.
  int length = ::MultiByteToWideChar(CP_UTF8, 0, linuxName, -1, nullptr, 0);
  // The length counts the terminator, which the resize drops: "/a" gives 3, then 2. A failed
  // conversion gives an empty path.
  std::wstring linuxPath(length > 0 ? static_cast<std::size_t>(length) : 1, L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, linuxName, -1, linuxPath.data(), length);
  linuxPath.resize(linuxPath.size() - 1);
  ::HeapFree(::GetProcessHeap(), 0, linuxName);
  return linuxPath;
}

// Starts a Linux program of /bin with `arguments` (Wine starts a Linux program itself; its exit
// code cannot be read) and waits up to ten seconds until `done` holds.
bool runLinuxProgram(const std::wstring& program, const std::wstring& arguments,
                     const std::function<bool()>& done) {
  // A buffer of its own, because CreateProcessW may write to the command line.
  std::wstring commandLine = program + L" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW((L"Z:\\bin\\" + program).c_str(), commandLine.data(), nullptr, nullptr,
                        FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return false;
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  // At most 500 sleeps of 20 ms, with a check before each and one after the last.
  for (int waited = 0; waited < 10000; waited += 20) {
    if (done()) return true;
    ::Sleep(20);
  }
  return done();
}

// Keeps a path with spaces one argument.
std::wstring inDoubleQuotes(const std::wstring& text) { return L"\"" + text + L"\""; }

}  // namespace

std::optional<std::wstring> throughRootDrive(const std::wstring& path) {
  std::optional<std::wstring> linuxPath = linuxPathOf(path);
  if (!linuxPath) return std::nullopt;
  std::wstring spelt = L"Z:";
  for (wchar_t c : *linuxPath) spelt += c == L'/' ? L'\\' : c;
  return spelt;
}

bool makeUnixLink(const std::wstring& link, const std::wstring& target) {
  std::size_t slash = link.find_last_of(L'\\');
  if (slash == std::wstring::npos) return false;
  // Maps only the folder, since the link itself does not exist yet.
  std::optional<std::wstring> folder = linuxPathOf(link.substr(0, slash));
  std::optional<std::wstring> to = linuxPathOf(target);
  if (!folder || !to) return false;
  std::wstring from = *folder + L"/" + link.substr(slash + 1);
  // The attributes are those of the target, so a link to nothing would wait out the ten seconds.
  return runLinuxProgram(
      L"ln", L"-s -- " + inDoubleQuotes(*to) + L" " + inDoubleQuotes(from),
      [&link] { return ::GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES; });
}

bool isLinkThere(const std::wstring& link) {
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW(link.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  ::FindClose(search);
  return true;
}

bool removeUnixLink(const std::wstring& link) {
  std::optional<std::wstring> path = linuxPathOf(link);
  if (!path) return false;
  // Asks for the directory entry, not the attributes, which would report a link to nothing as
  // already gone.
  return runLinuxProgram(L"rm", L"-f -- " + inDoubleQuotes(*path),
                         [&link] { return !isLinkThere(link); });
}

}  // namespace quil::test
