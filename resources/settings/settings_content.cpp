#include "resources/settings/settings_content.h"

#include "support/decimal_text.h"
#include "support/errors.h"
#include "support/log_target.h"
#include "support/xml_reader.h"

namespace quil {
namespace {

constexpr std::u16string_view kTag = u"pset";

// "whole/primary/sub" of a language identifier, each in decimal.
std::u16string languageIdText(std::uint16_t id) {
  // For 0x0409 this gives "1033/9/1": the low 10 bits are 9 and the high 6 bits are 1.
  return decimalText(id) + u"/" + decimalText(id & 0x3FF) + u"/" + decimalText(id >> 10);
}

XmlElementPtr parseXml(const std::u16string& text) { return XmlReader::parse(text); }

std::u16string_view boolText(bool value) { return value ? u"true" : u"false"; }

}  // namespace

int languageScore(std::uint16_t blockId, std::uint16_t userLanguage, bool isDefaultLanguage) {
  // For a user with 0x0409, a block with 0x0409 scores 3, one with 0x0009 scores 2 and one with
  // 0x0809 scores 1, since all share primary language 9. Being the default language adds nothing
  // to these; it only lifts a block of another primary language from -1 to 0.
  if ((blockId & 0x3FF) != (userLanguage & 0x3FF)) return isDefaultLanguage ? 0 : -1;
  if ((blockId >> 10) == (userLanguage >> 10)) return 3;
  if ((blockId >> 10) == 0) return 2;
  return 1;
}

std::optional<LanguageChoice> chooseLanguage(const std::vector<LanguageBlock>& languages,
                                             std::u16string_view defaultLanguage,
                                             std::uint16_t userLanguage) {
  std::optional<LanguageChoice> best;
  // Lies below the lowest score, -1, so the first identifier is taken even when it fits neither
  // the user nor the default language.
  int bestScore = -2;
  for (std::size_t i = 0; i < languages.size(); ++i) {
    bool isDefault = languages[i].code == defaultLanguage;
    for (std::int16_t id : languages[i].ids) {
      // Identifiers are stored signed; the unsigned form keeps a shift by 10 from carrying the
      // sign into the sublanguage.
      auto blockId = static_cast<std::uint16_t>(id);
      int score = languageScore(blockId, userLanguage, isDefault);
      // Strictly greater, so that on a tie the earlier identifier wins.
      if (score > bestScore) {
        bestScore = score;
        best = LanguageChoice{i, blockId, score};
      }
    }
  }
  return best;
}

SettingsContent parseSettings(const Bytes& bytes, std::uint16_t userLanguage) {
  QuilBuffer in(bytes);
  SettingsDocument document = readSettingsDocument(in);
  SettingsContent s;
  s.environmentName = std::move(document.environmentName);
  s.launcherName = std::move(document.launcherName);
  s.afterInstall = std::move(document.afterInstall);
  s.customIcons = document.customIcons;
  s.noticeAfterUninstall = document.noticeAfterUninstall;
  s.recordTemplate = parseXml(document.recordTemplate);
  s.startMenuShortcuts = document.startMenuShortcuts;

  std::optional<LanguageChoice> choice =
      chooseLanguage(document.languages, document.defaultLanguage, userLanguage);
  if (!choice)
    throw FormatError(u"Found no language for language num " + decimalText(userLanguage));
  LanguageBlock& chosen = document.languages[choice->block];
  s.language = chosen.code;
  s.licenceCode = chosen.licenceCode;
  for (auto& [key, text] : chosen.texts) s.texts[key] = std::move(text);
  log(u"{%]kQ7" + languageIdText(userLanguage) + u"{%]kQ8" + languageIdText(choice->matchedId) +
          u"{%]kQ9" + s.language + u"{%]kR1" + s.licenceCode + u"{%]kR2" +
          decimalText(choice->score),
      kLogInfo, kTag);

  const LicenceRecord* licence = nullptr;
  for (const LicenceRecord& record : document.licences) {
    s.licenceTable[record.licenceId] = record.text;
    if (record.languageCode == s.licenceCode) licence = &record;
  }
  if (!licence) throw FormatError(u"No eula found");

  EulaDialog& eula = s.eulaDialog;
  eula.title = LocalizedMessage(u"EulaTitle", {s.environmentName}).resolve(s.texts);
  eula.description = LocalizedMessage(u"EulaDescp").resolve(s.texts);
  eula.acceptLabel = LocalizedMessage(u"EulaAcceptButton").resolve(s.texts);
  eula.rejectLabel = LocalizedMessage(u"EulaRejectButton").resolve(s.texts);
  eula.licenceId = licence->licenceId;
  eula.licenceText = licence->text;

  if (document.preAcceptedElement) s.preAcceptedElement = parseXml(*document.preAcceptedElement);
  s.shortcutNames = std::move(document.shortcutNames);
  s.extraFiles = std::move(document.extraFiles);
  log(u"{%]kR3" + std::u16string(boolText(s.customIcons)) + u"{%]kR4" +
          std::u16string(boolText(s.noticeAfterUninstall)) + u"{%]kR5" +
          s.recordTemplate->toCompactString(),
      kLogInfo, kTag);
  return s;
}

}  // namespace quil
