// The floor of an installation: "bench_floor copy SOURCE TARGET" copies every file of the folder
// SOURCE with CopyFileW into the folder TARGET (made with its parents); "bench_floor remove
// TARGET" deletes the files of TARGET and the folder. Exit code 0 on success, 1 on a failure.
#include <windows.h>

#include <string>
#include <vector>

namespace {

std::vector<std::wstring> fileNames(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(data.cFileName);
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
  return names;
}

bool makeFolders(const std::wstring& folder) {
  if (::CreateDirectoryW(folder.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS)
    return true;
  std::size_t slash = folder.find_last_of(L'\\');
  if (slash == std::wstring::npos || slash < 3) return false;
  return makeFolders(folder.substr(0, slash)) && ::CreateDirectoryW(folder.c_str(), nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"copy" && argc == 4) {
    std::wstring source = argv[2], target = argv[3];
    if (!makeFolders(target)) return 1;
    for (const std::wstring& name : fileNames(source)) {
      if (!::CopyFileW((source + L"\\" + name).c_str(), (target + L"\\" + name).c_str(), FALSE))
        return 1;
    }
    return 0;
  }
  if (mode == L"remove" && argc == 3) {
    std::wstring target = argv[2];
    bool ok = true;
    for (const std::wstring& name : fileNames(target))
      ok = ::DeleteFileW((target + L"\\" + name).c_str()) && ok;
    return ::RemoveDirectoryW(target.c_str()) && ok ? 0 : 1;
  }
  return 2;
}
