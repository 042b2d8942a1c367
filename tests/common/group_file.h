// The group file that gives an installation its environment name, made the way an installation
// makes it.
#pragma once

#include <string>
#include <string_view>

namespace quil::test {

// Writes the installation's generated files for `environment` into `folder` with the
// installer's own writer: the group file and an empty "eula.rtf". False when writing failed.
bool writeGeneratedFiles(const std::wstring& folder, std::u16string_view environment);

}  // namespace quil::test
