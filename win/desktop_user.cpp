#include "win/desktop_user.h"

#include <windows.h>

#include <string>

#include "support/decimal_text.h"
#include "support/errors.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "win/accounts.h"
#include "win/processes.h"
#include "win/window_messages.h"

namespace quil::win {
namespace {

constexpr std::u16string_view kTag = msg::userTag;
constexpr std::uint32_t kShellTokenAccess = TOKEN_ASSIGN_PRIMARY | TOKEN_DUPLICATE | TOKEN_QUERY;

void info(std::u16string_view message) { log(message, kLogInfo, kTag); }

ScopedHandle desktopUserToken() {
  ScopedHandle own = openProcessToken(currentProcess(), TOKEN_QUERY);
  const bool elevated = tokenIsElevated(own.get());
  const std::uint32_t type = tokenElevationType(own.get());
  info(msg::installerTokenElevated + std::u16string(elevated ? u"true" : u"false") +
       msg::elevationType + decimalText(type));
  if (!elevated || type != TokenElevationTypeFull) {
    info(msg::noFullAdministratorRights);
    return ScopedHandle();
  }
  info(msg::lookingForDesktopUserToken);
  HWND shell = findWindow(u"Progman", std::nullopt);
  ScopedHandle shellProcess =
      openProcess(PROCESS_QUERY_INFORMATION, false, windowProcess(shell).processId);
  ScopedHandle shellToken = openProcessToken(shellProcess.get(), kShellTokenAccess);
  const AccountName ownAccount = accountOfSid(tokenUserSid(own.get()));
  const AccountName desktopAccount = accountOfSid(tokenUserSid(shellToken.get()));
  // Only the account names are compared: the same name in another domain counts as the same
  // user.
  if (ownAccount.name == desktopAccount.name) {
    info(msg::alreadyDesktopUser + ownAccount.name + msg::alreadyDesktopUserNoRestart);
    return ScopedHandle();
  }
  info(msg::installerRunsAs + ownAccount.name + msg::desktopBelongsTo + desktopAccount.name +
       msg::restartingAsDesktopUser);
  return shellToken;
}

}  // namespace

ScopedHandle findDesktopUserToken() {
  try {
    return desktopUserToken();
  } catch (const IoError& error) {
    log(error, msg::desktopUserTokenNotFound, kLogInfo, kTag);
    return ScopedHandle();
  }
}

}  // namespace quil::win
