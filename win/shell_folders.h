// The user's shell folders (Application Data, Programs, Desktop, ...) and the known folders of
// Windows Vista and later.
#pragma once

#include <windows.h>
// The folder ids and flags of the shell; it needs the types of windows.h.
#include <shlobj.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quil::win {

// Folder ids the program asks for.
constexpr int kFolderPrograms = CSIDL_PROGRAMS;  // the Start menu programs
constexpr int kFolderDesktop = CSIDL_DESKTOPDIRECTORY;
constexpr int kFolderAppData = CSIDL_APPDATA;  // the roaming Application Data
constexpr int kFolderLocalAppData = CSIDL_LOCAL_APPDATA;

// FOLDERID_LocalAppDataLow, where programs under Internet Explorer's protected mode may write.
constexpr GUID kFolderIdLocalAppDataLow = {
    0xA520A1A4, 0x1780, 0x4FF6, {0xBD, 0x18, 0x16, 0x73, 0x43, 0xC5, 0xAF, 0x16}};
constexpr std::uint32_t kKnownFolderCreate = KF_FLAG_CREATE;

// The current path of a shell folder for the user of `userToken` (null: this process's user);
// none when Windows cannot tell.
std::optional<std::u16string> shellFolderPath(int folderId, HANDLE userToken = nullptr);

// A known folder's path; none when this Windows has no known folders (before Vista). A failing
// look-up raises WindowsIoError.
std::optional<std::u16string> knownFolderPath(const GUID& folderId, std::uint32_t flags,
                                              HANDLE userToken = nullptr);

// Every folder of the user and of the machine that the shell names and that exists now (the
// profile, Documents, Desktop, Downloads, Application Data, the Start menu, the Windows and
// program folders, ...), for the user of `userToken`. None is created.
std::vector<std::u16string> userAndSystemFolders(HANDLE userToken = nullptr);

}  // namespace quil::win
