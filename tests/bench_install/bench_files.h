// The file work the benchmark's own programs share: the names of the files of a folder and a
// folder made with its parents, a name's path in a folder.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace bench {

// The names of the files (no folders) of `folder`, in Windows' order; none when it cannot be read.
inline std::vector<std::wstring> fileNames(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(data.cFileName);
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
  return names;
}

// Makes `folder` and its missing parents; true when it exists at the end.
inline bool makeFolders(const std::wstring& folder) {
  if (::CreateDirectoryW(folder.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS)
    return true;
  std::size_t slash = folder.find_last_of(L'\\');
  if (slash == std::wstring::npos || slash < 3) return false;
  return makeFolders(folder.substr(0, slash)) && ::CreateDirectoryW(folder.c_str(), nullptr);
}

// The path of `name` in `folder`.
inline std::wstring pathIn(const std::wstring& folder, const std::wstring& name) {
  return folder + L"\\" + name;
}

}  // namespace bench
