/*
 * Checks how the serialised settings become the content one run uses. chooseLanguage scores the
 * language blocks against the user's language identifier; parseSettings reads the bytes, makes
 * that choice, picks the licence, formats the texts and refuses names that cannot serve as file
 * names. startMenuNames then derives the Start-menu names from the parsed content. Most tests
 * build a document with the fixture, change a field or two, write it with writeSettingsDocument
 * and parse the bytes.
 */
#include "payload/settings/settings_content.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/errors.h"
#include "tests/common/log_recorder.h"
#include "tests/payload/settings/settings_fixture.h"

namespace quil::payload::settings {
namespace {

using testing::makeSettings;
using testing::shippedLanguages;

TEST(LanguageChoiceTest, ShippedLanguages) {
  const SettingsDocument d = shippedLanguages();
  struct Case {
    std::uint16_t user;
    std::u16string_view code;
    std::uint16_t matched;
    int score;
  };
  // The score is 3 for the same identifier, 2 for a listed neutral identifier of the same
  // language, 1 for the same primary language and 0 for the default language. The primary language
  // is the low ten bits: 0x0416 and 0x0816 both give 0x16, so Brazilian Portuguese reaches the
  // "pt" block with 1.
  const Case cases[] = {
      {0x0804, u"zhs", 0x0804, 3},  // "en" lists 0x0804 too, later with the same score
      {0x0C04, u"zht", 0x0C04, 3},  // after "zhs" scored 1
      {0x0416, u"pt", 0x0816, 1},   // Portuguese (Brazil) through Portuguese (Portugal)
      {0x040C, u"en", 0x0409, 0},   // French: no primary language matches, the default wins
      {0x0406, u"da", 0x0406, 3},  {0x0409, u"en", 0x0409, 3},
      {0x0809, u"en", 0x0409, 1},  // English (United Kingdom)
      {0x0007, u"de", 0x0407, 1},  // neutral German user language against German (Germany)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    auto choice = chooseLanguage(d.languages, d.defaultLanguage, c.user);
    // The choice is optional, so it must be known to hold a value before the lines below
    // dereference it.
    ASSERT_TRUE(choice);
    EXPECT_EQ(d.languages[choice->block].code, c.code);
    EXPECT_EQ(choice->matchedId, c.matched);
    EXPECT_EQ(choice->score, c.score);
  }
}

TEST(LanguageChoiceTest, NeutralIdentifierScoresTwoAndNoDefaultTakesTheFirstBlock) {
  // The default code "none" belongs to no block, which takes the score 0 step away and exposes
  // what follows it.
  SettingsDocument d = makeSettings(
      {{u"de", u"de", {0x0407}}, {u"de2", u"de", {0x0007}}, {u"fr", u"fr", {0x040C}}}, u"none");
  // 0x0407 shares only the primary language and scores 1; the neutral 0x0007 in the second block
  // scores 2 and wins although it comes later.
  auto choice = chooseLanguage(d.languages, d.defaultLanguage, 0x0807);  // German (Switzerland)
  ASSERT_TRUE(choice);
  EXPECT_EQ(d.languages[choice->block].code, u"de2");
  EXPECT_EQ(choice->score, 2);

  choice = chooseLanguage(d.languages, d.defaultLanguage, 0x0411);  // Japanese: nothing matches
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->block, 0u);
  EXPECT_EQ(choice->score, -1);

  // A block without identifiers cannot be chosen even as the last resort, so the choice moves on
  // to the second block.
  d.languages[0].ids.clear();
  choice = chooseLanguage(d.languages, d.defaultLanguage, 0x0411);
  ASSERT_TRUE(choice);
  EXPECT_EQ(d.languages[choice->block].code, u"de2");

