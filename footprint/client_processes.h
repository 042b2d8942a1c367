// The named objects through which installers and the client see each other, the installer's
// lock, starting the client and waiting for it, and stopping a running client: first by asking it
// to exit, then by ending what is left.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win/file_path.h"
#include "win/processes.h"
#include "win/scoped_handle.h"

namespace quil::footprint {

// Every name ends with the environment name of the build.
std::u16string installerMutexName(std::u16string_view environmentName);
std::u16string clientRunningMutexName(std::u16string_view environmentName);
std::u16string clientProcessMutexName(std::u16string_view environmentName, std::uint32_t processId);
std::u16string clientWindowClass(std::u16string_view environmentName);

// The lock that keeps a second installer or uninstaller of the environment out: the mutex
// (created not owned; it exists while the handle is open), or none when it already existed.
win::ScopedHandle acquireInstallerMutex(std::u16string_view environmentName);

// Starts the client with `commandLine` in the installer's environment and current folder, handing
// it none of the installer's handles; none when Windows gave no handles to wait on. A client that
// cannot be started raises a WindowsIoError.
std::optional<win::ProcessHandles> launchClient(const std::u16string& commandLine);

// Waits, without a time limit, until a client that launchClient started has ended.
void waitForClient(const win::ProcessHandles& client);

// How long stopClient asks a running client to exit before it ends the client's processes.
constexpr std::int64_t kClientExitDeadlineMs = 11000;

// Asks a running client of the environment to exit; what still runs after the deadline is
// terminated (exit code 0) and waited for up to 10 s. Expected failures are logged, not raised;
// a failure to test the client's mutex (other than its absence) raises WindowsError.
//
// Any program of the session can create a client's process mutex naming any process id, so a
// process is only terminated when its program file lies inside one of `clientFolders` (the
// installation folders the client runs from), by the path's text or, spelt otherwise, by the
// folders' identity; any other is logged and left alone.
void stopClient(std::u16string_view environmentName,
                const std::vector<win::FilePath>& clientFolders,
                std::int64_t deadlineMs = kClientExitDeadlineMs);

}  // namespace quil::footprint
