// The facts of one run, made once by the flow when it has read the settings and handed down to
// every step: what the run does, whose it is, where it installs, and how it asks the user.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "app/run_mode.h"
#include "app/switch_map.h"
#include "footprint/user_context.h"
#include "payload/question.h"
#include "payload/settings/settings_resource.h"
#include "win/file_path.h"

namespace quil::app {

struct RunState {
  const SwitchMap& switches;
  // The action, the silent flag and the licence switches: the run's only copy of each.
  RunMode mode;
  footprint::UserContext userContext{};
  // The content of the settings resource for the user's language.
  std::shared_ptr<const payload::settings::SettingsResource> settings{};
  // As a full path; none when Application Data cannot be determined.
  std::optional<win::FilePath> installDir{};
  // The client launcher in the installation directory.
  win::FilePath launcherPath{};
  // Every question and notice of the run: a localized message box, or its silent answer.
  payload::AskQuestion ask{};

  std::u16string_view environmentName() const { return settings->environmentName; }
  bool uninstalling() const { return mode.action == RunAction::kUninstall; }
};

}  // namespace quil::app
