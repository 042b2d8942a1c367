// The installer's process exit codes; 3010 to 3019 is the success range.
#pragma once

#include <cstdint>
#include <string_view>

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

// What an exit code means, as the message code of the run's last log record (after "{%]rE0" and
// the code). A code the installer never sets itself is one that a relaunched copy ended with.
constexpr std::u16string_view exitCodeMeaning(std::uint32_t code) {
  struct Meaning {
    std::uint32_t first, last;
    std::u16string_view text;
  };
  constexpr Meaning kMeanings[] = {
      {3010, 3010, u"{%]rE1"}, {3011, 3019, u"{%]rE2"}, {3020, 3020, u"{%]rE3"},
      {3021, 3021, u"{%]rE4"}, {3030, 3030, u"{%]rE5"}, {3040, 3040, u"{%]rE6"},
      {3050, 3050, u"{%]rE7"}, {3051, 3051, u"{%]rE8"},
  };
  for (const Meaning& meaning : kMeanings) {
    if (code >= meaning.first && code <= meaning.last) return meaning.text;
  }
  return u"{%]rE9";
}

}  // namespace quil
