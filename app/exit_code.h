// The installer's process exit codes; 3010 to 3019 is the success range.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/message_codes.h"

namespace quil::app {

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

// What an exit code means, as the message code of the run's last log record (after "{%]rE0" and
// the code). A code the installer never sets itself is one that a relaunched copy ended with.
constexpr std::u16string_view exitCodeMeaning(std::uint32_t code) {
  struct Meaning {
    std::uint32_t first, last;
    std::u16string_view text;
  };
  constexpr Meaning kMeanings[] = {
      {3010, 3010, msg::exitCodeSuccess},
      {3011, 3019, msg::exitCodeRelaunchedSuccess},
      {3020, 3020, msg::exitCodeNoLicenceAcceptance},
      {3021, 3021, msg::exitCodeNoReinstall},
      {3030, 3030, msg::exitCodeInstallationFailed},
      {3040, 3040, msg::exitCodeUnexpectedError},
      {3050, 3050, msg::exitCodeAnotherInstallerRuns},
      {3051, 3051, msg::exitCodeRelaunchFailed},
  };
  for (const Meaning& meaning : kMeanings) {
    if (code >= meaning.first && code <= meaning.last) return meaning.text;
  }
  return msg::exitCodeOfRelaunchedCopy;
}

}  // namespace quil::app
