// The lower bound of an installation of ours: the same system work with nothing else.
//
//   bench_lower install SOURCE FOLDER VALUES LAUNCHER
//     finds Application Data with SHGetFolderPathW, makes Application Data\FOLDER with its
//     parents, copies every file of the folder SOURCE into it with CopyFileW, writes the HKCU
//     values of the file VALUES and starts Application Data\FOLDER\LAUNCHER with the argument
//     "-inv:installer" (the quoted path, as the installer's command line for its client), without
//     waiting for it.
//   bench_lower remove FOLDER VALUES LAUNCHER
//     ends the running programs named LAUNCHER (as stopclient), deletes the files of
//     Application Data\FOLDER, the folder and the HKCU key trees that VALUES names.
//   bench_lower stopclient LAUNCHER
//     asks the running programs named LAUNCHER (the sample client ends on the installer's exit
//     request) to end and waits for them.
//
// VALUES is UTF-8, one entry a line, fields separated by tabs: "V key name type data" a value
// (type "sz" or "dword", the dword's data in decimal), "D key" a key tree that remove deletes.
// Exit code 0 on success, 1 on a failure, 2 for a bad command line.
#include <windows.h>
// After the types of windows.h.
#include <shlobj.h>
#include <tlhelp32.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_files.h"
#include "bench_text.h"

namespace {

using bench::fileNames;
using bench::fromUtf8;
using bench::makeFolders;
using bench::pathIn;
using bench::split;

struct Entry {
  std::wstring kind, key, name, type, data;
};

// The entries of the values file in one read; false when it cannot be read or is malformed.
bool readEntries(const std::wstring& path, std::vector<Entry>& entries) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::string bytes(65536, '\0');
  DWORD read = 0;
  BOOL ok = ::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  ::CloseHandle(file);
  if (!ok || read == bytes.size()) return false;
  bytes.resize(read);
  for (const std::wstring& line : split(fromUtf8(bytes), L'\n')) {
    if (line.empty()) continue;
    std::vector<std::wstring> fields = split(line, L'\t');
    if (fields[0] == L"V" && fields.size() == 5) {
      entries.push_back({fields[0], fields[1], fields[2], fields[3], fields[4]});
    } else if (fields[0] == L"D" && fields.size() == 2) {
      entries.push_back({fields[0], fields[1], {}, {}, {}});
    } else {
      return false;
    }
  }
  return true;
}

std::wstring appData() {
  wchar_t path[MAX_PATH];
  if (::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK)
    return {};
  return path;
}

// One key opened (made with its parents when missing) for the values that follow it in the
// file, as the installer writes each key's values together.
bool writeValues(const std::vector<Entry>& entries) {
  HKEY key = nullptr;
  std::wstring open;
  bool ok = true;
  for (const Entry& entry : entries) {
    if (entry.kind != L"V") continue;
    if (key == nullptr || entry.key != open) {
      if (key != nullptr) ::RegCloseKey(key);
      key = nullptr;
      open = entry.key;
      if (::RegCreateKeyExW(HKEY_CURRENT_USER, open.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &key, nullptr) != ERROR_SUCCESS) {
        return false;
      }
    }
    LONG result;
    if (entry.type == L"dword") {
      DWORD number = std::wcstoul(entry.data.c_str(), nullptr, 10);
      result = ::RegSetValueExW(key, entry.name.c_str(), 0, REG_DWORD,
                                reinterpret_cast<const BYTE*>(&number), sizeof number);
    } else {
      result = ::RegSetValueExW(key, entry.name.c_str(), 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(entry.data.c_str()),
                                static_cast<DWORD>(entry.data.size() + 1) * DWORD{sizeof(wchar_t)});
    }
    ok = ok && result == ERROR_SUCCESS;
  }
  if (key != nullptr) ::RegCloseKey(key);
  return ok;
}

// Every running program named like the client launcher: the sample client ends on the
// installer's exit request (a WM_COPYDATA of kind 2 without data to its main window), which it can
// take once its window exists; a client without a window after 5 s is ended. Waits for each.
void stopClients(const std::wstring& launcher) {
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  std::vector<DWORD> clients;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
       more = ::Process32NextW(snapshot, &entry)) {
    if (::lstrcmpiW(entry.szExeFile, launcher.c_str()) == 0) clients.push_back(entry.th32ProcessID);
  }
  ::CloseHandle(snapshot);
  for (DWORD processId : clients) {
    HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, processId);
    if (process == nullptr) continue;
    for (int wait = 0; wait < 500 && ::WaitForSingleObject(process, 10) == WAIT_TIMEOUT; ++wait) {
      for (HWND window = ::FindWindowW(L"QuillavonClientMainWindow", nullptr); window != nullptr;
           window = ::FindWindowExW(nullptr, window, L"QuillavonClientMainWindow", nullptr)) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        if (owner != processId) continue;
        COPYDATASTRUCT request{};
        request.dwData = 2;
        DWORD_PTR answer = 0;
        ::SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&request),
                              SMTO_ABORTIFHUNG, 2000, &answer);
      }
    }
    if (::WaitForSingleObject(process, 5000) == WAIT_TIMEOUT) {
      ::TerminateProcess(process, 1);
      ::WaitForSingleObject(process, 5000);
    }
    ::CloseHandle(process);
  }
}

int install(const std::wstring& source, const std::wstring& folder, const std::wstring& values,
            const std::wstring& launcher) {
  std::vector<Entry> entries;
  if (!readEntries(values, entries)) return 1;
  std::wstring base = appData();
  if (base.empty()) return 1;
  std::wstring target = base + L"\\" + folder;
  if (!makeFolders(target)) return 1;
  for (const std::wstring& name : fileNames(source)) {
    if (!::CopyFileW(pathIn(source, name).c_str(), pathIn(target, name).c_str(), FALSE)) return 1;
  }
  if (!writeValues(entries)) return 1;
  std::wstring commandLine = L"\"" + target + L"\\" + launcher + L"\" -inv:installer";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
    return 1;
  }
  ::CloseHandle(info.hThread);
  ::CloseHandle(info.hProcess);
  return 0;
}

int remove(const std::wstring& folder, const std::wstring& values, const std::wstring& launcher) {
  std::vector<Entry> entries;
  if (!readEntries(values, entries)) return 1;
  stopClients(launcher);
  std::wstring base = appData();
  if (base.empty()) return 1;
  std::wstring target = base + L"\\" + folder;
  bool ok = true;
  for (const std::wstring& name : fileNames(target))
    ok = ::DeleteFileW(pathIn(target, name).c_str()) && ok;
  ok = ::RemoveDirectoryW(target.c_str()) && ok;
  for (const Entry& entry : entries) {
    if (entry.kind == L"D")
      ok = ::RegDeleteTreeW(HKEY_CURRENT_USER, entry.key.c_str()) == ERROR_SUCCESS && ok;
  }
  return ok ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"install" && argc == 6) return install(argv[2], argv[3], argv[4], argv[5]);
  if (mode == L"remove" && argc == 5) return remove(argv[2], argv[3], argv[4]);
  if (mode == L"stopclient" && argc == 3) {
    stopClients(argv[2]);
    return 0;
  }
  std::fputs(
      "usage: bench_lower install SOURCE FOLDER VALUES LAUNCHER | remove FOLDER VALUES LAUNCHER |"
      " stopclient LAUNCHER\n",
      stderr);
  return 2;
}