  // With no identifier left in any block there is nothing to choose, and the result is empty.
  for (LanguageBlock& block : d.languages) block.ids.clear();
  EXPECT_FALSE(chooseLanguage(d.languages, d.defaultLanguage, 0x0411));
}

TEST(ParseSettingsTest, ChosenLanguageTextsLicenceAndDialog) {
  SettingsDocument d = shippedLanguages();
  d.environmentName = u"TEST";
  d.afterInstall = u"x";
  d.customIcons = true;
  d.startMenuShortcuts = true;
  // Made before parseSettings, because the log entry looked for at the end is written during
  // parsing.
  quil::test::LogRecorder log;
  SettingsContent s = parseSettings(writeSettingsDocument(d), 0x0406);
  EXPECT_EQ(s.language, u"da");
  // The texts come from the Danish block, but the licence follows that block's own licence code,
  // which is "en".
  EXPECT_EQ(s.licenceCode, u"en");
  EXPECT_EQ(s.texts.at(u"ProductName"), u"da-ProductName");
  EXPECT_EQ(s.texts.size(), 18u);
  EXPECT_EQ(s.eulaDialog.licenceId, u"1406130.en");
  EXPECT_EQ(s.eulaDialog.licenceText, u"{\\rtf1 licence en}");
  // The stored title is "da:EulaTitle%1"; the placeholder takes the environment name with no space
  // added.
  EXPECT_EQ(s.eulaDialog.title, u"da:EulaTitleTEST");
  EXPECT_EQ(s.eulaDialog.description, u"da:EulaDescp");
  EXPECT_EQ(s.eulaDialog.acceptLabel, u"da:EulaAcceptButton");
  EXPECT_EQ(s.eulaDialog.rejectLabel, u"da:EulaRejectButton");
  EXPECT_EQ(s.eulaDialog.acceptWidth, 40);
  // The whole table is kept, not just the chosen licence: the thirteen languages share eight
  // licence codes, and the fixture writes one licence for each code.
  EXPECT_EQ(s.licenceTable.size(), 8u);
  EXPECT_EQ(s.environmentName, u"TEST");
  EXPECT_EQ(s.afterInstall, std::optional<std::u16string>(u"x"));
  EXPECT_TRUE(s.customIcons);
  EXPECT_FALSE(s.noticeAfterUninstall);
  EXPECT_TRUE(s.startMenuShortcuts);
  // The fixture leaves the template alone, so this root element comes from the default of
  // SettingsDocument.
  EXPECT_EQ(s.recordTemplate->name(), u"config");
  ASSERT_TRUE(s.preAcceptedElement);
  ASSERT_TRUE(s.preAcceptedElement->firstChild(u"check"));
  EXPECT_EQ(s.preAcceptedElement->firstChild(u"check")->getAttribute(u"kind", u""), u"oph");
  EXPECT_EQ(s.extraFiles, std::vector<std::u16string>{u"KZRstreaming.exe"});
  // The names of the links, formatted with the environment name once.
  ASSERT_EQ(s.shortcutNames.size(), 1u);
  // "Product%1" already ends in TEST once formatted, so the name is not appended a second time.
  // "Uninstall Product" has no placeholder and gets " TEST"; the licence name is left without it.
  EXPECT_EQ(s.shortcutNames[0].product, u"ProductTEST");
  EXPECT_EQ(s.shortcutNames[0].licence, u"Licence");
  EXPECT_EQ(s.shortcutNames[0].uninstall, u"Uninstall Product TEST");
  // An earlier version's names: the uninstall link without the environment name it now carries.
  ASSERT_EQ(s.earlierShortcutNames.size(), 1u);
  EXPECT_EQ(s.earlierShortcutNames[0].product, u"ProductTEST");
  EXPECT_EQ(s.earlierShortcutNames[0].licence, u"Licence");
  EXPECT_EQ(s.earlierShortcutNames[0].uninstall, u"Uninstall Product");
  const ShortcutNameRecord startMenu = startMenuNames(s);
  // The Start-menu texts hold no placeholder, so the folder and uninstall names get the
  // environment name appended, while the licence name stays as it is.
  EXPECT_EQ(startMenu.product, u"da-ProductName TEST");
  EXPECT_EQ(startMenu.licence, u"da-StartMenuLicense");
  EXPECT_EQ(startMenu.uninstall, u"da-StartMenuUninstall TEST");
  bool loggedChoice = false;
  // The entry gives the user's identifier and its two parts: 0x0406 is 1030, its low ten bits are
  // 6 and the remaining high bits are 1.
  for (const auto& r : log.records()) {
    loggedChoice = loggedChoice ||
                   (r.level == kLogInfo && r.message.find(u"1030/6/1") != std::u16string::npos);
  }
  EXPECT_TRUE(loggedChoice);
}

// The texts of every translation that ignore the environment name are read without a WARNING;
// the run that makes the Start-menu shortcuts reports the chosen language's texts it uses.
TEST(ParseSettingsTest, OnlyTheTextsARunUsesReportTheirPlaceholders) {
  SettingsDocument d = shippedLanguages();
  d.environmentName = u"TEST";
  d.startMenuShortcuts = true;
  // Only one value, the environment name, is on offer, so "%2" has none and a reporting format
  // call would warn about it.
  for (ShortcutNameRecord& names : d.shortcutNames) names.licence = u"Licence %2";
  auto warnings = [](const quil::test::LogRecorder& log) {
    std::vector<std::u16string> found;
    for (const auto& r : log.records()) {
      if (r.level == kLogWarning) found.push_back(r.message);
    }
    return found;
  };
  quil::test::LogRecorder reading;
  SettingsContent s = parseSettings(writeSettingsDocument(d), 0x0406);
  // The placeholder without a value vanishes and the space before it stays.
  EXPECT_EQ(s.shortcutNames[0].licence, u"Licence ");
  // Start-menu shortcuts are switched on, so parseSettings has also checked the Start-menu names
  // by now, and that too must stay silent.
  EXPECT_EQ(warnings(reading), std::vector<std::u16string>{});

  quil::test::LogRecorder use;
  // Called only for its log entries. The second recorder is made after parsing, so it holds
  // nothing but what this call reports.
  startMenuNames(s);
  std::vector<std::u16string> used = warnings(use);
  // The folder and uninstall texts are given the environment name and do not use it, one warning
  // each, in that order. The licence text adds none.
  ASSERT_EQ(used.size(), 2u);
  EXPECT_NE(used[0].find(u"da-ProductName"), std::u16string::npos);
  EXPECT_NE(used[1].find(u"da-StartMenuUninstall"), std::u16string::npos);
}

TEST(ParseSettingsTest, LastLicenceOfTheCodeWinsAndRepeatedKeysReplace) {
  SettingsDocument d = makeSettings({{u"en", u"en", {0x0409}}});
  // This gives the code "en" two licences. The later one must be shown, yet both stay in the
  // table, as the size of 2 below confirms.
  d.licences.push_back({u"en", u"1406131.en", u"second"});
  // The block now holds the key twice; reading in order, the later text replaces the earlier one.
  d.languages[0].texts.emplace_back(u"EulaDescp", u"replaced");
  SettingsContent s = parseSettings(writeSettingsDocument(d), 0x0409);
  EXPECT_EQ(s.eulaDialog.licenceId, u"1406131.en");
  EXPECT_EQ(s.eulaDialog.licenceText, u"second");
  EXPECT_EQ(s.eulaDialog.description, u"replaced");
  EXPECT_EQ(s.licenceTable.size(), 2u);
}

TEST(ParseSettingsTest, UnusableResourcesAreFormatErrors) {
  struct Case {
    const char* what;
    SettingsDocument document;
    std::u16string message;
  };
  // The block carries the default code "en" but no identifier, so not even the default can be
  // taken.
  SettingsDocument noIds = makeSettings({{u"en", u"en", {}}});
  SettingsDocument noLicence = makeSettings({{u"en", u"en", {0x0409}}});
  noLicence.licences.clear();
  // The language asks for licence code "xx" while the only licence is relabelled "en": the table
  // is not empty, but the lookup still fails.
  SettingsDocument otherLicence = makeSettings({{u"en", u"xx", {0x0409}}});
  otherLicence.licences[0].languageCode = u"en";
  SettingsDocument badTemplate = makeSettings({{u"en", u"en", {0x0409}}});
  // The element is never closed.
  badTemplate.recordTemplate = u"<config>";
  SettingsDocument badPreAccepted = makeSettings({{u"en", u"en", {0x0409}}});
  // Two root elements, where a document may have only one.
  badPreAccepted.preAcceptedElement = u"<a/><b/>";
  const Case cases[] = {
      {"no language", makeSettings({}), u"Found no language for language num 1036"},
      {"no identifiers", noIds, u"Found no language for language num 1036"},
      {"no licence", noLicence, u"No eula found"},
      {"no licence of the code", otherLicence, u"No eula found"},
      {"malformed template", badTemplate, u"Unspecified XML stream:1"},
      {"malformed pre-acceptance", badPreAccepted, u"Unspecified XML stream:1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      // 0x040C is 1036, the number in the expected messages. Where the document has a usable "en"
      // block, that default is taken and parsing goes on to the later failure.
      parseSettings(writeSettingsDocument(c.document), 0x040C);
      ADD_FAILURE() << "no error";
    } catch (const FormatError& error) {
      // Only the beginning is compared, so a case may leave out the details that follow it.
      EXPECT_EQ(error.message().substr(0, c.message.size()), c.message);
    }
  }
}

// Every name that becomes a file or folder of an installation must stand for one file in the
// folder it is resolved in; the run then ends before it changes anything.
TEST(ParseSettingsTest, NamesThatBecomePathsArePlainFileNames) {
  struct Case {
    const char* what;
    std::function<void(SettingsDocument&)> change;
    std::u16string named;  // empty: the settings are sound
  };
  // Changes the first language block, the only one these cases have. A key that is not there
  // changes nothing, so a mistyped key would leave the settings sound.
  auto setText = [](SettingsDocument& d, std::u16string_view key, const std::u16string& text) {
    for (auto& [k, t] : d.languages[0].texts) {
      if (k == key) t = text;
    }
  };
  // Names are checked as they will be used: links with ".lnk" added, as in "a:b.lnk", and shortcut
  // names after formatting, so "%1" with an empty environment name becomes an empty folder name
  // and is refused. Start-menu texts are checked only when Start-menu shortcuts are switched on,
  // which is why the same "A|B" passes in one case and fails in the next.
  const Case cases[] = {
      {"sound names",
       [](SettingsDocument& d) {
         d.environmentName = u"TEST";
         d.launcherName = u"Quillavon Client.exe";
       },
       u""},
      {"launcher outside the directory",
       [](SettingsDocument& d) { d.launcherName = u"..\\evil.exe"; },
       u"launcherName \"..\\evil.exe\""},
      {"launcher as a device", [](SettingsDocument& d) { d.launcherName = u"NUL.txt"; },
       u"launcherName \"NUL.txt\""},
      {"environment name with a folder part",
       [](SettingsDocument& d) { d.environmentName = u"\\..\\..\\x"; },
       u"environment name \"\\..\\..\\x\""},
      {"environment name ending in a dot", [](SettingsDocument& d) { d.environmentName = u"."; },
       u"environment name \".\""},
      {"extra file in a subfolder",
       [](SettingsDocument& d) { d.extraFiles.emplace_back(u"sub\\x.exe"); },
       u"extra file \"sub\\x.exe\""},
      {"extra file as a device", [](SettingsDocument& d) { d.extraFiles = {u"CON"}; },
       u"extra file \"CON\""},
      {"shortcut folder as a device",
       [](SettingsDocument& d) {
         d.shortcutNames.push_back({u"LPT1", u"a", u"b"});
       },
       u"shortcut folder \"LPT1\""},
      {"shortcut folder empty once formatted",
       [](SettingsDocument& d) {
         d.shortcutNames.push_back({u"%1", u"a", u"b"});
       },
       u"shortcut folder \"\""},
      {"licence link with a stream",
       [](SettingsDocument& d) {
         d.shortcutNames.push_back({u"P", u"a:b", u"c"});
       },
       u"shortcut \"a:b.lnk\""},
      {"uninstall link with a wildcard",
       [](SettingsDocument& d) {
         d.shortcutNames.push_back({u"P", u"a", u"x?"});
       },
       u"shortcut \"x?.lnk\""},
      {"start-menu texts unused without start-menu shortcuts",
       [&](SettingsDocument& d) { setText(d, u"ProductName", u"A|B"); }, u""},
      {"start-menu folder text",
       [&](SettingsDocument& d) {
         d.startMenuShortcuts = true;
         setText(d, u"ProductName", u"A|B");
       },
       u"shortcut folder \"A|B\""},
      {"start-menu licence text",
       [&](SettingsDocument& d) {
         d.startMenuShortcuts = true;
         setText(d, u"StartMenuLicense", u"..\\..\\x");
       },
       u"shortcut \"..\\..\\x.lnk\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a new sound document, so the one change is the only possible cause of
    // an error.
    SettingsDocument d = makeSettings({{u"en", u"en", {0x0409}}});
    c.change(d);
    try {
      parseSettings(writeSettingsDocument(d), 0x0409);
      // Parsing succeeded, which is right only for the cases that name nothing.
      EXPECT_EQ(c.named, u"") << "no error";
    } catch (const FormatError& error) {
      // The whole message is compared, so the error must name the changed field and quote its
      // value. A sound case that throws fails here too, as the message cannot end in an empty
      // name.
      EXPECT_EQ(error.message(),
                u"The settings give a name that is not a plain file name: " + c.named);
    }
  }
}

}  // namespace
}  // namespace quil::payload::settings
