#include "app/replace_existing.h"

#include <windows.h>

#include <optional>

#include "app/exit_code.h"
#include "app/remove_installation.h"
#include "support/errors.h"
#include "support/localized_message.h"
#include "support/log_target.h"
#include "ui/show_message.h"
#include "win/file_path.h"

namespace quil {
namespace {

constexpr std::u16string_view kTag = u"prep";
constexpr std::u16string_view kMarkerFileName = u"setup.xml";

}  // namespace

std::uint32_t replaceExisting(const resources::SettingsResource& settings,
                              const win::UserContext& userContext, bool needsLicenceDialog,
                              bool uninstalling) {
  std::optional<win::FilePath> previousDirectory = settings.installDir;
  bool broadcaster = false;
  // PRODUCT-RECORD
  log(u"{%]flR" + (previousDirectory ? previousDirectory->toString() : u"null"), kLogInfo, kTag);

  if (!uninstalling) {
    bool installed = previousDirectory && win::FilePath(*previousDirectory, kMarkerFileName).exists();
    if (installed || broadcaster) {
      int answer = ui::showMessage(LocalizedMessage(u"Reinstall", {settings.environmentName}),
                                   settings, MB_YESNOCANCEL, IDYES);
      if (answer != IDYES) return toProcessExitCode(ExitCode::kReinstallDeclined);
    }
  }
  if (needsLicenceDialog) {
    // LICENCE-DIALOG
  }
  // STOP-CLIENT
  removeInstallation(previousDirectory, settings.environmentName, settings.shortcutNames,
                     settings.extraFiles, userContext);
  return 0;
}

}  // namespace quil
