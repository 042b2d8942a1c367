// The floor of an installation: "bench_floor copy SOURCE TARGET" copies every file of the folder
// SOURCE with CopyFileW into the folder TARGET (made with its parents); "bench_floor remove
// TARGET" deletes the files of TARGET and the folder (a folder already gone counts as removed).
// "bench_floor settle FOLDER BYTES" is the benchmark's predecessor of every timed run: it writes
// BYTES bytes into a file of FOLDER (made with its parents) in pieces of 64 KB, has them written
// to the disk and deletes the file and the folder, so that every variant of a payload starts from
// the same state of the system's memory and disk. Exit code 0 on success, 1 on a failure.
#include <windows.h>

#include <string>
#include <vector>

#include "bench_files.h"

using bench::fileNames;
using bench::makeFolders;
using bench::pathIn;

int wmain(int argc, wchar_t** argv) {
  std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"copy" && argc == 4) {
    std::wstring source = argv[2], target = argv[3];
    if (!makeFolders(target)) return 1;
    for (const std::wstring& name : fileNames(source)) {
      if (!::CopyFileW(pathIn(source, name).c_str(), pathIn(target, name).c_str(), FALSE)) return 1;
    }
    return 0;
  }
  if (mode == L"remove" && argc == 3) {
    std::wstring target = argv[2];
    bool ok = true;
    for (const std::wstring& name : fileNames(target))
      ok = ::DeleteFileW(pathIn(target, name).c_str()) && ok;
    // A folder that is already gone is removed.
    bool removed = ::RemoveDirectoryW(target.c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND ||
                   ::GetLastError() == ERROR_PATH_NOT_FOUND;
    return removed && ok ? 0 : 1;
  }
  if (mode == L"settle" && argc == 4) {
    std::wstring folder = argv[2], file = folder + L"\\bench-settle.bin";
    unsigned long long bytes = std::wcstoull(argv[3], nullptr, 10);
    if (!makeFolders(folder)) return 1;
    HANDLE out = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return 1;
    std::vector<char> piece(65536, 'q');
    bool ok = true;
    for (unsigned long long done = 0; ok && done < bytes; done += piece.size()) {
      DWORD written = 0;
      ok = ::WriteFile(out, piece.data(), static_cast<DWORD>(piece.size()), &written, nullptr) &&
           written == piece.size();
    }
    ok = ::FlushFileBuffers(out) && ok;
    ::CloseHandle(out);
    ok = ::DeleteFileW(file.c_str()) && ok;
    return ::RemoveDirectoryW(folder.c_str()) && ok ? 0 : 1;
  }
  return 2;
}
