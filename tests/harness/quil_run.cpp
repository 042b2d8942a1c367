// quil-run COMMANDLINE [TIMEOUT_MS]: starts the command line, waits, and prints the full 32-bit
// exit code ("exit=3010"); "exit=none" when it could not start or did not end in time.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "common/harness.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fputs("usage: quil-run COMMANDLINE [TIMEOUT_MS]\n", stderr);
    return 2;
  }
  std::uint32_t timeout =
      argc > 2 ? static_cast<std::uint32_t>(std::wcstoul(argv[2], nullptr, 10)) : 120000;
  auto code = quil::test::runProcess(argv[1], timeout);
  if (code) {
    std::printf("exit=%lu\n", static_cast<unsigned long>(*code));
  } else {
    std::printf("exit=none\n");
  }
  std::fflush(stdout);
  return code ? 0 : 1;
}
