/*
 * Wraps process functions of Windows so that a failed call is raised from the thread's last error;
 * no other Windows call may come between the failure and `throwLastIoError`, or the code could
 * change. Two functions that some Windows versions lack are looked up at first use and kept in
 * static pointers. Texts and lists of unknown length are read in loops that double the buffer
 * until the answer surely fits.
 */
#include "win/processes.h"

#include <cstddef>

#include "win/optional_function.h"
#include "win/process_status.h"
#include "win/system_error.h"
#include "win/wide_text.h"

namespace quil::win {
namespace {

using CreateProcessWithTokenFunction = BOOL WINAPI(HANDLE token, DWORD logonFlags,
                                                   LPCWSTR applicationName, LPWSTR commandLine,
                                                   DWORD creationFlags, LPVOID environment,
                                                   LPCWSTR currentDirectory,
                                                   LPSTARTUPINFOW startupInfo,
                                                   LPPROCESS_INFORMATION processInformation);

constexpr std::size_t kFirstProcessRoom = 100;
constexpr DWORD kFirstModuleNameRoom = 30;

using QueryFullProcessImageNameFunction = BOOL WINAPI(HANDLE process, DWORD flags, LPWSTR name,
                                                      PDWORD size);

QueryFullProcessImageNameFunction* queryFullProcessImageName() {
  static auto* const function = optionalFunction<QueryFullProcessImageNameFunction>(
      "kernel32.dll", "QueryFullProcessImageNameW");
  return function;
}

CreateProcessWithTokenFunction* createProcessWithToken() {
  static auto* const function =
      optionalFunction<CreateProcessWithTokenFunction>("advapi32.dll", "CreateProcessWithTokenW");
  return function;
}

// A zero-terminated copy that Windows may write into; null for none.
class WritableText {
 public:
  // `present_` keeps an absent text apart from an empty one: `text_` is empty for both, but only
  // the absent one yields null. The pointer from `get` is valid no longer than this object.
  explicit WritableText(const std::optional<std::u16string>& text)
      : present_(text.has_value()), text_(text.value_or(u"")) {}
  wchar_t* get() { return present_ ? wideMutable(text_) : nullptr; }

 private:
  bool present_;
  std::u16string text_;
};

}  // namespace

ScopedHandle openProcess(std::uint32_t access, bool inherit, std::uint32_t processId) {
  HANDLE handle = ::OpenProcess(access, inherit ? TRUE : FALSE, processId);
  if (handle == nullptr) throwLastIoError();
  return ScopedHandle(handle);
}

void terminateProcess(HANDLE process, std::uint32_t exitCode) {
  if (!::TerminateProcess(process, exitCode)) throwLastIoError();
}

// A process that itself ended with code 259 cannot be told from a running one by this value.
std::uint32_t exitCode(HANDLE process) {
  DWORD code = 0;
  if (!::GetExitCodeProcess(process, &code)) throwLastIoError();
  return code;
}

// Tests the same pointer as `processImagePath`, so the rights asked for match the function that
// will be used.
std::uint32_t imagePathAccess() {
  return queryFullProcessImageName() ? PROCESS_QUERY_LIMITED_INFORMATION
                                     : PROCESS_QUERY_INFORMATION | PROCESS_VM_READ;
}

std::u16string processImagePath(HANDLE process) {
  std::u16string path(MAX_PATH, u'\0');
  for (;;) {
    // Set anew in each round: the capacity goes in and the length comes out through the same
    // variable.
    auto size = static_cast<DWORD>(path.size());
    bool done = false;
    if (QueryFullProcessImageNameFunction* query = queryFullProcessImageName()) {
      if (!query(process, 0, wideMutable(path), &size)) {
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) throwLastIoError();
      } else {
        done = true;
      }
    } else {
      size = psapi::getModuleFileNameEx(process, nullptr, wideMutable(path), size);
      if (size == 0) throwLastIoError();
      // GetModuleFileNameExW may cut a long path instead of failing, so a length close to the
      // capacity counts as cut. With room for 260 characters, 258 is accepted, while 259 leads to
      // another round with 520.
      done = size < path.size() - 1;
    }
    if (done) {
      path.resize(size);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

HANDLE currentProcess() { return ::GetCurrentProcess(); }
std::uint32_t currentProcessId() { return ::GetCurrentProcessId(); }

std::vector<std::uint32_t> enumerateProcesses() {
  std::vector<DWORD> ids(kFirstProcessRoom);
  for (;;) {
    DWORD bytes = 0;
    if (!psapi::enumProcesses(ids.data(), static_cast<DWORD>(ids.size()) * sizeof(DWORD), &bytes)) {
      throwLastIoError();
    }
    std::size_t count = bytes / sizeof(DWORD);
    // EnumProcesses does not say when the ids did not all fit; a full buffer is the only sign.
    // With room for 100, a count of 99 is complete, and 100 leads to a second call with room for
    // 200.
    if (count < ids.size()) {
      return std::vector<std::uint32_t>(ids.begin(),
                                        ids.begin() + static_cast<std::ptrdiff_t>(count));
    }
    ids.assign(ids.size() * 2, 0);
  }
}

std::u16string moduleFileName(std::optional<HMODULE> module) {
  std::u16string buffer(kFirstModuleNameRoom, u'\0');
  for (;;) {
    DWORD length = ::GetModuleFileNameW(module.value_or(nullptr), wideMutable(buffer),
                                        static_cast<DWORD>(buffer.size()));
    if (length == 0) throwLastIoError();
    // A cut name returns the full buffer size, while a complete one is shorter because its
    // terminator needs room: 29 characters fit into 30, and a longer name leads to a round with
    // 60.
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.assign(buffer.size() * 2, u'\0');
  }
}

std::optional<ProcessHandles> launchProcess(const std::optional<std::u16string>& applicationName,
                                            const std::u16string& commandLine,
                                            const void* environment,
                                            const std::optional<std::u16string>& currentDirectory,
                                            bool inheritHandles, bool wantHandles, HANDLE token) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(STARTUPINFOW);
  PROCESS_INFORMATION information{};
  // CreateProcessW may write into the command line, so it gets a copy of its own; the copies must
  // outlive the call.
  WritableText line(commandLine);
  WritableText application(applicationName);
  WritableText directory(currentDirectory);
  auto block = const_cast<void*>(environment);
  BOOL started = FALSE;
  if (token == nullptr) {
    started = ::CreateProcessW(application.get(), line.get(), nullptr, nullptr,
                               inheritHandles ? TRUE : FALSE, CREATE_UNICODE_ENVIRONMENT, block,
                               directory.get(), &startup, &information);
  } else {
    // CreateProcessWithTokenW has no parameter for handle inheritance, so `inheritHandles` has no
    // effect on this path.
    CreateProcessWithTokenFunction* function = createProcessWithToken();
    if (function == nullptr) {
      ::SetLastError(ERROR_NOT_SUPPORTED);
    } else {
      started =
          function(token, LOGON_WITH_PROFILE, application.get(), line.get(),
                   CREATE_UNICODE_ENVIRONMENT, block, directory.get(), &startup, &information);
    }
  }
  if (!started) throwLastIoError();
  // Wrapped before `wantHandles` is tested, so that both handles are also closed when the caller
  // does not want them.
  ProcessHandles handles{ScopedHandle(information.hProcess), ScopedHandle(information.hThread)};
  if (!wantHandles) return std::nullopt;
  return handles;
}

}  // namespace quil::win
