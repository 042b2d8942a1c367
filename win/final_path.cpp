#include "win/final_path.h"

#include "win/optional_function.h"
#include "win/scoped_handle.h"
#include "win/wide_text.h"

namespace quil::win {
namespace {

using GetFinalPathFunction = DWORD WINAPI(HANDLE, LPWSTR, DWORD, DWORD);

GetFinalPathFunction* finalPathFunction() {
  static auto* const function =
      optionalFunction<GetFinalPathFunction>("Kernel32.dll", "GetFinalPathNameByHandleW");
  return function;
}

// "\\?\C:\x" as "C:\x", "\\?\UNC\server\x" as "\\server\x".
std::u16string withoutLongPathPrefix(std::u16string text) {
  constexpr std::u16string_view kLong = u"\\\\?\\";
  constexpr std::u16string_view kUnc = u"UNC\\";
  if (std::u16string_view(text).substr(0, kLong.size()) != kLong) return text;
  std::u16string_view rest = std::u16string_view(text).substr(kLong.size());
  if (rest.size() > kUnc.size() && equalsIgnoreCase(rest.substr(0, kUnc.size()), kUnc))
    return u"\\\\" + std::u16string(rest.substr(kUnc.size()));
  return std::u16string(rest);
}

}  // namespace

bool finalPathsKnown() { return finalPathFunction() != nullptr; }

std::optional<std::u16string> finalPath(HANDLE handle) {
  GetFinalPathFunction* function = finalPathFunction();
  if (function == nullptr) return std::nullopt;
  std::u16string buffer(MAX_PATH, u'\0');
  for (int attempt = 0; attempt < 3; ++attempt) {
    // FILE_NAME_NORMALIZED | VOLUME_NAME_DOS: the long names, with the drive letter.
    DWORD length = function(handle, wideMutable(buffer), static_cast<DWORD>(buffer.size()), 0);
    if (length == 0) return std::nullopt;
    if (length < buffer.size()) {
      buffer.resize(length);
      return withoutLongPathPrefix(std::move(buffer));
    }
    buffer.assign(length + 1, u'\0');
  }
  return std::nullopt;
}

std::optional<std::u16string> finalPathOf(const FilePath& path) {
  if (!finalPathsKnown()) return std::nullopt;
  ScopedHandle handle(::CreateFileW(wide(path.toString()), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle) return std::nullopt;
  return finalPath(handle.get());
}

bool finalPathIsBelow(std::u16string_view path, std::u16string_view folder) {
  if (folder.empty() || path.size() <= folder.size()) return false;
  if (!equalsIgnoreCase(path.substr(0, folder.size()), folder)) return false;
  // A root ("C:\") ends with its separator; any other folder is followed by one.
  return folder.back() == u'\\' || path[folder.size()] == u'\\';
}

}  // namespace quil::win
