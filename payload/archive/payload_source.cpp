#include "payload/archive/payload_source.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>

#include "payload/archive/generated_names.h"
#include "payload/archive/module_names.h"
#include "payload/archive/payload_archive.h"
#include "payload/source_files.h"
#include "support/errors.h"
#include "support/file_name_case.h"
#include "support/path_syntax.h"
#include "support/text_codecs.h"

namespace quil::payload::archive {
namespace {

namespace fs = std::filesystem;

struct GivenTime {
  std::u16string name;  // as the file gives it
  std::int64_t millis;
  std::int64_t line;
  bool used = false;
};

// Folded name to the time given for it.
std::map<std::u16string, GivenTime> readTimes(const fs::path& file) {
  std::map<std::u16string, GivenTime> times;
  for (const SourceLine& line : readSourceLines(file)) {
    auto [name, value] = splitSetting(file, line);
    std::int64_t millis = 0;
    bool ok = !value.empty() && value.size() <= 15;
    for (char16_t c : value) {
      ok = ok && c >= u'0' && c <= u'9';
      millis = millis * 10 + (c - u'0');
    }
    if (!ok) failAt(file, line.number, u"\"" + value + u"\" is not a time in milliseconds");
    if (!times.emplace(payloadNameKey(name), GivenTime{name, millis, line.number}).second) {
      failAt(file, line.number, name + u" is given twice");
    }
  }
  return times;
}

}  // namespace

std::u16string payloadNameKey(std::u16string_view name) { return fileNameKey(name); }

std::int64_t fileTimeMillis(const fs::path& file) {
  auto written = std::chrono::file_clock::to_sys(fs::last_write_time(file));
  return std::chrono::duration_cast<std::chrono::milliseconds>(written.time_since_epoch()).count();
}

Bytes writePayloadArchive(const std::vector<fs::path>& inputs,
                          const std::optional<fs::path>& timesFile) {
  std::map<std::u16string, GivenTime> times;
  if (timesFile) times = readTimes(*timesFile);
  std::vector<fs::path> files;
  for (const fs::path& input : inputs) {
    if (!fs::is_directory(input)) {
      files.push_back(input);
      continue;
    }
    std::vector<fs::path> inFolder;
    for (const fs::directory_entry& entry : fs::directory_iterator(input)) {
      // What a link leads to counts; a FIFO or a device would block or never end.
      fs::file_type type = entry.status().type();
      if (type == fs::file_type::directory) {
        throw FormatError(pathText(entry.path()) +
                          u": a payload holds plain files only; a name cannot have a folder part");
      }
      if (type == fs::file_type::not_found) {
        throw FormatError(pathText(entry.path()) + u": a link to nothing");
      }
      if (type != fs::file_type::regular) {
        throw FormatError(pathText(entry.path()) + u": " + fileKindText(type) +
                          u", but a payload holds regular files only");
      }
      inFolder.push_back(entry.path());
    }
    std::sort(inFolder.begin(), inFolder.end());
    files.insert(files.end(), inFolder.begin(), inFolder.end());
  }

  struct Record {
    fs::path file;
    std::u16string name;
  };
  std::vector<Record> records;
  std::set<std::u16string> names;
  for (const fs::path& file : files) {
    std::string nameUtf8 = file.filename().string();
    std::u16string name =
        decodeUtf8(reinterpret_cast<const std::uint8_t*>(nameUtf8.data()), 0, nameUtf8.size());
    if (name.find(u'\uFFFD') != std::u16string::npos) {
      throw FormatError(pathText(file) + u": the name is not UTF-8");
    }
    if (std::optional<std::u16string> fault = fileNameFault(name)) {
      throw FormatError(pathText(file) + u": not a plain file name: it " + *fault);
    }
    for (const GeneratedFileName& generated : kGeneratedFileNames) {
      if (payloadNameKey(name) == payloadNameKey(std::u16string(generated.name))) {
        throw FormatError(pathText(file) + u": the installation writes " +
                          std::u16string(generated.name) + u" itself (" +
                          std::u16string(generated.role) + u") and would replace this file");
      }
    }
    if (!names.insert(payloadNameKey(name)).second) {
      throw FormatError(pathText(file) + u": the payload already holds a file named " + name);
    }
    records.push_back({file, std::move(name)});
  }

  // A module's description goes before the module's other files, so that an installation cut
  // short after any record has left the description by which the next removal finds them.
  std::map<std::u16string, std::size_t> descriptions;  // module identifier to record
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (isModuleDescription(records[i].name))
      descriptions.emplace(*moduleIdentifier(records[i].name), i);
  }
  std::vector<const Record*> ordered;
  std::vector<bool> placed(records.size(), false);
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (placed[i]) continue;
    if (std::optional<std::u16string> module = moduleIdentifier(records[i].name)) {
      auto description = descriptions.find(*module);
      if (description != descriptions.end() && !placed[description->second]) {
        placed[description->second] = true;
        ordered.push_back(&records[description->second]);
        if (description->second == i) continue;
      }
    }
    placed[i] = true;
    ordered.push_back(&records[i]);
  }

  QuilBuffer archive;
  for (const Record* record : ordered) {
    auto given = times.find(payloadNameKey(record->name));
    std::int64_t millis = fileTimeMillis(record->file);
    if (given != times.end()) {
      millis = given->second.millis;
      given->second.used = true;
    }
    appendEntry(archive, record->name, millis, readSourceFile(record->file));
  }
  for (const auto& [key, given] : times) {
    if (!given.used) failAt(*timesFile, given.line, given.name + u" is not in the payload");
  }
  return archive.takeAll();
}

}  // namespace quil::payload::archive
