// Which file or folder a path reaches, however the path is spelt: the same folder can be reached
// through another drive letter (a subst drive, Wine's Z: drive for the folders of its C: drive)
// or a mapped share, which a comparison of path texts does not see.
#pragma once

#include <cstdint>
#include <optional>

#include "win/file_path.h"

namespace quil::win {

// The volume's serial number and the file index (GetFileInformationByHandle): equal for every
// path that reaches the same file or folder while it exists.
struct FileIdentity {
  std::uint32_t volumeSerial = 0;
  std::uint64_t fileIndex = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file or folder; none when it cannot be opened or its volume gives no
// file index (some network file systems report 0).
std::optional<FileIdentity> fileIdentity(const FilePath& path);

// Whether two paths reach the same file or folder: by their identities when both can be opened,
// otherwise by their full paths (ignoring case).
bool isSameFile(const FilePath& a, const FilePath& b);

// Whether the path names a link of its own: a reparse point (a junction, a mount point, a
// symbolic link; Wine shows a Unix symbolic link to a folder as one). False when it is missing.
bool isReparsePoint(const FilePath& path);

// Whether the path names a folder that is itself no link (see isReparsePoint).
bool isRealFolder(const FilePath& path);

// Whether `path` lies inside `folder`: by their texts first, else by the identity of `folder`
// and of each folder above `path`.
bool liesInside(const FilePath& path, const FilePath& folder);

}  // namespace quil::win
