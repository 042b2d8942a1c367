// Whole files read into a QuilBuffer.
#pragma once

#include <cstdint>

#include "support/quil_buffer.h"
#include "win/file_path.h"

namespace quil::win {

// The bytes of the file, at most `limit` of them; the file is closed again on every path.
// Opening or reading failures raise WindowsIoError carrying the path.
QuilBuffer readFileBuffer(const FilePath& file, std::int64_t limit);

}  // namespace quil::win
