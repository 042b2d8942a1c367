// A fresh folder under the Wine user's temporary folder, removed with everything in it at the
// end of the test.
#pragma once

#include <string>

namespace quil::test {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::wstring& path() const { return path_; }
  std::wstring file(const std::wstring& name) const { return path_ + L"\\" + name; }

 private:
  std::wstring path_;
};

// Removes a folder with everything in it (or a file, also a read-only one); quietly does nothing
// when it is missing. A linked folder inside is not entered.
void removeTree(const std::wstring& path);

// The whole content of a file as bytes; empty when it cannot be read.
std::string readWholeFile(const std::wstring& path);
bool writeWholeFile(const std::wstring& path, const std::string& bytes);

}  // namespace quil::test
