#include "resources/removal.h"

#include <algorithm>
#include <limits>
#include <set>

#include "resources/archive/module_names.h"
#include "resources/pending_deletions.h"
#include "resources/settings/product_names.h"
#include "support/attribute_values.h"
#include "support/errors.h"
#include "support/log_target.h"
#include "support/quil_buffer.h"
#include "support/xml_reader.h"
#include "win/file_operations.h"
#include "win/file_stream.h"
#include "win/temp_files.h"

namespace quil::resources {
namespace {

constexpr std::u16string_view kTag = u"prem";
constexpr std::int64_t kContentListLimit = 100000;

// substr stops at the end of the text, so a text shorter than the prefix compares unequal instead
// of failing.
bool startsWith(std::u16string_view text, std::u16string_view start) {
  return text.substr(0, start.size()) == start;
}
// The size test must come first: for a shorter text the unsigned subtraction would wrap and substr
// would throw.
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

// Moves `file` onto a new "qui…" name in `folder`; returns the new name.
std::u16string moveAside(const win::FilePath& file, const std::u16string& folder) {
  std::optional<std::u16string> target = win::tempFileName(folder, u"qui", 0);
  if (!target) throw IoError(u"No temporary name in " + folder);
  try {
    // The temporary name already exists as an empty file, so the move has to be allowed to replace
    // it.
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
  // "EULA_de.RTF" matches as "eula_de.rtf". The last pattern also catches files that moveAside
  // left in this folder during an earlier removal.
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

// Reads the description before deleting it, because it is the only source of the module's file
// names. For the identifier "core", an entry named "a.jar" stands for "core-a.jar". A description
// that is missing or malformed is logged and its files are not found this way, but the description
// itself is still removed.
void removeModule(const win::FilePath& directory, DeferredDeletions& deferred,
                  const std::u16string& identifier) {
  win::FilePath description(directory, moduleDescriptionName(identifier));
  try {
    QuilBuffer bytes = readFileBytes(description, std::numeric_limits<std::int32_t>::max());
    XmlElementPtr module = XmlReader::parse(bytes, description.toString());
    for (const XmlElementPtr& file : module->children(u"file")) {
      if (booleanAttribute(file, u"launcher3only", false)) continue;
      std::u16string name = identifier + u"-" + file->getAttribute(u"name", u"");
      if (std::optional<win::FilePath> path = resolveInside(directory, name)) {
        removeFile(deferred, *path);
      } else {
        log(u"{%]kS2" + inQuotes(name), kLogWarning, kTag);
      }
    }
  } catch (const IoError& error) {
    log(u"{%]kS3" + inQuotes(description.toString()), error.message(), kLogWarning, kTag);
  } catch (const FormatError& error) {
    log(u"{%]kS3" + inQuotes(description.toString()), error.message(), kLogWarning, kTag);
  }
  removeFile(deferred, description);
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
  // The loop also handles a last line without a newline: end becomes the text's size and start
  // moves one past it, which ends the loop. "head\na.jar,5\n\nb.jar" gives "a.jar" and "b.jar".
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
    // Without a comma find returns npos, and substr then takes the whole line.
    names.push_back(line.substr(0, line.find(u',')));
  }
  return names;
}

// The list and the folder come last: the list names the other files, and the folder can go only
// once it is empty. An unreadable list leaves no names, yet both are still tried.
void removeProgramFolder(const win::FilePath& folder, DeferredDeletions& deferred) {
  win::FilePath list(folder, u"content.txt");
  std::vector<std::u16string> names;
  try {
    names = readContentList(list);
  } catch (const IoError& error) {
    log(u"{%]kS4" + inQuotes(list.toString()), error.message(), kLogInfo, kTag);
  }
  for (const std::u16string& name : names) {
    if (std::optional<win::FilePath> path = resolveInside(folder, name)) {
      removeFile(deferred, *path);
    } else {
      log(u"{%]kS2" + inQuotes(name), kLogWarning, kTag);
    }
  }
  removeFile(deferred, list);
  removeFolder(deferred, folder);
}

// Records a path for the restart, once.
void defer(DeferredDeletions& deferred, char16_t kind, const std::u16string& path) {
  // The kind, 'f' for a file or 'd' for a folder, becomes the first character, as in
  // "fC:\T\qui1.tmp"; scheduleDeferred cuts it off again. Entries keep the order in which they
  // were added, so files stand before the folder that held them.
  std::u16string entry = kind + path;
  for (const std::u16string& known : deferred.entries) {
    if (win::equalsIgnoreCase(known, entry)) return;
  }
  deferred.entries.push_back(std::move(entry));
}

// Step 1 of a removal: the directory's names; none when it cannot be read.
std::vector<std::u16string> listDirectory(const win::FilePath& directory) {
  log(u"{%]kT8" + inQuotes(directory.toString()), kLogInfo, kTag);
  try {
    // Thrown into the handler below, so that a path that is no folder and a folder that cannot be
    // listed end alike in an empty list.
    if (!directory.isDirectory())
      throw IoError(u"Could not read directory " + directory.toString());
    return directory.listNames();
  } catch (const IoError& error) {
    log(u"{%]kT9" + inQuotes(directory.toString()), error.message(), kLogInfo, kTag);
  }
  return {};
}

// Every distinct module among the names: the files its description lists, then the
// description.
void removeModules(const win::FilePath& directory, const std::vector<std::u16string>& names,
                   DeferredDeletions& deferred) {
  std::set<std::u16string> modules;
  for (const std::u16string& name : names) {
    std::optional<std::u16string> identifier = moduleIdentifier(name);
    // insert reports true only for a new identifier, so several names of one module lead to a
    // single removal.
    if (identifier && modules.insert(*identifier).second)
      removeModule(directory, deferred, *identifier);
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
          environmentLauncherName(environmentName),
          u"cache.xml"};
}

// The names that are not among `others` (ignoring case), each once.
std::vector<std::u16string> namesBesides(const std::vector<std::u16string>& names,
                                         const std::vector<std::u16string>& others) {
  // For the names "App.exe", "SETUP.CFG", "app.exe" and an empty one, besides "setup.cfg", only
  // "App.exe" is left; the first spelling wins.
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

// Each name resolved inside the directory and deleted; a missing file counts as deleted.
void removeNamedFiles(const win::FilePath& directory, DeferredDeletions& deferred,
                      const std::vector<std::u16string>& names) {
  for (const std::u16string& name : names) {
    if (std::optional<win::FilePath> path = resolveInside(directory, name)) {
      removeFile(deferred, *path);
    } else {
      log(u"{%]kS2" + inQuotes(name), kLogWarning, kTag);
    }
  }
}

}  // namespace

// Accepts a name only if the joined path keeps the folder's prefix and all its segments and adds
// at least one more. An empty name adds none and is refused, so the folder itself never comes
// back. The size test also keeps the index below within range.
std::optional<win::FilePath> resolveInside(const win::FilePath& folder, std::u16string_view name) {
  win::FilePath path(folder, name);
  const auto& base = folder.segments();
  const auto& segments = path.segments();
  if (!win::equalsIgnoreCase(path.prefix(), folder.prefix()) || segments.size() <= base.size()) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < base.size(); ++i) {
    // A folder whose own segments contain ".." resolves no name at all, since matching segments
    // would not prove where the path leads.
    if (!win::equalsIgnoreCase(segments[i], base[i]) || segments[i] == u"..") return std::nullopt;
  }
  return path;
}

// Tries in turn to delete the file, to move it to the temporary folder, to rename it within its
// own folder, and finally to leave it in place for the restart. True means that the file's folder
// is rid of it. A rename within the folder returns false even when it succeeds, because the folder
// still holds the renamed file.
bool removeFile(DeferredDeletions& deferred, const win::FilePath& file) {
  try {
    win::deleteFile(file.toString());
    log(u"{%]kS5" + inQuotes(file.toString()), kLogInfo, kTag);
    return true;
  } catch (const IoError& error) {
    // Existence is checked only after a failed deletion, so a file that vanished in the meantime
    // also counts as removed.
    if (!file.exists()) {
      log(u"{%]kS6" + inQuotes(file.toString()), kLogInfo, kTag);
      return true;
    }
    // Only files go by these names: a folder that bears one holds somebody's files, and moving
    // it aside would hide them in the temporary folder until the restart deletes them.
    if (file.isDirectory()) {
      log(u"{%]d8A" + inQuotes(file.toString()), kLogInfo, kTag);
      return false;
    }
    log(u"{%]kS7" + inQuotes(file.toString()), error.message(), kLogInfo, kTag);
  }
  // One failed move to the temporary folder sets sameFolderMode for good: later files sharing this
  // object skip the attempt and are renamed where they are.
  if (!deferred.sameFolderMode) {
    try {
      if (!deferred.temporaryFolder) deferred.temporaryFolder = win::tempDirectory();
      std::u16string moved = moveAside(file, *deferred.temporaryFolder);
      log(u"{%]kS8" + file.toString() + u"{%]kS9" + inQuotes(moved), kLogInfo, kTag);
      defer(deferred, u'f', moved);
      return true;
    } catch (const IoError& error) {
      log(u"{%]kT1" + inQuotes(file.toString()), error.message(), kLogInfo, kTag);
      deferred.sameFolderMode = true;
    }
  }
  try {
    std::u16string moved = moveAside(file, parentFolderText(file));
    log(u"{%]kS8" + file.toString() + u"{%]kS9" + inQuotes(moved), kLogInfo, kTag);
    defer(deferred, u'f', moved);
  } catch (const IoError& error) {
    log(u"{%]kT2" + inQuotes(file.toString()), error.message(), kLogInfo, kTag);
    // The full path is recorded because the entry is used at the restart, when this process's
    // current folder no longer applies.
    defer(deferred, u'f', file.fullPath());
  }
  return false;
}

// True only when the folder is gone. The protection check precedes the deletion, so a protected
// folder is neither removed nor deferred, even if it is empty.
bool removeFolder(DeferredDeletions& deferred, const win::FilePath& folder) {
  // A folder that is not there is gone already; judging it would only cost the look-up of the
  // protected folders.
  if (!folder.exists()) {
    log(u"{%]kT4" + inQuotes(folder.toString()), kLogInfo, kTag);
    return true;
  }
  // Made on first need and kept in the shared state, so later folders reuse it; a set that is
  // already there is used as it is.
  if (!deferred.protectedFolders) deferred.protectedFolders = ProtectedFolders::ofUser({});
  if (deferred.protectedFolders->covers(folder)) {
    log(u"{%]d8C" + inQuotes(folder.toString()), kLogWarning, kTag);
    return false;
  }
  try {
    win::removeDirectory(folder.toString());
    log(u"{%]kT3" + inQuotes(folder.toString()), kLogInfo, kTag);
    return true;
  } catch (const IoError& error) {
    if (!folder.exists()) {
      log(u"{%]kT4" + inQuotes(folder.toString()), kLogInfo, kTag);
      return true;
    }
    // A file of that name is no folder to schedule: Windows would delete the file at restart.
    if (!folder.isDirectory()) {
      log(u"{%]d8B" + inQuotes(folder.toString()), kLogInfo, kTag);
      return false;
    }
    log(u"{%]kT5" + inQuotes(folder.toString()), error.message(), kLogInfo, kTag);
    defer(deferred, u'd', folder.fullPath());
    return false;
  }
}

void scheduleDeferred(DeferredDeletions& deferred, const std::vector<win::FilePath>& kept,
                      win::InstallJournal* journal) {
  for (const std::u16string& entry : deferred.entries) {
    std::u16string path = entry.substr(1);
    if (!path.empty() && touchesKept(win::FilePath(path), kept)) {
      log(u"{%]d8H" + inQuotes(path), kLogInfo, kTag);
      continue;
    }
    try {
      win::changeRestartList(
          journal, [&path] { win::moveFile(path, std::nullopt, win::kMoveDelayUntilReboot); });
      log(u"{%]kT6" + inQuotes(path), kLogInfo, kTag);
    } catch (const IoError& error) {
      log(u"{%]kT7" + inQuotes(path), error.message(), kLogInfo, kTag);
    }
  }
}

// Lists the names once and lets the steps work from that snapshot; a file that an earlier step
// deleted simply counts as missing. The folder comes last because it must be empty. If the listing
// fails, the fixed, launcher and extra names and the folder are still tried.
void removeInstalledFiles(const win::FilePath& directory, DeferredDeletions& deferred,
                          std::u16string_view environmentName,
                          const std::vector<std::u16string>& extraFiles,
                          const std::vector<std::u16string>& launcherNames) {
  std::vector<std::u16string> names = listDirectory(directory);
  removeModules(directory, names, deferred);
  for (const std::u16string& name : names) {
    if (startsWith(upperCase(name), u"QUILPROGRAM-")) {
      removeProgramFolder(win::FilePath(directory, name), deferred);
    }
  }
  for (const std::u16string& name : names) {
    if (matchesRemovalPattern(name)) removeFile(deferred, win::FilePath(directory, name));
  }
  std::vector<std::u16string> fixed = fixedNames(environmentName);
  removeNamedFiles(directory, deferred, fixed);
  // The environment's own launcher is already among the fixed names; leaving it out here avoids a
  // second attempt and a second log entry.
  removeNamedFiles(directory, deferred, namesBesides(launcherNames, fixed));
  removeNamedFiles(directory, deferred, extraFiles);
  removeFolder(deferred, directory);
}

// Narrower than removeInstalledFiles: it matches no name patterns, enters no program folders and
// leaves the folder itself standing, so that unrelated contents stay.
void removeProductFiles(const win::FilePath& folder, DeferredDeletions& deferred,
                        std::u16string_view environmentName,
                        const std::vector<std::u16string>& extraFiles,
                        const std::vector<std::u16string>& productNames) {
  log(u"{%]d8D" + inQuotes(folder.toString()), kLogInfo, kTag);
  removeModules(folder, listDirectory(folder), deferred);
  removeNamedFiles(folder, deferred, fixedNames(environmentName));
  removeNamedFiles(folder, deferred, productNames);
  removeNamedFiles(folder, deferred, extraFiles);
}

// Calls listNames directly instead of listDirectory, so an IoError from the listing reaches the
// caller. Folders with a matching name stay, as removeFile refuses them.
void removeTempFiles(DeferredDeletions& deferred, const win::FilePath& folder) {
  for (const std::u16string& name : folder.listNames()) {
    if (startsWith(win::lowerCase(name), u"tmp-"))
      removeFile(deferred, win::FilePath(folder, name));
  }
}

}  // namespace quil::resources
