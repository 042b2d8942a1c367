#include "resources/protected_folders.h"

#include "support/errors.h"
#include "win/shell_folders.h"
#include "win/temp_files.h"

namespace quil::resources {

ProtectedFolders ProtectedFolders::ofUser(const win::UserContext& userContext) {
  return ProtectedFolders(userContext.userToken);
}

const std::vector<win::FilePath>& ProtectedFolders::folders() const {
  if (folders_) return *folders_;
  std::vector<win::FilePath> folders;
  for (const std::u16string& path : win::userAndSystemFolders(userToken_))
    folders.emplace_back(path);
  try {
    folders.emplace_back(win::tempDirectory());
  } catch (const IoError&) {
  }
  folders_ = std::move(folders);
  return *folders_;
}

bool ProtectedFolders::covers(const win::FilePath& folder) const {
  win::FilePath full(folder.fullPath());
  // A drive, its root, the root of the current drive, a share ("\\server\share") or less.
  const std::size_t rootSegments = full.prefix() == u"\\\\" ? 2 : 0;
  if (full.segments().size() <= rootSegments) return true;
  // What ".." leads to is no folder of ours either.
  for (const std::u16string& segment : full.segments()) {
    if (segment == u"..") return true;
  }
  for (const win::FilePath& known : folders()) {
    if (known == full || known.isInside(full)) return true;
  }
  return false;
}

}  // namespace quil::resources
