// The installer's process exit codes; 3010 to 3019 is the success range.
#pragma once

#include <cstdint>

namespace quil {

enum class ExitCode : std::uint32_t {
  kSuccess = 3010,
  kNoLicenceAcceptance = 3020,
  kReinstallDeclined = 3021,
  kInstallationFailed = 3030,
  kUnexpectedError = 3040,
  kAlreadyRunning = 3050,
  kRelaunchFailed = 3051,
};

// Another installer's exit code counts as success from 3010 through 3019.
constexpr bool isSuccessCode(std::uint32_t code) { return code >= 3010 && code <= 3019; }

constexpr std::uint32_t toProcessExitCode(ExitCode code) {
  return static_cast<std::uint32_t>(code);
}

}  // namespace quil
