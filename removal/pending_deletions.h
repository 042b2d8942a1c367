// What Windows is to delete or rename at its next restart must spare the installation that a run
// leaves behind: the paths it keeps (its files, links and the folders holding them) are neither
// handed over by this run nor left pending from an earlier one, however an entry spells them.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "payload/install_journal.h"
#include "win/file_identity.h"
#include "win/file_path.h"

namespace quil::removal {

// True when `path` is one of `kept`, or a folder that holds one of them, by their texts.
bool touchesKept(const win::FilePath& path, const std::vector<win::FilePath>& kept);

// The paths a run keeps, recognised under any spelling of a path that exists: by text first,
// then by what the path is (its identity against the kept folders and the folders above them;
// below a kept folder, the path spelt from that folder).
class KeptPaths {
 public:
  // `paths` must outlive this object.
  explicit KeptPaths(const std::vector<win::FilePath>& paths) : paths_(paths) {}

  // True when `path` is one of the kept paths or a folder that holds one.
  bool touchedBy(const win::FilePath& path) const;

 private:
  // A kept path that no other kept path holds, with its identity and the identities of the
  // folders above it.
  struct Top {
    win::FilePath path;
    win::FileIdentity identity;
    std::vector<win::FileIdentity> above;
  };
  const std::vector<Top>& tops() const;

  const std::vector<win::FilePath>& paths_;
  mutable std::optional<std::vector<Top>> tops_;
};

// Withdraws what an earlier run left pending for the next restart on a kept path or a folder
// holding one, under any spelling: a deletion, a rename away from it, a rename onto it. The
// list is changed only when it is unchanged since it was read (it is read again right before
// the write, and a few times over when another program changed it), every other entry keeps
// its exact bytes, and an entry that should go but cannot (the list cannot be read or changed,
// Windows lets only administrators change it; it kept changing) is reported at WARNING. With a
// `journal`, the withdrawal is a change of that journal. `beforeWrite`, when given, is called
// between the reading and the second reading (a test changes the list there).
void withdrawPendingDeletions(const std::vector<win::FilePath>& kept,
                              payload::InstallJournal* journal = nullptr,
                              const std::function<void()>& beforeWrite = {});

}  // namespace quil::removal
