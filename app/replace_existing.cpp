#include "app/replace_existing.h"

#include <windows.h>

#include <optional>
#include <vector>

#include "app/exit_code.h"
#include "app/generated_files.h"
#include "app/remove_installation.h"
#include "licence/eula_decision.h"
#include "resources/install_layout.h"
#include "resources/previous_installation.h"
#include "resources/settings/localized_message.h"
#include "resources/settings/product_names.h"
#include "support/attribute_values.h"
#include "support/errors.h"
#include "support/log_target.h"
#include "support/message_codes.h"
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
    XmlElementPtr record = win::readProductRecord(environmentName, userContext.root);
    if (!record) log(msg::noProductRecordRead, kLogInfo, kTag);
    return record;
  } catch (const IoError& error) {
    log(error, msg::noProductRecordRead, kLogInfo, kTag);
  } catch (const FormatError& error) {
    log(error, msg::productRecordMalformed, kLogInfo, kTag);
  }
  return nullptr;
}

// The installation the record names, when it is one of this product: any program of the user
// can write the record, and a moved profile leaves it stale. Otherwise the run's installation
// directory's, as without a record.
std::optional<resources::PreviousInstallation> previousInstallation(
    const XmlElementPtr& record, const resources::InstallationPlaces& places,
    const std::vector<std::u16string>& moduleNames,
    const resources::ProtectedFolders& protectedFolders) {
  std::u16string recorded = record ? record->getAttribute(u"InstallDir", u"") : u"";
  if (!recorded.empty()) {
    if (std::optional<resources::PreviousInstallation> installation =
            resources::recordedInstallation(win::FilePath(recorded), places, moduleNames,
                                            protectedFolders)) {
      return installation;
    }
    log(msg::recordedFolderIsNoInstallation + inQuotes(recorded), kLogWarning, kTag);
  }
  return resources::defaultInstallation(places, protectedFolders);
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
  auto lookUpProtectedMode = [&]() -> std::optional<win::FilePath> {
    if (!protectedModeLookedUp) {
      protectedMode = resources::protectedModeDirectory(userContext);
      protectedModeLookedUp = true;
    }
    return protectedMode;
  };
  resources::ProtectedFolders protectedFolders = resources::ProtectedFolders::ofUser(userContext);
  const resources::InstallationPlaces places{
      .defaultDirectory = run.installDir,
      .ownDirectory = resources::installDirectory(false, userContext, settings.environmentName),
      .protectedModeDirectory = lookUpProtectedMode};
  const std::vector<std::u16string> moduleNames = resources::payloadModuleNames(payloadNames);
  std::optional<resources::PreviousInstallation> previous =
      previousInstallation(record, places, moduleNames, protectedFolders);
  std::optional<win::FilePath> previousDirectory;
  if (previous) previousDirectory = previous->directory;
  bool broadcaster = booleanAttribute(record, u"Broadcaster", false);
  log(msg::previousInstallDirIs +
          (previousDirectory ? inQuotes(previousDirectory->toString()) : u"unknown"),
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
  // This product's names, which alone go from a folder that is not the product's own: those of
  // the settings and the payload, and the generated files.
  std::vector<std::u16string> productFileNames;
  if (previous && !previous->exclusive) {
    productFileNames = launcherNames;
    productFileNames.insert(productFileNames.end(), payloadNames.begin(), payloadNames.end());
    productFileNames.emplace_back(kLicenceFileName);
    if (!settings.environmentName.empty()) productFileNames.emplace_back(kGroupFileName);
  }
  // The launcher an earlier version recorded goes only from the product's own folder: the
  // record is no proof that any other file is this product's.
  if (record && previous && previous->exclusive) {
    std::u16string recordedLauncher = record->getAttribute(u"LauncherExe", u"");
    if (!recordedLauncher.empty()) launcherNames.push_back(recordedLauncher);
  }
  resources::DeferredDeletions deferred = removeInstallation(InstallationToRemove{
      .previous = previous,
      .environmentName = settings.environmentName,
      .shortcutNames = settings.shortcutNames,
      .earlierShortcutNames = settings.earlierShortcutNames,
      .extraFiles = settings.extraFiles,
      .launcherNames = launcherNames,
      .moduleNames = moduleNames,
      .productFileNames = productFileNames,
      .userContext = userContext,
      .protectedFolders = std::move(protectedFolders),
  });
  return ReplaceOutcome{.licence = std::move(decision), .deferred = std::move(deferred)};
}

}  // namespace quil
