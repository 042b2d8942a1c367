/*
 * Plants files that stand for the user's own and later tells which of them changed. Contents are
 * computed from the name, so damaged() needs no stored copy and recomputes what plant() wrote.
 * Folders that had to be created are recorded parents first, and remove() walks that list
 * backwards.
 */
#include "common/user_files.h"

#include <windows.h>

#include "common/scratch_folder.h"

namespace quil::test {
namespace {

// Creates missing parents first. For "C:\a\b" it recurses to "C:\a", whose last backslash is at
// index 2, so the drive itself is never attempted. A file already at `path` gives false.
bool makeFolder(const std::wstring& path, std::vector<std::wstring>& made) {
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  std::size_t slash = path.find_last_of(L'\\');
  if (slash != std::wstring::npos && slash > 2 && !makeFolder(path.substr(0, slash), made))
    return false;
  if (!::CreateDirectoryW(path.c_str(), nullptr)) return false;
  made.push_back(path);
  return true;
}

}  // namespace

std::string userFileContents(const std::wstring& name) {
  std::string bytes("\x00\xff\r\n\x1a user's own ", 15);
  // Keeps the low byte of each character, so U+2122 adds 0x22. Files with different names normally
  // differ in content, which exposes a swap.
  for (wchar_t c : name) bytes.push_back(static_cast<char>(c & 0xFF));
  bytes += "\r\n";
  return bytes;
}

UserFiles::UserFiles(std::wstring folder) : folder_(std::move(folder)) {
  makeFolder(folder_, madeFolders_);
}

bool UserFiles::plant(const std::wstring& name) {
  std::wstring path = folder_ + L"\\" + name;
  std::size_t slash = path.find_last_of(L'\\');
  if (!makeFolder(path.substr(0, slash), madeFolders_)) return false;
  if (!writeWholeFile(path, userFileContents(name))) return false;
  // Recorded only after a complete write, so damaged() does not report a file that was never
  // planted.
  files_.push_back(name);
  return true;
}

bool UserFiles::plant(std::initializer_list<std::wstring> names) {
  bool all = true;
  // plant() stands before && so that the remaining names are still planted after one fails.
  for (const std::wstring& name : names) all = plant(name) && all;
  return all;
}

std::vector<std::wstring> UserFiles::damaged() const {
  std::vector<std::wstring> names;
  for (const std::wstring& name : files_) {
    std::wstring path = folder_ + L"\\" + name;
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    // A file that is missing, replaced by a folder or altered in content counts as damaged.
    bool intact = attributes != INVALID_FILE_ATTRIBUTES &&
                  (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                  readWholeFile(path) == userFileContents(name);
    if (!intact) names.push_back(name);
  }
  return names;
}

void UserFiles::remove() const {
  for (const std::wstring& name : files_) ::DeleteFileW((folder_ + L"\\" + name).c_str());
  // Only folders made here are listed, and RemoveDirectoryW leaves any that still hold something.
  for (auto folder = madeFolders_.rbegin(); folder != madeFolders_.rend(); ++folder)
    ::RemoveDirectoryW(folder->c_str());
}

}  // namespace quil::test
