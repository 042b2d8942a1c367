// The renames and deletions that Windows carries out at its next restart, read from and written
// to its Session Manager's value "PendingFileRenameOperations" (under HKEY_LOCAL_MACHINE, which
// a user without administrator rights can read but not change).
#pragma once

#include <vector>

#include "support/pending_renames.h"

namespace quil::win {

// The pending renames; none when the value does not exist. A failure to read it raises
// WindowsIoError.
std::vector<PendingRename> readPendingRenames();

// Replaces the pending renames with `renames`; with none left the value is deleted. Raises
// WindowsIoError when it cannot be written (typically access denied).
void writePendingRenames(const std::vector<PendingRename>& renames);

}  // namespace quil::win
