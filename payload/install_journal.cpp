#include "payload/install_journal.h"

#include <utility>

#include "support/errors.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "win/file_identity.h"
#include "win/file_operations.h"
#include "win/pending_renames.h"
#include "win/scoped_handle.h"
#include "win/shortcut.h"
#include "win/system_error.h"
#include "win/temp_files.h"
#include "win/wide_text.h"

namespace quil::payload {
namespace {

constexpr std::u16string_view kTag = u"pjou";
constexpr std::int32_t kCopyPiece = 64 * 1024;
// A file that another program holds for a moment (the shell reading the target of a new link, a
// virus scanner looking at a new program) is tried again, every 50 ms for two seconds.
constexpr int kInUseRetries = 40;
constexpr DWORD kInUseWaitMs = 50;

ChangeHook changeHook = nullptr;

std::u16string keyText(const std::u16string& path, std::u16string_view name) {
  return inQuotes(path + u"\\" + std::u16string(name));
}

// The value's data and type; none when it does not exist.
std::optional<win::RegistryValue> valueOrNone(const win::RegistryKey& key,
                                              std::u16string_view name) {
  try {
    return win::RegistryValue::read(key, name);
  } catch (const WindowsIoError& error) {
    if (error.code() == ERROR_FILE_NOT_FOUND) return std::nullopt;
    throw;
  }
}

std::vector<std::pair<std::u16string, win::RegistryValue>> allValues(const win::RegistryKey& key) {
  std::vector<std::pair<std::u16string, win::RegistryValue>> values;
  for (std::uint32_t index = 0;; ++index) {
    std::optional<std::u16string> name = valueName(key, index);
    if (!name) return values;
    win::RegistryValue value = win::RegistryValue::read(key, *name);
    values.emplace_back(std::move(*name), std::move(value));
  }
}

bool isEmptyKey(const win::RegistryKey& key) {
  DWORD subKeys = 0;
  DWORD values = 0;
  LONG result = ::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr,
                                   &values, nullptr, nullptr, nullptr, nullptr);
  if (result != ERROR_SUCCESS) throw win::windowsIoError(static_cast<std::uint32_t>(result));
  return subKeys == 0 && values == 0;
}

// Runs `change` again while it fails because another program has the file or folder open.
void unlessInUse(const std::function<void()>& change) {
  for (int attempt = 0;; ++attempt) {
    try {
      change();
      return;
    } catch (const WindowsIoError& error) {
      const bool inUse = error.code() == ERROR_SHARING_VIOLATION ||
                         error.code() == ERROR_LOCK_VIOLATION ||
                         error.code() == ERROR_ACCESS_DENIED;
      if (!inUse || attempt == kInUseRetries) throw;
    }
    ::Sleep(kInUseWaitMs);
  }
}

bool isMissing(const WindowsIoError& error) {
  return error.code() == ERROR_FILE_NOT_FOUND || error.code() == ERROR_PATH_NOT_FOUND;
}

// Copies the first `count` bytes of `from` into `to`, which is made new or truncated in place.
void copyBytes(const win::FilePath& from, const win::FilePath& to, std::int64_t count) {
  win::FileInput in(from);
  win::FileOutput out(to, false);
  Bytes piece(kCopyPiece);
  while (count > 0) {
    std::int32_t wanted = count < kCopyPiece ? static_cast<std::int32_t>(count) : kCopyPiece;
    std::int32_t read = in.read(piece.data(), 0, wanted);
    if (read <= 0) break;
    out.write(piece.data(), 0, read);
    count -= read;
  }
  out.close();
  in.close();
}

// What a file was before it was replaced: a copy of its bytes beside it, its time and attributes.
struct FileCopy {
  win::FilePath copy;
  FILETIME lastWrite{};
  DWORD attributes = 0;
};

FileCopy copyBeside(const win::FilePath& file, const WIN32_FILE_ATTRIBUTE_DATA& data) {
  std::optional<win::FilePath> folder = file.parent();
  std::optional<std::u16string> name =
      win::tempFileName(folder ? folder->fullPath() : win::FilePath().fullPath(), u"qui", 0);
  if (!name) throw IoError(u"No name for a copy of " + file.toString());
  FileCopy copy{win::FilePath(*name), data.ftLastWriteTime, data.dwFileAttributes};
  try {
    std::int64_t size = (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    copyBytes(file, copy.copy, size);
  } catch (const IoError&) {
    try {
      win::deleteFile(copy.copy.toString());
    } catch (const IoError&) {
    }
    throw;
  }
  return copy;
}

// Puts the copy's bytes back into `file` in place, with its time and attributes.
void restoreCopy(const FileCopy& copy, const win::FilePath& file) {
  copyBytes(copy.copy, file, copy.copy.length());
  win::ScopedHandle handle(::CreateFileW(win::wide(file.toString()), FILE_WRITE_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, 0, nullptr));
  if (handle) ::SetFileTime(handle.get(), nullptr, nullptr, &copy.lastWrite);
  handle.reset();
  ::SetFileAttributesW(win::wide(file.toString()), copy.attributes);
}

}  // namespace

void setChangeHook(ChangeHook hook) { changeHook = hook; }

// One recorded change with what its undo needs. Every undo looks at what is there now and
// changes only what is still the journal's own.
struct InstallJournal::Change {
  virtual ~Change() = default;
  virtual void undo() = 0;
  virtual void commit() {}
  // The file or folder the change wrote or made; none for other changes.
  virtual std::optional<win::FilePath> path() const { return std::nullopt; }
};

namespace {

using Change = InstallJournal::Change;

class FolderMade : public Change {
 public:
  explicit FolderMade(win::FilePath folder) : folder_(std::move(folder)) {}
  void noteMade() {
    made_ = true;
    identity_ = fileIdentity(folder_);
  }

