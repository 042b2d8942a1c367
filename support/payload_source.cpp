/*
 * Packs files into one payload archive. writePayloadArchive first flattens its inputs to a list of
 * files, taking a folder as the files directly in it, then checks each name, reads the file whole
 * and appends it with its time to a QuilBuffer. An error stops the work with an exception, so no
 * partial archive is returned.
 */
#include "support/payload_source.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <set>

#include "support/errors.h"
#include "support/payload_archive.h"
#include "support/text_codecs.h"

namespace quil {
namespace {

namespace fs = std::filesystem;

std::u16string pathText(const fs::path& path) {
  std::string text = path.generic_string();
  return decodeUtf8(reinterpret_cast<const std::uint8_t*>(text.data()), 0, text.size());
}

std::u16string lowerAscii(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return text;
}

}  // namespace

std::int64_t fileTimeMillis(const fs::path& file) {
  // The file clock's epoch is up to the library, so the time is converted to the system clock,
  // which counts from 1970, before it becomes milliseconds.
  auto written = std::chrono::file_clock::to_sys(fs::last_write_time(file));
  return std::chrono::duration_cast<std::chrono::milliseconds>(written.time_since_epoch()).count();
}

Bytes writePayloadArchive(const std::vector<fs::path>& inputs) {
  std::vector<fs::path> files;
  for (const fs::path& input : inputs) {
    if (!fs::is_directory(input)) {
      files.push_back(input);
      continue;
    }
    std::vector<fs::path> inFolder;
    for (const fs::directory_entry& entry : fs::directory_iterator(input)) {
      if (entry.is_directory()) {
        throw FormatError(pathText(entry.path()) +
                          u": a payload holds plain files only; a name cannot have a folder part");
      }
      inFolder.push_back(entry.path());
    }
    // directory_iterator gives no fixed order; sorting makes the same folder yield the same order
    // of entries.
    std::sort(inFolder.begin(), inFolder.end());
    files.insert(files.end(), inFolder.begin(), inFolder.end());
  }

  QuilBuffer archive;
  std::set<std::u16string> names;
  for (const fs::path& file : files) {
    std::string nameUtf8 = file.filename().string();
    std::u16string name =
        decodeUtf8(reinterpret_cast<const std::uint8_t*>(nameUtf8.data()), 0, nameUtf8.size());
    if (!isPlainFileName(name) || name.find(u'\uFFFD') != std::u16string::npos) {
      throw FormatError(pathText(file) + u": not a plain UTF-8 file name");
    }
    // The set spans all inputs, and lower case makes "Readme.txt" and "README.TXT" collide, as
    // they would in a Windows folder.
    if (!names.insert(lowerAscii(name)).second) {
      throw FormatError(pathText(file) + u": the payload already holds a file named " + name);
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) throw IoError(pathText(file) + u": cannot be read");
    Bytes contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    appendEntry(archive, name, fileTimeMillis(file), contents);
  }
  return archive.takeAll();
}

}  // namespace quil
