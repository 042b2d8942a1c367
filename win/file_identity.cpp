#include "win/file_identity.h"

#include <windows.h>

#include "win/scoped_handle.h"
#include "win/wide_text.h"

namespace quil::win {

std::optional<FileIdentity> fileIdentity(const FilePath& path) {
  // Attributes only, shared in every way, so that no open file or folder is in the way; a
  // folder opens only with backup semantics.
  ScopedHandle handle(::CreateFileW(wide(path.toString()), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(handle.get(), &information)) return std::nullopt;
  FileIdentity identity;
  identity.volumeSerial = information.dwVolumeSerialNumber;
  identity.fileIndex =
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  if (identity.fileIndex == 0) return std::nullopt;
  return identity;
}

namespace {

std::optional<DWORD> attributes(const FilePath& path) {
  DWORD value = ::GetFileAttributesW(wide(path.toString()));
  if (value == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return value;
}

}  // namespace

bool isSameFile(const FilePath& a, const FilePath& b) {
  std::optional<FileIdentity> first = fileIdentity(a);
  std::optional<FileIdentity> second = first ? fileIdentity(b) : std::nullopt;
  if (first && second) return *first == *second;
  return FilePath(a.fullPath()) == FilePath(b.fullPath());
}

bool isReparsePoint(const FilePath& path) {
  std::optional<DWORD> value = attributes(path);
  return value && (*value & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool isRealFolder(const FilePath& path) {
  std::optional<DWORD> value = attributes(path);
  return value && (*value & FILE_ATTRIBUTE_DIRECTORY) && !(*value & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool liesInside(const FilePath& path, const FilePath& folder) {
  if (path.isInside(folder)) return true;
  std::optional<FileIdentity> target = fileIdentity(folder);
  if (!target) return false;
  for (std::optional<FilePath> above = path.parent(); above; above = above->parent()) {
    if (fileIdentity(*above) == target) return true;
  }
  return false;
}

}  // namespace quil::win