  void undo() override {
    if (!made_ || !folder_.exists()) return;
    std::optional<win::FileIdentity> now = fileIdentity(folder_);
    if (identity_ && now && *now != *identity_) {
      log(msg::rollbackLeavesChangedEntry + inQuotes(folder_.toString()), kLogWarning, kTag);
      return;
    }
    try {
      unlessInUse([this] { win::removeDirectory(folder_.toString()); });
      log(msg::rollbackRemoved + inQuotes(folder_.toString()), kLogInfo, kTag);
    } catch (const IoError& error) {
      log(msg::rollbackNotRemoved + inQuotes(folder_.toString()), error.message(), kLogInfo, kTag);
    }
  }
  std::optional<win::FilePath> path() const override { return folder_; }

 private:
  win::FilePath folder_;
  bool made_ = false;
  std::optional<win::FileIdentity> identity_;  // none where the volume gives no identity
};

class FileWritten : public Change {
 public:
  explicit FileWritten(win::FilePath file) : file_(std::move(file)) {}

  // Before the file is written: a file that is there is copied.
  void keepWhatIsThere() {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(win::wide(file_.toString()), GetFileExInfoStandard, &data)) return;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      folderInTheWay_ = true;
      return;
    }
    copy_ = copyBeside(file_, data);
  }
  // After an attempt to write it, successful or not: the file there now is the journal's.
  void noteWritten() {
    written_ = !folderInTheWay_ && file_.exists() && !file_.isDirectory();
    if (written_) identity_ = fileIdentity(file_);
  }

  void undo() override {
    if (!written_) {
      dropCopy();
      return;
    }
    std::optional<win::FileIdentity> now = fileIdentity(file_);
    if (identity_ && now && *now != *identity_) {
      log(msg::rollbackLeavesChangedEntry + inQuotes(file_.toString()), kLogWarning, kTag);
      dropCopy();
      return;
    }
    if (copy_) {
      try {
        unlessInUse([this] { restoreCopy(*copy_, file_); });
        log(msg::rollbackRestoredFile + inQuotes(file_.toString()), kLogInfo, kTag);
      } catch (const IoError& error) {
        log(msg::rollbackFileNotRestored + inQuotes(file_.toString()), error.message(), kLogWarning,
            kTag);
      }
      dropCopy();
      return;
    }
    if (!file_.exists()) return;
    try {
      unlessInUse([this] { win::deleteFile(file_.toString()); });
      log(msg::rollbackRemoved + inQuotes(file_.toString()), kLogInfo, kTag);
    } catch (const IoError& error) {
      log(msg::rollbackNotRemoved + inQuotes(file_.toString()), error.message(), kLogInfo, kTag);
    }
  }
  void commit() override { dropCopy(); }
  std::optional<win::FilePath> path() const override { return file_; }

