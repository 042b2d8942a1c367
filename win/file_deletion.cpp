#include "win/file_deletion.h"

#include <windows.h>

#include "win/final_path.h"
#include "win/optional_function.h"
#include "win/scoped_handle.h"
#include "win/system_error.h"
#include "win/wide_text.h"

namespace quil::win {
namespace {

using SetFileInformationFunction = BOOL WINAPI(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);

SetFileInformationFunction* setFileInformationFunction() {
  static auto* const function =
      optionalFunction<SetFileInformationFunction>("Kernel32.dll", "SetFileInformationByHandle");
  return function;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A link is opened as itself, a folder at all (for its final path).
constexpr DWORD kOpenAsItself = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

bool isFolder(const FilePath& path) {
  DWORD attributes = ::GetFileAttributesW(wide(path.toString()));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool liesWithin(const FilePath& path, const std::optional<std::u16string>& within) {
  if (!within || !finalPathsKnown()) return true;
  ScopedHandle handle(::CreateFileW(wide(path.toString()), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                    OPEN_EXISTING, kOpenAsItself, nullptr));
  if (!handle) return false;
  std::optional<std::u16string> final = finalPath(handle.get());
  return !final || finalPathIsBelow(*final, *within);
}

FileDeletion deleteFileWithin(const FilePath& path, const std::optional<std::u16string>& within) {
  const std::u16string& name = path.toString();
  // Without backup semantics a folder does not open: deleting one would take a user's empty
  // folder of that name (and asking every file whether it is one costs a third more).
  ScopedHandle handle(::CreateFileW(wide(name), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle) {
    DWORD code = ::GetLastError();
    if (code == ERROR_ACCESS_DENIED && isFolder(path)) return FileDeletion::kFolder;
    // In use by a program that shares no deletion: it may still be a link to elsewhere, which
    // must not be moved aside and handed to the restart either.
    if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND && !liesWithin(path, within))
      return FileDeletion::kOutside;
    throw windowsIoError(code);
  }
  if (within) {
    std::optional<std::u16string> final = finalPath(handle.get());
    if (final && !finalPathIsBelow(*final, *within)) return FileDeletion::kOutside;
  }
  if (SetFileInformationFunction* setInformation = setFileInformationFunction()) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!setInformation(handle.get(), FileDispositionInfo, &disposition, sizeof disposition))
      throwLastIoError();
    return FileDeletion::kDeleted;
  }
  handle.reset();
  if (!::DeleteFileW(wide(name))) throwLastIoError();
  return FileDeletion::kDeleted;
}

}  // namespace quil::win
