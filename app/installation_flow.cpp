#include "app/installation_flow.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "app/command_lines.h"
#include "app/desktop_user_restart.h"
#include "app/exit_code.h"
#include "app/generated_files.h"
#include "app/replace_existing.h"
#include "licence/eula_decision.h"
#include "licence/pre_acceptance_sources.h"
#include "log/build_constants.h"
#include "resources/abort_retry_ignore.h"
#include "resources/archive/payload_archive.h"
#include "resources/install_journal.h"
#include "resources/payload_writer.h"
#include "resources/pending_deletions.h"
#include "resources/question.h"
#include "resources/removal.h"
#include "resources/resource_loader.h"
#include "resources/settings/localized_message.h"
#include "resources/settings/support_page.h"
#include "resources/settings_resource.h"
#include "support/decimal_text.h"
#include "support/errors.h"
#include "support/log_target.h"
#include "support/xml_element.h"
#include "ui/show_message.h"
#include "win/browser_registrations.h"
#include "win/client_processes.h"
#include "win/file_path.h"
#include "win/processes.h"
#include "win/product_record.h"
#include "win/scoped_handle.h"
#include "win/shell_folders.h"
#include "win/shortcut.h"
#include "win/synchronisation.h"
#include "win/uninstall_entry.h"
#include "win/user_context.h"

