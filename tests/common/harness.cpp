/*
 * Starts programs through CreateProcessW, either waiting for the exit code or leaving them running
 * under an owning object, and prepares installer copies with a replaced resource. Both ways of
 * starting close the thread handle at once and keep the process handle for waiting, reading the
 * exit code and terminating. A program that outlives its wait in runProcess, or its StartedProcess
 * object, is terminated, so that a hanging one does not disturb later tests. Failures come back as
 * an empty optional or false, not as exceptions.
 */
#include "common/harness.h"

#include <windows.h>

#include <vector>

namespace quil::test {

std::optional<std::uint32_t> runProcess(const std::wstring& commandLine, std::uint32_t timeoutMs,
                                        const StartOptions& options) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  bool redirected = options.output != nullptr || options.error != nullptr;
  if (redirected) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = options.output;
    startup.hStdError = options.error;
  }
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into its command line argument, so it gets a private,
  // zero-terminated, writable copy.
  std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
  line.push_back(L'\0');
  // Handle inheritance is switched on only for a redirected start, and the handles in `options`
  // must themselves be inheritable for the child to use them.
  if (!::CreateProcessW(
          nullptr, line.data(), nullptr, nullptr, redirected, CREATE_UNICODE_ENVIRONMENT, nullptr,
          options.directory.empty() ? nullptr : options.directory.c_str(), &startup, &process)) {
    return std::nullopt;
  }
  ::CloseHandle(process.hThread);
  // Stays empty on a timeout, so the exit code 1 given to a terminated program is never reported
  // as its own.
  std::optional<std::uint32_t> result;
  if (::WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0) {
    DWORD code = 0;
    if (::GetExitCodeProcess(process.hProcess, &code)) result = code;
  } else {
    ::TerminateProcess(process.hProcess, 1);
  }
  ::CloseHandle(process.hProcess);
  return result;
}

std::optional<std::uint32_t> runProcess(const std::wstring& commandLine, std::uint32_t timeoutMs,
                                        const std::wstring& directory) {
  StartOptions options;
  options.directory = directory;
  return runProcess(commandLine, timeoutMs, options);
}

StartedProcess::StartedProcess(const std::wstring& commandLine) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
  line.push_back(L'\0');
  started_ = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &startup, &process);
  // After a failed start the handle stays null and the id 0, and the other methods test started_
  // before they use the handle.
  if (!started_) return;
  ::CloseHandle(process.hThread);
  process_ = process.hProcess;
  id_ = process.dwProcessId;
}

StartedProcess::~StartedProcess() {
  if (!started_) return;
  // A wait of zero milliseconds only asks whether the process is still running; one that has ended
  // is left alone.
  if (::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) ::TerminateProcess(process_, 1);
  ::CloseHandle(process_);
}

// Running out of time leaves the program running, unlike in runProcess, so this can be called
// again; a timeout of 0 just polls.
std::optional<std::uint32_t> StartedProcess::exitCode(std::uint32_t timeoutMs) const {
  if (!started_ || ::WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  if (!::GetExitCodeProcess(process_, &code)) return std::nullopt;
  return code;
}

bool copyWithResource(const std::wstring& source, const std::wstring& destination, int id,
                      const std::string& bytes, std::uint32_t* error) {
  // Reads the error immediately after the failed call, before another Windows call can replace it.
  auto fail = [&] {
    if (error) *error = ::GetLastError();
    return false;
  };
  if (!::CopyFileW(source.c_str(), destination.c_str(), FALSE)) return fail();
  HANDLE update = ::BeginUpdateResourceW(destination.c_str(), FALSE);
  if (update == nullptr) return fail();
  std::vector<char> data(bytes.begin(), bytes.end());
  if (!::UpdateResourceW(update, RT_RCDATA, MAKEINTRESOURCEW(id),
                         MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                         data.empty() ? nullptr : data.data(), static_cast<DWORD>(data.size()))) {
    // The error is saved before the update is discarded, because EndUpdateResourceW may set a
    // different one.
    std::uint32_t code = ::GetLastError();
    ::EndUpdateResourceW(update, TRUE);
    if (error) *error = code;
    return false;
  }
  // The queued change is written to the file only here, so this call can fail although the update
  // itself was accepted.
  if (!::EndUpdateResourceW(update, FALSE)) return fail();
  return true;
}

std::wstring environmentPath(const wchar_t* name) {
  wchar_t buffer[1024];
  DWORD length = ::GetEnvironmentVariableW(name, buffer, 1024);
  // The returned length is 0 for an unset variable and at least 1024 when the value does not fit;
  // both give an empty path.
  std::wstring path(buffer, length < 1024 ? length : 0);
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

}  // namespace quil::test
