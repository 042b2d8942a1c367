#include "app/installation_flow.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "app/command_lines.h"
#include "app/exit_code.h"
#include "app/generated_files.h"
#include "app/replace_existing.h"
#include "resources/install_journal.h"
#include "resources/payload_writer.h"
#include "resources/question.h"
#include "resources/resource_loader.h"
#include "resources/settings_resource.h"
#include "support/decimal_text.h"
#include "support/errors.h"
#include "support/localized_message.h"
#include "support/log_target.h"
#include "support/payload_archive.h"
#include "support/xml_element.h"
#include "ui/show_message.h"
#include "win/file_path.h"
#include "win/shell_folders.h"
#include "win/shortcut.h"
#include "win/user_context.h"

namespace quil {
namespace {

constexpr std::u16string_view kTag = u"pflw";
constexpr std::uint32_t kErrorBox = MB_OK | MB_ICONERROR;
constexpr std::u16string_view kNoticeAfterUninstall =
    u"Previous version is uninstalled. This is a debug message always in English.";

constexpr std::uint32_t code(ExitCode exitCode) { return toProcessExitCode(exitCode); }

using Settings = resources::SettingsResource;

// The licence the installation records and installs as "eula.rtf".
struct LicenceChoice {
  std::u16string id;
  std::u16string method;
  std::optional<std::u16string> url;
  std::u16string text;
};

// What one run carries from step to step.
struct FlowState {
  const SwitchMap& switches;
  const RunMode& mode;
  win::UserContext userContext;
  std::shared_ptr<const Settings> settings;
  std::optional<LicenceChoice> licence;
  resources::InstallJournal journal;
  win::FilePath installDir;
  win::FilePath launcherPath;
};

int ask(const FlowState& state, const Message& message, std::uint32_t type, int silentAnswer) {
  return ui::showMessage(message, *state.settings, type, silentAnswer);
}

resources::AskQuestion askThroughMessageBoxes(const FlowState& state) {
  std::shared_ptr<const Settings> settings = state.settings;
  return [settings](const Message& message, std::uint32_t type, int silentAnswer) {
    return ui::showMessage(message, *settings, type, silentAnswer);
  };
}

std::u16string text(const FlowState& state, std::u16string key, bool withEnvironmentName) {
  std::vector<MessageArgument> arguments;
  if (withEnvironmentName) arguments.emplace_back(state.settings->environmentName);
  return LocalizedMessage(std::move(key), std::move(arguments)).resolve(state.settings->texts);
}

// From here on every message is shown in the user's language. A malformed resource ends the run
// through the top-level handling (English fallback box, 3040).
void readSettingsResource(FlowState& state, RunContext& context) {
  state.settings = std::make_shared<const Settings>(
      resources::readSettings(resources::loadResource(resources::kSettingsResourceId),
                              state.mode.protectedModeInstall, state.userContext, state.mode.silent));
  std::shared_ptr<const Settings> settings = state.settings;
  context.showLocalizedError = [settings](std::u16string_view exceptionText) {
    ui::showMessage(LocalizedMessage(u"ErrorDuringInstallation", {std::u16string(exceptionText)}),
                    *settings, MB_OK, 0);
  };
}

// The payload first, then the generated files, so that a payload file of the same name never
// replaces the accepted licence.
bool writeFiles(FlowState& state, PayloadArchive& payload) {
  resources::AskQuestion question = askThroughMessageBoxes(state);
  log(u"{%]flE" + state.installDir.toString(), kLogInfo, kTag);
  if (!resources::writeArchive(state.installDir, payload, state.journal, question)) return false;
  PayloadArchive generated(
      generatedArchive(state.licence->text, state.settings->environmentName));
  return resources::writeArchive(state.installDir, generated, state.journal, question);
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
  auto inInstallDir = [&](std::u16string_view name) { return win::FilePath(state.installDir, name); };
  std::optional<win::FilePath> clientIcon;
  if (settings.customIcons) clientIcon = inInstallDir(u"custom.ico");
  return {
      {text(state, u"ProductName", true), state.launcherPath,
       std::u16string(kStartMenuClientArguments), clientIcon, 0},
      {text(state, u"StartMenuLicense", false), inInstallDir(kLicenceFileName), std::nullopt,
       std::nullopt, 0},
      {text(state, u"StartMenuUninstall", true), state.launcherPath,
       std::u16string(kStartMenuUninstallArguments),
       settings.customIcons ? inInstallDir(u"custom-error.ico") : state.launcherPath,
       settings.customIcons ? 0 : 1},
  };
}

// Returns an exit code when the run ends here.
std::optional<std::uint32_t> createStartMenuShortcuts(FlowState& state) {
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
    int answer = ask(state, LocalizedMessage(u"ErrorLocatingProgramsDirectory"),
                     resources::kAbortRetryIgnore, resources::kAnswerAbort);
    if (answer == resources::kAnswerRetry) continue;
    if (answer == resources::kAnswerAbort) return code(ExitCode::kInstallationFailed);
    log(u"{%]flI", kLogInfo, kTag);
    return std::nullopt;
  }
  win::FilePath folder(win::FilePath(*programs), text(state, u"ProductName", true));
  // A folder that cannot be made shows itself in the shortcuts' own failures.
  if (!state.journal.createDirectories(folder)) log(u"{%]flJ" + folder.toString(), kLogInfo, kTag);
  for (const ShortcutLink& link : startMenuLinks(state)) {
    win::FilePath linkFile(folder, link.name + u".lnk");
    state.journal.append(linkFile);
    for (;;) {
      try {
        std::optional<std::u16string> icon;
        if (link.icon) icon = link.icon->toString();
        win::createShortcut(linkFile.toString(), state.installDir.toString(),
                            link.target.toString(), icon, link.iconIndex, link.arguments);
        log(u"{%]flK" + linkFile.toString(), kLogInfo, kTag);
        break;
      } catch (const IoError& error) {
        log(u"{%]flL" + linkFile.toString(), error.message(), kLogInfo, kTag);
        int answer = ask(state, LocalizedMessage(u"ErrorWritingFile", {linkFile.toString(), error.message()}),
                         resources::kAbortRetryIgnore, resources::kAnswerAbort);
        if (answer == resources::kAnswerRetry) continue;
        if (answer == resources::kAnswerIgnore) break;
        state.journal.undo();
        return code(ExitCode::kInstallationFailed);
      }
    }
  }
  return std::nullopt;
}

std::uint32_t install(FlowState& state, PayloadArchive& payload) {
  const Settings& settings = *state.settings;
  if (!state.licence) {
    state.licence = LicenceChoice{settings.eulaDialog.licenceId, u"installerwindow", std::nullopt,
                                  settings.eulaDialog.licenceText};
  }
  if (settings.noticeAfterUninstall || state.mode.promptAfterUninstall) {
    ask(state, FixedMessage(std::u16string(kNoticeAfterUninstall)), MB_OK, 0);
  }

  if (!state.journal.createDirectories(state.installDir)) {
    ask(state, LocalizedMessage(u"ErrorCreatingDirectory", {state.installDir.toString()}), MB_OK, 0);
    return code(ExitCode::kInstallationFailed);
  }
  if (!writeFiles(state, payload)) {
    log(u"{%]flF", kLogInfo, kTag);
    state.journal.undo();
    return code(ExitCode::kInstallationFailed);
  }
  if (auto exitCode = createStartMenuShortcuts(state)) return *exitCode;

  std::u16string commandLine = clientStartCommandLine(state.launcherPath.toString(),
                                                      state.mode.installOnly, settings.afterInstall);
  log(u"{%]flM" + commandLine, kLogInfo, kTag);
  log(u"{%]flZ", kLogInfo, kTag);
  return code(ExitCode::kSuccess);
}

}  // namespace

