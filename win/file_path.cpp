#include "win/file_path.h"

#include <windows.h>

#include <cwchar>

#include "support/path_syntax.h"
#include "win/file_time.h"
#include "win/scoped_handle.h"
#include "win/wide_text.h"

namespace quil::win {
namespace {

std::u16string upperCase(std::u16string_view text) {
  std::u16string result(text);
  if (!result.empty()) ::CharUpperBuffW(wideMutable(result), static_cast<DWORD>(result.size()));
  return result;
}

bool fileAttributes(const std::u16string& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
  return ::GetFileAttributesExW(wide(path), GetFileExInfoStandard, &data) != 0 &&
         data.dwFileAttributes != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

std::u16string lowerCase(std::u16string_view text) {
  std::u16string result(text);
  if (!result.empty()) ::CharLowerBuffW(wideMutable(result), static_cast<DWORD>(result.size()));
  return result;
}

bool equalsIgnoreCase(std::u16string_view a, std::u16string_view b) {
  // Folding works in place, one character for one, so texts of different lengths cannot match and
  // the size test saves two copies.
  return a.size() == b.size() && lowerCase(a) == lowerCase(b);
}

FilePath::FilePath() { finish(); }

FilePath::FilePath(std::u16string_view text) {
  PathSyntax syntax = parsePathSyntax(text);
  // Only a drive letter can be lower case in a prefix.
  prefix_ = upperCase(syntax.prefix);
  segments_ = std::move(syntax.segments);
  finish();
}

FilePath::FilePath(const FilePath& parent, std::u16string_view child)
    : prefix_(parent.prefix_), segments_(parent.segments_) {
  // Adding components instead of joining texts leaves no separator to be doubled or lost, whatever
  // the parent ends with.
  for (const std::u16string& segment : parsePathSyntax(child).segments) {
    appendPathSegment(segments_, segment);
  }
  finish();
}

FilePath::FilePath(std::optional<std::u16string_view> parent, std::u16string_view child)
    : FilePath(parent ? FilePath(FilePath(*parent), child) : FilePath(child)) {}

FilePath::FilePath(std::u16string prefix, std::vector<std::u16string> segments)
    : prefix_(std::move(prefix)), segments_(std::move(segments)) {
  finish();
}

void FilePath::finish() { text_ = pathText(prefix_, segments_); }

std::u16string_view FilePath::name() const {
  return segments_.empty() ? std::u16string_view() : std::u16string_view(segments_.back());
}

std::optional<FilePath> FilePath::parent() const {
  if (segments_.empty() || segments_.front() == u"..") return std::nullopt;
  return FilePath(prefix_, std::vector<std::u16string>(segments_.begin(), segments_.end() - 1));
}

std::optional<std::u16string> FilePath::parentText() const {
  std::optional<FilePath> p = parent();
  if (!p) return std::nullopt;
  return p->toString();
}

std::u16string FilePath::fullPath() const {
  // A prefix such as "C:\" is absolute already. "C:" and "\" still depend on a current folder or
  // drive, so they go on to Windows.
  if (prefix_.size() == 3 || prefix_ == u"\\\\") return text_;
  const bool current = prefix_.empty() && segments_.empty();
  DWORD size = 15;
  // The needed size can change between calls, for example when another thread changes the current
  // folder, so the retries are bounded.
  for (int call = 0; call < 5; ++call) {
    std::u16string buffer(size, u'\0');
    DWORD result = current ? ::GetCurrentDirectoryW(size, wideMutable(buffer))
                           : ::GetFullPathNameW(wide(text_), size, wideMutable(buffer), nullptr);
    if (result == 0) break;
    // On success the result is the length without the closing zero, so it is below the size;
    // otherwise it is the size needed. A full path of 20 characters gives 21 for the first size of
    // 15, then 20 for the new size of 22, and the buffer is cut to 20.
    if (result < size) {
      buffer.resize(result);
      return buffer;
    }
    size = result + 1;
  }
  return text_;
}

bool FilePath::exists() const {
  // With no components, "", "\", "C:" and "\\" count as existing without a call to Windows. This
  // also ends the climb in makeDirectories() for relative paths.
  if (segments_.empty() && prefix_.size() <= 2) return true;
  WIN32_FILE_ATTRIBUTE_DATA data;
  return fileAttributes(text_, data);
}

bool FilePath::isMissing() const {
  if (segments_.empty() && prefix_.size() <= 2) return false;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (::GetFileAttributesExW(wide(text_), GetFileExInfoStandard, &data)) return false;
  const DWORD code = ::GetLastError();
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

bool FilePath::isDirectory() const {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return fileAttributes(text_, data) && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::int64_t FilePath::length() const {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!fileAttributes(text_, data)) return 0;
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // High 1 and low 5 give 4294967301.
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) |
                                   data.nFileSizeLow);
}

std::int64_t FilePath::lastModified() const {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!fileAttributes(text_, data)) return 0;
  return fileTimeToMillis((static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                          data.ftLastWriteTime.dwLowDateTime);
}

bool FilePath::setLastModified(std::int64_t millis) const {
  // This has to come before the conversion below, which wraps for times out of range.
  if (!isFileTimeMillis(millis)) return false;
  ScopedHandle file(::CreateFileW(wide(text_), FILE_WRITE_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                  nullptr));
  if (!file) return false;
  // For millis 0 this is 11644473600000 * 10000 = 116444736000000000, split into two halves of 32
  // bits for FILETIME.
  std::uint64_t value = millisToFileTime(millis);
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(value);
  time.dwHighDateTime = static_cast<DWORD>(value >> 32);
  // The two null arguments leave the creation and last-access times as they are.
  return ::SetFileTime(file.get(), nullptr, nullptr, &time) != 0;
}

bool FilePath::makeDirectory() const { return ::CreateDirectoryW(wide(text_), nullptr) != 0; }

bool FilePath::makeDirectories() const {
  // Climbs until a level exists, then creates the missing ones on the way back. For "C:\a\b" with
  // just "C:\" present, "C:\a" is made first, then "C:\a\b". A file found in the climb gives
  // false, and nothing is created below it.
  if (exists()) return isDirectory();
  std::optional<FilePath> up = parent();
  if (!up) return false;
  return up->makeDirectories() && makeDirectory();
}

bool FilePath::remove() const {
  // Windows has separate calls for the two kinds, and DeleteFileW refuses a folder.
  if (isDirectory()) return ::RemoveDirectoryW(wide(text_)) != 0;
  return ::DeleteFileW(wide(text_)) != 0;
}

std::vector<std::u16string> FilePath::listNames(const NameFilter& filter) const {
  std::vector<std::u16string> names;
  names.reserve(8);
  // A prefix takes the star directly: "C:\" gives "C:\*", and the empty path gives "*" rather than
  // a pattern made from its text ".".
  std::u16string pattern = segments_.empty() ? prefix_ + u"*" : text_ + u"\\*";
  WIN32_FIND_DATAW data;
  ScopedFindHandle find(::FindFirstFileExW(wide(pattern), FindExInfoStandard, &data,
                                           FindExSearchNameMatch, nullptr, 0));
  if (!find.valid()) return names;
  // FindFirstFileExW has already filled in the first entry, so the body runs before FindNextFileW.
  // A `continue` still goes through the loop condition and so moves on to the next entry.
  do {
    std::u16string name = fromWide(data.cFileName, ::wcsnlen(data.cFileName, MAX_PATH));
    if (name == u"." || name == u"..") continue;
    if (filter && !filter(*this, name)) continue;
    names.push_back(std::move(name));
  } while (::FindNextFileW(find.get(), &data) != 0);
  return names;
}

std::vector<FilePath> FilePath::listFiles(const NameFilter& filter) const {
  std::vector<FilePath> files;
  for (const std::u16string& name : listNames(filter)) files.emplace_back(*this, name);
  return files;
}

bool FilePath::isInside(const FilePath& folder) const {
  // A path is not inside itself, and this test also keeps the index below within segments_.
  if (segments_.size() <= folder.segments_.size()) return false;
  if (!equalsIgnoreCase(prefix_, folder.prefix_)) return false;
  // Whole components are compared, so "C:\ab\c" is not inside "C:\a", while "C:\A\c" is.
  for (std::size_t i = 0; i < folder.segments_.size(); ++i) {
    if (!equalsIgnoreCase(segments_[i], folder.segments_[i])) return false;
  }
  return true;
}

bool FilePath::operator==(const FilePath& other) const {
  return equalsIgnoreCase(text_, other.text_);
}

// Folds the text just as operator== does, so that equal paths get equal hashes; change the two
// together.
std::size_t FilePath::hash() const { return std::hash<std::u16string>()(lowerCase(text_)); }

}  // namespace quil::win
