#include "payload/settings/settings_source.h"

#include <set>

#include "payload/archive/payload_archive.h"
#include "payload/settings/localized_message.h"
#include "payload/settings/product_addresses.h"
#include "payload/settings/text_keys.h"
#include "payload/source_files.h"
#include "support/decimal_text.h"
#include "support/errors.h"
#include "support/path_syntax.h"
#include "support/text_codecs.h"
#include "support/xml_reader.h"

namespace quil::payload::settings {
namespace {

namespace fs = std::filesystem;

std::vector<std::u16string> splitWords(std::u16string_view text) {
  std::vector<std::u16string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t start = text.find_first_not_of(u" \t", i);
    if (start == std::u16string_view::npos) break;
    std::size_t end = text.find_first_of(u" \t", start);
    if (end == std::u16string_view::npos) end = text.size();
    words.emplace_back(text.substr(start, end - start));
    i = end;
  }
  return words;
}

std::string narrow(std::u16string_view text) {
  Bytes bytes = encodeUtf8(text);
  return std::string(bytes.begin(), bytes.end());
}

bool parseBool(const fs::path& file, const SourceLine& line, std::u16string_view value) {
  if (value == u"true") return true;
  if (value == u"false") return false;
  failAt(file, line.number, u"expected true or false, not \"" + std::u16string(value) + u"\"");
}

// A language identifier: "0x" and up to four hexadecimal digits, or a decimal number below 65536.
std::int16_t parseLanguageId(const fs::path& file, const SourceLine& line,
                             std::u16string_view word) {
  bool hex = word.size() > 2 && word[0] == u'0' && (word[1] == u'x' || word[1] == u'X');
  std::u16string_view digits = hex ? word.substr(2) : word;
  std::uint32_t value = 0;
  bool ok = !digits.empty() && digits.size() <= (hex ? 4u : 5u);
  for (char16_t c : digits) {
    int d = -1;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    if (hex && c >= u'a' && c <= u'f') d = c - u'a' + 10;
    if (hex && c >= u'A' && c <= u'F') d = c - u'A' + 10;
    if (d < 0) ok = false;
    value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d < 0 ? 0 : d);
  }
  if (!ok || value > 0xFFFF) {
    failAt(file, line.number, u"\"" + std::u16string(word) + u"\" is not a language identifier");
  }
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

std::u16string replaceAll(std::u16string text, std::u16string_view from, std::u16string_view to) {
  for (std::size_t at = text.find(from); at != std::u16string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A name that becomes a file or folder name of an installation: refused with the reason.
void requirePlainName(const fs::path& file, const SourceLine& line, std::u16string_view role,
                      std::u16string_view name) {
  if (std::optional<std::u16string> fault = fileNameFault(name)) {
    failAt(file, line.number,
           std::u16string(role) + u" \"" + std::u16string(name) + u"\" " + *fault);
  }
}

// An XML file of the content folder in the compact form the resource carries.
std::u16string readXmlFile(const fs::path& file) {
  QuilBuffer buffer(readSourceFile(file));
  return XmlReader::parse(buffer, pathText(file))->toCompactString();
}

// The texts that name the Start-menu folder and the shortcuts, with the environment name in
// place: they become file names.
bool namesAFile(std::u16string_view key) {
  return key == u"ProductName" || key == u"StartMenuLicense" || key == u"StartMenuUninstall";
}

LanguageBlock readTexts(const fs::path& folder, LanguageBlock block,
                        std::u16string_view environmentName) {
  fs::path file = folder / "texts" / (narrow(block.code) + ".txt");
  if (!fs::exists(file))
    throw FormatError(pathText(file) + u": the texts of the language are missing");
  std::set<std::u16string> seen;
  std::int64_t lastLine = 0;
  for (const SourceLine& line : readSourceLines(file)) {
    auto [key, text] = splitSetting(file, line);
    bool known = false;
    for (std::u16string_view k : kTextKeys) known = known || k == key;
    if (!known) failAt(file, line.number, u"unknown text key " + key);
    if (!seen.insert(key).second) failAt(file, line.number, u"text key " + key + u" given twice");
    if (namesAFile(key)) {
      std::u16string name = formatQuietly(text, {std::u16string(environmentName)});
      if (std::optional<std::u16string> fault = fileNameFault(name)) {
        std::u16string message = u"the text of " + key;
        message += u" names a shortcut or folder, but \"" + name + u"\" ";
        failAt(file, line.number, message + *fault);
      }
    }
    block.texts.emplace_back(key, replaceAll(text, u"$(supportPage)", kSupportPageAddress));
    lastLine = line.number;
  }
  for (std::u16string_view k : kTextKeys) {
    if (!seen.count(std::u16string(k))) {
      failAt(file, lastLine + 1, u"text key " + std::u16string(k) + u" is missing");
    }
  }
  return block;
}

}  // namespace

SettingsDocument readSettingsSource(const fs::path& folder) {
  SettingsDocument d;
  fs::path build = folder / "build.ini";
  std::set<std::u16string> given;
  for (const SourceLine& line : readSourceLines(build)) {
    auto [name, value] = splitSetting(build, line);
    if (name != u"extraFile" && !given.insert(name).second) {
      failAt(build, line.number, name + u" is given twice");
    }
    if (name == u"environmentName") {
      // It ends the names of the installation folder, the product key and the named objects.
      if (!value.empty()) requirePlainName(build, line, u"the environment name", value);
      d.environmentName = value;
    } else if (name == u"launcherName") {
      requirePlainName(build, line, u"the launcher name", value);
      d.launcherName = value;
    } else if (name == u"afterInstall") {
      d.afterInstall = value;
    } else if (name == u"defaultLanguage") {
      d.defaultLanguage = value;
    } else if (name == u"customIcons") {
      d.customIcons = parseBool(build, line, value);
    } else if (name == u"noticeAfterUninstall") {
      d.noticeAfterUninstall = parseBool(build, line, value);
    } else if (name == u"startMenuShortcuts") {
      d.startMenuShortcuts = parseBool(build, line, value);
    } else if (name == u"recordTemplate") {
      d.recordTemplate = readXmlFile(folder / narrow(value));
    } else if (name == u"preAcceptedEula") {
      d.preAcceptedElement = readXmlFile(folder / narrow(value));
    } else if (name == u"extraFile") {
      requirePlainName(build, line, u"the extra file", value);
      d.extraFiles.push_back(value);
    } else {
      failAt(build, line.number, u"unknown setting " + name);
    }
  }
  if (d.launcherName.empty()) failAt(build, 1, u"launcherName is missing");

  fs::path languages = folder / "languages.txt";
  std::vector<std::int64_t> languageLines;
  for (const SourceLine& line : readSourceLines(languages)) {
    std::vector<std::u16string> words = splitWords(line.text);
    if (words.size() < 3) {
      failAt(languages, line.number, u"expected a code, a licence code and language identifiers");
    }
    LanguageBlock block;
    block.code = words[0];
    block.licenceCode = words[1];
    for (std::size_t i = 2; i < words.size(); ++i) {
      block.ids.push_back(parseLanguageId(languages, line, words[i]));
    }
    for (const LanguageBlock& other : d.languages) {
      if (other.code == block.code)
        failAt(languages, line.number, u"language " + block.code + u" given twice");
    }
    d.languages.push_back(readTexts(folder, std::move(block), d.environmentName));
    languageLines.push_back(line.number);
  }
  if (d.languages.empty()) failAt(languages, 1, u"no language is given");

  fs::path licences = folder / "licences.txt";
  for (const SourceLine& line : readSourceLines(licences)) {
    std::u16string id = trimSpaces(line.text);
    std::size_t dot = id.find(u'.');
    if (dot != 7 || dot + 1 == id.size() || !isPlainFileName(id)) {
      failAt(licences, line.number,
             u"\"" + id + u"\" is not a licence id (seven digits, \".\", a language code)");
    }
    for (std::size_t i = 0; i < 7; ++i) {
      if (id[i] < u'0' || id[i] > u'9')
        failAt(licences, line.number, u"\"" + id + u"\" is not a licence id");
    }
    fs::path rtf = folder / "licences" / (narrow(id) + ".rtf");
    if (!fs::exists(rtf))
      failAt(licences, line.number, u"the licence text " + pathText(rtf) + u" is missing");
    d.licences.push_back({id.substr(dot + 1), id, readUtf8File(rtf)});
  }
  for (std::size_t i = 0; i < d.languages.size(); ++i) {
    const LanguageBlock& block = d.languages[i];
    bool found = false;
    for (const LicenceRecord& licence : d.licences)
      found = found || licence.languageCode == block.licenceCode;
    if (!found) {
      failAt(languages, languageLines[i],
             u"no licence in licences.txt has the licence code " + block.licenceCode +
                 u" of language " + block.code);
    }
  }

  // One shortcut name record per translation, as the uninstallation looks the links up by name.
  for (const LanguageBlock& block : d.languages) {
    ShortcutNameRecord names;
    for (const auto& [key, text] : block.texts) {
      if (key == u"ProductName") names.product = text;
      if (key == u"StartMenuLicense") names.licence = text;
      if (key == u"StartMenuUninstall") names.uninstall = text;
    }
    d.shortcutNames.push_back(std::move(names));
  }
  return d;
}

}  // namespace quil::payload::settings
