#include "payload/settings/settings_content.h"

#include "payload/settings/product_names.h"
#include "support/decimal_text.h"
#include "support/errors.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "support/path_syntax.h"
#include "support/xml_reader.h"

namespace quil::payload::settings {
namespace {

constexpr std::u16string_view kTag = u"pset";

// "whole/primary/sub" of a language identifier, each in decimal.
std::u16string languageIdText(std::uint16_t id) {
  return decimalText(id) + u"/" + decimalText(id & 0x3FF) + u"/" + decimalText(id >> 10);
}

XmlElementPtr parseXml(const std::u16string& text) { return XmlReader::parse(text); }

std::u16string_view boolText(bool value) { return value ? u"true" : u"false"; }

void checkName(std::u16string_view what, const std::u16string& name) {
  if (!isPlainFileName(name)) {
    throw FormatError(u"The settings give a name that is not a plain file name: " +
                      std::u16string(what) + u" \"" + name + u"\"");
  }
}

// A folder named `names.product` holding the three links.
void checkShortcutNames(const ShortcutNameRecord& names) {
  checkName(u"shortcut folder", names.product);
  for (const std::u16string* name : {&names.product, &names.licence, &names.uninstall})
    checkName(u"shortcut", *name + u".lnk");
}

// The text of `key` in the chosen language; with `report`, as shown (placeholders and a missing
// key logged), otherwise quietly.
std::u16string chosenText(const SettingsContent& settings, std::u16string_view key,
                          std::vector<MessageArgument> arguments, bool report) {
  LocalizedMessage message(std::u16string(key), std::move(arguments));
  if (report) return message.resolve(settings.texts);
  auto found = settings.texts.find(key);
  if (found == settings.texts.end()) return message.describe();
  return formatQuietly(found->second, message.arguments());
}

ShortcutNameRecord chosenStartMenuNames(const SettingsContent& settings, bool report) {
  const std::u16string& environmentName = settings.environmentName;
  return {
      withEnvironmentName(chosenText(settings, u"ProductName", {environmentName}, report),
                          environmentName),
      chosenText(settings, u"StartMenuLicense", {}, report),
      withEnvironmentName(chosenText(settings, u"StartMenuUninstall", {environmentName}, report),
                          environmentName)};
}

}  // namespace

int languageScore(std::uint16_t blockId, std::uint16_t userLanguage, bool isDefaultLanguage) {
  if ((blockId & 0x3FF) != (userLanguage & 0x3FF)) return isDefaultLanguage ? 0 : -1;
  if ((blockId >> 10) == (userLanguage >> 10)) return 3;
  if ((blockId >> 10) == 0) return 2;
  return 1;
}

std::optional<LanguageChoice> chooseLanguage(const std::vector<LanguageBlock>& languages,
                                             std::u16string_view defaultLanguage,
                                             std::uint16_t userLanguage) {
  std::optional<LanguageChoice> best;
  int bestScore = -2;
  for (std::size_t i = 0; i < languages.size(); ++i) {
    bool isDefault = languages[i].code == defaultLanguage;
    for (std::int16_t id : languages[i].ids) {
      auto blockId = static_cast<std::uint16_t>(id);
      int score = languageScore(blockId, userLanguage, isDefault);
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
  log(msg::userLanguage + languageIdText(userLanguage) + msg::matchedByLanguageId +
          languageIdText(choice->matchedId) + msg::chosenLanguage + s.language +
          msg::chosenLicenceCode + s.licenceCode + msg::languageScore + decimalText(choice->score),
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
  // The folder and the product's and uninstall links always carry the environment name, so
  // that they never name what another environment's installation made. Every translation's
  // names are made here for the removal and the checks, without reporting placeholders: only
  // the texts a run uses report theirs.
  const std::u16string& environmentName = s.environmentName;
  const std::vector<MessageArgument> environment{environmentName};
  for (const ShortcutNameRecord& names : document.shortcutNames) {
    ShortcutNameRecord earlier{formatQuietly(names.product, environment),
                               formatQuietly(names.licence, environment),
                               formatQuietly(names.uninstall, environment)};
    s.shortcutNames.push_back({withEnvironmentName(earlier.product, environmentName),
                               earlier.licence,
                               withEnvironmentName(earlier.uninstall, environmentName)});
    // (A name an earlier version could not have made is none to look for.)
    if ((earlier.product != s.shortcutNames.back().product ||
         earlier.uninstall != s.shortcutNames.back().uninstall) &&
        isPlainFileName(earlier.product) && isPlainFileName(earlier.uninstall)) {
      s.earlierShortcutNames.push_back(std::move(earlier));
    }
  }
  s.extraFiles = std::move(document.extraFiles);
  checkPathNames(s);
  log(msg::settingsCustomIcons + std::u16string(boolText(s.customIcons)) +
          msg::settingsNoticeAfterUninstall + std::u16string(boolText(s.noticeAfterUninstall)) +
          msg::settingsRecordTemplate + s.recordTemplate->toCompactString(),
      kLogInfo, kTag);
  return s;
}

void checkPathNames(const SettingsContent& settings) {
  checkName(u"launcherName", settings.launcherName);
  // It ends the names of the installation folder and of the environment's launcher.
  if (!settings.environmentName.empty()) checkName(u"environment name", settings.environmentName);
  checkName(u"environment launcher", environmentLauncherName(settings.environmentName));
  for (const std::u16string& name : settings.extraFiles) checkName(u"extra file", name);
  for (const ShortcutNameRecord& names : settings.shortcutNames) checkShortcutNames(names);
  if (settings.startMenuShortcuts) checkShortcutNames(chosenStartMenuNames(settings, false));
}

ShortcutNameRecord startMenuNames(const SettingsContent& settings) {
  return chosenStartMenuNames(settings, true);
}

}  // namespace quil::payload::settings
