#include "resources/removal.h"

#include <limits>
#include <set>

#include "support/attribute_values.h"
#include "support/decimal_text.h"
#include "support/errors.h"
#include "support/log_target.h"
#include "support/number_parser.h"
#include "support/quil_buffer.h"
#include "support/xml_reader.h"
#include "win/file_operations.h"
#include "win/file_stream.h"
#include "win/temp_files.h"

namespace quil::resources {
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

// "name-version-index-…" gives the identifier "name-VERSION-index" (index a number >= 0).
std::optional<std::u16string> moduleIdentifier(std::u16string_view fileName) {
  std::size_t first = fileName.find(u'-');
  if (first == std::u16string_view::npos) return std::nullopt;
  std::size_t second = fileName.find(u'-', first + 1);
  if (second == std::u16string_view::npos) return std::nullopt;
  std::size_t third = fileName.find(u'-', second + 1);
  if (third == std::u16string_view::npos) return std::nullopt;
  std::u16string_view name = fileName.substr(0, first);
  std::u16string_view version = fileName.substr(first + 1, second - first - 1);
  std::u16string_view index = fileName.substr(second + 1, third - second - 1);
  std::int32_t number = parseIntOr(index, -1);
  if (number < 0) return std::nullopt;
  return win::lowerCase(name) + u"-" + upperCase(version) + u"-" + decimalText(number);
}

// At most `limit` bytes of a file.
QuilBuffer readFileBytes(const win::FilePath& file, std::int64_t limit) {
  win::FileInput in(file);
  QuilBuffer bytes = QuilBuffer::fromStream(in, in.available(), limit);
  in.close();
  return bytes;
}

void removeModule(const win::FilePath& directory, DeferredDeletions& deferred,
                  const std::u16string& identifier) {
  win::FilePath description(directory, identifier + u"-module.xml");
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
  try {
    win::deleteFile(file.toString());
    log(u"{%]kS5" + inQuotes(file.toString()), kLogInfo, kTag);
    return true;
  } catch (const IoError& error) {
    if (!file.exists()) {
      log(u"{%]kS6" + inQuotes(file.toString()), kLogInfo, kTag);
      return true;
    }
    log(u"{%]kS7" + inQuotes(file.toString()), error.message(), kLogInfo, kTag);
  }
  if (!deferred.sameFolderMode) {
    try {
      if (!deferred.temporaryFolder) deferred.temporaryFolder = win::tempDirectory();
      std::u16string moved = moveAside(file, *deferred.temporaryFolder);
      log(u"{%]kS8" + inQuotes(file.toString()) + u"{%]kS9" + inQuotes(moved), kLogInfo, kTag);
      deferred.entries.push_back(u"f" + moved);
      return true;
    } catch (const IoError& error) {
      log(u"{%]kT1" + inQuotes(file.toString()), error.message(), kLogInfo, kTag);
      deferred.sameFolderMode = true;
    }
  }
  try {
    std::u16string moved = moveAside(file, parentFolderText(file));
    log(u"{%]kS8" + inQuotes(file.toString()) + u"{%]kS9" + inQuotes(moved), kLogInfo, kTag);
    deferred.entries.push_back(u"f" + moved);
  } catch (const IoError& error) {
    log(u"{%]kT2" + inQuotes(file.toString()), error.message(), kLogInfo, kTag);
    deferred.entries.push_back(u"f" + file.fullPath());
  }
  return false;
}

bool removeFolder(DeferredDeletions& deferred, const win::FilePath& folder) {
  try {
    win::removeDirectory(folder.toString());
    log(u"{%]kT3" + inQuotes(folder.toString()), kLogInfo, kTag);
    return true;
  } catch (const IoError& error) {
    if (!folder.exists()) {
      log(u"{%]kT4" + inQuotes(folder.toString()), kLogInfo, kTag);
      return true;
    }
    log(u"{%]kT5" + inQuotes(folder.toString()), error.message(), kLogInfo, kTag);
    deferred.entries.push_back(u"d" + folder.fullPath());
    return false;
  }
}

void scheduleDeferred(DeferredDeletions& deferred) {
  for (const std::u16string& entry : deferred.entries) {
    std::u16string path = entry.substr(1);
    try {
      win::moveFile(path, std::nullopt, win::kMoveDelayUntilReboot);
      log(u"{%]kT6" + inQuotes(path), kLogInfo, kTag);
    } catch (const IoError& error) {
      log(u"{%]kT7" + inQuotes(path), error.message(), kLogInfo, kTag);
    }
  }
}

void removeInstalledFiles(const win::FilePath& directory, DeferredDeletions& deferred,
                          std::u16string_view environmentName,
                          const std::vector<std::u16string>& extraFiles) {
  log(u"{%]kT8" + inQuotes(directory.toString()), kLogInfo, kTag);
  std::vector<std::u16string> names;
  try {
    if (!directory.isDirectory())
      throw IoError(u"Could not read directory " + directory.toString());
    names = directory.listNames();
  } catch (const IoError& error) {
    log(u"{%]kT9" + inQuotes(directory.toString()), error.message(), kLogInfo, kTag);
  }

  std::set<std::u16string> modules;
  for (const std::u16string& name : names) {
    std::optional<std::u16string> identifier = moduleIdentifier(name);
    if (identifier && modules.insert(*identifier).second)
      removeModule(directory, deferred, *identifier);
  }
  for (const std::u16string& name : names) {
    if (startsWith(upperCase(name), u"QUILPROGRAM-")) {
      removeProgramFolder(win::FilePath(directory, name), deferred);
    }
  }
  for (const std::u16string& name : names) {
    if (matchesRemovalPattern(name)) removeFile(deferred, win::FilePath(directory, name));
  }
  const std::u16string fixedNames[] = {
      u"custom.ico",
      u"custom-error.ico",
      u"quillauncher-global.txt",
      u"quillauncher-local.txt",
      u"setup.cfg",
      u"install.xml",
      u"clientinfo.dat",
      u"uninst.exe",
      u"gc.log",
      u"QuillavonClient" + std::u16string(environmentName) + u".exe",
      u"cache.xml"};
  for (const std::u16string& name : fixedNames)
    removeFile(deferred, win::FilePath(directory, name));
  for (const std::u16string& name : extraFiles) {
    if (std::optional<win::FilePath> path = resolveInside(directory, name)) {
      removeFile(deferred, *path);
    } else {
      log(u"{%]kS2" + inQuotes(name), kLogWarning, kTag);
    }
  }
  removeFolder(deferred, directory);
}

void removeTempFiles(DeferredDeletions& deferred, const win::FilePath& folder) {
  for (const std::u16string& name : folder.listNames()) {
    if (startsWith(win::lowerCase(name), u"tmp-"))
      removeFile(deferred, win::FilePath(folder, name));
  }
}

}  // namespace quil::resources
