// Files of the build host that the resource builder reads: paths as texts for messages, and
// whole files as bytes.
#pragma once

#include <filesystem>
#include <string>

#include "support/quil_buffer.h"

namespace quil {

// The path in generic form ("/" separators), decoded from UTF-8.
std::u16string pathText(const std::filesystem::path& path);

// The whole file; IoError path + ": cannot be read" when it cannot be opened.
Bytes readSourceFile(const std::filesystem::path& file);

}  // namespace quil
