// Processes: opening, ending and listing them, the program file of a module, and starting new
// processes (optionally under another user's token). Failures raise WindowsIoError.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "win/scoped_handle.h"

namespace quil::win {

// The result of a launch; both handles belong to the caller.
struct ProcessHandles {
  ScopedHandle process;
  ScopedHandle thread;
};

ScopedHandle openProcess(std::uint32_t access, bool inherit, std::uint32_t processId);
void terminateProcess(HANDLE process, std::uint32_t exitCode);
// GetExitCodeProcess; STILL_ACTIVE (259) while the process runs.
std::uint32_t exitCode(HANDLE process);
// The pseudo handle of this process (never closed).
HANDLE currentProcess();
std::uint32_t currentProcessId();

// The access that `processImagePath` needs besides what the caller asks for:
// PROCESS_QUERY_LIMITED_INFORMATION where Windows has it, else query and read rights.
std::uint32_t imagePathAccess();

// The full path of a process's program file (QueryFullProcessImageNameW where Windows has it,
// else GetModuleFileNameExW); WindowsIoError when it cannot be read.
std::u16string processImagePath(HANDLE process);

// The ids of all processes of the system (EnumProcesses, with room made until all fit).
std::vector<std::uint32_t> enumerateProcesses();

// The full path of a loaded module's file; no module: this program's own file.
std::u16string moduleFileName(std::optional<HMODULE> module = std::nullopt);

// Starts a process: CreateProcessW, or CreateProcessWithTokenW (looked up at run time; error
// ERROR_NOT_SUPPORTED where Windows lacks it) when a token is given. `environment` is a
// Unicode environment block or null for this process's environment. Raises WindowsIoError with
// the code of the failing call (2 for a missing program). Returns the handles when
// `wantHandles`, else closes them and returns none.
std::optional<ProcessHandles> launchProcess(const std::optional<std::u16string>& applicationName,
                                            const std::u16string& commandLine,
                                            const void* environment,
                                            const std::optional<std::u16string>& currentDirectory,
                                            bool inheritHandles, bool wantHandles,
                                            HANDLE token = nullptr);

}  // namespace quil::win
