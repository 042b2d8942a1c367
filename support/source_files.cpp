/*
 * Turns paths into UTF-16 text and reads whole files into memory, using that text in the error
 * when a file cannot be opened.
 */
#include "support/source_files.h"

#include <fstream>
#include <iterator>

#include "support/errors.h"
#include "support/text_codecs.h"

namespace quil {

std::u16string pathText(const std::filesystem::path& path) {
  std::string text = path.generic_string();
  return decodeUtf8(reinterpret_cast<const std::uint8_t*>(text.data()), 0, text.size());
}

Bytes readSourceFile(const std::filesystem::path& file) {
  // Binary mode keeps line ends as stored.
  std::ifstream in(file, std::ios::binary);
  if (!in) throw IoError(pathText(file) + u": cannot be read");
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace quil
