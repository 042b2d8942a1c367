#include "win/volumes.h"

#include <windows.h>

#include <string>

#include "win/wide_text.h"

namespace quil::win {

std::vector<FilePath> localDriveRoots() {
  std::vector<FilePath> roots;
  DWORD drives = ::GetLogicalDrives();
  for (int letter = 0; letter < 26; ++letter) {
    if (!(drives & (1u << letter))) continue;
    std::u16string root{static_cast<char16_t>(u'A' + letter), u':', u'\\'};
    UINT type = ::GetDriveTypeW(wide(root));
    if (type == DRIVE_FIXED || type == DRIVE_RAMDISK) roots.emplace_back(root);
  }
  return roots;
}

std::optional<FilePath> volumeRoot(const FilePath& path) {
  std::u16string buffer(MAX_PATH + 1, u'\0');
  if (!::GetVolumePathNameW(wide(path.toString()), wideMutable(buffer),
                            static_cast<DWORD>(buffer.size()))) {
    return std::nullopt;
  }
  buffer.resize(buffer.find(u'\0'));
  return FilePath(buffer);
}

}  // namespace quil::win
