// Replacing what exists, before an installation and in an uninstall run: find the previous
// installation, ask whether to reinstall, run the licence dialog when still needed, stop the
// running client and remove the previous installation.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/exit_code.h"
#include "licence/eula_decision.h"
#include "resources/removal.h"
#include "resources/settings_resource.h"
#include "win/user_context.h"

namespace quil {

// What `replaceExisting` decided: the run ends with `exitCode`, or it goes on with `licence`.
struct ReplaceOutcome {
  // 3021 when the reinstall question was not answered Yes, 3020 when the licence dialog was not
  // accepted; none when the previous installation is gone and the run goes on.
  std::optional<ExitCode> exitCode = std::nullopt;
  // When the run goes on: the licence decision it was given, or the licence dialog's.
  std::optional<licence::EulaDecision> licence = std::nullopt;
};

// Runs the licence dialog when `earlyDecision` is none. Nothing is changed before both
// questions have been answered. The folder a product record names is removed only when it is
// an installation of this product; otherwise the settings' installation directory is.
// `payloadNames` (empty in an uninstallation) are the files the payload writes. What the removal
// leaves for the restart is in `deferred`, for the caller to hand over.
ReplaceOutcome replaceExisting(const resources::SettingsResource& settings,
                               const win::UserContext& userContext,
                               std::optional<licence::EulaDecision> earlyDecision,
                               bool uninstalling, const std::vector<std::u16string>& payloadNames,
                               resources::DeferredDeletions& deferred);

}  // namespace quil
