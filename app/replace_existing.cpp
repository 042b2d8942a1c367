#include "app/replace_existing.h"

#include <windows.h>

#include <optional>
#include <vector>

#include "app/exit_code.h"
#include "app/generated_files.h"
#include "app/remove_installation.h"
#include "licence/eula_decision.h"
#include "resources/install_layout.h"
#include "resources/settings/localized_message.h"
#include "resources/settings/product_names.h"
#include "support/attribute_values.h"
#include "support/errors.h"
#include "support/log_target.h"
#include "ui/eula_dialog.h"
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

// The folder a record names, when it is an installation of this product: any program of the
// user can write the record, and a moved profile leaves it stale. Otherwise the run's
// installation directory, as without a record.
std::optional<win::FilePath> recordedDirectory(const std::u16string& recorded,
                                               const std::optional<win::FilePath>& installDir,
                                               const std::vector<std::u16string>& launcherNames,
                                               const resources::ProtectedFolders& protectedFolders,
                                               const std::optional<win::FilePath>& protectedMode) {
  win::FilePath folder(recorded);
  if (folder == installDir ||
      resources::isInstallationFolder(folder, launcherNames, protectedFolders, protectedMode)) {
    return folder;
  }
  log(u"{%]f8A" + inQuotes(recorded), kLogWarning, kTag);
  return installDir;
}

}  // namespace

ReplaceOutcome replaceExisting(const RunState& run,
                               std::optional<licence::EulaDecision> earlyDecision,
                               const std::vector<std::u16string>& payloadNames) {
  const resources::SettingsResource& settings = *run.settings;
  const win::UserContext& userContext = run.userContext;
  XmlElementPtr record = readRecord(settings.environmentName, userContext);
  std::vector<std::u16string> launcherNames{settings.launcherName,
                                            environmentLauncherName(settings.environmentName)};
  // The protected-mode folder is a known folder, whose look-up loads the COM library under Wine;
  // Windows names it only while it exists, so only a folder that exists can be it.
  std::optional<win::FilePath> protectedMode;
  bool protectedModeLookedUp = false;
  auto lookUpProtectedMode = [&]() -> const std::optional<win::FilePath>& {
    if (!protectedModeLookedUp) {
      protectedMode = resources::protectedModeDirectory(userContext);
      protectedModeLookedUp = true;
    }
    return protectedMode;
  };
  resources::ProtectedFolders protectedFolders = resources::ProtectedFolders::ofUser(userContext);
  std::optional<win::FilePath> previousDirectory = run.installDir;
  if (record) {
    std::u16string launcher = record->getAttribute(u"LauncherExe", u"");
    if (!launcher.empty()) launcherNames.push_back(launcher);
    std::u16string recorded = record->getAttribute(u"InstallDir", u"");
    if (!recorded.empty()) {
      previousDirectory = recordedDirectory(recorded, run.installDir, launcherNames,
                                            protectedFolders, lookUpProtectedMode());
    }
  }
  bool broadcaster = booleanAttribute(record, u"Broadcaster", false);
  log(u"{%]flR" + (previousDirectory ? inQuotes(previousDirectory->toString()) : u"unknown"),
      kLogInfo, kTag);

  if (!run.uninstalling()) {
    bool installed =
        previousDirectory && win::FilePath(*previousDirectory, kMarkerFileName).exists();
    if (installed || broadcaster) {
      int answer = run.ask(LocalizedMessage(u"Reinstall", {settings.environmentName}),
                           MB_YESNOCANCEL, IDYES);
      if (answer != IDYES) return ReplaceOutcome{.exitCode = ExitCode::kReinstallDeclined};
    }
  }
  std::optional<licence::EulaDecision> decision = std::move(earlyDecision);
  if (!decision) {
    decision = licence::confirmByDialog(settings.eulaDialog, ui::runEulaDialog);
    if (!decision) return ReplaceOutcome{.exitCode = ExitCode::kNoLicenceAcceptance};
  }
  std::vector<win::FilePath> clientFolders;
  if (previousDirectory) clientFolders.push_back(*previousDirectory);
  if (run.installDir) clientFolders.push_back(*run.installDir);
  win::stopClient(settings.environmentName, clientFolders);
  std::vector<std::u16string> productFileNames = launcherNames;
  productFileNames.insert(productFileNames.end(), payloadNames.begin(), payloadNames.end());
  productFileNames.emplace_back(kLicenceFileName);
  if (previousDirectory && previousDirectory->isDirectory()) lookUpProtectedMode();
  resources::DeferredDeletions deferred = removeInstallation(InstallationToRemove{
      .directory = previousDirectory,
      .protectedModeDirectory = protectedMode,
      .environmentName = settings.environmentName,
      .shortcutNames = settings.shortcutNames,
      .extraFiles = settings.extraFiles,
      .launcherNames = launcherNames,
      .productFileNames = productFileNames,
      .userContext = userContext,
      .protectedFolders = std::move(protectedFolders),
  });
  return ReplaceOutcome{.licence = std::move(decision), .deferred = std::move(deferred)};
}

}  // namespace quil
