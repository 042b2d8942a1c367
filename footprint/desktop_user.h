// The token of the user who owns the desktop, for an installer that an administrator of
// another account elevated.
#pragma once

#include "win/scoped_handle.h"

namespace quil::footprint {

// The shell's token (rights TOKEN_ASSIGN_PRIMARY, TOKEN_DUPLICATE, TOKEN_QUERY) when this
// process runs with full administrator rights under another account than the desktop's shell;
// none otherwise, also when any step fails (logged).
win::ScopedHandle findDesktopUserToken();

}  // namespace quil::footprint
