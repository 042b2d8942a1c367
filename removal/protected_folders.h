// The folders that no removal may take away and that no recorded installation directory may be:
// drive roots and the roots of volumes and shares, the user's profile, every shell folder of the
// user and of the machine (Documents, Desktop, Downloads, Application Data, the temporary
// folder, ...), and every folder that holds one of them. A folder is judged by what it is, not
// by how its path is spelt: another drive letter for the same folder, a short name, trailing
// dots or spaces, "\\?\" or ".." reach the same folder, and so its final path (where Windows
// resolves it to) and its volume serial number and file index.
#pragma once

#include <optional>
#include <vector>

#include "footprint/user_context.h"
#include "win/file_identity.h"
#include "win/file_path.h"

namespace quil::removal {

class ProtectedFolders {
 public:
  explicit ProtectedFolders(std::vector<win::FilePath> folders) : folders_(std::move(folders)) {}
  // The folders of the context's user and of this machine, as Windows names them when first
  // asked about one (the forty look-ups take a dozen milliseconds under Wine, and a run that
  // meets no folder to judge never needs them).
  static ProtectedFolders ofUser(const footprint::UserContext& userContext);

  // True for a root (of a drive, a volume, a share), one of the folders, a folder that holds one
  // of them, or a path through "..": by the folder's identity under any spelling, and by its
  // full path (ignoring case) where it cannot be opened.
  bool covers(const win::FilePath& folder) const;

 private:
  explicit ProtectedFolders(HANDLE userToken) : userToken_(userToken) {}
  const std::vector<win::FilePath>& folders() const;
  // Where Windows tells final paths: those of the folders (every spelling of a folder, and of
  // a folder above one, resolves to one of them or to a folder above one).
  const std::vector<std::u16string>& finalPaths() const;
  // Elsewhere (Windows XP): the identities of every folder, of each folder above it and of the
  // local drive roots. Each list is made at the first folder that exists.
  const std::vector<win::FileIdentity>& identities() const;

  // Whose folders are looked up at the first question; the lists are then kept.
  HANDLE userToken_ = nullptr;
  mutable std::optional<std::vector<win::FilePath>> folders_;
  mutable std::optional<std::vector<std::u16string>> finalPaths_;
  mutable std::optional<std::vector<win::FileIdentity>> identities_;
};

}  // namespace quil::removal
