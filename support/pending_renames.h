// The renames and deletions Windows carries out at its next restart, as its Session Manager
// keeps them in the registry value "PendingFileRenameOperations": a list of zero-terminated
// UTF-16 texts taken in pairs, each the source path and the target path, where an empty target
// deletes the source and a "!" before the target lets it replace an existing file. The paths
// are NT paths ("\??\C:\...").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quil {

struct PendingRename {
  std::u16string source;
  std::u16string target;  // empty: the source is deleted
};

// The pairs of the value's text (its data as UTF-16 units). A text without a partner at the
// end (the list's own terminating empty text) is no pair.
std::vector<PendingRename> parsePendingRenames(std::u16string_view value);

// The value's text for `renames`: each source and target with its zero, then one more zero.
std::u16string formatPendingRenames(const std::vector<PendingRename>& renames);

// The path a source or target names, as the program writes paths: without the "!" that lets a
// target replace, "\??\C:\x" as "C:\x", "\??\UNC\server\x" as "\\server\x". Other texts stay.
std::u16string pendingRenamePath(std::u16string_view text);

}  // namespace quil
