// The renames and deletions that Windows carries out at its next restart, read from and written
// to its Session Manager's value "PendingFileRenameOperations" (under HKEY_LOCAL_MACHINE, which
// a user without administrator rights can read but not change).
#pragma once

#include <optional>
#include <vector>

#include "support/pending_renames.h"
#include "win/registry_value.h"

namespace quil::win {

// The pending renames; none when the value does not exist. A failure to read it raises
// WindowsIoError.
std::vector<PendingRename> readPendingRenames();

// Replaces the pending renames with `renames`; with none left the value is deleted. Raises
// WindowsIoError when it cannot be written (typically access denied).
void writePendingRenames(const std::vector<PendingRename>& renames);

// The value as stored, its type and data; none when it does not exist. A failure to read it
// raises WindowsIoError.
std::optional<RegistryValue> readPendingRenameValue();
// Puts `value` back as it was stored; none deletes the value.
void restorePendingRenameValue(const std::optional<RegistryValue>& value);

}  // namespace quil::win
