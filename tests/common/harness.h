// Windows-side helpers of the end-to-end tests: start a program and read its full 32-bit exit
// code, and copy the installer with one of its resources replaced.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quil::test {

// Where a started program writes and works: its standard output and standard error (handles
// it inherits; none: not redirected) and its current folder (empty: the test's).
struct StartOptions {
  void* output = nullptr;
  void* error = nullptr;
  std::wstring directory;
};

// Starts the command line (CreateProcessW) as `options` say, waits up to `timeoutMs` and returns
// the exit code; none when the program could not be started or did not end in time (it is then
// terminated).
std::optional<std::uint32_t> runProcess(const std::wstring& commandLine, std::uint32_t timeoutMs,
                                        const StartOptions& options);
// The same in `directory` (this process's current directory when empty).
std::optional<std::uint32_t> runProcess(const std::wstring& commandLine, std::uint32_t timeoutMs,
                                        const std::wstring& directory = L"");

// Copies `source` to `destination` and replaces its RT_RCDATA resource `id` (language neutral)
// with `bytes`. Returns false with the Windows error in `error` on failure.
bool copyWithResource(const std::wstring& source, const std::wstring& destination, int id,
                      const std::string& bytes, std::uint32_t* error = nullptr);

// A program started without waiting for it; terminated at destruction when it still runs.
class StartedProcess {
 public:
  explicit StartedProcess(const std::wstring& commandLine);
  ~StartedProcess();
  StartedProcess(const StartedProcess&) = delete;
  StartedProcess& operator=(const StartedProcess&) = delete;

  bool started() const { return started_; }
  std::uint32_t id() const { return id_; }
  void* handle() const { return process_; }
  // The exit code once the program has ended within `timeoutMs`; none otherwise.
  std::optional<std::uint32_t> exitCode(std::uint32_t timeoutMs) const;

 private:
  void* process_ = nullptr;
  std::uint32_t id_ = 0;
  bool started_ = false;
};

// Windows path of an environment variable set by the test runner (QUIL_OUT_WIN, QUIL_TEST_BIN).
std::wstring environmentPath(const wchar_t* name);

}  // namespace quil::test
