/*
 * Flattens the user's profile folder, the HKCU registry tree and the pending rename list into
 * text, so that two moments can be compared as plain strings. takeSnapshot fills two sorted maps
 * through the recursive addFiles and addKey, with a path as the key and the full state as the
 * value. differences then walks the maps of two snapshots and names what was added, removed or
 * changed. Whole file contents are held in memory, so large folders are best passed as skipped.
 */
#include "common/machine_snapshot.h"

#include <windows.h>

#include "common/installation.h"
#include "common/printable_text.h"
#include "common/scratch_folder.h"
#include "support/text_codecs.h"
#include "win/wide_text.h"

namespace quil::test {
namespace {

// Takes the size explicitly, because registry data may contain zero bytes that would end a C
// string early.
std::string bytesOf(const void* data, std::size_t size) {
  return std::string(static_cast<const char*>(data), size);
}

bool isSkipped(const std::wstring& path, const std::vector<std::wstring>& skipped) {
  for (const std::wstring& folder : skipped) {
    if (isAtOrBelow(path, folder)) return true;
  }
  return false;
}

// Adds what lies below `folder`, but not the folder itself. One that cannot be searched adds
// nothing.
void addFiles(const std::wstring& folder, const std::vector<std::wstring>& skipped,
              std::map<std::wstring, std::string>& files) {
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    std::wstring path = folder + L"\\" + name;
    // Tested before anything is recorded, so a skipped folder leaves no entry and its subtree is
    // never walked.
    if (isSkipped(path, skipped)) continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // No time is recorded for a folder; otherwise adding one file would also report its parent
      // as changed.
      files[path] = "folder";
      // A linked folder (Wine's links to the Linux home) is not entered.
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) addFiles(path, skipped, files);
      continue;
    }
    // Attributes and time are part of the text, so a file rewritten with the same bytes still
    // counts as changed once its time moves.
    files[path] = "attributes " + std::to_string(found.dwFileAttributes) + ", time " +
                  std::to_string(found.ftLastWriteTime.dwHighDateTime) + ":" +
                  std::to_string(found.ftLastWriteTime.dwLowDateTime) + ", " +
                  std::to_string(found.nFileSizeLow) + " bytes: " + readWholeFile(path);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
}

// Wine's own keys that no program of the test writes: the record of the menu entries its menu
// builder makes on the host for each Start-menu link (a process of its own that the shell starts
// and that runs on its own time), and the volatile copy of the system parameters that its user32
// makes in each session of the Wine server when a program first reads them.
const wchar_t* const kWineOwnKeys[] = {
    L"HKCU\\Software\\Wine\\MenuFiles",
    L"HKCU\\Software\\Wine\\Temporary System Parameters",
};

std::wstring keyPath(const std::wstring& parent, const std::wstring& name) {
  return parent + L"\\" + name;
}

// Records the key, its values, then its subkeys. Returning before the first entry leaves out one
// of Wine's own keys with its whole subtree. The comparison is exact, so the paths in the list
// must be spelled as the registry enumerates them.
void addKey(HKEY key, const std::wstring& path, std::map<std::wstring, std::string>& registry) {
  for (const wchar_t* own : kWineOwnKeys) {
    if (path == own) return;
  }
  registry[path] = "key";
  // Room for the longest value name, 16383 characters, and its terminator; ERROR_MORE_DATA below
  // can thus only concern the data.
  std::vector<wchar_t> name(16384);
  std::vector<BYTE> data(1 << 16);
  for (DWORD index = 0;; ++index) {
    // Both lengths are set anew in each round, since the call overwrites them with the lengths it
    // returned.
    auto nameLength = static_cast<DWORD>(name.size());
    auto size = static_cast<DWORD>(data.size());
    DWORD type = 0;
    LONG result =
        ::RegEnumValueW(key, index, name.data(), &nameLength, nullptr, &type, data.data(), &size);
    if (result == ERROR_MORE_DATA) {
      data.resize(size + 2);
      // Cancels the loop's increment so that the same value is read again into the larger buffer.
      // At index 0 the unsigned value wraps around and the increment brings it back to 0.
      --index;
      continue;
    }
    if (result != ERROR_SUCCESS) break;
    // Two backslashes mark a value, as a key name cannot contain one: subkey "A" is HKCU\A, value
    // "A" is HKCU\\A, and the default value ends right after the two.
    registry[path + L"\\\\" + std::wstring(name.data(), nameLength)] =
        "type " + std::to_string(type) + ": " + bytesOf(data.data(), size);
  }
  std::vector<std::wstring> subKeys;
  for (DWORD index = 0;; ++index) {
    auto nameLength = static_cast<DWORD>(name.size());
    if (::RegEnumKeyExW(key, index, name.data(), &nameLength, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    subKeys.emplace_back(name.data(), nameLength);
  }
  for (const std::wstring& subKey : subKeys) {
    const std::wstring childPath = keyPath(path, subKey);
    HKEY child;
    if (::RegOpenKeyExW(key, subKey.c_str(), 0, KEY_READ, &child) != ERROR_SUCCESS) {
      // Recorded rather than passed over, so that a key which becomes unreadable shows up as
      // changed, not as removed.
      registry[childPath] = "key that cannot be read";
      continue;
    }
    addKey(child, childPath, registry);
    ::RegCloseKey(child);
  }
}

std::string pendingRenameData() {
  HKEY key;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return "(no key)";
  std::string text = "(none)";
  DWORD size = 0;
  DWORD type = 0;
  // The first call, without a buffer, only asks for the size; the second fetches the data.
  if (::RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type, nullptr, &size) ==
      ERROR_SUCCESS) {
    std::vector<BYTE> data(size);
    ::RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type, data.data(), &size);
    text = "type " + std::to_string(type) + ": " + bytesOf(data.data(), size);
  }
  ::RegCloseKey(key);
  return text;
}

}  // namespace

MachineSnapshot takeSnapshot(const std::vector<std::wstring>& skipped) {
  MachineSnapshot snapshot;
  wchar_t profile[MAX_PATH] = {};
  DWORD length = ::GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH);
  addFiles(std::wstring(profile, length), skipped, snapshot.files);
  addKey(HKEY_CURRENT_USER, L"HKCU", snapshot.registry);
  snapshot.pendingRenames = pendingRenameData();
  return snapshot;
}

std::vector<std::string> differences(const MachineSnapshot& before, const MachineSnapshot& after,
                                     std::size_t limit) {
  std::vector<std::string> lines;
  // Goes through `a` for what was removed or changed, then through `b` for what was added. Both
  // maps are sorted, so the order of the lines is stable.
  auto compare = [&](const std::map<std::wstring, std::string>& a,
                     const std::map<std::wstring, std::string>& b) {
    for (const auto& [name, was] : a) {
      auto now = b.find(name);
      if (now == b.end()) {
        lines.push_back("removed " + narrow(name));
      } else if (now->second != was) {
        lines.push_back("changed " + narrow(name));
      }
    }
    for (const auto& [name, is] : b) {
      if (!a.count(name)) lines.push_back("added " + narrow(name));
    }
  };
  compare(before.files, after.files);
  compare(before.registry, after.registry);
  if (before.pendingRenames != after.pendingRenames)
    lines.emplace_back("changed the list of what to delete at the next restart");
  // Files are compared first, so with a limit of 20 and 25 changed files no registry line remains.
  if (lines.size() > limit) lines.resize(limit);
  return lines;
}

}  // namespace quil::test
