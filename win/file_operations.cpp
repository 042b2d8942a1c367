/*
 * Deletes files, removes folders and moves files through Windows, given optional path texts. Each
 * function copies its view into a string first, since a view need not end in the zero that Windows
 * expects.
 */
#include "win/file_operations.h"

#include <windows.h>

#include <string>

#include "win/system_error.h"
#include "win/wide_text.h"

namespace quil::win {

void deleteFile(std::optional<std::u16string_view> path) {
  if (!path) return;
  std::u16string name(*path);
  if (!::DeleteFileW(wide(name))) throwLastIoError();
}

void removeDirectory(std::optional<std::u16string_view> path) {
  if (!path) return;
  std::u16string name(*path);
  if (!::RemoveDirectoryW(wide(name))) throwLastIoError();
}

void moveFile(std::optional<std::u16string_view> from, std::optional<std::u16string_view> to,
              std::uint32_t flags) {
  if (!from) return;
  std::u16string source(*from);
  std::u16string target = to ? std::u16string(*to) : std::u16string();
  // A missing target has to reach Windows as null; an empty text would not ask for deletion.
  if (!::MoveFileExW(wide(source), to ? wide(target) : nullptr, flags)) throwLastIoError();
}

}  // namespace quil::win
