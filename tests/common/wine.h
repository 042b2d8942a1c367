// What the tests need of Wine itself: its own settings, changed for as long as a test needs them
// (in the registry of the test prefix; Windows ignores them), and its drive for the Linux root.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quil::test {

// While it lives, the programs of these file names take the given libraries ("winmm.dll")
// native first, that is from their own folder when one lies there, as Windows would take a
// library that is not one of its known ones. (Wine reads WINEDLLOVERRIDES only from the
// environment it was started with, not from the one a program passes on; these overrides live
// in the registry.)
class NativeLibrariesFirst {
 public:
  NativeLibrariesFirst(std::vector<std::wstring> programs,
                       const std::vector<std::string>& libraries);
  ~NativeLibrariesFirst();
  NativeLibrariesFirst(const NativeLibrariesFirst&) = delete;
  NativeLibrariesFirst& operator=(const NativeLibrariesFirst&) = delete;

 private:
  void remove();
  std::vector<std::wstring> programs_;
};

// While it lives, a program that crashes (a planted library lacks the functions it calls) ends
// at once instead of waiting behind Wine's crash dialog.
class NoCrashDialog {
 public:
  NoCrashDialog();
  ~NoCrashDialog();
  NoCrashDialog(const NoCrashDialog&) = delete;
  NoCrashDialog& operator=(const NoCrashDialog&) = delete;

 private:
  unsigned long previous_ = 0;
  bool had_ = false;
};

// The same path reached through Wine's Z: drive, the Linux root ("Z:\home\...\drive_c\users\..."
// for "C:\users\..."); none outside Wine or when Wine cannot map the path.
std::optional<std::wstring> throughRootDrive(const std::wstring& path);

// Makes `link` a Unix symbolic link to `target` (both Windows paths; the target must exist), as
// a user or another program can make one in a Wine prefix: Wine shows a link to a folder as a
// folder that is a reparse point, a link to a file as that file itself. Made by the Linux ln,
// which Wine starts. False outside Wine, or when the link did not appear.
bool makeUnixLink(const std::wstring& link, const std::wstring& target);
// Whether the folder lists an entry of that name (a link that points nowhere too).
bool isLinkThere(const std::wstring& link);
// Removes such a link itself (Wine's DeleteFileW and RemoveDirectoryW act on its target).
bool removeUnixLink(const std::wstring& link);

}  // namespace quil::test
