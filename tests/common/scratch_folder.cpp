/*
 * Provides scratch folders named from the process id and a shared counter, and the file helpers
 * that tests use in them. The folder's constructor and destructor both rely on removeTree, which
 * reports no errors, so a file still held open can survive the end of a test.
 */
#include "common/scratch_folder.h"

#include <windows.h>

#include <atomic>
#include <vector>

namespace quil::test {
namespace {
// Atomic, so folders made on different threads get different numbers.
std::atomic<unsigned> gCounter{0};
}  // namespace

// Children go before their parent, since RemoveDirectoryW needs an empty folder. For a linked
// folder the same call removes just the link and leaves its target alone. Files are first set to
// normal attributes because DeleteFileW refuses read-only ones.
void removeTree(const std::wstring& path) {
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(path.c_str());
    return;
  }
  // A linked folder (under Wine: a link to the Linux home folder) is never entered.
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") removeTree(path + L"\\" + name);
      } while (::FindNextFileW(search, &found));
      ::FindClose(search);
    }
  }
  ::RemoveDirectoryW(path.c_str());
}

TempFolder::TempFolder() {
  wchar_t temp[MAX_PATH];
  DWORD length = ::GetTempPathW(MAX_PATH, temp);
  path_ = std::wstring(temp, length) + L"quiltest-" + std::to_wstring(::GetCurrentProcessId()) +
          L"-" + std::to_wstring(gCounter++);
  // Process ids are reused, so a folder of this name may remain from an earlier run; clearing it
  // first makes the new one start empty.
  removeTree(path_);
  ::CreateDirectoryW(path_.c_str(), nullptr);
}

TempFolder::~TempFolder() { removeTree(path_); }

std::string readWholeFile(const std::wstring& path) {
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // An unreadable file and an empty one both give "", so callers that care must check existence
  // separately.
  if (h == INVALID_HANDLE_VALUE) return {};
  std::string bytes;
  char chunk[4096];
  DWORD read = 0;
  while (::ReadFile(h, chunk, sizeof chunk, &read, nullptr) && read > 0) bytes.append(chunk, read);
  ::CloseHandle(h);
  return bytes;
}

bool writeWholeFile(const std::wstring& path, const std::string& bytes) {
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // Success needs the full length as well as a successful call; a partial write counts as failure.
  bool ok = ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size();
  ::CloseHandle(h);
  return ok;
}

}  // namespace quil::test
