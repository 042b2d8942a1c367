// The journal of an installation: the one door through which every change of the installation
// reaches the machine (a file written or replaced, a folder made, a shortcut, a registry key
// made or deleted, a value written or deleted, a change of Windows' list of what to delete at the
// next restart). Each change is recorded with what its undo needs before it is made; `undo`
// takes the changes back newest first, `commit` keeps them. What undo removes is what the
// journal made, recognised by what it is (the file or folder it created, a key with nothing in it
// but what the journal wrote), not by a name alone.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "win/file_path.h"
#include "win/file_stream.h"
#include "win/registry_key.h"
#include "win/registry_value.h"

namespace quil::payload {

class InstallJournal;

// A registry key opened or made through a journal. Values written through it
// (`RegistryValue::write`) and keys made or deleted below it are changes of that journal.
class JournaledKey {
 public:
  JournaledKey(JournaledKey&&) = default;
  JournaledKey& operator=(JournaledKey&&) = default;

  // The open key, for reading.
  const win::RegistryKey& key() const { return key_; }
  // The predefined root and the path below it.
  HKEY root() const { return root_; }
  const std::u16string& path() const { return path_; }
  InstallJournal& journal() const { return *journal_; }
  // Closes the key; raises when RegCloseKey fails.
  void close() { closeKey(key_); }

 private:
  friend class InstallJournal;
  JournaledKey(InstallJournal& journal, HKEY root, std::u16string path, win::RegistryKey key)
      : journal_(&journal), root_(root), path_(std::move(path)), key_(std::move(key)) {}

  InstallJournal* journal_;
  HKEY root_;
  std::u16string path_;
  win::RegistryKey key_;
};

// Called at the journal's door for every change, with the change's number (from 1) and whether
// it has been made yet: first before the change is made, then after. A failure it raises is the
// change's failure. The shipped program installs none; a test build of the installer installs
// one that makes a chosen change fail.
using ChangeHook = void (*)(std::size_t number, bool made);
void setChangeHook(ChangeHook hook);

class InstallJournal {
 public:
  InstallJournal();
  // Whatever is neither committed nor undone is undone.
  ~InstallJournal();
  InstallJournal(const InstallJournal&) = delete;
  InstallJournal& operator=(const InstallJournal&) = delete;

  // A point to undo back to.
  std::size_t mark() const { return changes_.size(); }

  // Every file, link and folder this journal has written or made, in order.
  std::vector<win::FilePath> paths() const;

  // Like `FilePath::makeDirectories`, each folder it makes a change. True when the folder exists
  // at the end.
  bool createDirectories(const win::FilePath& folder);

  // A new or truncated file, written in place (FileOutput without append). A file that was there
  // keeps a copy of its bytes, time and attributes beside it until the journal ends; when the
  // copy cannot be made, the file is not touched and the failure is raised.
  win::FileOutput createFile(const win::FilePath& file);

  // The shortcut file `link` (`createShortcut`), a file change like `createFile`.
  void createShortcut(const win::FilePath& link,
                      std::optional<std::u16string_view> workingDirectory,
                      std::optional<std::u16string_view> target,
                      std::optional<std::u16string_view> iconPath, int iconIndex,
                      std::optional<std::u16string_view> arguments);

  // Opens or makes `path` under the predefined `root`, each level it makes a change. The key is
  // open with `access` and the right to read values (which the undo of a value needs).
  JournaledKey createKey(HKEY root, std::u16string_view path, REGSAM access);
  JournaledKey createKey(const JournaledKey& parent, std::u16string_view path, REGSAM access);
  // Opens an existing key below `parent`; no change.
  JournaledKey openKey(const JournaledKey& parent, std::u16string_view path, REGSAM access);
  // Writes a value; one that existed keeps its old data and type for the undo.
  void setValue(const JournaledKey& key, std::u16string_view name, const win::RegistryValue& value);
  void deleteValue(const JournaledKey& key, std::u16string_view name);
  // Deletes the subkey `name` of `parent`, which has no subkeys; its values are kept for the
  // undo.
  void deleteKey(const JournaledKey& parent, std::u16string_view name);

  // A change that `change` makes to Windows' list of what to delete or rename at its next
  // restart. The undo puts the list back as it was, unless another program changed it since.
  void changeRestartList(const std::function<void()>& change);

  // Takes back every change made after `mark`, newest first. A change that cannot be taken back
  // is logged and left; nothing is raised.
  void undo(std::size_t mark = 0) noexcept;
  // Keeps every change; the copies of replaced files are deleted.
  void commit();

  struct Change;

 private:
  // The door: records `change`, then makes it with `make`.
  void make(std::unique_ptr<Change> change, const std::function<void(Change&)>& apply);
  void writeFile(const win::FilePath& file, const std::function<void()>& write);
  void makeFolder(const win::FilePath& folder);

  std::vector<std::unique_ptr<Change>> changes_;
  std::size_t made_ = 0;  // the number of changes that reached the door
  // The folders this journal made and the files it wrote since: a file of a made folder that it
  // has not written yet cannot be there, so nothing needs keeping and nobody asks Windows (which,
  // for a name that is not there, searches the whole folder for it in another case).
  std::unordered_set<win::FilePath> madeFolders_;
  std::unordered_set<win::FilePath> writtenFiles_;
};

// `change` to the restart list, as a change of `journal` when there is one.
// Writes `value` as a change of the key's journal: a value that existed keeps its old data and
// type for the undo.
void writeValue(const JournaledKey& key, std::u16string_view name, const win::RegistryValue& value);

void changeRestartList(InstallJournal* journal, const std::function<void()>& change);

}  // namespace quil::payload
