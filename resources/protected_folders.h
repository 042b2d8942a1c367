// The folders that no removal may take away and that no recorded installation directory may be:
// drive roots and the roots of shares, the user's profile, every shell folder of the user and
// of the machine (Documents, Desktop, Downloads, Application Data, the temporary folder, ...),
// and every folder that holds one of them.
#pragma once

#include <vector>

#include "win/file_path.h"
#include "win/user_context.h"

namespace quil::resources {

class ProtectedFolders {
 public:
  explicit ProtectedFolders(std::vector<win::FilePath> folders) : folders_(std::move(folders)) {}
  // The folders of the context's user and of this machine, as Windows names them now.
  static ProtectedFolders ofUser(const win::UserContext& userContext);

  // True for a root, one of the folders, a folder that holds one of them, or a path through "..";
  // compared as full paths without regard to case.
  bool covers(const win::FilePath& folder) const;

 private:
  std::vector<win::FilePath> folders_;
};

}  // namespace quil::resources