 private:
  void dropCopy() {
    if (!copy_) return;
    try {
      win::deleteFile(copy_->copy.toString());
    } catch (const IoError& error) {
      log(msg::replacedFileCopyNotDeleted + inQuotes(copy_->copy.toString()), error.message(),
          kLogWarning, kTag);
    }
    copy_.reset();
  }

  win::FilePath file_;
  std::optional<FileCopy> copy_;
  bool folderInTheWay_ = false;
  bool written_ = false;
  std::optional<win::FileIdentity> identity_;  // none where the volume gives no identity
};

class KeyMade : public Change {
 public:
  KeyMade(HKEY root, std::u16string path) : root_(root), path_(std::move(path)) {}
  void undo() override {
    try {
      win::RegistryKey key;
      try {
        key = win::openKey(root_, path_, KEY_QUERY_VALUE);
      } catch (const WindowsIoError& error) {
        if (isMissing(error)) return;
        throw;
      }
      if (!isEmptyKey(key)) {
        log(msg::rollbackLeavesKeyWithOthersValues + inQuotes(path_), kLogWarning, kTag);
        return;
      }
      closeKey(key);
      win::deleteKey(root_, path_);
      log(msg::rollbackRemovedKey + inQuotes(path_), kLogInfo, kTag);
    } catch (const IoError& error) {
      log(msg::rollbackRegistryChangeNotUndone + inQuotes(path_), error.message(), kLogWarning,
          kTag);
    }
  }

 private:
  HKEY root_;
  std::u16string path_;
};

// A value written or deleted: the undo puts back the value as it was, or deletes a new one.
class ValueChanged : public Change {
 public:
  ValueChanged(HKEY root, std::u16string path, std::u16string name,
               std::optional<win::RegistryValue> before)
      : root_(root), path_(std::move(path)), name_(std::move(name)), before_(std::move(before)) {}
  void undo() override {
    try {
      win::RegistryKey key;
      try {
        key = win::openKey(root_, path_, KEY_SET_VALUE);
      } catch (const WindowsIoError& error) {
        if (isMissing(error) && !before_) return;
        throw;
      }
      if (before_) {
        before_->write(key, name_);
        log(msg::rollbackRestoredValue + keyText(path_, name_), kLogInfo, kTag);
        return;
      }
      try {
        win::deleteValue(key, name_);
        log(msg::rollbackRemovedValue + keyText(path_, name_), kLogInfo, kTag);
      } catch (const WindowsIoError& error) {
        if (!isMissing(error)) throw;
      }
    } catch (const IoError& error) {
      log(msg::rollbackRegistryChangeNotUndone + keyText(path_, name_), error.message(),
          kLogWarning, kTag);
    }
  }

 private:
  HKEY root_;
  std::u16string path_;
  std::u16string name_;
  std::optional<win::RegistryValue> before_;
};

class KeyDeleted : public Change {
 public:
  KeyDeleted(HKEY root, std::u16string path,
             std::vector<std::pair<std::u16string, win::RegistryValue>> values)
      : root_(root), path_(std::move(path)), values_(std::move(values)) {}
  void undo() override {
    try {
      win::RegistryKey key = win::createKey(root_, path_, 0, KEY_SET_VALUE);
      for (const auto& [name, value] : values_) value.write(key, name);
      closeKey(key);
      log(msg::rollbackRemadeKey + inQuotes(path_), kLogInfo, kTag);
    } catch (const IoError& error) {
      log(msg::rollbackRegistryChangeNotUndone + inQuotes(path_), error.message(), kLogWarning,
          kTag);
    }
  }

 private:
  HKEY root_;
  std::u16string path_;
  std::vector<std::pair<std::u16string, win::RegistryValue>> values_;
};

