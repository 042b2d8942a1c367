// A fresh folder under the temporary folder for one test, removed with its contents afterwards.
#pragma once

#include <windows.h>

#include <string>

#include "win/file_path.h"
#include "win/temp_files.h"
#include "win/wide_text.h"

namespace quil::win::test {

class ScratchFolder {
 public:
  ScratchFolder() {
    static int counter = 0;
    std::u16string name = u"quil-test-" + decimal(::GetCurrentProcessId()) + u"-" +
                          decimal(++counter);
    path_ = FilePath(FilePath(tempDirectory()), name);
    path_.makeDirectories();
  }
  ~ScratchFolder() { removeTree(path_); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const FilePath& path() const { return path_; }
  FilePath operator/(std::u16string_view child) const { return FilePath(path_, child); }

  // Writes `bytes` into a new file `child` of the folder.
  FilePath file(std::u16string_view child, const std::string& bytes) const {
    FilePath file(path_, child);
    HANDLE handle = ::CreateFileW(wide(file.toString()), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  0, nullptr);
    DWORD written = 0;
    if (!bytes.empty()) ::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(handle);
    return file;
  }

 private:
  static std::u16string decimal(unsigned value) {
    std::u16string text;
    for (char c : std::to_string(value)) text += static_cast<char16_t>(c);
    return text;
  }
  static void removeTree(const FilePath& folder) {
    for (const FilePath& child : folder.listFiles()) {
      if (child.isDirectory()) {
        removeTree(child);
      } else {
        ::SetFileAttributesW(wide(child.toString()), FILE_ATTRIBUTE_NORMAL);
        child.remove();
      }
    }
    folder.remove();
  }

  FilePath path_;
};

// Reads a whole file with the plain Windows calls.
inline std::string readWholeFile(const FilePath& file) {
  std::string bytes;
  HANDLE handle = ::CreateFileW(wide(file.toString()), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return bytes;
  char chunk[4096];
  DWORD read = 0;
  while (::ReadFile(handle, chunk, sizeof chunk, &read, nullptr) && read > 0) bytes.append(chunk, read);
  ::CloseHandle(handle);
  return bytes;
}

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
