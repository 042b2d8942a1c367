/*
 * Ends a running client, politely first and by force after a deadline, and also starts a client
 * and waits for it. The client is recognised by named objects: one mutex says that some client
 * runs, another carries a process id, and a window class leads to the window that takes the exit
 * request. stopClient repeats the request until the running mutex is gone or the time is up, then
 * terminateClients goes through the process list. The names built here must equal those the client
 * creates, or a running client goes unnoticed.
 */
#include "footprint/client_processes.h"

#include <windows.h>

#include <optional>
#include <vector>

#include "support/decimal_text.h"
#include "support/errors.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "win/file_identity.h"
#include "win/processes.h"
#include "win/synchronisation.h"
#include "win/threads/monotonic_clock.h"
#include "win/threads/thread_sleep.h"
#include "win/window_messages.h"

namespace quil::footprint {
namespace {

constexpr std::u16string_view kTag = msg::clientTag;

// The exit request the client's main window accepts: WM_COPYDATA, kind 2, no data.
constexpr ULONG_PTR kExitRequestKind = 2;
constexpr std::uint32_t kExitRequestTimeoutMs = 5000;
// With the pause below, one search for the window lasts about 20 x 200 ms = 4 seconds before it
// gives up.
constexpr int kWindowSearches = 20;
constexpr std::int64_t kWindowSearchPauseMs = 200;
constexpr std::int64_t kPassPauseMs = 300;
constexpr std::int32_t kTerminationWaitMs = 10000;
// SYNCHRONIZE is needed for the later wait on the process, PROCESS_TERMINATE for ending it.
constexpr std::uint32_t kTerminateAccess = SYNCHRONIZE | PROCESS_TERMINATE;
// WaitForMultipleObjectsEx takes at most this many handles at once.
constexpr std::size_t kMostWaitHandles = MAXIMUM_WAIT_OBJECTS;

void info(std::u16string_view message) { log(message, kLogInfo, kTag); }

// Repeats the search because a client that has just started may hold its mutex before its window
// exists. Gives none when all attempts fail.
std::optional<HWND> findClientWindow(std::u16string_view environmentName) {
  const std::u16string className = clientWindowClass(environmentName);
  for (int attempt = 0; attempt < kWindowSearches; ++attempt) {
    try {
      return win::findWindow(className, std::nullopt);
    } catch (const IoError&) {
      win::threads::sleep(kWindowSearchPauseMs);
    }
  }
  return std::nullopt;
}

void askClientToExit(HWND window) {
  info(msg::foundClientWindow +
       decimalText(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(window))) +
       msg::askingClientToExit);
  try {
    // A hung window is given up early and a slow one after 5 seconds. The answer is not used:
    // whether the client left is read from its mutex in the next pass.
    win::sendCopyData(window, 0, kExitRequestKind, {}, SMTO_ABORTIFHUNG, kExitRequestTimeoutMs);
  } catch (const WindowsError& error) {
    log(error, msg::exitRequestNotSent, kLogInfo, kTag);
  }
}

// Waits for all processes together, 64 at a time, within one time limit.
void waitForTerminated(const std::vector<win::ScopedHandle>& processes) {
  // One end time serves all groups, so 150 processes, waited for as 64, 64 and 22, still share the
  // same 10 seconds.
  const std::int64_t end = win::threads::now() + kTerminationWaitMs;
  try {
    for (std::size_t first = 0; first < processes.size(); first += kMostWaitHandles) {
      std::vector<HANDLE> group;
      for (std::size_t i = first; i < processes.size() && group.size() < kMostWaitHandles; ++i) {
        group.push_back(processes[i].get());
      }
      std::int64_t left = end - win::threads::now();
      // The time left is held at 0 once the limit has passed, so a later group is only checked and
      // not waited for.
      if (win::waitAll(group, true, static_cast<std::int32_t>(left < 0 ? 0 : left)) ==
          WAIT_TIMEOUT) {
        info(msg::terminatedClientsDidNotEnd);
        return;
      }
    }
  } catch (const WindowsError& error) {
    logError(error, msg::waitingForTerminatedClientsFailed, kTag);
  }
}

// Whether the process runs a program from one of the client's folders, however the path of
// either is spelt.
bool runsFromClientFolder(HANDLE process, const std::vector<win::FilePath>& clientFolders,
                          const std::u16string& idText) {
  // The mutex name merely contains a process id, so the program's path has to confirm that the
  // process is a client. With an empty folder list no process qualifies.
  win::FilePath program(win::processImagePath(process));
  for (const win::FilePath& folder : clientFolders) {
    if (liesInside(program, folder)) return true;
  }
  log(msg::notEndingProcess + idText + msg::processRunsOutsideInstallation +
          inQuotes(program.toString()),
      kLogWarning, kTag);
  return false;
}

// Ends every process that carries the client's process mutex, except this one.
void terminateClients(std::u16string_view environmentName,
                      const std::vector<win::FilePath>& clientFolders) {
  info(msg::terminatingLeftClientProcesses);
  std::vector<std::uint32_t> ids;
  try {
    ids = win::enumerateProcesses();
  } catch (const IoError& error) {
    log(error, msg::processesNotListed, kLogInfo, kTag);
    return;
  }
  const std::uint32_t self = win::currentProcessId();
  std::vector<win::ScopedHandle> terminated;
  // A process that cannot be opened or ended is logged, and the loop goes on with the next one.
  for (std::uint32_t id : ids) {
    // The installer leaves itself out, as it would otherwise end its own run before the work is
    // done.
    if (id == self || !win::mutexExists(clientProcessMutexName(environmentName, id))) continue;
    const std::u16string idText = decimalText(id);
    info(msg::terminatingClientProcess + idText);
    try {
      win::ScopedHandle process =
          win::openProcess(kTerminateAccess | win::imagePathAccess(), false, id);
      // The path is read through the same handle that ends the process, so the check and the
      // termination concern the same process even if ids are reused.
      if (!runsFromClientFolder(process.get(), clientFolders, idText)) continue;
      win::terminateProcess(process.get(), 0);
      // The handle is kept because TerminateProcess returns before the process is gone, and
      // waitForTerminated needs something to wait on.
      terminated.push_back(std::move(process));
    } catch (const IoError& error) {
      log(error, msg::clientProcessNotTerminated + idText, kLogInfo, kTag);
    }
  }
  if (terminated.empty()) {
    info(msg::noClientProcessTerminated);
    return;
  }
  waitForTerminated(terminated);
}

}  // namespace

