// Files of the build host that the resource builder reads: paths as texts for messages, whole
// files as bytes, and the line-based source files of the content folder ("#" starts a comment
// line). Mistakes are FormatErrors naming the file and the line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/quil_buffer.h"

namespace quil::payload {

// The path in generic form ("/" separators), decoded from UTF-8.
std::u16string pathText(const std::filesystem::path& path);

// The most a source file may hold: what a payload record or a resource can carry (32-bit signed
// sizes). A program file may reach what a 32-bit file offset addresses.
inline constexpr std::uint64_t kMaxSourceFileBytes = 0x7FFFFFFF;
inline constexpr std::uint64_t kMaxProgramFileBytes = 0xFFFFFFFF;

// "a folder", "a FIFO", "a device", "a socket", "missing", ...: what a path that is no regular
// file is, for messages.
std::u16string fileKindText(std::filesystem::file_type type);

// The whole file, never more than `limit` bytes. Only a regular file is read (a FIFO or a device
// could block or never end): anything else is an IoError path + ": " + its kind + ", not a
// regular file". IoError path + ": cannot be read" when it cannot be opened or read, and path +
// ": larger than " + limit + " bytes" when it holds more.
Bytes readSourceFile(const std::filesystem::path& file, std::uint64_t limit = kMaxSourceFileBytes);

// Throws the FormatError "file:line: message".
[[noreturn]] void failAt(const std::filesystem::path& file, std::int64_t line,
                         std::u16string_view message);

// The file as checked UTF-8: a byte sequence that is not UTF-8 is an error at its line.
std::u16string readUtf8File(const std::filesystem::path& file);

struct SourceLine {
  std::int64_t number;
  std::u16string text;
};

// The lines that are neither empty nor comments, without their line ends.
std::vector<SourceLine> readSourceLines(const std::filesystem::path& file);

std::u16string trimSpaces(std::u16string_view text);

// "name = value", both trimmed; the value may be empty.
std::pair<std::u16string, std::u16string> splitSetting(const std::filesystem::path& file,
                                                       const SourceLine& line);

}  // namespace quil::payload
