// The sample client launcher: a small stand-in for the streaming client that the installer
// carries in its payload. It records how it was started, shows itself to the installer through
// the client's named objects, and ends on the installer's exit request.
#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include <string>

#include "win/system_library.h"

namespace {

constexpr UINT_PTR kInstallOnlyTimer = 1;
constexpr UINT kInstallOnlyMilliseconds = 1500;
// Must stay equal to the kind footprint/client_processes.cpp sends; any other kind is answered
// FALSE and the client goes on running.
constexpr ULONG_PTR kExitRequestKind = 2;

// The trailing separator is kept so that callers can append a file name directly:
// "C:\App\client.exe" gives "C:\App\".
std::wstring folderOfThisProgram() {
  wchar_t path[MAX_PATH * 2];
  DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
  std::wstring text(path, length);
  std::size_t slash = text.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : text.substr(0, slash + 1);
}

std::string toUtf8(const std::wstring& text) {
  // WideCharToMultiByte fails for a length of 0, so empty text is answered here.
  if (text.empty()) return {};
  // This call only measures. With an explicit length no terminating zero is counted, so the result
  // holds the text's bytes and nothing more.
  int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
  return out;
}

// Appends the command line to "quillauncher-calls.txt" beside the program, one line a start.
void recordCommandLine(const std::wstring& folder) {
  std::wstring file = folder + L"quillauncher-calls.txt";
  // Append access without general write access puts each write at the file's end, and shared
  // writing lets launchers started together all add their line.
  HANDLE h = ::CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  std::string line = toUtf8(::GetCommandLineW()) + "\r\n";
  DWORD written = 0;
  ::WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  ::CloseHandle(h);
}

// The environment name from "quillauncher-global.txt" (UTF-8, the installer's byte-order mark
// optional, then "group:" + name), else empty.
std::wstring environmentName(const std::wstring& folder) {
  std::wstring file = folder + L"quillauncher-global.txt";
  HANDLE h = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  char bytes[512];
  // Stays 0 when the read fails; the text is then empty, lacks the "group:" prefix and gives the
  // empty name.
  DWORD read = 0;
  ::ReadFile(h, bytes, sizeof bytes, &read, nullptr);
  ::CloseHandle(h);
  std::string text(bytes, read);
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
    text.pop_back();
  // The prefix is tested only after the mark and the line end are gone: "group:TEST" with a line
  // end becomes "TEST". The 6 below is the length of "group:".
  if (text.rfind("group:", 0) != 0) return {};
  text = text.substr(6);
  int size =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring name(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), name.data(), size);
  return name;
}

bool hasArgument(const wchar_t* name) {
  int count = 0;
  LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  bool found = false;
  // Index 0 is the program itself. Arguments are compared whole and with case, and a null list
  // leaves the result false.
  for (int i = 1; argv && i < count; ++i) found = found || ::lstrcmpW(argv[i], name) == 0;
  if (argv) ::LocalFree(argv);
  return found;
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COPYDATA: {
      auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      // PostQuitMessage only queues the quit, so the sender still gets its TRUE before the message
      // loop ends.
      if (data != nullptr && data->dwData == kExitRequestKind && data->cbData == 0) {
        ::PostQuitMessage(0);
        return TRUE;
      }
      return FALSE;
    }
    case WM_TIMER:
      if (wParam == kInstallOnlyTimer) ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

// Records the start, then creates the mutexes before the window, so whoever finds the window can
// already see the client as running. Without a window the message loop is skipped and the program
// ends at once.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // The libraries Windows loads for the window (themes, input methods) come from the system
  // folder, never from the program's own.
  quil::win::restrictLibrarySearch();
  std::wstring folder = folderOfThisProgram();
  recordCommandLine(folder);
  // Leaves after recording the call but before any named object exists, so this short run is never
  // taken for a running client.
  if (hasArgument(L"-uninstall")) return 0;

  std::wstring environment = environmentName(folder);
  // These names must match those built in footprint/client_processes.cpp. For environment "TEST"
  // and process 4321 the second mutex is "QuillavonClientPidTEST4321".
  std::wstring running = L"QuillavonClientRunning" + environment;
  std::wstring pid = L"QuillavonClientPid" + environment + std::to_wstring(::GetCurrentProcessId());
  // Neither mutex is owned: only its existence counts, which lasts while a handle to it is open.
  HANDLE runningMutex = ::CreateMutexW(nullptr, FALSE, running.c_str());
  HANDLE pidMutex = ::CreateMutexW(nullptr, FALSE, pid.c_str());

  std::wstring className = L"QuillavonClientMainWindow" + environment;
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = windowProcedure;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = className.c_str();
  ::RegisterClassW(&windowClass);
  // The window is never shown, but as a top-level window it can still be found by its class name.
  HWND window = ::CreateWindowExW(0, className.c_str(), L"Quillavon", WS_OVERLAPPEDWINDOW, 0, 0,
                                  100, 100, nullptr, nullptr, instance, nullptr);
  if (window != nullptr && hasArgument(L"-installonly")) {
    ::SetTimer(window, kInstallOnlyTimer, kInstallOnlyMilliseconds, nullptr);
  }

  MSG message;
  // GetMessageW gives 0 for the quit message and -1 for an error; both end the loop.
  while (window != nullptr && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  // The running mutex goes last, because its disappearance tells the installer that the client has
  // ended.
  if (window != nullptr) ::DestroyWindow(window);
  if (pidMutex) ::CloseHandle(pidMutex);
  if (runningMutex) ::CloseHandle(runningMutex);
  return 0;
}
