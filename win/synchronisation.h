// Named mutexes and waits on kernel objects. Failures raise WindowsError (not an I/O error:
// callers that absorb I/O failures let these through).
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "win/scoped_handle.h"

namespace quil::win {

// Access for tests of a mutex's existence; the handle is closed at once.
constexpr std::uint32_t kMutexExistenceAccess = READ_CONTROL;
// No time limit for waitOne and waitAll.
constexpr std::int32_t kWaitForever = -1;

// OpenMutexW; an invalid handle (none) when no name is given or no such mutex exists
// (ERROR_FILE_NOT_FOUND); any other failure raises.
ScopedHandle openMutex(std::uint32_t access, bool inherit,
                       const std::optional<std::u16string>& name);

// True when a mutex of that name exists (opened with kMutexExistenceAccess and closed again).
bool mutexExists(const std::u16string& name);

// CreateMutexW. `alreadyExisted`, when given, is set to whether the mutex existed before (the
// handle then refers to that one). A failing call raises.
ScopedHandle createMutex(const std::optional<std::u16string>& name,
                         PSECURITY_DESCRIPTOR securityDescriptor, bool* alreadyExisted,
                         bool initialOwner, bool inherit);

// WaitForSingleObject; the wait result (WAIT_OBJECT_0, WAIT_TIMEOUT, WAIT_ABANDONED).
// `milliseconds` kWaitForever waits without limit; WAIT_FAILED raises.
std::uint32_t waitOne(HANDLE handle, std::int32_t milliseconds);

// WaitForMultipleObjectsEx, alertable; Windows accepts at most 64 handles. WAIT_FAILED raises.
std::uint32_t waitAll(const std::vector<HANDLE>& handles, bool waitForAll,
                      std::int32_t milliseconds);

}  // namespace quil::win
