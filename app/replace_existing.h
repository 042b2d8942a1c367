// Replacing what exists, before an installation and in an uninstall run: find the previous
// installation, ask whether to reinstall, run the licence dialog when still needed, stop the
// running client and remove the previous installation.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/exit_code.h"
#include "app/run_state.h"
#include "licence/eula_decision.h"
#include "removal/removal.h"

namespace quil::app {

// What `replaceExisting` decided: the run ends with `exitCode`, or it goes on with `licence`.
struct ReplaceOutcome {
  // 3021 when the reinstall question was not answered Yes, 3020 when the licence dialog was not
  // accepted; none when the previous installation is gone and the run goes on.
  std::optional<ExitCode> exitCode = std::nullopt;
  // When the run goes on: the licence decision it was given, or the licence dialog's.
  std::optional<licence::EulaDecision> licence = std::nullopt;
  // What the removal left for the restart, for the caller to hand over once it knows what the
  // run leaves.
  removal::DeferredDeletions deferred{};
};

// Asks whether to reinstall (not in an uninstallation) and runs the licence dialog when
// `earlyDecision` is none. Nothing is changed before both questions have been answered. The
// folder a product record names is removed only when it is an installation of this product (it
// holds a description of one of the payload's modules, or it is the default directory under
// another spelling); otherwise the run's installation directory is. `payloadNames` are the files
// the payload writes.
ReplaceOutcome replaceExisting(const RunState& run,
                               std::optional<licence::EulaDecision> earlyDecision,
                               const std::vector<std::u16string>& payloadNames);

}  // namespace quil::app
