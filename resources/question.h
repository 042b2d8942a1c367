// How a lower layer asks the user: the caller passes the question in (the flow hands over the
// localized, silent-aware message box), so that this layer never calls the user interface.
#pragma once

#include <cstdint>
#include <functional>

#include "resources/settings/localized_message.h"

namespace quil::resources {

// Shows `message` with the MessageBoxW `type` and returns the button pressed; a silent run
// returns `silentAnswer` without showing anything.
using AskQuestion =
    std::function<int(const Message& message, std::uint32_t type, int silentAnswer)>;

// MessageBoxW values used by the questions of this layer.
inline constexpr std::uint32_t kAbortRetryIgnore = 2;  // MB_ABORTRETRYIGNORE
inline constexpr int kAnswerAbort = 3;                 // IDABORT
inline constexpr int kAnswerRetry = 4;                 // IDRETRY
inline constexpr int kAnswerIgnore = 5;                // IDIGNORE

}  // namespace quil::resources
