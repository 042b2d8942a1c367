// Removing an installation directory robustly: module descriptions, program folders with their
// content lists, name patterns, fixed names and the settings' extra files. A file that cannot be
// deleted (a running program holds it) is moved aside and, with every folder that cannot be
// removed, left for deletion at the next restart of Windows. Nothing here stops on a failure,
// and nothing deletes outside the folder a name belongs to.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win/file_path.h"

namespace quil::resources {

// The record of one removal run.
struct DeferredDeletions {
  // Paths not deleted at once, each prefixed by "f" (a file) or "d" (a folder), in order.
  std::vector<std::u16string> entries;
  // The user's temporary folder, looked up at the first use.
  std::optional<std::u16string> temporaryFolder;
  // Set once moving a locked file into the temporary folder failed; from then on locked files
  // are moved aside within their own folder.
  bool sameFolderMode = false;
};

// Deletes the file, or moves it aside; true when it is gone from its folder.
bool removeFile(DeferredDeletions& deferred, const win::FilePath& file);
// Removes an empty folder; true when it is gone. A folder that stays is scheduled.
bool removeFolder(DeferredDeletions& deferred, const win::FilePath& folder);
// Hands every entry to Windows for deletion at the next restart; refusals are logged.
void scheduleDeferred(DeferredDeletions& deferred);

// Removes what an installation left in `directory`, then the directory itself.
void removeInstalledFiles(const win::FilePath& directory, DeferredDeletions& deferred,
                          std::u16string_view environmentName,
                          const std::vector<std::u16string>& extraFiles);
// Deletes every file whose name starts with "tmp-" (ignoring case) in `folder`.
void removeTempFiles(DeferredDeletions& deferred, const win::FilePath& folder);

// `name` resolved in `folder` when the result lies inside the folder, otherwise none.
std::optional<win::FilePath> resolveInside(const win::FilePath& folder, std::u16string_view name);

}  // namespace quil::resources
