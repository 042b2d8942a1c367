#include "removal/removal.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <set>

#include "payload/archive/module_names.h"
#include "payload/settings/product_names.h"
#include "removal/pending_deletions.h"
#include "support/attribute_values.h"
#include "support/errors.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "support/quil_buffer.h"
#include "support/xml_reader.h"
#include "win/file_deletion.h"
#include "win/file_identity.h"
#include "win/file_operations.h"
#include "win/file_stream.h"
#include "win/final_path.h"
#include "win/temp_files.h"

namespace quil::removal {
namespace {

constexpr std::u16string_view kTag = u"prem";
constexpr std::int64_t kContentListLimit = 100000;

bool startsWith(std::u16string_view text, std::u16string_view start) {
  return text.substr(0, start.size()) == start;
}
bool endsWith(std::u16string_view text, std::u16string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::u16string upperCase(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return out;
}

// A folder a removal works in, with where Windows resolves it to: every name it deletes there
// must resolve below that (none where this Windows cannot tell).
struct Scope {
  win::FilePath folder;
  std::optional<std::u16string> finalPath;
};

Scope scopeOf(const win::FilePath& folder) { return Scope{folder, win::finalPathOf(folder)}; }

// Moves `file` onto a new "qui…" name in `folder`; returns the new name.
std::u16string moveAside(const win::FilePath& file, const std::u16string& folder) {
  std::optional<std::u16string> target = win::tempFileName(folder, u"qui", 0);
  if (!target) throw IoError(u"No temporary name in " + folder);
  try {
    win::moveFile(file.toString(), *target, win::kMoveReplaceExisting);
  } catch (const IoError&) {
    try {
      win::deleteFile(*target);  // the empty file the name was made with
    } catch (const IoError&) {
    }
    throw;
  }
  return *target;
}

std::u16string parentFolderText(const win::FilePath& file) {
  std::optional<win::FilePath> parent = file.parent();
  return parent ? parent->fullPath() : win::FilePath().fullPath();
}

// Removal patterns of step 4: case-insensitive prefixes and suffixes.
bool matchesRemovalPattern(std::u16string_view name) {
  std::u16string lower = win::lowerCase(name);
  return startsWith(lower, u"tmp-") || (startsWith(lower, u"eula") && endsWith(lower, u".rtf")) ||
         (startsWith(lower, u"hs_err") && endsWith(lower, u".log")) ||
         (startsWith(lower, u"qui") && endsWith(lower, u".tmp"));
}

// At most `limit` bytes of a file.
QuilBuffer readFileBytes(const win::FilePath& file, std::int64_t limit) {
  win::FileInput in(file);
  QuilBuffer bytes = QuilBuffer::fromStream(in, in.available(), limit);
  in.close();
  return bytes;
}

// Records a path for the restart, once.
void defer(DeferredDeletions& deferred, char16_t kind, const std::u16string& path) {
  std::u16string entry = kind + path;
  for (const std::u16string& known : deferred.entries) {
    if (win::equalsIgnoreCase(known, entry)) return;
  }
  deferred.entries.push_back(std::move(entry));
}

// A path that went after all (a folder whose last file another step removed) leaves nothing
// for the restart.
void forget(DeferredDeletions& deferred, char16_t kind, const std::u16string& path) {
  std::u16string entry = kind + path;
  std::erase_if(deferred.entries, [&entry](const std::u16string& known) {
    return win::equalsIgnoreCase(known, entry);
  });
}

// Whether every folder between `base` and `path` is a real folder: a link on the way leads
// elsewhere. (Where Windows tells final paths, the deletion checks the whole way itself.)
bool throughRealFolders(const win::FilePath& base, const win::FilePath& path) {
  for (std::optional<win::FilePath> at = path.parent(); at && at->isInside(base);
       at = at->parent()) {
    if (!win::isRealFolder(*at)) return false;
  }
  return true;
}

bool removeFileWithin(DeferredDeletions& deferred, const win::FilePath& file, const Scope& scope) {
  try {
    if (!throughRealFolders(scope.folder, file)) {
      log(msg::linkLeadsOutsideNothingDeleted + inQuotes(file.toString()), kLogWarning, kTag);
      return false;
    }
    switch (win::deleteFileWithin(file, scope.finalPath)) {
      case win::FileDeletion::kDeleted:
        log(msg::fileDeleted + inQuotes(file.toString()), kLogInfo, kTag);
        return true;
      case win::FileDeletion::kFolder:
        // Only files go by these names: a folder that bears one holds somebody's files, and
        // moving it aside would hide them in the temporary folder until the restart deletes
        // them.
        log(msg::folderNamedLikeFileStays + inQuotes(file.toString()), kLogInfo, kTag);
        return false;
      case win::FileDeletion::kOutside:
        log(msg::linkLeadsOutsideNothingDeleted + inQuotes(file.toString()), kLogWarning, kTag);
        return false;
    }
  } catch (const IoError& error) {
    if (!file.exists()) {
      log(msg::nothingToDeleteAt + inQuotes(file.toString()), kLogInfo, kTag);
      return true;
    }
    if (file.isDirectory()) {
      log(msg::folderNamedLikeFileStays + inQuotes(file.toString()), kLogInfo, kTag);
      return false;
    }
    log(msg::fileNotDeleted + inQuotes(file.toString()), error.message(), kLogInfo, kTag);
  }
  if (!deferred.sameFolderMode) {
    try {
      if (!deferred.temporaryFolder) deferred.temporaryFolder = win::tempDirectory();
      std::u16string moved = moveAside(file, *deferred.temporaryFolder);
      log(msg::movedAside + file.toString() + msg::movedAsideTo + inQuotes(moved), kLogInfo, kTag);
      defer(deferred, u'f', moved);
      return true;
    } catch (const IoError& error) {
      log(msg::tempFolderMoveFailedMovingInPlace + inQuotes(file.toString()), error.message(),
          kLogInfo, kTag);
      deferred.sameFolderMode = true;
    }
  }
  try {
    std::u16string moved = moveAside(file, parentFolderText(file));
    log(msg::movedAside + file.toString() + msg::movedAsideTo + inQuotes(moved), kLogInfo, kTag);
    defer(deferred, u'f', moved);
  } catch (const IoError& error) {
    log(msg::notMovedAsideLeftForRestart + inQuotes(file.toString()), error.message(), kLogInfo,
        kTag);
    defer(deferred, u'f', file.fullPath());
  }
  return false;
}

// Each name resolved inside the scope's folder and deleted; a missing file counts as deleted.
void removeNamedFiles(const Scope& scope, DeferredDeletions& deferred,
                      const std::vector<std::u16string>& names) {
  for (const std::u16string& name : names) {
    if (std::optional<win::FilePath> path = resolveInside(scope.folder, name)) {
      removeFileWithin(deferred, *path, scope);
    } else {
      log(msg::removalSkipsNameLeadingOutside + inQuotes(name), kLogWarning, kTag);
    }
  }
}

void removeModule(const Scope& scope, DeferredDeletions& deferred,
                  const std::u16string& identifier) {
  win::FilePath description(scope.folder, payload::archive::moduleDescriptionName(identifier));
  try {
    QuilBuffer bytes = readFileBytes(description, std::numeric_limits<std::int32_t>::max());
    XmlElementPtr module = XmlReader::parse(bytes, description.toString());
    std::vector<std::u16string> names;
    for (const XmlElementPtr& file : module->children(u"file")) {
      if (booleanAttribute(file, u"launcher3only", false)) continue;
      names.push_back(identifier + u"-" + file->getAttribute(u"name", u""));
    }
    removeNamedFiles(scope, deferred, names);
  } catch (const IoError& error) {
    log(msg::moduleDescriptionNotRead + inQuotes(description.toString()), error.message(),
        kLogWarning, kTag);
  } catch (const FormatError& error) {
    log(msg::moduleDescriptionNotRead + inQuotes(description.toString()), error.message(),
        kLogWarning, kTag);
  }
  removeFileWithin(deferred, description, scope);
}

// The file names listed by a program folder's "content.txt": its first 100,000 bytes as UTF-8,
// lines without carriage returns, empty lines dropped, the header line skipped, and of each
// further line the text before the first comma.
std::vector<std::u16string> readContentList(const win::FilePath& list) {
  QuilBuffer text = readFileBytes(list, kContentListLimit);
  std::u16string all = text.readString(text.size());
  std::vector<std::u16string> names;
  bool header = true;
  std::size_t start = 0;
  while (start <= all.size()) {
    std::size_t end = all.find(u'\n', start);
    if (end == std::u16string::npos) end = all.size();
    std::u16string line;
    for (std::size_t i = start; i < end; ++i) {
      if (all[i] != u'\r') line += all[i];
    }
    start = end + 1;
    if (line.empty()) continue;
    if (header) {
      header = false;
      continue;
    }
    names.push_back(line.substr(0, line.find(u',')));
  }
  return names;
}

// A program folder's files are read from its list only where the folder is a real folder inside
// the installation directory, and the list a real file inside the folder: a link named like one
// would make the list delete elsewhere.
void removeProgramFolder(const win::FilePath& folder, const Scope& directory,
                         DeferredDeletions& deferred) {
  if (!win::isRealFolder(folder) || !win::liesWithin(folder, directory.finalPath)) {
    log(msg::folderLinkNotFollowed + inQuotes(folder.toString()), kLogWarning, kTag);
    return;
  }
  const Scope scope = scopeOf(folder);
  win::FilePath list(folder, u"content.txt");
  std::vector<std::u16string> names;
  try {
    if (win::isReparsePoint(list) || !win::liesWithin(list, scope.finalPath)) {
      log(msg::linkLeadsOutsideNothingDeleted + inQuotes(list.toString()), kLogWarning, kTag);
    } else {
      names = readContentList(list);
    }
  } catch (const IoError& error) {
    log(msg::contentListNotRead + inQuotes(list.toString()), error.message(), kLogInfo, kTag);
  }
  removeNamedFiles(scope, deferred, names);
  removeFileWithin(deferred, list, scope);
  removeFolder(deferred, folder);
}

// Step 1 of a removal: the directory's names; none when it cannot be read.
std::vector<std::u16string> listDirectory(const win::FilePath& directory) {
  log(msg::removingInstallDir + inQuotes(directory.toString()), kLogInfo, kTag);
  try {
    if (!directory.isDirectory())
      throw IoError(u"Could not read directory " + directory.toString());
    return directory.listNames();
  } catch (const IoError& error) {
    log(msg::directoryNotRead + inQuotes(directory.toString()), error.message(), kLogInfo, kTag);
  }
  return {};
}

// Every distinct module among the names whose module name `accept` takes: the files its
// description lists, then the description.
void removeModules(const Scope& scope, const std::vector<std::u16string>& names,
                   DeferredDeletions& deferred,
                   const std::function<bool(std::u16string_view identifier)>& accept) {
  std::set<std::u16string> modules;
  for (const std::u16string& name : names) {
    std::optional<std::u16string> identifier = payload::archive::moduleIdentifier(name);
    if (identifier && accept(*identifier) && modules.insert(*identifier).second)
      removeModule(scope, deferred, *identifier);
  }
}

// The names a removal deletes whatever else the directory holds, in this order.
std::vector<std::u16string> fixedNames(std::u16string_view environmentName) {
  return {u"custom.ico",
          u"custom-error.ico",
          u"quillauncher-global.txt",
          u"quillauncher-local.txt",
          u"setup.cfg",
          u"install.xml",
          u"clientinfo.dat",
          u"uninst.exe",
          u"gc.log",
          payload::settings::environmentLauncherName(environmentName),
          u"cache.xml"};
}

// The names that are not among `others` (ignoring case), each once.
std::vector<std::u16string> namesBesides(const std::vector<std::u16string>& names,
                                         const std::vector<std::u16string>& others) {
  std::vector<std::u16string> left;
  auto among = [](const std::vector<std::u16string>& list, const std::u16string& name) {
    return std::any_of(list.begin(), list.end(), [&name](const std::u16string& other) {
      return win::equalsIgnoreCase(other, name);
    });
  };
  for (const std::u16string& name : names) {
    if (!name.empty() && !among(others, name) && !among(left, name)) left.push_back(name);
  }
  return left;
}

// What a folder removal answers before it tries: true for a folder that is gone already, false
// for one it must not remove (a link, a protected folder, logged at `protectedLevel`); none when
// it may try.
std::optional<bool> folderOutcomeBeforeRemoval(DeferredDeletions& deferred,
                                               const win::FilePath& folder,
                                               std::uint32_t protectedLevel) {
  // A folder that is not there is gone already; judging it would only cost the look-up of the
  // protected folders.
  if (!folder.exists()) {
    log(msg::noFolderToRemove + inQuotes(folder.toString()), kLogInfo, kTag);
    forget(deferred, u'd', folder.fullPath());
    return true;
  }
  // Removing a link would remove what it leads to under Wine, and at the restart on Windows.
  if (win::isReparsePoint(folder)) {
    log(msg::folderLinkNotFollowed + inQuotes(folder.toString()), kLogWarning, kTag);
    return false;
  }
  if (!deferred.protectedFolders) deferred.protectedFolders = ProtectedFolders::ofUser({});
  if (deferred.protectedFolders->covers(folder)) {
    log(msg::protectedFolderNeverRemoved + inQuotes(folder.toString()), protectedLevel, kTag);
    return false;
  }
  return std::nullopt;
}

}  // namespace

std::optional<win::FilePath> resolveInside(const win::FilePath& folder, std::u16string_view name) {
  win::FilePath path(folder, name);
  const auto& base = folder.segments();
  const auto& segments = path.segments();
  if (!win::equalsIgnoreCase(path.prefix(), folder.prefix()) || segments.size() <= base.size()) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < base.size(); ++i) {
    if (!win::equalsIgnoreCase(segments[i], base[i]) || segments[i] == u"..") return std::nullopt;
  }
  return path;
}

bool removeFile(DeferredDeletions& deferred, const win::FilePath& file) {
  std::optional<win::FilePath> parent = file.parent();
  // A folder of ours (the Start-menu folder, the plug-in folder) that is a link leads elsewhere.
  if (parent && win::isReparsePoint(*parent)) {
    log(msg::linkLeadsOutsideNothingDeleted + inQuotes(file.toString()), kLogWarning, kTag);
    return false;
  }
  return removeFileWithin(deferred, file,
                          parent ? scopeOf(*parent) : Scope{win::FilePath(), std::nullopt});
}

bool removeFolder(DeferredDeletions& deferred, const win::FilePath& folder) {
  if (std::optional<bool> outcome = folderOutcomeBeforeRemoval(deferred, folder, kLogWarning))
    return *outcome;
  try {
    win::removeDirectory(folder.toString());
    log(msg::folderRemoved + inQuotes(folder.toString()), kLogInfo, kTag);
    forget(deferred, u'd', folder.fullPath());
    return true;
  } catch (const IoError& error) {
    if (!folder.exists()) {
      log(msg::noFolderToRemove + inQuotes(folder.toString()), kLogInfo, kTag);
      forget(deferred, u'd', folder.fullPath());
      return true;
    }
    // A file of that name is no folder to schedule: Windows would delete the file at restart.
    if (!folder.isDirectory()) {
      log(msg::notAFolderNotRemoved + inQuotes(folder.toString()), kLogInfo, kTag);
      return false;
    }
    log(msg::folderNotRemovedLeftForRestart + inQuotes(folder.toString()), error.message(),
        kLogInfo, kTag);
    defer(deferred, u'd', folder.fullPath());
    return false;
  }
}

bool removeEmptyFolder(DeferredDeletions& deferred, const win::FilePath& folder) {
  // A shared folder that is the user's (the protected-mode folder is one) stays as expected.
  if (std::optional<bool> outcome = folderOutcomeBeforeRemoval(deferred, folder, kLogInfo))
    return *outcome;
  if (!folder.isDirectory()) {
    log(msg::notAFolderNotRemoved + inQuotes(folder.toString()), kLogInfo, kTag);
    return false;
  }
  try {
    win::removeDirectory(folder.toString());
    log(msg::folderRemoved + inQuotes(folder.toString()), kLogInfo, kTag);
    return true;
  } catch (const IoError& error) {
    if (!folder.exists()) return true;
    log(msg::folderHoldsOthersFilesStays + inQuotes(folder.toString()), error.message(), kLogInfo,
        kTag);
    return false;
  }
}

void scheduleDeferred(DeferredDeletions& deferred, const std::vector<win::FilePath>& kept,
                      payload::InstallJournal* journal) {
  const KeptPaths keptPaths(kept);
  for (const std::u16string& entry : deferred.entries) {
    std::u16string path = entry.substr(1);
    if (!path.empty() && !win::FilePath(path).exists()) {
      log(msg::goneAlreadyNothingLeftForRestart + inQuotes(path), kLogInfo, kTag);
      continue;
    }
    if (!path.empty() && keptPaths.touchedBy(win::FilePath(path))) {
      log(msg::notHandedOverInUse + inQuotes(path), kLogInfo, kTag);
      continue;
    }
    try {
      payload::changeRestartList(
          journal, [&path] { win::moveFile(path, std::nullopt, win::kMoveDelayUntilReboot); });
      log(msg::scheduledForRestart + inQuotes(path), kLogInfo, kTag);
    } catch (const IoError& error) {
      log(msg::notScheduledForRestart + inQuotes(path), error.message(), kLogInfo, kTag);
    }
  }
}

void removeInstalledFiles(const win::FilePath& directory, DeferredDeletions& deferred,
                          std::u16string_view environmentName,
                          const std::vector<std::u16string>& extraFiles,
                          const std::vector<std::u16string>& launcherNames) {
  if (win::isReparsePoint(directory)) {
    log(msg::folderLinkNotFollowed + inQuotes(directory.toString()), kLogWarning, kTag);
    return;
  }
  std::vector<std::u16string> names = listDirectory(directory);
  const Scope scope = scopeOf(directory);
  removeModules(scope, names, deferred, [](std::u16string_view) { return true; });
  for (const std::u16string& name : names) {
    if (startsWith(upperCase(name), u"QUILPROGRAM-")) {
      removeProgramFolder(win::FilePath(directory, name), scope, deferred);
    }
  }
  for (const std::u16string& name : names) {
    if (matchesRemovalPattern(name))
      removeFileWithin(deferred, win::FilePath(directory, name), scope);
  }
  std::vector<std::u16string> fixed = fixedNames(environmentName);
  removeNamedFiles(scope, deferred, fixed);
  removeNamedFiles(scope, deferred, namesBesides(launcherNames, fixed));
  removeNamedFiles(scope, deferred, extraFiles);
  removeFolder(deferred, directory);
}

void removeProductFiles(const win::FilePath& folder, DeferredDeletions& deferred,
                        const std::vector<std::u16string>& moduleNames,
                        const std::vector<std::u16string>& productNames) {
  log(msg::removingOnlyOwnFilesFromSharedFolder + inQuotes(folder.toString()), kLogInfo, kTag);
  if (win::isReparsePoint(folder)) {
    log(msg::folderLinkNotFollowed + inQuotes(folder.toString()), kLogWarning, kTag);
    return;
  }
  const Scope scope = scopeOf(folder);
  removeModules(scope, listDirectory(folder), deferred, [&moduleNames](std::u16string_view id) {
    std::u16string_view name = id.substr(0, id.find(u'-'));
    return std::any_of(moduleNames.begin(), moduleNames.end(),
                       [name](const std::u16string& ours) { return ours == name; });
  });
  removeNamedFiles(scope, deferred, namesBesides(productNames, {}));
  removeEmptyFolder(deferred, folder);
}

void removeTempFiles(DeferredDeletions& deferred, const win::FilePath& folder) {
  if (win::isReparsePoint(folder)) {
    log(msg::folderLinkNotFollowed + inQuotes(folder.toString()), kLogWarning, kTag);
    return;
  }
  const Scope scope = scopeOf(folder);
  for (const std::u16string& name : folder.listNames()) {
    if (startsWith(win::lowerCase(name), u"tmp-"))
      removeFileWithin(deferred, win::FilePath(folder, name), scope);
  }
}

}  // namespace quil::removal
