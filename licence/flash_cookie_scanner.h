// Finds the licence acceptances that download pages left during the last 24 hours in Flash
// shared objects, in the stores of the Flash Player plug-in and of Chrome's built-in Flash.
// It only reads: no file or folder is created, changed or deleted.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "licence/pre_acc_eula.h"
#include "win/file_path.h"

namespace quil::licence {

// A Flash store: a shell folder of the user and the path of the store below it.
struct FlashStore {
  int shellFolder;  // CSIDL value
  std::u16string_view relativePath;
};

// In search order: the Flash Player plug-in's store, then Chrome's (profile "Default" only).
extern const FlashStore kFlashStores[2];

// Acceptances older than this (milliseconds before the scan started) are dropped.
inline constexpr std::int64_t kFlashCookieMaxAge = 86'400'000;

// Files larger than this are not read.
inline constexpr std::int64_t kFlashCookieMaxLength = 2'147'483'647;

class FlashCookieScanner {
 public:
  // The path of a shell folder for a user token (null: this process's user); none when Windows
  // cannot tell.
  using ShellFolderLookup =
      std::function<std::optional<std::u16string>(int folderId, HANDLE userToken)>;
  // Milliseconds since 1970-01-01 00:00 UTC.
  using Clock = std::function<std::int64_t()>;

  // Scans the user's real stores by the system clock.
  FlashCookieScanner();
  // Scans with other folder look-ups and another clock.
  FlashCookieScanner(ShellFolderLookup shellFolders, Clock clock);

  // The fresh acceptances found below `checkDirectories` (folder names below each store's
  // per-installation folders), newest time stamp first. Never fails: each problem is logged and
  // the store, folder or file is skipped. Without check directories nothing is read.
  std::vector<PreAccEULA> scan(const std::vector<std::u16string>& checkDirectories,
                               HANDLE userToken) const;

 private:
  ShellFolderLookup shellFolders_;
  Clock clock_;
};

// The text of a shared-object file, decoded leniently as UTF-8. IoError "File too long" above
// `kFlashCookieMaxLength` bytes, "Unexpected length of file" when the file changed its length
// while it was read; WindowsIoError when it cannot be opened or read.
std::u16string readFlashCookieText(const win::FilePath& file);

}  // namespace quil::licence