class RestartListChanged : public Change {
 public:
  explicit RestartListChanged(std::optional<win::RegistryValue> before)
      : before_(std::move(before)) {}
  void noteAfter() { after_ = win::readPendingRenameValue(); }
  void undo() override {
    try {
      std::optional<win::RegistryValue> now = win::readPendingRenameValue();
      if (now == before_) return;
      if (!after_ || now != *after_) {
        log(msg::rollbackLeavesChangedRestartList, kLogWarning, kTag);
        return;
      }
      restorePendingRenameValue(before_);
      log(msg::rollbackRestoredRestartList, kLogInfo, kTag);
    } catch (const IoError& error) {
      log(msg::rollbackRestartListNotRestored, error.message(), kLogWarning, kTag);
    }
  }

 private:
  std::optional<win::RegistryValue> before_;
  std::optional<std::optional<win::RegistryValue>> after_;
};

}  // namespace

InstallJournal::InstallJournal() = default;

InstallJournal::~InstallJournal() { undo(); }

void InstallJournal::make(std::unique_ptr<Change> change,
                          const std::function<void(Change&)>& apply) {
  const std::size_t number = ++made_;
  changes_.push_back(std::move(change));
  Change& recorded = *changes_.back();
  if (changeHook) changeHook(number, false);
  apply(recorded);
  if (changeHook) changeHook(number, true);
}

std::vector<win::FilePath> InstallJournal::paths() const {
  std::vector<win::FilePath> paths;
  for (const std::unique_ptr<Change>& change : changes_) {
    if (std::optional<win::FilePath> path = change->path()) paths.push_back(std::move(*path));
  }
  return paths;
}

void InstallJournal::makeFolder(const win::FilePath& folder) {
  make(std::make_unique<FolderMade>(folder), [&folder](Change& change) {
    if (!folder.makeDirectory()) win::throwLastIoError(folder.toString());
    static_cast<FolderMade&>(change).noteMade();
  });
  madeFolders_.insert(folder);
}

bool InstallJournal::createDirectories(const win::FilePath& folder) {
  if (folder.exists()) return folder.isDirectory();
  std::optional<win::FilePath> parent = folder.parent();
  if (!parent || !createDirectories(*parent)) return false;
  try {
    makeFolder(folder);
    return true;
  } catch (const IoError&) {
    return false;
  }
}

void InstallJournal::writeFile(const win::FilePath& file, const std::function<void()>& write) {
  auto change = std::make_unique<FileWritten>(file);
  const std::optional<win::FilePath> folder = file.parent();
  const bool nothingThere =
      folder && madeFolders_.count(*folder) != 0 && writtenFiles_.count(file) == 0;
  if (!nothingThere) change->keepWhatIsThere();
  writtenFiles_.insert(file);
  make(std::move(change), [&write](Change& recorded) {
    auto& written = static_cast<FileWritten&>(recorded);
    try {
      write();
    } catch (...) {
      written.noteWritten();
      throw;
    }
    written.noteWritten();
  });
}

win::FileOutput InstallJournal::createFile(const win::FilePath& file) {
  std::optional<win::FileOutput> out;
  writeFile(file, [&] { out.emplace(file, false); });
  return std::move(*out);
}

void InstallJournal::createShortcut(const win::FilePath& link,
                                    std::optional<std::u16string_view> workingDirectory,
                                    std::optional<std::u16string_view> target,
                                    std::optional<std::u16string_view> iconPath, int iconIndex,
                                    std::optional<std::u16string_view> arguments) {
  writeFile(link, [&] {
    win::createShortcut(link.toString(), workingDirectory, target, iconPath, iconIndex, arguments);
  });
}

JournaledKey InstallJournal::createKey(HKEY root, std::u16string_view path, REGSAM access) {
  return createKey(JournaledKey(*this, root, u"", win::RegistryKey(root)), path, access);
}

