// The settings resource (resource 10800) field by field: the build's settings, the texts of every
// language, the licence texts, the licence pre-acceptance element and the names an
// uninstallation removes. `writeSettingsDocument` is what the resource builder writes;
// `readSettingsDocument` reads every field back (the installer's reader picks from it).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/quil_buffer.h"

namespace quil::payload::settings {

struct LanguageBlock {
  std::u16string code;            // "en", "de", "zhs", ...
  std::u16string licenceCode;     // language code of the licence shown with this language
  std::vector<std::int16_t> ids;  // Windows language identifiers this language serves
  // Text key and text, in resource order; a repeated key replaces the earlier text.
  std::vector<std::pair<std::u16string, std::u16string>> texts;
};

struct LicenceRecord {
  std::u16string languageCode;
  std::u16string licenceId;  // seven digits, ".", the language code ("1406130.en")
  std::u16string text;       // RTF
};

struct ShortcutNameRecord {
  std::u16string product;
  std::u16string licence;
  std::u16string uninstall;
};

// Every field of the resource, in resource order. The two XML fields hold document texts.
struct SettingsDocument {
  std::u16string environmentName;
  std::u16string launcherName;
  std::optional<std::u16string> afterInstall;
  std::u16string defaultLanguage;
  bool customIcons = false;
  bool noticeAfterUninstall = false;
  bool reserved = false;
  std::u16string recordTemplate = u"<config/>";
  bool startMenuShortcuts = false;
  std::vector<LanguageBlock> languages;
  std::vector<LicenceRecord> licences;
  std::optional<std::u16string> preAcceptedElement;
  std::vector<ShortcutNameRecord> shortcutNames;
  std::vector<std::u16string> extraFiles;
};

Bytes writeSettingsDocument(const SettingsDocument& document);

// Reads the fields in order. A negative or too large length or count, a missing 0 byte or a
// header length beyond the data is a FormatError; bytes after the last field are ignored.
SettingsDocument readSettingsDocument(QuilBuffer& bytes);

}  // namespace quil::payload::settings
