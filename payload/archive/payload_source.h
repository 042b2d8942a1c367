// The files the resource builder packs into a payload archive: plain files given one by one or
// as the files of a folder. Each becomes one record with its name, its modification time to the
// millisecond and its contents.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/quil_buffer.h"

namespace quil::payload::archive {

// The payload archive of `inputs` (files, and folders whose files are taken in name order), with
// each module's description moved before the module's other files.
// A folder inside a payload folder, a name that is not a plain file name and two files of the
// same name (ignoring case, as Windows does) are FormatErrors naming the path.
//
// `times`, when given, is a file of "name = milliseconds since 1970" lines: the records of those
// names carry these modification times instead of the files' own (a checkout does not keep
// them). A name there that is not in the payload, or a time that is no number, is an error at
// its line.
Bytes writePayloadArchive(const std::vector<std::filesystem::path>& inputs,
                          const std::optional<std::filesystem::path>& times = std::nullopt);

// The key under which two names are one file of the installation folder (folded as Windows
// folds names, as the installer's check of the payload compares them).
std::u16string payloadNameKey(std::u16string_view name);

// Last modification time in milliseconds since 1970-01-01 UTC.
std::int64_t fileTimeMillis(const std::filesystem::path& file);

}  // namespace quil::payload::archive