JournaledKey InstallJournal::createKey(const JournaledKey& parent, std::u16string_view path,
                                       REGSAM access) {
  const REGSAM keyAccess = access | KEY_QUERY_VALUE;
  auto below = [](const std::u16string& base, std::u16string_view name) {
    return base.empty() ? std::u16string(name) : base + u"\\" + std::u16string(name);
  };
  try {
    return JournaledKey(*this, parent.root(), below(parent.path(), path),
                        win::openKey(parent.key(), path, keyAccess));
  } catch (const WindowsIoError& error) {
    if (!isMissing(error)) throw;
  }
  // Level by level, so that each level this call makes is a change of its own.
  win::RegistryKey current(parent.key().get());
  std::u16string currentPath = parent.path();
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(u'\\', start);
    if (end == std::u16string_view::npos) end = path.size();
    std::u16string_view level = path.substr(start, end - start);
    const bool last = end == path.size();
    start = end + 1;
    if (level.empty()) continue;
    const REGSAM levelAccess = last ? keyAccess : KEY_CREATE_SUB_KEY;
    currentPath = below(currentPath, level);
    win::RegistryKey next;
    try {
      next = win::openKey(current, level, levelAccess);
    } catch (const WindowsIoError& error) {
      if (!isMissing(error)) throw;
      make(std::make_unique<KeyMade>(parent.root(), currentPath),
           [&](Change&) { next = win::createKey(current, level, 0, levelAccess); });
    }
    current = std::move(next);
  }
  return JournaledKey(*this, parent.root(), below(parent.path(), path), std::move(current));
}

JournaledKey InstallJournal::openKey(const JournaledKey& parent, std::u16string_view path,
                                     REGSAM access) {
  std::u16string full =
      parent.path().empty() ? std::u16string(path) : parent.path() + u"\\" + std::u16string(path);
  return JournaledKey(*this, parent.root(), std::move(full),
                      win::openKey(parent.key(), path, access | KEY_QUERY_VALUE));
}

void InstallJournal::setValue(const JournaledKey& key, std::u16string_view name,
                              const win::RegistryValue& value) {
  make(std::make_unique<ValueChanged>(key.root(), key.path(), std::u16string(name),
                                      valueOrNone(key.key(), name)),
       [&](Change&) { value.write(key.key(), name); });
}

void InstallJournal::deleteValue(const JournaledKey& key, std::u16string_view name) {
  make(std::make_unique<ValueChanged>(key.root(), key.path(), std::u16string(name),
                                      win::RegistryValue::read(key.key(), name)),
       [&](Change&) { win::deleteValue(key.key(), name); });
}

void InstallJournal::deleteKey(const JournaledKey& parent, std::u16string_view name) {
  JournaledKey key = openKey(parent, name, KEY_QUERY_VALUE);
  auto values = allValues(key.key());
  key.close();
  make(std::make_unique<KeyDeleted>(parent.root(), key.path(), std::move(values)),
       [&](Change&) { win::deleteKey(parent.key(), name); });
}

void InstallJournal::changeRestartList(const std::function<void()>& change) {
  make(std::make_unique<RestartListChanged>(win::readPendingRenameValue()), [&](Change& recorded) {
    auto& changed = static_cast<RestartListChanged&>(recorded);
    try {
      change();
    } catch (...) {
      changed.noteAfter();
      throw;
    }
    changed.noteAfter();
  });
}

void changeRestartList(InstallJournal* journal, const std::function<void()>& change) {
  if (journal) {
    journal->changeRestartList(change);
  } else {
    change();
  }
}

void InstallJournal::undo(std::size_t mark) noexcept {
  // What was taken back is looked at again, as anything else may be there now.
  madeFolders_.clear();
  while (changes_.size() > mark) {
    try {
      changes_.back()->undo();
    } catch (...) {
      // Each undo logs its own failures; what escapes (memory) leaves this change as it is.
    }
    changes_.pop_back();
  }
}

void InstallJournal::commit() {
  for (const std::unique_ptr<Change>& change : changes_) change->commit();
  changes_.clear();
}

void writeValue(const JournaledKey& key, std::u16string_view name,
                const win::RegistryValue& value) {
  key.journal().setValue(key, name, value);
}

}  // namespace quil::payload
