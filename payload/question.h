// How a lower layer asks the user: the caller passes the question in (the flow hands over the
// localized, silent-aware message box), so that this layer never calls the user interface.
#pragma once

#include <cstdint>
#include <functional>

#include "payload/settings/localized_message.h"

namespace quil::payload {

// Shows `message` with the MessageBoxW `type` (MB_OK, MB_ABORTRETRYIGNORE, ...) and returns the
// button pressed (IDOK, IDABORT, ...); a silent run returns `silentAnswer` without showing
// anything.
using AskQuestion =
    std::function<int(const settings::Message& message, std::uint32_t type, int silentAnswer)>;

}  // namespace quil::payload
