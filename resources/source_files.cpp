/*
 * Reads source files in layers: `readSourceFile` fetches the bytes, `readUtf8File` checks and
 * decodes them, `readSourceLines` cuts the text into numbered lines, and `splitSetting` takes one
 * such line apart. A file that cannot be opened is an `IoError`; mistakes in the content go
 * through `failAt`.
 */
#include "resources/source_files.h"

#include <fstream>
#include <iterator>

#include "support/decimal_text.h"
#include "support/errors.h"
#include "support/text_codecs.h"

namespace quil {

namespace fs = std::filesystem;
namespace {

// The length of the UTF-8 sequence at `i`, or 0 when it is not well-formed (overlong forms,
// surrogates and code points above U+10FFFF included).
std::size_t utf8SequenceLength(const std::string& s, std::size_t i) {
  // `char` may be signed; without the cast, bytes from 0x80 up could compare as negative.
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  if (b < 0x80) return 1;
  std::size_t n;
  std::uint32_t cp;
  // 0xC0 and 0xC1 could only start overlong forms, so two-byte sequences begin at 0xC2 and need no
  // check afterwards.
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2, cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3, cp = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4, cp = b & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC gives 0x2, 0x82, then 0x20AC.
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Some lead bytes still allow bad values: E0 80 80 decodes to 0, which is below 0x800 and so
  // overlong.
  if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
      (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
    return 0;
  }
  return n;
}

}  // namespace

[[noreturn]] void failAt(const fs::path& file, std::int64_t line, std::u16string_view message) {
  throw FormatError(pathText(file) + u":" + decimalText(line), message);
}

std::u16string pathText(const std::filesystem::path& path) {
  std::string text = path.generic_string();
  return decodeUtf8(reinterpret_cast<const std::uint8_t*>(text.data()), 0, text.size());
}

Bytes readSourceFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw IoError(pathText(file) + u": cannot be read");
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::u16string readUtf8File(const fs::path& file) {
  Bytes raw = readSourceFile(file);
  std::string bytes(raw.begin(), raw.end());
  std::int64_t line = 1;
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t n = utf8SequenceLength(bytes, i);
    if (n == 0) failAt(file, line, u"the text is not valid UTF-8");
    if (bytes[i] == '\n') ++line;
    i += n;
  }
  return decodeUtf8(reinterpret_cast<const std::uint8_t*>(bytes.data()), 0, bytes.size());
}

std::vector<SourceLine> readSourceLines(const fs::path& file) {
  std::u16string text = readUtf8File(file);
  std::vector<SourceLine> lines;
  std::int64_t number = 0;
  std::size_t start = 0;
  // `<=` also takes in the text after the last line feed; when that is empty, it is dropped below.
  while (start <= text.size()) {
    std::size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string line = text.substr(start, end - start);
    // Skipped lines are counted too, so the numbers match the file.
    ++number;
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    std::size_t first = line.find_first_not_of(u" \t");
    // A "#" counts as a comment only as the first character after any indentation; later in the
    // line it is text.
    if (first != std::u16string::npos && line[first] != u'#') lines.push_back({number, line});
    start = end + 1;
  }
  return lines;
}

std::u16string trimSpaces(std::u16string_view text) {
  std::size_t first = text.find_first_not_of(u" \t");
  if (first == std::u16string_view::npos) return {};
  std::size_t last = text.find_last_not_of(u" \t");
  return std::u16string(text.substr(first, last - first + 1));
}

std::pair<std::u16string, std::u16string> splitSetting(const fs::path& file,
                                                       const SourceLine& line) {
  // The first "=" separates, so "a = b=c" gives the value "b=c".
  std::size_t equals = line.text.find(u'=');
  if (equals == std::u16string::npos) failAt(file, line.number, u"expected \"name = value\"");
  std::u16string name = trimSpaces(std::u16string_view(line.text).substr(0, equals));
  if (name.empty()) failAt(file, line.number, u"a name is missing before \"=\"");
  return {name, trimSpaces(std::u16string_view(line.text).substr(equals + 1))};
}

}  // namespace quil
