#include "app/replace_existing.h"

#include <windows.h>

#include <optional>
#include <vector>

#include "app/exit_code.h"
#include "app/remove_installation.h"
#include "licence/eula_decision.h"
#include "resources/settings/localized_message.h"
#include "support/attribute_values.h"
#include "support/errors.h"
#include "support/log_target.h"
#include "ui/eula_dialog.h"
#include "ui/show_message.h"
#include "win/client_processes.h"
#include "win/file_path.h"
#include "win/product_record.h"

namespace quil {
namespace {

constexpr std::u16string_view kTag = u"prep";
constexpr std::u16string_view kMarkerFileName = u"setup.xml";

// The record of the installation that exists; null when there is none or it cannot be read.
XmlElementPtr readRecord(std::u16string_view environmentName, const win::UserContext& userContext) {
  try {
    return win::readProductRecord(environmentName, userContext.root);
  } catch (const IoError& error) {
    log(error, u"{%]flP", kLogInfo, kTag);
  } catch (const FormatError& error) {
    log(error, u"{%]flQ", kLogInfo, kTag);
  }
  return nullptr;
}

}  // namespace

std::uint32_t replaceExisting(const resources::SettingsResource& settings,
                              const win::UserContext& userContext, bool needsLicenceDialog,
                              bool uninstalling) {
  XmlElementPtr record = readRecord(settings.environmentName, userContext);
  std::optional<win::FilePath> previousDirectory = settings.installDir;
  if (record) {
    std::u16string recorded = record->getAttribute(u"InstallDir", u"");
    if (!recorded.empty()) previousDirectory = win::FilePath(recorded);
  }
  bool broadcaster = booleanAttribute(record, u"Broadcaster", false);
  log(u"{%]flR" + (previousDirectory ? inQuotes(previousDirectory->toString()) : u"unknown"),
      kLogInfo, kTag);

  if (!uninstalling) {
    bool installed =
        previousDirectory && win::FilePath(*previousDirectory, kMarkerFileName).exists();
    if (installed || broadcaster) {
      int answer = ui::showMessage(LocalizedMessage(u"Reinstall", {settings.environmentName}),
                                   settings, MB_YESNOCANCEL, IDYES);
      if (answer != IDYES) return toProcessExitCode(ExitCode::kReinstallDeclined);
    }
  }
  if (needsLicenceDialog && !licence::confirmByDialog(settings.eulaDialog, ui::runEulaDialog))
    return toProcessExitCode(ExitCode::kNoLicenceAcceptance);
  std::vector<win::FilePath> clientFolders;
  if (previousDirectory) clientFolders.push_back(*previousDirectory);
  if (settings.installDir) clientFolders.push_back(*settings.installDir);
  win::stopClient(settings.environmentName, clientFolders);
  removeInstallation(previousDirectory, settings.environmentName, settings.shortcutNames,
                     settings.extraFiles, userContext);
  return 0;
}

}  // namespace quil