namespace quil {
namespace {

constexpr std::u16string_view kTag = u"pflw";
constexpr std::uint32_t kErrorBox = MB_OK | MB_ICONERROR;
constexpr std::u16string_view kNoticeAfterUninstall =
    u"Previous version is uninstalled. This is a debug message always in English.";

using Settings = resources::SettingsResource;

// What one run carries from step to step.
struct FlowState {
  const SwitchMap& switches;
  const RunMode& mode;
  win::UserContext userContext{};
  std::shared_ptr<const Settings> settings{};
  // Every question and notice of the run: the settings' localized, silent-aware message box.
  resources::AskQuestion ask{};
  // The licence decision the run installs with, once the previous installation is gone.
  std::optional<licence::EulaDecision> licence{};
  win::ScopedHandle lock{};  // the installation lock, held until the record is written
  resources::InstallJournal journal{};
  win::FilePath installDir{};
  win::FilePath launcherPath{};
  std::optional<win::FilePath> shortcutFolder{};
  // What the removal left for the restart; handed over once the run knows what it leaves.
  resources::DeferredDeletions deferred{};
  bool deferredHandedOver = false;
  // Set once the files are written; cleared when the installation is undone.
  bool installationLeft = false;
};

// Undoes everything the installation wrote: the run leaves no installation.
void rollBack(FlowState& state) {
  state.journal.undo();
  state.installationLeft = false;
}

// What the removal could not delete goes to Windows for the next restart, except the paths of
// the installation this run leaves (its files, links and the folders holding them), which the
// new version uses under the same names; what an earlier run left pending for them is withdrawn.
void handOverDeferred(FlowState& state) {
  if (state.deferredHandedOver) return;
  state.deferredHandedOver = true;
  std::vector<win::FilePath> kept;
  if (state.installationLeft) {
    kept = state.journal.paths();
    kept.push_back(state.installDir);
    if (state.shortcutFolder) kept.push_back(*state.shortcutFolder);
  }
  log(u"{%]fl8", kLogInfo, kTag);
  resources::scheduleDeferred(state.deferred, kept);
  resources::withdrawPendingDeletions(kept);
}

// A text with the environment name as its argument that names something of this environment's
// installation (the display name; the shortcut folder and links are the settings' start-menu
// names): it always carries the name, so that it never names the same thing as another
// environment's installation.
std::u16string environmentText(const FlowState& state, std::u16string key) {
  const std::u16string& environmentName = state.settings->environmentName;
  return withEnvironmentName(
      LocalizedMessage(std::move(key), {environmentName}).resolve(state.settings->texts),
      environmentName);
}

// From here on every message is shown in the user's language. A malformed resource ends the run
// through the top-level handling (English fallback box, 3040).
void readSettingsResource(FlowState& state, RunContext& context) {
  state.settings = std::make_shared<const Settings>(resources::readSettings(
      resources::loadResource(resources::kSettingsResourceId), state.mode.protectedModeInstall,
      state.userContext, state.mode.silent));
  std::shared_ptr<const Settings> settings = state.settings;
  state.ask = [settings](const Message& message, std::uint32_t type, int silentAnswer) {
    return ui::showMessage(message, *settings, type, silentAnswer);
  };
  context.showLocalizedError = [ask = state.ask](std::u16string_view errorText) {
    ask(LocalizedMessage(u"ErrorDuringInstallation", {std::u16string(errorText)}), MB_OK, 0);
  };
}

// An installer that an administrator of another account elevated installs for the desktop
// user: a copy runs under that user's token and its exit code, whatever number it is, ends this
// run (3051 when the copy could not be started).
std::optional<std::uint32_t> relaunchAsDesktopUser(const FlowState& state) {
  // The restarted copy itself is never restarted again.
  RestartOutcome outcome = restartAsDesktopUser(
      state.switches, state.mode, state.settings->environmentName,
      [](std::u16string_view environmentName) { win::addPreApproval(environmentName); });
  switch (outcome.kind) {
    case RestartOutcome::Kind::kNotRestarted:
      return std::nullopt;
    case RestartOutcome::Kind::kFinished:
      log(u"{%]flU" + decimalText(outcome.exitCode), kLogInfo, kTag);
      return outcome.exitCode;
    case RestartOutcome::Kind::kFailed:
      break;
  }
  state.ask(LocalizedMessage(u"InstallStandard", {state.settings->environmentName}), MB_OK, 0);
  return toProcessExitCode(ExitCode::kRelaunchFailed);
}

// The payload first, then the generated files, so that a payload file of the same name never
// replaces the accepted licence.
bool writeFiles(FlowState& state, PayloadArchive& payload) {
  log(u"{%]flE" + inQuotes(state.installDir.toString()), kLogInfo, kTag);
  if (!resources::writeArchive(state.installDir, payload, state.journal, state.ask)) return false;
  PayloadArchive generated(generatedArchive(state.licence->text, state.settings->environmentName));
  return resources::writeArchive(state.installDir, generated, state.journal, state.ask);
}

struct ShortcutLink {
  std::u16string name;
  win::FilePath target;
  std::optional<std::u16string> arguments;
  std::optional<win::FilePath> icon;
  int iconIndex;
};

std::vector<ShortcutLink> startMenuLinks(const FlowState& state) {
  const Settings& settings = *state.settings;
  auto inInstallDir = [&](std::u16string_view name) {
    return win::FilePath(state.installDir, name);
  };
  std::optional<win::FilePath> clientIcon;
  if (settings.customIcons) clientIcon = inInstallDir(u"custom.ico");
  const ShortcutNameRecord& names = settings.startMenuNames;
  return {
      {names.product, state.launcherPath, startMenuClientArguments(), clientIcon, 0},
      {names.licence, inInstallDir(kLicenceFileName), std::nullopt, std::nullopt, 0},
      {names.uninstall, state.launcherPath, startMenuUninstallArguments(),
       settings.customIcons ? inInstallDir(u"custom-error.ico") : state.launcherPath,
       settings.customIcons ? 0 : 1},
  };
}

// Returns an exit code when the run ends here.
std::optional<ExitCode> createStartMenuShortcuts(FlowState& state) {
  if (state.mode.protectedModeInstall) {
    log(u"{%]flG", kLogInfo, kTag);
    return std::nullopt;
  }
  if (!state.settings->startMenuShortcuts) {
    log(u"{%]flH", kLogInfo, kTag);
    return std::nullopt;
  }
  std::optional<std::u16string> programs;
  while (!(programs = win::shellFolderPath(win::kFolderPrograms, state.userContext.userToken))) {
    // Only Abort ends the run; any other answer but Retry goes on without shortcuts.
    switch (resources::askAbortRetryIgnore(state.ask,
                                           LocalizedMessage(u"ErrorLocatingProgramsDirectory"),
                                           resources::AbortRetryIgnore::kIgnore)) {
      case resources::AbortRetryIgnore::kRetry:
        continue;
      case resources::AbortRetryIgnore::kAbort:
        return ExitCode::kInstallationFailed;
      case resources::AbortRetryIgnore::kIgnore:
        log(u"{%]flI", kLogInfo, kTag);
        return std::nullopt;
    }
  }
  win::FilePath folder(win::FilePath(*programs), state.settings->startMenuNames.product);
  state.shortcutFolder = folder;
  // A folder that cannot be made shows itself in the shortcuts' own failures.
  if (!state.journal.createDirectories(folder))
    log(u"{%]flJ" + inQuotes(folder.toString()), kLogInfo, kTag);
  for (const ShortcutLink& link : startMenuLinks(state)) {
    win::FilePath linkFile(folder, link.name + u".lnk");
    state.journal.append(linkFile);
    std::optional<std::u16string> icon;
    if (link.icon) icon = link.icon->toString();
    resources::WriteOutcome outcome = resources::writeOrAsk(
        state.ask, linkFile.toString(),
        [&] {
          win::createShortcut(linkFile.toString(), state.installDir.toString(),
                              link.target.toString(), icon, link.iconIndex, link.arguments);
          log(u"{%]flK" + inQuotes(linkFile.toString()), kLogInfo, kTag);
        },
        u"{%]flL", kTag);
    if (outcome == resources::WriteOutcome::kAborted) {
      rollBack(state);
      return ExitCode::kInstallationFailed;
    }
  }
  return std::nullopt;
}

// The size of the files the installation wrote, in kilobytes rounded up (a folder counts 0).
std::uint32_t installedKilobytes(const resources::InstallJournal& journal) {
  std::uint64_t bytes = 0;
  for (const win::FilePath& path : journal.paths())
    bytes += static_cast<std::uint64_t>(path.length());
  std::uint64_t kilobytes = (bytes + 1023) / 1024;
  return kilobytes > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(kilobytes);
}

void writeAddRemoveProgramsEntry(const FlowState& state) {
  const Settings& settings = *state.settings;
  std::optional<std::u16string> customIcon;
  if (settings.customIcons) customIcon = win::FilePath(state.installDir, u"custom.ico").toString();
  win::InstalledProgram program{.version = std::u16string(kRelease),
                                .location = state.installDir.toString(),
                                .sizeKilobytes = installedKilobytes(state.journal),
                                .installDate = win::localInstallDate(),
                                .supportPage = supportPageAddress(settings.texts)};
  win::writeUninstallEntry(state.launcherPath.toString(), customIcon,
                           win::productName(settings.environmentName),
                           environmentText(state, u"ProductName"), program, state.userContext.root);
}

// The settings' record template with the licence acceptance and where and how the product was
// installed. Returns an exit code when the run ends here.
std::optional<ExitCode> writeRecord(FlowState& state) {
  const Settings& settings = *state.settings;
  XmlElementPtr record =
      settings.recordTemplate ? settings.recordTemplate->clone(true) : XmlElement::make(u"config");
  licence::recordAcceptance(*state.licence, *record);
  record->setAttribute(u"InstallDir", state.installDir.toString());
  record->setAttribute(u"Language", settings.language);
  record->setAttribute(u"LauncherExe", settings.launcherName);
  log(u"{%]pRj\n" + record->toString(), kLogInfo, u"{%]qew");
  try {
    win::writeProductRecord(settings.environmentName, state.userContext.root, *record);
    return std::nullopt;
  } catch (const IoError& error) {
    log(error, u"{%]flN", kLogWarning, kTag);
    state.ask(LocalizedMessage(u"ErrorWritingRegistry", {error.message()}), MB_OK, 0);
    if (state.mode.protectedModeInstall) return std::nullopt;
    rollBack(state);
    return ExitCode::kInstallationFailed;
  }
}

// A client that cannot be started is reported; the installation still succeeded.
void startClient(const FlowState& state) {
  std::u16string commandLine = clientStartCommandLine(
      state.launcherPath.toString(), state.mode.installOnly, state.settings->afterInstall);
  log(u"{%]rDE" + commandLine, kLogInfo, kTag);
  std::optional<win::ProcessHandles> client;
  try {
    client = win::launchProcess(std::nullopt, commandLine, nullptr, std::nullopt, false, true);
  } catch (const WindowsIoError& error) {
    log(error, u"{%]flT", kLogWarning, kTag);
    state.ask(LocalizedMessage(u"CouldNotExecute_program_errormsg",
                               {state.launcherPath.toString(), error.message()}),
              MB_OK, 0);
    return;
  }
  // Without a process to wait for there is nothing more to do.
  if (!state.mode.installOnly || !client) return;
  log(u"{%]mX3", kLogInfo, kTag);
  win::waitOne(client->process.get(), win::kWaitForever);
  log(u"{%]6kp", kLogInfo, kTag);
}

// Writes the new installation with the run's licence decision and starts the client.
ExitCode install(FlowState& state, PayloadArchive& payload) {
  const Settings& settings = *state.settings;
  if (settings.noticeAfterUninstall || state.mode.promptAfterUninstall) {
    state.ask(FixedMessage(std::u16string(kNoticeAfterUninstall)), MB_OK, 0);
  }

  if (!state.journal.createDirectories(state.installDir)) {
    state.ask(LocalizedMessage(u"ErrorCreatingDirectory", {state.installDir.toString()}), MB_OK, 0);
    return ExitCode::kInstallationFailed;
  }
  if (!writeFiles(state, payload)) {
    log(u"{%]flF", kLogInfo, kTag);
    rollBack(state);
    return ExitCode::kInstallationFailed;
  }
  state.installationLeft = true;
  writeAddRemoveProgramsEntry(state);
  if (std::optional<ExitCode> exitCode = createStartMenuShortcuts(state)) return *exitCode;
  if (std::optional<ExitCode> exitCode = writeRecord(state)) return *exitCode;
  handOverDeferred(state);

  state.lock.reset();
  log(u"{%]flS", kLogInfo, kTag);
  startClient(state);
  log(u"{%]flZ", kLogInfo, kTag);
  return ExitCode::kSuccess;
}

}  // namespace

std::uint32_t runFlow(const SwitchMap& switches, const RunMode& mode, RunContext& context) {
  FlowState state{.switches = switches, .mode = mode};
  log(u"{%]flA", kLogInfo, kTag);
  readSettingsResource(state, context);
  const Settings& settings = *state.settings;
  if (!settings.installDir) {
    state.ask(LocalizedMessage(u"ErrorLocatingAppDataDirectoy"), kErrorBox, 0);
    return toProcessExitCode(ExitCode::kInstallationFailed);
  }
  state.installDir = win::FilePath(settings.installDir->fullPath());
  state.launcherPath = win::FilePath(state.installDir, settings.launcherName);
  log(u"{%]flB" + inQuotes(state.installDir.toString()), kLogInfo, kTag);

  if (std::optional<std::uint32_t> copyExitCode = relaunchAsDesktopUser(state))
    return *copyExitCode;

  const licence::LicenceSwitches licenceSwitches = quil::licenceSwitches(switches, mode);
  std::vector<licence::PreAccEULA> preAcceptances = licence::gatherPreAcceptances(
      &licenceSwitches, state.userContext.userToken, settings.preAcceptedElement);
  licence::EarlyDecision early = licence::decideEarly(licenceSwitches, preAcceptances,
                                                      settings.licenceTable, settings.eulaDialog);
  if (early.noAcceptance) return toProcessExitCode(ExitCode::kNoLicenceAcceptance);

  bool uninstalling = mode.action == RunAction::kUninstall;
  // The archive is read where Windows mapped it with the program, never copied.
  PayloadArchive payload = openArchive(resources::lockResource(resources::kPayloadResourceId));
  log(u"{%]flC" + decimalText(payload.remaining()), kLogInfo, kTag);
  // An installation removes the previous one before it writes: a record that could not be
  // written must end the run before anything is changed. An uninstallation never reads it.
  std::vector<std::u16string> payloadNames;
  if (!uninstalling) payloadNames = payload.checkRecords();

  state.lock = win::acquireInstallerMutex(settings.environmentName);
  if (!state.lock) {
    state.ask(LocalizedMessage(u"AlreadyInstalling", {settings.environmentName}), MB_OK, 0);
    return toProcessExitCode(ExitCode::kAlreadyRunning);
  }

  ReplaceOutcome replaced = replaceExisting(settings, state.userContext, std::move(early.decision),
                                            uninstalling, payloadNames, state.deferred);
  if (replaced.exitCode) return toProcessExitCode(*replaced.exitCode);
  state.licence = std::move(replaced.licence);
  if (uninstalling) {
    handOverDeferred(state);
    log(u"{%]flD", kLogInfo, kTag);
    return toProcessExitCode(ExitCode::kSuccess);
  }
  try {
    ExitCode exitCode = install(state, payload);
    handOverDeferred(state);
    return toProcessExitCode(exitCode);
  } catch (...) {
    handOverDeferred(state);
    throw;
  }
}

}  // namespace quil
