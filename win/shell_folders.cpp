#include "win/shell_folders.h"

#include <objbase.h>
#include <shlobj.h>

#include "support/errors.h"
#include "win/com_functions.h"
#include "win/optional_function.h"
#include "win/system_error.h"
#include "win/wide_text.h"

namespace quil::win {
namespace {

using GetKnownFolderPathFunction = HRESULT WINAPI(REFGUID, DWORD, HANDLE, PWSTR*);
using GetKnownFolderPath = GetKnownFolderPathFunction*;

// Looked up once; Windows before Vista does not have the function.
GetKnownFolderPath knownFolderFunction() {
  static const auto function =
      optionalFunction<GetKnownFolderPathFunction>("shell32.dll", "SHGetKnownFolderPath");
  return function;
}

// Frees the text that the shell allocated for the caller.
class ShellText {
 public:
  ShellText() = default;
  ~ShellText() { coTaskMemFree(text_); }
  ShellText(const ShellText&) = delete;
  ShellText& operator=(const ShellText&) = delete;
  PWSTR* out() { return &text_; }
  PWSTR get() const { return text_; }

 private:
  PWSTR text_ = nullptr;
};

// The shell folders that hold what belongs to the user or to Windows; none of them, and no
// folder holding one, is ever a product's folder.
constexpr int kUserAndSystemFolders[] = {
    CSIDL_PROFILE,
    CSIDL_DESKTOPDIRECTORY,
    CSIDL_PERSONAL,
    CSIDL_MYMUSIC,
    CSIDL_MYPICTURES,
    CSIDL_MYVIDEO,
    CSIDL_FAVORITES,
    CSIDL_APPDATA,
    CSIDL_LOCAL_APPDATA,
    CSIDL_PROGRAMS,
    CSIDL_STARTMENU,
    CSIDL_STARTUP,
    CSIDL_SENDTO,
    CSIDL_RECENT,
    CSIDL_TEMPLATES,
    CSIDL_NETHOOD,
    CSIDL_PRINTHOOD,
    CSIDL_INTERNET_CACHE,
    CSIDL_COOKIES,
    CSIDL_HISTORY,
    CSIDL_CDBURN_AREA,
    CSIDL_ADMINTOOLS,
    CSIDL_COMMON_APPDATA,
    CSIDL_COMMON_DOCUMENTS,
    CSIDL_COMMON_DESKTOPDIRECTORY,
    CSIDL_COMMON_PROGRAMS,
    CSIDL_COMMON_STARTMENU,
    CSIDL_COMMON_STARTUP,
    CSIDL_COMMON_MUSIC,
    CSIDL_COMMON_PICTURES,
    CSIDL_COMMON_VIDEO,
    CSIDL_WINDOWS,
    CSIDL_SYSTEM,
    CSIDL_FONTS,
    CSIDL_PROGRAM_FILES,
    CSIDL_PROGRAM_FILES_COMMON,
};

// Known folders that have no shell folder id (Windows Vista and later).
constexpr GUID kUserKnownFolders[] = {
    kFolderIdLocalAppDataLow,
    {0x374DE290, 0x123F, 0x4565, {0x91, 0x64, 0x39, 0xC4, 0x92, 0x5E, 0x46, 0x7B}},  // Downloads
    {0x4C5C32FF, 0xBB9D, 0x43B0, {0xB5, 0xB4, 0x2D, 0x72, 0xE5, 0x4E, 0xAA, 0xA4}},  // SavedGames
    {0xBFB9D5E0, 0xC6A9, 0x404C, {0xB2, 0xB2, 0xAE, 0x6D, 0xB6, 0xAF, 0x49, 0x68}},  // Links
    {0x56784854, 0xC6CB, 0x462B, {0x81, 0x69, 0x88, 0xE3, 0x50, 0xAC, 0xB8, 0x82}},  // Contacts
    {0x7D1D3A04, 0xDEBB, 0x4115, {0x95, 0xCF, 0x2F, 0x29, 0xDA, 0x29, 0x20, 0xDA}},  // Searches
    {0xDFDF76A2, 0xC82A, 0x4D63, {0x90, 0x6A, 0x56, 0x44, 0xAC, 0x45, 0x73, 0x85}},  // Public
    {0x0762D272, 0xC50A, 0x4BB0, {0xA3, 0x82, 0x69, 0x7D, 0xCD, 0x72, 0x9B, 0x80}},  // UserProfiles
};

}  // namespace

std::vector<std::u16string> userAndSystemFolders(HANDLE userToken) {
  std::vector<std::u16string> folders;
  for (int id : kUserAndSystemFolders) {
    if (std::optional<std::u16string> path = shellFolderPath(id, userToken)) {
      folders.push_back(std::move(*path));
    }
  }
  for (const GUID& id : kUserKnownFolders) {
    try {
      if (std::optional<std::u16string> path = knownFolderPath(id, 0, userToken)) {
        folders.push_back(std::move(*path));
      }
    } catch (const IoError&) {
      // A known folder this Windows or this user does not have.
    }
  }
  return folders;
}

std::optional<std::u16string> shellFolderPath(int folderId, HANDLE userToken) {
  wchar_t path[MAX_PATH + 1] = {};
  if (::SHGetFolderPathW(nullptr, folderId, userToken, SHGFP_TYPE_CURRENT, path) != S_OK) {
    return std::nullopt;
  }
  return fromWide(path);
}

std::optional<std::u16string> knownFolderPath(const GUID& folderId, std::uint32_t flags,
                                              HANDLE userToken) {
  GetKnownFolderPath function = knownFolderFunction();
  if (function == nullptr) return std::nullopt;
  ShellText text;
  HRESULT result = function(folderId, flags, userToken, text.out());
  if (FAILED(result)) {
    DWORD code = ::GetLastError();
    // The shell does not always set a last error; the result code then says what failed.
    throw windowsIoError(code != ERROR_SUCCESS ? code : static_cast<std::uint32_t>(result));
  }
  return fromWide(text.get());
}

}  // namespace quil::win
