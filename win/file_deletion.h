// Deleting a file only where Windows finds it: a name in a folder can be a link, or lead through
// one, to a file elsewhere (a user's document), and what Windows deletes through such a name
// differs (Wine deletes the file a Unix symbolic link points at). The file is opened without
// following a link of its own, its final path is checked, and it is deleted through that same
// handle, so that nothing can come between the check and the deletion.
#pragma once

#include <optional>
#include <string>

#include "win/file_path.h"

namespace quil::win {

enum class FileDeletion {
  kDeleted,
  kFolder,   // a folder bears the name: nothing was deleted
  kOutside,  // Windows resolves the name to something outside `within`: nothing was deleted
};

// Deletes the file at `path` when its final path lies below `within` (a final path, see
// win/final_path.h); where this Windows tells no final paths, or `within` is none, it is deleted
// as DeleteFileW deletes it. Raises WindowsIoError with the code of the failing call when the
// file cannot be opened for deletion (missing, in use) or deleted (read-only), unless it then
// turns out to lie outside.
FileDeletion deleteFileWithin(const FilePath& path, const std::optional<std::u16string>& within);

// Whether Windows resolves `path` to something below `within`; true where this Windows tells no
// final paths or `within` is none, false when the path cannot be opened at all.
bool liesWithin(const FilePath& path, const std::optional<std::u16string>& within);

}  // namespace quil::win
