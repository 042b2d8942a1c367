#include "payload/source_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "support/decimal_text.h"
#include "support/errors.h"
#include "support/text_codecs.h"

namespace quil::payload {

namespace fs = std::filesystem;
namespace {

// The length of the UTF-8 sequence at `i`, or 0 when it is not well-formed (overlong forms,
// surrogates and code points above U+10FFFF included).
std::size_t utf8SequenceLength(const std::string& s, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  if (b < 0x80) return 1;
  std::size_t n;
  std::uint32_t cp;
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
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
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

std::u16string fileKindText(fs::file_type type) {
  switch (type) {
    case fs::file_type::regular:
      return u"a regular file";
    case fs::file_type::directory:
      return u"a folder";
    case fs::file_type::fifo:
      return u"a FIFO";
    case fs::file_type::character:
    case fs::file_type::block:
      return u"a device";
    case fs::file_type::socket:
      return u"a socket";
    case fs::file_type::not_found:
      return u"missing";
    default:
      return u"of an unknown kind";
  }
}

namespace {

[[noreturn]] void refuseKind(const fs::path& file, fs::file_type type) {
  if (type == fs::file_type::not_found) throw IoError(pathText(file) + u": cannot be read");
  throw IoError(pathText(file) + u": " + fileKindText(type) + u", not a regular file");
}

[[noreturn]] void refuseSize(const fs::path& file, std::uint64_t limit) {
  throw IoError(pathText(file) + u": larger than " + decimalText(static_cast<std::int64_t>(limit)) +
                u" bytes");
}

#ifndef _WIN32
fs::file_type kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return fs::file_type::directory;
  if (S_ISFIFO(mode)) return fs::file_type::fifo;
  if (S_ISCHR(mode)) return fs::file_type::character;
  if (S_ISBLK(mode)) return fs::file_type::block;
  if (S_ISSOCK(mode)) return fs::file_type::socket;
  return fs::file_type::unknown;
}

class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};
#endif

}  // namespace

Bytes readSourceFile(const fs::path& file, std::uint64_t limit) {
#ifndef _WIN32
  // Opened without waiting (a FIFO without writer would block the open) and judged by what was
  // opened, so that nothing can be swapped in between.
  OpenFile in(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (in.fd() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) refuseKind(file, fs::file_type::not_found);
    throw IoError(pathText(file) + u": cannot be read");
  }
  struct stat status {};
  if (::fstat(in.fd(), &status) != 0) throw IoError(pathText(file) + u": cannot be read");
  if (!S_ISREG(status.st_mode)) refuseKind(file, kindOf(status.st_mode));
  if (static_cast<std::uint64_t>(status.st_size) > limit) refuseSize(file, limit);
  Bytes bytes(static_cast<std::size_t>(status.st_size));
  std::size_t filled = 0;
  // The file may have grown since: read on to its end, up to one byte past the limit.
  for (;;) {
    if (filled == bytes.size()) {
      if (bytes.size() > limit) refuseSize(file, limit);
      bytes.resize(std::min<std::uint64_t>(limit + 1, bytes.size() + 65536 + bytes.size() / 2));
    }
    ssize_t n = ::read(in.fd(), bytes.data() + filled, bytes.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw IoError(pathText(file) + u": cannot be read");
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  if (filled > limit) refuseSize(file, limit);
  bytes.resize(filled);
  return bytes;
#else
  std::error_code error;
  fs::file_type type = fs::status(file, error).type();
  if (type != fs::file_type::regular) refuseKind(file, type);
  std::ifstream in(file, std::ios::binary);
  if (!in) throw IoError(pathText(file) + u": cannot be read");
  Bytes bytes;
  char chunk[65536];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    bytes.insert(bytes.end(), chunk, chunk + in.gcount());
    if (bytes.size() > limit) refuseSize(file, limit);
  }
  if (in.bad()) throw IoError(pathText(file) + u": cannot be read");
  return bytes;
#endif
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
  while (start <= text.size()) {
    std::size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string line = text.substr(start, end - start);
    ++number;
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    std::size_t first = line.find_first_not_of(u" \t");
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
  std::size_t equals = line.text.find(u'=');
  if (equals == std::u16string::npos) failAt(file, line.number, u"expected \"name = value\"");
  std::u16string name = trimSpaces(std::u16string_view(line.text).substr(0, equals));
  if (name.empty()) failAt(file, line.number, u"a name is missing before \"=\"");
  return {name, trimSpaces(std::u16string_view(line.text).substr(equals + 1))};
}

}  // namespace quil::payload
