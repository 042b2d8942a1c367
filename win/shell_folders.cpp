#include "win/shell_folders.h"

#include <objbase.h>
#include <shlobj.h>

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
  ~ShellText() { ::CoTaskMemFree(text_); }
  ShellText(const ShellText&) = delete;
  ShellText& operator=(const ShellText&) = delete;
  PWSTR* out() { return &text_; }
  PWSTR get() const { return text_; }

 private:
  PWSTR text_ = nullptr;
};

}  // namespace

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
