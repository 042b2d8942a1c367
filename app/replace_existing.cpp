#include "app/replace_existing.h"

#include <windows.h>

#include <optional>
#include <vector>

#include "app/exit_code.h"
#include "app/generated_files.h"
#include "app/remove_installation.h"
#include "footprint/client_processes.h"
#include "footprint/product_record.h"
#include "licence/eula_decision.h"
#include "payload/settings/localized_message.h"
#include "payload/settings/product_names.h"
#include "removal/install_layout.h"
#include "removal/previous_installation.h"
#include "support/attribute_values.h"
#include "support/errors.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "ui/eula_dialog.h"
#include "win/file_path.h"

namespace quil::app {
namespace {

constexpr std::u16string_view kTag = u"prep";
constexpr std::u16string_view kMarkerFileName = u"setup.xml";

// The record of the installation that exists; null when there is none or it cannot be read.
XmlElementPtr readRecord(std::u16string_view environmentName,
                         const footprint::UserContext& userContext) {
  try {
    XmlElementPtr record = footprint::readProductRecord(environmentName, userContext.root);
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
std::optional<removal::PreviousInstallation> previousInstallation(
    const XmlElementPtr& record, const removal::InstallationPlaces& places,
    const std::vector<std::u16string>& moduleNames,
    const removal::ProtectedFolders& protectedFolders) {
  std::u16string recorded = record ? record->getAttribute(u"InstallDir", u"") : u"";
  if (!recorded.empty()) {
    if (std::optional<removal::PreviousInstallation> installation = removal::recordedInstallation(
            win::FilePath(recorded), places, moduleNames, protectedFolders)) {
      return installation;
    }
    log(msg::recordedFolderIsNoInstallation + inQuotes(recorded), kLogWarning, kTag);
  }
  return removal::defaultInstallation(places, protectedFolders);
}

}  // namespace

ReplaceOutcome replaceExisting(const RunState& run,
                               std::optional<licence::EulaDecision> earlyDecision,
                               const std::vector<std::u16string>& payloadNames) {
  const payload::settings::SettingsResource& settings = *run.settings;
  const footprint::UserContext& userContext = run.userContext;
  XmlElementPtr record = readRecord(settings.environmentName, userContext);
  std::vector<std::u16string> launcherNames{
      settings.launcherName, payload::settings::environmentLauncherName(settings.environmentName)};
  // The protected-mode folder is a known folder, whose look-up loads the COM library under Wine;
  // Windows names it only while it exists, so only a folder that exists can be it.
  std::optional<win::FilePath> protectedMode;
  bool protectedModeLookedUp = false;
  auto lookUpProtectedMode = [&]() -> std::optional<win::FilePath> {
    if (!protectedModeLookedUp) {
      protectedMode = removal::protectedModeDirectory(userContext);
      protectedModeLookedUp = true;
    }
    return protectedMode;
  };
  removal::ProtectedFolders protectedFolders = removal::ProtectedFolders::ofUser(userContext);
  const removal::InstallationPlaces places{
      .defaultDirectory = run.installDir,
      .ownDirectory = removal::installDirectory(false, userContext, settings.environmentName),
      .protectedModeDirectory = lookUpProtectedMode};
  const std::vector<std::u16string> moduleNames = removal::payloadModuleNames(payloadNames);
  std::optional<removal::PreviousInstallation> previous =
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
      int answer =
          run.ask(payload::settings::LocalizedMessage(u"Reinstall", {settings.environmentName}),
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
  footprint::stopClient(settings.environmentName, clientFolders);
  // This product's names, which alone go from a folder that is not the product's own: those of
  // the settings and the payload, and the generated files.
  std::vector<std::u16string> productFileNames;
  if (previous && !previous->exclusive) {
    productFileNames = launcherNames;
    productFileNames.insert(productFileNames.end(), payloadNames.begin(), payloadNames.end());
    productFileNames.emplace_back(payload::archive::kLicenceFileName);
    if (!settings.environmentName.empty())
      productFileNames.emplace_back(payload::archive::kGroupFileName);
  }
  // The launcher an earlier version recorded goes only from the product's own folder: the
  // record is no proof that any other file is this product's.
  if (record && previous && previous->exclusive) {
    std::u16string recordedLauncher = record->getAttribute(u"LauncherExe", u"");
    if (!recordedLauncher.empty()) launcherNames.push_back(recordedLauncher);
  }
  removal::DeferredDeletions deferred = removeInstallation(InstallationToRemove{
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

}  // namespace quil::app
