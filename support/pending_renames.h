// The renames and deletions Windows carries out at its next restart, as its Session Manager
// keeps them in the registry value "PendingFileRenameOperations": a list of zero-terminated
// UTF-16 texts taken in pairs, each the source path and the target path, where an empty target
// deletes the source and a "!" before the target lets it replace an existing file. The paths
// are NT paths ("\??\C:\...").
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/quil_buffer.h"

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

// The value's data as the registry keeps it (UTF-16 units, least significant byte first) with
// the pairs that `withdraw` takes out, and those pairs. Every other byte stays as it was, also
// what belongs to no pair (the list's terminating empty text, a text without partner, a last odd
// byte), so that other programs' entries keep their exact form.
struct PendingWithdrawal {
  Bytes data;
  std::vector<PendingRename> withdrawn;
};
PendingWithdrawal withdrawPendingRenames(const Bytes& data,
                                         const std::function<bool(const PendingRename&)>& withdraw);

// The path a source or target names, as the program writes paths: without the "!" that lets a
// target replace, "\??\C:\x" as "C:\x", "\??\UNC\server\x" as "\\server\x". Other texts stay.
std::u16string pendingRenamePath(std::u16string_view text);

}  // namespace quil
