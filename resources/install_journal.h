// The rollback journal of an installation: every file and folder the running installation has
// created, in creation order, so that a failed installation can be undone.
#pragma once

#include <vector>

#include "win/file_path.h"

namespace quil::resources {

class InstallJournal {
 public:
  // Records a file (or link) before it is written.
  void append(const win::FilePath& file) {
    paths_.push_back(file);
    folders_.push_back(false);
  }
  const std::vector<win::FilePath>& paths() const { return paths_; }

  // Like `FilePath::makeDirectories`, but each folder this call creates is recorded just before
  // it is created. True when the folder exists at the end.
  bool createDirectories(const win::FilePath& folder);

  // Newest first: removes each folder this journal made (only when empty) and deletes each
  // recorded file; failures are ignored. Files that existed before and were overwritten are
  // deleted too. A folder standing where a file was to be written is somebody else's and stays.
  void undo();

 private:
  std::vector<win::FilePath> paths_;
  std::vector<bool> folders_;  // per path: a folder that `createDirectories` made
};

}  // namespace quil::resources
