// What Windows is to delete or rename at its next restart must spare the installation that a run
// leaves behind: the paths it keeps (its files, links and the folders holding them) are neither
// handed over by this run nor left pending from an earlier one.
#pragma once

#include <vector>

#include "win/file_path.h"
#include "win/install_journal.h"

namespace quil::resources {

// True when `path` is one of `kept`, or a folder that holds one of them.
bool touchesKept(const win::FilePath& path, const std::vector<win::FilePath>& kept);

// Withdraws what an earlier run left pending for the next restart on a kept path or a folder
// holding one: a deletion, a rename away from it, a rename onto it. Where the list cannot be
// changed (Windows lets only administrators change it), each such entry is reported at WARNING.
// With a `journal`, the withdrawal is a change of that journal.
void withdrawPendingDeletions(const std::vector<win::FilePath>& kept,
                              win::InstallJournal* journal = nullptr);

}  // namespace quil::resources