std::u16string installerMutexName(std::u16string_view environmentName) {
  return u"QuillavonClientUninstall" + std::u16string(environmentName);
}

std::u16string clientRunningMutexName(std::u16string_view environmentName) {
  return u"QuillavonClientRunning" + std::u16string(environmentName);
}

// The id follows the environment name in decimal without a separator: "TEST" and 4321 give
// "QuillavonClientPidTEST4321".
std::u16string clientProcessMutexName(std::u16string_view environmentName,
                                      std::uint32_t processId) {
  return u"QuillavonClientPid" + std::u16string(environmentName) + decimalText(processId);
}

std::u16string clientWindowClass(std::u16string_view environmentName) {
  return u"QuillavonClientMainWindow" + std::u16string(environmentName);
}

// The caller has to keep the returned handle for as long as other installers should be held off,
// because the mutex exists only while a handle is open. An empty handle means another run already
// has it.
win::ScopedHandle acquireInstallerMutex(std::u16string_view environmentName) {
  const std::u16string name = installerMutexName(environmentName);
  bool existed = false;
  win::ScopedHandle mutex = win::createMutex(name, nullptr, &existed, false, false);
  if (existed) {
    info(msg::anotherInstallerAtWork + name + msg::mutexAlreadyExists);
    return win::ScopedHandle();
  }
  return mutex;
}

void stopClient(std::u16string_view environmentName,
                const std::vector<win::FilePath>& clientFolders, std::int64_t deadlineMs) {
  // When no client runs (the usual case) the answer comes before any clock is read: the clock
  // brings the multimedia timer library, under Wine ten milliseconds of loading.
  if (deadlineMs > 0 && !win::mutexExists(clientRunningMutexName(environmentName))) {
    info(msg::noClientRunning);
    return;
  }
  const std::int64_t deadline = win::threads::now() + deadlineMs;
  // The deadline is checked only between passes. A pass that has begun may overrun it by its
  // window search, the request's 5 seconds and the pause.
  while (win::threads::now() < deadline) {
    if (!win::mutexExists(clientRunningMutexName(environmentName))) {
      info(msg::noClientRunning);
      return;
    }
    info(msg::lookingForClientWindow);
    if (std::optional<HWND> window = findClientWindow(environmentName)) askClientToExit(*window);
    info(msg::waitingForClientToExit);
    win::threads::sleep(kPassPauseMs);
  }
  terminateClients(environmentName, clientFolders);
}

std::optional<win::ProcessHandles> launchClient(const std::u16string& commandLine) {
  return win::launchProcess(std::nullopt, commandLine, nullptr, std::nullopt, false, true);
}

void waitForClient(const win::ProcessHandles& client) {
  // Waits without a time limit, so the call returns only after the client's process has ended.
  win::waitOne(client.process.get(), win::kWaitForever);
}

}  // namespace quil::footprint
