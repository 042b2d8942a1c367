// What the installer takes from its settings resource for one run: the build's settings, the
// language chosen for the user with its texts and licence, and the licence dialog's data. It is
// content only: what a run makes of it (the installation directory, silence) is the run's.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "payload/settings/localized_message.h"
#include "payload/settings/settings_format.h"
#include "support/quil_buffer.h"
#include "support/xml_element.h"

namespace quil::payload::settings {

// The licence dialog of the chosen language: titles, button texts and the licence itself.
struct EulaDialog {
  std::u16string title;        // "EulaTitle" with the environment name
  std::u16string description;  // "EulaDescp"
  std::u16string acceptLabel;  // "EulaAcceptButton"
  std::u16string rejectLabel;  // "EulaRejectButton"
  std::u16string licenceId;
  std::u16string licenceText;     // RTF
  std::int32_t acceptWidth = 40;  // dialog units
  std::int32_t rejectWidth = 40;
};

// Primary language: the low 10 bits of a language identifier; sublanguage: the high 6 bits.
// 3: same primary and sublanguage; 2: same primary, `blockId` neutral; 1: same primary;
// otherwise 0 for the default language's block and -1 for any other.
int languageScore(std::uint16_t blockId, std::uint16_t userLanguage, bool isDefaultLanguage);

struct LanguageChoice {
  std::size_t block = 0;        // index into the language blocks
  std::uint16_t matchedId = 0;  // the block's identifier that scored
  int score = -2;
};

// The first (block, identifier) pair in resource order with the highest score; none when no
// block has an identifier.
std::optional<LanguageChoice> chooseLanguage(const std::vector<LanguageBlock>& languages,
                                             std::u16string_view defaultLanguage,
                                             std::uint16_t userLanguage);

struct SettingsContent {
  std::optional<std::u16string> afterInstall;
  std::map<std::u16string, std::u16string> licenceTable;  // licence id to RTF text
  XmlElementPtr preAcceptedElement;                       // null when the resource has none
  std::vector<std::u16string> extraFiles;
  std::u16string environmentName;
  std::u16string language;     // code of the chosen language
  std::u16string licenceCode;  // its licence code
  std::u16string launcherName;
  TextTable texts;
  EulaDialog eulaDialog;
  XmlElementPtr recordTemplate;
  // The shortcut names of every translation, formatted with the environment name, the folder and
  // the product's and uninstall links always carrying it: the links an uninstallation looks for.
  std::vector<ShortcutNameRecord> shortcutNames;
  // The records of `shortcutNames` as an earlier version made them, where that differs: without
  // the environment name that the patterns do not hold. Such a name may be another
  // environment's (the release's own), so a link by it is this installation's only when it leads
  // into the installation.
  std::vector<ShortcutNameRecord> earlierShortcutNames;
  bool customIcons = false;
  bool noticeAfterUninstall = false;
  bool startMenuShortcuts = false;
};

// Reads the resource and chooses the language for `userLanguage`. Raises a FormatError for a
// malformed resource ("Found no language for language num " + id without a usable language,
// "No eula found" without a licence for the chosen language, or a name that becomes a file or
// folder and is not a plain file name).
SettingsContent parseSettings(const Bytes& bytes, std::uint16_t userLanguage);

// Raises a FormatError naming the first name of the settings that becomes a file or folder of
// an installation and is not a plain file name: the launcher, the names the environment name
// goes into, the extra files, the shortcut names of every translation and, when the settings ask
// for Start-menu shortcuts, the chosen language's.
void checkPathNames(const SettingsContent& settings);

// The chosen language's "ProductName", "StartMenuLicense" and "StartMenuUninstall", the first
// and last carrying the environment name: the Start-menu folder and its links. Formatted when
// the run makes the shortcuts, so that their placeholders are reported by the run that uses them.
ShortcutNameRecord startMenuNames(const SettingsContent& settings);

}  // namespace quil::payload::settings
