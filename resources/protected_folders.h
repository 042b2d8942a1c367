// The folders that no removal may take away and that no recorded installation directory may be:
// drive roots and the roots of shares, the user's profile, every shell folder of the user and
// of the machine (Documents, Desktop, Downloads, Application Data, the temporary folder, ...),
// and every folder that holds one of them.
#pragma once

#include <optional>
#include <vector>

#include "win/file_path.h"
#include "win/user_context.h"

namespace quil::resources {

class ProtectedFolders {
 public:
  explicit ProtectedFolders(std::vector<win::FilePath> folders) : folders_(std::move(folders)) {}
  // The folders of the context's user and of this machine, as Windows names them when first
  // asked about one (the forty look-ups take a dozen milliseconds under Wine, and a run that
  // meets no folder to judge never needs them).
  static ProtectedFolders ofUser(const win::UserContext& userContext);

  // True for a root, one of the folders, a folder that holds one of them, or a path through "..";
  // compared as full paths without regard to case.
  bool covers(const win::FilePath& folder) const;

 private:
  explicit ProtectedFolders(HANDLE userToken) : userToken_(userToken) {}
  const std::vector<win::FilePath>& folders() const;

  // Whose folders are looked up at the first question; the list is then kept.
  HANDLE userToken_ = nullptr;
  mutable std::optional<std::vector<win::FilePath>> folders_;
};

}  // namespace quil::resources
