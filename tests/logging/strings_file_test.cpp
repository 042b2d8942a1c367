// The joined strings file of the build must name every message code that the program's sources
// log, by name (the build's support/message_codes.h) or written out, and must load without skipped
// lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "logging/message_text_map.h"
#include "support/log_target.h"
#include "support/text_codecs.h"
#include "tests/common/log_recorder.h"

namespace quil::logging {
namespace {

namespace fs = std::filesystem;

// Folders below the source root that are searched with all their subfolders. A new program folder
// must be added here for its codes to be checked. The tests stay out, since they use codes that
// have no text.
const char* const kProgramFolders[] = {"app",     "logging", "win", "payload", "footprint",
                                       "removal", "licence", "ui",  "support"};

// Spelled out as ASCII ranges, so the result does not depend on the locale.
bool isCodeCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// Binary mode keeps the line ends as they are on the disk. A file that cannot be opened gives an
// empty string.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every "{%]" + three code characters in the file, with where it was found.
void collectCodes(const fs::path& file, std::set<std::pair<std::string, std::string>>& codes) {
  std::string text = readFile(file);
  // The search moves on by one character, not by a whole code, so in "{%]{%]KYx" the first match
  // is rejected for its '{' and the second is still found.
  for (std::size_t at = text.find("{%]"); at != std::string::npos; at = text.find("{%]", at + 1)) {
    // Too few characters are left for a code here, and so for any later match.
    if (at + 6 > text.size()) break;
    std::string code = text.substr(at, 6);
    if (isCodeCharacter(code[3]) && isCodeCharacter(code[4]) && isCodeCharacter(code[5])) {
      // A code repeated in one file counts once, but each file that uses it is kept for the
      // report.
      codes.insert({code, file.generic_string()});
    }
  }
}

// Needs QUIL_SOURCE and the output of a finished Windows build, and fails without them instead of
// skipping.
TEST(StringsFileTest, EveryLoggedCodeHasAText) {
  const char* source = std::getenv("QUIL_SOURCE");
  ASSERT_NE(source, nullptr) << "QUIL_SOURCE names the source tree";
  fs::path root(source);
  fs::path joined = root / "out" / "win" / "setupwinnative-1406191.strings";
  ASSERT_TRUE(fs::exists(joined)) << joined.generic_string() << " is made by the Windows build";

  std::string bytes = readFile(joined);
  // Must exist before the parse, because skipped lines are reported to the log target during it.
  test::LogRecorder target;
  MessageTextMap map = MessageTextMap::parse(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             bytes.size(), u"setupwinnative-1406191.strings");
  std::string skipped;
  for (const auto& record : target.records()) skipped += encodeUtf8String(record.message) + "\n";
  EXPECT_EQ(skipped, "") << "lines of the strings file that are no entries";
  EXPECT_EQ(map.prefix(), u"{%]");

  std::set<std::pair<std::string, std::string>> codes;
  for (const char* folder : kProgramFolders) {
    if (!fs::exists(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      std::string extension = entry.path().extension().string();
      if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h")) {
        collectCodes(entry.path(), codes);
      }
    }
  }
  // Sources that log a code by its name do not contain the code itself, so the generated header is
  // read as well. It lies under out, which the folder search does not cover.
  const fs::path names =
      root / "out" / "build-win" / "generated" / "include" / "support" / "message_codes.h";
  ASSERT_TRUE(fs::exists(names)) << names.generic_string() << " is made by the Windows build";
  collectCodes(names, codes);
  // Guards against a search that found next to nothing, with which the check below would pass
  // without proving anything.
  EXPECT_GT(codes.size(), 20u);
  // Collects all codes without a text, so that one run names them all with their files.
  std::string missing;
  for (const auto& [code, file] : codes) {
    if (map.find(decodeUtf8(code)) == nullptr)
      missing.append(code).append(" (").append(file).append(")\n");
  }
  EXPECT_EQ(missing, "") << "codes without a text in content/strings/*.strings";
}

}  // namespace
}  // namespace quil::logging
