// One installation as one transaction. Every change it makes goes through the scope's journal;
// at the end it either keeps them all (`commit`) or, on any other way out (an Abort, a failure
// raised through it), takes them all back newest first. Either way it then hands over, once,
// what the removal of the previous installation left for the next restart of Windows. That
// removal came before the installation and is not taken back.
#pragma once

#include <vector>

#include "payload/install_journal.h"
#include "removal/removal.h"
#include "win/file_path.h"

namespace quil::app {

class InstallationScope {
 public:
  explicit InstallationScope(removal::DeferredDeletions deferred)
      : deferred_(std::move(deferred)) {}
  // Not committed: undoes every change, then hands over everything the removal left.
  ~InstallationScope();
  InstallationScope(const InstallationScope&) = delete;
  InstallationScope& operator=(const InstallationScope&) = delete;

  payload::InstallJournal& journal() { return journal_; }

  // Keeps the installation, whose files lie in `folders` and in the folders the journal made:
  // what the removal left goes to Windows except the paths the installation uses, and what an
  // earlier run left pending for those is withdrawn, both as changes of the journal (a failure
  // there still takes everything back); then every change is kept.
  void commit(const std::vector<win::FilePath>& folders);

 private:
  removal::DeferredDeletions deferred_;
  payload::InstallJournal journal_;
  bool committed_ = false;
};

// Hands the removal's entries over to Windows for the next restart, except those `kept` paths
// (and folders holding them) that the run leaves; with a `journal`, each as its change.
void handOverDeferred(removal::DeferredDeletions& deferred,
                      const std::vector<win::FilePath>& kept = {},
                      payload::InstallJournal* journal = nullptr);

}  // namespace quil::app
