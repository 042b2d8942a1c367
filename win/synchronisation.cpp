/*
 * Wraps the Windows calls for named mutexes and waits: handles come back owned, wait results as
 * plain codes, and failures as exceptions. openMutex reports a missing mutex as an empty handle,
 * which mutexExists turns into false. Both waits convert their time limit in the same way.
 */
#include "win/synchronisation.h"

#include "win/system_error.h"
#include "win/wide_text.h"

namespace quil::win {
namespace {

// Any negative number waits without limit, not just -1; 0 tests the state and returns at once.
DWORD timeout(std::int32_t milliseconds) {
  return milliseconds < 0 ? INFINITE : static_cast<DWORD>(milliseconds);
}

}  // namespace

ScopedHandle openMutex(std::uint32_t access, bool inherit,
                       const std::optional<std::u16string>& name) {
  if (!name) return ScopedHandle();
  HANDLE handle = ::OpenMutexW(access, inherit ? TRUE : FALSE, wide(*name));
  if (handle == nullptr) {
    DWORD code = ::GetLastError();
    // Only absence counts as an answer. A mutex that exists but denies the access raises, so
    // mutexExists then raises too instead of returning false.
    if (code == ERROR_FILE_NOT_FOUND) return ScopedHandle();
    throw windowsError(code);
  }
  return ScopedHandle(handle);
}

bool mutexExists(const std::u16string& name) {
  return openMutex(kMutexExistenceAccess, false, name).valid();
}

ScopedHandle createMutex(const std::optional<std::u16string>& name,
                         PSECURITY_DESCRIPTOR securityDescriptor, bool* alreadyExisted,
                         bool initialOwner, bool inherit) {
  SECURITY_ATTRIBUTES attributes{};
  attributes.nLength = sizeof(SECURITY_ATTRIBUTES);
  attributes.lpSecurityDescriptor = securityDescriptor;
  attributes.bInheritHandle = inherit ? TRUE : FALSE;
  HANDLE handle =
      ::CreateMutexW(&attributes, initialOwner ? TRUE : FALSE, name ? wide(*name) : nullptr);
  // Read at once, even on success: an existing mutex gives a valid handle together with
  // ERROR_ALREADY_EXISTS, and a later call could overwrite the code. Windows ignores initialOwner
  // in that case, so the caller does not own the mutex yet.
  DWORD code = ::GetLastError();
  if (handle == nullptr) throw windowsError(code);
  if (alreadyExisted != nullptr) *alreadyExisted = code == ERROR_ALREADY_EXISTS;
  return ScopedHandle(handle);
}

std::uint32_t waitOne(HANDLE handle, std::int32_t milliseconds) {
  DWORD result = ::WaitForSingleObject(handle, timeout(milliseconds));
  if (result == WAIT_FAILED) throwLastWindowsError();
  return result;
}

std::uint32_t waitAll(const std::vector<HANDLE>& handles, bool waitForAll,
                      std::int32_t milliseconds) {
  // Being alertable, the wait can also end with WAIT_IO_COMPLETION before a handle is signalled or
  // the time is up.
  DWORD result = ::WaitForMultipleObjectsEx(static_cast<DWORD>(handles.size()), handles.data(),
                                            waitForAll ? TRUE : FALSE, timeout(milliseconds), TRUE);
  if (result == WAIT_FAILED) throwLastWindowsError();
  return result;
}

}  // namespace quil::win