std::uint32_t runFlow(const SwitchMap& switches, const RunMode& mode, RunContext& context) {
  FlowState state{switches, mode, {}, {}, {}, {}, {}, {}};
  log(u"{%]flA", kLogInfo, kTag);
  readSettingsResource(state, context);
  const Settings& settings = *state.settings;
  if (!settings.installDir) {
    ask(state, LocalizedMessage(u"ErrorLocatingAppDataDirectoy"), kErrorBox, 0);
    return code(ExitCode::kInstallationFailed);
  }
  state.installDir = win::FilePath(settings.installDir->fullPath());
  state.launcherPath = win::FilePath(state.installDir, settings.launcherName);
  log(u"{%]flB" + state.installDir.toString(), kLogInfo, kTag);

  PayloadArchive payload = openArchive(resources::loadResource(resources::kPayloadResourceId));
  log(u"{%]flC" + decimalText(payload.remaining()), kLogInfo, kTag);

  bool uninstalling = mode.action == RunAction::kUninstall;
  if (std::uint32_t exitCode = replaceExisting(settings, state.userContext, !state.licence, uninstalling))
    return exitCode;
  if (uninstalling) {
    log(u"{%]flD", kLogInfo, kTag);
    return code(ExitCode::kSuccess);
  }
  return install(state, payload);
}

}  // namespace quil
