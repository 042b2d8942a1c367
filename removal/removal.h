// Removing an installation directory robustly: module descriptions, program folders with their
// content lists, name patterns, fixed names and the settings' extra files. A file that cannot be
// deleted (a running program holds it) is moved aside and, with every folder that cannot be
// removed, left for deletion at the next restart of Windows. Nothing here stops on a failure,
// and nothing deletes outside the folder a name belongs to: a name is deleted only where Windows
// resolves it to a file below that folder, links are never followed (a link is left where it
// is), and what is left for the restart is never a link.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "payload/install_journal.h"
#include "removal/protected_folders.h"
#include "win/file_path.h"

namespace quil::removal {

// The record of one removal run.
struct DeferredDeletions {
  // Paths not deleted at once, each prefixed by "f" (a file) or "d" (a folder), in the order
  // they were met, each once.
  std::vector<std::u16string> entries;
  // The folders never removed or scheduled, looked up at the first folder removal.
  std::optional<ProtectedFolders> protectedFolders;
  // The user's temporary folder, looked up at the first use.
  std::optional<std::u16string> temporaryFolder;
  // Set once moving a locked file into the temporary folder failed; from then on locked files
  // are moved aside within their own folder.
  bool sameFolderMode = false;
};

// Deletes the file, or moves it aside; true when it is gone from its folder. A folder of that
// name, and a name that Windows resolves to a file outside its folder (a link), are left where
// they are (false).
bool removeFile(DeferredDeletions& deferred, const win::FilePath& file);
// Removes an empty folder; true when it is gone. A folder that stays is scheduled; a file of
// that name, a link and a protected folder are left alone (false).
bool removeFolder(DeferredDeletions& deferred, const win::FilePath& folder);
// Removes the folder only when it is empty now; one that is not, a link and a protected folder
// stay and nothing is scheduled (a folder that is not this product's alone).
bool removeEmptyFolder(DeferredDeletions& deferred, const win::FilePath& folder);
// Hands every entry to Windows for deletion at the next restart, in order; refusals are logged.
// An entry whose path is gone is dropped. An entry for a path in `kept`, or for a folder that
// holds one, under any spelling, is left out: the installation that the run leaves uses it. With
// a `journal`, each hand-over is a change of that journal.
void scheduleDeferred(DeferredDeletions& deferred, const std::vector<win::FilePath>& kept = {},
                      payload::InstallJournal* journal = nullptr);

// Removes what an installation left in `directory`, the product's own folder, then the
// directory itself. `launcherNames` are the launchers an installation may have written besides
// the environment's own name (the settings' and the product record's). A directory that is a
// link is left as it is.
void removeInstalledFiles(const win::FilePath& directory, DeferredDeletions& deferred,
                          std::u16string_view environmentName,
                          const std::vector<std::u16string>& extraFiles,
                          const std::vector<std::u16string>& launcherNames = {});
// Removes from a folder that other programs may share (the protected-mode installation
// directory, any folder but the product's own) only this product's names: the files that the
// descriptions of the modules `moduleNames` list and those descriptions, and `productNames`
// (the launchers of the settings, the payload's and the generated files). No name pattern, no
// fixed name and no program folder applies; the folder goes only when that leaves it empty.
void removeProductFiles(const win::FilePath& folder, DeferredDeletions& deferred,
                        const std::vector<std::u16string>& moduleNames,
                        const std::vector<std::u16string>& productNames);

// Deletes every file whose name starts with "tmp-" (ignoring case) in `folder`.
void removeTempFiles(DeferredDeletions& deferred, const win::FilePath& folder);

// `name` resolved in `folder` when the result lies inside the folder, otherwise none.
std::optional<win::FilePath> resolveInside(const win::FilePath& folder, std::u16string_view name);

}  // namespace quil::removal
