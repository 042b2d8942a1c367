// quil-logread: turns a log file of the installer back into readable text, replacing its message
// codes by their texts from the strings file.
//
//   quil-logread [--strings FILE] LOGFILE
//   quil-logread --help
//
// Without --strings, the strings file named by the log's "@#$ Log obfuscation key" line is looked
// for next to the log, then in the current directory. The readable text goes to standard output,
// the same text the installer writes when it finds the strings file itself; the tool's own
// messages go to standard error as plain text. Exit code 0; 1 for a bad command line; 2 when the
// log or the strings file cannot be read or the strings file is malformed.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "logging/log_line_prefix.h"
#include "logging/message_text_map.h"
#include "support/errors.h"
#include "support/text_codecs.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kDefaultStringsName = "setupwinnative-1406191.strings";
constexpr std::string_view kKeyStart = "@#$ Log obfuscation key ";
constexpr std::string_view kKeyEnd = " $#@";

constexpr const char* kUsage = "usage: quil-logread [--strings FILE] LOGFILE | --help\n";

int usage() {
  std::cerr << kUsage;
  return 1;
}

// The first `limit` bytes of a regular file (a FIFO or a device could block or never end).
std::optional<std::string> readFile(const fs::path& path, std::size_t limit) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(limit, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(limit));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// The strings file name of the log's key line; only a plain file name is taken, so that a log
// cannot point the reader at other files.
std::optional<std::string> namedStringsFile(const fs::path& log) {
  std::ifstream in(log, std::ios::binary);
  std::string line;
  for (int i = 0; i < 200 && std::getline(in, line); ++i) {
    std::size_t start = line.find(kKeyStart);
    if (start == std::string::npos) continue;
    std::size_t end = line.find(kKeyEnd, start);
    if (end == std::string::npos) continue;
    std::string key = line.substr(start + kKeyStart.size(), end - start - kKeyStart.size());
    std::string name = key.substr(key.find(':') == std::string::npos ? 0 : key.find(':') + 1);
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of("/\\:") != std::string::npos) {
      return std::nullopt;
    }
    return name;
  }
  return std::nullopt;
}

// One line as the installer writes it when it finds the strings file itself: a prefix whose tag or
// context label holds codes is made again with their texts, padded to the texts' lengths.
std::u16string readableLine(const quil::logging::MessageTextMap& map, std::u16string_view line) {
  std::optional<quil::logging::LinePrefixParts> prefix = quil::logging::splitLinePrefix(line);
  if (!prefix || (prefix->tag.find(map.prefix()) == std::u16string::npos &&
                  prefix->context.find(map.prefix()) == std::u16string::npos)) {
    return map.apply(line);
  }
  return quil::logging::linePrefix(&map, prefix->tag, prefix->context) +
         map.apply(line.substr(prefix->length));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::cout << kUsage;
    return std::cout.flush() ? 0 : 2;
  }
  std::optional<fs::path> stringsPath;
  std::optional<fs::path> logPath;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--strings") {
      if (++i == argc) return usage();
      stringsPath = argv[i];
    } else if (!logPath && !argument.starts_with("--")) {
      logPath = argument;
    } else {
      return usage();
    }
  }
  if (!logPath) return usage();
  std::error_code error;
  if (!fs::is_regular_file(*logPath, error)) {
    std::cerr << "quil-logread: " << logPath->string() << ": cannot be read as a log file\n";
    return 2;
  }

  if (!stringsPath) {
    std::string name = namedStringsFile(*logPath).value_or(kDefaultStringsName);
    fs::path besideLog = logPath->parent_path() / name;
    stringsPath = fs::exists(besideLog) ? besideLog : fs::path(name);
  }
  std::optional<std::string> strings =
      readFile(*stringsPath, quil::logging::MessageTextMap::kMaxFileBytes);
  if (!strings) {
    std::cerr << "quil-logread: " << stringsPath->string()
              << ": cannot be read as a strings file\n";
    return 2;
  }

  const std::u16string stringsName = quil::decodeUtf8(stringsPath->filename().string());
  std::optional<quil::logging::MessageTextMap> map;
  try {
    const std::string& bytes = *strings;
    map = quil::logging::MessageTextMap::parse(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), stringsName,
        [](std::u16string_view position, std::u16string_view line) {
          std::cerr << "quil-logread: " << quil::encodeUtf8String(position)
                    << ": skipped a line that is neither a comment nor an entry: \""
                    << quil::encodeUtf8String(line) << "\"\n";
        });
  } catch (const quil::Error& error) {
    std::cerr << "quil-logread: " << error.what() << "\n";
    return 2;
  }

  // Codes never span lines, so the log is translated line by line.
  std::ifstream in(*logPath, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!in.eof()) line += '\n';
    std::cout << quil::encodeUtf8String(
        readableLine(*map, quil::decodeUtf8(std::string_view(line))));
  }
  std::cout.flush();
  return std::cout ? 0 : 2;
}
