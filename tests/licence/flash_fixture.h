// Flash stores in a scratch folder: the two shell folders of the scanner are folders of the
// scratch folder, the clock stands still, and shared objects are written from a few values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "licence/flash_cookie_scanner.h"
#include "tests/win/scratch_folder.h"
#include "win/shell_folders.h"

namespace quil::licence::test {

inline constexpr std::int64_t kNow = 1'766'000'000'000;  // 2025-12-17 19:33:20 UTC
inline constexpr std::int64_t kHour = 3'600'000;
inline constexpr char16_t kSite[] = u"www.quillavon.example";

inline std::string ascii(std::u16string_view text) { return std::string(text.begin(), text.end()); }

// A shared object as Flash writes one: binary framing around the page's string values.
inline std::string cookie(const std::string& id, const std::string& url, std::int64_t timestamp) {
  using namespace std::string_literals;
  return "\x00\xbf\x00\x00\x00\x4fTCSO\x00\x04\x00\x00\x00\x00\xff\xfe"s + "quileulaid-" + id +
         "-quilend\x02\x00\x05"s + "quilurl-" + url + "-quilend\x00\x06"s + "quiltimestamp-" +
         std::to_string(timestamp) + "-quilend\x00\x00"s;
}

class FlashStores {
 public:
  // The roaming and local application data folders; either may be taken away.
  win::FilePath appData() const { return scratch_ / u"roaming"; }
  win::FilePath localAppData() const { return scratch_ / u"local"; }
  bool withoutAppData = false;
  bool withoutLocalAppData = false;
  mutable std::vector<int> lookups;  // the folder ids asked for

  // The folder of the site below the per-installation folder `install` of store 0 or 1,
  // created.
  win::FilePath site(int store, std::u16string_view install,
                     std::u16string_view site = kSite) const {
    win::FilePath base = store == 0 ? appData() : localAppData();
    win::FilePath folder(
        win::FilePath(win::FilePath(base, kFlashStores[store].relativePath), install), site);
    folder.makeDirectories();
    return folder;
  }
  // Writes `bytes` as `relative` (may contain folders, made as needed) below `folder`.
  static win::FilePath write(const win::FilePath& folder, std::u16string_view relative,
                             const std::string& bytes) {
    win::FilePath file(folder, relative);
    file.parent()->makeDirectories();
    quil::test::writeWholeFile(std::wstring(win::wide(file.toString())), bytes);
    return file;
  }

  FlashCookieScanner scanner() const {
    return FlashCookieScanner(
        [this](int folderId, HANDLE) -> std::optional<std::u16string> {
          lookups.push_back(folderId);
          if (folderId == win::kFolderAppData && !withoutAppData) return appData().toString();
          if (folderId == win::kFolderLocalAppData && !withoutLocalAppData) {
            return localAppData().toString();
          }
          return std::nullopt;
        },
        [] { return kNow; });
  }

 private:
  win::test::TempFolderPath scratch_;
};

}  // namespace quil::licence::test
