// Settings documents for tests, made from a few readable lines: languages given as code,
// licence code and identifiers carry every text key (text "code:Key", "EulaTitle" with the
// environment placeholder; "code-Key" for the keys that name the Start-menu folder and links, as
// a ":" is no part of a file name), and each licence code gets one licence "1406130." + code.
#pragma once

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "payload/settings/settings_format.h"
#include "payload/settings/text_keys.h"

namespace quil::testing {

struct LanguageLine {
  std::u16string code;
  std::u16string licenceCode;
  std::vector<std::int16_t> ids;
};

inline payload::settings::LanguageBlock makeLanguage(const LanguageLine& line) {
  payload::settings::LanguageBlock block{line.code, line.licenceCode, line.ids, {}};
  for (std::u16string_view key : payload::settings::kTextKeys) {
    bool namesAFile =
        key == u"ProductName" || key == u"StartMenuLicense" || key == u"StartMenuUninstall";
    std::u16string text = line.code + (namesAFile ? u"-" : u":") + std::u16string(key);
    if (key == u"EulaTitle") text += u"%1";
    block.texts.emplace_back(std::u16string(key), text);
  }
  return block;
}

inline payload::settings::SettingsDocument makeSettings(
    std::initializer_list<LanguageLine> languages, std::u16string defaultLanguage = u"en") {
  payload::settings::SettingsDocument d;
  d.launcherName = u"QuillavonClient.exe";
  d.defaultLanguage = std::move(defaultLanguage);
  std::set<std::u16string> licenceCodes;
  for (const LanguageLine& line : languages) {
    d.languages.push_back(makeLanguage(line));
    if (licenceCodes.insert(line.licenceCode).second) {
      d.licences.push_back({line.licenceCode, u"1406130." + line.licenceCode,
                            u"{\\rtf1 licence " + line.licenceCode + u"}"});
    }
  }
  d.preAcceptedElement =
      u"<preacceptedeula><check kind=\"oph\" "
      u"directory=\"www.quillavon.example\"/></preacceptedeula>";
  d.shortcutNames.push_back({u"Product%1", u"Licence", u"Uninstall Product"});
  d.extraFiles.emplace_back(u"KZRstreaming.exe");
  return d;
}

// The languages of the shipped resource, in its order.
inline payload::settings::SettingsDocument shippedLanguages() {
  return makeSettings({{u"zhs", u"zhs", {0x0804, 0x1004}},
                       {u"zht", u"zht", {0x0404, 0x0C04, 0x1404}},
                       {u"sl", u"en", {0x0424}},
                       {u"pt", u"pt", {0x0816}},
                       {u"da", u"en", {0x0406}},
                       {u"tr", u"tr", {0x041F}},
                       {u"de", u"de", {0x0407}},
                       {u"nb", u"en", {0x0414}},
                       {u"pl", u"en", {0x0415}},
                       {u"ko", u"ko", {0x0412}},
                       {u"en", u"en", {0x0409, 0x0804, 0x1004}},
                       {u"nl", u"en", {0x0413}},
                       {u"es", u"es", {0x040A}}});
}

}  // namespace quil::testing
