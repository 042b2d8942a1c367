#include "app/installation_flow.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "app/command_lines.h"
#include "app/desktop_user_restart.h"
#include "app/exit_code.h"
#include "app/generated_files.h"
#include "app/installation_scope.h"
#include "app/replace_existing.h"
#include "app/run_state.h"
#include "footprint/browser_registrations.h"
#include "footprint/client_processes.h"
#include "footprint/product_record.h"
#include "footprint/uninstall_entry.h"
#include "footprint/user_context.h"
#include "licence/eula_decision.h"
#include "licence/pre_acceptance_sources.h"
#include "logging/build_constants.h"
#include "payload/abort_retry_ignore.h"
#include "payload/archive/payload_archive.h"
#include "payload/install_journal.h"
#include "payload/payload_writer.h"
#include "payload/question.h"
#include "payload/resource_loader.h"
#include "payload/settings/localized_message.h"
#include "payload/settings/settings_resource.h"
#include "payload/settings/support_page.h"
#include "removal/install_layout.h"
#include "removal/removal.h"
#include "support/decimal_text.h"
#include "support/errors.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "support/xml_element.h"
#include "ui/show_message.h"
#include "win/file_path.h"
#include "win/scoped_handle.h"
#include "win/shell_folders.h"

namespace quil::app {
namespace {

constexpr std::u16string_view kTag = u"pflw";
constexpr std::uint32_t kErrorBox = MB_OK | MB_ICONERROR;
constexpr std::u16string_view kNoticeAfterUninstall =
    u"Previous version is uninstalled. This is a debug message always in English.";

using Settings = payload::settings::SettingsResource;

// A text with the environment name as its argument that names something of this environment's
// installation (the display name; the shortcut folder and links are the settings' start-menu
// names): it always carries the name, so that it never names the same thing as another
// environment's installation.
std::u16string environmentText(const RunState& run, std::u16string key) {
  const std::u16string& environmentName = run.settings->environmentName;
  return payload::settings::withEnvironmentName(
      payload::settings::LocalizedMessage(std::move(key), {environmentName})
          .resolve(run.settings->texts),
      environmentName);
}

// The run's facts, once the settings resource is read: from here on every message is shown in
// the user's language. A malformed resource ends the run through the top-level handling
// (English fallback box, 3040).
RunState makeRunState(const SwitchMap& switches, const RunMode& mode, RunContext& context) {
  RunState run{.switches = switches, .mode = mode};
  run.settings = std::make_shared<const Settings>(
      payload::settings::readSettings(payload::loadResource(payload::kSettingsResourceId)));
  std::optional<win::FilePath> installDir =
      removal::runInstallDirectory(*run.settings, mode.protectedModeInstall, run.userContext);
  if (installDir) {
    run.installDir = win::FilePath(installDir->fullPath());
    run.launcherPath = win::FilePath(*run.installDir, run.settings->launcherName);
  }
  run.ask = ui::messageBoxQuestions(run.settings, mode.silent);
  context.showLocalizedError = [ask = run.ask](std::u16string_view errorText) {
    ask(payload::settings::LocalizedMessage(u"ErrorDuringInstallation",
                                            {std::u16string(errorText)}),
        MB_OK, 0);
  };
  return run;
}

// An installer that an administrator of another account elevated installs for the desktop
// user: a copy runs under that user's token and its exit code, whatever number it is, ends this
// run (3051 when the copy could not be started).
std::optional<std::uint32_t> relaunchAsDesktopUser(const RunState& run) {
  // The restarted copy itself is never restarted again.
  RestartOutcome outcome = restartAsDesktopUser(
      run.switches, run.mode, run.environmentName(),
      [](std::u16string_view environmentName) { footprint::addPreApproval(environmentName); });
  switch (outcome.kind) {
    case RestartOutcome::Kind::kNotRestarted:
      return std::nullopt;
    case RestartOutcome::Kind::kFinished:
      log(msg::desktopUserCopyEnded + decimalText(outcome.exitCode), kLogInfo, kTag);
      return outcome.exitCode;
    case RestartOutcome::Kind::kFailed:
      break;
  }
  run.ask(payload::settings::LocalizedMessage(u"InstallStandard", {run.settings->environmentName}),
          MB_OK, 0);
  return toProcessExitCode(ExitCode::kRelaunchFailed);
}

// What one installation writes, with the run's facts and the licence it installs.
struct Installation {
  const RunState& run;
  const licence::EulaDecision& licence;
  payload::InstallJournal& journal;
  const win::FilePath& installDir;
  std::optional<win::FilePath> shortcutFolder{};
};

// The payload first, then the generated files, so that a payload file of the same name never
// replaces the accepted licence.
bool writeFiles(Installation& installation, payload::archive::PayloadArchive& payload) {
  const RunState& run = installation.run;
  log(msg::writingInstallationFiles + inQuotes(installation.installDir.toString()), kLogInfo, kTag);
  if (!payload::writeArchive(installation.installDir, payload, installation.journal, run.ask))
    return false;
  payload::archive::PayloadArchive generated(
      generatedArchive(installation.licence.text, run.settings->environmentName));
  return payload::writeArchive(installation.installDir, generated, installation.journal, run.ask);
}

struct ShortcutLink {
  std::u16string name;
  win::FilePath target;
  std::optional<std::u16string> arguments;
  std::optional<win::FilePath> icon;
  int iconIndex;
};

std::vector<ShortcutLink> startMenuLinks(const Installation& installation,
                                         const payload::settings::ShortcutNameRecord& names) {
  const RunState& run = installation.run;
  const Settings& settings = *run.settings;
  auto inInstallDir = [&](std::u16string_view name) {
    return win::FilePath(installation.installDir, name);
  };
  std::optional<win::FilePath> clientIcon;
  if (settings.customIcons) clientIcon = inInstallDir(u"custom.ico");
  return {
      {names.product, run.launcherPath, startMenuClientArguments(), clientIcon, 0},
      {names.licence, inInstallDir(payload::archive::kLicenceFileName), std::nullopt, std::nullopt,
       0},
      {names.uninstall, run.launcherPath, startMenuUninstallArguments(),
       settings.customIcons ? inInstallDir(u"custom-error.ico") : run.launcherPath,
       settings.customIcons ? 0 : 1},
  };
}

// Returns an exit code when the run ends here.
std::optional<ExitCode> createStartMenuShortcuts(Installation& installation) {
  const RunState& run = installation.run;
  if (run.mode.protectedModeInstall) {
    log(msg::protectedModeMakesNoShortcuts, kLogInfo, kTag);
    return std::nullopt;
  }
  if (!run.settings->startMenuShortcuts) {
    log(msg::settingsAskForNoShortcuts, kLogInfo, kTag);
    return std::nullopt;
  }
  std::optional<std::u16string> programs;
  while (!(programs = win::shellFolderPath(win::kFolderPrograms, run.userContext.userToken))) {
    // Only Abort ends the run; any other answer but Retry goes on without shortcuts.
    switch (payload::askAbortRetryIgnore(
        run.ask, payload::settings::LocalizedMessage(u"ErrorLocatingProgramsDirectory"),
        payload::AbortRetryIgnore::kIgnore)) {
      case payload::AbortRetryIgnore::kRetry:
        continue;
      case payload::AbortRetryIgnore::kAbort:
        return ExitCode::kInstallationFailed;
      case payload::AbortRetryIgnore::kIgnore:
        log(msg::noProgramsFolderSkipsShortcuts, kLogInfo, kTag);
        return std::nullopt;
    }
  }
  const payload::settings::ShortcutNameRecord names = startMenuNames(*run.settings);
  win::FilePath folder(win::FilePath(*programs), names.product);
  installation.shortcutFolder = folder;
  // A folder that cannot be made shows itself in the shortcuts' own failures.
  if (!installation.journal.createDirectories(folder))
    log(msg::shortcutFolderNotCreated + inQuotes(folder.toString()), kLogInfo, kTag);
  const std::u16string workingDirectory = installation.installDir.toString();
  for (const ShortcutLink& link : startMenuLinks(installation, names)) {
    win::FilePath linkFile(folder, link.name + u".lnk");
    std::optional<std::u16string> icon;
    if (link.icon) icon = link.icon->toString();
    payload::WriteOutcome outcome = payload::writeOrAsk(
        run.ask, installation.journal, linkFile.toString(),
        [&] {
          installation.journal.createShortcut(linkFile, workingDirectory, link.target.toString(),
                                              icon, link.iconIndex, link.arguments);
          log(msg::shortcutCreated + inQuotes(linkFile.toString()), kLogInfo, kTag);
        },
        msg::shortcutNotCreated, kTag);
    if (outcome == payload::WriteOutcome::kAborted) return ExitCode::kInstallationFailed;
  }
  return std::nullopt;
}

// The size of the files the installation wrote, in kilobytes rounded up (a folder counts 0).
std::uint32_t installedKilobytes(const payload::InstallJournal& journal) {
  std::uint64_t bytes = 0;
  for (const win::FilePath& path : journal.paths())
    bytes += static_cast<std::uint64_t>(path.length());
  std::uint64_t kilobytes = (bytes + 1023) / 1024;
  return kilobytes > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(kilobytes);
}

void writeAddRemoveProgramsEntry(Installation& installation) {
  const RunState& run = installation.run;
  const Settings& settings = *run.settings;
  std::optional<std::u16string> customIcon;
  if (settings.customIcons)
    customIcon = win::FilePath(installation.installDir, u"custom.ico").toString();
  footprint::InstalledProgram program{
      .version = std::u16string(logging::kRelease),
      .location = installation.installDir.toString(),
      .sizeKilobytes = installedKilobytes(installation.journal),
      .installDate = footprint::localInstallDate(),
      .supportPage = payload::settings::supportPageAddress(settings.texts)};
  footprint::writeUninstallEntry(
      run.launcherPath.toString(), customIcon, footprint::productName(settings.environmentName),
      environmentText(run, u"ProductName"), program, run.userContext.root, installation.journal);
}

// The settings' record template with the licence acceptance and where and how the product was
// installed. Returns an exit code when the run ends here.
std::optional<ExitCode> writeRecord(Installation& installation) {
  const RunState& run = installation.run;
  const Settings& settings = *run.settings;
  XmlElementPtr record =
      settings.recordTemplate ? settings.recordTemplate->clone(true) : XmlElement::make(u"config");
  licence::recordAcceptance(installation.licence, *record);
  record->setAttribute(u"InstallDir", installation.installDir.toString());
  record->setAttribute(u"Language", settings.language);
  record->setAttribute(u"LauncherExe", settings.launcherName);
  log((std::u16string(msg::writingProductRecord) + u"\n") + record->toString(), kLogInfo,
      msg::userTag);
  const std::size_t start = installation.journal.mark();
  try {
    footprint::writeProductRecord(settings.environmentName, run.userContext.root, *record,
                                  installation.journal);
    return std::nullopt;
  } catch (const IoError& error) {
    log(error, msg::productRecordNotWritten, kLogWarning, kTag);
    run.ask(payload::settings::LocalizedMessage(u"ErrorWritingRegistry", {error.message()}), MB_OK,
            0);
    if (!run.mode.protectedModeInstall) return ExitCode::kInstallationFailed;
    // A protected-mode installation goes on without the record, not with a part of it.
    installation.journal.undo(start);
    return std::nullopt;
  }
}

// A client that cannot be started is reported; the installation still succeeded.
void startClient(const RunState& run) {
  std::u16string commandLine = clientStartCommandLine(
      run.launcherPath.toString(), run.mode.installOnly, run.settings->afterInstall);
  log(msg::startingClient + commandLine, kLogInfo, kTag);
  std::optional<win::ProcessHandles> client;
  try {
    client = footprint::launchClient(commandLine);
  } catch (const WindowsIoError& error) {
    log(error, msg::clientNotStarted, kLogWarning, kTag);
    run.ask(payload::settings::LocalizedMessage(u"CouldNotExecute_program_errormsg",
                                                {run.launcherPath.toString(), error.message()}),
            MB_OK, 0);
    return;
  }
  // Without a process to wait for there is nothing more to do.
  if (!run.mode.installOnly || !client) return;
  log(msg::waitingForInstallOnlyClient, kLogInfo, kTag);
  footprint::waitForClient(*client);
  log(msg::installOnlyClientEnded, kLogInfo, kTag);
}

// Writes the new installation as one transaction: every change is taken back when the run ends
// in any other way than success. Returns an exit code when the run ends with the installation
// not written.
std::optional<ExitCode> writeInstallation(const RunState& run, const licence::EulaDecision& licence,
                                          payload::archive::PayloadArchive& payload,
                                          removal::DeferredDeletions deferred) {
  InstallationScope scope(std::move(deferred));
  Installation installation{
      .run = run, .licence = licence, .journal = scope.journal(), .installDir = *run.installDir};
  if (!scope.journal().createDirectories(*run.installDir)) {
    run.ask(payload::settings::LocalizedMessage(u"ErrorCreatingDirectory",
                                                {run.installDir->toString()}),
            MB_OK, 0);
    return ExitCode::kInstallationFailed;
  }
  if (!writeFiles(installation, payload)) {
    log(msg::writingAbortedAndUndone, kLogInfo, kTag);
    return ExitCode::kInstallationFailed;
  }
  writeAddRemoveProgramsEntry(installation);
  if (std::optional<ExitCode> exitCode = createStartMenuShortcuts(installation)) return exitCode;
  if (std::optional<ExitCode> exitCode = writeRecord(installation)) return exitCode;
  std::vector<win::FilePath> folders{*run.installDir};
  if (installation.shortcutFolder) folders.push_back(*installation.shortcutFolder);
  scope.commit(folders);
  return std::nullopt;
}

// Writes the new installation with the run's licence decision and starts the client.
ExitCode install(const RunState& run, const licence::EulaDecision& licence,
                 payload::archive::PayloadArchive& payload, removal::DeferredDeletions deferred,
                 win::ScopedHandle& lock) {
  const Settings& settings = *run.settings;
  if (settings.noticeAfterUninstall || run.mode.promptAfterUninstall) {
    run.ask(payload::settings::FixedMessage(std::u16string(kNoticeAfterUninstall)), MB_OK, 0);
  }
  if (std::optional<ExitCode> exitCode =
          writeInstallation(run, licence, payload, std::move(deferred)))
    return *exitCode;
  lock.reset();
  log(msg::installationLockReleased, kLogInfo, kTag);
  startClient(run);
  log(msg::installationComplete, kLogInfo, kTag);
  return ExitCode::kSuccess;
}

}  // namespace

std::uint32_t runFlow(const SwitchMap& switches, const RunMode& mode, RunContext& context) {
  log(msg::installationStarts, kLogInfo, kTag);
  const RunState run = makeRunState(switches, mode, context);
  const Settings& settings = *run.settings;
  if (!run.installDir) {
    run.ask(payload::settings::LocalizedMessage(u"ErrorLocatingAppDataDirectoy"), kErrorBox, 0);
    return toProcessExitCode(ExitCode::kInstallationFailed);
  }
  log(msg::installDirIs + inQuotes(run.installDir->toString()), kLogInfo, kTag);

  if (std::optional<std::uint32_t> copyExitCode = relaunchAsDesktopUser(run)) return *copyExitCode;

  std::vector<licence::PreAccEULA> preAcceptances = licence::gatherPreAcceptances(
      &run.mode.licence, run.userContext.userToken, settings.preAcceptedElement);
  licence::EarlyDecision early =
      licence::decideEarly(run.mode.licence, run.mode.silent, preAcceptances, settings.licenceTable,
                           settings.eulaDialog);
  if (early.noAcceptance) return toProcessExitCode(ExitCode::kNoLicenceAcceptance);

  // The archive is read where Windows mapped it with the program, never copied.
  payload::archive::PayloadArchive payload =
      payload::archive::openArchive(payload::lockResource(payload::kPayloadResourceId));
  log(msg::payloadLoaded + decimalText(payload.remaining()), kLogInfo, kTag);
  // An installation removes the previous one before it writes: a record that could not be
  // written must end the run before anything is changed. An uninstallation writes none, and
  // knows this product's files and modules by the names of a payload it can read.
  std::vector<std::u16string> payloadNames;
  try {
    payloadNames = payload.checkRecords();
  } catch (const FormatError& error) {
    if (!run.uninstalling()) throw;
    log(error, msg::payloadUnreadableOtherNamesOnly, kLogWarning, kTag);
  }

  win::ScopedHandle lock = footprint::acquireInstallerMutex(settings.environmentName);
  if (!lock) {
    run.ask(payload::settings::LocalizedMessage(u"AlreadyInstalling", {settings.environmentName}),
            MB_OK, 0);
    return toProcessExitCode(ExitCode::kAlreadyRunning);
  }

  ReplaceOutcome replaced = replaceExisting(run, std::move(early.decision), payloadNames);
  if (replaced.exitCode) return toProcessExitCode(*replaced.exitCode);
  if (run.uninstalling()) {
    handOverDeferred(replaced.deferred);
    log(msg::uninstallationComplete, kLogInfo, kTag);
    return toProcessExitCode(ExitCode::kSuccess);
  }
  return toProcessExitCode(
      install(run, *replaced.licence, payload, std::move(replaced.deferred), lock));
}

}  // namespace quil::app
