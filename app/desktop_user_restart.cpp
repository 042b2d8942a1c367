#include "app/desktop_user_restart.h"

#include <windows.h>

#include <string>

#include "app/command_lines.h"
#include "app/exit_code.h"
#include "footprint/desktop_user.h"
#include "support/decimal_text.h"
#include "support/errors.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "win/accounts.h"
#include "win/file_path.h"
#include "win/processes.h"
#include "win/synchronisation.h"

namespace quil::app {
namespace {

constexpr std::u16string_view kTag = msg::userTag;

void info(std::u16string_view message) { log(message, kLogInfo, kTag); }

// Takes the lowest four bits each round and puts their digit in front: 3010 gives "2", "c2", then
// "bc2". The loop tests at its end, so 0 gives "0" and not an empty text.
std::u16string lowerHexText(std::uint32_t value) {
  constexpr char16_t kDigits[] = u"0123456789abcdef";
  std::u16string text;
  do {
    text.insert(text.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  return text;
}

std::uint32_t runAsDesktopUser(HANDLE shellToken, const SwitchMap& switches,
                               std::u16string_view environmentName,
                               const PreApprovalWriter& addPreApproval) {
  win::ScopedHandle primary =
      win::duplicateToken(shellToken, TOKEN_ALL_ACCESS, SecurityImpersonation, TokenPrimary);
  const std::u16string program = win::moduleFileName();
  const std::u16string commandLine = relaunchCommandLine(program, switches);
  info(msg::restartingProgram + program + msg::restartingWithCommandLine + commandLine);
  std::optional<win::ProcessHandles> copy = win::launchProcess(
      program, commandLine, nullptr, win::FilePath().fullPath(), false, true, primary.get());
  info(msg::waitingForRestartedCopy);
  win::waitOne(copy->process.get(), win::kWaitForever);
  const std::uint32_t code = win::exitCode(copy->process.get());
  info(msg::restartedCopyEnded + decimalText(code) + msg::restartedCopyExitCodeHex +
       lowerHexText(code) + msg::restartedCopyExitCodeEnd);
  if (isSuccessCode(code) && addPreApproval) addPreApproval(environmentName);
  return code;
}

}  // namespace

RestartOutcome restartWithToken(HANDLE desktopToken, const SwitchMap& switches,
                                std::u16string_view environmentName,
                                const PreApprovalWriter& addPreApproval) {
  try {
    return RestartOutcome{
        RestartOutcome::Kind::kFinished,
        runAsDesktopUser(desktopToken, switches, environmentName, addPreApproval)};
  } catch (const IoError& error) {
    log(error, msg::restartAsDesktopUserFailed, kLogInfo, kTag);
    return RestartOutcome{RestartOutcome::Kind::kFailed,
                          toProcessExitCode(ExitCode::kRelaunchFailed)};
  }
}

RestartOutcome restartAsDesktopUser(const SwitchMap& switches, const RunMode& mode,
                                    std::u16string_view environmentName,
                                    const PreApprovalWriter& addPreApproval) {
  if (mode.restarted) {
    info(msg::restartedCopyDoesNotRestart);
    return RestartOutcome{};
  }
  win::ScopedHandle desktopToken = footprint::findDesktopUserToken();
  if (!desktopToken) return RestartOutcome{};
  return restartWithToken(desktopToken.get(), switches, environmentName, addPreApproval);
}

}  // namespace quil::app
