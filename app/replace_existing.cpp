/*
 * Works out where the previous installation lies, gets the user's answers, then stops the client
 * and removes what is there. The product record is read first, because the removal deletes it, and
 * it supplies the directory, a further launcher name and a flag for the reinstall question. Until
 * the client is stopped the function can return early with an exit code; after that it runs
 * through to the licence decision, unless an error is thrown.
 */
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
  // A record that cannot be read or parsed counts as no record: the run goes on with the settings'
  // directory instead of failing. Other kinds of error are not caught.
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
// user can write the record, and a moved profile leaves it stale. Otherwise the settings'
// installation directory, as without a record.
std::optional<win::FilePath> recordedDirectory(const std::u16string& recorded,
                                               const resources::SettingsResource& settings,
                                               const std::vector<std::u16string>& launcherNames,
                                               const resources::ProtectedFolders& protectedFolders,
                                               const std::optional<win::FilePath>& protectedMode) {
  win::FilePath folder(recorded);
  // The settings' own directory is accepted without a further check; any other folder has to pass
  // `isInstallationFolder`. With no directory in the settings the comparison is false and the
  // check decides alone.
  if (folder == settings.installDir ||
      resources::isInstallationFolder(folder, launcherNames, protectedFolders, protectedMode)) {
    return folder;
  }
  log(u"{%]f8A" + inQuotes(recorded), kLogWarning, kTag);
  return settings.installDir;
}

}  // namespace

ReplaceOutcome replaceExisting(const resources::SettingsResource& settings,
                               const win::UserContext& userContext,
                               std::optional<licence::EulaDecision> earlyDecision,
                               bool uninstalling, const std::vector<std::u16string>& payloadNames,
                               resources::DeferredDeletions& deferred) {
  XmlElementPtr record = readRecord(settings.environmentName, userContext);
  // Starts with two names known without a record. The record's launcher is added below, before
  // `recordedDirectory` uses the list to recognise the folder.
  std::vector<std::u16string> launcherNames{settings.launcherName,
                                            environmentLauncherName(settings.environmentName)};
  // The protected-mode folder is a known folder, whose look-up loads the COM library under Wine;
  // Windows names it only while it exists, so only a folder that exists can be it.
  std::optional<win::FilePath> protectedMode;
  // A flag of its own, because none is a valid result of the look-up; testing `protectedMode`
  // itself would repeat the look-up whenever there is no such folder.
  bool protectedModeLookedUp = false;
  auto lookUpProtectedMode = [&]() -> const std::optional<win::FilePath>& {
    if (!protectedModeLookedUp) {
      protectedMode = resources::protectedModeDirectory(userContext);
      protectedModeLookedUp = true;
    }
    return protectedMode;
  };
  // A set the caller already filled in is kept. Filling it here is what allows the dereference
  // further down.
  if (!deferred.protectedFolders)
    deferred.protectedFolders = resources::ProtectedFolders::ofUser(userContext);
  std::optional<win::FilePath> previousDirectory = settings.installDir;
  if (record) {
    std::u16string launcher = record->getAttribute(u"LauncherExe", u"");
    // An empty attribute is treated like a missing one, here and for the directory below.
    if (!launcher.empty()) launcherNames.push_back(launcher);
    std::u16string recorded = record->getAttribute(u"InstallDir", u"");
    if (!recorded.empty()) {
      previousDirectory = recordedDirectory(recorded, settings, launcherNames,
                                            *deferred.protectedFolders, lookUpProtectedMode());
    }
  }
  bool broadcaster = booleanAttribute(record, u"Broadcaster", false);
  log(u"{%]flR" + (previousDirectory ? inQuotes(previousDirectory->toString()) : u"unknown"),
      kLogInfo, kTag);

  if (!uninstalling) {
    // Either sign is enough to ask: the marker file in the directory or the record's flag. With
    // neither, the run goes on to the removal without this question.
    bool installed =
        previousDirectory && win::FilePath(*previousDirectory, kMarkerFileName).exists();
    if (installed || broadcaster) {
      int answer = ui::showMessage(LocalizedMessage(u"Reinstall", {settings.environmentName}),
                                   settings, MB_YESNOCANCEL, IDYES);
      // No and Cancel have the same effect, and the client is still untouched at this point.
      if (answer != IDYES) return ReplaceOutcome{.exitCode = ExitCode::kReinstallDeclined};
    }
  }
  std::optional<licence::EulaDecision> decision = std::move(earlyDecision);
  // `uninstalling` does not skip this step: an uninstall run that is given no decision gets the
  // dialog too.
  if (!decision) {
    decision = licence::confirmByDialog(settings.eulaDialog, ui::runEulaDialog);
    if (!decision) return ReplaceOutcome{.exitCode = ExitCode::kNoLicenceAcceptance};
  }
  // The recorded and the configured directory can differ, so the client is looked for in both;
  // when they are the same it is simply listed twice. Stopping comes before the removal because
  // Windows does not delete the file of a running program.
  std::vector<win::FilePath> clientFolders;
  if (previousDirectory) clientFolders.push_back(*previousDirectory);
  if (settings.installDir) clientFolders.push_back(*settings.installDir);
  win::stopClient(settings.environmentName, clientFolders);
  // A copy, so that `launcherNames` stays launchers only for the ordinary directory. With three
  // launchers and five payload files the list has 3 + 5 + 1 = 9 names, the last being the licence
  // file.
  std::vector<std::u16string> productFileNames = launcherNames;
  productFileNames.insert(productFileNames.end(), payloadNames.begin(), payloadNames.end());
  productFileNames.emplace_back(kLicenceFileName);
  // `removeInstallation` gets the variable and not the lambda, so the look-up must have happened
  // by now. Without it, a protected-mode folder that comes from the settings would be cleared like
  // an ordinary directory. After an earlier look-up this call does nothing.
  if (previousDirectory && previousDirectory->isDirectory()) lookUpProtectedMode();
  removeInstallation(previousDirectory, protectedMode, settings.environmentName,
                     settings.shortcutNames, settings.extraFiles, launcherNames, productFileNames,
                     userContext, deferred);
  return ReplaceOutcome{.licence = std::move(decision)};
}

}  // namespace quil
