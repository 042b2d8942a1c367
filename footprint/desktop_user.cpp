#include "footprint/desktop_user.h"

#include <windows.h>

#include <string>

#include "support/decimal_text.h"
#include "support/errors.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "win/accounts.h"
#include "win/processes.h"
#include "win/window_messages.h"

namespace quil::footprint {
namespace {

constexpr std::u16string_view kTag = msg::userTag;
constexpr std::uint32_t kShellTokenAccess = TOKEN_ASSIGN_PRIMARY | TOKEN_DUPLICATE | TOKEN_QUERY;

void info(std::u16string_view message) { log(message, kLogInfo, kTag); }

win::ScopedHandle desktopUserToken() {
  win::ScopedHandle own = win::openProcessToken(win::currentProcess(), TOKEN_QUERY);
  const bool elevated = win::tokenIsElevated(own.get());
  const std::uint32_t type = win::tokenElevationType(own.get());
  info(msg::installerTokenElevated + std::u16string(elevated ? u"true" : u"false") +
       msg::elevationType + decimalText(type));
  if (!elevated || type != TokenElevationTypeFull) {
    info(msg::noFullAdministratorRights);
    return win::ScopedHandle();
  }
  info(msg::lookingForDesktopUserToken);
  HWND shell = win::findWindow(u"Progman", std::nullopt);
  win::ScopedHandle shellProcess =
      win::openProcess(PROCESS_QUERY_INFORMATION, false, win::windowProcess(shell).processId);
  win::ScopedHandle shellToken = win::openProcessToken(shellProcess.get(), kShellTokenAccess);
  const win::AccountName ownAccount = win::accountOfSid(win::tokenUserSid(own.get()));
  const win::AccountName desktopAccount = win::accountOfSid(win::tokenUserSid(shellToken.get()));
  // Only the account names are compared: the same name in another domain counts as the same
  // user.
  if (ownAccount.name == desktopAccount.name) {
    info(msg::alreadyDesktopUser + ownAccount.name + msg::alreadyDesktopUserNoRestart);
    return win::ScopedHandle();
  }
  info(msg::installerRunsAs + ownAccount.name + msg::desktopBelongsTo + desktopAccount.name +
       msg::restartingAsDesktopUser);
  return shellToken;
}

}  // namespace

win::ScopedHandle findDesktopUserToken() {
  try {
    return desktopUserToken();
  } catch (const IoError& error) {
    log(error, msg::desktopUserTokenNotFound, kLogInfo, kTag);
    return win::ScopedHandle();
  }
}

}  // namespace quil::footprint
