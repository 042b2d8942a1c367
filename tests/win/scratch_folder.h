// TempFolderPath: a fresh temporary folder (TempFolder) seen through FilePath, for the tests of
// the file layer; and small helpers of those tests.
#pragma once

#include <windows.h>

#include <string>

#include "common/scratch_folder.h"
#include "win/file_path.h"
#include "win/scoped_handle.h"
#include "win/wide_text.h"

namespace quil::win::test {

class TempFolderPath {
 public:
  const FilePath& path() const { return path_; }
  FilePath operator/(std::u16string_view child) const { return FilePath(path_, child); }

  // Writes `bytes` into a new file `child` of the folder.
  FilePath file(std::u16string_view child, const std::string& bytes) const {
    FilePath file(path_, child);
    quil::test::writeWholeFile(std::wstring(wide(file.toString())), bytes);
    return file;
  }

 private:
  quil::test::TempFolder folder_;
  FilePath path_{fromWide(folder_.path().c_str())};
};

inline std::string readWholeFile(const FilePath& file) {
  return quil::test::readWholeFile(std::wstring(wide(file.toString())));
}

// Both ends of a new anonymous pipe, each owned.
struct Pipe {
  Pipe() {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (::CreatePipe(&read, &write, nullptr, 0)) {
      readEnd.reset(read);
      writeEnd.reset(write);
    }
  }
  ScopedHandle readEnd;
  ScopedHandle writeEnd;
};

// Sets the current folder for the lifetime of the owner.
class CurrentFolder {
 public:
  explicit CurrentFolder(const FilePath& folder) {
    wchar_t previous[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, previous);
    previous_ = previous;
    ::SetCurrentDirectoryW(wide(folder.toString()));
  }
  ~CurrentFolder() { ::SetCurrentDirectoryW(previous_.c_str()); }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  std::wstring previous_;
};

}  // namespace quil::win::test
