// A user's files planted for an end-to-end test, each with contents of its own (binary bytes,
// line ends and its name), so that a test can tell that every one survived byte for byte.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace quil::test {

class UserFiles {
 public:
  // Files below `folder`, which is made when missing.
  explicit UserFiles(std::wstring folder);

  // `name` may lead through folders ("photos\\a.jpg"); they are made. False when it could not
  // be written.
  bool plant(const std::wstring& name);
  bool plant(std::initializer_list<std::wstring> names);

  const std::wstring& folder() const { return folder_; }
  // The names of the planted files that are missing or changed; empty when all are intact.
  std::vector<std::wstring> damaged() const;
  // Deletes the planted files and the folders `plant` made, newest first.
  void remove() const;

 private:
  std::wstring folder_;
  std::vector<std::wstring> files_;
  std::vector<std::wstring> madeFolders_;
};

// The bytes `UserFiles` plants under `name`.
std::string userFileContents(const std::wstring& name);

}  // namespace quil::test
