// The installer's entry point.
#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include <string>
#include <vector>

#include "app/run_installer.h"
#include "app/runtime_startup.h"
#include "win/threads/quil_thread.h"
#include "win/wide_text.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  quil::app::startRuntime();
  std::vector<std::u16string> arguments;
  int count = 0;
  if (LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
    for (int i = 1; i < count; ++i) arguments.push_back(quil::win::fromWide(argv[i]));
    ::LocalFree(argv);
  }
  // The whole run is the main thread's task "Main-1".
  std::uint32_t exitCode = 0;
  quil::win::threads::runHere([&] { exitCode = quil::app::runInstaller(arguments); });
  ::ExitProcess(exitCode);
}
