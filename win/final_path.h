// Where Windows resolves a file or folder to once every link, junction, mount point and other
// spelling (another drive letter, a short name, trailing dots) is followed: its final path, as
// GetFinalPathNameByHandleW tells it. Windows XP lacks that function (it is looked up at run
// time); there the answers are none.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "win/file_path.h"

namespace quil::win {

// Whether this Windows tells final paths.
bool finalPathsKnown();

// The final path of an open file or folder in the program's form of paths ("C:\...",
// "\\server\share\..."), without Windows' "\\?\" prefix; none when this Windows cannot tell or
// the call fails.
std::optional<std::u16string> finalPath(HANDLE handle);

// The final path of what `path` reaches; none when it cannot be opened (it is opened for its
// attributes only, shared in every way, so no other program is in the way) or this Windows
// cannot tell.
std::optional<std::u16string> finalPathOf(const FilePath& path);

// Whether the final path `path` lies below the final path `folder` (ignoring case); a path is
// not below itself.
bool finalPathIsBelow(std::u16string_view path, std::u16string_view folder);

}  // namespace quil::win
