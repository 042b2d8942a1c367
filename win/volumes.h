// The roots of the file systems a path can lead to: the drive roots of this machine and the root
// of the volume (a drive, a mounted folder or a share) that holds a path.
#pragma once

#include <optional>
#include <vector>

#include "win/file_path.h"

namespace quil::win {

// "X:\" for every drive letter whose drive is a fixed or RAM disk (Wine's drives included);
// removable, optical and network drives are left out, as looking at them can wait for a medium
// or a server.
std::vector<FilePath> localDriveRoots();

// The root of the volume that holds `path` (GetVolumePathNameW: "C:\", a mounted folder,
// "\\server\share\"); none when Windows cannot tell.
std::optional<FilePath> volumeRoot(const FilePath& path);

}  // namespace quil::win
