// The files quil-pack writes: made complete beside the target under a name of their own and
// renamed into place only then, so that a failed run leaves an existing output as it was.
#pragma once

#include <filesystem>

#include "support/quil_buffer.h"

namespace quil {

enum class OutputMode {
  kData,     // read and write for whom the umask allows
  kProgram,  // executable as well
};

// Refuses an output path that names a folder, a device or anything else but a regular file or
// nothing (IoError naming the path): it cannot be replaced by a file.
void checkOutputPath(const std::filesystem::path& path);

// Writes `bytes` to a new file beside `path` and renames it to `path`; the new file is flushed
// to the disk first. IoError naming the path on any failure, with the new file removed and
// `path` untouched.
void writeOutputFile(const std::filesystem::path& path, const Bytes& bytes, OutputMode mode);

}  // namespace quil
