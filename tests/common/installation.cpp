#include "common/installation.h"

#include <shlobj.h>

namespace quil::test {

const std::wstring kUninstallKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillavon Streaming Services";
const std::wstring kProductKey = L"Software\\Quillavon\\Quillavon Streaming Services";

std::wstring installer() { return environmentPath(L"QUIL_OUT_WIN") + L"\\QuillavonSetup.exe"; }

// Gives an empty text when the shell cannot resolve the folder.
std::wstring shellFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  if (FAILED(::SHGetFolderPathW(nullptr, csidl, nullptr, 0, path))) return L"";
  return path;
}

std::wstring installDir() {
  return shellFolder(CSIDL_APPDATA) + L"\\Quillavon\\Quillavon Streaming Services";
}
std::wstring installed(const std::wstring& name) { return installDir() + L"\\" + name; }
std::wstring launcher() { return installed(L"QuillavonClient.exe"); }
std::wstring startMenuFolder() { return shellFolder(CSIDL_PROGRAMS) + L"\\Farview HD\u2122 App"; }

bool exists(const std::wstring& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool isFolder(const std::wstring& path) {
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A key that exists but cannot be opened for reading counts as missing.
bool keyExists(HKEY root, const std::wstring& path) {
  HKEY key;
  if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  ::RegCloseKey(key);
  return true;
}

std::optional<std::wstring> stringValue(const std::wstring& path, const wchar_t* name) {
  wchar_t data[2048] = {};
  // One character is held back from the zeroed buffer, because registry strings may be stored
  // without a final zero. A text that does not fit makes the query fail and gives none.
  DWORD size = sizeof data - sizeof(wchar_t);
  DWORD type = 0;
  HKEY key;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return std::nullopt;
  LONG result = ::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  ::RegCloseKey(key);
  // The type must match exactly, so an expandable string (REG_EXPAND_SZ) is also reported as none.
  if (result != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  return std::wstring(data);
}

std::optional<DWORD> dwordValue(const std::wstring& path, const wchar_t* name) {
  DWORD data = 0;
  DWORD size = sizeof data;
  DWORD type = 0;
  HKEY key;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return std::nullopt;
  LONG result =
      ::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
  ::RegCloseKey(key);
  if (result != ERROR_SUCCESS || type != REG_DWORD) return std::nullopt;
  return data;
}

// Opens the mutex but never creates it. The handle is closed again, since keeping it would hold
// the mutex alive after its owner has gone.
bool mutexExists(const std::wstring& name) {
  HANDLE mutex = ::OpenMutexW(READ_CONTROL, FALSE, name.c_str());
  if (mutex == nullptr) return false;
  ::CloseHandle(mutex);
  return true;
}

// Checks at once, then every 50 ms, and once more after the last sleep: 120 ms means checks at
// about 0, 50, 100 and 150 ms. With 0 the condition is checked exactly once. Time spent inside the
// condition is not counted, so a slow one lengthens the wait.
bool waitFor(const std::function<bool()>& condition, int milliseconds) {
  for (int waited = 0; waited < milliseconds; waited += 50) {
    if (condition()) return true;
    ::Sleep(50);
  }
  return condition();
}

// Compares the start of `path` without regard to case, then requires the match to end at a folder
// boundary. For the folder "C:\App", "c:\app\x.dll" matches, while "C:\App2" fails because its
// character at index 6 is '2'. `folder` must not end with a backslash, or the paths below it would
// not match.
bool isAtOrBelow(const std::wstring& path, const std::wstring& folder) {
  if (path.size() < folder.size()) return false;
  if (::CompareStringOrdinal(path.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                             static_cast<int>(folder.size()), TRUE) != CSTR_EQUAL) {
    return false;
  }
  return path.size() == folder.size() || path[folder.size()] == L'\\';
}

namespace {

const wchar_t kSessionManager[] = L"System\\CurrentControlSet\\Control\\Session Manager";
const wchar_t kPendingRenames[] = L"PendingFileRenameOperations";

// The texts of the value, each without its zero; the list's final empty text is dropped.
std::vector<std::wstring> pendingTexts() {
  std::vector<std::wstring> texts;
  HKEY key;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS)
    return texts;
  // The first query asks only for the size in bytes, which is halved to get the number of UTF-16
  // characters.
  DWORD size = 0;
  if (::RegQueryValueExW(key, kPendingRenames, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
    std::wstring value(size / sizeof(wchar_t), L'\0');
    ::RegQueryValueExW(key, kPendingRenames, nullptr, nullptr,
                       reinterpret_cast<BYTE*>(value.data()), &size);
    std::size_t at = 0;
    // Empty texts are kept on purpose. The value is a list of source and target pairs in which an
    // empty target means "delete the source", so dropping it would shift all later pairs.
    while (at < value.size()) {
      std::size_t end = value.find(L'\0', at);
      if (end == std::wstring::npos) end = value.size();
      texts.push_back(value.substr(at, end - at));
      at = end + 1;
    }
    // Whole pairs give an even count, so an odd one ending in an empty text means the list's
    // terminator was read as a text. A single deletion stored as "a", zero, zero, zero splits into
    // "a", "", "" and becomes "a", "".
    if (texts.size() % 2 == 1 && texts.back().empty()) texts.pop_back();
  }
  ::RegCloseKey(key);
  return texts;
}

std::wstring withoutNtPrefix(std::wstring text) {
  if (!text.empty() && text[0] == L'!') text.erase(0, 1);
  if (text.rfind(L"\\??\\", 0) == 0) text.erase(0, 4);
  return text;
}

}  // namespace

std::vector<std::wstring> pendingRestartPaths() {
  std::vector<std::wstring> paths;
  for (const std::wstring& text : pendingTexts()) {
    // Empty targets of deletions name no path and are skipped; sources and targets end up in the
    // same list.
    if (!text.empty()) paths.push_back(withoutNtPrefix(text));
  }
  return paths;
}

void forgetPendingRestartPaths(const std::wstring& folder) {
  std::vector<std::wstring> texts = pendingTexts();
  std::wstring kept;
  bool changed = false;
  for (std::size_t i = 0; i + 1 < texts.size(); i += 2) {
    if (isAtOrBelow(withoutNtPrefix(texts[i]), folder) ||
        (!texts[i + 1].empty() && isAtOrBelow(withoutNtPrefix(texts[i + 1]), folder))) {
      changed = true;
      continue;
    }
    kept += texts[i] + L'\0' + texts[i + 1] + L'\0';
  }
  if (!changed) return;
  HKEY key;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
    return;
  if (kept.empty()) {
    ::RegDeleteValueW(key, kPendingRenames);
  } else {
    kept += L'\0';
    ::RegSetValueExW(key, kPendingRenames, 0, REG_MULTI_SZ,
                     reinterpret_cast<const BYTE*>(kept.data()),
                     static_cast<DWORD>(kept.size()) * sizeof(wchar_t));
  }
  ::RegCloseKey(key);
}

std::wstring Environment::startMenuFolder() const {
  return shellFolder(CSIDL_PROGRAMS) + L"\\" + displayName();
}

std::wstring Environment::desktopLink() const {
  return shellFolder(CSIDL_DESKTOPDIRECTORY) + L"\\" + displayName() + L".lnk";
}

void stopClients(const std::wstring& environment) {
  // Each round handles the first window found. A window that does not close is found and asked
  // again, and the limit of 20 rounds keeps a stuck client from holding up the tests forever.
  for (int i = 0; i < 20; ++i) {
    HWND window = ::FindWindowW((L"QuillavonClientMainWindow" + environment).c_str(), nullptr);
    if (window == nullptr) break;
    // The request has no data block; the number in the first field is the whole message. Sending
    // it with a timeout protects the test from a client that no longer answers.
    COPYDATASTRUCT exitRequest{2, 0, nullptr};
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&exitRequest),
                          SMTO_ABORTIFHUNG, 2000, &result);
    waitFor([&] { return !::IsWindow(window); }, 2000);
  }
  // A client's process ends a moment after its window; the next test starts without one.
  waitFor([environment] { return !mutexExists(L"QuillavonClientRunning" + environment); }, 10000);
}

// Clients are stopped first because Windows does not delete the file of a running program. The
// results of the deletions are ignored, so an environment that was never installed is no error.
void removeEverything() {
  for (const wchar_t* name : kEnvironments) {
    Environment environment{name};
    stopClients(environment.name);
    removeTree(environment.directory());
    removeTree(environment.startMenuFolder());
    ::DeleteFileW(environment.desktopLink().c_str());
    ::RegDeleteTreeW(HKEY_CURRENT_USER, environment.uninstallKey().c_str());
    ::RegDeleteTreeW(HKEY_CURRENT_USER, environment.productKey().c_str());
  }
}

void ReleaseEnvironmentTest::SetUp() {
  removeEverything();
  forgetPendingRestartPaths(installDir());
  forgetPendingRestartPaths(startMenuFolder());
  // Ends the test here when leftovers could not be removed, before it can mistake them for its own
  // installation.
  ASSERT_FALSE(exists(installDir()));
}

void ReleaseEnvironmentTest::TearDown() {
  // The product's own uninstall runs first, and its exit code is ignored because the sweep below
  // removes what it left behind.
  runInstaller(L"-uninstall -silent -accepteulaalways");
  removeEverything();
  forgetPendingRestartPaths(installDir());
  forgetPendingRestartPaths(startMenuFolder());
}

// Clears only the default installation: it stops no clients and leaves the other environments
// alone. The uninstall gets two minutes, and the direct deletions follow whatever its outcome.
void removeInstallation() {
  runProcess(L"\"" + installer() + L"\" -uninstall -silent -accepteulaalways", 120000);
  removeTree(installDir());
  ::RegDeleteTreeW(HKEY_CURRENT_USER, kUninstallKey.c_str());
  ::RegDeleteTreeW(HKEY_CURRENT_USER, kProductKey.c_str());
}

std::optional<std::uint32_t> runInstaller(const std::wstring& arguments, std::uint32_t timeoutMs) {
  return runCopy(installer(), arguments, timeoutMs);
}

std::optional<std::uint32_t> runCopy(const std::wstring& copy, const std::wstring& arguments,
                                     std::uint32_t timeoutMs) {
  // The program path is quoted because it may contain spaces; the arguments are appended as they
  // are, so callers quote their own.
  return runProcess(L"\"" + copy + L"\" " + arguments, timeoutMs);
}

namespace {

// Carries the search through the single LPARAM of EnumWindows. `accept` points to the caller's
// function, which must outlive the enumeration.
struct WindowSearch {
  DWORD process;
  const std::function<bool(HWND)>* accept;
  HWND found;
};

BOOL CALLBACK acceptWindow(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<WindowSearch*>(context);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  // The tests run in this order so that `accept` sees only visible windows of the wanted process.
  // Returning TRUE goes on to the next window, FALSE ends the enumeration.
  if (owner != search->process || !::IsWindowVisible(window) || !(*search->accept)(window))
    return TRUE;
  search->found = window;
  return FALSE;
}

}  // namespace

// Enumerates the top-level windows afresh at each poll, so a window that appears later is still
// found. The result is null when the time runs out.
HWND waitForWindowOf(DWORD process, const std::function<bool(HWND)>& accept, int milliseconds) {
  WindowSearch search{process, &accept, nullptr};
  waitFor(
      [&] {
        ::EnumWindows(acceptWindow, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
      },
      milliseconds);
  return search.found;
}

HWND StartedInstaller::waitForBox(int milliseconds) const {
  return waitForWindowOf(
      id(),
      [](HWND window) {
        wchar_t className[32] = {};
        ::GetClassNameW(window, className, 32);
        // "#32770" is the window class Windows gives its dialogs, message boxes included.
        return std::wstring(className) == L"#32770";
      },
      milliseconds);
}

// Reads the control with id 0xFFFF, which holds the text of a message box. Longer texts are cut at
// 1023 characters.
std::wstring messageText(HWND box) {
  wchar_t text[1024] = {};
  ::GetDlgItemTextW(box, 0xFFFF, text, 1024);
  return text;
}

std::int64_t lastWriteMillis(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  ULARGE_INTEGER time;
  time.LowPart = data.ftLastWriteTime.dwLowDateTime;
  time.HighPart = data.ftLastWriteTime.dwHighDateTime;
  // A file time counts steps of 100 ns from 1601. Dividing by 10000 gives milliseconds, and the
  // constant is the distance from 1601 to 1970, so 116444736000000000 becomes 0. The result is
  // thus Unix time in milliseconds, with 0 also standing for a file that cannot be read.
  return static_cast<std::int64_t>(time.QuadPart / 10000) - 11644473600000LL;
}

// Lists files and subfolders alike, without descending. A missing folder gives the same empty list
// as an empty one.
std::vector<std::wstring> namesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

std::string takeLog(const TempFolder& folder) {
  for (const std::wstring& name : namesIn(folder.path())) {
    if (name.rfind(L"log_NORMAL_setupwinnative_", 0) != 0) continue;
    std::string text = readWholeFile(folder.file(name));
    ::DeleteFileW(folder.file(name).c_str());
    return text;
  }
  return "";
}

Bytes shippedResource(int id) {
  // Loaded as a data file, the installer is only mapped for reading its resources; none of its
  // code runs.
  HMODULE image = ::LoadLibraryExW(installer().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (image == nullptr) return {};
  HRSRC found = ::FindResourceW(image, MAKEINTRESOURCEW(id), RT_RCDATA);
  const auto* data = static_cast<const std::uint8_t*>(::LockResource(::LoadResource(image, found)));
  // The bytes are copied before FreeLibrary, since the resource pointer refers to the mapped
  // image. A resource that is not found gives a null pointer and so an empty result.
  Bytes bytes = data ? Bytes(data, data + ::SizeofResource(image, found)) : Bytes();
  ::FreeLibrary(image);
  return bytes;
}

std::wstring installerWithSettings(
    const TempFolder& folder,
    const std::function<void(payload::settings::SettingsDocument&)>& change) {
  QuilBuffer buffer(shippedResource(10800));
  payload::settings::SettingsDocument document = payload::settings::readSettingsDocument(buffer);
  change(document);
  Bytes changed = writeSettingsDocument(document);
  std::wstring copy = folder.file(L"QuillavonSetup.exe");
  if (!copyWithResource(installer(), copy, 10800, std::string(changed.begin(), changed.end())))
    return L"";
  return copy;
}

// Puts `payload` in as resource 10700. The copy has the same name as that of
// installerWithSettings, so a second call with the same folder overwrites the first copy.
std::wstring installerWithPayload(const TempFolder& folder, const Bytes& payload) {
  std::wstring copy = folder.file(L"QuillavonSetup.exe");
  if (!copyWithResource(installer(), copy, 10700, std::string(payload.begin(), payload.end())))
    return L"";
  return copy;
}

}  // namespace quil::test
