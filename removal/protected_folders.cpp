#include "removal/protected_folders.h"

#include <algorithm>

#include "support/errors.h"
#include "win/final_path.h"
#include "win/shell_folders.h"
#include "win/temp_files.h"
#include "win/volumes.h"

namespace quil::removal {
namespace {

// A drive, its root, the root of the current drive, a share ("\\server\share") or less.
bool isRoot(const win::FilePath& full) {
  const std::size_t rootSegments = full.prefix() == u"\\\\" ? 2 : 0;
  return full.segments().size() <= rootSegments;
}

// The folder and every folder above it, each once (the folders share most of the way up).
void addWithFoldersAbove(std::vector<win::FilePath>& paths, const win::FilePath& folder) {
  for (std::optional<win::FilePath> at = folder; at; at = at->parent()) {
    if (std::find(paths.begin(), paths.end(), *at) == paths.end()) paths.push_back(*at);
  }
}

}  // namespace

ProtectedFolders ProtectedFolders::ofUser(const footprint::UserContext& userContext) {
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

const std::vector<std::u16string>& ProtectedFolders::finalPaths() const {
  if (finalPaths_) return *finalPaths_;
  std::vector<std::u16string> finals;
  for (const win::FilePath& folder : folders()) {
    if (std::optional<std::u16string> final = win::finalPathOf(folder)) finals.push_back(*final);
  }
  finalPaths_ = std::move(finals);
  return *finalPaths_;
}

const std::vector<win::FileIdentity>& ProtectedFolders::identities() const {
  if (identities_) return *identities_;
  std::vector<win::FilePath> paths;
  for (const win::FilePath& folder : folders()) {
    win::FilePath full(folder.fullPath());
    addWithFoldersAbove(paths, full);
    // A folder reached through a junction (a redirected profile, "Application Data") has other
    // folders above it than its path shows.
    if (std::optional<std::u16string> final = win::finalPathOf(full)) {
      win::FilePath resolved(*final);
      if (resolved != full) addWithFoldersAbove(paths, resolved);
    }
  }
  for (const win::FilePath& root : win::localDriveRoots()) addWithFoldersAbove(paths, root);
  std::vector<win::FileIdentity> identities;
  for (const win::FilePath& path : paths) {
    std::optional<win::FileIdentity> identity = win::fileIdentity(path);
    if (identity && std::find(identities.begin(), identities.end(), *identity) == identities.end())
      identities.push_back(*identity);
  }
  identities_ = std::move(identities);
  return *identities_;
}

bool ProtectedFolders::covers(const win::FilePath& folder) const {
  win::FilePath full(folder.fullPath());
  if (isRoot(full)) return true;
  // What ".." leads to is no folder of ours either.
  for (const std::u16string& segment : full.segments()) {
    if (segment == u"..") return true;
  }
  for (const win::FilePath& known : folders()) {
    if (known == full || known.isInside(full)) return true;
  }
  std::optional<win::FileIdentity> identity = win::fileIdentity(full);
  if (!identity) return false;
  if (win::finalPathsKnown()) {
    // Windows resolves every spelling to one final path: the folder's own, or one above the
    // protected folders' own final paths, or a root.
    std::optional<std::u16string> final = win::finalPathOf(full);
    if (!final) return false;
    if (isRoot(win::FilePath(*final))) return true;
    for (const std::u16string& known : finalPaths()) {
      if (win::equalsIgnoreCase(known, *final) || win::finalPathIsBelow(known, *final)) return true;
    }
  } else {
    const std::vector<win::FileIdentity>& protectedIdentities = identities();
    if (std::find(protectedIdentities.begin(), protectedIdentities.end(), *identity) !=
        protectedIdentities.end()) {
      return true;
    }
  }
  // The root of whatever volume or share holds it.
  std::optional<win::FilePath> root = win::volumeRoot(full);
  return root && win::fileIdentity(*root) == identity;
}

}  // namespace quil::removal
