/*
 * Creates missing folders from the outermost inwards and notes each one first, so that walking the
 * two parallel vectors backwards reaches a folder's contents before the folder itself.
 */
#include "resources/install_journal.h"

#include "support/errors.h"
#include "support/log_target.h"
#include "win/file_operations.h"

namespace quil::resources {

bool InstallJournal::createDirectories(const win::FilePath& folder) {
  if (folder.exists()) return folder.isDirectory();
  std::optional<win::FilePath> parent = folder.parent();
  if (!parent || !createDirectories(*parent)) return false;
  paths_.push_back(folder);
  folders_.push_back(true);
  return folder.makeDirectory();
}

void InstallJournal::undo() {
  // Testing the index before decrementing it lets the unsigned counter run from size - 1 to 0; an
  // empty journal does nothing.
  for (std::size_t i = paths_.size(); i-- > 0;) {
    const win::FilePath& path = paths_[i];
    try {
      if (folders_[i]) {
        win::removeDirectory(path.toString());
      } else {
        win::deleteFile(path.toString());
      }
      log(u"{%]kR6" + inQuotes(path.toString()), kLogInfo, u"pjou");
    } catch (const IoError& error) {
      log(u"{%]kR7" + inQuotes(path.toString()), error.message(), kLogInfo, u"pjou");
    }
  }
}

}  // namespace quil::resources
