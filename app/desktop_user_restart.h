// The restart of an installation under the desktop user, for an installer that an
// administrator of another account elevated: the copy runs as the desktop user and this process
// waits for it and ends with its exit code.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string_view>

#include "app/run_mode.h"
#include "app/switch_map.h"

namespace quil::app {

struct RestartOutcome {
  enum class Kind {
    kNotRestarted,  // go on in this process (no restart needed, or already the restarted copy)
    kFinished,      // the copy ran; `exitCode` is its exit code, to become this process's
    kFailed,        // the restart failed (logged); `exitCode` is 3051, the flow tells the user
  };
  Kind kind = Kind::kNotRestarted;
  std::uint32_t exitCode = 0;
};

// Called with the environment name after the copy succeeded (exit code 3010 to 3019): writes
// the machine-wide Internet Explorer pre-approval, which only this elevated process can.
using PreApprovalWriter = std::function<void(std::u16string_view environmentName)>;

// Unless `mode` is the restarted copy, and with a desktop user's token: starts this program again
// under that token with the same switches plus "restarted", waits for it without limit and
// calls `addPreApproval` on its success.
RestartOutcome restartAsDesktopUser(const SwitchMap& switches, const RunMode& mode,
                                    std::u16string_view environmentName,
                                    const PreApprovalWriter& addPreApproval);

// The restart itself, under a token already found (it needs TOKEN_DUPLICATE; the caller keeps
// it): kFinished with the copy's exit code, or kFailed after an I/O failure.
RestartOutcome restartWithToken(HANDLE desktopToken, const SwitchMap& switches,
                                std::u16string_view environmentName,
                                const PreApprovalWriter& addPreApproval);

}  // namespace quil::app
