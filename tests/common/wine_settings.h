// Wine's own settings that tests change for as long as they need them (in the registry of the
// test prefix; Windows ignores them).
#pragma once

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

}  // namespace quil::test
