// What an installation can change on the machine, taken whole so that two moments can be
// compared: every file and folder below the user's profile (a file with its bytes, time and
// attributes), every key of the user's registry with its values (type and data; but for Wine's
// own keys that change on Wine's time: its menu builder's record of the links it mirrors on the
// host, its session's copy of the system parameters), and Windows' list of what to delete at
// the next restart.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace quil::test {

struct MachineSnapshot {
  // Path to what lies there: "folder", or a file's attributes, time, size and bytes.
  std::map<std::wstring, std::string> files;
  // "HKCU\<key path>" to "key", and "HKCU\<key path>\\<value name>" to type and data.
  std::map<std::wstring, std::string> registry;
  // The data of "PendingFileRenameOperations" as stored; "(none)" without the value.
  std::string pendingRenames;
};

// The snapshot, leaving out the folders in `skipped` and everything below them.
MachineSnapshot takeSnapshot(const std::vector<std::wstring>& skipped);

// What differs, one line each ("added", "removed", "changed" and the name), at most `limit`
// lines; empty when the two are equal.
std::vector<std::string> differences(const MachineSnapshot& before, const MachineSnapshot& after,
                                     std::size_t limit = 20);

}  // namespace quil::test
