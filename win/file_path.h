// FilePath: the one path value of the program. Immutable and normalised when made, compared
// without regard to case; it also answers the questions asked of files and folders. No other
// code splits or joins path text by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quil::win {

class FilePath;

// Decides whether `listNames` keeps a name found in `folder`.
using NameFilter = std::function<bool(const FilePath& folder, std::u16string_view name)>;

class FilePath {
 public:
  // The empty relative path, text form ".".
  FilePath();
  // Parses a text: a drive ("C:"), a root ("\"), a drive root ("C:\"), a UNC start ("\\") or
  // nothing, then the components; "/" counts as "\".
  explicit FilePath(std::u16string_view text);
  // The parent's prefix and components followed by the child's components; the child's own
  // prefix is ignored ("C:\base" + "D:\x" is "C:\base\x").
  FilePath(const FilePath& parent, std::u16string_view child);
  // As above with a parent text; without a parent the result is the child path.
  FilePath(std::optional<std::u16string_view> parent, std::u16string_view child);

  // Prefix followed by the components joined with "\"; "." when both are empty.
  const std::u16string& toString() const { return text_; }
  const std::u16string& prefix() const { return prefix_; }
  const std::vector<std::u16string>& segments() const { return segments_; }
  // The last component, or empty when there is none.
  std::u16string_view name() const;

  // The path without its last component; none when there are no components or the first one
  // is "..".
  std::optional<FilePath> parent() const;
  std::optional<std::u16string> parentText() const;

  // The absolute form through Windows; the text form when Windows cannot make one.
  std::u16string fullPath() const;

  // Queries never raise: a failing call gives false or 0.
  bool exists() const;
  // True only when Windows says that nothing has this name (the name, or a folder on its way,
  // is not found); a path that exists, or whose state the call cannot tell, is not missing.
  bool isMissing() const;
  bool isDirectory() const;
  std::int64_t length() const;
  // Last-write time in milliseconds since 1970-01-01 UTC, 0 on failure.
  std::int64_t lastModified() const;
  // False, changing nothing, for a time no file time can hold.
  bool setLastModified(std::int64_t millis) const;
  bool makeDirectory() const;
  // Creates each missing level; true when the folder exists at the end (false when a file is
  // in the way).
  bool makeDirectories() const;
  // Removes the folder (when empty) or the file.
  bool remove() const;
  // Names of the entries of this folder in Windows' order, without "." and ".."; empty when the
  // folder cannot be read.
  std::vector<std::u16string> listNames(const NameFilter& filter = nullptr) const;
  std::vector<FilePath> listFiles(const NameFilter& filter = nullptr) const;

  // Case-insensitive, on the text form.
  // True when this path lies below `folder` (same prefix, the folder's components first),
  // compared without regard to case.
  bool isInside(const FilePath& folder) const;

  bool operator==(const FilePath& other) const;
  bool operator!=(const FilePath& other) const { return !(*this == other); }
  // Hash of the lower-case text form.
  std::size_t hash() const;

 private:
  FilePath(std::u16string prefix, std::vector<std::u16string> segments);
  void finish();

  std::u16string prefix_;
  std::vector<std::u16string> segments_;
  std::u16string text_;
};

// The lower-case form of a text as Windows folds file names (for comparing names).
std::u16string lowerCase(std::u16string_view text);
// Case-insensitive comparison of two names.
bool equalsIgnoreCase(std::u16string_view a, std::u16string_view b);

}  // namespace quil::win

template <>
struct std::hash<quil::win::FilePath> {
  std::size_t operator()(const quil::win::FilePath& path) const { return path.hash(); }
};
