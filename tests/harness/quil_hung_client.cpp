// quil-hung-client: a client that hangs. It carries the client's named objects of the release
// environment ("QuillavonClientRunning", "QuillavonClientPid" + its id) but has no window and
// never answers the exit request, so an installer that stops the client has to end it.
#include <windows.h>

#include <string>

int wmain() {
  HANDLE running = ::CreateMutexW(nullptr, FALSE, L"QuillavonClientRunning");
  std::wstring pid = L"QuillavonClientPid" + std::to_wstring(::GetCurrentProcessId());
  HANDLE process = ::CreateMutexW(nullptr, FALSE, pid.c_str());
  ::Sleep(INFINITE);
  ::CloseHandle(process);
  ::CloseHandle(running);
  return 1;
}
